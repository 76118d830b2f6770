/*
 * Keeps spzl.lastjhdate equal to the latest creation time of a posted purchase bill (inure = 1)
 * holding the goods. It offers a full recompute over all bills and a step for one bill that only
 * moves dates forward.
 */
#include "foundation/schema/LastReceipt.h"

#include "foundation/Db.h"

namespace kelvo {

void fillLastReceiptDates(Db& db) {
  db.exec(QStringLiteral(
      "UPDATE spzl SET lastjhdate = t.last FROM ("
      " SELECT d.bm, MAX(h.ctime) AS last FROM cgjhdetail d JOIN cgjhzd h ON h.dh = d.dh AND h.inure = 1"
      " GROUP BY d.bm) t "
      "WHERE spzl.bm = t.bm AND spzl.lastjhdate IS DISTINCT FROM t.last"));
  // Clears dates left on goods that no longer have any posted bill with a time, which the update
  // above cannot reach.
  db.exec(QStringLiteral(
      "UPDATE spzl SET lastjhdate = NULL WHERE lastjhdate IS NOT NULL AND NOT EXISTS ("
      " SELECT 1 FROM cgjhdetail d JOIN cgjhzd h ON h.dh = d.dh AND h.inure = 1"
      " WHERE d.bm = spzl.bm AND h.ctime IS NOT NULL)"));
}

// The date is written only when later than the goods' current one, so posting an older bill
// changes nothing.
void noteLastReceiptDate(Db& db, const QString& dh) {
  db.exec(QStringLiteral("UPDATE spzl SET lastjhdate = h.ctime FROM cgjhzd h "
                         "WHERE h.dh = :dh AND h.inure = 1 AND h.ctime IS NOT NULL "
                         "AND spzl.bm IN (SELECT bm FROM cgjhdetail WHERE dh = :dh2) "
                         "AND (spzl.lastjhdate IS NULL OR spzl.lastjhdate < h.ctime)"),
          {{"dh", dh}, {"dh2", dh}});
}

}  // namespace kelvo
