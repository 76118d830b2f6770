/*
 * Declares the two count bills on pdzd and pddetail: the stock change, whose posting sets the
 * warehouse's quantities to the counted ones, and the stocktake data entry, whose posting changes
 * no stock. counted builds what both share and each bill copies it into a function-local static.
 * For a stock change the book quantity is read when a line is added, for display, then read again
 * at posting with the goods locked; the counted quantity replaces the stock, the goods are
 * revalued and one movement per goods logs the difference. A stocktake entry's posting only checks
 * stocktakeEntryRefusal and throws PostingRefused when it returns a text.
 */
#include "bills/StockCount.h"

#include <QSqlRecord>

#include "bills/StockMoves.h"
#include "foundation/Db.h"
#include "foundation/StockLock.h"
#include "foundation/schema/Stocktake.h"

namespace kelvo {

namespace {

// Neither bill is numbered or stamped by the login date, and both keep their single warehouse on
// the header rather than on the lines.
BillType counted() {
  BillType b;
  b.headerTable = QStringLiteral("pdzd");
  b.lineTable = QStringLiteral("pddetail");
  b.warehouses.onLines = false;
  b.numberedByLoginDate = false;
  b.stampedByLoginDate = false;
  b.quantity = {QuantityRule::Sign::NonNegative, QStringLiteral("盘点数量只能是正数"), QuantityRule::Sign::Positive,
                QStringLiteral("盘点数量只能是正数")};
  b.browse.columns = QStringLiteral("pdzd.ckid, ckzl.ckname, pdzd.pddjdh, pdzd.bz");
  b.browse.joins = QStringLiteral("LEFT OUTER JOIN ckzl ON pdzd.ckid = ckzl.ckid ");
  return b;
}

}  // namespace

const BillType& stockChange() {
  static const BillType t = [] {
    BillType b = counted();
    b.kind = QStringLiteral("kcbg");
    b.caption = QStringLiteral("库存变更");
    b.identify = QStringLiteral("kcbg");
    b.lineKind = BillLineKind::StockChange;
    // The difference is derived, not stored: counting 8 against a book quantity of 10 shows yksl
    // -2.
    b.lineQuery = QStringLiteral(
        "SELECT p.bm, s.tm, s.pm, s.guige, s.dw, s.jj, s.sj, p.pcsl, p.factsl, p.factsl - p.pcsl AS yksl "
        "FROM pddetail p LEFT OUTER JOIN spzl s ON p.bm = s.bm WHERE p.dh = :dh ORDER BY p.pdid");
    using C = BillColumn;
    using F = BillColumn::Format;
    b.columns = goodsColumns({C{"jj", QStringLiteral("进价"), F::Money, false, 80},
                              C{"sj", QStringLiteral("售价"), F::Money, false, 80},
                              C{"pcsl", QStringLiteral("电脑数量"), F::Quantity, true, 90},
                              C{"factsl", QStringLiteral("实际数量"), F::Quantity, true, 90},
                              C{"yksl", QStringLiteral("盈亏数量"), F::Quantity, true, 90}});
    b.warehouses.chooseFirst = QStringLiteral("请先选择盘点仓库");
    // A goods already on the bill is refused with the text below, and entering it again moves to
    // its existing line.
    b.entry.duplicate = BillEntry::Duplicate::RefuseThenLocate;
    b.entry.duplicateTexts << QStringLiteral("请再次输入编码或条码以定位至原记录");
    b.entry.bundleRefusal = QStringLiteral("打包商品不允许操作");
    b.entry.stoppedRefusal.clear();
    // The goods' purchase price becomes :cost, stored as the line's cbj for posting.
    b.entry.fill = [](Db& db, const BillHeader&, const QSqlRecord&, GoodsLineInput& in) {
      in.extra.insert(QStringLiteral("cost"), db.money(in.jj));
    };
    b.dialog.price = GoodsLineDialog::Price::Disabled;
    b.dialog.moreHidden = true;
    b.lineInsert = QStringLiteral(
        "INSERT INTO pddetail (dh, bm, pcsl, FactSL, cbj, sj) VALUES (:dh, :bm, :pcsl, :FactSL, :cost, :sj)");
    // An edit changes only the counted quantity; pcsl is rewritten at posting anyway.
    b.lineUpdate = QStringLiteral("UPDATE pddetail SET FactSL = :FactSL WHERE dh = :dh AND bm = :bm");
    // The book quantity shown with the line: the bill's warehouse's (0 without a row); posting
    // reads it again with the goods locked.
    b.lineValues = [](Db& db, const BillHeader& h, const GoodsLine& line, LineValues& v) {
      // The dialog's quantity is stored as the counted quantity FactSL.
      v.insert(QStringLiteral("FactSL"), v.value(QStringLiteral("sl")));
      const auto r = db.first(QStringLiteral("SELECT kcsl FROM stock WHERE bm = :bm AND ckid = :ckid"),
                              {{"bm", line.bm}, {"ckid", h.ckid.trimmed()}});
      v.insert(QStringLiteral("pcsl"), db.money(r ? Money::fromVariant(r->value(0)) : Money()));
      return QString();
    };
    b.texts.deleteQuestion = QStringLiteral("你确定要删除这张进货单吗？");
    b.checks = {checkNoBill(QStringLiteral("单号为空，不能生效")), checkWarehouse(QStringLiteral("仓库为空，不能生效")),
                checkPosted(), checkLines(QStringLiteral("盘点单内容为空，不能生效"))};
    b.texts.posted = QStringLiteral("生效成功");
    b.texts.postFailed = QStringLiteral("生效失败，请重新生效");
    b.post = postStockChange;
    b.browse.columnChanges = {{11, {}}, {12, {}}};
    return b;
  }();
  return t;
}

void postStockChange(Db& db, const BillHeader& bill) {
  const QString& dh = bill.dh;
  const QString ckid = bill.ckid.trimmed();
  // A blank or whitespace-only warehouse stops the posting with a DbError before anything is
  // locked or written.
  if (ckid.isEmpty()) throw DbError(QStringLiteral("bill %1 has no warehouse").arg(dh));
  lockGoodsForStock(db, QStringLiteral("SELECT bm FROM pddetail WHERE dh = :dh"), {{"dh", dh}});
  // The book quantity as it stands now, with the goods locked: what the log's difference is
  // taken from, whatever was sold since the line was entered.
  db.exec(QStringLiteral("UPDATE pddetail SET pcsl = COALESCE((SELECT s.kcsl FROM stock s "
                         "WHERE s.bm = pddetail.bm AND s.ckid = :ck), 0) WHERE dh = :dh"),
          {{"ck", ckid}, {"dh", dh}});
  // Each goods' quantity in the warehouse becomes its counted FactSL, with cbj as the price column
  // passed for the lines.
  setLinesInWarehouse(db, {QStringLiteral("pddetail"), QStringLiteral("FactSL"), QStringLiteral("cbj")}, dh, ckid);
  // Stock values are recomputed only after the quantities are set, so they use the counted
  // amounts.
  revalueLinesGoods(db, QStringLiteral("pddetail"), dh);
  // One movement per goods: counted minus book.
  db.exec(QStringLiteral("INSERT INTO spjcjl (bm, sl, rq, bz, dh) "
                         "SELECT d.bm, SUM(COALESCE(d.FactSL, 0)) - MAX(COALESCE(d.pcsl, 0)), MAX(h.ctime), :bz, :dh1 "
                         "FROM pddetail d LEFT OUTER JOIN pdzd h ON d.dh = h.dh WHERE d.dh = :dh2 AND d.bm IS NOT NULL "
                         "GROUP BY d.bm ORDER BY MIN(d.pdid)"),
          {{"bz", QStringLiteral("库存变更")}, {"dh1", dh}, {"dh2", dh}});
}

const BillType& stocktakeEntry() {
  static const BillType t = [] {
    BillType b = counted();
    b.kind = QStringLiteral("pdsr");
    b.caption = QStringLiteral("盘点数据输入");
    b.identify = QStringLiteral("pdsr");
    // pddjdh, the registration number, is kept in the header and shown in the browser's column 11.
    b.headerExtras = {QStringLiteral("pddjdh")};
    b.lineKind = BillLineKind::StocktakeEntry;
    b.firstLineCurrent = false;
    // Lines come from the view, ordered by line id so they stay in entry order.
    b.lineQuery = QStringLiteral("SELECT * FROM view_pdsjsr WHERE dh = :dh ORDER BY pdid");
    using C = BillColumn;
    using F = BillColumn::Format;
    b.columns = goodsColumns({C{"cbj", QStringLiteral("进价"), F::Money, false, 80},
                              C{"sj", QStringLiteral("售价"), F::Money, false, 80},
                              C{"factsl", QStringLiteral("盘点数量"), F::Quantity, true, 90}});
    // The warehouse is the registration's, chosen with it when the bill is made.
    b.warehouses.chooseFirst = QStringLiteral("仓库为空，不能盘点");
    b.entry.bundleRefusal = QStringLiteral("打包商品不可盘点，请清点打包商品的详细商品");
    b.entry.stoppedRefusal.clear();  // a stopped goods on the shelf is counted too
    b.entry.notFound = QStringLiteral("没找到相关资料");
    // Counts of a reviewed registration would count for nothing.
    b.entry.refusal = [](Db& db, const BillHeader& h) { return stocktakeEntryRefusal(db, h.dh); };
    b.dialog.price = GoodsLineDialog::Price::Hidden;
    b.dialog.amountHidden = true;
    b.dialog.moreHidden = true;
    // A typed line carries the goods' purchase price (the hidden price box).
    b.lineInsert = QStringLiteral("INSERT INTO pddetail (dh, bm, FactSL, cbj, sj) VALUES (:dh, :bm, :sl, :jj, :sj)");
    b.lineUpdate = QStringLiteral("UPDATE pddetail SET FactSL = :sl WHERE dh = :dh AND bm = :bm");
    // Name the line columns an edit takes its price and quantity from.
    b.editPriceColumn = QStringLiteral("cbj");
    b.editQuantityColumn = QStringLiteral("factsl");
    b.texts.noLineEdit = QStringLiteral("没有数据可修改");
    b.texts.postedNoEdit = QStringLiteral("不能修改已生效的单据");
    b.texts.postedBeforeNoLine = true;
    b.texts.noLineDelete = QStringLiteral("没有数据可删除");
    b.texts.deleteQuestion = QStringLiteral("你确定要删除这张 盘点数据输入 单吗？");
    b.checks = {checkNoBill(QStringLiteral("单号为空，不能生效")), checkWarehouse(QStringLiteral("仓库为空，不能生效")),
                checkPosted(), checkLines(QStringLiteral("盘点单内容为空，不能生效"))};
    b.texts.posted = QStringLiteral("生效成功");
    b.texts.postFailed = QStringLiteral("生效失败，请重新生效");
    // Posting only closes the bill: its counts reach the stock through the review, which
    // either went first (refused here) or waits for this posting.
    b.post = [](Db& db, const BillHeader& h) {
      // Called with true at posting; a non-empty text aborts the posting as PostingRefused, and
      // otherwise this step writes nothing.
      if (const QString refusal = stocktakeEntryRefusal(db, h.dh, true); !refusal.isEmpty()) throw PostingRefused(refusal);
    };
    b.reports = {QStringLiteral("PDSR")};
    b.till.modal = true;
    b.till.oneCreatorBox = true;
    // The till window hides the cost column.
    b.till.hiddenColumns = {QStringLiteral("cbj")};
    // Browser column 11 shows the registration number under its own caption.
    b.browse.columnChanges = {{11, {"pddjdh", QStringLiteral("盘点登记单号"), true, 160}}, {12, {}}};
    return b;
  }();
  return t;
}

}  // namespace kelvo
