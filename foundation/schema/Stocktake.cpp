#include "foundation/schema/Stocktake.h"

#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/StockLock.h"
#include "foundation/Transaction.h"

namespace kelvo {

namespace {

// The counted quantity of goods p.bm in the posted entry bills of registration p.dh: one
// index look-up per goods, so a page of the comparison costs what its rows cost.
const char* kCounted =
    "(SELECT SUM(COALESCE(d.FactSL, 0)) FROM pddetail d JOIN pdzd h ON h.dh = d.dh "
    "WHERE d.bm = p.bm AND h.pddjdh = p.dh AND h.identify = 'pdsr' AND h.inure = 1)";

}  // namespace

int takeStocktakeSnapshot(Db& db, const QString& dh, const QString& ckid) {
  // In code order, so each new index entry goes after the one before. The flag is tested as
  // a column, so the planner knows nearly every goods passes and joins them all at once.
  return db.execAffected(QStringLiteral("INSERT INTO pddjdetail (dh, bm, pcsl, cbj, sj) "
                                        "SELECT :dh, s.bm, COALESCE(k.kcsl, 0), COALESCE(k.cbj, s.jj), s.sj FROM spzl s "
                                        "LEFT OUTER JOIN stock k ON k.bm = s.bm AND k.ckid = :ck "
                                        "WHERE s.db = 0 OR s.db IS NULL ORDER BY %1")
                             .arg(db.dialect().sortKeyWithoutCase(QStringLiteral("s.bm"))),
                         {{"dh", dh}, {"ck", ckid}});
}

PagedRows::Page stocktakeComparisonPage(Db& db, const QString& dh, CountedRows which, const QVariant& after,
                                        int maxRows) {
  const Dialect& d = db.dialect();
  const auto key = [&d](const char* e) { return d.sortKeyWithoutCase(QLatin1String(e)); };
  // Through the snapshot's index in its own order.
  QString inner = QStringLiteral("SELECT p.bm AS bm, p.cbj AS cbj, p.sj AS sj, p.pcsl AS pcsl, %1 AS factsl "
                                 "FROM pddjdetail p WHERE %2 = %3")
                      .arg(QLatin1String(kCounted), key("p.dh"), key(":dh"));
  // The lists choose rows by [NOT] EXISTS, not by testing the sum for NULL: a join the
  // planner estimates rightly, where a test of a sub-select's value leaves it to guess.
  if (which != CountedRows::All)
    inner += QStringLiteral(" AND %1EXISTS (SELECT 1 FROM pddetail d JOIN pdzd h ON h.dh = d.dh "
                            "WHERE d.bm = p.bm AND h.pddjdh = p.dh AND h.identify = 'pdsr' AND h.inure = 1)")
                 .arg(which == CountedRows::Uncounted ? QStringLiteral("NOT ") : QString());
  Params params{{"dh", dh}};
  if (!after.isNull()) {
    inner += QStringLiteral(" AND %1 > %2").arg(key("p.bm"), key(":after"));
    params << qMakePair(QStringLiteral("after"), after);
  }
  QString sql = QStringLiteral(
                    "SELECT x.bm, s.tm, s.pm, s.guige, s.dw, x.cbj, x.sj, x.pcsl, x.factsl, "
                    "COALESCE(x.factsl, 0) - COALESCE(x.pcsl, 0) AS yksl, "
                    "COALESCE(x.pcsl, 0) * COALESCE(x.cbj, 0) AS pccbj, COALESCE(x.pcsl, 0) * COALESCE(x.sj, 0) AS pcsj, "
                    "COALESCE(x.factsl, 0) * COALESCE(x.cbj, 0) AS factcbj, "
                    "COALESCE(x.factsl, 0) * COALESCE(x.sj, 0) AS factsj "
                    "FROM (%1) x LEFT OUTER JOIN spzl s ON s.bm = x.bm")
                    .arg(inner);
  sql += QStringLiteral(" ORDER BY ") + key("x.bm");
  if (maxRows >= 0) {
    sql += QStringLiteral(" LIMIT :n");
    params << qMakePair(QStringLiteral("n"), QVariant(maxRows));
  }
  QSqlQuery q = db.exec(sql, params);
  return PagedRows::Page::of(RowSet::fromQuery(q), maxRows, QStringLiteral("bm"));
}

RowSet stocktakeComparison(Db& db, const QString& dh, CountedRows which) {
  return stocktakeComparisonPage(db, dh, which, {}, -1).rows;
}

QString stocktakeEntryRefusal(Db& db, const QString& entryDh, bool lock) {
  const auto head = db.first(QStringLiteral("SELECT pddjdh FROM pdzd WHERE dh = :dh"), {{"dh", entryDh}});
  if (!head) return {};  // no such bill: the bill's own checks speak
  const QString reg = head->value(0).toString().trimmed();
  if (reg.isEmpty()) return {};
  const auto r = db.first(QStringLiteral("SELECT COALESCE(inure, 0) FROM pddj WHERE dh = :dh") +
                              (lock ? db.dialect().lockRowsSuffix() : QString()),
                          {{"dh", reg}});
  if (!r) return kStocktakeGoneRefusal;
  return r->value(0).toInt() != 0 ? kStocktakeReviewedRefusal : QString();
}

int applyStocktakeDifferences(Db& db, const QString& dh, const QString& ckid, bool uncountedAsZero,
                              const QDateTime& at) {
  Transaction tx(db);
  const Dialect& d = db.dialect();
  const auto key = [&d](const char* e) { return d.sortKeyWithoutCase(QLatin1String(e)); };
  // Room to join the whole warehouse's rows in memory: within the server's default the
  // join below hashes the stock side to disk in batches.
  for (const QString& sql : d.memoryForLargeSets()) db.exec(sql);
  // A table of this connection, its rows for this transaction only: no name two reviews share.
  db.exec(d.createTransactionTable(QStringLiteral("stocktake_diff"),
                                   QStringLiteral("bm %1, cbj %2, yksl %2").arg(d.textType(), d.decimalType())));
  db.exec(QStringLiteral("DELETE FROM stocktake_diff"));
  // The counts are summed by the key the snapshot's index holds and joined on it as plain
  // text (the case-blind type lowers both sides of every comparison again); the planner may
  // then also merge them with the snapshot read in that index's order instead of sorting it.
  const int differences = db.execAffected(
      QStringLiteral("INSERT INTO stocktake_diff (bm, cbj, yksl) "
                     "SELECT p.bm, p.cbj, COALESCE(c.q, 0) - COALESCE(p.pcsl, 0) FROM pddjdetail p "
                     "LEFT OUTER JOIN (SELECT %5 AS k, SUM(COALESCE(d.FactSL, 0)) AS q FROM pdzd h "
                     "JOIN pddetail d ON d.dh = h.dh WHERE h.pddjdh = :dh1 AND h.identify = 'pdsr' AND h.inure = 1 "
                     "GROUP BY %5) c ON c.k = %4 "
                     "WHERE %2 = %3 AND p.bm IS NOT NULL %1 AND COALESCE(c.q, 0) - COALESCE(p.pcsl, 0) <> 0 "
                     "ORDER BY %4")
          .arg(uncountedAsZero ? QString() : QStringLiteral("AND c.k IS NOT NULL"), key("p.dh"), key(":dh2"),
               key("p.bm"), key("d.bm")),
      {{"dh1", dh}, {"dh2", dh}});
  // The log first: it is the differences alone, and its 200,000 rows with their index
  // entries take longer than the stock's change, for which sales wait. In the order the
  // differences were written (by code), without sorting them again.
  const int n = db.execAffected(QStringLiteral("INSERT INTO spjcjl (bm, sl, rq, bz, dh) "
                                               "SELECT bm, yksl, :rq, :bz, :dh FROM stocktake_diff"),
                                {{"rq", at}, {"bz", kStocktakeLogText}, {"dh", dh}});
  // Up to every goods of the catalogue: one lock on the stock, not one per goods. Sales and
  // postings wait for the two statements below; their relative changes stay counted.
  lockAllStock(db);
  // Relative to the row as it stands now: what moved since the registration stays.
  const int updated = db.execAffected(
      QStringLiteral("UPDATE stock SET kcsl = COALESCE(stock.kcsl, 0) + t.yksl, "
                     "xj = ROUND((COALESCE(stock.kcsl, 0) + t.yksl) * COALESCE(stock.cbj, 0), 4) "
                     "FROM stocktake_diff t WHERE stock.bm = t.bm AND stock.ckid = :ck"),
      {{"ck", ckid}});
  // Without a row the warehouse held nothing: the row starts at the difference, so the
  // stock and the log agree. A goods has at most one row in the warehouse, so when
  // every difference found its row (as it mostly does) there is none to look for.
  if (updated < differences)
    db.exec(QStringLiteral("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) "
                           "SELECT t.bm, :ck, t.yksl, COALESCE(t.cbj, 0), ROUND(t.yksl * COALESCE(t.cbj, 0), 4) "
                           "FROM stocktake_diff t WHERE NOT EXISTS (SELECT 1 FROM stock s WHERE s.bm = t.bm AND s.ckid = :ck2) "
                           "ORDER BY t.bm"),
            {{"ck", ckid}, {"ck2", ckid}});
  if (const QString empty = d.emptyTransactionTable(QStringLiteral("stocktake_diff")); !empty.isEmpty()) db.exec(empty);
  tx.commit();
  return n;
}

}  // namespace kelvo
