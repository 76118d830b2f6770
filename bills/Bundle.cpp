/*
 * Declares the goods bundle kind as one BillType. It is built on the first call to goodsBundle and
 * kept in a function-local static, so every caller shares the same object.
 */
#include "bills/Bundle.h"

#include "foundation/Db.h"

namespace kelvo {

const BillType& goodsBundle() {
  static const BillType t = [] {
    BillType b;
    b.kind = QStringLiteral("db");
    b.browseKind = QStringLiteral("dabao");
    b.caption = QStringLiteral("商品打包");
    b.headerTable = QStringLiteral("dabaomaster");
    b.lineTable = QStringLiteral("dabaodetail");
    // Clearing the column leaves the kind without a header warehouse, and the next line keeps any
    // warehouse off the lines too.
    b.warehouses.column.clear();
    b.warehouses.onLines = false;
    b.numberedByLoginDate = false;
    b.stampedByLoginDate = false;
    b.lineKind = BillLineKind::Bundle;
    // Each line's extended cost, retail, member and wholesale amounts are quantity times the
    // catalogue price. BundleLogic::resetPrices sums the last three into the header.
    b.lineQuery = QStringLiteral(
        "SELECT d.bm, s.tm, s.pm, s.guige, s.dw, d.sl, s.jj, s.sj, s.hyj, s.pfj, d.sl * s.jj AS jjxj, "
        "d.sl * s.sj AS sjxj, d.sl * s.hyj AS hyjxj, d.sl * s.pfj AS pfjxj "
        "FROM dabaodetail d LEFT OUTER JOIN spzl s ON d.bm = s.bm WHERE d.dh = :dh");
    b.firstLineCurrent = true;
    b.quantity = {QuantityRule::Sign::Positive, QStringLiteral("数量只能是正数且大于零"), QuantityRule::Sign::Positive,
                  QStringLiteral("打包数量只能是正数")};
    b.browse.selectList = QStringLiteral("dabaomaster.*");
    b.browse.order = QStringLiteral("ORDER BY dabaomaster.dh");
    // Blanks the browser's standard columns nine to twelve.
    b.browse.columnChanges = {{9, {}}, {10, {}}, {11, {}}, {12, {}}};
    return b;
  }();
  return t;
}

}  // namespace kelvo
