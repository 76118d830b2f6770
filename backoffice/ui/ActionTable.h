#pragma once
// The back office's functions: gathered from every subsystem's list (foundation/ui/Actions.h
// tells how to add one) and ordered by the fixed menu table.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/ui/Actions.h"

namespace kelvo::backoffice {

using kelvo::ActionDef;
using kelvo::AppContext;
using kelvo::Opener;
using kelvo::Opens;

// Every registered function, each menu's items in the order of menuLayout(); a function
// the table does not name follows the named ones of its menu.
const QList<ActionDef>& actionTable();
// The main menus in order; a menu without any action is not shown.
const QStringList& menuOrder();
// The menu table: each menu with every item it may hold, in order (built or not).
const QList<QPair<QString, QStringList>>& menuLayout();

// The stock reminder shown at start when the parameter kctx is on (TFormKctx).
std::function<QWidget*(AppContext&)> stockReminder();

}  // namespace kelvo::backoffice
