#pragma once
#include "bills/BillType.h"

namespace kelvo {

// "调拨管理": goods moved from one warehouse to another.
const BillType& warehouseTransfer();

}  // namespace kelvo
