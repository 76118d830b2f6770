#include "foundation/schema/RetailStock.h"

#include <QSet>

#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/StockLock.h"
#include "foundation/Transaction.h"

namespace kelvo {
namespace {

// What the sales take out of stock, one row per sale and goods (sale, warehouse, sale time,
// goods, quantity, purchase price): ordinary goods by their own quantity, bundles through
// their components; goods kept without stock (nokc) are left out. Each half filters the
// goods it reads, and the flags are tested as columns (not through COALESCE) so the planner
// knows how many goods pass: both halves stay index look-ups from the sale lines. The two
// lists of sale numbers are the placeholders of the two halves; `inH`, when given, those of
// the sale headers (a single sale's header is then looked up, not joined from all of them).
QString movesOf(const QString& inA, const QString& inB, const QString& inH = {}) {
  return QStringLiteral(
             "SELECT x.dh AS dh, h.ckid AS ckid, h.xstime AS rq, x.bm AS bm, SUM(x.q) AS q, MAX(x.jj) AS jj FROM ("
             " SELECT d.dh AS dh, d.bm AS bm, d.sl AS q, s.jj AS jj FROM SaleDetail_temp d JOIN spzl s ON s.bm = d.bm"
             "  WHERE d.dh IN (%1) AND (s.nokc = 0 OR s.nokc IS NULL) AND (s.db = 0 OR s.db IS NULL"
             "   OR NOT EXISTS (SELECT 1 FROM dabaodetail b WHERE b.dbbm = d.bm))"
             " UNION ALL"
             " SELECT d.dh AS dh, b.bm AS bm, d.sl * b.sl AS q, c.jj AS jj FROM SaleDetail_temp d"
             "  JOIN spzl s ON s.bm = d.bm JOIN dabaodetail b ON b.dbbm = d.bm JOIN spzl c ON c.bm = b.bm"
             "  WHERE d.dh IN (%2) AND s.db = 1 AND (c.nokc = 0 OR c.nokc IS NULL)"
             ") x JOIN SaleMaster_temp h ON h.dh = x.dh%3 GROUP BY x.dh, h.ckid, h.xstime, x.bm")
      .arg(inA, inB, inH.isEmpty() ? QString() : QStringLiteral(" AND h.dh IN (%1)").arg(inH));
}

// ":a0, :a1, ..." and the values bound to them.
QString placeholders(const QString& prefix, const QStringList& values, Params& params) {
  QStringList marks;
  marks.reserve(values.size());
  for (int i = 0; i < values.size(); ++i) {
    const QString name = prefix + QString::number(i);
    marks << u':' + name;
    params << qMakePair(name, QVariant(values[i]));
  }
  return marks.join(QStringLiteral(", "));
}

// The sale numbers each once (they compare without case in the database).
QStringList distinctSales(const QStringList& dhs) {
  QStringList sales;
  QSet<QString> seen;
  for (const QString& dh : dhs)
    if (!seen.contains(dh.toCaseFolded())) {
      seen.insert(dh.toCaseFolded());
      sales << dh;
    }
  return sales;
}

// The moves of `sales` into the connection's retail_moves, emptied first.
void collectMoves(Db& db, const QStringList& sales) {
  const Dialect& d = db.dialect();
  db.execOnce(d.createTransactionTable(QStringLiteral("retail_moves"),
                                       QStringLiteral("dh %1, ckid %1, rq %2, bm %1, q %3, jj %3")
                                           .arg(d.textType(), d.dateTimeType(), d.decimalType())));
  db.exec(QStringLiteral("DELETE FROM retail_moves"));
  Params p;
  const QString inA = placeholders(QStringLiteral("a"), sales, p), inB = placeholders(QStringLiteral("b"), sales, p);
  db.exec(QStringLiteral("INSERT INTO retail_moves (dh, ckid, rq, bm, q, jj) ") + movesOf(inA, inB), p);
}

// The moves of `source` (a table or a parenthesised statement with dh ckid rq bm q jj, bound
// by `params`) applied under the goods lock: one pass over the stock in code order, the order
// the goods were locked in — a row there takes the sum of its goods' moves, a missing one is
// made with it, starting negative at the goods' purchase price; then one movement row per sale
// and goods. (The WHERE lets SQLite read ON CONFLICT as the insert's, not as a join's.)
QString stockFromMoves(const QString& source, const QString& condition = QStringLiteral("1 = 1")) {
  return QStringLiteral("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) "
                        "SELECT bm, ckid, -q, jj, -q * jj FROM (SELECT m.bm AS bm, m.ckid AS ckid, SUM(m.q) AS q, "
                        "COALESCE(MAX(m.jj), 0) AS jj FROM %1 m GROUP BY m.bm, m.ckid) t WHERE %2 "
                        "ORDER BY bm, ckid ON CONFLICT (bm, ckid) DO UPDATE SET "
                        "kcsl = COALESCE(stock.kcsl, 0) + excluded.kcsl, "
                        "xj = (COALESCE(stock.kcsl, 0) + excluded.kcsl) * stock.cbj")
      .arg(source, condition);
}

QString logOfMoves(const QString& source) {
  return QStringLiteral("INSERT INTO spjcjl (bm, sl, rq, bz, dh) "
                        "SELECT m.bm, -m.q, m.rq, :bz, m.dh FROM %1 m ORDER BY m.dh, m.bm")
      .arg(source);
}

void applyMoves(Db& db, const QString& source, const Params& params) {
  db.exec(stockFromMoves(source), params);
  db.exec(logOfMoves(source), Params(params) << qMakePair(QStringLiteral("bz"), QVariant(QStringLiteral("零售"))));
}

}  // namespace

void reduceStockForRetailSale(Db& db, const QString& dh) {
  if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM SaleMaster_temp WHERE dh = :dh"), {{"dh", dh}}).toInt() != 1)
    throw DbError(QStringLiteral("sale not found"));
  reduceStockForPaidSale(db, dh);
}

void reduceStockForPaidSale(Db& db, const QString& dh) {
  // One sale's lines are a handful: the moves are read straight from them by each statement
  // (index look-ups), with no work table to fill and empty and no planner settings to change.
  Transaction tx(db, db.dialect().planOnceForAllValues());
  const QString moves = movesOf(QStringLiteral(":a"), QStringLiteral(":b"), QStringLiteral(":h"));
  const Params p{{"a", dh}, {"b", dh}, {"h", dh}};
  // The shared lock order of everything that changes stock: the goods rows, by code. Every
  // goods of the sale and of its bundles is locked (a few more than change, at the cost of
  // reading the lines, not of working out the moves once more).
  const QString goods = QStringLiteral("SELECT d.bm FROM SaleDetail_temp d WHERE d.dh = :l1 UNION SELECT b.bm FROM "
                                       "SaleDetail_temp d JOIN dabaodetail b ON b.dbbm = d.bm WHERE d.dh = :l2");
  const Params lockParams{{"l1", dh}, {"l2", dh}};
  // Where the engine can, it is one statement and one request: the moves worked out once for
  // the stock and the log, and the goods locked (as lockGoodsForStock locks them) by the stock
  // write's condition, which is settled before the write reaches its first row.
  const QString name = QStringLiteral("retail_sale_moves");
  const QString lock = goodsLockQuery(db.dialect(), goods);
  const QString lockedFirst = lock.isEmpty() ? QStringLiteral("1 = 1")
                                             : QStringLiteral("(SELECT COUNT(*) FROM (%1) locked_goods) >= 0").arg(lock);
  const QString both =
      db.dialect().writesFromRows(name, u'(' + moves + u')', {stockFromMoves(name, lockedFirst), logOfMoves(name)});
  if (both.isEmpty()) {
    lockGoodsForStock(db, goods, lockParams);
    applyMoves(db, u'(' + moves + u')', p);
  } else {
    db.exec(both, Params(p) << lockParams << qMakePair(QStringLiteral("bz"), QVariant(QStringLiteral("零售"))));
  }
  tx.commit();
}

void reduceStockForRetailSales(Db& db, const QStringList& dhs) {
  const QStringList sales = distinctSales(dhs);
  if (sales.isEmpty()) return;
  Params onlyC;
  const QString inC = placeholders(QStringLiteral("c"), sales, onlyC);
  const int found = db.scalar(QStringLiteral("SELECT COUNT(*) FROM SaleMaster_temp WHERE dh IN (%1)").arg(inC), onlyC).toInt();
  if (found != sales.size()) throw DbError(QStringLiteral("sale not found"));
  reduceStockForUploadedSales(db, sales);
}

void reduceStockForUploadedSales(Db& db, const QStringList& dhs) {
  const QStringList sales = distinctSales(dhs);
  if (sales.isEmpty()) return;
  Transaction tx(db);
  const Dialect& d = db.dialect();
  for (const QString& sql : d.indexLookupJoins(true)) db.exec(sql);
  collectMoves(db, sales);
  lockGoodsForStock(db, QStringLiteral("SELECT bm FROM retail_moves"), {});
  applyMoves(db, QStringLiteral("retail_moves"), {});
  for (const QString& sql : d.indexLookupJoins(false)) db.exec(sql);
  tx.commit();
}

}  // namespace kelvo
