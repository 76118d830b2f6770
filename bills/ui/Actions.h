#pragma once
#include <QList>
#include <QWidget>
#include <functional>

#include "foundation/ui/Actions.h"

namespace kelvo {
// The bill and stock functions of the back office's menus.
QList<ActionDef> billsActions();
// The till's buttons these windows open.
QList<TillAction> billsTillActions();
// The stock reminder shown at start when the parameter kctx is on (TFormKctx).
std::function<QWidget*(AppContext&)> stockReminder();
}  // namespace kelvo
