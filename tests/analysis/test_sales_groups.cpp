/*
 * Tests the sales group report, its detail, the daily report and the hourly chart against a
 * fixture of open sales in the _temp tables and one closed sale in the history tables. sale() and
 * line() pick the table by suffix, with "_temp" for open sales and "" for history. groups()
 * flattens each row to id/name:quantity/sales/profit/margin so whole results compare as strings.
 * The date range covers the 11th and 12th, so the history switch alone decides whether H1 is
 * counted.
 */
#include "analysis/SalesGroups.h"
#include "support/DbFixture.h"

using namespace kelvo;
using kelvo::test::DbTest;

// Paid open sales of 2026-12-12 in warehouse 01 (S1 09:15, S2 09:50, S4 14:02, S5 in 02 at
// 14:40), a held one (S3, js 0) and a closed one of 12-11 (H1, history tables).
class SalesGroupsTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    db().exec("INSERT INTO usertable (userid, username) VALUES ('0001', '张三')");
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('01', '一号仓'), ('02', '二号仓')");
    db().exec("INSERT INTO lbzl (lbid, lbname) VALUES ('01', '饮料')");
    db().exec("INSERT INTO spzl (bm, tm, pm, dw, lbid, cg) VALUES ('100001', '6901', '可乐', '瓶', '01', '老王'), "
              "('100002', '6902', '茶', '盒', '01', NULL)");
    sale("S1", "_temp", 12, QTime(9, 15), "01", 1, 10);
    line("S1", "_temp", "100001", 2, 2, 7, "0001");
    sale("S2", "_temp", 12, QTime(9, 50), "01", 1, 5);
    // A typed null string, so yyyid is stored as NULL rather than as an empty string.
    line("S2", "_temp", "100002", 1, 3, 5, QVariant(QMetaType(QMetaType::QString)));  // no salesperson
    sale("S3", "_temp", 12, QTime(10, 0), "01", 0, 99);
    line("S3", "_temp", "100002", 9, 3, 99, "");
    sale("S4", "_temp", 12, QTime(14, 2), "01", 1, 3);
    line("S4", "_temp", "100002", 1, 3, 3, "");  // empty salesperson
    sale("S5", "_temp", 12, QTime(14, 40), "02", 1, 7);
    line("S5", "_temp", "100001", 2, 2, 7, "0001");
    // A negative line on S5 cancels its sale: quantity 0 and amount 0 net in warehouse 02.
    line("S5", "_temp", "100001", -2, 2, -7, "0001");
    sale("H1", "", 11, QTime(20, 0), "01", 1, 4);
    line("H1", "", "100001", 1, 2, 4, "0001");
  }
  void sale(const QString& dh, const QString& suffix, int day, QTime t, const QString& ckid, int js, double shishou) {
    db().exec(QStringLiteral("INSERT INTO SaleMaster%1 (dh, xsdate, xstime, ckid, js, yingshou, shishou, youhui, "
                             "shoukuan, zhaohui) VALUES (:dh, :d, :t, :ck, :js, :ss, :ss2, 0, :ss3, 0)")
                  .arg(suffix),
              {{"dh", dh}, {"d", QDateTime(QDate(2026, 12, day), QTime(0, 0))}, {"t", QDateTime(QDate(2026, 12, day), t)},
               {"ck", ckid}, {"js", js}, {"ss", shishou}, {"ss2", shishou}, {"ss3", shishou}});
  }
  void line(const QString& dh, const QString& suffix, const QString& bm, double sl, double jj, double sjxj,
            const QVariant& yyy) {
    db().exec(QStringLiteral("INSERT INTO SaleDetail%1 (dh, bm, sl, jj, sjxj, yyyid) VALUES (:dh, :bm, :sl, :jj, :x, :y)")
                  .arg(suffix),
              {{"dh", dh}, {"bm", bm}, {"sl", sl}, {"jj", jj}, {"x", sjxj}, {"y", yyy}});
  }
  QStringList groups(SalesGroup g, bool history = false) {
    QueryLogic q(db(), prompt, salesGroups());
    // Condition 0 with no operator or content; only the values choose the group kind and the
    // history tables.
    EXPECT_TRUE(q.refresh(days, 0, {}, {}, {{kGroupKindValue, int(g)}, {kHistoryValue, history}}));
    QStringList out;
    for (int r = 0; r < q.rows().rowCount(); ++r)
      out << q.rows().value(r, "id").toString() + "/" + q.rows().value(r, "name").toString() + ":" +
                 Money::fromVariant(q.rows().value(r, "sumsl")).toString(0) + "/" +
                 Money::fromVariant(q.rows().value(r, "sumsjxj")).toString(0) + "/" +
                 Money::fromVariant(q.rows().value(r, "sumlr")).toString(0) + "/" +
                 Money::fromVariant(q.rows().value(r, "lrl")).toString(2);
    return out;
  }
  QStringList detail(SalesGroup g, const QVariant& id) {
    QueryLogic q(db(), prompt, salesGroupDetail());
    EXPECT_TRUE(q.refresh(days, 0, {}, {}, {{kGroupKindValue, int(g)}, {kGroupIdValue, id}}));
    QStringList out;
    for (int r = 0; r < q.rows().rowCount(); ++r)
      out << q.rows().value(r, "bm").toString() + "@" + q.rows().value(r, "ckid").toString() + ":" +
                 Money::fromVariant(q.rows().value(r, "sl")).toString(0);
    return out;
  }
  DateRange days{QDate(2026, 12, 11), QDate(2026, 12, 12)};
};

TEST_P(SalesGroupsTest, GroupsCountPaidSalesAndAnEmptyKeyGroupHasItsDetail) {
  // Lines without a salesperson (NULL or empty) make one group; S3 is held.
  const QStringList by = groups(SalesGroup::Salesperson);
  ASSERT_EQ(by.size(), 2);
  // S2 and S4 (quantity 1 + 1, sales 5 + 3, cost 3 + 3) give 2/8/2 with margin 2/8 = 0.25. S3 is
  // left out because it is held.
  EXPECT_TRUE(by[0].startsWith("/:2/8/2/0.25")) << by[0].toStdString();
  // S1 (2, 7, cost 4) plus S5 netting zero gives 2/7/3, margin 3/7 ≈ 0.43.
  EXPECT_EQ(by[1], "0001/张三:2/7/3/0.43");
  // The empty-key group's detail merges S2 and S4 into one row per goods code and warehouse.
  EXPECT_EQ(detail(SalesGroup::Salesperson, QString()), QStringList{"100002@01:2"});
  // S5's sale and its return net to 0 in warehouse 02, and that row is still listed.
  EXPECT_EQ(detail(SalesGroup::Salesperson, "0001"), (QStringList{"100001@01:2", "100001@02:0"}));
  // An id containing quotes matches no salesperson.
  EXPECT_EQ(detail(SalesGroup::Salesperson, "0001' OR '1'='1"), QStringList());

  // Warehouse 02 sold and took back: nothing sold, the margin is divided by 0.01.
  EXPECT_EQ(groups(SalesGroup::Warehouse), (QStringList{"01/一号仓:4/15/5/0.33", "02/二号仓:0/0/0/0.00"}));
  EXPECT_EQ(groups(SalesGroup::Category), QStringList{"01/饮料:4/15/5/0.33"});
  // Buyer 老王 covers 100001, and 100002 has a NULL buyer, giving two groups.
  const QStringList buyers = groups(SalesGroup::Buyer);
  ASSERT_EQ(buyers.size(), 2);
  EXPECT_EQ(detail(SalesGroup::Buyer, QVariant()), QStringList{"100002@01:2"});
  // From history only H1 is counted: quantity 1, sales 4, cost 2, profit 2, margin 0.50.
  EXPECT_EQ(groups(SalesGroup::Salesperson, true), QStringList{"0001/张三:1/4/2/0.50"});
  EXPECT_EQ(prompt.dbErrors, QStringList());
}

TEST_P(SalesGroupsTest, DailyReportPerDateAndWarehouse) {
  QueryLogic q(db(), prompt, salesDailyReport());
  // An empty warehouse gives one row for the 12th: 10 + 5 + 3 + 7 = 25, with S3 left out.
  ASSERT_TRUE(q.refresh(days, 0, {}, {}, {{kWarehouseValue, ""}}));
  ASSERT_EQ(q.rows().rowCount(), 1);
  EXPECT_EQ(Money::fromVariant(q.rows().value(0, "shishou")).toString(0), "25");
  // The value " 02 " is trimmed, leaving S5's 7.
  ASSERT_TRUE(q.refresh(days, 0, {}, {}, {{kWarehouseValue, " 02 "}}));
  EXPECT_EQ(Money::fromVariant(q.rows().value(0, "shishou")).toString(0), "7");
  // A warehouse value containing quotes is taken as plain text and matches nothing.
  ASSERT_TRUE(q.refresh(days, 0, {}, {}, {{kWarehouseValue, "0' OR '1'='1"}}));
  EXPECT_EQ(q.rows().rowCount(), 0);
  ASSERT_TRUE(q.refresh(days, 0, {}, {}, {{kHistoryValue, true}}));
  ASSERT_EQ(q.rows().rowCount(), 1);
  // The history tables hold only H1, dated the 11th.
  EXPECT_EQ(Db::toDateTime(q.rows().value(0, "xsdate")).date(), QDate(2026, 12, 11));
}

TEST_P(SalesGroupsTest, HourlyChartCountsSalesPerHour) {
  auto bars = [&](const QString& branch) {
    QStringList out;
    for (const HourSales& h : hourlySales(db(), SalesData::Current, DateRange(QDate(2026, 12, 12), QDate(2026, 12, 12)),
                                          branch))
      out << QStringLiteral("%1:%2/%3").arg(h.hour).arg(h.count).arg(h.amount.toString(0));
    return out;
  };
  // Hour 9 has S1 + S2 = 15, and hour 14 has S4 + S5 = 10. The held S3 at 10:00 is not counted.
  EXPECT_EQ(bars({}), (QStringList{"9:2/15", "14:2/10"}));
  // In branch 01 only S4 remains at 14:00.
  EXPECT_EQ(bars("01"), (QStringList{"9:2/15", "14:1/3"}));
  EXPECT_EQ(bars("x' OR '1'='1"), QStringList());
}

KELVO_DB_TEST(SalesGroupsTest);
