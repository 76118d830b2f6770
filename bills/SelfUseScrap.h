#pragma once
#include "bills/BillType.h"

namespace kelvo {

// "自用管理": goods consumed by the shop itself.
const BillType& selfUse();
// "报废管理": goods written off.
const BillType& scrap();

}  // namespace kelvo
