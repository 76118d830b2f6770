#include "bills/Pricing.h"

#include "foundation/Db.h"

namespace kelvo {

namespace {

BillType pricing() {
  BillType b;
  b.lineTable = QStringLiteral("sjtzdetail");
  b.warehouses.column.clear();
  b.warehouses.onLines = false;
  b.numberedByLoginDate = false;
  // Both headers number their bills into the one line table.
  b.numberTables = {QStringLiteral("sjtzzd"), QStringLiteral("cxtjzd")};
  b.lineQuery = QStringLiteral(
      "SELECT t.bm, s.tm, s.pm, s.dw, s.guige, t.jj, t.sj, t.hyj, t.pfj, t.newsj, t.newhyj, t.newpfj "
      "FROM sjtzdetail t LEFT OUTER JOIN spzl s ON t.bm = s.bm WHERE t.dh = :dh");
  b.ownDialog = true;
  b.quantity.checked = false;
  b.browse.creatorAlias = QStringLiteral("createman");
  b.browse.columnChanges = {{9, {"bz", QStringLiteral("备注")}}, {10, {}}, {11, {}}, {12, {}}};
  return b;
}

}  // namespace

const BillType& priceAdjustment() {
  static const BillType t = [] {
    BillType b = pricing();
    b.kind = QStringLiteral("sjtz");
    b.caption = QStringLiteral("售价调整");
    b.headerTable = QStringLiteral("sjtzzd");
    b.lineKind = BillLineKind::PriceAdjustment;
    b.stampedByLoginDate = true;  // numbered by today, stamped by the login date
    b.reports = {QStringLiteral("SJTZ")};
    b.browse.columns = QStringLiteral("sjtzzd.bz");
    return b;
  }();
  return t;
}

const BillType& promotion() {
  static const BillType t = [] {
    BillType b = pricing();
    b.kind = QStringLiteral("cxtj");
    b.caption = QStringLiteral("促销调价");
    b.headerTable = QStringLiteral("cxtjzd");
    b.lineKind = BillLineKind::Promotion;
    b.stampedByLoginDate = false;
    b.headerExtras = {QStringLiteral("begindate"), QStringLiteral("enddate"), QStringLiteral("running")};
    b.browse.columns = QStringLiteral("cxtjzd.bz, cxtjzd.running, cxtjzd.begindate, cxtjzd.enddate");
    return b;
  }();
  return t;
}

}  // namespace kelvo
