/*
 * Each function updates the stock table, keyed by goods code bm and warehouse ckid, from the lines
 * of bill dh as grouped by summed(). The move and set functions first update existing rows and
 * then call insertMissing. insertMissing adds rows only for goods that still lack one, so no goods
 * is both updated and inserted.
 */
#include "bills/StockMoves.h"

#include "foundation/Db.h"

namespace kelvo {

namespace {

// Groups the bill's lines per goods, counting a NULL quantity as 0. MAX keeps one cost when lines
// of the same goods differ. Lines with a NULL bm are dropped.
QString summed(const StockLines& l) {
  return QStringLiteral("(SELECT bm, SUM(COALESCE(%2, 0)) AS q, MAX(%3) AS c FROM %1 "
                        "WHERE dh = :dh AND bm IS NOT NULL GROUP BY bm) d")
      .arg(l.table, l.quantity, l.cost);
}

// quantity is an SQL expression over d: "(0 - d.q)" gives a new row -5 when 5 move out.
void insertMissing(Db& db, const StockLines& l, const QString& dh, const QString& ckid, const QString& quantity) {
  db.exec(QStringLiteral("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) "
                         "SELECT d.bm, :ck, %2, COALESCE(d.c, 0), ROUND(%2 * COALESCE(d.c, 0), 4) FROM %1 "
                         "WHERE NOT EXISTS (SELECT 1 FROM stock s WHERE s.bm = d.bm AND s.ckid = :ck2) ORDER BY d.bm")
              .arg(summed(l), quantity),
          {{"ck", ckid}, {"dh", dh}, {"ck2", ckid}});
}

}  // namespace

void moveLinesInWarehouse(Db& db, const StockLines& l, const QString& dh, const QString& ckid, int sign) {
  // Any negative sign subtracts; zero or positive adds.
  const QString op = sign < 0 ? QStringLiteral("-") : QStringLiteral("+");
  db.exec(QStringLiteral("UPDATE stock SET kcsl = COALESCE(stock.kcsl, 0) %2 d.q, "
                         "xj = ROUND((COALESCE(stock.kcsl, 0) %2 d.q) * COALESCE(stock.cbj, 0), 4) "
                         "FROM %1 WHERE stock.bm = d.bm AND stock.ckid = :ck")
              .arg(summed(l), op),
          {{"dh", dh}, {"ck", ckid}});
  insertMissing(db, l, dh, ckid, QStringLiteral("(0 %1 d.q)").arg(op));
}

void setLinesInWarehouse(Db& db, const StockLines& l, const QString& dh, const QString& ckid) {
  db.exec(QStringLiteral("UPDATE stock SET kcsl = d.q, xj = ROUND(d.q * COALESCE(stock.cbj, 0), 4) "
                         "FROM %1 WHERE stock.bm = d.bm AND stock.ckid = :ck")
              .arg(summed(l)),
          {{"dh", dh}, {"ck", ckid}});
  insertMissing(db, l, dh, ckid, QStringLiteral("d.q"));
}

// Each row keeps its own cbj.
void revalueLinesGoods(Db& db, const QString& lineTable, const QString& dh) {
  db.exec(QStringLiteral("UPDATE stock SET xj = ROUND(COALESCE(kcsl, 0) * COALESCE(cbj, 0), 4) "
                         "WHERE bm IN (SELECT bm FROM %1 WHERE dh = :dh)")
              .arg(lineTable),
          {{"dh", dh}});
}

}  // namespace kelvo
