#include "foundation/schema/RetailStock.h"

#include "foundation/Db.h"

namespace kelvo {

void reduceStockForRetailSale(Db& db, const QString& dh) {
  auto head = db.first(QStringLiteral("SELECT ckid, xstime FROM SaleMaster_temp WHERE dh = :dh"), {{"dh", dh}});
  if (!head) throw DbError(QStringLiteral("sale %1 not found").arg(dh));
  const QString ckid = head->value(0).toString();
  const QDateTime when = Db::toDateTime(head->value(1));
  // Ordinary goods by their own quantity; bundles through their components. Goods kept
  // without stock (nokc) are left out.
  auto q = db.exec(QStringLiteral(
      "SELECT x.bm, SUM(x.q) AS q, MAX(g.jj) AS jj FROM ("
      " SELECT d.bm AS bm, d.sl AS q FROM SaleDetail_temp d JOIN spzl s ON s.bm = d.bm"
      "  WHERE d.dh = :dh1 AND (COALESCE(s.db, 0) = 0"
      "   OR NOT EXISTS (SELECT 1 FROM dabaodetail b WHERE b.dbbm = d.bm))"
      " UNION ALL"
      " SELECT b.bm AS bm, d.sl * b.sl AS q FROM SaleDetail_temp d JOIN spzl s ON s.bm = d.bm"
      "  JOIN dabaodetail b ON b.dbbm = d.bm WHERE d.dh = :dh2 AND s.db = 1"
      ") x JOIN spzl g ON g.bm = x.bm WHERE COALESCE(g.nokc, 0) = 0 GROUP BY x.bm ORDER BY x.bm"),
      {{"dh1", dh}, {"dh2", dh}});
  struct Move {
    QString bm;
    QVariant qty;
    QVariant jj;
  };
  QList<Move> moves;
  while (q.next()) moves << Move{q.value(0).toString(), q.value(1), q.value(2)};
  for (const Move& m : moves) {
    const QVariant q = db.money(Money::fromVariant(m.qty));
    const int n = db.execAffected(
        QStringLiteral("UPDATE stock SET kcsl = kcsl - :q1, xj = (kcsl - :q2) * cbj WHERE bm = :bm AND ckid = :ckid"),
        {{"q1", q}, {"q2", q}, {"bm", m.bm}, {"ckid", ckid}});
    if (n == 0) {
      // Goods leaving a warehouse without a row: the row starts negative.
      const Money qty = -Money::fromVariant(m.qty);
      const Money cbj = Money::fromVariant(m.jj);
      db.exec(QStringLiteral("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES (:bm, :ckid, :kcsl, :cbj, :xj)"),
              {{"bm", m.bm}, {"ckid", ckid}, {"kcsl", db.money(qty)}, {"cbj", db.money(cbj)}, {"xj", db.money(qty * cbj)}});
    }
    db.exec(QStringLiteral("INSERT INTO spjcjl (bm, sl, rq, bz, dh) VALUES (:bm, :q, :rq, :bz, :dh)"),
            {{"bm", m.bm}, {"q", db.money(-Money::fromVariant(m.qty))}, {"rq", when}, {"bz", QStringLiteral("零售")}, {"dh", dh}});
  }
}

}  // namespace kelvo
