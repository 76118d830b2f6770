#include "bills/Transfer.h"

#include "foundation/Db.h"

namespace kelvo {

const BillType& warehouseTransfer() {
  static const BillType t = [] {
    BillType b;
    b.kind = QStringLiteral("db");
    b.caption = QStringLiteral("调拨管理");
    b.headerTable = QStringLiteral("dbzd");
    b.lineTable = QStringLiteral("dbdetail");
    b.warehouses.column = QStringLiteral("dcckid");
    b.warehouses.onLines = false;
    b.warehouses.second = QStringLiteral("djckid");
    b.warehouses.sameRefusal = QStringLiteral("进出仓库不可一样");
    b.lineKind = BillLineKind::Transfer;
    b.lineQuery = QStringLiteral(
        "SELECT d.bm, s.tm, s.pm, s.guige, s.dw, d.sl, d.jj, d.sj, d.sl * d.jj AS jjxj, d.sl * d.sj AS sjxj "
        "FROM dbdetail d LEFT OUTER JOIN spzl s ON d.bm = s.bm WHERE d.dh = :dh ORDER BY d.dbid");
    b.entry.duplicate = BillEntry::Duplicate::EditExisting;
    b.entry.duplicateTexts = {QStringLiteral("此商品已存在,回车确定将弹出窗口,请累加数量")};
    b.quantity = {QuantityRule::Sign::Positive, QStringLiteral("数量只能是正数且大于零"), QuantityRule::Sign::Positive,
                  QStringLiteral("打包数量只能是正数")};
    b.reports = {QStringLiteral("CKDB")};
    b.till.modal = true;
    b.browse.columns = QStringLiteral("dbzd.dcckid, c1.ckname, dbzd.djckid, c2.ckname AS djckname, dbzd.bz");
    b.browse.joins = QStringLiteral(
        "LEFT OUTER JOIN ckzl c1 ON dbzd.dcckid = c1.ckid LEFT OUTER JOIN ckzl c2 ON dbzd.djckid = c2.ckid ");
    b.browse.columnChanges = {{9, {"dcckid", QStringLiteral("调出仓库")}},
                              {11, {"djckid", QStringLiteral("调进仓库")}},
                              {12, {"djckname", QStringLiteral("仓库")}}};
    return b;
  }();
  return t;
}

}  // namespace kelvo
