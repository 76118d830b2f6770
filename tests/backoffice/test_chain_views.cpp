// The head office reads its shops' rows by shop: a database marked as the head office with
// two shops' warehouses and rows (no replication needed), and on real servers the rows that
// came up from a shop carry that shop.
#include <algorithm>
#include <gtest/gtest.h>

#include <algorithm>

#include <QDeadlineTimer>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>

#include "analysis/ChainSummary.h"
#include "analysis/SalesGroups.h"
#include "analysis/SalesQueries.h"
#include "backoffice/Chain.h"
#include "bills/StockQuery.h"
#include "bills/TradeQueries.h"
#include "foundation/Money.h"
#include "foundation/schema/Schema.h"
#include "masterdata/ChainShops.h"
#include "masterdata/Warehouses.h"
#include "support/DbFixture.h"
#include "support/PgClusters.h"

using namespace kelvo;
using kelvo::test::DbTest;

namespace {

const QString kHo = chain::kHeadOfficeRows;

// Shop S1 (warehouses A1, A2), shop S2 (B1), the head office's own HQ. Open sales of
// 2026-12-12: S1 10 + 20 (A1) and 4 (A2), S2 5, head office 7; a held S1 sale of 99; a closed
// S2 sale of 12-11 (3). Posted purchases: S1 30, S2 8; stock at cost S1 100 + 1, S2 50, HQ 9.
class HeadOfficeViewsTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    db().exec("INSERT INTO syspara (paraname, parameter) VALUES ('ChainRole', 'head'), ('ChainShop.S1', '1'), "
              "('ChainShop.S2', '2')");
    db().exec("INSERT INTO ckzl (ckid, ckname, shop) VALUES ('A1', 'S1仓', 'S1'), ('A2', 'S1二仓', 'S1'), "
              "('B1', 'S2仓', 'S2'), ('HQ', '总仓', '')");
    db().exec("INSERT INTO spzl (bm, tm, pm, dw, jj, sj, nokc) VALUES ('G1', '6901', '水', '瓶', 1, 2, 0)");
    sale("S1-1", "_temp", 12, "A1", 1, 10);
    sale("S1-2", "_temp", 12, "A1", 1, 20);
    sale("S1-3", "_temp", 12, "A2", 1, 4);
    sale("S1-4", "_temp", 12, "A1", 2, 99);
    sale("S2-1", "_temp", 12, "B1", 1, 5);
    sale("H-1", "_temp", 12, "HQ", 1, 7);
    sale("S2-0", "", 11, "B1", 1, 3);
    purchase("P1", "A1", 30);
    purchase("P2", "B1", 8);
    db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('G1', 'A1', 100, 1, 100), ('G1', 'A2', 1, 1, 1), "
              "('G1', 'B1', 50, 1, 50), ('G1', 'HQ', 9, 1, 9)");
  }
  void sale(const QString& dh, const QString& suffix, int day, const QString& ckid, int js, double amount) {
    const QDateTime at(QDate(2026, 12, day), QTime(10, 0));
    db().exec(QStringLiteral("INSERT INTO SaleMaster%1 (dh, xsdate, xstime, syyid, ckid, js, yingshou, shishou, shoukuan) "
                             "VALUES (:dh, :d, :t, '1001', :ck, :js, :a, :a2, :a3)")
                  .arg(suffix),
              {{"dh", dh}, {"d", QDateTime(at.date(), QTime(0, 0))}, {"t", at}, {"ck", ckid}, {"js", js}, {"a", amount},
               {"a2", amount}, {"a3", amount}});
    db().exec(QStringLiteral("INSERT INTO SaleDetail%1 (dh, bm, sl, jj, sjsj, sjxj) VALUES (:dh, 'G1', 1, 1, :a, :a2)")
                  .arg(suffix),
              {{"dh", dh}, {"a", amount}, {"a2", amount}});
  }
  void purchase(const QString& dh, const QString& ckid, double amount) {
    db().exec("INSERT INTO cgjhzd (dh, ctime, inure, ckid, vid) VALUES (:dh, :t, 1, :ck, 'V1')",
              {{"dh", dh}, {"t", QDateTime(QDate(2026, 12, 12), QTime(8, 0))}, {"ck", ckid}});
    db().exec("INSERT INTO cgjhdetail (dh, bm, jj, sl, xj, ckid) VALUES (:dh, 'G1', 1, :sl, :x, :ck)",
              {{"dh", dh}, {"sl", amount}, {"x", amount}, {"ck", ckid}});
  }

  // Per shop the sum of `amount` over the rows of the view, with `shop` chosen in the box.
  QMap<QString, double> perShop(const QueryDefinition& def, const QString& amount, const QString& shop,
                                QHash<QString, QVariant> values = {}) {
    values.insert(chain::kShopValue, shop);
    QueryLogic q(db(), prompt, def);
    EXPECT_TRUE(q.refresh(days, 0, {}, {}, values)) << prompt.dbErrors.join(u'\n').toStdString();
    QMap<QString, double> out;
    for (int r = 0; r < q.rows().rowCount(); ++r)
      out[q.rows().value(r, "shop").toString()] += Money::fromVariant(q.rows().value(r, amount)).toDouble();
    return out;
  }
  DateRange days{QDate(2026, 12, 12), QDate(2026, 12, 12)};
};

TEST_P(HeadOfficeViewsTest, EachViewFiltersByShopAndItsShopsAddUpToTheChain) {
  struct Case {
    const char* view;
    QueryDefinition def;
    const char* amount;
    QMap<QString, double> all;  // per shop with every shop chosen
  };
  const QList<Case> cases{
      {"sales stream", saleStreamHeads(SalesData::Current), "shishou", {{"S1", 34}, {"S2", 5}, {kHo, 7}}},
      {"cashier summary", cashierSummary(SalesData::Current), "shishou", {{"S1", 34}, {"S2", 5}, {kHo, 7}}},
      {"goods summary", goodsSummary(SalesData::Current), "sjtot", {{"S1", 34}, {"S2", 5}, {kHo, 7}}},
      {"goods detail", goodsSaleDetail(SalesData::Current), "sjxj", {{"S1", 34}, {"S2", 5}, {kHo, 7}}},
      {"daily report", salesDailyReport(), "shishou", {{"S1", 34}, {"S2", 5}, {kHo, 7}}},
      {"purchase summary", purchaseSummary(true), "xj", {{"S1", 30}, {"S2", 8}}},
      {"purchase stream", purchaseStream(true), "xj", {{"S1", 30}, {"S2", 8}}},
      {"chain summary", chainSummary(), "shishou", {{"S1", 34}, {"S2", 5}, {kHo, 7}}},
      {"chain summary, stock", chainSummary(), "kcje", {{"S1", 101}, {"S2", 50}, {kHo, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    EXPECT_EQ(perShop(c.def, c.amount, {}), c.all);
    // The chain summary has no box: it always shows every shop.
    if (QString::fromLatin1(c.view).startsWith("chain")) continue;
    for (const QString& shop : {QStringLiteral("S1"), QStringLiteral("S2"), kHo}) {
      const QMap<QString, double> one = perShop(c.def, c.amount, shop);
      const QMap<QString, double> expected =
          c.all.contains(shop) ? QMap<QString, double>{{shop, c.all.value(shop)}} : QMap<QString, double>{};
      EXPECT_EQ(one, expected) << shop.toStdString();
    }
  }
  // A shop code is a bound value.
  EXPECT_EQ(perShop(saleStreamHeads(SalesData::Current), "shishou", "S1' OR '1'='1"), (QMap<QString, double>{}));
  EXPECT_EQ(prompt.dbErrors, QStringList());
}

TEST_P(HeadOfficeViewsTest, GroupsByShopHourlyChartAndStockReport) {
  QueryLogic groups(db(), prompt, salesGroups());
  ASSERT_TRUE(groups.refresh(days, 0, {}, {}, {{kGroupKindValue, int(SalesGroup::Shop)}, {chain::kShopValue, ""}}));
  QStringList ids;
  for (int r = 0; r < groups.rows().rowCount(); ++r)
    ids << groups.rows().value(r, "id").toString() + ":" + Money::fromVariant(groups.rows().value(r, "sumsjxj")).toString(0);
  ids.sort();
  EXPECT_EQ(ids, (QStringList{"S1:34", "S2:5", kHo + ":7"}));
  QueryLogic detail(db(), prompt, salesGroupDetail());
  ASSERT_TRUE(detail.refresh(days, 0, {}, {}, {{kGroupKindValue, int(SalesGroup::Shop)}, {kGroupIdValue, "S1"}}));
  ASSERT_EQ(detail.rows().rowCount(), 2);  // per warehouse A1, A2

  auto hourly = [&](const QString& shop) {
    int count = 0;
    for (const HourSales& h : hourlySales(db(), SalesData::Current, days, {}, shop)) count += h.count;
    return count;
  };
  EXPECT_EQ(hourly({}), 5);
  EXPECT_EQ(hourly("S1") + hourly("S2") + hourly(kHo), 5);
  EXPECT_EQ(hourly("S1"), 3);

  StockReport report(db(), prompt);
  auto stock = [&](const QString& ckid, const QString& shop) {
    StockFind f;
    f.ckid = ckid;
    f.byShop = true;
    f.shop = shop;
    EXPECT_TRUE(report.find(f));
    QStringList rows;
    for (int r = 0; r < report.rows().rowCount(); ++r)
      rows << report.rows().value(r, "shop").toString() + ":" + Money::fromVariant(report.rows().value(r, "kcsl")).toString(0);
    rows.sort();
    return rows;
  };
  EXPECT_EQ(stock({}, {}), (QStringList{"S1:101", "S2:50", kHo + ":9"}));
  EXPECT_EQ(stock({}, "S2"), QStringList{"S2:50"});
  EXPECT_EQ(stock("A2", {}), QStringList{"S1:1"});
  EXPECT_EQ(stock("A2", "S2"), QStringList());
  EXPECT_EQ(prompt.dbErrors, QStringList());
}

// The goods movement log: a row's shop is that of the warehouse of the sale or bill that
// moved the stock; a sale still open at its shop (not at the head office) by its till's
// shift, the till's number being part of the sale number; a row of nothing known is the head
// office's own.
TEST_P(HeadOfficeViewsTest, MovementLogByTheShopOfItsSaleOrBill) {
  auto bill = [&](const QString& table, const QString& dh, const QString& ckid) {
    db().exec(QStringLiteral("INSERT INTO %1 (dh, ckid, inure) VALUES (:dh, :ck, 1)").arg(table), {{"dh", dh}, {"ck", ckid}});
  };
  bill("pfchzd", "W1", "A2");
  bill("zybfzd", "Z1", "HQ");
  bill("pdzd", "K1", "B1");
  db().exec("INSERT INTO pddj (dh, ckid, inure) VALUES ('D1', 'B1', 1)");
  db().exec("INSERT INTO shift (shiftid, machineno, ckid, syyid, opened, openfloat, status) VALUES "
            "('2026121277080000', '77', 'B1', '1001', :t, 0, 0)",
            {{"t", QDateTime(QDate(2026, 12, 12), QTime(8, 0))}});
  struct Move {
    const char* dh;
    double sl;
    const char* bz;
    const char* shop;  // where the row belongs
  };
  const QList<Move> moves{
      {"S1-1", -1, "零售", "S1"},         {"S1-3", -1, "零售", "S1"},   {"S2-1", -1, "零售", "S2"},
      {"H-1", -1, "零售", "总部"},         {"S2-0", -1, "零售", "S2"},   {"P1", 30, "采购进货", "S1"},
      {"P2", 8, "采购进货", "S2"},         {"W1", -3, "批发出货", "S1"}, {"Z1", -2, "自用", "总部"},
      {"K1", 6, "库存变更", "S2"},         {"D1", 4, "盘点输入", "S2"},
      {"2026121277101500", -2, "零售", "S2"},  // open at the shop: till 77's shift is in B1
      {"gone", 5, "库存变更", "总部"},
  };
  QMap<QString, double> all;
  double total = 0;
  for (const Move& m : moves) {
    db().exec("INSERT INTO spjcjl (bm, sl, rq, bz, dh) VALUES ('G1', :sl, :rq, :bz, :dh)",
              {{"sl", m.sl}, {"rq", QDateTime(QDate(2026, 12, 12), QTime(12, 0))}, {"bz", QString::fromUtf8(m.bz)},
               {"dh", QString::fromLatin1(m.dh)}});
    all[QString::fromUtf8(m.shop)] += m.sl;
    total += m.sl;
  }
  const QHash<QString, QVariant> goods{{kMoveContent, "G1"}};
  EXPECT_EQ(perShop(movementLog(true), "sl", {}, goods), all);
  double sum = 0;
  for (const QString& shop : {QStringLiteral("S1"), QStringLiteral("S2"), kHo}) {
    const QMap<QString, double> one = perShop(movementLog(true), "sl", shop, goods);
    EXPECT_EQ(one, (QMap<QString, double>{{shop, all.value(shop)}})) << shop.toStdString();
    sum += one.value(shop);
  }
  EXPECT_EQ(sum, total);
  // By barcode and without retail rows as well.
  EXPECT_EQ(perShop(movementLog(true), "sl", "S1", {{kMoveKey, "tm"}, {kMoveContent, "6901"}, {kMoveRetail, false}}),
            (QMap<QString, double>{{"S1", 27}}));
  // A lone shop's log: every row, no shop.
  QueryLogic lone(db(), prompt, movementLog());
  ASSERT_TRUE(lone.refresh(days, 0, {}, {}, goods));
  EXPECT_EQ(lone.rows().rowCount(), moves.size());
  EXPECT_EQ(lone.rows().columnIndex("shop"), -1);
  EXPECT_EQ(prompt.dbErrors, QStringList());
}

// The stock detail, alarm and reminder: each shop's rows, adding up to the chain's.
TEST_P(HeadOfficeViewsTest, StockDetailAlarmAndReminderByShop) {
  auto sums = [](const RowSet& rows, const char* amount) {
    QMap<QString, double> out;
    for (int r = 0; r < rows.rowCount(); ++r)
      out[rows.value(r, "shop").toString()] += Money::fromVariant(rows.value(r, amount)).toDouble();
    return out;
  };
  const QMap<QString, double> stock{{"S1", 101}, {"S2", 50}, {kHo, 9}};
  EXPECT_EQ(sums(stockDetail(db(), "G1", {true, {}}), "kcsl"), stock);
  EXPECT_EQ(sums(kctx(db(), {true, {}}), "kcsl"), stock);
  EXPECT_EQ(stockDetail(db(), "G1", {true, "S1"}).rowCount(), 2);  // A1, A2
  for (const QString& shop : {QStringLiteral("S1"), QStringLiteral("S2"), kHo}) {
    SCOPED_TRACE(shop.toStdString());
    const QMap<QString, double> one{{shop, stock.value(shop)}};
    EXPECT_EQ(sums(stockDetail(db(), "G1", {true, shop}), "kcsl"), one);
    EXPECT_EQ(sums(kctx(db(), {true, shop}), "kcsl"), one);
  }
  // The reminder lists a shop's warehouses also when they hold nothing.
  db().exec("INSERT INTO ckzl (ckid, ckname, shop) VALUES ('B2', 'S2空仓', 'S2')");
  EXPECT_EQ(kctx(db(), {true, "S2"}).rowCount(), 2);

  // Limits 40 to 60: over all warehouses each shop's sum against them.
  db().exec("UPDATE spzl SET sx = 40, xx = 60");
  struct Case {
    const char* ckid;
    StockLimit limit;
    const char* shop;
    QMap<QString, double> rows;
  };
  const QList<Case> cases{
      {"", StockLimit::Upper, "", {{"S1", 101}, {"S2", 50}}},
      {"", StockLimit::Lower, "", {{"S2", 50}, {kHo, 9}}},
      {"", StockLimit::Upper, "S2", {{"S2", 50}}},
      {"", StockLimit::Lower, "S1", {}},
      {"A1", StockLimit::Upper, "", {{"S1", 100}}},
      {"A1", StockLimit::Upper, "S2", {}},
      {"A2", StockLimit::Lower, "S1", {{"S1", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ckid) + "/" + c.shop);
    EXPECT_EQ(sums(stockAlarm(db(), c.ckid, c.limit, {true, QString::fromUtf8(c.shop)}), "kcsl"), c.rows);
  }
  // A lone shop's alarm sums every warehouse: 160 is above 40.
  const RowSet lone = stockAlarm(db(), {}, StockLimit::Upper);
  ASSERT_EQ(lone.rowCount(), 1);
  EXPECT_EQ(Money::fromVariant(lone.value(0, "kcsl")).toDouble(), 160);
  EXPECT_EQ(lone.columnIndex("shop"), -1);
}

// Outside a head office the statements are those of one shop: no shop column, no shop box.
TEST_P(HeadOfficeViewsTest, ALoneShopHasNoShops) {
  EXPECT_TRUE(chain::showsShops(db()));
  EXPECT_EQ(chain::shopChoices(db()), (QStringList{"S1", "S2", kHo}));
  db().exec("DELETE FROM syspara WHERE paraname LIKE 'Chain%'");
  EXPECT_FALSE(chain::showsShops(db()));
  QueryLogic q(db(), prompt, saleStreamHeads(SalesData::Current));
  ASSERT_TRUE(q.refresh(days, 0, {}, {}));
  EXPECT_EQ(q.rows().rowCount(), 5);
  EXPECT_EQ(q.rows().columnIndex("shop"), -1);
}

// A warehouse made at a chain shop is the shop's; at the head office its own.
TEST_P(HeadOfficeViewsTest, ANewWarehouseTakesTheShopsCode) {
  WarehouseLogic head(db(), prompt);
  ASSERT_TRUE(head.add({"HQ2", "总部二仓"}));
  db().exec("UPDATE syspara SET parameter = 'shop' WHERE paraname = 'ChainRole'");
  db().exec("INSERT INTO syspara (paraname, parameter) VALUES ('ChainShop', 'S7')");
  WarehouseLogic shop(db(), prompt);
  ASSERT_TRUE(shop.add({"C1", "新仓"}));
  EXPECT_EQ(db().scalar("SELECT shop FROM ckzl WHERE ckid = 'HQ2'").toString(), "");
  EXPECT_EQ(db().scalar("SELECT shop FROM ckzl WHERE ckid = 'C1'").toString(), "S7");
}

// A shop in a chain before warehouses had their shop: the upgrade gives them the shop's code.
TEST_P(HeadOfficeViewsTest, UpgradeGivesAChainShopsWarehousesItsCode) {
  db().exec("UPDATE syspara SET parameter = 'shop' WHERE paraname = 'ChainRole'");
  db().exec("INSERT INTO syspara (paraname, parameter) VALUES ('ChainShop', 'S1')");
  db().exec("DELETE FROM ckzl WHERE shop <> 'S1'");
  db().exec("ALTER TABLE ckzl DROP COLUMN shop");
  db().exec("DELETE FROM schema_version");
  db().exec("INSERT INTO schema_version (version, applied) VALUES (18, :t)", {{"t", QDateTime::currentDateTime()}});
  const auto later = std::count_if(schema::upgradeSteps().begin(), schema::upgradeSteps().end(),
                                   [](const schema::UpgradeStep& s) { return s.toVersion > 18; });
  EXPECT_EQ(schema::upgrade(db(), schema::upgradeSteps(), {}), int(later));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM ckzl WHERE shop = 'S1'").toInt(), 2);
  db().exec("INSERT INTO ckzl (ckid) VALUES ('Z9')");
  EXPECT_EQ(db().scalar("SELECT shop FROM ckzl WHERE ckid = 'Z9'").toString(), "");
}

// A database from before the sales' lines carried their sums in the index by sale: the
// upgrade puts that index in place of the one on the sale number alone; the summaries read
// the same.
TEST_P(HeadOfficeViewsTest, UpgradeReplacesTheSaleLinesIndex) {
  auto indexes = [&] {
    const QString sql = db().engine() == Engine::SQLite
                            ? "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'SaleDetail' "
                              "AND name LIKE 'ix_saledetail_dh%'"
                            : "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND "
                              "tablename = 'saledetail' AND indexname LIKE 'ix_saledetail_dh%'";
    QStringList names;
    QSqlQuery q = db().exec(sql);
    while (q.next()) names << q.value(0).toString();
    return names;
  };
  days = DateRange(QDate(2026, 12, 11), QDate(2026, 12, 12));
  const QMap<QString, double> before = perShop(goodsSummary(SalesData::History), "sjtot", {});
  EXPECT_EQ(before, (QMap<QString, double>{{"S2", 3}}));  // the closed sale
  db().exec("DROP INDEX ix_saledetail_dh_sums");
  db().exec("CREATE INDEX ix_saledetail_dh ON SaleDetail (dh)");
  db().exec("DELETE FROM schema_version");
  db().exec("INSERT INTO schema_version (version, applied) VALUES (19, :t)", {{"t", QDateTime::currentDateTime()}});
  schema::upgrade(db(), schema::upgradeSteps(), {});
  EXPECT_EQ(indexes(), QStringList{"ix_saledetail_dh_sums"});
  EXPECT_EQ(perShop(goodsSummary(SalesData::History), "sjtot", {}), before);
  EXPECT_EQ(schema::storedVersion(db()), schema::kSchemaVersion);
}

KELVO_DB_TEST(HeadOfficeViewsTest);

// On real servers: a shop joins the chain, its warehouse and sale reach the head office, and
// the head office's views put the sale under that shop.
class ChainViewsClusterTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { clusters = new test::PgClusters(2); }
  static void TearDownTestSuite() {
    delete clusters;
    clusters = nullptr;
  }
  void SetUp() override {
    if (!clusters->ok()) GTEST_SKIP() << "chain servers not started: " << clusters->why().toStdString();
  }
  std::unique_ptr<Db> database(int server, const QString& name, ConnectionSettings* settings) {
    *settings = clusters->createDatabase(server, name);
    auto db = Db::open(*settings, name);
    schema::createSchema(*db, test::adminHash());
    return db;
  }
  static inline test::PgClusters* clusters = nullptr;
};

TEST_F(ChainViewsClusterTest, RowsFromAShopCarryThatShop) {
  const chain::Log quiet = [](const QString&) {};
  ConnectionSettings hoSettings, shopSettings;
  auto ho = database(0, "views_ho", &hoSettings);
  ho->exec("INSERT INTO spzl (bm, tm, pm, sj, jj) VALUES ('G1', '6901', '矿泉水', 10, 6)");
  ho->exec("INSERT INTO ckzl (ckid, ckname) VALUES ('HQ', '总仓')");
  chain::initHeadOffice(*ho, quiet);
  auto shop = database(1, "views_shop", &shopSettings);
  shop->exec("INSERT INTO ckzl (ckid, ckname) VALUES ('V1', '门店仓')");
  chain::addShop(*shop, *ho, "SV", shopSettings, hoSettings, quiet);
  // A warehouse made after joining is the shop's too.
  test::ScriptedPrompt prompt;
  ASSERT_TRUE(WarehouseLogic(*shop, prompt).add({"V2", "门店二仓"}));
  shop->exec("INSERT INTO SaleMaster (dh, xsdate, ckid, js, shishou) VALUES ('20261212V1090000', '2026-12-12', 'V2', 1, 12)");
  shop->exec("INSERT INTO SaleDetail (dh, bm, sl, sjxj) VALUES ('20261212V1090000', 'G1', 1, 12)");

  test::eventually([&] { return ho->scalar("SELECT COUNT(*) FROM SaleMaster").toInt() > 0; });
  ASSERT_EQ(ho->scalar("SELECT COUNT(*) FROM SaleMaster").toInt(), 1);
  EXPECT_EQ(ho->scalar("SELECT shop FROM ckzl WHERE ckid = 'V1'").toString(), "SV");
  EXPECT_EQ(ho->scalar("SELECT shop FROM ckzl WHERE ckid = 'HQ'").toString(), "");

  QueryLogic q(*ho, prompt, saleStreamHeads(SalesData::History));
  ASSERT_TRUE(q.refresh(DateRange(QDate(2026, 12, 12), QDate(2026, 12, 12)), 0, {}, {}, {{chain::kShopValue, "SV"}}));
  ASSERT_EQ(q.rows().rowCount(), 1);
  EXPECT_EQ(q.rows().value(0, "shop").toString(), "SV");
  EXPECT_EQ(chain::shopChoices(*ho), (QStringList{"SV", chain::kHeadOfficeRows}));
}

}  // namespace
