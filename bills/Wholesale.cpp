#include "bills/Wholesale.h"

#include "foundation/Db.h"

namespace kelvo {

namespace {

BillType wholesale() {
  BillType b;
  b.headerTable = QStringLiteral("pfchzd");
  b.lineTable = QStringLiteral("pfchdetail");
  b.partner = BillPartner::Client;
  b.zeroColumns = {QStringLiteral("jjzj"), QStringLiteral("shoukuan")};
  b.lineQuery = QStringLiteral(
      "SELECT p.bm, s.tm, s.pm, s.guige, s.dw, p.sj, p.sl, p.jj, p.xj "
      "FROM pfchdetail p LEFT OUTER JOIN spzl s ON p.bm = s.bm WHERE p.dh = :dh ORDER BY p.pfid");
  b.entry.lookup = QStringLiteral(
      "SELECT spzl.bm, spzl.tm, spzl.pm, spzl.dw, spzl.guige, spzl.jj, spzl.sj, spzl.pfj, spzl.db, spzl.stoped, "
      "stock.cbj FROM spzl LEFT OUTER JOIN stock ON stock.bm = spzl.bm WHERE spzl.bm = :bm OR spzl.tm = :tm "
      "ORDER BY CASE WHEN spzl.bm = :bm2 THEN 0 ELSE 1 END, spzl.bm, stock.ckid");
  b.entry.fill = [](Db&, const BillHeader&, const QSqlRecord& goods, GoodsLineInput& in) {
    // The price box holds the wholesale price; the purchase price is shown beside it.
    in.purchasePrice = in.jj;
    in.jj = Money::fromVariant(goods.value(QStringLiteral("pfj")));
    in.extra.insert(QStringLiteral("goods_jj"), goods.value(QStringLiteral("jj")));
    in.extra.insert(QStringLiteral("cbj"), goods.value(QStringLiteral("cbj")));
  };
  b.dialog.priceCaption = QStringLiteral("批发价");
  b.dialog.purchaseCaption = QStringLiteral("进价");
  b.dialog.moreHint = QStringLiteral("显示最近5次批发记录");
  b.history = BillType::History::Wholesale;
  b.texts.deleteQuestion = QStringLiteral("你确定要删除这张批发单吗？");
  b.totalColumn = QStringLiteral("sjzj");
  b.browse.columns = QStringLiteral("pfchzd.ckid, ckzl.ckname, pfchzd.cid, client.cname, pfchzd.bz");
  b.browse.joins = QStringLiteral(
      "LEFT OUTER JOIN ckzl ON pfchzd.ckid = ckzl.ckid LEFT OUTER JOIN client ON pfchzd.cid = client.cid ");
  return b;
}

}  // namespace

const BillType& wholesaleShipment() {
  static const BillType t = [] {
    BillType b = wholesale();
    b.kind = QStringLiteral("pfch");
    b.caption = QStringLiteral("批发出货");
    b.identify = QStringLiteral("ch");
    b.lineKind = BillLineKind::WholesaleShipment;
    b.entry.empty = BillEntry::Empty::OpenPicker;
    b.entry.bundleRefusal.clear();  // bundles are shipped broken down into their goods
    b.quantity = {QuantityRule::Sign::Positive, QStringLiteral("批发数量只能大于0"), QuantityRule::Sign::Positive,
                  QStringLiteral("批发数量只能大于0")};
    b.historyAtTill = true;
    b.texts.postQuestion = QStringLiteral("确定要生效这张批发单吗？");
    b.checks = {checkPosted(), checkNoBill(), checkWarehouse(), checkPartner(QStringLiteral("客户不能为空")),
                checkLines(QStringLiteral("批发内容为空，不能生效"))};
    b.reports = {QStringLiteral("PFCH"), QStringLiteral("PFCH2")};
    b.browse.columnChanges = {{11, {"cid", QStringLiteral("客户编号")}}, {12, {"cname", QStringLiteral("客户名称")}}};
    return b;
  }();
  return t;
}

const BillType& wholesaleReturn() {
  static const BillType t = [] {
    BillType b = wholesale();
    b.kind = QStringLiteral("pfth");
    b.caption = QStringLiteral("批发退货");
    b.identify = QStringLiteral("th");
    b.lineKind = BillLineKind::WholesaleReturn;
    b.entry.bundleRefusal = QStringLiteral("打包商品不能批发操作");
    b.lineInsert = QStringLiteral(
        "INSERT INTO pfchdetail (dh, bm, jj, sl, sj, xj, ckid) VALUES (:dh, :bm, :cost, :sl, :jj, :xj, :ckid)");
    // The purchase price goes with the line when the goods has a cost price, else the
    // dialog's price; the dialog's price is the line's wholesale price.
    b.lineValues = [](Db&, const BillHeader&, const GoodsLine&, LineValues& v) {
      v.insert(QStringLiteral("cost"), v.value(QStringLiteral("cbj")).isNull() ? v.value(QStringLiteral("jj"))
                                                                               : v.value(QStringLiteral("goods_jj")));
      return QString();
    };
    b.quantity = {QuantityRule::Sign::Negative, QStringLiteral("请输入负数"), QuantityRule::Sign::Negative,
                  QStringLiteral("请输入负数")};
    b.texts.postQuestion = QStringLiteral("确定要生效这张批发退货单吗？");
    b.checks = {checkPosted(), checkNoBill(), checkWarehouse(), checkPartner(QStringLiteral("客户不能为空")),
                checkLines(QStringLiteral("批发退货内容为空，不能生效"))};
    b.reports = {QStringLiteral("PFTH")};
    b.browse.columnChanges = {{11, {"cid", QStringLiteral("客户编号")}}, {12, {"cname", QStringLiteral("客户")}}};
    return b;
  }();
  return t;
}

}  // namespace kelvo
