#pragma once
#include "bills/BillType.h"

namespace kelvo {

class Db;

// "采购退货": goods sent back to a vendor out of one warehouse, negative quantities.
const BillType& purchaseReturn();

// Posting effects of a return (inside the posting transaction): the total, stock rows
// reduced without touching their value, missing rows created negative at the goods' cost,
// stock values recomputed, movement log. Cost prices, goods' vendors and purchase prices
// stay as they are.
void postPurchaseReturn(Db& db, const BillHeader& bill);

}  // namespace kelvo
