// A chain that loses nothing: a shop cut off from its head office keeps selling and every row
// arrives once when the line is back; a shop whose WAL for the head office went past its cap
// says so and is copied anew by resync. Real servers: a head office, a shop, and a shop whose
// cap is tiny.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QMap>
#include <QThread>
#include <functional>

#include "backoffice/Chain.h"
#include "foundation/Transaction.h"
#include "foundation/schema/Schema.h"
#include "support/DbFixture.h"
#include "support/PgClusters.h"

using namespace kelvo;

namespace {

constexpr int kHeadOffice = 0, kShop = 1, kTinyCapShop = 2;

class ChainFaultsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { clusters = new test::PgClusters(3); }
  static void TearDownTestSuite() {
    delete clusters;
    clusters = nullptr;
  }
  void SetUp() override {
    if (!clusters->ok())
      GTEST_SKIP() << "chain servers not started: " << clusters->why().toStdString();
  }
  void TearDown() override {
    if (clusters->ok()) clusters->start(kHeadOffice);  // a failed test may leave it stopped
  }

  std::unique_ptr<Db> database(int server, const QString& name, ConnectionSettings* settings) {
    *settings = clusters->createDatabase(server, name);
    auto db = Db::open(*settings, name);
    schema::createSchema(*db, test::adminHash());
    return db;
  }

  // Goods only: every row of the shop's tables at the head office is then the shop's.
  std::unique_ptr<Db> headOffice(const QString& name) {
    auto ho = database(kHeadOffice, name, &hoSettings);
    ho->exec("INSERT INTO spzl (bm, tm, pm, sj, jj) VALUES ('G1', '6901', '矿泉水', 10, 6), "
             "('G2', '6902', '面包', 5, 3)");
    chain::initHeadOffice(*ho, quiet);
    return ho;
  }

  std::unique_ptr<Db> shop(int server, const QString& name, const QString& code,
                           const QString& walCap) {
    ConnectionSettings s;
    auto db = database(server, name, &s);
    db->exec("INSERT INTO ckzl (ckid, ckname) VALUES (:c, '门店仓')", {{":c", code}});
    db->exec("INSERT INTO stock (bm, ckid, kcsl) VALUES ('G1', :c, 1000), ('G2', :c, 1000)",
             {{":c", code}});
    chain::addShop(*db, *ho_, code, s, hoSettings, quiet, walCap);
    shopSettings = s;
    return db;
  }

  // `count` sales on machine `machine` from number `from` on, each its own transaction as a
  // till's checkout is: header, two lines, a payment, the stock taken and the movement logged;
  // closed as after the daily closing.
  static void sell(Db& shop, const QString& machine, const QString& ckid, int from, int count) {
    for (int i = from; i < from + count; ++i) {
      const QString dh = QStringLiteral("20261213%1%2").arg(machine).arg(i, 6, 10, QLatin1Char('0'));
      const double amount = 10 + i % 7;
      Transaction tx(shop);
      shop.exec(
          "INSERT INTO SaleMaster (dh, xsdate, ckid, js, shishou) VALUES (:dh, '2026-12-13', :ck, "
          "1, :a)",
          {{":dh", dh}, {":ck", ckid}, {":a", amount}});
      shop.exec("INSERT INTO SaleDetail (dh, bm, sl, sjxj) VALUES (:dh, 'G1', 1, :a), (:dh, 'G2', "
                "2, 0)",
                {{":dh", dh}, {":a", amount}});
      shop.exec("INSERT INTO salepay (dh, seq, tender, amount, closed) VALUES (:dh, 1, '01', :a, 1)",
                {{":dh", dh}, {":a", amount}});
      shop.exec("UPDATE stock SET kcsl = kcsl - 1 WHERE bm = 'G1' AND ckid = :ck", {{":ck", ckid}});
      shop.exec("INSERT INTO spjcjl (bm, sl, rq, bz, dh) VALUES ('G1', -1, '2026-12-13', '销售', :dh)",
                {{":dh", dh}});
      tx.commit();
    }
  }

  // Per table of the shop: its rows' count and a digest of their content, as the head office
  // must have them (bills while drafts and payments of open sales stay at the shop).
  static QMap<QString, QString> figures(Db& db, bool atShop) {
    static const QStringList drafted{"cgjhzd", "pfchzd", "dbzd", "zybfzd", "pdzd"};
    QMap<QString, QString> out;
    for (const QString& t : chain::upTables()) {
      QString where;
      if (atShop && drafted.contains(t)) where = QStringLiteral(" WHERE inure = 1");
      if (atShop && t == u"salepay") where = QStringLiteral(" WHERE closed = 1");
      out.insert(t, db.scalar(QStringLiteral("SELECT count(*) || ' rows, digest ' || COALESCE(md5("
                                             "string_agg(t::text, '|' ORDER BY t::text)), '-') "
                                             "FROM %1 t%2")
                                  .arg(t, where))
                        .toString());
    }
    return out;
  }

  static QString differences(const QMap<QString, QString>& shop, const QMap<QString, QString>& ho) {
    QStringList out;
    for (auto it = shop.cbegin(); it != shop.cend(); ++it)
      if (ho.value(it.key()) != it.value())
        out << QStringLiteral("%1: shop %2, head office %3").arg(it.key(), it.value(), ho.value(it.key()));
    return out.join(u'\n');
  }

  // The head office's copy of the shop equals the shop, once the stream has caught up.
  ::testing::AssertionResult sameEverywhere(Db& shop, Db& ho) {
    QString diff;
    const bool same = eventually([&] {
      diff = differences(figures(shop, true), figures(ho, false));
      return diff.isEmpty();
    });
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << diff.toStdString();
  }

  // The head office back after its server was stopped: a new connection.
  std::unique_ptr<Db> headOfficeBack(const QString& name) {
    EXPECT_TRUE(clusters->start(kHeadOffice));
    return Db::open(hoSettings, name + QStringLiteral("_back"));
  }

  // Up to two minutes: a server stopped and started again takes its time to reconnect.
  static bool eventually(const std::function<bool()>& done) { return test::eventually(done, 120000, 200); }

  static QString walCapOf(const ConnectionSettings& s, const QString& name) {
    auto fresh = Db::open(s, name);
    return fresh->scalar("SELECT current_setting('max_slot_wal_keep_size')").toString();
  }

  static inline test::PgClusters* clusters = nullptr;
  ConnectionSettings hoSettings, shopSettings;
  std::unique_ptr<Db> ho_;
  chain::Log quiet = [](const QString&) {};
};

TEST_F(ChainFaultsTest, ShopCutOffKeepsSellingAndEverythingArrivesOnceWhenBack) {
  ho_ = headOffice("ho_cut");
  auto sh = shop(kShop, "shop_cut", "F1", QString());
  // A shop's server without a cap gets the default one.
  EXPECT_EQ(walCapOf(shopSettings, "shop_cut_cap"), chain::kDefaultWalCap);
  sell(*sh, "05", "F1", 0, 10);
  ASSERT_TRUE(sameEverywhere(*sh, *ho_));

  // The line drops under both streams: every sender is cut off mid-stream.
  sh->exec("SELECT pg_terminate_backend(active_pid) FROM pg_replication_slots WHERE slot_name = "
           "'kelvo_up_f1' AND active_pid IS NOT NULL");
  ho_->exec("SELECT pg_terminate_backend(active_pid) FROM pg_replication_slots WHERE slot_name = "
            "'kelvo_down_f1' AND active_pid IS NOT NULL");
  sell(*sh, "05", "F1", 10, 20);
  EXPECT_TRUE(sameEverywhere(*sh, *ho_)) << "after the streams were cut";

  // The head office's server is gone for a while; the shop sells, posts a bill, keeps a draft,
  // opens and closes a shift and takes a new member's payment meanwhile.
  ho_.reset();
  ASSERT_TRUE(clusters->stop(kHeadOffice));
  sell(*sh, "05", "F1", 30, 200);
  sh->exec("INSERT INTO cgjhzd (dh, inure, ckid) VALUES ('2026121305150000', 0, 'F1')");
  sh->exec("INSERT INTO cgjhdetail (dh, bm, sl, jj) VALUES ('2026121305150000', 'G1', 24, 6), "
           "('2026121305150000', 'G2', 12, 3)");
  sh->exec("UPDATE cgjhzd SET inure = 1 WHERE dh = '2026121305150000'");
  sh->exec("UPDATE stock SET kcsl = kcsl + 24 WHERE bm = 'G1' AND ckid = 'F1'");
  sh->exec("INSERT INTO cgjhzd (dh, inure, ckid) VALUES ('2026121305160000', 0, 'F1')");
  sh->exec(
      "INSERT INTO shift (shiftid, machineno, ckid, syyid, opened, openfloat, status) VALUES "
      "('2026121305080000', '05', 'F1', '0001', '2026-12-13 08:00:00', 100, 1)");
  sh->exec("INSERT INTO shiftcount (shiftid, tender, expected, counted, diff) VALUES "
           "('2026121305080000', '01', 2000, 1999, -1)");
  sh->exec("INSERT INTO vip (bh, vipid, vipname, balance) VALUES ('F1V1', 'F1C1', '李四', 50)");
  sh->exec("INSERT INTO vipxfls (dh, vipid, xfje, yue, xfdate) VALUES ('2026121305000229', 'F1C1', 8, 42, '2026-12-13')");

  ho_ = headOfficeBack("ho_cut");
  ho_->exec("UPDATE spzl SET sj = 11 WHERE bm = 'G1'");
  EXPECT_TRUE(sameEverywhere(*sh, *ho_)) << "after the head office was back";
  EXPECT_EQ(ho_->scalar("SELECT count(*) || '/' || SUM(shishou) FROM SaleMaster").toString(),
            sh->scalar("SELECT count(*) || '/' || SUM(shishou) FROM SaleMaster").toString());
  EXPECT_EQ(ho_->scalar("SELECT count(*) FROM SaleMaster").toInt(), 230);
  EXPECT_EQ(ho_->scalar("SELECT count(*) FROM cgjhzd").toInt(), 1);
  EXPECT_TRUE(eventually([&] { return sh->scalar("SELECT sj FROM spzl WHERE bm = 'G1'").toDouble() == 11; }))
      << "the head office's price did not reach the shop after the outage";

  chain::ShopStatus st;
  EXPECT_TRUE(eventually([&] {
    st = chain::status(*ho_).value(0);
    return !chain::needsCare(st) && st.lastError.isEmpty();
  })) << chain::statusText(st).toStdString();
  EXPECT_EQ(st.walCap, chain::kDefaultWalCap);
  EXPECT_GE(st.downWalHeld, 0);
}

TEST_F(ChainFaultsTest, ShopWalPastItsCapIsShownLostAndResyncCopiesTheShopAnew) {
  ho_ = headOffice("ho_cap");
  auto sh = shop(kTinyCapShop, "shop_cap", "L1", "1MB");
  EXPECT_EQ(walCapOf(shopSettings, "shop_cap_cap"), "1MB");
  sell(*sh, "06", "L1", 0, 5);
  ASSERT_TRUE(sameEverywhere(*sh, *ho_));

  // The head office unreachable while the shop writes past the cap: the shop's checkpoints
  // give up the WAL the head office has not read.
  ho_.reset();
  ASSERT_TRUE(clusters->stop(kHeadOffice));
  int sold = 5;
  const auto slotStatus = [&] {
    return sh->scalar("SELECT wal_status FROM pg_replication_slots WHERE slot_name = 'kelvo_up_l1'")
        .toString();
  };
  EXPECT_TRUE(eventually([&] {
    sell(*sh, "06", "L1", sold, 100);
    sold += 100;
    sh->exec("SELECT pg_switch_wal()");
    sh->exec("CHECKPOINT");
    return slotStatus() == "lost";
  })) << slotStatus().toStdString();

  ho_ = headOfficeBack("ho_cap");
  chain::ShopStatus st;
  EXPECT_TRUE(eventually([&] {
    st = chain::status(*ho_).value(0);
    return !st.upEnabled && !st.lastError.isEmpty();
  })) << chain::statusText(st).toStdString();
  EXPECT_EQ(st.walStatus, "lost");
  EXPECT_TRUE(chain::needsCare(st));
  const QString text = chain::statusText(st);
  EXPECT_TRUE(text.contains("WAL LOST") && text.contains("chain resync L1") && text.contains("1MB"))
      << text.toStdString();
  // What the shop sold while the head office was away is not there: it was in the lost WAL.
  EXPECT_LT(ho_->scalar("SELECT count(*) FROM SaleMaster").toInt(), sold);

  chain::resync(*ho_, "L1", nullptr, quiet);
  EXPECT_TRUE(sameEverywhere(*sh, *ho_)) << "after the resync";
  EXPECT_EQ(ho_->scalar("SELECT count(*) FROM SaleMaster").toInt(), sold);
  // A new slot carries on from the copy: a sale after the resync arrives once.
  sell(*sh, "06", "L1", sold, 3);
  EXPECT_TRUE(sameEverywhere(*sh, *ho_)) << "after a sale following the resync";
  EXPECT_TRUE(eventually([&] {
    st = chain::status(*ho_).value(0);
    return !chain::needsCare(st) && st.lastError.isEmpty();
  })) << chain::statusText(st).toStdString();
  EXPECT_EQ(st.walStatus, "reserved");
}

TEST(ChainWalCap, ShopStatusSaysPlainlyWhenTheShopsWalIsPastTheCapOrGone) {
  struct Case {
    const char* walStatus;
    bool care;
    const char* says;
  };
  const Case cases[] = {
      {"reserved", false, "(reserved, cap 10GB"},
      {"extended", false, "(extended, cap 10GB"},
      {"unreserved", true, "WAL PAST THE CAP"},
      {"lost", true, "run chain resync S7 at the head office"},
      {"missing", true, "NO SLOT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.walStatus);
    chain::ShopStatus s;
    s.code = "S7";
    s.upEnabled = s.downEnabled = s.connected = true;
    s.walStatus = QString::fromLatin1(c.walStatus);
    s.walCap = "10GB";
    EXPECT_EQ(chain::needsCare(s), c.care);
    EXPECT_TRUE(chain::statusText(s).contains(QString::fromLatin1(c.says)))
        << chain::statusText(s).toStdString();
  }
}

TEST(ChainWalCap, CapThatIsNotASizeIsRefusedBeforeTheServerIsTouched) {
  test::ScratchDatabase scratch(Engine::SQLite);
  for (const char* cap : {"10", "10 GB", "-1", "0MB", "1GB'; SELECT 1; --", "10gb"}) {
    SCOPED_TRACE(cap);
    try {
      chain::capWal(scratch.db(), QString::fromLatin1(cap), [](const QString&) {});
      ADD_FAILURE() << "accepted";
    } catch (const DbError& e) {
      EXPECT_TRUE(e.text().contains("a WAL cap is a size")) << e.text().toStdString();
    }
  }
}

}  // namespace
