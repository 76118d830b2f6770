#include <gtest/gtest.h>

#include "foundation/Dialect.h"
#include "foundation/SysPara.h"
#include "foundation/schema/Schema.h"
#include "frontdesk/OfflineSync.h"
#include "frontdesk/SaleLogic.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
Money m(const char* s) { return *Money::parse(s); }
}  // namespace

// What a cashier meets when money is at stake: lost answers, two screens, a server restart,
// refunds, typed digits, cards without a balance, crash-left sales, the final amount.
class TillSafetyTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "1001";
    session.CurrentUserName = "收银员";
    session.TillWarehouseId = "02";
    session.LoginDate = QDate(2026, 12, 12);
    session.MachineNo = "01";
    session.IsOnline = true;
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('02', '门店')");
    db().exec("INSERT INTO spzl (bm, tm, pm, sj, hyj, jj, tj) VALUES ('100001', '6901', '可乐', 10, 9, 6, 0), "
              "('100002', '6902', '雪碧', 3, 3, 2, 0)");
    db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '02', 100, 6, 600)");
  }
  Payment cash(SaleLogic& s, const char* tendered) {
    Payment p;
    p.yingshou = s.sumYsxj();
    p.shishou = s.sumSjxj();
    p.shoukuan = m(tendered);
    return p;
  }
  Money stock() { return Money::fromVariant(db().scalar("SELECT kcsl FROM stock WHERE bm = '100001'")); }
  int count(const QString& sql, const Params& p = {}) { return db().scalar(sql, p).toInt(); }
  bool pg() const { return GetParam() == Engine::PostgreSQL; }
  // The server ends the till's session, as a restart of the server does.
  void dropConnection(Db& till) {
    if (!pg()) return;
    const QVariant pid = till.scalar("SELECT pg_backend_pid()");
    auto admin = scratch->connectAgain("admin");
    admin->exec("SELECT pg_terminate_backend(:p)", {{"p", pid}});
  }
};

TEST_P(TillSafetyTest, CommitAnswerLostTheSaleIsTakenAsPaid) {
  SaleLogic s(session, prompt);
  s.enter("100001");
  const QString dh = s.dh();
  // The server commits; the answer never arrives.
  s.setFaultAfterCommit([&] {
    dropConnection(db());
    throw DbError("server closed the connection unexpectedly", "COMMIT", true);
  });
  ASSERT_TRUE(s.post(cash(s, "10")));
  EXPECT_TRUE(s.foundPaid());
  EXPECT_FALSE(s.hasSale());  // the screen is cleared, not left with a paid sale on it
  EXPECT_EQ(s.lastPaidDh(), dh);
  EXPECT_EQ(s.lastYingshou(), m("10"));
  EXPECT_TRUE(prompt.messages.contains(SaleLogic::kFoundPaid));
  EXPECT_EQ(count("SELECT js FROM SaleMaster_temp WHERE dh = :dh", {{"dh", dh}}), 1);
  EXPECT_EQ(stock(), m("99"));  // once
}

TEST_P(TillSafetyTest, PaidSaleOnTheScreenIsNeverDeletedOrChanged) {
  // The screen still shows a sale the database holds as paid (its answer was lost while the
  // server was away, or another screen paid it).
  SaleLogic s(session, prompt);
  s.enter("100001");
  s.enter("100002");
  const QString dh = s.dh();
  auto other = scratch->connectAgain("other");
  other->exec("UPDATE SaleMaster_temp SET js = 1, yingshou = 13, shishou = 13, shoukuan = 20, zhaohui = 7 WHERE dh = :dh",
              {{"dh", dh}});

  // Adding a line, changing a quantity, deleting one line or the whole sale: all refused.
  struct Case {
    const char* name;
    std::function<void(SaleLogic&)> act;
  };
  const Case cases[] = {
      {"scan", [](SaleLogic& l) { l.enter("100002"); }},
      {"delete line", [](SaleLogic& l) { l.deleteCurrentLine(); }},
      {"delete sale", [this](SaleLogic& l) {
         prompt.answers = {true};
         EXPECT_FALSE(l.deleteSale());
       }},
      {"hold", [](SaleLogic& l) { EXPECT_FALSE(l.hold()); }},
      {"close the screen", [](SaleLogic& l) { l.discardOpenSale(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaleLogic screen(session, prompt);
    HeldSale again{dh, "", "", "", ""};
    // Put the paid sale back on a screen as the stale screen had it.
    db().exec("UPDATE SaleMaster_temp SET js = 2 WHERE dh = :dh", {{"dh", dh}});
    ASSERT_TRUE(screen.recall(again));
    db().exec("UPDATE SaleMaster_temp SET js = 1 WHERE dh = :dh", {{"dh", dh}});
    prompt.clear();
    c.act(screen);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SaleDetail_temp WHERE dh = :dh", {{"dh", dh}}), 2);
    EXPECT_EQ(count("SELECT js FROM SaleMaster_temp WHERE dh = :dh", {{"dh", dh}}), 1);
    EXPECT_EQ(Money::fromVariant(db().scalar("SELECT SUM(sjxj) FROM SaleDetail_temp WHERE dh = :dh", {{"dh", dh}})),
              m("13"));
  }
  // Checking out again takes it as paid: no second posting, no second stock movement.
  prompt.clear();
  ASSERT_TRUE(s.post(cash(s, "20")));
  EXPECT_TRUE(s.foundPaid());
  EXPECT_EQ(s.lastZhaohui(), m("7"));
  EXPECT_EQ(stock(), m("100"));  // the other posting moved no stock in this fixture
}

TEST_P(TillSafetyTest, OneHeldSaleOnTwoScreens) {
  SaleLogic keyboard(session, prompt), touch(session, prompt);
  keyboard.enter("100001");
  const QString dh = keyboard.dh();
  ASSERT_TRUE(keyboard.hold());
  const QList<HeldSale> seenByBoth = keyboard.heldSales();
  ASSERT_EQ(touch.heldSales().size(), 1);
  ASSERT_TRUE(keyboard.recall(seenByBoth.first()));
  prompt.clear();
  EXPECT_FALSE(touch.recall(seenByBoth.first()));  // the second screen cannot hold it too
  EXPECT_EQ(prompt.messages, QStringList{SaleLogic::kHeldElsewhere});
  EXPECT_FALSE(touch.hasSale());
  EXPECT_TRUE(touch.heldSales().isEmpty());
  ASSERT_TRUE(keyboard.post(cash(keyboard, "10")));
  prompt.answers = {true};
  EXPECT_FALSE(touch.deleteSale());  // nothing on that screen
  EXPECT_EQ(count("SELECT js FROM SaleMaster_temp WHERE dh = :dh", {{"dh", dh}}), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM SaleDetail_temp WHERE dh = :dh", {{"dh", dh}}), 1);
}

TEST_P(TillSafetyTest, ServerRestartedMidSaleTheSaleContinues) {
  SaleLogic s(session, prompt);
  ASSERT_EQ(s.enter("100001"), SaleLogic::EntryResult::Added);
  const QString dh = s.dh();
  // The server goes away and comes back: the next scan finds the goods on a new session.
  dropConnection(db());
  EXPECT_EQ(s.enter("100002"), SaleLogic::EntryResult::Added);
  EXPECT_EQ(s.dh(), dh);
  EXPECT_EQ(s.lines().rowCount(), 2);
  // Again, and the cashier uses "重新连接数据库": the same sale is back and is paid.
  dropConnection(db());
  prompt.clear();
  ASSERT_TRUE(s.reconnect());
  EXPECT_EQ(prompt.messages, QStringList{SaleLogic::kReconnected});
  EXPECT_EQ(s.lines().rowCount(), 2);
  // Once more during checkout: the posting is refused or goes through, never half.
  dropConnection(db());
  prompt.answers = {true};  // reconnect offered
  bool posted = s.post(cash(s, "13"));
  if (!posted) posted = s.post(cash(s, "13"));
  ASSERT_TRUE(posted);
  EXPECT_EQ(count("SELECT js FROM SaleMaster_temp WHERE dh = :dh", {{"dh", dh}}), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM SaleDetail_temp WHERE dh = :dh", {{"dh", dh}}), 2);
  EXPECT_EQ(stock(), m("99"));
}

TEST_P(TillSafetyTest, LostConnectionAfterAFailedStatementOffersTheReconnect) {
  if (!pg()) GTEST_SKIP() << "an embedded database file has no connection to lose";
  SaleLogic s(session, prompt);
  s.enter("100001");
  dropConnection(db());
  // A write that meets the dead session: reported, the reconnect offered, the lines kept.
  prompt.answers = {true};
  s.deleteCurrentLine();
  EXPECT_TRUE(prompt.questions.contains(SaleLogic::kConnectionLost));
  EXPECT_TRUE(prompt.messages.contains(SaleLogic::kReconnected));
  EXPECT_EQ(s.lines().rowCount(), 1);
  s.multiply("3");
  EXPECT_EQ(Money::fromVariant(s.lineValue("sl")), m("3"));
  EXPECT_TRUE(db().alive());
}

TEST_P(TillSafetyTest, EveryRefundPathNeedsTheReturnPassword) {
  SaleLogic s(session, prompt);
  s.enter("100001");
  struct Typed {
    const char* text;
    bool changes;
  };
  // The multiply key: a count beyond five digits is refused, never wrapped round to -1.
  for (const Typed& t : {Typed{"1152921504606846975", false}, Typed{"100000", false}, Typed{"99999999999999999999", false},
                         Typed{"-2", false}, Typed{"３", true}, Typed{"99999", true}}) {
    SCOPED_TRACE(t.text);
    const Money before = Money::fromVariant(s.lineValue("sl"));
    s.multiply(t.text);
    const Money after = Money::fromVariant(s.lineValue("sl"));
    EXPECT_GT(after, Money());
    EXPECT_EQ(after != before, t.changes);
  }
  EXPECT_EQ(Money::fromVariant(s.lineValue("sl")), m("99999"));
  s.multiply("2");

  // A negative quantity without the password: no line.
  prompt.clear();
  s.setQuantity(m("-1"));
  EXPECT_EQ(s.enter("100002"), SaleLogic::EntryResult::Refused);
  EXPECT_EQ(prompt.messages, QStringList{SaleLogic::kReturnNeedsPassword});
  EXPECT_EQ(s.lines().rowCount(), 1);
  // A new shop has no password row: the default is in force and an empty one is refused.
  EXPECT_FALSE(s.unlockReturn(""));
  EXPECT_TRUE(s.unlockReturn("888888"));
  s.setQuantity(m("-1"));
  EXPECT_EQ(s.enter("100002"), SaleLogic::EntryResult::Added);
  EXPECT_EQ(Money::fromVariant(s.lineValue("sl")), m("-1"));
  // One password, one return line.
  s.setQuantity(m("-1"));
  EXPECT_EQ(s.enter("100002"), SaleLogic::EntryResult::Refused);

  // The final amount: 20 - 3 = 17 due; below zero or below 17 x 0.7 only with the password.
  const Money due = s.sumYsxj();
  ASSERT_EQ(due, m("17"));
  struct Final {
    const char* typed;
    bool password;
    bool taken;
  };
  for (const Final& f : {Final{"-99", false, false}, Final{"11.89", false, false}, Final{"11.9", false, true},
                         Final{"-99", true, true}}) {
    SCOPED_TRACE(f.typed);
    if (f.password) ASSERT_TRUE(s.unlockReturn("888888"));
    const Money before = s.sumSjxj();
    const auto r = s.finalAmount(m(f.typed), due);
    EXPECT_EQ(r.has_value(), f.taken);
    EXPECT_EQ(s.sumSjxj(), f.taken ? m(f.typed) : before);
  }
  EXPECT_FALSE(s.returnUnlocked());
}

TEST_P(TillSafetyTest, SetReturnPasswordReplacesTheDefault) {
  SetSysPara(db(), "TuiHuoPWD", "4321", "前台退货密码");
  SaleLogic s(session, prompt);
  EXPECT_FALSE(s.unlockReturn("888888"));
  EXPECT_TRUE(s.unlockReturn("4321"));
}

TEST_P(TillSafetyTest, ChangeCreditedToANewCardIsKept) {
  // A card made in the back office: no balance given.
  db().exec("INSERT INTO vip (bh, vipid, vipname, stoped) VALUES ('9', 'NEW1', '新卡', 0)");
  SaleLogic s(session, prompt);
  s.enter("100002");  // 3.00
  Payment p = cash(s, "10");
  p.changeCard = "NEW1";
  ASSERT_TRUE(s.post(p));
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT balance FROM vip WHERE vipid = 'NEW1'")), m("7"));
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT yue FROM vipxfls WHERE vipid = 'NEW1'")), m("7"));
  // Spending it at the next sale.
  s.enter("100002");
  Payment q = cash(s, "0");
  q.payCard = "NEW1";
  q.vipxf = m("3");
  ASSERT_TRUE(s.post(q));
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT balance FROM vip WHERE vipid = 'NEW1'")), m("4"));
}

TEST_P(TillSafetyTest, UpgradeGivesCardsAZeroBalance) {
  // A database of the version before: nullable jf and balance, a card without them.
  Db& d = db();
  const Dialect& dl = d.dialect();
  d.exec("DROP TABLE vip");
  d.exec("DROP TABLE till");
  d.exec(QStringLiteral("CREATE TABLE vip (bh %1 NOT NULL, vipid %1 NOT NULL, vipname %1, sex %1, tel %1, mobile %1, "
                        "address %1, remark %1, birthday %3, ctime %3, createid %1, stoped %4 DEFAULT 0, yhktypeid %1, "
                        "jf %2, balance %2, PRIMARY KEY (bh))")
             .arg(dl.textType(), dl.decimalType(), dl.dateTimeType(), dl.flagType()));
  d.exec("CREATE UNIQUE INDEX ux_vip_vipid ON vip (vipid)");
  d.exec("CREATE INDEX ix_vip_mobile ON vip (mobile)");
  d.exec("INSERT INTO vip (bh, vipid, vipname, stoped, balance) VALUES ('1', 'OLD', '老卡', 0, NULL), "
         "('2', 'RICH', '有钱', 0, 12.5)");
  d.exec("DELETE FROM schema_version");
  d.exec("INSERT INTO schema_version (version) VALUES (2)");
  EXPECT_EQ(schema::upgrade(d, schema::upgradeSteps(), {}), schema::kSchemaVersion - 2);  // every later step
  EXPECT_EQ(schema::storedVersion(d), schema::kSchemaVersion);
  EXPECT_EQ(Money::fromVariant(d.scalar("SELECT balance FROM vip WHERE vipid = 'OLD'")), Money());
  EXPECT_FALSE(d.scalar("SELECT jf FROM vip WHERE vipid = 'OLD'").isNull());
  EXPECT_EQ(Money::fromVariant(d.scalar("SELECT balance FROM vip WHERE vipid = 'RICH'")), m("12.5"));
  d.exec("INSERT INTO vip (bh, vipid) VALUES ('3', 'NEW')");
  EXPECT_EQ(Money::fromVariant(d.scalar("SELECT balance FROM vip WHERE vipid = 'NEW'")), Money());
  EXPECT_THROW(d.exec("UPDATE vip SET balance = NULL WHERE vipid = 'NEW'"), DbError);
  EXPECT_THROW(d.exec("INSERT INTO vip (bh, vipid) VALUES ('4', 'NEW')"), DbError);  // the index is back
  EXPECT_TRUE(dl.tableExists(d, "till"));
}

TEST_P(TillSafetyTest, CrashLeftOpenSaleIsOfferedAtTheNextStart) {
  QString continued, voided;
  {
    // Rung up, then the program ended without closing the screen.
    SaleLogic crashed(session, prompt);
    crashed.enter("100001");
    crashed.enter("100002");
    continued = crashed.dh();
  }
  clock.advance(5000);
  {
    SaleLogic crashed(session, prompt);
    crashed.enter("100002");
    voided = crashed.dh();
  }
  // Another machine's and another cashier's open sales are not this till's.
  db().exec("INSERT INTO SaleMaster_temp (dh, syyid, js) VALUES ('20261212020930159', '1001', 0), "
            "('20261212010930200', '1002', 0)");
  SaleLogic live(session, prompt);
  live.enter("100002");  // open on a screen of this program: not offered either
  SaleLogic next(session, prompt);
  EXPECT_EQ(next.leftOpenSales(), QStringList({continued, voided}));
  prompt.clear();
  prompt.answers = {true, true};  // continue the first, void the second
  next.offerLeftOpenSales();
  EXPECT_EQ(prompt.questions.size(), 2);
  EXPECT_EQ(next.dh(), continued);
  EXPECT_EQ(next.lines().rowCount(), 2);
  EXPECT_FALSE(db().first("SELECT dh FROM SaleMaster_temp WHERE dh = :dh", {{"dh", voided}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM SaleDetail_temp WHERE dh = :dh", {{"dh", voided}}), 0);
  EXPECT_EQ(stock(), m("100"));  // voiding moves no stock
  ASSERT_TRUE(next.post(cash(next, "13")));
  EXPECT_EQ(stock(), m("99"));
}

TEST_P(TillSafetyTest, FinalAmountLinesAddUpToTheHeader) {
  db().exec("UPDATE spzl SET sj = 10 WHERE bm = '100002'");
  db().exec("INSERT INTO spzl (bm, pm, sj, jj) VALUES ('100003', '芬达', 10, 6)");
  SaleLogic s(session, prompt);
  for (const char* bm : {"100001", "100002", "100003"}) s.enter(bm);  // 3 x 10.00
  // 25: each unit 1.6667 cheaper, 3 x 8.3333 = 24.9999 without the remainder.
  const auto typed = s.finalAmount(m("25"), s.sumYsxj());
  ASSERT_EQ(typed, m("25"));
  EXPECT_EQ(s.sumSjxj(), m("25"));
  EXPECT_EQ(Money::fromVariant(s.lines().value(2, "sjxj")), m("8.3334"));
  ASSERT_TRUE(s.post(cash(s, "25")));
  const Money lines = Money::fromVariant(db().scalar("SELECT SUM(sjxj) FROM SaleDetail_temp"));
  const Money header = Money::fromVariant(db().scalar("SELECT shishou FROM SaleMaster_temp"));
  EXPECT_EQ(lines, header);
  EXPECT_EQ(header, m("25"));
}

KELVO_DB_TEST(TillSafetyTest);

// Two tills given one machine number: the second is refused, and its sale is never taken
// for the first's one "sent before".
class TillIdentityTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    for (auto* s : {&a, &b}) {
      *s = std::make_unique<ScratchDatabase>(Engine::SQLite);
      schema::createSchema((*s)->db(), adminHash());
    }
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('02', '门店')");
    db().exec("INSERT INTO spzl (bm, pm, sj, jj) VALUES ('100001', '可乐', 10, 6)");
  }
  QString sellOffline(ScratchDatabase& local, const char* qty) {
    Session till(clock);
    till.con1 = local.connectAgain(QStringLiteral("sell%1").arg(++n));
    till.CurrentUserId = "1001";
    till.MachineNo = "07";
    till.TillWarehouseId = "02";
    till.LoginDate = QDate(2026, 12, 12);
    till.IsOnline = false;
    till.con1->exec("INSERT INTO spzl (bm, pm, sj, jj) VALUES ('100001', '可乐', 10, 6)");
    SaleLogic sale(till, prompt);
    sale.setQuantity(*Money::parse(qty));
    sale.enter("100001");
    const QString dh = sale.dh();
    Payment p;
    p.yingshou = p.shishou = p.shoukuan = sale.sumSjxj();
    EXPECT_TRUE(sale.post(p));
    return dh;
  }
  std::unique_ptr<ScratchDatabase> a, b;
  int n = 0;
};

TEST_P(TillIdentityTest, TwoTillsWithOneMachineNumber) {
  QString reason;
  EXPECT_TRUE(offline::registerTill(db(), a->db(), "07", &reason));
  EXPECT_TRUE(offline::registerTill(db(), a->db(), "07", &reason));  // again: still its own
  EXPECT_FALSE(offline::registerTill(db(), b->db(), "07", &reason));
  EXPECT_EQ(reason, offline::kMachineTaken.arg("07"));
  EXPECT_NE(offline::localTillId(a->db()), offline::localTillId(b->db()));

  // Both sold offline in the same second: one number, two sales (2.00 and 20.00).
  const QString dhA = sellOffline(*a, "0.2");
  const QString dhB = sellOffline(*b, "2");
  ASSERT_EQ(dhA, dhB);
  QStringList said;
  auto status = [&](const QString& t) { said << t; };
  EXPECT_EQ(offline::uploadOfflineSales(db(), a->db(), status).sent, 1);
  said.clear();
  const auto r = offline::uploadOfflineSales(db(), b->db(), status);
  EXPECT_EQ(r.sent, 0);
  EXPECT_EQ(r.alreadyThere, 0);
  EXPECT_EQ(r.refused, QStringList{dhB});
  ASSERT_FALSE(said.isEmpty());
  EXPECT_TRUE(said.last().startsWith(offline::kSaleConflict)) << said.last().toStdString();
  EXPECT_FALSE(said.contains(offline::kUploadSucceeded));
  // Till 2's 20.00 sale stays to be sent, never marked.
  EXPECT_EQ(b->db().scalar("SELECT upload FROM SaleMaster_temp WHERE dh = :dh", {{"dh", dhB}}).toInt(), 0);
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT shishou FROM SaleMaster_temp WHERE dh = :dh", {{"dh", dhA}})),
            *Money::parse("2"));

  // A till registered with the number and then told it belongs to another: refused whole.
  b->db().exec("UPDATE till SET machineno = '07'");
  said.clear();
  EXPECT_EQ(offline::uploadOfflineSales(db(), b->db(), status).sent, 0);
  EXPECT_TRUE(said.last().contains(offline::kMachineTaken.arg("07")));

  // The first till's upload run again: sent before, only marked.
  a->db().exec("UPDATE SaleMaster_temp SET upload = 0");
  const auto again = offline::uploadOfflineSales(db(), a->db(), status);
  EXPECT_EQ(again.alreadyThere, 1);
  EXPECT_TRUE(again.refused.isEmpty());
}

KELVO_DB_TEST(TillIdentityTest);
