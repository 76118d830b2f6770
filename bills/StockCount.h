#pragma once
#include "bills/BillType.h"

namespace kelvo {

// "库存变更": stock quantities set to the counted ones in one step.
const BillType& stockChange();
// "盘点数据输入": the counts of a registered stocktake.
const BillType& stocktakeEntry();

}  // namespace kelvo
