#include "bills/Wholesale.h"

#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/StockLock.h"

namespace kelvo {

namespace {

bool flagSet(const QVariant& v) { return !v.isNull() && v.toInt() != 0; }

BillType wholesale() {
  using C = BillColumn;
  using F = BillColumn::Format;
  BillType b;
  b.headerTable = QStringLiteral("pfchzd");
  b.lineTable = QStringLiteral("pfchdetail");
  b.partner = BillPartner::Client;
  b.partnerCaption = QStringLiteral("请选择客户");
  b.zeroColumns = {QStringLiteral("jjzj"), QStringLiteral("shoukuan")};
  b.lineQuery = QStringLiteral(
      "SELECT p.bm, s.tm, s.pm, s.guige, s.dw, p.sj, p.sl, p.jj, p.xj "
      "FROM pfchdetail p LEFT OUTER JOIN spzl s ON p.bm = s.bm WHERE p.dh = :dh ORDER BY p.pfid");
  b.columns = goodsColumns({C{"sl", QStringLiteral("数量"), F::Quantity, false, 80},
                            C{"sj", QStringLiteral("批发价"), F::Money, false, 80},
                            C{"xj", QStringLiteral("小计"), F::Money, false, 100}});
  b.entry.lookup = QStringLiteral(
      "SELECT spzl.bm, spzl.tm, spzl.pm, spzl.dw, spzl.guige, spzl.jj, spzl.sj, spzl.pfj, spzl.db, spzl.stoped, "
      "stock.cbj FROM spzl LEFT OUTER JOIN stock ON stock.bm = spzl.bm WHERE spzl.bm = :bm OR spzl.tm = :tm "
      "ORDER BY CASE WHEN spzl.bm = :bm2 THEN 0 ELSE 1 END, spzl.bm, stock.ckid");
  b.entry.stoppedRefusal.clear();  // stopped goods may still be sold or taken back wholesale
  b.entry.fill = [](Db&, const BillHeader&, const QSqlRecord& goods, GoodsLineInput& in) {
    // The price box holds the wholesale price; the purchase price is shown beside it.
    in.purchasePrice = in.jj;
    in.jj = Money::fromVariant(goods.value(QStringLiteral("pfj")));
    in.extra.insert(QStringLiteral("goods_jj"), goods.value(QStringLiteral("jj")));
    in.extra.insert(QStringLiteral("cbj"), goods.value(QStringLiteral("cbj")));
    in.extra.insert(QStringLiteral("db"), goods.value(QStringLiteral("db")));
  };
  // The dialog's price is the line's wholesale price (sj); the line also keeps the goods'
  // cost at entry (jj), which an edit leaves alone.
  b.lineInsert = QStringLiteral(
      "INSERT INTO pfchdetail (dh, bm, jj, sl, sj, xj, ckid) VALUES (:dh, :bm, :cost, :sl, :jj, :xj, :ckid)");
  b.lineUpdate = QStringLiteral("UPDATE pfchdetail SET sj = :jj, sl = :sl, xj = :xj WHERE bm = :bm AND dh = :dh");
  b.lineValues = [](Db& db, const BillHeader& h, const GoodsLine& line, LineValues& v) {
    if (!v.contains(QStringLiteral("goods_jj"))) return QString();  // an edit: the cost stays
    QVariant cost;
    if (flagSet(v.value(QStringLiteral("db")))) {
      cost = 0;
    } else {
      // The cost in the bill's warehouse, else the one the look-up found, else the goods'.
      if (!h.ckid.trimmed().isEmpty())
        cost = db.scalar(QStringLiteral("SELECT cbj FROM stock WHERE bm = :bm AND ckid = :ckid"),
                         {{"bm", line.bm}, {"ckid", h.ckid}});
      if (cost.isNull()) cost = v.value(QStringLiteral("cbj"));
      if (cost.isNull()) cost = v.value(QStringLiteral("goods_jj"));
    }
    v.insert(QStringLiteral("cost"), db.money(Money::fromVariant(cost)));
    return QString();
  };
  b.editPriceColumn = QStringLiteral("sj");
  b.editPurchaseColumn = QStringLiteral("jj");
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

// The bundle lines of a bill broken down: one row per bundle line and component goods, the
// component's quantity times the bundles'. Components that are bundles themselves are
// never expanded further (saving a bundle refuses them).
const char* kComponents =
    "FROM pfchdetail d JOIN spzl s ON s.bm = d.bm JOIN dabaodetail b ON b.dbbm = d.bm JOIN spzl c ON c.bm = b.bm "
    "WHERE d.dh = :%1 AND s.db = 1 AND COALESCE(c.db, 0) = 0";

void postWholesale(Db& db, const BillHeader& bill, const QString& logText) {
  const QString& dh = bill.dh;
  const Dialect& d = db.dialect();
  lockGoodsForStock(db,
                    QStringLiteral("SELECT bm FROM pfchdetail WHERE dh = :dh1 UNION "
                                   "SELECT b.bm FROM pfchdetail d JOIN dabaodetail b ON b.dbbm = d.bm WHERE d.dh = :dh2"),
                    {{"dh1", dh}, {"dh2", dh}});

  // What leaves (or, for a return, enters) the warehouse, summed per goods before any
  // stock statement: the bill's own goods lines and the components of its bundle lines (a
  // bundle without components moves as itself, as at the till).
  // The cost per goods is the own line's cost at entry, else the warehouse's cost price,
  // else the goods' purchase price.
  db.execOnce(d.createTransactionTable(QStringLiteral("wholesale_moves"),
                                   QStringLiteral("bm %1, q %2, jj %2").arg(d.textType(), d.decimalType())));
  db.exec(QStringLiteral("DELETE FROM wholesale_moves"));
  for (const QString& sql : d.indexLookupJoins(true)) db.exec(sql);
  db.exec(QStringLiteral(
              "INSERT INTO wholesale_moves (bm, q, jj) "
              "SELECT e.bm, SUM(e.q), COALESCE(MAX(e.own), "
              "(SELECT MAX(k.cbj) FROM stock k WHERE k.bm = e.bm AND k.ckid = :ckid), "
              "(SELECT MAX(g.jj) FROM spzl g WHERE g.bm = e.bm), 0) FROM ("
              " SELECT d.bm AS bm, COALESCE(d.sl, 0) AS q, d.jj AS own FROM pfchdetail d LEFT OUTER JOIN spzl s ON s.bm = d.bm"
              "  WHERE d.dh = :dh2 AND d.bm IS NOT NULL AND (COALESCE(s.db, 0) = 0"
              "   OR NOT EXISTS (SELECT 1 FROM dabaodetail x WHERE x.dbbm = d.bm))"
              " UNION ALL"
              " SELECT b.bm AS bm, COALESCE(d.sl, 0) * COALESCE(b.sl, 0) AS q, NULL AS own ") +
              QString::fromLatin1(kComponents).arg(QStringLiteral("dh3")) +
              QStringLiteral(") e GROUP BY e.bm"),
          {{"ckid", bill.ckid}, {"dh2", dh}, {"dh3", dh}});

  db.exec(QStringLiteral("UPDATE stock SET kcsl = COALESCE(stock.kcsl, 0) - m.q FROM wholesale_moves m "
                         "WHERE stock.bm = m.bm AND stock.ckid = :ckid"),
          {{"ckid", bill.ckid}});
  // A goods the warehouse holds no row for gets one, at the cost above; stock may go
  // negative.
  db.exec(QStringLiteral("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) "
                         "SELECT m.bm, :ckid1, 0 - m.q, m.jj, 0 FROM wholesale_moves m "
                         "WHERE NOT EXISTS (SELECT 1 FROM stock k WHERE k.bm = m.bm AND k.ckid = :ckid2) ORDER BY m.bm"),
          {{"ckid1", bill.ckid}, {"ckid2", bill.ckid}});
  // Every warehouse's value of every goods moved (one moves row per goods).
  db.exec(QStringLiteral("UPDATE stock SET xj = ROUND(stock.kcsl * COALESCE(stock.cbj, 0), 4) FROM wholesale_moves m "
                         "WHERE stock.bm = m.bm"));
  // The cost of everything moved; the sales total is what the client is charged.
  db.exec(QStringLiteral("UPDATE pfchzd SET jjzj = (SELECT COALESCE(ROUND(SUM(q * jj), 4), 0) FROM wholesale_moves), "
                         "sjzj = (SELECT COALESCE(SUM(xj), 0) FROM pfchdetail WHERE dh = :dh1) WHERE dh = :dh2"),
          {{"dh1", dh}, {"dh2", dh}});
  // The log: the bill's own lines, then every component moved through a bundle line, so
  // that each goods' rows add up to its stock change.
  db.exec(QStringLiteral("INSERT INTO spjcjl (bm, sl, rq, bz, dh) "
                         "SELECT d.bm, 0 - d.sl, h.ctime, :bz, d.dh FROM pfchdetail d "
                         "LEFT OUTER JOIN pfchzd h ON d.dh = h.dh WHERE d.dh = :dh ORDER BY d.pfid"),
          {{"bz", logText}, {"dh", dh}});
  db.exec(QStringLiteral("INSERT INTO spjcjl (bm, sl, rq, bz, dh) "
                         "SELECT b.bm, 0 - COALESCE(d.sl, 0) * COALESCE(b.sl, 0), h.ctime, :bz, d.dh "
                         "FROM pfchdetail d JOIN pfchzd h ON h.dh = d.dh JOIN spzl s ON s.bm = d.bm "
                         "JOIN dabaodetail b ON b.dbbm = d.bm JOIN spzl c ON c.bm = b.bm "
                         "WHERE d.dh = :dh AND s.db = 1 AND COALESCE(c.db, 0) = 0 ORDER BY d.pfid, b.bm"),
          {{"bz", logText}, {"dh", dh}});
  for (const QString& sql : d.indexLookupJoins(false)) db.exec(sql);
}

}  // namespace

void postWholesaleShipment(Db& db, const BillHeader& bill) { postWholesale(db, bill, QStringLiteral("批发出货")); }
void postWholesaleReturn(Db& db, const BillHeader& bill) { postWholesale(db, bill, QStringLiteral("批发退货")); }

const BillType& wholesaleShipment() {
  static const BillType t = [] {
    BillType b = wholesale();
    b.kind = QStringLiteral("pfch");
    b.caption = QStringLiteral("批发出货");
    b.identify = QStringLiteral("ch");
    b.lineKind = BillLineKind::WholesaleShipment;
    b.columns.last().sum = true;
    b.entry.empty = BillEntry::Empty::OpenPicker;
    b.entry.bundleRefusal.clear();  // bundles are shipped broken down into their goods
    b.quantity = {QuantityRule::Sign::Positive, QStringLiteral("批发数量只能大于0"), QuantityRule::Sign::Positive,
                  QStringLiteral("批发数量只能大于0")};
    b.historyAtTill = true;
    b.texts.postQuestion = QStringLiteral("确定要生效这张批发单吗？");
    b.checks = {checkPosted(), checkNoBill(), checkWarehouse(), checkPartner(QStringLiteral("客户不能为空")),
                checkLines(QStringLiteral("批发内容为空，不能生效"))};
    b.post = postWholesaleShipment;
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
    b.quantity = {QuantityRule::Sign::Negative, QStringLiteral("请输入负数"), QuantityRule::Sign::Negative,
                  QStringLiteral("请输入负数")};
    b.texts.postQuestion = QStringLiteral("确定要生效这张批发退货单吗？");
    b.checks = {checkPosted(), checkNoBill(), checkWarehouse(), checkPartner(QStringLiteral("客户不能为空")),
                checkLines(QStringLiteral("批发退货内容为空，不能生效"))};
    b.post = postWholesaleReturn;
    b.reports = {QStringLiteral("PFTH")};
    b.browse.columnChanges = {{11, {"cid", QStringLiteral("客户编号")}}, {12, {"cname", QStringLiteral("客户")}}};
    return b;
  }();
  return t;
}

}  // namespace kelvo
