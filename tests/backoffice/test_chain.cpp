// A head office and its shops on real PostgreSQL servers replicating to each other: the
// servers are started for the suite (wal_level = logical), one head office and one shop
// server; each test makes its own databases and shop codes on them.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>
#include <functional>

#include "backoffice/Chain.h"
#include "foundation/schema/Schema.h"
#include "support/DbFixture.h"
#include "support/PgClusters.h"

using namespace kelvo;
using kelvo::test::eventually;

namespace {

// Subscriptions are listed for the whole server: the test's databases share it.
const QString kOwnSubscriptions = QStringLiteral(
    "SELECT count(*) FROM pg_subscription WHERE subdbid = (SELECT oid FROM pg_database WHERE "
    "datname = "
    "current_database())");

// Every test shares two PostgreSQL servers, one for the head office (0) and one for the shops (1),
// and makes its own databases on them.
class ChainTest : public ::testing::Test {
 protected:
  // Servers are started once for the whole suite and stopped after its last test.
  static void SetUpTestSuite() { clusters = new test::PgClusters(2); }
  static void TearDownTestSuite() {
    delete clusters;
    clusters = nullptr;
  }
  void SetUp() override {
    // Skips with the reason the clusters give when they did not start.
    if (!clusters->ok())
      GTEST_SKIP() << "chain servers not started: " << clusters->why().toStdString();
  }

  // A database with the schema on server i, and a connection to it.
  std::unique_ptr<Db> database(int server, const QString& name,
                               ConnectionSettings* settings = nullptr) {
    // settings receives the connection settings, which addShop needs for both sides.
    const ConnectionSettings s = clusters->createDatabase(server, name);
    if (settings) *settings = s;
    auto db = Db::open(s, name);
    schema::createSchema(*db, test::adminHash());
    return db;
  }

  // The head office with one goods item, a warehouse of its own and the publication.
  std::unique_ptr<Db> headOffice(const QString& name) {
    // hoSettings is filled here and used by every later addShop call.
    auto ho = database(0, name, &hoSettings);
    ho->exec("INSERT INTO spzl (bm, tm, pm, sj, jj) VALUES ('G1', '6901', '矿泉水', 10, 6)");
    ho->exec("INSERT INTO ckzl (ckid, ckname) VALUES ('HQ', '总仓')");
    chain::initHeadOffice(*ho, quiet);
    return ho;
  }

  // A shop's sale closed on its machine `machine`, one line of goods G1.
  static void closedSale(Db& shop, const QString& dh, double amount) {
    // Callers build dh from three pieces; the refusal test reports the middle two characters as
    // the machine number "01". The sale is on warehouse A1.
    shop.exec(
        "INSERT INTO SaleMaster (dh, xsdate, ckid, js, shishou) VALUES (:dh, '2026-12-12 "
        "09:30:00', 'A1', 1, :a)",
        {{":dh", dh}, {":a", amount}});
    shop.exec("INSERT INTO SaleDetail (dh, bm, sl, sjxj) VALUES (:dh, 'G1', 1, :a)",
              {{":dh", dh}, {":a", amount}});
  }

  // One pointer for the suite, shared by every test.
  static inline test::PgClusters* clusters = nullptr;
  ConnectionSettings hoSettings;
  // Log that discards every message.
  chain::Log quiet = [](const QString&) {};
};

TEST_F(ChainTest, PriceChangedAtHeadOfficeReachesShopAndShopSalesReachHeadOffice) {
  auto ho = headOffice("ho_flow");
  ConnectionSettings shopSettings;
  auto shop = database(1, "shop_flow", &shopSettings);
  // The shop's own past: goods known at the head office (at an older price), a sale, stock.
  shop->exec("INSERT INTO spzl (bm, tm, pm, sj) VALUES ('G1', '6901', '矿泉水', 9)");
  shop->exec("INSERT INTO ckzl (ckid, ckname) VALUES ('A1', '门店仓')");
  shop->exec("INSERT INTO stock (bm, ckid, kcsl) VALUES ('G1', 'A1', 20)");
  closedSale(*shop,
             "20261211"
             "01"
             "093000",
             9);

  // Given as "a1", the shop code is stored as "A1".
  chain::addShop(*shop, *ho, "a1", shopSettings, hoSettings, quiet);
  EXPECT_EQ(chain::role(*shop), "shop");
  EXPECT_EQ(chain::shopCode(*shop), "A1");

  auto shopPrice = [&] { return shop->scalar("SELECT sj FROM spzl WHERE bm = 'G1'").toDouble(); };
  // Replication is asynchronous, so each check is made through eventually instead of at once.
  EXPECT_TRUE(eventually([&] { return shopPrice() == 10; }))
      << "the head office's price was not copied down";
  EXPECT_TRUE(eventually([&] {
    return ho->scalar("SELECT count(*) FROM SaleMaster WHERE dh = '2026121101093000'").toInt() == 1;
  })) << "the shop's history was not copied up";
  // The shop's lines were moved into its own range of line numbers before they went up.
  EXPECT_GE(ho->scalar("SELECT saleid FROM SaleDetail WHERE dh = '2026121101093000'").toLongLong(),
            chain::kIdentityRange);
  EXPECT_TRUE(eventually([&] {
    return ho->scalar("SELECT kcsl FROM stock WHERE bm = 'G1' AND ckid = 'A1'").toDouble() == 20;
  }));

  // Once joined, a price change at the head office must reach the shop: 12 replaces 10.
  ho->exec("UPDATE spzl SET sj = 12 WHERE bm = 'G1'");
  EXPECT_TRUE(eventually([&] { return shopPrice() == 12; }))
      << "a price changed at the head office stayed there";

  // A tender the head office adds is taken at the shop's tills.
  ho->exec("INSERT INTO tender (code, name, kind, active) VALUES ('21', '礼品卡', 1, 1)");
  EXPECT_TRUE(eventually([&] {
    return shop->scalar("SELECT name FROM tender WHERE code = '21'").toString() == "礼品卡";
  })) << "a tender added at the head office did not reach the shop";

  // A shift on the shop's till: a sale paid in two tenders, then the shift counted and closed.
  shop->exec(
      "INSERT INTO shift (shiftid, machineno, ckid, syyid, opened, openfloat, status, upload) "
      "VALUES ('2026121201090000', '01', 'A1', '0001', '2026-12-12 09:00:00', 100, 0, 1)");
  shop->exec(
      "INSERT INTO shiftevent (shiftid, seq, kind, tender, amount, reason) VALUES "
      "('2026121201090000', 1, 'payout', '01', -5, '买纸')");
  closedSale(*shop,
             "20261212"
             "01"
             "100000",
             12);
  // Ties the sale to the shift, so the head office can find the payments through shiftid.
  shop->exec("UPDATE SaleMaster SET shiftid = '2026121201090000' WHERE dh = '2026121201100000'");
  shop->exec(
      "INSERT INTO salepay (dh, seq, tender, amount, closed) VALUES ('2026121201100000', 1, '01', "
      "2, 1), ('2026121201100000', 2, '21', 10, 1)");
  shop->exec(
      "INSERT INTO shiftcount (shiftid, tender, expected, counted, diff) VALUES "
      "('2026121201090000', '01', 97, 97, 0), ('2026121201090000', '21', 10, 10, 0)");
  shop->exec(
      "UPDATE shift SET status = 1, closed = '2026-12-12 18:00:00', closerid = '0001' "
      "WHERE shiftid = '2026121201090000'");
  // The head office must see the sale's one line of 12.
  EXPECT_TRUE(eventually([&] {
    return ho->scalar(
                 "SELECT COALESCE(SUM(sjxj), 0) FROM SaleDetail d JOIN SaleMaster m ON m.dh = d.dh "
                 "WHERE m.dh = '2026121201100000'")
               .toDouble() == 12;
  })) << "a sale closed at the shop did not reach the head office";
  EXPECT_TRUE(eventually([&] {
    return ho->scalar("SELECT status FROM shift WHERE shiftid = '2026121201090000'").toInt() == 1;
  })) << "the shop's closed shift did not reach the head office";
  // The sale's payments by tender and the shift's count and events, as the shop has them.
  EXPECT_EQ(ho->scalar("SELECT string_agg(p.tender || ':' || p.amount::numeric(12, 2)::text, ',' "
                       "ORDER BY p.seq) FROM salepay p JOIN SaleMaster m ON m.dh = p.dh "
                       "WHERE m.shiftid = '2026121201090000'")
                .toString(),
            "01:2.00,21:10.00");
  // Counted 97 in tender 01 plus 10 in tender 21 gives 107.
  EXPECT_EQ(ho->scalar("SELECT SUM(counted) FROM shiftcount WHERE shiftid = '2026121201090000'")
                .toDouble(),
            107);
  EXPECT_EQ(
      ho->scalar("SELECT reason FROM shiftevent WHERE shiftid = '2026121201090000'").toString(),
      "买纸");

  // A bill reaches the head office once posted, not while it is a draft.
  shop->exec("INSERT INTO cgjhzd (dh, inure, ckid) VALUES ('2026121201110000', 0, 'A1')");
  shop->exec("INSERT INTO cgjhzd (dh, inure, ckid) VALUES ('2026121201120000', 0, 'A1')");
  shop->exec("UPDATE cgjhzd SET inure = 1 WHERE dh = '2026121201120000'");
  EXPECT_TRUE(eventually([&] { return ho->scalar("SELECT count(*) FROM cgjhzd").toInt() == 1; }));
  EXPECT_EQ(ho->scalar("SELECT dh FROM cgjhzd").toString(), "2026121201120000");

  // One shop, replicating both ways, reachable and without error.
  const QList<chain::ShopStatus> st = chain::status(*ho);
  ASSERT_EQ(st.size(), 1);
  EXPECT_EQ(st[0].code, "A1");
  EXPECT_TRUE(st[0].upEnabled);
  EXPECT_TRUE(st[0].downEnabled);
  EXPECT_TRUE(st[0].unreachable.isEmpty()) << st[0].unreachable.toStdString();
  // walHeld is only required not to be negative.
  EXPECT_GE(st[0].walHeld, 0);
  EXPECT_TRUE(st[0].lastError.isEmpty()) << st[0].lastError.toStdString();
}

TEST_F(ChainTest, ShopWhoseKeysCouldCollideIsRefusedAndNothingIsSetUp) {
  auto ho = headOffice("ho_refuse");
  ConnectionSettings firstSettings;
  auto first = database(1, "shop_refuse_first", &firstSettings);
  first->exec("INSERT INTO ckzl (ckid, ckname) VALUES ('A1', '门店仓')");
  first->exec("INSERT INTO vip (bh, vipid, vipname) VALUES ('V1', 'C1', '张三')");
  closedSale(*first,
             "20261211"
             "01"
             "093000",
             9);
  // R1 takes warehouse A1, member card C1 and machine number 01, which every candidate below then
  // collides with.
  chain::addShop(*first, *ho, "R1", firstSettings, hoSettings, quiet);
  ASSERT_TRUE(eventually([&] { return ho->scalar("SELECT count(*) FROM vip").toInt() == 1; }));

  struct Case {
    const char* name;
    const char* code;
    const char* change;  // what the candidate shop holds
    const char* reason;
  };
  // Each case makes one change in a fresh candidate and the refusal text it must produce; "SELECT
  // 1" changes nothing, so only the code "r1" clashes with R1.
  const Case cases[] = {
      {"machine number of another shop", "R2",
       "INSERT INTO SaleMaster (dh) VALUES ('2026121001080000')",
       "machine numbers already used in the chain: 01"},
      {"till of another shop's number", "R2",
       "INSERT INTO till (tillid, machineno) VALUES ('t-x', '01')",
       "machine numbers already used in the chain: 01"},
      {"warehouse code of another shop", "R2", "INSERT INTO ckzl (ckid) VALUES ('A1')",
       "warehouse codes already used"},
      {"warehouse code of the head office", "R2",
       "INSERT INTO stock (bm, ckid, kcsl) VALUES ('G1', 'HQ', 1)",
       "warehouse codes already used in the chain: hq"},
      {"member card of another shop", "R2", "INSERT INTO vip (bh, vipid) VALUES ('V9', 'C1')",
       "member numbers (vipid)"},
      {"goods the head office does not know", "R2",
       "INSERT INTO spzl (bm, pm) VALUES ('X9', '本店商品')",
       "goods codes at the shop unknown at the head office: x9"},
      {"older schema", "R2", "UPDATE schema_version SET version = version - 1",
       "older than the head office's"},
      {"shop code already in the chain", "r1", "SELECT 1", "the chain already has a shop R1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectionSettings s;
    // Every candidate gets its own numbered database on the shop server.
    auto candidate = database(1, QStringLiteral("shop_refuse_%1").arg(n++), &s);
    candidate->exec(QString::fromLatin1(c.change));
    try {
      chain::addShop(*candidate, *ho, QString::fromLatin1(c.code), s, hoSettings, quiet);
      ADD_FAILURE() << "set up although " << c.name;
    } catch (const DbError& e) {
      EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.reason))) << e.text().toStdString();
    }
    // A refusal leaves the candidate without a role, publication or subscription.
    EXPECT_EQ(chain::role(*candidate), "");
    EXPECT_EQ(candidate->scalar("SELECT count(*) FROM pg_publication").toInt(), 0);
    EXPECT_EQ(candidate->scalar(kOwnSubscriptions).toInt(), 0);
  }
  // The head office still has only R1, with its one subscription and one replication slot.
  EXPECT_EQ(chain::status(*ho).size(), 1);
  EXPECT_EQ(ho->scalar(kOwnSubscriptions).toInt(), 1);
  EXPECT_EQ(
      ho->scalar("SELECT count(*) FROM pg_replication_slots WHERE database = current_database()")
          .toInt(),
      1);
}

TEST_F(ChainTest, RowTheHeadOfficeCannotTakeStopsTheShopVisiblyUntilResync) {
  auto ho = headOffice("ho_error");
  ConnectionSettings shopSettings;
  auto shop = database(1, "shop_error", &shopSettings);
  shop->exec("INSERT INTO ckzl (ckid, ckname) VALUES ('E1', '门店仓')");
  chain::addShop(*shop, *ho, "E1", shopSettings, hoSettings, quiet);
  ASSERT_TRUE(eventually(
      [&] { return ho->scalar("SELECT count(*) FROM ckzl WHERE ckid = 'E1'").toInt() == 1; }));

  // A shift with a payment that has already arrived: the resync must not copy it twice.
  shop->exec(
      "INSERT INTO shift (shiftid, machineno, syyid, openfloat, status) VALUES "
      "('2026121207090000', '07', '0001', 0, 1)");
  shop->exec(
      "INSERT INTO shiftcount (shiftid, tender, expected, counted, diff) VALUES "
      "('2026121207090000', '01', 0, 0, 0)");
  shop->exec(
      "INSERT INTO salepay (dh, seq, tender, amount, closed) VALUES ('2026121207100000', 1, '01', 5, 1)");
  ASSERT_TRUE(
      eventually([&] { return ho->scalar("SELECT count(*) FROM shiftcount").toInt() == 1; }));

  // Someone wrote a shop's sale number at the head office: the shop's sale cannot land there.
  ho->exec("INSERT INTO SaleMaster (dh, shishou) VALUES ('2026121207100000', 1)");
  closedSale(*shop,
             "20261212"
             "07"
             "100000",
             5);
  closedSale(*shop,
             "20261212"
             "07"
             "110000",
             6);

  chain::ShopStatus st;
  // Waits until the shop's upward flow is disabled with an error recorded; QList::value gives a
  // default status if no shop is listed.
  EXPECT_TRUE(eventually([&] {
    st = chain::status(*ho).value(0);
    return !st.upEnabled && !st.lastError.isEmpty();
  })) << chain::statusText(st).toStdString();
  EXPECT_TRUE(st.lastError.contains("duplicate key")) << st.lastError.toStdString();
  EXPECT_TRUE(st.lastError.contains("salemaster")) << st.lastError.toStdString();
  EXPECT_TRUE(chain::statusText(st).contains("STOPPED"));
  // Stopped, not skipped: the later sale waits behind the failed one.
  EXPECT_EQ(ho->scalar("SELECT count(*) FROM SaleMaster WHERE dh = '2026121207110000'").toInt(), 0);
  EXPECT_EQ(ho->scalar("SELECT shishou FROM SaleMaster WHERE dh = '2026121207100000'").toDouble(),
            1);

  // Resync replaces the head office's rows of the shop's numbers with the shop's own.
  chain::resync(*ho, "e1", nullptr, quiet);
  EXPECT_TRUE(eventually([&] {
    // 5 + 6 = 11 only if the head office's row of 1 was replaced by the shop's.
    return ho->scalar("SELECT COALESCE(SUM(shishou), 0) FROM SaleMaster").toDouble() == 11;
  })) << "the shop's sales did not all arrive after the resync";
  EXPECT_EQ(ho->scalar("SELECT count(*) FROM SaleDetail").toInt(), 2);
  // Every table is copied on its own: the shift's and the payment's once each.
  EXPECT_TRUE(eventually([&] {
    return ho->scalar(
                 "SELECT (SELECT count(*) FROM shift) || '/' || (SELECT count(*) FROM "
                 "shiftcount) || '/' || (SELECT count(*) FROM salepay)")
               .toString() == "1/1/1";
  })) << "the shift and the payment did not arrive once each after the resync";
  // After the resync the upward flow runs again and no error is left.
  st = chain::status(*ho).value(0);
  EXPECT_TRUE(st.upEnabled);
  EXPECT_TRUE(st.lastError.isEmpty()) << st.lastError.toStdString();
}

TEST(ChainServer, HeadOfficeWithoutLogicalWalIsRefusedWithTheSetting) {
  test::ScratchDatabase scratch(Engine::PostgreSQL);
  if (!scratch.ok()) GTEST_SKIP() << "PostgreSQL test server not configured (KELVO_TEST_PG)";
  // The test needs a server without logical WAL, so it skips one that has it.
  if (scratch.db().scalar("SELECT current_setting('wal_level')").toString() == "logical")
    GTEST_SKIP() << "the test server already runs with wal_level = logical";
  schema::createSchema(scratch.db(), test::adminHash());
  try {
    chain::initHeadOffice(scratch.db(), [](const QString&) {});
    ADD_FAILURE() << "a head office without logical WAL was set up";
  } catch (const DbError& e) {
    // The refusal names the setting to change, and the database is given no role.
    EXPECT_TRUE(e.text().contains("set wal_level = logical")) << e.text().toStdString();
  }
  EXPECT_EQ(chain::role(scratch.db()), "");
}

TEST(ChainSetup, EmbeddedDatabaseCannotJoinAChain) {
  test::ScratchDatabase scratch(Engine::SQLite);
  schema::createSchema(scratch.db(), test::adminHash());
  try {
    // An SQLite database cannot become a head office, and the error says PostgreSQL is needed.
    chain::initHeadOffice(scratch.db(), [](const QString&) {});
    ADD_FAILURE() << "an embedded database became a head office";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.text().contains("needs PostgreSQL")) << e.text().toStdString();
  }
}

TEST(ChainSetup, ConnectionTextKeepsEveryValueWhateverItHolds) {
  ConnectionSettings s;
  s.engine = Engine::PostgreSQL;
  s.host = "/tmp/a dir";
  s.port = 5433;
  s.database = "shop";
  s.user = "o'neil";
  s.password = "p w\\'x";
  // Host with a space, user with a quote, password with a space, backslash and quote: each must
  // come back unchanged through conninfo and parseConninfo.
  const ConnectionSettings back = chain::parseConninfo(chain::conninfo(s, true));
  EXPECT_EQ(back.host, s.host);
  EXPECT_EQ(back.port, s.port);
  EXPECT_EQ(back.database, s.database);
  EXPECT_EQ(back.user, s.user);
  EXPECT_EQ(back.password, s.password);
  // With false, the connection text holds no password.
  EXPECT_FALSE(chain::conninfo(s, false).contains("password"));
}

}  // namespace
