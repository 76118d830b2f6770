#pragma once
#include <QList>

#include "foundation/ui/Actions.h"

namespace kelvo {
// The user, permission and password functions of the back office's menus.
QList<ActionDef> usersActions();
}  // namespace kelvo
