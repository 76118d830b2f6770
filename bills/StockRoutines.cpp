/*
 * Keeps the stock table in step with a purchase bill's lines (cgjhdetail) through a few grouped
 * statements rather than one per line. addPurchaseLinesToStock adds the lines' quantity, and
 * optionally their amount, to stock rows that already exist for each goods and warehouse.
 * insertStockNew and decreaseStockNew create the rows that are missing. Because the inserted rows
 * already hold the lines' own quantity, running addPurchaseLinesToStock after either insert for
 * the same bill would count those lines twice.
 */
#include "bills/StockRoutines.h"

#include "foundation/Db.h"

namespace kelvo {

void addPurchaseLinesToStock(Db& db, const QString& dh, bool withValue) {
  // Lines grouped per goods and warehouse: a goods entered twice still counts once per row.
  db.exec(QStringLiteral("UPDATE stock SET kcsl = stock.kcsl + d.sl%1 "
                         "FROM (SELECT bm, ckid, SUM(sl) AS sl, SUM(xj) AS xj FROM cgjhdetail WHERE dh = :dh "
                         "GROUP BY bm, ckid) d WHERE stock.bm = d.bm AND stock.ckid = d.ckid")
              .arg(withValue ? QStringLiteral(", xj = COALESCE(stock.xj, 0) + COALESCE(d.xj, 0)") : QString()),
          {{"dh", dh}});
}

// Lines with a null goods or warehouse are skipped. Several lines for one pair become one row:
// quantity and subtotal are summed, and the cost price is the highest line price (0 when all
// prices are null).
void insertStockNew(Db& db, const QString& dh) {
  db.exec(QStringLiteral("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) "
                         "SELECT d.bm, d.ckid, SUM(d.sl), COALESCE(MAX(d.jj), 0), SUM(d.xj) FROM cgjhdetail d "
                         "WHERE d.dh = :dh AND d.bm IS NOT NULL AND d.ckid IS NOT NULL AND NOT EXISTS "
                         "(SELECT 1 FROM stock s WHERE s.bm = d.bm AND s.ckid = d.ckid) "
                         "GROUP BY d.bm, d.ckid ORDER BY d.bm"),
          {{"dh", dh}});
}

void decreaseStockNew(Db& db, const QString& dh) {
  // The cost price is the highest cbj of this goods in any warehouse. When none exists it is the
  // highest line price, else 0. The new row's subtotal is always 0.
  db.exec(QStringLiteral("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) "
                         "SELECT d.bm, d.ckid, SUM(d.sl), "
                         "COALESCE((SELECT MAX(o.cbj) FROM stock o WHERE o.bm = d.bm), MAX(d.jj), 0), 0 "
                         "FROM cgjhdetail d "
                         "WHERE d.dh = :dh AND d.bm IS NOT NULL AND d.ckid IS NOT NULL AND NOT EXISTS "
                         "(SELECT 1 FROM stock s WHERE s.bm = d.bm AND s.ckid = d.ckid) "
                         "GROUP BY d.bm, d.ckid ORDER BY d.bm"),
          {{"dh", dh}});
}

}  // namespace kelvo
