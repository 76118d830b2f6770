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
    using C = BillColumn;
    using F = BillColumn::Format;
    b.columns = {C{"bm", QStringLiteral("编码"), F::Text, false, 90, true},
                 C{"tm", QStringLiteral("条码"), F::Text, false, 120},
                 C{"pm", QStringLiteral("商品名称"), F::Text, false, 200},
                 C{"guige", QStringLiteral("规格"), F::Text, false, 80},
                 C{"dw", QStringLiteral("单位"), F::Text, false, 50},
                 C{"sl", QStringLiteral("数量"), F::Quantity, true, 80},
                 C{"jj", QStringLiteral("进价"), F::Money, false, 80},
                 C{"sj", QStringLiteral("售价"), F::Money, false, 80},
                 C{"jjxj", QStringLiteral("进价小计"), F::Money, true, 100},
                 C{"sjxj", QStringLiteral("售价小计"), F::Money, true, 100}};
    b.entry.duplicate = BillEntry::Duplicate::EditExisting;
    b.entry.duplicateTexts = {QStringLiteral("此商品已存在,回车确定将弹出窗口,请累加数量")};
    b.quantity = {QuantityRule::Sign::Positive, QStringLiteral("数量只能是正数且大于零"), QuantityRule::Sign::Positive,
                  QStringLiteral("打包数量只能是正数")};
    b.reports = {QStringLiteral("CKDB")};
    b.till.modal = true;
    b.till.hiddenColumns = {QStringLiteral("jj"), QStringLiteral("jjxj"), QStringLiteral("sj"), QStringLiteral("sjxj")};
    b.till.offlineRefusal = QStringLiteral("你现在是脱机模式，不能调拨");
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
