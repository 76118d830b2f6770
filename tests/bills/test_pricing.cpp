#include <algorithm>
#include <QSqlQuery>
#include <atomic>
#include <thread>

#include "BillAuditRows.h"
#include "bills/BillLogic.h"
#include "bills/Pricing.h"
#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/schema/Schema.h"
#include "support/DbFixture.h"

namespace kelvo {
namespace {

Money m(const char* text) {
  return *Money::parse(QString::fromLatin1(text));
}

class PricingTest : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.MachineNo = "01";
    db().exec(
        "INSERT INTO spzl (bm, tm, pm, jj, sj, hyj, pfj, db, stoped) VALUES "
        "('100001', '6900000000011', 'A', 5, 10, 9, 8, 0, 0), ('100002', '6900000000028', 'B', 3, "
        "4, 3.8, 3.5, 0, 0), "
        "('100003', '6900000000035', 'Pack', 0, 20, 19, 18, 1, 0)");
  }

  struct Prices {
    Money jj, sj, hyj, pfj;
    bool operator==(const Prices&) const = default;
  };
  Prices prices(const QString& bm) {
    const auto r = db().first("SELECT jj, sj, hyj, pfj FROM spzl WHERE bm = :bm", {{"bm", bm}});
    return {Money::fromVariant(r->value(0)), Money::fromVariant(r->value(1)),
            Money::fromVariant(r->value(2)), Money::fromVariant(r->value(3))};
  }
  // The day the test stands on. On a database server the promotions switch by the server's
  // date, which a test cannot move: there the machine's clock stands on the server's date and
  // the promotions' days move back instead, as far as the day would move ahead. day() gives
  // where a day of the test lies in the database.
  void today(int y, int mo, int d) {
    const QDate v(y, mo, d);
    if (GetParam() != Engine::PostgreSQL) {
      clock.set(QDateTime(v, QTime(10, 0)));
      return;
    }
    const QDate server = db().scalar("SELECT CURRENT_DATE").toDate();
    const qint64 offset = v.daysTo(server);
    if (offset_ && *offset_ != offset)
      db().exec("UPDATE cxtjzd SET begindate = begindate + make_interval(days => :a), "
                "enddate = enddate + make_interval(days => :b)",
                {{"a", int(offset - *offset_)}, {"b", int(offset - *offset_)}});
    offset_ = offset;
    clock.set(QDateTime(server, QTime(10, 0)));
  }
  QDate day(const QDate& d) const { return offset_ ? d.addDays(*offset_) : d; }
  QDate day(int y, int mo, int d) const { return day(QDate(y, mo, d)); }
  std::optional<qint64> offset_;

  // One line: the goods, then the new prices (nullptr keeps the price the dialog starts with).
  void addLine(BillLogic& b, const QString& bm, const char* sj, const char* hyj = nullptr,
               const char* pfj = nullptr) {
    auto in = preparePriceLine(b, bm);
    ASSERT_TRUE(in) << prompt.messages.join('|').toStdString();
    if (sj) in->newsj = m(sj);
    if (hyj) in->newhyj = m(hyj);
    if (pfj) in->newpfj = m(pfj);
    ASSERT_TRUE(savePriceLine(b, *in)) << prompt.messages.join('|').toStdString();
  }
  void postAdjustment(const QString& bm, const char* sj, const char* hyj, const char* pfj) {
    BillLogic b(priceAdjustment(), session, prompt);
    ASSERT_TRUE(b.newBill());
    addLine(b, bm, sj, hyj, pfj);
    prompt.answers = {true};
    ASSERT_TRUE(b.post()) << prompt.messages.join('|').toStdString();
  }
  // A posted promotion over the days with one line per goods: (code, new retail price).
  QString promote(QDate from, QDate to, const QList<QPair<QString, const char*>>& lines) {
    BillLogic b(promotion(), session, prompt);
    EXPECT_TRUE(newPromotion(b, session));
    b.setHeaderExtra("begindate", day(from));
    b.setHeaderExtra("enddate", day(to));
    for (const auto& [bm, sj] : lines) addLine(b, bm, sj);
    prompt.answers = {true};
    EXPECT_TRUE(postPromotion(b, session)) << prompt.messages.join('|').toStdString();
    return b.header().dh;
  }
  int running(const QString& dh) {
    return db().scalar("SELECT running FROM cxtjzd WHERE dh = :dh", {{"dh", dh}}).toInt();
  }
  PromotionSwitches runDuty() { return applyDuePromotions(db(), clock.today()); }
};

TEST_P(PricingTest, PostedAdjustmentSetsExactlyTheNewPricesAndLeavesThePurchasePrice) {
  BillLogic b(priceAdjustment(), session, prompt);
  ASSERT_TRUE(b.newBill());
  auto in = preparePriceLine(b, "6900000000011");  // by barcode
  ASSERT_TRUE(in);
  // The boxes start at the current prices.
  EXPECT_EQ(in->newsj, m("10"));
  EXPECT_EQ(in->newhyj, m("9"));
  EXPECT_EQ(in->newpfj, m("8"));
  in->newsj = m("12.5");
  in->newhyj = m("12");
  in->newpfj = m("11");
  ASSERT_TRUE(savePriceLine(b, *in));
  // Only the retail price changed: member and wholesale prices stay as they are.
  addLine(b, "100002", "4.2");
  addLine(b, "100003", "25");  // bundles can be repriced
  EXPECT_EQ(prices("100001"), (Prices{m("5"), m("10"), m("9"), m("8")}));  // nothing before posting
  prompt.answers = {true};
  ASSERT_TRUE(b.post()) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(prompt.questions, QStringList{"确定要生效这张售价调整单吗？"});
  EXPECT_EQ(prompt.last(), "生效成功");
  EXPECT_EQ(prices("100001"), (Prices{m("5"), m("12.5"), m("12"), m("11")}));
  EXPECT_EQ(prices("100002"), (Prices{m("3"), m("4.2"), m("3.8"), m("3.5")}));
  EXPECT_EQ(prices("100003").sj, m("25"));
  // The line keeps the old prices.
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT sj FROM sjtzdetail WHERE bm = '100001'")),
            m("10"));
  // Posting again is refused by the guard.
  EXPECT_FALSE(b.post());
  EXPECT_EQ(prompt.last(), "此单已经生效");
}

TEST_P(PricingTest, ZeroRetailPriceAndNegativePricesAreRefused) {
  BillLogic b(priceAdjustment(), session, prompt);
  ASSERT_TRUE(b.newBill());
  struct Case {
    const char *sj, *hyj, *pfj, *refusal;
  };
  for (const Case& c :
       {Case{"0", "9", "8", "新售价必须大于0"}, Case{"10", "-1", "8", "价格不能小于0"},
        Case{"-3", "9", "8", "价格不能小于0"}}) {
    auto in = preparePriceLine(b, "100001");
    ASSERT_TRUE(in);
    in->newsj = m(c.sj);
    in->newhyj = m(c.hyj);
    in->newpfj = m(c.pfj);
    EXPECT_FALSE(savePriceLine(b, *in));
    EXPECT_EQ(prompt.last(), c.refusal);
  }
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM sjtzdetail").toInt(), 0);
  // A member price of 0 is a price like any other.
  addLine(b, "100001", "10", "0", "8");
  // "修改" starts from the line's new prices and changes them.
  auto edit = preparePriceLineEdit(b, 0);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->sj, m("10"));
  EXPECT_EQ(edit->newhyj, m("0"));
  edit->newsj = m("0");
  EXPECT_FALSE(savePriceLine(b, *edit));
  edit->newsj = m("11");
  ASSERT_TRUE(savePriceLine(b, *edit));
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT newsj FROM sjtzdetail WHERE bm = '100001'")),
            m("11"));
}

TEST_P(PricingTest, AdjustmentAndPromotionMadeInOneSecondGetTheirOwnNumbersAndLines) {
  BillLogic a(priceAdjustment(), session, prompt);
  BillLogic p(promotion(), session, prompt);
  ASSERT_TRUE(a.newBill());
  ASSERT_TRUE(newPromotion(p, session));
  EXPECT_EQ(a.header().dh, "2026121201093015");
  EXPECT_EQ(p.header().dh, "2026121201093016");
  addLine(a, "100001", "15");
  addLine(p, "100002", "2");
  // Posting the adjustment makes only its own line permanent.
  prompt.answers = {true};
  ASSERT_TRUE(a.post());
  EXPECT_EQ(prices("100001").sj, m("15"));
  EXPECT_EQ(prices("100002").sj, m("4"));
  EXPECT_EQ(p.lines().rowCount(), 1);
}

TEST_P(PricingTest, PromotionDaysAreCheckedAndStoredAsDaysWithoutChangingPrices) {
  today(2011, 2, 20);
  BillLogic b(promotion(), session, prompt);
  ASSERT_TRUE(newPromotion(b, session));
  addLine(b, "100001", "7");
  struct Case {
    QDateTime from, to;
    const char* refusal;
  };
  for (const Case& c :
       {Case{QDateTime(day(2011, 3, 1), QTime(8, 0)), QDateTime(day(2011, 3, 1), QTime(17, 0)),
             "开始日期和结束日期不能是同一天"},
        Case{QDateTime(day(2011, 3, 5), QTime(0, 0)), QDateTime(day(2011, 3, 1), QTime(0, 0)),
             "开始日期不能大于结束日期"}}) {
    b.setHeaderExtra("begindate", c.from);
    b.setHeaderExtra("enddate", c.to);
    EXPECT_FALSE(postPromotion(b, session));
    EXPECT_EQ(prompt.last(), c.refusal);
  }
  // The pickers hold a time of day: the days are what is stored.
  b.setHeaderExtra("begindate", QDateTime(day(2011, 3, 1), QTime(15, 20)));
  b.setHeaderExtra("enddate", QDateTime(day(2011, 3, 7), QTime(9, 10)));
  prompt.answers = {true};
  ASSERT_TRUE(postPromotion(b, session)) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(prompt.questions.last(), "确定要生效这张促销调价单吗？");
  const auto r = db().first("SELECT begindate, enddate, running FROM cxtjzd");
  EXPECT_EQ(Db::toDateTime(r->value(0)), QDateTime(day(2011, 3, 1), QTime(0, 0)));
  EXPECT_EQ(Db::toDateTime(r->value(1)), QDateTime(day(2011, 3, 7), QTime(0, 0)));
  EXPECT_EQ(r->value(2).toInt(), 1);
  EXPECT_EQ(prices("100001").sj, m("10"));
  EXPECT_EQ(promotionStateText(promotionState(db(), b.header().dh)), "正在运行");
}

TEST_P(PricingTest, PromotionSwitchesOnItsFirstDayAndBackAfterItsLast) {
  today(2011, 2, 27);
  const QString dh =
      promote(QDate(2011, 3, 1), QDate(2011, 3, 2), {{"100001", "7"}, {"100002", "3"}});
  // A price change before the start: the promotion returns to it, not to the line's old price.
  postAdjustment("100001", "11", "9", "8");
  today(2011, 2, 28);
  EXPECT_EQ(runDuty().started, 0);
  today(2011, 3, 1);
  EXPECT_EQ(runDuty().started, 1);
  EXPECT_EQ(prices("100001"), (Prices{m("5"), m("7"), m("9"), m("8")}));
  EXPECT_EQ(prices("100002").sj, m("3"));
  EXPECT_EQ(runDuty().started, 0);  // once
  today(2011, 3, 2);
  const PromotionSwitches none = runDuty();
  EXPECT_EQ(none.started + none.ended, 0);
  EXPECT_EQ(running(dh), 1);
  today(2011, 3, 3);
  EXPECT_EQ(runDuty().ended, 1);
  EXPECT_EQ(prices("100001"), (Prices{m("5"), m("11"), m("9"), m("8")}));
  EXPECT_EQ(prices("100002"), (Prices{m("3"), m("4"), m("3.8"), m("3.5")}));
  EXPECT_EQ(running(dh), 2);
  EXPECT_EQ(promotionStateText(promotionState(db(), dh)), "程序终止");
  EXPECT_EQ(runDuty().ended, 0);
}

TEST_P(PricingTest, ConcurrentMachinesSwitchEachPromotionOnce) {
  today(2011, 3, 1);
  const QString dh =
      promote(QDate(2011, 3, 5), QDate(2011, 3, 9), {{"100001", "7"}, {"100002", "3"}});
  constexpr int kMachines = 4;
  for (const QDate d : {QDate(2011, 3, 5), QDate(2011, 3, 10)}) {
    today(d.year(), d.month(), d.day());
    std::atomic<int> switches{0};
    std::vector<std::thread> machines;
    for (int i = 0; i < kMachines; ++i) {
      machines.emplace_back([&, i] {
        auto con = scratch->connectAgain(QStringLiteral("duty%1").arg(i));
        const PromotionSwitches s = applyDuePromotions(*con, clock.today());
        switches += s.started + s.ended;
      });
    }
    for (auto& t : machines) t.join();
    EXPECT_EQ(switches.load(), 1);
  }
  // Applied twice, the remembered prices would be the promotion's own and nothing would return.
  EXPECT_EQ(prices("100001"), (Prices{m("5"), m("10"), m("9"), m("8")}));
  EXPECT_EQ(prices("100002").sj, m("4"));
  EXPECT_EQ(running(dh), 2);
}

TEST_P(PricingTest, StoppingRestoresAtOnceAndIsRefusedTwiceLikeReposting) {
  today(2011, 3, 1);
  BillLogic b(promotion(), session, prompt);
  ASSERT_TRUE(newPromotion(b, session));
  addLine(b, "100001", "7");
  EXPECT_FALSE(stopPromotion(b, session, prompt));
  EXPECT_EQ(prompt.last(), "单据未生效，不能终止");
  b.setHeaderExtra("enddate", day(2011, 3, 2));
  prompt.answers = {true};
  ASSERT_TRUE(postPromotion(b, session));
  EXPECT_EQ(prices("100001").sj, m("7"));  // today is its first day: on right after posting
  prompt.answers = {true};
  ASSERT_TRUE(stopPromotion(b, session, prompt));
  EXPECT_EQ(prompt.last(), "终止成功");
  EXPECT_EQ(prices("100001").sj, m("10"));
  EXPECT_EQ(running(b.header().dh), 3);
  prompt.answers = {true};
  EXPECT_FALSE(stopPromotion(b, session, prompt));
  EXPECT_EQ(prompt.last(), "此单已经终止，不能操作");
  prompt.answers = {true};
  EXPECT_FALSE(postPromotion(b, session));
  EXPECT_EQ(prompt.last(), "此单已经生效");
  EXPECT_EQ(running(b.header().dh), 3);
  runDuty();
  EXPECT_EQ(prices("100001").sj, m("10"));
  // The posting and the stop by hand; the duty's switches on and off are no one's override.
  const QString dh = b.header().dh, user = session.CurrentUserId;
  EXPECT_EQ(
      test::auditRows(db()),
      (QStringList{audit::action::BillPosted + "|" + dh + "|" + promotion().caption + "|" + user,
                   audit::action::PromotionStopped + "|" + dh + "||" + user}));
}

// One machine's clock days or a year ahead of the shop server's: its duty runs switch
// nothing (a year ahead it would end every running promotion for good, days ahead start
// future ones early); the next run with the right date switches as before. The embedded
// database has only the machine's clock, which still drives the switches.
TEST_P(PricingTest, ADutyOnAMachineWhoseDateIsFarFromTheServersSwitchesNothing) {
  const bool server = GetParam() == Engine::PostgreSQL;
  const QDate base = server ? db().scalar("SELECT CURRENT_DATE").toDate() : QDate(2026, 12, 12);
  auto at = [&](int days) {
    clock.set(QDateTime(base.addDays(days), QTime(10, 0)));
    return applyDuePromotions(db(), clock.today());
  };
  // Posted the day before (on the server, by a machine two days ahead: its posting switches
  // nothing either).
  clock.set(QDateTime(base.addDays(server ? 2 : -1), QTime(10, 0)));
  const QString soon = promote(base, base.addDays(2), {{"100001", "7"}});          // from today
  const QString later = promote(base.addDays(3), base.addDays(9), {{"100002", "3"}});  // in three days
  if (!server) {
    const PromotionSwitches s = at(4);
    EXPECT_FALSE(s.clockRefused);
    EXPECT_EQ(s.started + s.ended, 2);  // the first is over, the second on
    EXPECT_EQ(prices("100002").sj, m("3"));
    return;
  }
  for (const int ahead : {4, 400}) {
    const PromotionSwitches s = at(ahead);
    EXPECT_TRUE(s.clockRefused) << ahead;
    EXPECT_EQ(s.serverDate, base) << ahead;
    EXPECT_EQ(s.started + s.ended, 0) << ahead;
    EXPECT_EQ(prices("100001").sj, m("10")) << ahead;
    EXPECT_EQ(prices("100002").sj, m("4")) << ahead;
  }
  EXPECT_EQ(at(0).started, 1);  // the right date: the one due today, only
  EXPECT_EQ(prices("100001").sj, m("7"));
  EXPECT_EQ(prices("100002").sj, m("4"));
  // A year ahead again: the running promotion is not ended.
  EXPECT_TRUE(at(400).clockRefused);
  EXPECT_EQ(running(soon), 1);
  EXPECT_EQ(running(later), 1);
  EXPECT_EQ(prices("100001").sj, m("7"));
  EXPECT_EQ(at(1).started + at(1).ended, 0);  // a day off is the server's day still
}

TEST_P(PricingTest, PriceChangesMadeDuringAPromotionSurviveItsEnd) {
  today(2011, 3, 1);
  const QString a =
      promote(QDate(2011, 3, 1), QDate(2011, 3, 10), {{"100001", "7"}, {"100002", "3"}});
  postAdjustment("100001", "12", "11", "10");  // the shop's new price during the promotion
  // A second promotion on B from the 3rd to the 20th.
  today(2011, 3, 3);
  const QString b = promote(QDate(2011, 3, 3), QDate(2011, 3, 20), {{"100002", "2.5"}});
  EXPECT_EQ(prices("100002").sj, m("2.5"));
  today(2011, 3, 11);
  runDuty();
  EXPECT_EQ(running(a), 2);
  EXPECT_EQ(prices("100001"), (Prices{m("5"), m("12"), m("11"), m("10")}));
  EXPECT_EQ(prices("100002").sj, m("2.5"));  // still the second promotion's
  today(2011, 3, 21);
  runDuty();
  EXPECT_EQ(running(b), 2);
  // Back to the price from before both promotions.
  EXPECT_EQ(prices("100002"), (Prices{m("3"), m("4"), m("3.8"), m("3.5")}));
}

TEST_P(PricingTest, RecordWindowListsPostedAdjustmentsByCreationDay) {
  BillLogic open(priceAdjustment(), session, prompt);
  ASSERT_TRUE(open.newBill());
  addLine(open, "100002", "5");
  session.LoginDate = QDate(2026, 12, 10);  // stamped by the login date
  postAdjustment("100001", "12.5", "12", "11");
  QueryLogic q(db(), prompt, priceRecordQuery());
  ASSERT_TRUE(q.refresh(DateRange(QDate(2026, 12, 10), QDate(2026, 12, 10)), 0, "=", ""));
  ASSERT_EQ(q.rows().rowCount(), 1);
  EXPECT_EQ(q.rows().value(0, "bm").toString(), "100001");
  EXPECT_EQ(Money::fromVariant(q.rows().value(0, "newsj")), m("12.5"));
  ASSERT_TRUE(q.refresh(DateRange(QDate(2026, 12, 11), QDate(2026, 12, 12)), 0, "=", ""));
  EXPECT_EQ(q.rows().rowCount(), 0);
  // The promotion query: the promotion whose days meet the period, searched by name.
  today(2026, 12, 1);
  promote(QDate(2026, 12, 5), QDate(2026, 12, 8), {{"100001", "7"}, {"100002", "3"}});
  QueryLogic p(db(), prompt, promotionQuery());
  ASSERT_TRUE(p.refresh(DateRange(day(2026, 12, 8), day(2026, 12, 9)), 3, "=", "B"));
  ASSERT_EQ(p.rows().rowCount(), 1);
  EXPECT_EQ(p.rows().value(0, "running").toInt(), 1);
  ASSERT_TRUE(p.refresh(DateRange(day(2026, 12, 9), day(2026, 12, 9)), 0, "=", ""));
  EXPECT_EQ(p.rows().rowCount(), 0);
}

TEST_P(PricingTest, UpgradeAddsTheSwitchStateAndLeavesFinishedPromotionsAlone) {
  db().exec("DROP INDEX IF EXISTS ix_cxtjzd_applied");
  db().exec("ALTER TABLE cxtjzd DROP COLUMN applied");
  db().exec(
      "INSERT INTO cxtjzd (dh, inure, begindate, enddate, running) VALUES "
      "('OLD', 1, '2011-03-01 00:00:00', '2011-03-07 00:00:00', 3)");
  db().exec("DELETE FROM schema_version");
  db().exec("INSERT INTO schema_version (version) VALUES (4)");  // the version before this step
  const auto later = std::count_if(schema::upgradeSteps().begin(), schema::upgradeSteps().end(),
                                   [](const schema::UpgradeStep& s) { return s.toVersion > 4; });
  EXPECT_EQ(schema::upgrade(db(), schema::upgradeSteps(), {}), int(later));
  EXPECT_EQ(db().scalar("SELECT applied FROM cxtjzd WHERE dh = 'OLD'").toInt(), 2);
  today(2011, 3, 3);
  const PromotionSwitches s = runDuty();
  EXPECT_EQ(s.started + s.ended, 0);
}

}  // namespace

KELVO_DB_TEST(PricingTest);

}  // namespace kelvo
