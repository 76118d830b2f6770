#pragma once
#include "bills/BillType.h"

namespace kelvo {

// "库存变更": stock quantities set to the counted ones in one step.
const BillType& stockChange();
// "盘点数据输入": the counts of a registered stocktake.
const BillType& stocktakeEntry();

// Posting effects of a stock change (inside the posting transaction): each line's book
// quantity re-read from the bill's warehouse, the warehouse set to the counted quantity
// (missing rows created at the line's cost), values recomputed in every warehouse, and the
// movement log holds counted minus book.
void postStockChange(Db& db, const BillHeader& bill);

}  // namespace kelvo
