#pragma once
#include "bills/BillType.h"

namespace kelvo {

class Db;

// "采购进货": the purchase receipt's declaration for the bill windows.
const BillType& purchaseReceipt();

// Posting effects of a receipt (inside the posting transaction): stock added, missing stock
// rows created, one weighted-average cost price per goods over all warehouses, the goods'
// vendor and latest purchase price, stock values, movement log.
void postPurchaseReceipt(Db& db, const BillHeader& bill);

}  // namespace kelvo
