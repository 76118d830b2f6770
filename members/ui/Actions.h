#pragma once
#include <QList>

#include "foundation/ui/Actions.h"

namespace kelvo {
// The discount-card functions of the back office's menus.
QList<ActionDef> membersActions();
}  // namespace kelvo
