#pragma once
#include <QString>

namespace kelvo {
class Db;

// The goods' last receipt date (spzl.lastjhdate): the creation time of the latest posted
// purchase bill, receipt or return, that holds the goods. Kept with the goods by the
// postings, so the goods list reads one table however long the purchase history grows.

// Sets every goods' date from all posted purchase bills (a database's existing history).
void fillLastReceiptDates(Db& db);

// After posting purchase bill `dh` (receipt or return): its goods take the bill's date
// where it is later than theirs. Other goods rows are not written.
void noteLastReceiptDate(Db& db, const QString& dh);

}  // namespace kelvo
