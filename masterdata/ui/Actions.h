#pragma once
#include <QList>

#include "foundation/ui/Actions.h"

namespace kelvo {
// The master-data functions of the back office's menus.
QList<ActionDef> masterdataActions();
}  // namespace kelvo
