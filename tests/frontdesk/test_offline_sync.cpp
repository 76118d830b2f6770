#include <gtest/gtest.h>

#include "foundation/Audit.h"
#include "foundation/PasswordHash.h"
#include "foundation/schema/Schema.h"
#include "frontdesk/OfflineSync.h"
#include "frontdesk/SaleLogic.h"
#include "masterdata/SelectSP.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
Money m(const char* s) { return *Money::parse(s); }
}  // namespace

// The main database is the fixture's engine; the till's local database a SQLite file.
class OfflineTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    localScratch = std::make_unique<ScratchDatabase>(Engine::SQLite);
    local = localScratch->take();
    schema::createSchema(*local, adminHash());
    session.LoginDate = QDate(2026, 12, 12);
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('02', '门店')");
    db().exec("INSERT INTO spzl (bm, tm, pm, sj, hyj, jj, dbtm) VALUES ('100001', '6901', '可乐', 3, 2.8, 2, 'B-77'), "
              "('100002', '6902', '雪碧', 3, 2.8, 2, NULL)");
    db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '02', 50, 2, 100)");
    db().exec("INSERT INTO vip (bh, vipid, vipname, yhktypeid, balance, address) VALUES ('1', 'C1', '张三', '01', 20, 'x')");
    db().exec("INSERT INTO yhktype (yhktypeid, yhktypename, type, zkl, jf) VALUES ('01', '会员', 1, 1, 1)");
    db().exec("INSERT INTO ypdm (bm, fztm) VALUES ('100001', 'EX1')");
    db().exec("INSERT INTO vendor (vid, vname, stoped) VALUES ('V1', '供应商', 0)");
    db().exec("INSERT INTO dabaodetail (dh, bm, sl, dbbm) VALUES ('D', '100001', 2, '100009')");
    db().exec("INSERT INTO syspara (paraname, parameter, remark) VALUES ('sztm', '28', '散装条码前缀')");
  }
  void TearDown() override {
    local.reset();
    localScratch.reset();
    DbTest::TearDown();
  }
  // A till working offline on the local database.
  std::unique_ptr<Session> offlineTill() {
    auto s = std::make_unique<Session>(clock);
    s->con1 = localScratch->connectAgain(QStringLiteral("till%1").arg(++tills));
    s->CurrentUserId = "1001";
    s->MachineNo = "07";
    s->TillWarehouseId = "02";
    s->LoginDate = session.LoginDate;
    s->IsOnline = false;
    return s;
  }
  QString sell(Session& till, const QStringList& codes, bool pay = true, Money qty = m("1")) {
    SaleLogic sale(till, prompt);
    if (qty < Money()) {
      EXPECT_TRUE(sale.unlockReturn("888888"));
    }
    sale.setQuantity(qty);
    for (const QString& c : codes) sale.enter(c);
    const QString dh = sale.dh();
    if (pay) {
      Payment p;
      p.yingshou = sale.sumYsxj();
      p.shishou = sale.sumSjxj();
      p.shoukuan = p.shishou + m("1");
      EXPECT_TRUE(sale.post(p));
    } else {
      EXPECT_TRUE(sale.hold());
    }
    clock.advance(1000);
    return dh;
  }
  int count(Db& d, const QString& sql, const Params& p = {}) { return d.scalar(sql, p).toInt(); }
  // The local database is a SQLite file: its indexes as its catalogue lists them.
  QStringList localIndexes() {
    QStringList out;
    auto q = local->exec("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    while (q.next()) out << q.value(0).toString();
    return out;
  }

  std::unique_ptr<ScratchDatabase> localScratch;
  std::unique_ptr<Db> local;
  int tills = 0;
};

TEST_P(OfflineTest, DownloadReplacesTheTenTables) {
  local->exec("INSERT INTO spzl (bm, pm) VALUES ('GONE', '已删除的商品')");
  local->exec("INSERT INTO vip (bh, vipid, balance) VALUES ('1', 'C1', 5)");  // an offline card payment
  local->exec("INSERT INTO client (cid, cname) VALUES ('K1', '客户')");  // not downloaded: stays
  QStringList steps;
  int done = 0;
  offline::DownloadProgress progress;
  progress.stepStarted = [&](int, const QString& text) { steps << text; };
  progress.stepDone = [&](int) { ++done; };
  const QStringList indexes = localIndexes();
  offline::download(db(), *local, QDateTime(session.LoginDate, QTime(18, 5, 9)), progress);
  EXPECT_EQ(localIndexes(), indexes);  // set aside for the copy, back after it
  EXPECT_EQ(steps, offline::downloadSteps());
  EXPECT_EQ(done, 11);  // the tenders with the ten tables

  EXPECT_FALSE(local->first("SELECT bm FROM spzl WHERE bm = 'GONE'"));  // replaced, not merged
  // The till's picker finds the goods downloaded, by a letter too, and not those replaced.
  auto picked = [&](const QString& text) {
    const RowSet rows = GoodsPickerLogic::search(*local, {}, true, text);
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r) out << rows.value(r, "bm").toString();
    return out;
  };
  EXPECT_EQ(picked(QStringLiteral("雪")), QStringList{"100002"});
  EXPECT_EQ(picked(QStringLiteral("可乐")), QStringList{"100001"});
  EXPECT_EQ(picked(QStringLiteral("690")), QStringList({"100001", "100002"}));
  EXPECT_TRUE(picked(QStringLiteral("已删")).isEmpty());
  EXPECT_EQ(count(*local, "SELECT COUNT(*) FROM spzl"), 2);
  EXPECT_EQ(local->scalar("SELECT dbtm FROM spzl WHERE bm = '100001'").toString(), "B-77");
  // Nulls arrive as empty text, 0 or no.
  auto g = local->first("SELECT dbtm, guige, pfj, stoped, sztype FROM spzl WHERE bm = '100002'");
  EXPECT_EQ(g->value("dbtm").toString(), "");
  EXPECT_FALSE(g->value("guige").isNull());
  EXPECT_EQ(g->value("pfj").toDouble(), 0.0);
  EXPECT_EQ(g->value("stoped").toInt(), 0);
  EXPECT_EQ(g->value("sztype").toInt(), 0);
  EXPECT_EQ(Money::fromVariant(local->scalar("SELECT balance FROM vip WHERE vipid = 'C1'")), m("20"));
  EXPECT_TRUE(local->scalar("SELECT address FROM vip").isNull());  // columns not listed stay default
  for (const char* t : {"ckzl", "dabaodetail", "syspara", "usertable", "yhktype", "ypdm", "qtqx", "vendor"})
    EXPECT_EQ(count(*local, QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)),
              count(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)))
        << t;
  EXPECT_EQ(count(*local, "SELECT COUNT(*) FROM client"), 1);
  // Password hashes travel, never clear text.
  EXPECT_EQ(local->scalar("SELECT pwd FROM usertable WHERE userid = 'ADMIN'").toString(),
            db().scalar("SELECT pwd FROM usertable WHERE userid = 'ADMIN'").toString());
  EXPECT_EQ(offline::lastUpdate(*local), QDateTime(QDate(2026, 12, 12), QTime(18, 5, 9)));
  offline::download(db(), *local, QDateTime(session.LoginDate, QTime(19, 0, 0)));
  EXPECT_EQ(count(*local, "SELECT COUNT(*) FROM lut"), 1);
  EXPECT_EQ(offline::lastUpdate(*local), QDateTime(QDate(2026, 12, 12), QTime(19, 0, 0)));
}

TEST_P(OfflineTest, FailedDownloadLeavesEverythingAsBefore) {
  offline::download(db(), *local, QDateTime(session.LoginDate, QTime(8, 0)));
  db().exec("DELETE FROM spzl WHERE bm = '100002'");
  db().exec("UPDATE vip SET balance = 99");
  offline::DownloadProgress failAtSeven;
  failAtSeven.stepStarted = [](int step, const QString&) {
    if (step == 6) throw DbError("network lost");
  };
  const QStringList indexes = localIndexes();
  EXPECT_THROW(offline::download(db(), *local, QDateTime(session.LoginDate, QTime(9, 0)), failAtSeven), DbError);
  EXPECT_EQ(localIndexes(), indexes);
  EXPECT_EQ(count(*local, "SELECT COUNT(*) FROM spzl"), 2);
  EXPECT_EQ(GoodsPickerLogic::search(*local, {}, true, QStringLiteral("雪")).rowCount(), 1);
  EXPECT_EQ(Money::fromVariant(local->scalar("SELECT balance FROM vip")), m("20"));
  EXPECT_EQ(offline::lastUpdate(*local), QDateTime(QDate(2026, 12, 12), QTime(8, 0)));
}

TEST_P(OfflineTest, UploadSendsPaidOfflineSalesOnly) {
  offline::download(db(), *local, QDateTime(session.LoginDate, QTime(8, 0)));
  QStringList said;
  auto status = [&](const QString& s) { said << s; };
  EXPECT_EQ(offline::uploadOfflineSales(db(), *local, status).sent, 0);
  EXPECT_EQ(said, QStringList{offline::kNothingToUpload});

  auto till = offlineTill();
  const QString paid = sell(*till, {"100001", "6902"});
  const QString held = sell(*till, {"100002"}, false);
  const QString ret = sell(*till, {"100001"}, true, m("-1"));  // a return
  // A sale rung up online sits in the local tables with upload 1: never sent.
  local->exec("INSERT INTO SaleMaster_temp (dh, js, upload) VALUES ('ONLINE1', 1, 1)");

  said.clear();
  const auto r = offline::uploadOfflineSales(db(), *local, status);
  EXPECT_EQ(r.sent, 2);
  EXPECT_EQ(said, QStringList({offline::kUploading, offline::kUploadSucceeded}));
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM SaleMaster_temp"), 2);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM SaleDetail_temp WHERE dh = :dh", {{"dh", paid}}), 2);
  auto head = db().first("SELECT * FROM SaleMaster_temp WHERE dh = :dh", {{"dh", paid}});
  EXPECT_EQ(head->value("upload").toInt(), 1);
  EXPECT_EQ(head->value("js").toInt(), 1);
  EXPECT_EQ(head->value("vipid").toString(), "");  // null card as empty text
  EXPECT_FALSE(head->value("vipid").isNull());
  EXPECT_EQ(head->value("yyyid").toString(), "");
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT zkl FROM SaleDetail_temp WHERE dh = :dh LIMIT 1", {{"dh", paid}})),
            m("0"));
  // Stock of the main database follows: -1 and the return +1 for 100001, a new negative
  // row for 100002.
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT kcsl FROM stock WHERE bm = '100001'")), m("50"));
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT kcsl FROM stock WHERE bm = '100002'")), m("-1"));
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM spjcjl WHERE bz = '零售'"), 3);
  EXPECT_EQ(count(*local, "SELECT COUNT(*) FROM SaleMaster_temp WHERE upload = 0 AND js = 1"), 0);

  // The held sale goes once it is paid, with all its lines.
  SaleLogic recall(*till, prompt);
  recall.recall(recall.heldSales().first());
  Payment p;
  p.yingshou = recall.sumYsxj();
  p.shishou = recall.sumSjxj();
  p.shoukuan = p.shishou;
  ASSERT_TRUE(recall.post(p));
  EXPECT_EQ(offline::uploadOfflineSales(db(), *local, status).sent, 1);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM SaleDetail_temp WHERE dh = :dh", {{"dh", held}}), 1);
  EXPECT_FALSE(db().first("SELECT dh FROM SaleMaster_temp WHERE dh = 'ONLINE1'"));
  Q_UNUSED(ret);
  till->con1.reset();
}

// Stopped at every point and run again: each sale arrives once, with all its lines, and
// stock leaves once.
TEST_P(OfflineTest, UploadIsExactlyOnce) {
  offline::download(db(), *local, QDateTime(session.LoginDate, QTime(8, 0)));
  auto till = offlineTill();
  const QStringList sales = {sell(*till, {"100001", "100001", "6902"}), sell(*till, {"100001"})};
  for (offline::UploadPoint point : {offline::UploadPoint::AfterHeader, offline::UploadPoint::BeforeMainCommit,
                                     offline::UploadPoint::AfterMainCommit}) {
    SCOPED_TRACE(static_cast<int>(point));
    QStringList said;
    offline::uploadOfflineSales(db(), *local, [&](const QString& s) { said << s; }, {},
                                [point](offline::UploadPoint at) {
                                  if (at == point) throw DbError("injected");
                                });
    EXPECT_EQ(said.last(), offline::kUploadFailed);
  }
  // After the main commit went through once, the rerun finds those sales already there.
  const auto r = offline::uploadOfflineSales(db(), *local, {});
  EXPECT_EQ(r.sent + r.alreadyThere, 2);
  EXPECT_EQ(r.alreadyThere, 2);
  for (const QString& dh : sales) EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM SaleMaster_temp WHERE dh = :dh", {{"dh", dh}}), 1);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM SaleDetail_temp"), 4);
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT kcsl FROM stock WHERE bm = '100001'")), m("47"));
  EXPECT_EQ(count(*local, "SELECT COUNT(*) FROM SaleMaster_temp WHERE upload = 0"), 0);
  EXPECT_EQ(offline::uploadOfflineSales(db(), *local, {}).sent, 0);
  till->con1.reset();
}

// An upload of more sales than one main transaction takes, the same goods in all of them,
// with returns, a bundle and goods without a stock row: stock per goods and warehouse, the
// movement rows and the sale rows come out as the sales add up; stopped after its first
// transaction it keeps exactly that part, and the same sales sent again change nothing.
TEST_P(OfflineTest, UploadAcrossTransactionsAddsUpExactly) {
  db().exec("INSERT INTO spzl (bm, pm, sj, jj, db) VALUES ('100009', '可乐两瓶装', 6, 4, 1)");  // 2 x 100001
  constexpr int kSales = 250;
  struct Expect {
    Money a, b;  // what 100001 and 100002 lose
    int linesSent = 0;
  };
  // Sale i: one 100001, two 100002, every fifth also a bundle, every seventh a 100001 returned.
  auto saleOf = [](int i) { return QStringLiteral("OFF%1").arg(i, 4, 10, QLatin1Char('0')); };
  auto expectUpTo = [](int n) {
    Expect e;
    for (int i = 0; i < n; ++i) {
      e.a += m("1") + (i % 5 == 0 ? m("2") : Money()) - (i % 7 == 0 ? m("1") : Money());
      e.b += m("2");
      e.linesSent += 2 + (i % 5 == 0 ? 1 : 0) + (i % 7 == 0 ? 1 : 0);
    }
    return e;
  };
  const QDateTime t0(session.LoginDate, QTime(9, 0));
  for (int i = 0; i < kSales; ++i) {
    local->exec("INSERT INTO SaleMaster_temp (dh, xstime, xsdate, syyid, ckid, js, yingshou, shishou, upload) "
                "VALUES (:dh, :t, :d, '1001', '02', 1, 9, 9, 0)",
                {{"dh", saleOf(i)}, {"t", t0.addSecs(i)}, {"d", t0}});
    QList<QPair<const char*, const char*>> lines{{"100001", "1"}, {"100002", "2"}};
    if (i % 5 == 0) lines << qMakePair("100009", "1");
    if (i % 7 == 0) lines << qMakePair("100001", "-1");
    for (const auto& [bm, sl] : lines)
      local->exec("INSERT INTO SaleDetail_temp (dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj, upload) "
                  "VALUES (:dh, :bm, :sl, 2, 3, 3, 3, 3, 0)",
                  {{"dh", saleOf(i)}, {"bm", bm}, {"sl", local->money(m(sl))}});
  }
  auto check = [&](int sent) {
    SCOPED_TRACE(sent);
    const Expect e = expectUpTo(sent);
    EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM SaleMaster_temp WHERE dh LIKE 'OFF%'"), sent);
    EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM SaleDetail_temp WHERE dh LIKE 'OFF%'"), e.linesSent);
    EXPECT_EQ(Money::fromVariant(db().scalar("SELECT kcsl FROM stock WHERE bm = '100001' AND ckid = '02'")), m("50") - e.a);
    EXPECT_EQ(Money::fromVariant(db().scalar("SELECT xj FROM stock WHERE bm = '100001' AND ckid = '02'")),
              (m("50") - e.a) * int64_t(2));
    // 100002 had no row: it starts negative at the purchase price.
    const auto b = db().first("SELECT kcsl, cbj, xj FROM stock WHERE bm = '100002' AND ckid = '02'");
    ASSERT_EQ(b.has_value(), sent > 0);
    if (b) {
      EXPECT_EQ(Money::fromVariant(b->value(0)), -e.b);
      EXPECT_EQ(Money::fromVariant(b->value(1)), m("2"));
      EXPECT_EQ(Money::fromVariant(b->value(2)), -e.b * int64_t(2));
    }
    EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM stock"), sent > 0 ? 2 : 1);  // nothing for the bundle itself
    // One movement row per sale and goods, at the sale's time.
    EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM spjcjl WHERE bz = '零售'"), 2 * sent);
    EXPECT_EQ(Money::fromVariant(db().scalar("SELECT COALESCE(SUM(sl), 0) FROM spjcjl WHERE bm = '100001'")), -e.a);
    EXPECT_EQ(Money::fromVariant(db().scalar("SELECT COALESCE(SUM(sl), 0) FROM spjcjl WHERE bm = '100002'")), -e.b);
    if (sent > 35) {
      const auto row = db().first("SELECT sl, rq FROM spjcjl WHERE dh = 'OFF0035' AND bm = '100001'");
      ASSERT_TRUE(row);
      EXPECT_EQ(Money::fromVariant(row->value(0)), m("-2"));  // 1 + 2 in the bundle - 1 returned
      EXPECT_EQ(Db::toDateTime(row->value(1)), t0.addSecs(35));
    }
  };

  // Stopped before the second main transaction commits: the first stays, marked; nothing of the second.
  int commits = 0;
  const auto stopped = offline::uploadOfflineSales(db(), *local, {}, {}, [&](offline::UploadPoint at) {
    if (at == offline::UploadPoint::BeforeMainCommit && ++commits == 2) throw DbError("injected");
  });
  EXPECT_EQ(stopped.sent, 0);  // a failed upload reports nothing sent
  const int first = count(db(), "SELECT COUNT(*) FROM SaleMaster_temp WHERE dh LIKE 'OFF%'");
  EXPECT_GT(first, 0);
  EXPECT_LT(first, kSales / 2);
  check(first);
  EXPECT_EQ(count(*local, "SELECT COUNT(*) FROM SaleMaster_temp WHERE upload = 1"), first);

  const auto rest = offline::uploadOfflineSales(db(), *local, {});
  EXPECT_EQ(rest.sent, kSales - first);
  EXPECT_EQ(rest.alreadyThere, 0);
  check(kSales);

  // The same sales sent once more: taken as sent before, nothing changes.
  local->exec("UPDATE SaleMaster_temp SET upload = 0");
  local->exec("UPDATE SaleDetail_temp SET upload = 0");
  const auto again = offline::uploadOfflineSales(db(), *local, {});
  EXPECT_EQ(again.sent, 0);
  EXPECT_EQ(again.alreadyThere, kSales);
  check(kSales);
}

// An offline till journals in its local database; the records go up with its sales, once.
TEST_P(OfflineTest, TheTillsJournalGoesUpOnceWithItsSales) {
  offline::download(db(), *local, QDateTime(session.LoginDate, QTime(8, 0)));
  auto till = offlineTill();
  const QString ret = sell(*till, {"100001"}, true, m("-1"));
  {
    SaleLogic sale(*till, prompt);
    EXPECT_TRUE(sale.openDrawer([] { return true; }));
  }
  const QString chain = QStringLiteral("07/脱机");
  EXPECT_EQ(count(*local, "SELECT COUNT(*) FROM audit WHERE chain = :c", {{"c", chain}}), 3);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM audit"), 0);

  EXPECT_EQ(offline::uploadOfflineSales(db(), *local, {}).auditSent, 3);
  EXPECT_EQ(offline::uploadOfflineSales(db(), *local, {}).auditSent, 0);
  const RowSet rows = db().readAll(
      "SELECT action, object, userid FROM audit WHERE chain = :c ORDER BY seq", {{"c", chain}});
  ASSERT_EQ(rows.rowCount(), 3);
  EXPECT_EQ(rows.value(0, "action").toString(), audit::action::ReturnPassword);
  EXPECT_EQ(rows.value(0, "object").toString(), "100001");
  EXPECT_EQ(rows.value(1, "action").toString(), audit::action::Return);
  EXPECT_EQ(rows.value(1, "object").toString(), ret);
  EXPECT_EQ(rows.value(2, "action").toString(), audit::action::DrawerOpened);
  EXPECT_EQ(rows.value(2, "userid").toString(), "1001");
  EXPECT_TRUE(audit::verify(db()).ok);
  till->con1.reset();
}

KELVO_DB_TEST(OfflineTest);
