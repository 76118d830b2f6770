#include "bills/PurchaseReceipt.h"

#include "bills/StockRoutines.h"
#include "foundation/Db.h"
#include "foundation/StockLock.h"
#include "masterdata/ChainRole.h"

namespace kelvo {

const BillType& purchaseReceipt() {
  static const BillType t = [] {
    using C = BillColumn;
    using F = BillColumn::Format;
    BillType b;
    b.kind = QStringLiteral("jh");
    b.caption = QStringLiteral("采购进货");
    b.headerTable = QStringLiteral("cgjhzd");
    b.lineTable = QStringLiteral("cgjhdetail");
    b.identify = QStringLiteral("jh");
    b.partner = BillPartner::Vendor;
    b.zeroColumns = {QStringLiteral("jjzj"), QStringLiteral("fukuan")};
    b.lineKind = BillLineKind::PurchaseReceipt;
    b.lineQuery = QStringLiteral(
        "SELECT c.bm, s.tm, s.pm, s.guige, s.dw, s.sj, c.sl, c.jj, c.xj, s.sj * c.sl AS sjxj "
        "FROM cgjhdetail c LEFT OUTER JOIN spzl s ON c.bm = s.bm WHERE c.dh = :dh ORDER BY c.jhid");
    b.marginColumn = true;
    b.columns = goodsColumns({C{"sl", QStringLiteral("数量"), F::Quantity, true, 80},
                              C{"jj", QStringLiteral("进价"), F::Money, false, 80},
                              C{"sj", QStringLiteral("售价"), F::Money, false, 80},
                              C{"xj", QStringLiteral("进价小计"), F::Money, true, 100},
                              C{"sjxj", QStringLiteral("售价小计"), F::Money, true, 100},
                              C{"bfb", QStringLiteral("利润率"), F::Text, false, 70}});
    b.lineInsert = QStringLiteral(
        "INSERT INTO cgjhdetail (dh, bm, jj, sl, sj, xj, ckid) VALUES (:dh, :bm, :jj, :sl, :sj, :xj, :ckid)");
    b.lineUpdate = QStringLiteral("UPDATE cgjhdetail SET jj = :jj, sl = :sl, xj = :xj WHERE bm = :bm AND dh = :dh");
    b.dialog.moreHint = QStringLiteral("显示最近5次进货记录");
    b.quantity = {QuantityRule::Sign::Positive, QStringLiteral("进货数量只能大于0"), QuantityRule::Sign::Positive,
                  QStringLiteral("进货数量只能大于0")};
    b.history = BillType::History::Purchase;
    b.historyAtTill = true;
    b.texts.deleteQuestion = QStringLiteral("你确定要删除这张进货单吗？");
    b.texts.postQuestion = QStringLiteral("确定要生效这张进货单吗？");
    b.checks = {checkPosted(), checkNoBill(), checkWarehouse(), checkPartner(QStringLiteral("供应商不能为空")),
                checkLines(QStringLiteral("进货单内容为空，不能生效"))};
    b.post = postPurchaseReceipt;
    b.reports = {QStringLiteral("CGJH")};
    b.totalColumn = QStringLiteral("jjzj");
    b.browse.columns = QStringLiteral("cgjhzd.ckid, ckzl.ckname, cgjhzd.vid, vendor.vname, cgjhzd.bz");
    b.browse.joins = QStringLiteral(
        "LEFT OUTER JOIN ckzl ON cgjhzd.ckid = ckzl.ckid LEFT OUTER JOIN vendor ON cgjhzd.vid = vendor.vid ");
    return b;
  }();
  return t;
}

void postPurchaseReceipt(Db& db, const BillHeader& bill) {
  const QString& dh = bill.dh;
  lockGoodsForStock(db, QStringLiteral("SELECT bm FROM cgjhdetail WHERE dh = :dh"), {{"dh", dh}});
  // Every line goes into the bill's warehouse, also one entered by another window before
  // the warehouse was chosen.
  db.exec(QStringLiteral("UPDATE cgjhdetail SET ckid = :ckid WHERE dh = :dh AND (ckid IS NULL OR ckid <> :ckid2)"),
          {{"ckid", bill.ckid}, {"dh", dh}, {"ckid2", bill.ckid}});
  db.exec(QStringLiteral("UPDATE cgjhzd SET jjzj = (SELECT SUM(xj) FROM cgjhdetail WHERE dh = :dh1) WHERE dh = :dh2"),
          {{"dh1", dh}, {"dh2", dh}});
  addPurchaseLinesToStock(db, dh, true);
  insertStockNew(db, dh);
  // One cost price per goods: its stock value over its quantity in all warehouses. When the
  // goods held nothing (or less) before this bill the average means nothing (-9 @ 10 plus
  // 10 @ 12 would give 30) and this bill's price is taken; a cost price is never negative.
  // The values follow from the rounded price in the same pass, so each row is written once.
  db.exec(QStringLiteral(
              "UPDATE stock SET cbj = t.cbj, xj = ROUND(stock.kcsl * t.cbj, 4) FROM ("
              " SELECT a.bm, CASE WHEN a.before_sl < 0.00005 OR ABS(a.kcsl) < 0.00005 OR a.avg_cbj IS NULL OR a.avg_cbj < 0 THEN"
              " CASE WHEN COALESCE(a.jj, 0) < 0 THEN 0 ELSE COALESCE(a.jj, 0) END"
              " ELSE a.avg_cbj END AS cbj FROM ("
              "  SELECT s.bm, MAX(d.jj) AS jj, SUM(s.kcsl) AS kcsl, SUM(s.kcsl) - MAX(d.sl) AS before_sl,"
              "  CASE WHEN ABS(SUM(s.kcsl)) < 0.00005 THEN NULL ELSE ROUND(SUM(s.xj) * 1.0 / SUM(s.kcsl), 4) END AS avg_cbj"
              "  FROM stock s JOIN (SELECT bm, MAX(jj) AS jj, SUM(COALESCE(sl, 0)) AS sl FROM cgjhdetail"
              "  WHERE dh = :dh GROUP BY bm) d ON d.bm = s.bm"
              "  GROUP BY s.bm) a) t WHERE stock.bm = t.bm"),
          {{"dh", dh}});
  // The bill's vendor and price become the goods' current vendor and latest purchase price
  // (of the goods' last line on the bill), and its date their last receipt date where it is
  // later. Only the bill's goods are read, and only those with a value to change are written.
  // In a chain shop the goods row is the head office's: the shop's own figures stay in its
  // bills (lastReceivedPrice), a write here would be overwritten by the next change from above.
  if (!chain::masterDataReadOnly(db))
    db.exec(QStringLiteral(
                "UPDATE spzl SET vid = n.vid, jj = n.jj, lastjhdate = CASE WHEN spzl.lastjhdate IS NULL"
                " OR spzl.lastjhdate < n.ctime THEN n.ctime ELSE spzl.lastjhdate END FROM ("
                " SELECT d.bm, d.jj, h.vid, h.ctime FROM (SELECT MAX(jhid) AS jhid FROM cgjhdetail WHERE dh = :dh"
                " GROUP BY bm) l JOIN cgjhdetail d ON d.jhid = l.jhid JOIN cgjhzd h ON h.dh = d.dh) n "
                "WHERE spzl.bm = n.bm AND (spzl.vid IS DISTINCT FROM n.vid OR spzl.jj IS DISTINCT FROM n.jj"
                " OR spzl.lastjhdate IS NULL AND n.ctime IS NOT NULL OR spzl.lastjhdate < n.ctime)"),
            {{"dh", dh}});
  db.exec(QStringLiteral("INSERT INTO spjcjl (bm, sl, rq, bz, dh) "
                         "SELECT d.bm, d.sl, h.ctime, :bz, d.dh FROM cgjhdetail d "
                         "LEFT OUTER JOIN cgjhzd h ON d.dh = h.dh WHERE d.dh = :dh ORDER BY d.jhid"),
          {{"bz", QStringLiteral("采购进货")}, {"dh", dh}});
}

std::optional<QVariant> lastReceivedPrice(Db& db, const QString& bm) {
  // The receipt posted last wins, as its posting would have written the goods row; on it,
  // the goods' last line.
  const auto r = db.first(QStringLiteral("SELECT d.jj FROM cgjhdetail d JOIN cgjhzd h ON h.dh = d.dh "
                                         "WHERE d.bm = :bm AND h.inure = 1 AND h.identify = 'jh' "
                                         "ORDER BY COALESCE(h.inuretime, h.ctime) DESC, d.jhid DESC LIMIT 1"),
                          {{"bm", bm}});
  if (!r || r->value(0).isNull()) return std::nullopt;
  return r->value(0);
}

}  // namespace kelvo
