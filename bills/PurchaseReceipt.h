#pragma once
#include <QVariant>
#include <optional>

#include "bills/BillType.h"

namespace kelvo {

class Db;

// "采购进货": the purchase receipt's declaration for the bill windows.
const BillType& purchaseReceipt();

// Posting effects of a receipt (inside the posting transaction): stock added, missing stock
// rows created, one weighted-average cost price per goods over all warehouses, the goods'
// vendor and latest purchase price, stock values, movement log. In a chain shop the goods row
// is left alone: it is the head office's.
void postPurchaseReceipt(Db& db, const BillHeader& bill);

// The price of the goods on the receipt posted last here (none before the first), the latest
// purchase price a chain shop offers, its goods row holding the head office's.
std::optional<QVariant> lastReceivedPrice(Db& db, const QString& bm);

}  // namespace kelvo
