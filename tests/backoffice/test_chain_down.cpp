// The head office's side of a chain on real servers: the WAL it keeps for a shop that does not
// read the master data is capped, a shop whose changes were lost is shown so and copied anew
// without losing its own rows; and a sale's payments reach the head office with the sale, at
// the shop's daily closing, not while the sale is open.
#include <gtest/gtest.h>

#include <functional>

#include "analysis/DailyClosing.h"
#include "backoffice/Chain.h"
#include "foundation/Session.h"
#include "foundation/schema/Schema.h"
#include "support/DbFixture.h"
#include "support/PgClusters.h"
#include "support/ScriptedPrompt.h"

using namespace kelvo;

namespace {

constexpr int kHeadOffice = 0, kShop = 1;

class ChainDownTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { clusters = new test::PgClusters(2); }
  static void TearDownTestSuite() {
    delete clusters;
    clusters = nullptr;
  }
  void SetUp() override {
    if (!clusters->ok())
      GTEST_SKIP() << "chain servers not started: " << clusters->why().toStdString();
  }

  std::unique_ptr<Db> database(int server, const QString& name, ConnectionSettings* settings) {
    *settings = clusters->createDatabase(server, name);
    auto db = Db::open(*settings, name);
    schema::createSchema(*db, test::adminHash());
    return db;
  }

  // A server's cap as a new connection reads it.
  static QString walCapOf(const ConnectionSettings& s, const QString& name) {
    auto fresh = Db::open(s, name);
    return fresh->scalar("SELECT current_setting('max_slot_wal_keep_size')").toString();
  }

  // The server's cap taken away: each test sets what it needs from there.
  static void noCap(Db& db) {
    db.exec("ALTER SYSTEM RESET max_slot_wal_keep_size");
    db.exec("SELECT pg_reload_conf()");
    test::eventually([&] { return db.scalar("SELECT current_setting('max_slot_wal_keep_size')").toString() == "-1"; });
  }

  // A head office with two goods and a category, and a shop with a warehouse and stock.
  void chainOf(const QString& name, const QString& code, const QString& headOfficeCap) {
    ho = database(kHeadOffice, "ho_" + name, &hoSettings);
    noCap(*ho);
    ho->exec("INSERT INTO lbzl (lbid, lbname, stoped) VALUES ('01', '饮料', 0)");
    ho->exec("INSERT INTO spzl (bm, tm, pm, sj, jj, lbid) VALUES ('G1', '6901', '矿泉水', 10, 6, '01'), "
             "('G2', '6902', '面包', 5, 3, '01')");
    chain::initHeadOffice(*ho, quiet, headOfficeCap);
    shop = database(kShop, "shop_" + name, &shopSettings);
    shop->exec("INSERT INTO ckzl (ckid, ckname) VALUES (:c, '门店仓')", {{":c", code}});
    shop->exec("INSERT INTO stock (bm, ckid, kcsl) VALUES ('G1', :c, 100), ('G2', :c, 100)", {{":c", code}});
    chain::addShop(*shop, *ho, code, shopSettings, hoSettings, quiet);
  }

  // Every master data table's rows, as a digest: the shop's copy equals the head office's.
  static QString masterData(Db& db) {
    QStringList out;
    for (const QString& t : chain::downTables())
      out << db.scalar(QStringLiteral("SELECT '%1 ' || count(*) || ' ' || COALESCE(md5(string_agg(t::text, '|' "
                                      "ORDER BY t::text)), '-') FROM %1 t")
                           .arg(t))
                 .toString();
    return out.join(u'\n');
  }

  // A paid sale of one line of G1 in the shop's open tables, as a till leaves it before the
  // daily closing, with its payments.
  static void openSale(Db& db, const QString& dh, const QString& ckid, double amount, int js = 1) {
    db.exec("INSERT INTO SaleMaster_temp (dh, xsdate, xstime, ckid, js, shishou, upload) VALUES (:dh, "
            "'2026-12-13', '2026-12-13 10:00:00', :ck, :js, :a, 1)",
            {{":dh", dh}, {":ck", ckid}, {":js", js}, {":a", amount}});
    db.exec("INSERT INTO SaleDetail_temp (dh, bm, sl, sjxj, upload) VALUES (:dh, 'G1', 1, :a, 1)",
            {{":dh", dh}, {":a", amount}});
    db.exec("INSERT INTO salepay (dh, seq, tender, amount) VALUES (:dh, 1, '01', :a1), (:dh2, 2, '02', 1)",
            {{":dh", dh}, {":a1", amount - 1}, {":dh2", dh}});
  }

  static bool eventually(const std::function<bool()>& done) { return test::eventually(done, 120000, 200); }

  static inline test::PgClusters* clusters = nullptr;
  ConnectionSettings hoSettings, shopSettings;
  std::unique_ptr<Db> ho, shop;
  chain::Log quiet = [](const QString&) {};
};

TEST_F(ChainDownTest, HeadOfficeCapIsSetAndNeverLowered) {
  ConnectionSettings s;
  auto db = database(kHeadOffice, "ho_caps", &s);
  noCap(*db);
  struct Step {
    const char* what;
    const char* asked;
    bool headOffice;
    const char* inForce;
  };
  const Step steps[] = {
      {"a server without a cap gets the default", "", true, "10GB"},
      {"a smaller cap for the head office leaves the larger one", "1GB", true, "10GB"},
      {"a larger one raises it", "20GB", true, "20GB"},
      {"none asked keeps it", "", true, "20GB"},
      {"a shop's server takes the cap it is given", "1GB", false, "1GB"},
  };
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    chain::capWal(*db, QString::fromLatin1(step.asked), quiet, step.headOffice);
    EXPECT_EQ(walCapOf(s, QStringLiteral("ho_caps_%1").arg(++n)), step.inForce);
  }
  noCap(*db);
}

TEST_F(ChainDownTest, ShopCutOffFromTheMasterDataPastTheCapIsShownLostAndResyncDownCopiesItAnew) {
  chainOf("lost", "D1", "1MB");
  EXPECT_EQ(walCapOf(hoSettings, "ho_lost_cap"), "1MB");
  EXPECT_TRUE(eventually([&] { return masterData(*shop) == masterData(*ho); })) << "first copy";
  chain::ShopStatus st = chain::status(*ho).value(0);
  EXPECT_EQ(st.downWalCap, "1MB");
  EXPECT_TRUE(st.downWalStatus == "reserved" || st.downWalStatus == "extended") << st.downWalStatus.toStdString();

  // The shop stops reading the master data; it sells meanwhile, and the head office changes
  // prices until its checkpoints give up the WAL the shop has not read.
  shop->exec("ALTER SUBSCRIPTION kelvo_down_d1 DISABLE");
  shop->exec("INSERT INTO SaleMaster (dh, xsdate, ckid, js, shishou) VALUES ('2026121311100000', '2026-12-13', "
             "'D1', 1, 10)");
  shop->exec("INSERT INTO SaleDetail (dh, bm, sl, sjxj) VALUES ('2026121311100000', 'G1', 1, 10)");
  const auto slotStatus = [&] {
    return ho->scalar("SELECT wal_status FROM pg_replication_slots WHERE slot_name = 'kelvo_down_d1'").toString();
  };
  int price = 10;
  EXPECT_TRUE(eventually([&] {
    for (int i = 0; i < 50; ++i)
      ho->exec("UPDATE spzl SET sj = :p WHERE bm = 'G1'", {{":p", ++price}});
    ho->exec("SELECT pg_switch_wal()");
    ho->exec("CHECKPOINT");
    return slotStatus() == "lost";
  })) << slotStatus().toStdString();
  ho->exec("INSERT INTO spzl (bm, tm, pm, sj, jj, lbid) VALUES ('G3', '6903', '牛奶', 8, 5, '01')");
  ho->exec("DELETE FROM spzl WHERE bm = 'G2'");

  st = chain::status(*ho).value(0);
  EXPECT_EQ(st.downWalStatus, "lost");
  EXPECT_TRUE(chain::needsCare(st));
  const QString text = chain::statusText(st);
  EXPECT_TRUE(text.contains("DOWN WAL LOST") && text.contains("chain resync D1 --down") && text.contains("1MB"))
      << text.toStdString();

  chain::resyncDown(*ho, "d1", nullptr, nullptr, quiet);
  EXPECT_TRUE(eventually([&] { return masterData(*shop) == masterData(*ho); }))
      << "after the resync\nshop:\n"
      << masterData(*shop).toStdString() << "\nhead office:\n"
      << masterData(*ho).toStdString();
  // The shop's own rows stayed, at the shop and at the head office.
  EXPECT_EQ(shop->scalar("SELECT count(*) FROM SaleMaster").toInt(), 1);
  EXPECT_EQ(shop->scalar("SELECT SUM(kcsl) FROM stock").toDouble(), 200);
  EXPECT_TRUE(eventually([&] { return ho->scalar("SELECT count(*) FROM SaleMaster").toInt() == 1; }));
  // The new slot carries on from the copy: the next change arrives.
  ho->exec("UPDATE spzl SET sj = 3 WHERE bm = 'G3'");
  EXPECT_TRUE(eventually([&] { return shop->scalar("SELECT sj FROM spzl WHERE bm = 'G3'").toDouble() == 3; }));
  EXPECT_TRUE(eventually([&] {
    st = chain::status(*ho).value(0);
    return !chain::needsCare(st) && st.lastError.isEmpty();
  })) << chain::statusText(st).toStdString();
  noCap(*ho);
}

TEST(ChainDownStatus, StatusSaysPlainlyWhenTheHeadOfficesWalForAShopIsPastTheCapOrGone) {
  struct Case {
    const char* downWalStatus;
    bool care;
    const char* says;
  };
  const Case cases[] = {
      {"reserved", false, "(reserved, cap 10GB"},
      {"unreserved", true, "DOWN WAL PAST THE CAP"},
      {"lost", true, "run chain resync S7 --down at the head office"},
      {"missing", true, "NO DOWN SLOT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.downWalStatus);
    chain::ShopStatus s;
    s.code = "S7";
    s.upEnabled = s.downEnabled = s.connected = true;
    s.walStatus = "reserved";
    s.walCap = s.downWalCap = "10GB";
    s.downWalHeld = 4096;
    s.downWalStatus = QString::fromLatin1(c.downWalStatus);
    EXPECT_EQ(chain::needsCare(s), c.care);
    EXPECT_TRUE(chain::statusText(s).contains(QString::fromLatin1(c.says))) << chain::statusText(s).toStdString();
  }
}

TEST_F(ChainDownTest, PaymentsOfAnOpenSaleGoUpWithTheSaleAtTheDailyClosing) {
  chainOf("pay", "P1", QString());
  openSale(*shop, "2026121321100000", "P1", 30);
  openSale(*shop, "2026121321110000", "P1", 20, 2);  // held: stays open at the closing
  // A row written after them has arrived: the payments would have by now.
  shop->exec("UPDATE stock SET kcsl = kcsl - 1 WHERE bm = 'G1'");
  ASSERT_TRUE(eventually([&] { return ho->scalar("SELECT SUM(kcsl) FROM stock").toDouble() == 199; }));
  EXPECT_EQ(ho->scalar("SELECT count(*) FROM salepay").toInt(), 0) << "payments of open sales went up";

  FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(22, 0)));
  Session session(clock);
  session.con1 = Db::open(shopSettings, "shop_pay_closing");
  session.CurrentUserId = "ADMIN";
  session.MachineNo = "21";
  test::ScriptedPrompt prompt;
  EXPECT_EQ(DailyClosing(session, prompt).close(QDate(2026, 12, 13)), 1);

  const QString arrived =
      "SELECT count(*) || '/' || COALESCE(SUM(p.amount), 0)::numeric(12, 2) FROM salepay p JOIN SaleMaster m ON "
      "m.dh = p.dh";
  EXPECT_TRUE(eventually([&] { return ho->scalar(arrived).toString() == "2/30.00"; }))
      << ho->scalar(arrived).toString().toStdString();
  EXPECT_EQ(ho->scalar("SELECT count(*) FROM salepay WHERE dh = '2026121321110000'").toInt(), 0)
      << "the held sale's payments went up";
  EXPECT_EQ(shop->scalar("SELECT count(*) FROM salepay WHERE closed = 0").toInt(), 2);
}

}  // namespace

namespace {

// A payment is marked closed when its sale moves at the daily closing, and a database from
// before the mark gets it for the sales it has closed already; on both engines.
class ClosedPaymentsTest : public test::DbTest {};

TEST_P(ClosedPaymentsTest, ThePaymentsOfASaleAreMarkedClosedWhenTheSaleIsAndNotBefore) {
  auto sale = [&](const char* table, const QString& dh, int js) {
    db().exec(QStringLiteral("INSERT INTO %1 (dh, xsdate, ckid, js, shishou) VALUES (:dh, :d, '1', :js, 5)").arg(table),
              {{"dh", dh}, {"d", QDateTime(QDate(2026, 12, 11), QTime(0, 0))}, {"js", js}});
    db().exec("INSERT INTO salepay (dh, seq, tender, amount) VALUES (:dh, 1, '01', 5)", {{"dh", dh}});
  };
  auto closed = [&](const QString& dh) {
    return db().scalar("SELECT closed FROM salepay WHERE dh = :dh", {{"dh", dh}}).toInt();
  };
  // A database from before the mark: a sale closed then, one paid and one held still open.
  db().exec("ALTER TABLE salepay DROP COLUMN closed");
  db().exec("DELETE FROM schema_version WHERE version > 19");
  sale("SaleMaster", "2026121001000001", 1);
  sale("SaleMaster_temp", "2026121101000001", 1);
  sale("SaleMaster_temp", "2026121101000002", 2);
  schema::upgrade(db(), schema::upgradeSteps(), {});
  EXPECT_EQ(schema::storedVersion(db()), schema::kSchemaVersion);
  EXPECT_EQ(closed("2026121001000001"), 1) << "closed before the upgrade";
  EXPECT_EQ(closed("2026121101000001"), 0) << "open at the upgrade";

  session.CurrentUserId = "ADMIN";
  EXPECT_EQ(DailyClosing(session, prompt).close(QDate(2026, 12, 11)), 1);
  EXPECT_EQ(closed("2026121101000001"), 1) << "paid, moved at the closing";
  EXPECT_EQ(closed("2026121101000002"), 0) << "held, still open";
}

KELVO_DB_TEST(ClosedPaymentsTest);

}  // namespace
