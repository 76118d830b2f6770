#pragma once
// The log of a member card's points converted to stored value.
#include "foundation/Query.h"

namespace kelvo {

// "积分转金额记录查询": every conversion, the log's own card number shown as vipid.
QueryDefinition conversionLog();

}  // namespace kelvo
