#pragma once
// Stock routines of the purchase bills, run inside the caller's transaction as a few
// set-based statements (no statement per line).
#include <QString>

namespace kelvo {

class Db;

// Adds the lines of purchase bill dh (cgjhdetail) to the stock rows that exist for their
// goods and warehouse: quantity, and the amount too when withValue.
void addPurchaseLinesToStock(Db& db, const QString& dh, bool withValue);
// insert_stock_new: every line whose goods has no stock row in the line's warehouse gets
// one holding the line's quantity and amount (cost price: the line's price). Existing rows
// are left alone.
void insertStockNew(Db& db, const QString& dh);
// decrease_stock_new: the same for the (negative) lines of a purchase return; the new row's
// cost price is the goods' cost price elsewhere, else the line's price.
void decreaseStockNew(Db& db, const QString& dh);

}  // namespace kelvo
