/*
 * Checks that each till override and each card movement writes exactly one journal row: the
 * cashier, the action, the object, the old and new value, and the reason asked. It also checks
 * that ringing up and holding write none, that cancelling the reason leaves the sale and the
 * journal as they were, and that with czyy at 0 no reason is asked. The table-driven tests run
 * every case on one fixture database and one prompt stub. Before each case they clear the sale
 * tables and the stub's queued reasons, answers and recorded questions, so one case's leftovers
 * cannot satisfy the next. The row under test is read as any audit row whose seq exceeds the row
 * count taken just before the action.
 */
#include <gtest/gtest.h>

#include <functional>

#include "foundation/Audit.h"
#include "foundation/SysPara.h"
#include "frontdesk/SaleLogic.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// The parse result is dereferenced directly, so callers pass only literals that parse.
Money m(const char* s) {
  return *Money::parse(s);
}
// The reason the prompt stub hands back when asked; cases that expect an override compare the
// record's reason against it.
const QString kReason = QStringLiteral("店长批准");
}  // namespace

// The till's overrides and card money in the journal, with the reason the shop asks for.
class TillAuditTest : public DbTest {
 protected:
  // Logs in cashier 1001 online on machine 01 at warehouse 02. Stocks two goods selling at 10 each
  // and card C1 with a balance of 50. Sets czyy to 1, under which overrides ask for a reason, as
  // the last test shows by setting it to 0.
  void SetUp() override {
    DbTest::SetUp();
    // Nothing below runs when the base fixture skipped this engine.
    if (IsSkipped()) return;
    session.CurrentUserId = "1001";
    session.CurrentUserName = "收银员";
    session.MachineNo = "01";
    session.TillWarehouseId = "02";
    session.LoginDate = QDate(2026, 12, 12);
    session.IsOnline = true;
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('02', '门店')");
    db().exec(
        "INSERT INTO spzl (bm, tm, pm, sj, hyj, jj, tj) VALUES ('100001', '6901', '可乐', 10, 9, "
        "6, 0), "
        "('100002', '6902', '雪碧', 10, 9, 6, 0)");
    db().exec(
        "INSERT INTO vip (bh, vipid, vipname, yhktypeid, balance, stoped) VALUES ('1', 'C1', "
        "'张三', '01', 50, 0)");
    SetSysPara(db(), "czyy", "1", "");
  }
  // Counts every journal row; it serves as the mark taken before an action and as the proof that
  // nothing was written.
  int records() { return db().scalar("SELECT COUNT(*) FROM audit").toInt(); }
  // The due and actual amounts are the sale's current totals. Tendering 0 against a negative total
  // settles a return, and 15 against a 10.00 sale leaves 5.00 of change.
  Payment cash(SaleLogic& s, const char* tendered) {
    Payment p;
    p.yingshou = s.sumYsxj();
    p.shishou = s.sumSjxj();
    p.shoukuan = m(tendered);
    return p;
  }
  // What the sale tables hold: headers, lines and their amounts.
  QString saleTables() {
    // Gives headers/lines/line total, for example 1/2/20.00 for both goods at 10, as a fingerprint
    // compared before and after a cancelled override.
    auto r = db().first(
        "SELECT (SELECT COUNT(*) FROM SaleMaster_temp), (SELECT COUNT(*) FROM SaleDetail_temp), "
        "(SELECT COALESCE(SUM(sjxj), 0) FROM SaleDetail_temp)");
    return QStringLiteral("%1/%2/%3")
        .arg(r->value(0).toInt())
        .arg(r->value(1).toInt())
        .arg(Money::fromVariant(r->value(2)).toString(2));
  }
};

// Each action leaves one record: what, on what, by whom, the values and the reason asked.
TEST_P(TillAuditTest, EachTillActionWritesOneRecord) {
  struct Case {
    const char* name;
    // Rings up what the action needs, calls mark() just before the action, does it and
    // returns the record expected.
    std::function<audit::Entry(SaleLogic&, const std::function<void()>& mark)> run;
  };
  // Each case calls mark only after the set-up steps that write their own records, so the one row
  // read back belongs to the action under test.
  const Case cases[] = {
      {"return password",
       [&](SaleLogic& s, auto mark) {
         // The mark precedes both the unlock and the return line, so the two steps together must
         // leave exactly one record, naming the goods and the -2 quantity.
         mark();
         EXPECT_TRUE(s.unlockReturn("888888"));
         s.setQuantity(m("-2"));
         EXPECT_EQ(s.enter("100001"), SaleLogic::EntryResult::Added);
         return audit::Entry{audit::action::ReturnPassword, "100001", "", "-2", kReason};
       }},
      {"return posted",
       [&](SaleLogic& s, auto mark) {
         s.enter("100002");
         EXPECT_TRUE(s.unlockReturn("888888"));
         s.setQuantity(m("-3"));
         s.enter("100001");
         // Lines: 1 x 10 sold and -3 x 10 returned, a total of -20. The record's new value is
         // -30.00, the returned lines alone, under the sale number.
         const QString dh = s.dh();
         // Marked after the unlock, so any record the unlock writes is not counted here.
         mark();
         EXPECT_TRUE(s.post(cash(s, "0")));
         return audit::Entry{audit::action::Return, dh, "", "-30.00", ""};
       }},
      {"line discount",
       [&](SaleLogic& s, auto mark) {
         s.enter("100001");
         mark();
         EXPECT_TRUE(s.singleItemDiscount(m("0.85")));
         // 10 x 0.85 = 8.5, with the line's old price 10 as the old value.
         return audit::Entry{audit::action::LineDiscount, "100001", "10", "8.5", ""};
       }},
      {"sale discount",
       [&](SaleLogic& s, auto mark) {
         s.enter("100001");
         s.enter("100002");
         mark();
         s.wholeSaleDiscount(m("0.9"));
         return audit::Entry{audit::action::SaleDiscount, s.dh(), "20.00", "18.00", ""};
       }},
      {"final amount above the floor",
       [&](SaleLogic& s, auto mark) {
         s.enter("100001");
         s.enter("100002");
         mark();
         // 17 is 85% of the 20.00 due, above the 0.7 x 20 = 14 floor, so it is recorded as a plain
         // sale discount with no reason.
         EXPECT_TRUE(s.finalAmount(m("17"), m("20")));
         return audit::Entry{audit::action::SaleDiscount, s.dh(), "20.00", "17.00", ""};
       }},
      {"final amount below the floor",
       [&](SaleLogic& s, auto mark) {
         s.enter("100001");
         s.enter("100002");
         mark();
         EXPECT_TRUE(s.unlockReturn("888888"));
         // 10 is below the 14 floor, so it is taken only after the return password; the reason
         // question is asked under the password's name.
         EXPECT_TRUE(s.finalAmount(m("10"), m("20")));
         return audit::Entry{audit::action::BelowFloor, s.dh(), "20.00", "10.00", kReason};
       }},
      {"line deleted",
       [&](SaleLogic& s, auto mark) {
         s.setQuantity(m("3"));
         s.enter("100001");
         s.enter("100002");
         s.setCurrentLine(0);
         mark();
         s.deleteCurrentLine();
         EXPECT_EQ(s.lines().rowCount(), 1);
         return audit::Entry{audit::action::LineDeleted, "100001", "3", "", kReason};
       }},
      {"sale voided",
       [&](SaleLogic& s, auto mark) {
         s.enter("100001");
         const QString dh = s.dh();
         mark();
         // Confirms the void question; the old value is the sale's 10.00 total.
         prompt.answers = {true};
         EXPECT_TRUE(s.deleteSale());
         return audit::Entry{audit::action::SaleVoided, dh, "10.00", "", kReason};
       }},
      {"sale left on a closed screen",
       [&](SaleLogic& s, auto mark) {
         s.enter("100001");
         const QString dh = s.dh();
         mark();
         // Closing the screen voids the open sale without asking, so the record carries no reason.
         s.discardOpenSale();
         return audit::Entry{audit::action::SaleVoided, dh, "10.00", "", ""};
       }},
      {"crash-left sale voided",
       [&](SaleLogic& s, auto mark) {
         QString dh;
         {
           // This screen goes out of scope without discarding, so its sale stays open in the
           // tables as a crash would leave it.
           SaleLogic crashed(session, prompt);
           crashed.enter("100002");
           dh = crashed.dh();
         }
         mark();
         // The first answer declines to continue the left sale, the second confirms the void,
         // which then asks its reason.
         prompt.answers = {false, true};  // not continued, voided
         s.offerLeftOpenSales();
         EXPECT_FALSE(db().first("SELECT dh FROM SaleMaster_temp WHERE dh = :dh", {{"dh", dh}}));
         return audit::Entry{audit::action::CrashSaleVoided, dh, "10.00", "", kReason};
       }},
      {"held recalled",
       [&](SaleLogic& s, auto mark) {
         s.enter("100001");
         const QString dh = s.dh();
         // Holding writes no record (see PlainEntriesWriteNothing), so the mark can follow it.
         EXPECT_TRUE(s.hold());
         mark();
         EXPECT_TRUE(s.recall(s.heldSales().first()));
         return audit::Entry{audit::action::HeldRecalled, dh, "", "", ""};
       }},
      {"held voided",
       [&](SaleLogic& s, auto mark) {
         s.enter("100001");
         const QString dh = s.dh();
         EXPECT_TRUE(s.hold());
         // Recalled before the mark, so the void below is recorded as a held sale voided rather
         // than as a plain sale voided.
         EXPECT_TRUE(s.recall(s.heldSales().first()));
         mark();
         prompt.answers = {true};
         EXPECT_TRUE(s.deleteSale());
         return audit::Entry{audit::action::HeldVoided, dh, "10.00", "", kReason};
       }},
      {"drawer without a sale",
       [&](SaleLogic& s, auto mark) {
         mark();
         // The callback stands for the drawer kick and reports success.
         EXPECT_TRUE(s.openDrawer([] { return true; }));
         return audit::Entry{audit::action::DrawerOpened, "", "", "", kReason};
       }},
      {"receipt reprinted",
       [&](SaleLogic& s, auto mark) {
         s.enter("100001");
         const QString dh = s.dh();
         EXPECT_TRUE(s.post(cash(s, "10")));
         mark();
         // Reprinting the posted sale is journaled by its number alone.
         s.receiptReprinted(dh);
         return audit::Entry{audit::action::ReceiptReprinted, dh, "", "", ""};
       }},
      {"card payment",
       [&](SaleLogic& s, auto mark) {
         s.enter("100001");
         Payment p = cash(s, "0");
         p.payCard = "C1";
         // 10 of the 10.00 due comes from card C1, so the record names the card and the 10.00
         // drawn.
         p.vipxf = m("10");
         mark();
         EXPECT_TRUE(s.post(p));
         return audit::Entry{audit::action::CardPayment, "C1", "", "10.00", ""};
       }},
      {"change to a card",
       [&](SaleLogic& s, auto mark) {
         s.enter("100001");
         Payment p = cash(s, "15");
         p.changeCard = "C1";
         mark();
         EXPECT_TRUE(s.post(p));
         // 15 tendered against 10.00 leaves 5.00, credited to C1 instead of paid out.
         return audit::Entry{audit::action::ChangeToCard, "C1", "", "5.00", ""};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db().exec("DELETE FROM SaleMaster_temp");
    db().exec("DELETE FROM salepay");
    db().exec("DELETE FROM SaleDetail_temp");
    // One queued reason per case; an override that asked twice would find the second ask
    // cancelled.
    prompt.reasons = {kReason};
    prompt.reasonQuestions.clear();
    prompt.answers.clear();
    SaleLogic s(session, prompt);
    // Stays -1 if a case never calls mark, which the assertion below catches.
    int before = -1;
    const audit::Entry want = c.run(s, [&] { before = records(); });
    ASSERT_GE(before, 0);
    const RowSet rows = db().readAll(
        "SELECT userid, username, action, object, oldvalue, newvalue, reason FROM audit WHERE seq "
        "> :n ORDER BY seq",
        {{"n", before}});
    // Exactly one row: a missing record or an extra one from the same action both fail here.
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, "userid").toString(), "1001");
    EXPECT_EQ(rows.value(0, "username").toString(), "收银员");
    EXPECT_EQ(rows.value(0, "action").toString(), want.action);
    EXPECT_EQ(rows.value(0, "object").toString(), want.object);
    EXPECT_EQ(rows.value(0, "oldvalue").toString(), want.oldValue);
    EXPECT_EQ(rows.value(0, "newvalue").toString(), want.newValue);
    EXPECT_EQ(rows.value(0, "reason").toString(), want.reason);
    // An override asked its reason once, with its own name; nothing else asks one.
    if (!want.reason.isEmpty()) {
      EXPECT_EQ(prompt.reasonQuestions.size(), 1);
      // The below-floor amount asks its reason through the return password, so the question names
      // that action.
      EXPECT_TRUE(prompt.reasonQuestions.value(0).contains(
          want.action == audit::action::BelowFloor ? audit::action::ReturnPassword : want.action));
    }
    // Clears the screen between cases; any record this writes lies before the next case's mark.
    s.discardOpenSale();
  }
  // The whole journal, including the records written between cases, must pass audit::verify.
  EXPECT_TRUE(audit::verify(db()).ok);
}

// Ringing up goods and holding a sale are not in the journal.
TEST_P(TillAuditTest, PlainEntriesWriteNothing) {
  // Entry by goods code, by barcode, with a set quantity and through the multiply key, then a
  // hold: none of these may write or ask.
  SaleLogic s(session, prompt);
  s.enter("100001");
  s.setQuantity(m("4"));
  s.enter("6902");
  s.multiply("2");
  EXPECT_TRUE(s.hold());
  EXPECT_EQ(records(), 0);
  EXPECT_TRUE(prompt.reasonQuestions.isEmpty());
}

// An override whose reason is cancelled does not happen: the sale stays as it was, and no
// record is written.
TEST_P(TillAuditTest, ACancelledReasonLeavesTheSaleAsItWas) {
  struct Case {
    const char* name;
    std::function<void(SaleLogic&)> run;
  };
  // Set only if the drawer callback runs, which a cancelled reason must prevent.
  bool kicked = false;
  const Case cases[] = {
      {"return password",
       [&](SaleLogic& s) {
         // The reason is cancelled, so the unlock fails, and the negative line that follows is
         // refused.
         EXPECT_FALSE(s.unlockReturn("888888"));
         EXPECT_FALSE(s.returnUnlocked());
         s.setQuantity(m("-1"));
         EXPECT_EQ(s.enter("100001"), SaleLogic::EntryResult::Refused);
       }},
      {"line deleted", [&](SaleLogic& s) { s.deleteCurrentLine(); }},
      {"sale voided",
       [&](SaleLogic& s) {
         prompt.answers = {true};
         EXPECT_FALSE(s.deleteSale());
         EXPECT_TRUE(s.hasSale());
       }},
      {"crash-left sale voided",
       [&](SaleLogic&) {
         // A fresh screen stands for the next start; the sale left by the reset screen is the one
         // offered and then voided.
         SaleLogic next(session, prompt);
         prompt.answers = {false, true};
         next.offerLeftOpenSales();
       }},
      {"drawer without a sale",
       [&](SaleLogic& s) {
         EXPECT_FALSE(s.openDrawer([&] { return kicked = true; }));
         EXPECT_FALSE(kicked);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db().exec("DELETE FROM SaleMaster_temp");
    db().exec("DELETE FROM salepay");
    db().exec("DELETE FROM SaleDetail_temp");
    // Held through a pointer so that the crash case can destroy the screen without discarding its
    // sale.
    auto s = std::make_unique<SaleLogic>(session, prompt);
    s->enter("100001");
    s->enter("100002");
    // For the crash case the screen is destroyed without discarding, so its sale stays open for
    // the next screen to find.
    if (QString(c.name) == "crash-left sale voided") s.reset();  // the screen went with a crash
    const QString tables = saleTables();
    // An empty reason queue makes every reason prompt come back cancelled.
    prompt.reasons.clear();  // every reason asked is cancelled
    prompt.reasonQuestions.clear();
    // Used only when the screen was destroyed; the crash case ignores the screen it is given.
    SaleLogic idle(session, prompt);
    c.run(s ? *s : idle);
    // Exactly one question was asked: the override asked its reason once and stopped at the
    // cancel.
    EXPECT_EQ(prompt.reasonQuestions.size(), 1);
    // Headers, line count and line total are the same as before the override.
    EXPECT_EQ(saleTables(), tables);
    EXPECT_EQ(records(), 0);
    if (s) {
      // The screen still shows both lines; in the crash case there is no screen to check.
      EXPECT_EQ(s->lines().rowCount(), 2);
    }
    // Gone without closing: the sale stays in the tables for the next case to clear.
    s.reset();
  }
}

// Without the shop's setting no reason is asked and the record keeps none.
TEST_P(TillAuditTest, NoReasonIsAskedUnlessTheShopWantsOne) {
  // With czyy at 0, an override that would ask goes ahead without asking.
  SetSysPara(db(), "czyy", "0", "");
  SaleLogic s(session, prompt);
  EXPECT_TRUE(s.openDrawer([] { return true; }));
  EXPECT_TRUE(prompt.reasonQuestions.isEmpty());
  // The record is still written, with an empty reason.
  EXPECT_EQ(db().scalar("SELECT reason FROM audit").toString(), "");
  EXPECT_EQ(records(), 1);
}

KELVO_DB_TEST(TillAuditTest);
