/*
 * Database tests for the sales queries, daily closing, card reports and the conversion log. The
 * fixture seeds users, goods, stock and cards, plus five open sales in the temp tables. P1 is paid
 * on the 10th, P2 is paid on the 12th in warehouse 02 with card C001, H1 is held, U1 has no js,
 * and P3 is paid on the 13th. run() wraps QueryLogic::refresh and expects it to succeed. The tests
 * check which sales each query counts, how conditions and warehouse values filter, the seeme
 * restriction, what closing moves and records, and two concurrent closings on separate
 * connections.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "analysis/CardRecords.h"
#include "members/ConversionLog.h"
#include "analysis/DailyClosing.h"
#include "analysis/SalesQueries.h"
#include "foundation/Money.h"
#include "frontdesk/SaleLogic.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {

// One sale line: goods code, quantity, cost price, and actual selling price.
struct Line {
  const char* bm;
  double sl, jj, sjsj;
};

// Collects one field from every row, in row order, as strings, so a whole column compares against
// a QStringList.
QStringList column(const RowSet& rows, const char* field) {
  QStringList out;
  for (int r = 0; r < rows.rowCount(); ++r) out << rows.value(r, field).toString();
  return out;
}

// Numbers go through Money, so values compare the same whatever variant type the database
// returned.
double num(const QVariant& v) { return Money::fromVariant(v).toDouble(); }

}  // namespace

// A shop's open sales around 12 December: paid ones, a held one, one being rung up.
class SalesAnalysisTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    // Closing records this user id: rjjl.rj_id is later expected to be 1001.
    session.CurrentUserId = "1001";
    db().exec("INSERT INTO usertable (userid, username) VALUES ('1001', '张三'), ('1002', '李四')");
    db().exec("INSERT INTO lbzl (lbid, lbname) VALUES ('01', '饮料'), ('02', '赠品')");
    db().exec("INSERT INTO spzl (bm, tm, pm, dw, jj, sj, lbid, vid, tj) VALUES "
              "('100001', '6901', '可乐', '瓶', 2, 3, '01', 'V1', 0), ('100002', '6902', '赠品杯', '个', 1, 0, '02', 'V2', 1)");
    db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '01', 50, 2, 100)");
    // The doubled quote stores the name O'Brien, which the card report tests use as a search
    // value.
    db().exec("INSERT INTO vip (bh, vipid, vipname, mobile) VALUES ('1', 'C001', 'O''Brien', '139'), "
              "('2', 'C002', '王五', '138')");
    // P1: 2 × 3 = 6 on the 10th, rung up by 1001.
    sale("P1", QDate(2026, 12, 10), 1, "1001", {{"100001", 2, 2, 3}});
    // P2: 1 × 3 + 1 × 0 = 3 on the 12th, by 1002, in warehouse 02 with card C001. The second line
    // is the free goods item with price 0.
    sale("P2", QDate(2026, 12, 12), 1, "1002", {{"100001", 1, 2, 3}, {"100002", 1, 1, 0}}, "02", "C001");
    // H1 is held (js 2) and U1 is still being rung up (js 0, stored as NULL), both on the 12th. P3
    // falls on the 13th, outside tenToTwelve.
    sale("H1", QDate(2026, 12, 12), 2, "1001", {{"100001", 5, 2, 3}});
    sale("U1", QDate(2026, 12, 12), 0, "1001", {{"100001", 7, 2, 3}});
    sale("P3", QDate(2026, 12, 13), 1, "1001", {{"100001", 9, 2, 3}});
  }

  // js 0: not yet paid (the till writes no js until then).
  void sale(const QString& dh, QDate day, int js, const QString& syyid, const QList<Line>& lines,
            const QString& ckid = "01", const QString& vipid = {}) {
    double total = 0;
    for (const Line& l : lines) {
      // Both the listed and the actual price are bound to l.sjsj, and both line totals are sl ×
      // sjsj.
      db().exec("INSERT INTO SaleDetail_temp (dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj) "
                "VALUES (:dh, :bm, :sl, :jj, :sj, :sj, :xj, :xj)",
                {{"dh", dh}, {"bm", l.bm}, {"sl", l.sl}, {"jj", l.jj}, {"sj", l.sjsj}, {"xj", l.sl * l.sjsj}});
      total += l.sl * l.sjsj;
    }
    // Receivable and received both equal the total, with 10 over tendered and 10 given back, so
    // received minus change is the total again. For P2: 13 − 10 = 3. xsdate is midnight of the day
    // and xstime is 23:59:59 of that day.
    db().exec("INSERT INTO SaleMaster_temp (dh, xsdate, xstime, syyid, ckid, vipid, js, yingshou, shishou, youhui, "
              "shoukuan, zhaohui, shuaka, vipxf, vipzc, jf) VALUES (:dh, :d, :t, :u, :ck, :vip, :js, :a, :a, 0, "
              ":paid, :change, 0, 0, 0, 0)",
              {{"dh", dh}, {"d", QDateTime(day, QTime(0, 0))}, {"t", QDateTime(day, QTime(23, 59, 59))},
               {"u", syyid}, {"ck", ckid}, {"vip", vipid.isEmpty() ? QVariant() : QVariant(vipid)},
               {"js", js == 0 ? QVariant() : QVariant(js)}, {"a", total}, {"paid", total + 10}, {"change", 10}});
  }

  RowSet run(const QueryDefinition& def, const DateRange& range, int condition = 0, const QString& op = "=",
             const QString& content = {}, const QHash<QString, QVariant>& values = {}) {
    QueryLogic q(db(), prompt, def);
    // EXPECT rather than ASSERT lets the test go on, and any prompt messages are printed on
    // failure.
    EXPECT_TRUE(q.refresh(range, condition, op, content, values)) << prompt.messages.join(u'|').toStdString();
    return q.rows();
  }

  const DateRange tenToTwelve{QDate(2026, 12, 10), QDate(2026, 12, 12)};
  const DateRange twelfth{QDate(2026, 12, 12), QDate(2026, 12, 12)};
};

// Paid sales up to and including the "to" day count; held and unfinished ones never do.
TEST_P(SalesAnalysisTest, OnlyPaidSalesOfTheDaysCount) {
  // Only P1 and P2 remain: P3 is after the 12th, and H1 and U1 are not paid.
  const RowSet stream = run(saleStreamHeads(SalesData::Current), tenToTwelve);
  EXPECT_EQ(column(stream, "dh"), QStringList({"P1", "P2"}));
  // The cashier's name beside the id, as the cashier summary shows it.
  EXPECT_EQ(column(stream, "username"), QStringList({"张三", "李四"}));

  const RowSet cashiers = run(cashierSummary(SalesData::Current), tenToTwelve);
  ASSERT_EQ(column(cashiers, "syyid"), QStringList({"1001", "1002"}));
  EXPECT_EQ(column(cashiers, "username"), QStringList({"张三", "李四"}));
  // Cashier 1001's receivable is P1's 6 alone, since its H1 and U1 are left out.
  EXPECT_EQ(num(cashiers.value(0, "yingshou")), 6);
  EXPECT_EQ(num(cashiers.value(1, "cash")), 3);  // received 13, change 10

  // For 100001: sold 2 × 3 + 1 × 3 = 9, cost 2 × 2 + 1 × 2 = 6, profit 3, margin 3 / 9.
  const RowSet goods = run(goodsSummary(SalesData::Current), tenToTwelve);
  ASSERT_EQ(column(goods, "bm"), QStringList({"100001", "100002"}));
  EXPECT_EQ(num(goods.value(0, "sl")), 3);  // 2 + 1: not the 5 held nor the 7 being rung up
  EXPECT_EQ(num(goods.value(0, "sjtot")), 9);
  EXPECT_EQ(num(goods.value(0, "jjtot")), 6);
  EXPECT_EQ(num(goods.value(0, "lrtot")), 3);
  EXPECT_NEAR(num(goods.value(0, "lrl")), 3.0 / 9, 1e-4);
  EXPECT_EQ(goods.value(0, "lbname").toString(), "饮料");

  // P2 appears twice because it has two lines.
  EXPECT_EQ(column(run(goodsSaleDetail(SalesData::Current), tenToTwelve), "dh"), QStringList({"P1", "P2", "P2"}));

  // With "历史" before any closing, nothing.
  for (const QueryDefinition& def : {saleStreamHeads(SalesData::History), cashierSummary(SalesData::History),
                                     goodsSummary(SalesData::History), goodsSaleDetail(SalesData::History)})
    EXPECT_TRUE(run(def, tenToTwelve).isEmpty());
}

// A price of 0 divides by 0.01 instead of failing.
TEST_P(SalesAnalysisTest, MarginOfAFreeLineUsesOneHundredth) {
  // 100001 in P2 earns (3 − 2) / 3. The free item's margin is (0 − 1) / 0.01 = −100.
  const RowSet lines = saleStreamLines(db(), SalesData::Current, "P2");
  ASSERT_EQ(column(lines, "bm"), QStringList({"100001", "100002"}));
  EXPECT_NEAR(num(lines.value(0, "lrl")), 1.0 / 3, 1e-4);
  EXPECT_NEAR(num(lines.value(1, "lrl")), (0 - 1) / 0.01, 1e-6);

  // Condition 2 with the barcode 6902 finds the free item's single line on the 12th.
  const RowSet detail = run(goodsSaleDetail(SalesData::Current), twelfth, 2, "=", "6902");
  ASSERT_EQ(detail.rowCount(), 1);
  EXPECT_NEAR(num(detail.value(0, "lrl")), -100, 1e-6);
  // Condition 1 with the goods code gives the same −100 margin in the summary.
  const RowSet goods = run(goodsSummary(SalesData::Current), twelfth, 1, "=", "100002");
  ASSERT_EQ(goods.rowCount(), 1);
  EXPECT_NEAR(num(goods.value(0, "lrl")), -100, 1e-6);
}

TEST_P(SalesAnalysisTest, ConditionsWarehouseAndPrice) {
  struct Case {
    const char* what;
    QueryDefinition def;
    int condition;
    const char* op;
    const char* content;
    QHash<QString, QVariant> values;
    QStringList bm;
  };
  // Expected results: vendor V2 is only 100002; category like 0% matches both items. Warehouse "
  // 02 " is trimmed and gives P2's two items, while 01 gives P1's 100001. Price >= 3 keeps the two
  // priced 100001 lines. tj = 1 is the free item. Lowercase p1 still finds P1's line. Text
  // containing quotes matches nothing.
  const Case cases[] = {
      {"goods by vendor", goodsSummary(SalesData::Current), 4, "=", "V2", {}, {"100002"}},
      {"goods by category", goodsSummary(SalesData::Current), 5, "like", "0%", {}, {"100001", "100002"}},
      {"goods of warehouse 02", goodsSummary(SalesData::Current), 0, "=", "", {{kWarehouseValue, " 02 "}}, {"100001", "100002"}},
      {"goods of warehouse 01", goodsSummary(SalesData::Current), 0, "=", "", {{kWarehouseValue, "01"}}, {"100001"}},
      {"lines at price 3", goodsSaleDetail(SalesData::Current), 5, ">=", "3", {}, {"100001", "100001"}},
      {"lines of special goods", goodsSaleDetail(SalesData::Current), 6, "=", "", {}, {"100002"}},
      {"lines by number", goodsSaleDetail(SalesData::Current), 4, "=", "p1", {}, {"100001"}},
      {"a quote is only text", goodsSaleDetail(SalesData::Current), 3, "=", "可乐' OR '1'='1", {}, {}},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE names the failing case in each assertion message.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(column(run(c.def, tenToTwelve, c.condition, c.op, c.content, c.values), "bm"), c.bm);
  }
  // Letters for "价格": a message, no statement.
  QueryLogic q(db(), prompt, goodsSaleDetail(SalesData::Current));
  // Condition 5 is price; letters are rejected before any statement runs, and the prompt shows the
  // message.
  EXPECT_FALSE(q.refresh(tenToTwelve, 5, "=", "abc"));
  EXPECT_EQ(prompt.messages.value(0), QStringLiteral("价格必须是数字"));
}

// With seeme on, the till's queries show the logged-in cashier's sales whatever is typed.
TEST_P(SalesAnalysisTest, SeemeRestrictsTheTillToItsCashier) {
  // Asks for cashier 1002's sales through kCashierValue.
  const QHash<QString, QVariant> other{{kCashierValue, "1002"}};
  // With SeeMe on, tillCashier pins the query to 1001 and ignores the requested 1002. The result
  // is P1, and goods quantity 2 comes from P1 alone.
  session.SeeMe = true;
  EXPECT_EQ(column(run(saleStreamHeads(SalesData::Current, tillCashier(session)), tenToTwelve, 0, "=", {}, other), "dh"),
            QStringList({"P1"}));
  EXPECT_EQ(column(run(cashierSummary(SalesData::Current, tillCashier(session)), tenToTwelve, 0, "=", {}, other), "syyid"),
            QStringList({"1001"}));
  const RowSet goods = run(tillGoodsSummary(tillCashier(session)), tenToTwelve, 0, "=", {}, other);
  ASSERT_EQ(column(goods, "bm"), QStringList({"100001"}));
  EXPECT_EQ(num(goods.value(0, "sl")), 2);

  // With SeeMe off, the requested cashier is honoured (P2). Without a value, both paid sales
  // return.
  session.SeeMe = false;
  EXPECT_EQ(column(run(saleStreamHeads(SalesData::Current, tillCashier(session)), tenToTwelve, 0, "=", {}, other), "dh"),
            QStringList({"P2"}));
  EXPECT_EQ(column(run(saleStreamHeads(SalesData::Current, tillCashier(session)), tenToTwelve), "dh"),
            QStringList({"P1", "P2"}));
  // Condition 3 with %杯% matches the name 赠品杯.
  EXPECT_EQ(column(run(tillGoodsSummary(tillCashier(session)), tenToTwelve, 3, "like", "%杯%"), "bm"),
            QStringList({"100002"}));
}

// Closing the 12th moves its paid sale only; the held and unfinished ones stay and keep the
// date open, and the held one can still be recalled.
TEST_P(SalesAnalysisTest, ClosingMovesPaidSalesOnly) {
  DailyClosing rj(session, prompt);
  RowSet dates = rj.openDates();
  // The three open dates are the 10th, 12th and 13th.
  ASSERT_EQ(dates.rowCount(), 3);
  EXPECT_EQ(Db::toDateTime(dates.value(1, "xsdate")).date(), QDate(2026, 12, 12));
  // The 12th, which also has H1 and U1, gets kStillOpen filled with 1 and 1. The 10th, with only
  // P1, gets no reason.
  EXPECT_EQ(DailyClosing::stillOpenReason(dates, 1), DailyClosing::kStillOpen.arg(1).arg(1));
  EXPECT_TRUE(DailyClosing::stillOpenReason(dates, 0).isEmpty());

  // close returns the number of sales moved: only P2.
  EXPECT_EQ(rj.close(QDate(2026, 12, 12)), 1);
  EXPECT_TRUE(prompt.messages.isEmpty());
  QSqlQuery closed = db().exec("SELECT dh FROM SaleMaster ORDER BY dh");
  EXPECT_EQ(column(RowSet::fromQuery(closed), "dh"), QStringList({"P2"}));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleDetail WHERE dh = 'P2'").toInt(), 2);
  // The detail lines move with the header and leave none behind in the temp table.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleDetail_temp WHERE dh = 'P2'").toInt(), 0);
  EXPECT_EQ(column(run(saleStreamHeads(SalesData::History), twelfth), "dh"), QStringList({"P2"}));
  EXPECT_TRUE(run(saleStreamHeads(SalesData::Current), twelfth).isEmpty());
  // The lines follow the header's table.
  EXPECT_EQ(saleStreamLines(db(), SalesData::History, "P2").rowCount(), 2);
  EXPECT_EQ(saleStreamLines(db(), SalesData::Current, "P2").rowCount(), 0);

  dates = rj.openDates();
  // The 12th stays listed with paid 0 because H1 and U1 are still open.
  ASSERT_EQ(column(dates, "paid"), QStringList({"1", "0", "1"}));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM rjjl").toInt(), 1);
  // One record holds the closing user, the clock's current time and the closed sales date.
  const auto rec = db().first("SELECT rj_id, rj_time, sale_date FROM rjjl");
  EXPECT_EQ(rec->value(0).toString(), "1001");
  EXPECT_EQ(Db::toDateTime(rec->value(1)), clock.now());
  EXPECT_EQ(Db::toDateTime(rec->value(2)).date(), QDate(2026, 12, 12));

  session.CurrentUserId = "1001";
  // The held sale H1 can still be recalled at the till after the closing.
  SaleLogic till(session, prompt);
  const QList<HeldSale> held = till.heldSales();
  ASSERT_EQ(held.size(), 1);
  EXPECT_EQ(held[0].dh, "H1");
  EXPECT_EQ(till.heldLines("H1").rowCount(), 1);

  // Again: nothing paid left, nothing recorded.
  prompt.clear();
  // A second close finds no paid sale, shows kNoPaidSales with the date, and writes no record.
  EXPECT_EQ(rj.close(QDate(2026, 12, 12)), 0);
  EXPECT_EQ(prompt.messages, QStringList{DailyClosing::kNoPaidSales.arg("2026-12-12")});
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM rjjl").toInt(), 1);
  prompt.clear();
  // An invalid date gives kNothingToClose and returns 0.
  EXPECT_EQ(rj.close(QDate()), 0);
  EXPECT_EQ(prompt.messages, QStringList{DailyClosing::kNothingToClose});
}

// A sale uploaded later for a closed date reopens it; closing again moves that sale.
TEST_P(SalesAnalysisTest, LateUploadReopensAClosedDate) {
  DailyClosing rj(session, prompt);
  ASSERT_EQ(rj.close(QDate(2026, 12, 10)), 1);
  // After the 10th is closed, only the 12th and 13th remain open.
  EXPECT_EQ(rj.openDates().rowCount(), 2);
  // L1 is a paid sale for the already closed 10th, which makes that date open again.
  sale("L1", QDate(2026, 12, 10), 1, "1002", {{"100001", 1, 2, 3}});
  EXPECT_EQ(rj.openDates().rowCount(), 3);
  ASSERT_EQ(rj.close(QDate(2026, 12, 10)), 1);
  // The 10th's history now holds both P1 and L1, and each closing wrote its own record.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleMaster WHERE xsdate < :d", {{"d", QDateTime(QDate(2026, 12, 11), QTime(0, 0))}}).toInt(), 2);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM rjjl").toInt(), 2);

  // The records window: by sales date, in the order of closing.
  db().exec("INSERT INTO rjjl (rj_time, rj_id, sale_date) VALUES (:t, '1002', :d)",
            {{"t", clock.now()}, {"d", QDateTime(QDate(2026, 11, 30), QTime(0, 0))}});
  // The 30 November record by 1002 falls outside the range, leaving the two records by 1001.
  const RowSet recs = run(DailyClosing::records(), DateRange(QDate(2026, 12, 1), QDate(2026, 12, 10)));
  EXPECT_EQ(column(recs, "username"), QStringList({"张三", "张三"}));
}

// Two closings of one date at once: each sale moves once, one record, stock untouched.
TEST_P(SalesAnalysisTest, TwoClosingsAtOnceMoveEachSaleOnce) {
  // 40 more paid sales on the 12th with two lines each; with P2 that makes 41 sales and 82 lines
  // to move.
  for (int i = 0; i < 40; ++i)
    sale(QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0')), QDate(2026, 12, 12), 1, "1001", {{"100001", 1, 2, 3}, {"100002", 2, 1, 0}});
  // Stock movements and quantities are captured so the test can check that closing does not touch
  // them.
  const int stockRows = db().scalar("SELECT COUNT(*) FROM spjcjl").toInt();
  const double kcsl = num(db().scalar("SELECT SUM(kcsl) FROM stock"));
  std::atomic<int> moved{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> closers;
  for (int i = 0; i < 2; ++i)
    closers.emplace_back([&, i] {
      // Each thread has its own Session, ScriptedPrompt and named connection, since a Qt SQL
      // connection is used from the thread that created it.
      Session s(clock);
      s.CurrentUserId = "1001";
      s.con1 = scratch->connectAgain(QStringLiteral("closer%1").arg(i));
      ScriptedPrompt p;
      DailyClosing rj(s, p);
      const int n = rj.close(QDate(2026, 12, 12));
      // A negative count marks a failed closing. The successful counts of both threads must add up
      // to 41.
      if (n < 0) ++failures;
      else moved += n;
    });
  for (auto& t : closers) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(moved.load(), 41);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleMaster").toInt(), 41);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleDetail").toInt(), 82);
  // A single record shows that the two closings did not both record the date.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM rjjl").toInt(), 1);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl").toInt(), stockRows);
  EXPECT_EQ(num(db().scalar("SELECT SUM(kcsl) FROM stock")), kcsl);
}

// A card used today shows in the card reports only once the day is closed.
TEST_P(SalesAnalysisTest, CardReportsReadClosedSalesOnly) {
  const DateRange today{QDate(2026, 12, 12), QDate(2026, 12, 12)};
  // The card reports read only closed sales, so a sale still open on the 12th shows nothing.
  EXPECT_TRUE(run(cardSpendingDetail(), today, 1, "=", "C001").isEmpty());
  EXPECT_TRUE(run(cardSpendingRanking(), today).isEmpty());
  DailyClosing rj(session, prompt);
  ASSERT_EQ(rj.close(QDate(2026, 12, 12)), 1);
  // P4 is a card-less sale of 4 × 3 = 12, added after the first closing; the second closing moves
  // it.
  sale("P4", QDate(2026, 12, 12), 1, "1001", {{"100001", 4, 2, 3}});
  ASSERT_EQ(rj.close(QDate(2026, 12, 12)), 1);

  // Condition 1 with card C001 returns P2's two lines.
  EXPECT_EQ(column(run(cardSpendingDetail(), today, 1, "=", "C001"), "bm"), QStringList({"100001", "100002"}));
  // The holder's name with a quote is only a value.
  const RowSet byName = run(cardSpendingSummary(), today, 2, "=", "O'Brien");
  ASSERT_EQ(column(byName, "bm"), QStringList({"100001", "100002"}));
  EXPECT_EQ(column(byName, "vipid"), QStringList({"C001", "C001"}));
  EXPECT_EQ(column(run(cardSpendingSummary(), today, 3, "=", "139"), "bm"), QStringList({"100001", "100002"}));
  // Condition 3 matches the mobile 139, and condition 0 matches the card's bh, 1.
  EXPECT_EQ(column(run(cardSpendingDetail(), today, 0, "=", "1"), "bm"), QStringList({"100001", "100002"}));
  // Empty content, and a card with no sales, both return nothing.
  EXPECT_TRUE(run(cardSpendingDetail(), today, 1, "=", "").isEmpty());
  EXPECT_TRUE(run(cardSpendingDetail(), today, 1, "=", "C002").isEmpty());

  // The sale without a card ranks by its amount like any card.
  const RowSet ranking = run(cardSpendingRanking(), today);
  ASSERT_EQ(ranking.rowCount(), 2);
  EXPECT_TRUE(ranking.value(0, "vipid").toString().isEmpty());
  EXPECT_EQ(num(ranking.value(0, "sjxj")), 12);
  EXPECT_EQ(ranking.value(1, "vipid").toString(), "C001");
  EXPECT_EQ(ranking.value(1, "vipname").toString(), "O'Brien");
  EXPECT_EQ(num(ranking.value(1, "sjxj")), 3);
}

TEST_P(SalesAnalysisTest, ConversionLogShowsEveryConversion) {
  // Three C002 conversions on the 1st of October, November and December, with points before
  // conversion of 300, 200 and 100.
  for (int i = 0; i < 3; ++i)
    db().exec("INSERT INTO jfzjejl (vipid, zhdate, zhtime, userid, zhjf, zhje, yuanjf) VALUES ('C002', :d, :d, '1001', 100, 1, :y)",
              {{"d", QDateTime(QDate(2026, 10 + i, 1), QTime(8, 0))}, {"y", 300 - 100 * i}});
  // A conversion for a card missing from vip and without zhtime still has to be listed.
  db().exec("INSERT INTO jfzjejl (vipid, zhdate, userid, zhjf, zhje, yuanjf) VALUES ('GONE', :d, '1001', 50, 1, 50)",
            {{"d", QDateTime(QDate(2026, 12, 2), QTime(8, 0))}});
  // An empty DateRange lists every conversion.
  const RowSet log = run(conversionLog(), DateRange());
  EXPECT_EQ(column(log, "vipid"), QStringList({"C002", "C002", "C002", "GONE"}));
  // The missing card yields an empty name but keeps its row.
  EXPECT_EQ(column(log, "vipname"), QStringList({"王五", "王五", "王五", ""}));
  // The first row is the October conversion, so the rows run oldest first.
  EXPECT_EQ(column(log, "yuanjf").first().toDouble(), 300);
}

KELVO_DB_TEST(SalesAnalysisTest);
