#include "bills/PurchaseReturn.h"

#include "bills/PurchaseReceipt.h"
#include "bills/StockRoutines.h"
#include "foundation/Db.h"
#include "foundation/StockLock.h"
#include "foundation/schema/LastReceipt.h"
#include "masterdata/ChainRole.h"

namespace kelvo {

const BillType& purchaseReturn() {
  static const BillType t = [] {
    using C = BillColumn;
    using F = BillColumn::Format;
    // The receipt's tables, statements and browser; what differs is below.
    BillType b = purchaseReceipt();
    b.kind = QStringLiteral("th");
    b.caption = QStringLiteral("采购退货");
    b.identify = QStringLiteral("th");
    b.lineKind = BillLineKind::PurchaseReturn;
    b.lineQuery = QStringLiteral(
        "SELECT c.bm, s.tm, s.pm, s.guige, s.dw, s.sj, c.sl, c.jj, c.xj "
        "FROM cgjhdetail c LEFT OUTER JOIN spzl s ON c.bm = s.bm WHERE c.dh = :dh ORDER BY c.jhid");
    b.marginColumn = false;
    b.columns = goodsColumns({C{"sl", QStringLiteral("数量"), F::Quantity, true, 80},
                              C{"jj", QStringLiteral("进价"), F::Money, false, 80},
                              C{"xj", QStringLiteral("小计"), F::Money, true, 100}});
    // The goods with a cost price where one is held (the first row found); stopped goods
    // may go back to their vendor.
    b.entry.lookup = QStringLiteral(
        "SELECT spzl.bm, spzl.tm, spzl.pm, spzl.dw, spzl.guige, spzl.jj, spzl.sj, spzl.db, spzl.stoped, stock.cbj "
        "FROM spzl LEFT OUTER JOIN stock ON stock.bm = spzl.bm WHERE spzl.bm = :bm OR spzl.tm = :tm "
        "ORDER BY CASE WHEN spzl.bm = :bm2 THEN 0 ELSE 1 END, spzl.bm, stock.ckid");
    b.entry.stoppedRefusal.clear();
    b.quantity = {QuantityRule::Sign::Negative, QStringLiteral("退货数量只能是负数"), QuantityRule::Sign::Negative,
                  QStringLiteral("退货数量只能是负数")};
    b.historyAtTill = false;
    b.texts.noLineEdit = QStringLiteral("没有数据可操作");
    b.texts.noLineDelete = QStringLiteral("没有数据可操作");
    b.texts.postedBeforeNoLine = true;
    b.texts.deleteFailed = QStringLiteral("单据删除失败，请重新偿试");
    b.texts.postQuestion = QStringLiteral("确定要生效这张退货单吗？");
    b.checks = {checkPosted(), checkNoBill(), checkPartner(QStringLiteral("供应商不能为空")), checkWarehouse(),
                checkLines(QStringLiteral("货退单内容为空，不能生效"))};
    b.post = postPurchaseReturn;
    b.reports = {QStringLiteral("CGTH")};
    return b;
  }();
  return t;
}

void postPurchaseReturn(Db& db, const BillHeader& bill) {
  const QString& dh = bill.dh;
  lockGoodsForStock(db, QStringLiteral("SELECT bm FROM cgjhdetail WHERE dh = :dh"), {{"dh", dh}});
  // Every line leaves the bill's warehouse as the database holds it now, also one entered
  // before the warehouse was chosen.
  db.exec(QStringLiteral("UPDATE cgjhdetail SET ckid = (SELECT h.ckid FROM cgjhzd h WHERE h.dh = :dh1) "
                         "WHERE dh = :dh2"),
          {{"dh1", dh}, {"dh2", dh}});
  db.exec(QStringLiteral("UPDATE cgjhzd SET jjzj = (SELECT COALESCE(SUM(xj), 0) FROM cgjhdetail WHERE dh = :dh1) "
                         "WHERE dh = :dh2"),
          {{"dh1", dh}, {"dh2", dh}});
  addPurchaseLinesToStock(db, dh, false);
  decreaseStockNew(db, dh);
  db.exec(QStringLiteral("UPDATE stock SET xj = ROUND(kcsl * COALESCE(cbj, 0), 4) "
                         "WHERE bm IN (SELECT bm FROM cgjhdetail WHERE dh = :dh)"),
          {{"dh", dh}});
  db.exec(QStringLiteral("INSERT INTO spjcjl (bm, sl, rq, bz, dh) "
                         "SELECT d.bm, d.sl, h.ctime, :bz, d.dh FROM cgjhdetail d "
                         "LEFT OUTER JOIN cgjhzd h ON d.dh = h.dh WHERE d.dh = :dh ORDER BY d.jhid"),
          {{"bz", QStringLiteral("采购退货")}, {"dh", dh}});
  // A posted return counts as a purchase bill of its goods, as the goods list has always shown;
  // in a chain shop the goods row is the head office's.
  if (!chain::masterDataReadOnly(db)) noteLastReceiptDate(db, dh);
}

}  // namespace kelvo
