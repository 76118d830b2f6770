#include "bills/SelfUseScrap.h"

#include "foundation/Db.h"

namespace kelvo {

namespace {

BillType selfUseOrScrap() {
  BillType b;
  b.headerTable = QStringLiteral("zybfzd");
  b.lineTable = QStringLiteral("zybfdetail");
  b.warehouses.onLines = false;
  b.zeroColumns = {QStringLiteral("jjzj")};
  b.lineQuery = QStringLiteral(
      "SELECT z.bm, s.tm, s.pm, s.guige, s.dw, z.sl, z.jj, z.sj, z.sl * z.jj AS xj "
      "FROM zybfdetail z LEFT OUTER JOIN spzl s ON z.bm = s.bm WHERE z.dh = :dh ORDER BY z.zybfid");
  b.lineInsert = QStringLiteral("INSERT INTO zybfdetail (dh, bm, sl, jj, sj) VALUES (:dh, :bm, :sl, :jj, :sj)");
  b.entry.stoppedRefusal.clear();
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
    b.reports = {QStringLiteral("BFGL")};
    return b;
  }();
  return t;
}

}  // namespace kelvo
