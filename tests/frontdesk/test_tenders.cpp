/*
 * Tests for paying a sale with several tenders, and for keeping the tender list itself. Each test
 * rings items on a SaleLogic bound to the fixture's session, builds a Payment from the sale's
 * totals, and then checks the salepay rows, the SaleMaster_temp header amounts and any card
 * balance written by acceptPayment or post. Refused payments must leave the sale open and write
 * nothing. Further tests cover TenderLogic's add, edit and deactivate rules. The offline test
 * copies tenders down to a SQLite till and uploads its sale twice.
 */
#include <gtest/gtest.h>

#include "foundation/schema/Schema.h"
#include "frontdesk/OfflineSync.h"
#include "frontdesk/SaleLogic.h"
#include "masterdata/Tenders.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// Dereferences the parse result without a check, so only valid literals may be passed.
Money m(const char* s) {
  return *Money::parse(s);
}

// The default tenders: 01 现金, 02 银行卡, 03 储值卡 (card balance), 05 支付宝, 07 代金券
// (no refunds), 08 赊账单 (inactive).
const char* kCash = "01";
// Besides the defaults listed above, tender 04 also exists, since the offline test deactivates it.
const char* kBank = "02";
const char* kBalance = "03";
const char* kAlipay = "05";
const char* kVoucher = "07";
const char* kCredit = "08";
}  // namespace

class TenderTest : public DbTest {
 protected:
  // Every test relies on this data: warehouse 02 matches TillWarehouseId, item 100001 sells at
  // 9.99, and card C1 starts with a balance of 20.
  void SetUp() override {
    DbTest::SetUp();
    // When the fixture skips, the database is not touched.
    if (IsSkipped()) return;
    session.CurrentUserId = "1001";
    session.TillWarehouseId = "02";
    session.MachineNo = "01";
    session.LoginDate = QDate(2026, 12, 12);
    session.IsOnline = true;
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('02', '门店')");
    db().exec(
        "INSERT INTO spzl (bm, tm, pm, sj, hyj, jj, tj, db) VALUES ('100001', '6901', '可乐', "
        "9.99, 9, 6, 0, 0)");
    db().exec(
        "INSERT INTO vip (bh, vipid, vipname, stoped, balance) VALUES ('1', 'C1', '张三', 0, 20)");
  }
  // A sale of n x 9.99 rung up on s.
  void ring(SaleLogic& s, int n) {
    // The quantity is n whole units on Money's fixed scale, so n = 3 rings 3 x 9.99 = 29.97.
    s.setQuantity(Money::fromUnits(n * Money::kScale));
    ASSERT_EQ(s.enter("100001"), SaleLogic::EntryResult::Added);
  }
  // A return of one 9.99, unlocked by the return password.
  void ringReturn(SaleLogic& s) {
    ASSERT_TRUE(s.unlockReturn("888888"));
    // A quantity of -1 makes the next entry a return line worth -9.99.
    s.setQuantity(m("-1"));
    ASSERT_EQ(s.enter("100001"), SaleLogic::EntryResult::Added);
  }
  // Copies the sale's two totals into the Payment so each case only supplies its tender lines.
  Payment due(SaleLogic& s, QList<TenderLine> lines) {
    Payment p;
    p.yingshou = s.sumYsxj();
    p.shishou = s.sumSjxj();
    p.lines = std::move(lines);
    return p;
  }
  // The payment rows of a sale as "tender amount ref".
  QStringList pays(const QString& dh) {
    QStringList out;
    auto q = db().exec("SELECT seq, tender, amount, ref FROM salepay WHERE dh = :dh ORDER BY seq",
                       {{"dh", dh}});
    // trimmed() drops the trailing space left by an empty ref, which gives rows such as "2 03
    // 10.00".
    while (q.next())
      out << QStringLiteral("%1 %2 %3 %4")
                 .arg(q.value(0).toInt())
                 .arg(q.value(1).toString(), Money::fromVariant(q.value(2)).toString(2),
                      q.value(3).toString())
                 .trimmed();
    return out;
  }
  // The column name is spliced into the SQL rather than bound, so only the fixed header column
  // names are passed.
  Money headMoney(const QString& dh, const char* col) {
    return Money::fromVariant(db().scalar(
        QStringLiteral("SELECT %1 FROM SaleMaster_temp WHERE dh = :dh").arg(QLatin1String(col)),
        {{"dh", dh}}));
  }
  Money paidTotal(const QString& dh) {
    return Money::fromVariant(
        db().scalar("SELECT COALESCE(SUM(amount), 0) FROM salepay WHERE dh = :dh", {{"dh", dh}}));
  }
};

// Pays 29.97 with 5 + 10 + 50 = 65, so 65 - 29.97 = 35.03 comes back, and card C1 goes from 20 to
// 10.
TEST_P(TenderTest, SplitOverCashAlipayAndCardBalance) {
  SaleLogic s(session, prompt);
  ring(s, 3);  // 29.97
  const QString dh = s.dh();
  Payment p =
      due(s, {{kAlipay, m("5"), "尾号1234"}, {kBalance, m("10"), {}}, {kCash, m("50"), {}}});
  p.payCard = "C1";
  ASSERT_TRUE(s.acceptPayment(p)) << prompt.messages.join('|').toStdString();
  // The drawer opens for the cash in it, not for a payment code alone.
  EXPECT_TRUE(s.opensDrawer(p));
  // A payment made entirely on 支付宝 puts no cash in the drawer, so the drawer stays shut.
  EXPECT_FALSE(s.opensDrawer(due(s, {{kAlipay, s.sumSjxj(), {}}})));
  ASSERT_TRUE(s.post(p)) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(pays(dh), (QStringList{"1 05 5.00 尾号1234", "2 03 10.00", "3 01 50.00"}));
  // The header's amounts by kind, as every query and the daily closing read them.
  EXPECT_EQ(headMoney(dh, "shoukuan"), m("50"));
  EXPECT_EQ(headMoney(dh, "shuaka"), m("5"));
  EXPECT_EQ(headMoney(dh, "vipxf"), m("10"));
  EXPECT_EQ(headMoney(dh, "zhaohui"), m("35.03"));
  // The rows sum to 65, which must equal shishou 29.97 plus zhaohui 35.03.
  EXPECT_EQ(paidTotal(dh), headMoney(dh, "shishou") + headMoney(dh, "zhaohui"));
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT balance FROM vip WHERE vipid = 'C1'")), m("10"));
  EXPECT_EQ(
      Money::fromVariant(db().scalar("SELECT xfje FROM vipxfls WHERE dh = :dh", {{"dh", dh}})),
      m("-10"));
  EXPECT_EQ(s.lastZhaohui(), m("35.03"));

  // The receipt lists the payments, one a line.
  const report::ReportData r = s.receiptData(dh);
  EXPECT_EQ(r.named.value("memo_pay1").toString(), QStringLiteral("支付宝 5.00 尾号1234"));
  EXPECT_EQ(r.named.value("memo_pay2").toString(), QStringLiteral("储值卡 10.00"));
  EXPECT_EQ(r.named.value("memo_pay3").toString(), QStringLiteral("现金 50.00"));
  // Only three payments were made, so the fourth slot is empty.
  EXPECT_EQ(r.named.value("memo_pay4").toString(), QString());
}

// Each refused case expects its message twice, once from acceptPayment and once from post, because
// both check the same payment.
TEST_P(TenderTest, ChangeOnlyFromCashAndOnlyActiveTenders) {
  // 29.97 due; nothing is written for a refused payment and the sale stays open.
  db().exec(
      "INSERT INTO tender (code, name, kind, givechange, opendrawer, refund, counted, sortno, "
      "active) "
      "VALUES ('09', '外币', 0, 0, 1, 0, 1, 9, 1)");
  // An empty card means no card is given for the payment.
  struct Case {
    const char* name;
    QList<TenderLine> lines;
    const char* card;
    QString refusal;
  };
  // The cases include cash of 5 against an overpayment of exactly 5, where the whole cash line
  // would be handed back. There is also the new tender 09, which is inserted with givechange 0.
  const Case cases[] = {
      {"alipay over the amount", {{kAlipay, m("30"), {}}}, "", SaleLogic::kChangeOnlyCash},
      {"bank card and balance over it",
       {{kBank, m("20"), {}}, {kBalance, m("10"), {}}},
       "C1",
       SaleLogic::kChangeOnlyCash},
      {"cash handed back whole",
       {{kCash, m("5"), {}}, {kAlipay, m("29.97"), {}}},
       "",
       SaleLogic::kChangeOnlyCash},
      {"cash-kind tender without change", {{"09", m("30"), {}}}, "", SaleLogic::kChangeOnlyCash},
      {"inactive tender",
       {{kCredit, m("29.97"), {}}},
       "",
       SaleLogic::kTenderInactive.arg("赊账单")},
      {"unknown tender", {{"99", m("29.97"), {}}}, "", SaleLogic::kTenderInactive.arg("99")},
      {"negative payment",
       {{kCash, m("40"), {}}, {kAlipay, m("-5"), {}}},
       "",
       SaleLogic::kNegativeLine},
      {"too little", {{kCash, m("10"), {}}, {kAlipay, m("10"), {}}}, "", SaleLogic::kTooLittle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaleLogic s(session, prompt);
    ring(s, 3);
    const QString dh = s.dh();
    Payment p = due(s, c.lines);
    p.payCard = c.card;
    prompt.clear();
    EXPECT_FALSE(s.acceptPayment(p));
    // Calling post after a refused acceptPayment shows that post runs the checks again on its own.
    EXPECT_FALSE(s.post(p));
    EXPECT_EQ(prompt.messages, (QStringList{c.refusal, c.refusal}));
    EXPECT_TRUE(s.hasSale());
    EXPECT_EQ(
        db().scalar("SELECT COALESCE(js, 0) FROM SaleMaster_temp WHERE dh = :dh", {{"dh", dh}})
            .toInt(),
        0);
    EXPECT_TRUE(pays(dh).isEmpty());
    EXPECT_EQ(Money::fromVariant(db().scalar("SELECT balance FROM vip WHERE vipid = 'C1'")),
              m("20"));
    // Discards the open sale so the next case starts with a fresh one.
    s.discardOpenSale();
  }
  // A tender the shop stops taking is refused from the next screen on.
  db().exec("UPDATE tender SET active = 0 WHERE code = :c", {{"c", kAlipay}});
  SaleLogic s(session, prompt);
  ring(s, 1);
  prompt.clear();
  // The tender list is read when the SaleLogic is created, which is why a new one is built after
  // the UPDATE.
  EXPECT_FALSE(s.post(due(s, {{kAlipay, m("9.99"), {}}})));
  EXPECT_EQ(prompt.messages, QStringList{SaleLogic::kTenderInactive.arg("支付宝")});
}

TEST_P(TenderTest, PaymentsAddUpToDuePlusChangeForEveryCombination) {
  // Every combination of cash, bank card, 支付宝 and card balance: each other tender pays
  // 5.00, cash pays the rest and 10.03 more (the change); without cash the last tender pays
  // the rest exactly.
  const QList<const char*> all = {kCash, kBank, kAlipay, kBalance};
  // Masks 1 to 15 select each non-empty subset of the four tenders, with bit i choosing all[i].
  // For example, mask 5 selects cash and 支付宝.
  for (int mask = 1; mask < (1 << all.size()); ++mask) {
    QList<const char*> used;
    for (int i = 0; i < all.size(); ++i)
      if (mask & (1 << i)) used << all[i];
    SCOPED_TRACE(QStringList(QList<QString>(used.begin(), used.end())).join('+').toStdString());
    // Restoring the balance to 100 lets each combination that uses the card balance pay its 5.00.
    db().exec("UPDATE vip SET balance = 100 WHERE vipid = 'C1'");
    SaleLogic s(session, prompt);
    ring(s, 3);  // 29.97
    const QString dh = s.dh();
    const Money dueAmount = s.sumSjxj();
    QList<TenderLine> lines;
    Money others;
    for (const char* t : used)
      if (QLatin1String(t) != QLatin1String(kCash)) {
        lines << TenderLine{t, m("5"), {}};
        others += m("5");
      }
    const bool cash = used.contains(kCash);
    // For example, 支付宝 with cash gives 支付宝 5.00 and cash 29.97 - 5 + 10.03 = 35.00.
    if (cash)
      lines << TenderLine{kCash, dueAmount - others + m("10.03"), {}};
    else
      lines.last().amount += dueAmount - others;
    Payment p = due(s, lines);
    p.payCard = used.contains(kBalance) ? "C1" : "";
    prompt.clear();
    ASSERT_TRUE(s.post(p)) << prompt.messages.join('|').toStdString();
    const Money change = cash ? m("10.03") : Money();
    EXPECT_EQ(headMoney(dh, "zhaohui"), change);
    EXPECT_EQ(paidTotal(dh), dueAmount + change);
    EXPECT_EQ(pays(dh).size(), lines.size());
    // The header's amounts are the payments summed by the tender's kind.
    auto byKind = [&](int kind) {
      return Money::fromVariant(
          db().scalar("SELECT COALESCE(SUM(p.amount), 0) FROM salepay p JOIN tender t ON "
                      "t.code = p.tender WHERE p.dh = :dh AND t.kind = :k",
                      {{"dh", dh}, {"k", kind}}));
    };
    EXPECT_EQ(headMoney(dh, "shoukuan"), byKind(Tender::Cash));
    EXPECT_EQ(headMoney(dh, "shuaka"), byKind(Tender::Other));
    EXPECT_EQ(headMoney(dh, "vipxf"), byKind(Tender::CardBalance));
  }
  // Change credited to a card: the card's balance takes it as a payment back, so the rows
  // still add up to what was due plus the change paid out (none).
  db().exec(
      "INSERT INTO vip (bh, vipid, vipname, stoped, balance) VALUES ('2', 'C2', '李四', 0, 0)");
  SaleLogic s(session, prompt);
  ring(s, 1);
  const QString dh = s.dh();
  // One 9.99 is paid with 20 cash, so 10.01 is over. changeCard sends it to C2, which is written
  // as a -10.01 row on tender 03.
  Payment p = due(s, {{kCash, m("20"), {}}});
  p.changeCard = "C2";
  ASSERT_TRUE(s.post(p));
  EXPECT_EQ(pays(dh), (QStringList{"1 01 20.00", "2 03 -10.01 C2"}));
  // 20 - 10.01 = 9.99, and nothing is paid out, so this equals shishou plus zhaohui.
  EXPECT_EQ(paidTotal(dh), headMoney(dh, "shishou") + headMoney(dh, "zhaohui"));
  EXPECT_EQ(headMoney(dh, "vipzc"), m("10.01"));
}

TEST_P(TenderTest, ReturnPaysBackInCashOrAnotherTenderAllowedForRefunds) {
  struct Case {
    const char* name;
    QList<TenderLine> lines;  // empty: the default, cash
    QString refusal;
    QStringList rows;
  };
  const Case cases[] = {
      {"cash by default", {}, {}, {"1 01 -9.99"}},
      {"to 支付宝", {{kAlipay, m("-9.99"), "退款单88"}}, {}, {"1 05 -9.99 退款单88"}},
      {"split back",
       {{kAlipay, m("-4"), {}}, {kCash, m("-5.99"), {}}},
       {},
       {"1 05 -4.00", "2 01 -5.99"}},
      {"voucher takes no refunds",
       {{kVoucher, m("-9.99"), {}}},
       SaleLogic::kNoRefundTender.arg("代金券"),
       {}},
      {"never into a card balance",
       {{kBalance, m("-9.99"), {}}},
       SaleLogic::kNoRefundTender.arg("储值卡"),
       {}},
      {"not all paid back", {{kAlipay, m("-5"), {}}}, SaleLogic::kRefundExact, {}},
      {"more paid back", {{kCash, m("-19.99"), {}}}, SaleLogic::kRefundExact, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaleLogic s(session, prompt);
    ringReturn(s);
    const QString dh = s.dh();
    prompt.clear();
    // post succeeds exactly when the case expects no refusal.
    EXPECT_EQ(s.post(due(s, c.lines)), c.refusal.isEmpty());
    EXPECT_EQ(prompt.messages, c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
    EXPECT_EQ(pays(dh), c.rows);
    if (c.refusal.isEmpty()) {
      EXPECT_EQ(paidTotal(dh), m("-9.99"));
      EXPECT_EQ(headMoney(dh, "zhaohui"), Money());
      // A refund is never paid into a card balance, so the cash and other-tender columns carry the
      // whole -9.99.
      EXPECT_EQ(headMoney(dh, "shoukuan") + headMoney(dh, "shuaka"), m("-9.99"));
    } else {
      // A refused return stays open and must be discarded before the next case.
      s.discardOpenSale();
    }
  }
}

TEST_P(TenderTest, TendersWindowLogicKeepsItsRules) {
  // TenderLogic writes straight to the fixture's tender table, so every case sees what the earlier
  // cases wrote.
  TenderLogic logic(db(), prompt);
  struct Case {
    const char* name;
    Tender t;
    bool adding;
    QString message;
  };
  const Case cases[] = {
      {"new payment code",
       {"11", "银联扫码", Tender::Other, false, false, true, true, 11, true},
       true,
       TenderLogic::kAdded},
      {"code taken",
       {"05", "支付宝2", Tender::Other, false, false, true, true, 5, true},
       true,
       TenderLogic::kExists},
      {"change from a card",
       {"12", "刷卡找零", Tender::Other, true, false, true, true, 12, true},
       true,
       TenderLogic::kChangeOnlyCash},
      {"no name",
       {"13", " ", Tender::Other, false, false, true, true, 13, true},
       true,
       TenderLogic::kEmpty},
      {"edit renames",
       {"05", "支付宝扫码", Tender::Other, false, true, false, true, 1, true},
       false,
       TenderLogic::kChanged},
      {"last cash keeps giving change",
       {"01", "现金", Tender::Cash, false, true, true, true, 1, true},
       false,
       TenderLogic::kLastCash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompt.clear();
    const bool ok = c.adding ? logic.add(c.t) : logic.edit(c.t);
    // Only kAdded and kChanged count as success, and each case must produce exactly one message.
    EXPECT_EQ(ok, c.message == TenderLogic::kAdded || c.message == TenderLogic::kChanged);
    EXPECT_EQ(prompt.messages, QStringList{c.message});
  }
  const QList<Tender> tenders = loadTenders(db());
  EXPECT_EQ(findTender(tenders, "11")->name, QStringLiteral("银联扫码"));
  EXPECT_EQ(findTender(tenders, "05")->name, QStringLiteral("支付宝扫码"));
  EXPECT_TRUE(findTender(tenders, "05")->opendrawer);
  // In the order of the keys at the till: the order number, then the code.
  EXPECT_EQ(tenders[0].code, "01");
  EXPECT_EQ(tenders[1].code, "05");
  // The refused add of 12 left no row behind.
  EXPECT_FALSE(findTender(tenders, "12"));
  // Deactivating asks; the only cash tender cannot go.
  prompt.clear();
  // Answers the confirmation question yes, so the deactivation goes ahead.
  prompt.answers = {true};
  EXPECT_TRUE(logic.deactivate("11"));
  EXPECT_EQ(prompt.questions, QStringList{TenderLogic::kConfirmDeactivate});
  EXPECT_FALSE(findTender(loadTenders(db()), "11")->active);
  prompt.clear();
  // 01 is the only cash tender, so it is refused without a question being asked.
  EXPECT_FALSE(logic.deactivate("01"));
  EXPECT_EQ(prompt.messages, QStringList{TenderLogic::kLastCash});
}

// The till's local database is a SQLite file; the main one the fixture's engine.
class OfflineTenderTest : public TenderTest {};

TEST_P(OfflineTenderTest, PaymentsTravelDownAndUpOnce) {
  // Creates a fresh SQLite file to act as the till's local database, with its own schema.
  ScratchDatabase localScratch(Engine::SQLite);
  std::unique_ptr<Db> local = localScratch.take();
  schema::createSchema(*local, adminHash());
  // The shop's tenders reach the till: a new one, and one it no longer takes.
  db().exec(
      "INSERT INTO tender (code, name, kind, givechange, opendrawer, refund, counted, sortno, "
      "active) "
      "VALUES ('11', '银联扫码', 1, 0, 0, 1, 1, 11, 1)");
  db().exec("UPDATE tender SET active = 0 WHERE code = '04'");
  // download copies the new tender 11 to the till and also carries 04's inactive flag down.
  offline::download(db(), *local, QDateTime(QDate(2026, 12, 12), QTime(8, 0)));
  EXPECT_EQ(local->scalar("SELECT name FROM tender WHERE code = '11'").toString(),
            QStringLiteral("银联扫码"));
  EXPECT_EQ(local->scalar("SELECT active FROM tender WHERE code = '04'").toInt(), 0);

  Session till(clock);
  // Connecting again to the same SQLite file means the till's sale is written into local, not into
  // the main database.
  till.con1 = localScratch.connectAgain("till");
  till.CurrentUserId = "1001";
  till.MachineNo = "07";
  till.TillWarehouseId = "02";
  till.LoginDate = session.LoginDate;
  till.IsOnline = false;
  QString dh;
  {
    SaleLogic s(till, prompt);
    ring(s, 2);  // 19.98
    dh = s.dh();
    // 9.98 + 20 = 29.98 against 19.98, which leaves 10.00 over.
    ASSERT_TRUE(s.post(due(s, {{"11", m("9.98"), "8866"}, {kCash, m("20"), {}}})))
        << prompt.messages.join('|').toStdString();
  }
  const QStringList expected{"1 11 9.98 8866", "2 01 20.00"};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // Clearing the upload mark makes the second run try the same sale again. It must then be
    // counted as already there, and no rows may be duplicated.
    if (run == 1) local->exec("UPDATE SaleMaster_temp SET upload = 0");  // as if the mark were lost
    const offline::UploadResult r = offline::uploadOfflineSales(db(), *local, {});
    EXPECT_EQ(r.sent, run == 0 ? 1 : 0);
    EXPECT_EQ(r.alreadyThere, run == 0 ? 0 : 1);
    EXPECT_EQ(pays(dh), expected);
  }
  EXPECT_EQ(paidTotal(dh), headMoney(dh, "shishou") + headMoney(dh, "zhaohui"));
}

// TEST_P suites run only once instantiated, which this macro does for each fixture.
KELVO_DB_TEST(TenderTest);
KELVO_DB_TEST(OfflineTenderTest);
