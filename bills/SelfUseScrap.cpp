/*
 * Declares the self-use and scrap bills, which share one header and line table and differ only in
 * identify, quantity texts, reports and the remark their posting writes to the movement log.
 * selfUseOrScrap builds the common declaration, and selfUse and scrap each copy it once into a
 * function-local static before setting what is theirs. Posting trims the warehouse, locks the
 * bill's goods, writes the cost and retail totals, takes the quantities out of that warehouse and
 * revalues the goods before logging negative movements. selfUseScrapQuery reads posted bills of
 * one identify back, summed per goods.
 */
#include "bills/SelfUseScrap.h"

#include <QSqlRecord>

#include "bills/StockMoves.h"
#include "foundation/Db.h"
#include "foundation/StockLock.h"

namespace kelvo {

namespace {

// Everything both kinds share; each caller then sets kind, caption, identify, line kind, quantity
// rule, post question, posting and report on its own copy.
BillType selfUseOrScrap() {
  BillType b;
  b.headerTable = QStringLiteral("zybfzd");
  b.lineTable = QStringLiteral("zybfdetail");
  b.warehouses.onLines = false;
  b.zeroColumns = {QStringLiteral("jjzj")};
  // The subtotal is computed from quantity and stored price rather than stored, so an edit through
  // lineUpdate changes it without a second write.
  b.lineQuery = QStringLiteral(
      "SELECT z.bm, s.tm, s.pm, s.guige, s.dw, z.sl, z.jj, z.sj, z.sl * z.jj AS xj "
      "FROM zybfdetail z LEFT OUTER JOIN spzl s ON z.bm = s.bm WHERE z.dh = :dh ORDER BY z.zybfid");
  // The goods' purchase price as looked up, whatever the dialog's amount box made of it.
  b.lineInsert = QStringLiteral("INSERT INTO zybfdetail (dh, bm, sl, jj, sj) VALUES (:dh, :bm, :sl, :cost, :sj)");
  // An edit changes only the quantity; the line keeps the price it was entered with.
  b.lineUpdate = QStringLiteral("UPDATE zybfdetail SET sl = :sl WHERE dh = :dh AND bm = :bm");
  // Puts the looked-up purchase price, passed through db.money, under the name the insert binds as
  // :cost.
  b.entry.fill = [](Db& db, const BillHeader&, const QSqlRecord&, GoodsLineInput& in) {
    in.extra.insert(QStringLiteral("cost"), db.money(in.jj));
  };
  b.texts.deleteQuestion = QStringLiteral("你确定要删除这张自用单吗？");
  b.checks = {checkNoBill(), checkPosted(), checkWarehouse(), checkLines(QStringLiteral("自用内容为空，不能生效"))};
  using C = BillColumn;
  using F = BillColumn::Format;
  b.columns = {C{"bm", QStringLiteral("编码"), F::Text, false, 90},
               C{"tm", QStringLiteral("条码"), F::Text, false, 120},
               C{"pm", QStringLiteral("商品名称"), F::Text, false, 200},
               C{"guige", QStringLiteral("规格"), F::Text, false, 80},
               C{"dw", QStringLiteral("单位"), F::Text, false, 50},
               C{"sl", QStringLiteral("数量"), F::Quantity, false, 80},
               C{"jj", QStringLiteral("进价"), F::Money, false, 80},
               C{"xj", QStringLiteral("小计"), F::Money, false, 100}};
  // With the refusal text cleared, stopped goods may be entered as well.
  b.entry.stoppedRefusal.clear();
  // The price box is disabled, so the stored price can only be the one looked up.
  b.dialog.price = GoodsLineDialog::Price::Disabled;
  b.dialog.moreHidden = true;
  b.browse.columns = QStringLiteral("zybfzd.ckid, ckzl.ckname, zybfzd.bz");
  b.browse.joins = QStringLiteral("LEFT OUTER JOIN ckzl ON zybfzd.ckid = ckzl.ckid ");
  b.browse.columnChanges = {{11, {}}, {12, {}}};
  return b;
}

}  // namespace

const BillType& selfUse() {
  static const BillType t = [] {
    BillType b = selfUseOrScrap();
    b.kind = QStringLiteral("zy");
    b.caption = QStringLiteral("自用管理");
    b.identify = QStringLiteral("zy");
    b.lineKind = BillLineKind::SelfUse;
    b.quantity = {QuantityRule::Sign::Positive, QStringLiteral("自用数量不能小于0"), QuantityRule::Sign::Positive,
                  QStringLiteral("自用数量不能小于0")};
    b.texts.postQuestion = QStringLiteral("确定要生效这张自用单吗？");
    // Self-use and scrap post through one routine; there only the remark on the movement rows
    // tells them apart.
    b.post = [](Db& db, const BillHeader& h) { postSelfUseOrScrap(db, h, QStringLiteral("自用")); };
    b.reports = {QStringLiteral("ZYGL")};
    return b;
  }();
  return t;
}

const BillType& scrap() {
  static const BillType t = [] {
    BillType b = selfUseOrScrap();
    b.kind = QStringLiteral("bf");
    b.caption = QStringLiteral("报废管理");
    b.identify = QStringLiteral("bf");
    b.lineKind = BillLineKind::Scrap;
    b.quantity = {QuantityRule::Sign::Positive, QStringLiteral("报废数量不能小于0"), QuantityRule::Sign::Positive,
                  QStringLiteral("报废数量不能小于0")};
    b.texts.postQuestion = QStringLiteral("确定要生效这张报废单吗？");
    b.post = [](Db& db, const BillHeader& h) { postSelfUseOrScrap(db, h, QStringLiteral("报废")); };
    b.reports = {QStringLiteral("BFGL")};
    return b;
  }();
  return t;
}

QueryDefinition selfUseScrapQuery() {
  QueryDefinition d;
  d.dateColumn = QStringLiteral("zybfzd.ctime");
  d.bar = SearchBar({{QStringLiteral("所有"), {}},
                     {QStringLiteral("编码"), QStringLiteral("zybf.bm")},
                     {QStringLiteral("条码"), QStringLiteral("spzl.tm")},
                     {QStringLiteral("名称"), QStringLiteral("spzl.pm")},
                     {QStringLiteral("类别号"), QStringLiteral("spzl.lbid")}});
  d.build = [](const Dialect& dialect, const QueryInput& in) {
    // Any value other than "bf", including a missing one, selects self-use, so the query always
    // filters on exactly one of the two kinds.
    const QString identify =
        in.values.value(QStringLiteral("identify")).toString() == u"bf" ? QStringLiteral("bf") : QStringLiteral("zy");
    QueryStatement st;
    // Only posted bills count; lines of unposted bills never reach the sums.
    QStringList where{QStringLiteral("zybfzd.identify = :identify"), QStringLiteral("zybfzd.inure = 1")};
    st.params << qMakePair(QStringLiteral("identify"), QVariant(identify));
    // When the range yields no SQL the date condition is left out and all days are covered.
    const DateCondition days = dateRangeCondition(QStringLiteral("zybfzd.ctime"), in.range);
    if (!days.sql.isEmpty()) {
      where << days.sql;
      st.params << days.params;
    }
    if (in.term.active()) {
      where << in.term.sql(dialect);
      st.params << in.term.params();
    }
    // Sums per goods across every matching bill: lines of 2 @ 3.5 and 1 @ 4 of the same goods give
    // sl 3 and xj 11.
    st.sql = QStringLiteral(
                 "SELECT zybf.bm, spzl.tm, spzl.pm, spzl.dw, spzl.guige, SUM(zybf.sl) AS sl, SUM(zybf.sl * zybf.jj) AS xj "
                 "FROM zybfdetail zybf LEFT OUTER JOIN spzl ON zybf.bm = spzl.bm "
                 "LEFT OUTER JOIN zybfzd ON zybf.dh = zybfzd.dh WHERE ") +
             where.join(QStringLiteral(" AND ")) +
             QStringLiteral(" GROUP BY zybf.bm, spzl.tm, spzl.pm, spzl.dw, spzl.guige ORDER BY zybf.bm");
    return st;
  };
  return d;
}

void postSelfUseOrScrap(Db& db, const BillHeader& bill, const QString& remark) {
  const QString& dh = bill.dh;
  const QString ckid = bill.ckid.trimmed();
  // A blank or whitespace-only warehouse stops the posting with a DbError before any goods are
  // locked or rows written.
  if (ckid.isEmpty()) throw DbError(QStringLiteral("bill %1 has no warehouse").arg(dh));
  lockGoodsForStock(db, QStringLiteral("SELECT bm FROM zybfdetail WHERE dh = :dh"), {{"dh", dh}});
  // COALESCE makes an empty bill total 0 instead of NULL; jjzj is at the lines' purchase price,
  // sjzj at their retail price.
  db.exec(QStringLiteral("UPDATE zybfzd SET "
                         "jjzj = (SELECT COALESCE(SUM(sl * jj), 0) FROM zybfdetail WHERE dh = :dh1), "
                         "sjzj = (SELECT COALESCE(SUM(sl * sj), 0) FROM zybfdetail WHERE dh = :dh2) WHERE dh = :dh3"),
          {{"dh1", dh}, {"dh2", dh}, {"dh3", dh}});
  // With -1 the lines' quantities leave the bill's warehouse, jj being the price column passed for
  // them.
  moveLinesInWarehouse(db, {QStringLiteral("zybfdetail"), QStringLiteral("sl"), QStringLiteral("jj")}, dh, ckid, -1);
  revalueLinesGoods(db, QStringLiteral("zybfdetail"), dh);
  // Quantities are logged negated (0 - sl), as they leave stock, dated with the bill's creation
  // time and in line order.
  db.exec(QStringLiteral("INSERT INTO spjcjl (bm, sl, rq, bz, dh) "
                         "SELECT d.bm, 0 - d.sl, h.ctime, :bz, d.dh FROM zybfdetail d "
                         "LEFT OUTER JOIN zybfzd h ON d.dh = h.dh WHERE d.dh = :dh ORDER BY d.zybfid"),
          {{"bz", remark}, {"dh", dh}});
}

}  // namespace kelvo
