#pragma once
#include <QList>

#include "foundation/ui/Actions.h"

namespace kelvo {
// The sales analysis, daily closing and card reports of the back office's menus.
QList<ActionDef> analysisActions();
// The till's sales stream and summaries.
QList<TillAction> analysisTillActions();
}  // namespace kelvo
