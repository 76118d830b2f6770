#pragma once
#include <QList>

#include "foundation/ui/Actions.h"

namespace kelvo::frontdesk {
// Every launcher button something opens, gathered from the subsystems' lists.
const QList<TillAction>& tillActions();
}  // namespace kelvo::frontdesk
