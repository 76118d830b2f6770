#include <algorithm>

#include "bills/StockQuery.h"
#include "foundation/SysPara.h"
#include "foundation/Transaction.h"
#include "foundation/schema/Schema.h"
#include "support/DbFixture.h"

using namespace kelvo;
using kelvo::test::DbTest;

// Four goods and a stock row without goods in three of four warehouses:
//   100001 可乐    01: 10 @ 2.5   02: 4 @ 3   03: 6 @ 2.5   limits 15 / 5
//   100002 雪碧    01: 5 @ 1  (not kept in stock)          limits 2 / 1
//   100003 O'Brien茶 01: 0 @ 4                             limits 0 / 10
//   100004 牛奶    02: 150 @ 2                             limits 100 / 10
//   999999 (no goods row) 01: 3 @ 1
class StockQueryTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    db().exec("INSERT INTO ckzl (ckid, ckname, upsl, downsl, upje, downje) VALUES "
              "('01', '一号仓', 1000, 10, 5000, 100), ('02', '二号仓', 500, 5, 2000, 50), "
              "('03', '三号仓', 100, 1, 800, 10), ('04', '空仓', 10, 1, 100, 1)");
    db().exec("INSERT INTO spzl (bm, tm, pm, dw, guige, jj, sj, vid, lbid, cg, nokc, sx, xx) VALUES "
              "('100001', '6901', '可乐', '瓶', '500ml', 2.4, 3.5, 'V01', '01', '老王', 0, 15, 5), "
              "('100002', '6902', '雪碧', '瓶', '500ml', 0.9, 2, 'V01', '01', '老王', 1, 2, 1), "
              "('100003', '6903', 'O''Brien茶', '盒', '', 3.8, 6, 'V02', '02', '小李', 0, 0, 10), "
              "('100004', '6904', '牛奶', '袋', '', 1.9, 3, 'V01', '01', '小李', 0, 100, 10)");
    db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES "
              "('100001', '01', 10, 2.5, 25), ('100001', '02', 4, 3, 12), ('100001', '03', 6, 2.5, 15), "
              "('100002', '01', 5, 1, 5), ('100003', '01', 0, 4, 0), ('100004', '02', 150, 2, 300), "
              "('999999', '01', 3, 1, 3)");
  }
  // "bm@cbj" of every row, sorted.
  static QStringList keys(const RowSet& rows) {
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
      out << rows.value(r, "bm").toString() + u'@' + QString::number(rows.value(r, "cbj").toDouble());
    std::sort(out.begin(), out.end());
    return out;
  }
  static int rowOf(const RowSet& rows, const QString& bm, double cbj) {
    for (int r = 0; r < rows.rowCount(); ++r)
      if (rows.value(r, "bm").toString() == bm && rows.value(r, "cbj").toDouble() == cbj) return r;
    return -1;
  }
};

TEST_P(StockQueryTest, AllWarehousesSumPerGoodsAndCostPriceWithoutNotKeptGoods) {
  StockReport report(db(), prompt);
  ASSERT_TRUE(report.find({}));
  const RowSet& rows = report.rows();
  EXPECT_EQ(rows.columns(), QStringList({"bm", "tm", "pm", "dw", "guige", "kcsl", "cbj", "jj", "xj", "vid", "lbid",
                                         "sj", "sjxj"}));
  // 可乐 at two cost prices gives two rows; 雪碧 (nokc) and the row without goods are left out.
  EXPECT_EQ(keys(rows), QStringList({"100001@2.5", "100001@3", "100003@4", "100004@2"}));
  const int cheap = rowOf(rows, "100001", 2.5);
  EXPECT_DOUBLE_EQ(rows.value(cheap, "kcsl").toDouble(), 16);
  EXPECT_DOUBLE_EQ(rows.value(cheap, "xj").toDouble(), 40);
  EXPECT_DOUBLE_EQ(rows.value(cheap, "sjxj").toDouble(), 56);
  EXPECT_EQ(rows.value(cheap, "pm").toString(), "可乐");
  EXPECT_DOUBLE_EQ(rows.value(rowOf(rows, "100001", 3), "xj").toDouble(), 12);
  EXPECT_TRUE(prompt.dbErrors.isEmpty());
}

TEST_P(StockQueryTest, ConditionsOperatorsAndWarehouses) {
  struct Case {
    const char* ckid;
    int condition;
    const char* op;
    const char* content;
    QStringList expected;
  };
  const QList<Case> cases{
      {"01", 0, "like", "ignored", {"100001@2.5", "100003@4"}},
      {"02", 0, "=", "", {"100001@3", "100004@2"}},
      {"01", 1, "=", "100001", {"100001@2.5"}},
      {"01", 1, ">", "100001", {"100003@4"}},
      {"01", 2, "like", "690%", {"100001@2.5", "100003@4"}},
      {"01", 3, "like", "%'%", {"100003@4"}},        // the person's own wildcards, a quote in the content
      {"01", 3, "=", "O'Brien茶", {"100003@4"}},
      {"01", 3, "=", "o'brien茶", {"100003@4"}},      // without case
      {"01", 4, ">", "5", {"100001@2.5"}},
      {"01", 4, "<=", " 0 ", {"100003@4"}},
      {"01", 5, "<>", "V01", {"100003@4"}},
      {"01", 6, ">=", "02", {"100003@4"}},
      {"01", 7, "=", "老王", {"100001@2.5"}},
      {"03", 4, "=", "6", {"100001@2.5"}},
      {"", 4, ">", "0", {"100001@2.5", "100001@3", "100004@2"}},  // HAVING on the sum
      {"", 4, "<", "5", {"100001@3", "100003@4"}},
      {"", 4, ">=", "16", {"100001@2.5", "100004@2"}},
      {"", 1, "like", "10000%", {"100001@2.5", "100001@3", "100003@4", "100004@2"}},
      {"", 3, "like", "可%", {"100001@2.5", "100001@3"}},
      {"", 5, "=", "v02", {"100003@4"}},
      {"09", 0, "=", "", {}},                          // no such warehouse: empty, no message
      {"01' OR '1'='1", 0, "=", "", {}},               // the warehouse is a value
      {"", 3, "=", "x' OR '1'='1", {}},
  };
  StockReport report(db(), prompt);
  for (const Case& c : cases) {
    ASSERT_TRUE(report.find({QString::fromUtf8(c.ckid), c.condition, c.op, QString::fromUtf8(c.content)}))
        << c.ckid << " " << c.condition << " " << c.op << " " << prompt.dbErrors.join(u'|').toStdString();
    EXPECT_EQ(keys(report.rows()), c.expected) << c.ckid << " " << c.condition << " " << c.op << " " << c.content;
  }
  EXPECT_TRUE(prompt.dbErrors.isEmpty());
}

TEST_P(StockQueryTest, RefusalsKeepTheRowsAndSayWhy) {
  struct Case {
    StockDesk desk;
    StockFind find;
    QString message;
  };
  const QList<Case> cases{
      {StockDesk::BackOffice, {"", 4, ">", "abc"}, stockmsg::kQuantityNotNumber},
      {StockDesk::BackOffice, {"01", 4, "=", ""}, stockmsg::kQuantityNotNumber},
      {StockDesk::BackOffice, {"01", 4, "like", "1%"}, stockmsg::kQuantityLike},
      {StockDesk::BackOffice, {"", 1, "= '1' OR 1=1 --", "x"}, stockmsg::kNoOperator},
      {StockDesk::BackOffice, {"", 8, "=", "x"}, stockmsg::kNoOperator},
      {StockDesk::FrontDesk, {"", 1, "", "6901"}, stockmsg::kNoOperator},  // the till presets none
      {StockDesk::FrontDesk, {"", 2, ">=", "1"}, stockmsg::kNoOperator},   // not in the till's list
      {StockDesk::FrontDesk, {"01", 4, ">", "lots"}, stockmsg::kQuantityNotNumber},
  };
  for (const Case& c : cases) {
    StockReport report(db(), prompt, c.desk);
    ASSERT_TRUE(report.find({}));
    const int before = report.rows().rowCount();
    prompt.clear();
    EXPECT_FALSE(report.find(c.find)) << c.find.op.toStdString();
    EXPECT_EQ(prompt.dbErrors, QStringList{c.message}) << c.find.op.toStdString();
    EXPECT_EQ(report.rows().rowCount(), before);
  }
  // A statement the database fails reaches the database error box, not the caller.
  StockReport report(db(), prompt);
  db().exec("DROP TABLE stock");
  prompt.clear();
  EXPECT_FALSE(report.find({}));
  EXPECT_EQ(prompt.dbErrors.size(), 1);
}

TEST_P(StockQueryTest, FrontDeskCopyKeepsEveryGoodsAndItsOwnLists) {
  StockReport report(db(), prompt, StockDesk::FrontDesk);
  ASSERT_TRUE(report.find({}));
  EXPECT_EQ(report.rows().columns(),
            QStringList({"bm", "tm", "pm", "dw", "guige", "sj", "kcsl", "cbj", "jj", "xj"}));
  EXPECT_EQ(keys(report.rows()),
            QStringList({"100001@2.5", "100001@3", "100002@1", "100003@4", "100004@2", "999999@1"}));
  // The stock row without goods shows with empty goods columns.
  const int orphan = rowOf(report.rows(), "999999", 1);
  EXPECT_TRUE(report.rows().value(orphan, "pm").isNull());

  struct Case {
    const char* ckid;
    int condition;
    const char* op;
    const char* content;
    QStringList expected;
  };
  const QList<Case> cases{
      {"01", 0, "", "", {"100001@2.5", "100002@1", "100003@4", "999999@1"}},
      {"01", 1, "=", "6902", {"100002@1"}},          // 商品条码
      {"01", 2, "=", "100002", {"100002@1"}},        // 商品编码
      {"", 3, "like", "%碧", {"100002@1"}},          // 商品名称
      {"01", 4, ">", "4", {"100001@2.5", "100002@1"}},
      {"", 4, "<>", "16", {"100001@3", "100002@1", "100003@4", "100004@2", "999999@1"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(report.find({QString::fromUtf8(c.ckid), c.condition, c.op, QString::fromUtf8(c.content)}))
        << c.condition << " " << prompt.dbErrors.join(u'|').toStdString();
    EXPECT_EQ(keys(report.rows()), c.expected) << c.ckid << " " << c.condition << " " << c.op;
  }
  ASSERT_TRUE(report.find({"01", 0, "", ""}));
  EXPECT_EQ(report.rows().columns(),
            QStringList({"bm", "tm", "pm", "dw", "guige", "sj", "kcsl", "cbj", "jj", "xj", "vid", "lbid"}));
}

TEST_P(StockQueryTest, AlarmAboveAndBelowTheGoodsLimits) {
  struct Case {
    const char* ckid;
    StockLimit limit;
    QStringList expected;
  };
  const QList<Case> cases{
      {"01", StockLimit::Upper, {"100002@1"}},  // not-kept goods count here; limit 0 with 0 stock does not
      {"", StockLimit::Upper, {"100001@2.5", "100002@1", "100004@2"}},
      {"01", StockLimit::Lower, {"100003@4"}},
      {"02", StockLimit::Lower, {"100001@3"}},
      {"", StockLimit::Lower, {"100001@3", "100003@4"}},
  };
  for (const Case& c : cases) {
    const RowSet rows = stockAlarm(db(), QString::fromUtf8(c.ckid), c.limit);
    EXPECT_EQ(keys(rows), c.expected) << c.ckid << " " << int(c.limit);
    EXPECT_EQ(rows.columns(), QStringList({"bm", "tm", "pm", "dw", "guige", "sx", "xx", "vid", "kcsl", "cbj", "jj",
                                           "xj", "lbid"}));
  }
  const RowSet all = stockAlarm(db(), {}, StockLimit::Upper);
  EXPECT_DOUBLE_EQ(all.value(rowOf(all, "100001", 2.5), "kcsl").toDouble(), 16);
}

TEST_P(StockQueryTest, DetailListsTheGoodsPerWarehouse) {
  const RowSet three = stockDetail(db(), "100001");
  EXPECT_EQ(three.columns(), QStringList({"ckid", "ckname", "kcsl"}));
  ASSERT_EQ(three.rowCount(), 3);
  QStringList got;
  for (int r = 0; r < three.rowCount(); ++r)
    got << three.value(r, "ckid").toString() + u':' + three.value(r, "ckname").toString() + u':' +
               QString::number(three.value(r, "kcsl").toDouble());
  EXPECT_EQ(got, QStringList({"01:一号仓:10", "02:二号仓:4", "03:三号仓:6"}));
  EXPECT_TRUE(stockDetail(db(), "100009").isEmpty());
  EXPECT_TRUE(stockDetail(db(), "").isEmpty());
}

TEST_P(StockQueryTest, ReminderRowsPerWarehouse) {
  const RowSet rows = kctx(db());
  EXPECT_EQ(rows.columns(), QStringList({"ckid", "ckname", "upsl", "downsl", "kcsl", "upje", "downje", "kcje"}));
  QStringList got;
  for (int r = 0; r < rows.rowCount(); ++r)
    got << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
               .arg(rows.value(r, "ckid").toString(), rows.value(r, "ckname").toString())
               .arg(rows.value(r, "upsl").toDouble())
               .arg(rows.value(r, "downsl").toDouble())
               .arg(rows.value(r, "kcsl").toDouble())
               .arg(rows.value(r, "upje").toDouble())
               .arg(rows.value(r, "kcje").toDouble());
  // The stock row without goods still counts in its warehouse; the empty warehouse shows zeros.
  EXPECT_EQ(got, QStringList({"01 一号仓 1000 10 18 5000 33", "02 二号仓 500 5 154 2000 312",
                              "03 三号仓 100 1 6 800 15", "04 空仓 10 1 0 100 0"}));
}

TEST_P(StockQueryTest, ReminderShowsOnlyWhenTheParameterIsTrue) {
  EXPECT_FALSE(stockReminderWanted(db()));  // no row
  const QList<QPair<QString, bool>> cases{{"-1", true}, {"1", true}, {"0", false}, {"", false}, {"yes", false}};
  for (const auto& [value, wanted] : cases) {
    SetSysPara(db(), "kctx", value, QStringLiteral("库存提醒"));
    EXPECT_EQ(stockReminderWanted(db()), wanted) << value.toStdString();
  }
}

// Read page by page (one goods code at a time here) or on demand by key (two rows a block,
// read from both ends), the report holds exactly the rows of the one-piece read, for both
// forms and with conditions; the on-demand count and sums are the whole read's.
TEST_P(StockQueryTest, PagedReadingGivesTheSameRows) {
  const QList<StockFind> finds{
      {},
      {"01", 0, "=", ""},
      {"", 4, ">", "0"},
      {"", 3, "like", "%乐%"},
      {"02", 1, ">=", "100001"},
  };
  for (const StockFind& f : finds) {
    StockReport whole(db(), prompt);
    ASSERT_TRUE(whole.find(f));
    StockReport paged(db(), prompt);
    ASSERT_TRUE(paged.find(f, 1));
    int pages = 1;
    while (paged.hasMore()) {
      paged.fetchMore(1);
      ++pages;
    }
    EXPECT_EQ(keys(paged.rows()), keys(whole.rows())) << f.ckid.toStdString() << " " << f.condition;
    EXPECT_EQ(paged.rows().columns(), whole.rows().columns());
    EXPECT_GT(pages, 1);

    StockReport keyed(db(), prompt);
    keyed.shown().setBlockRows(2);
    ASSERT_TRUE(keyed.open(f));
    KeyedList& list = keyed.shown();
    ASSERT_EQ(list.count(), whole.rows().rowCount());
    RowSet read(list.columns(), {});
    for (int r = list.count() - 1; r >= 0; --r) read.append(*list.row(r));
    EXPECT_EQ(keys(read), keys(whole.rows())) << f.ckid.toStdString() << " " << f.condition;
    EXPECT_EQ(list.columns(), whole.rows().columns());
    double kcsl = 0, xj = 0;
    for (int r = 0; r < whole.rows().rowCount(); ++r) {
      kcsl += whole.rows().value(r, "kcsl").toDouble();
      xj += whole.rows().value(r, "xj").toDouble();
    }
    EXPECT_NEAR(list.sum("kcsl"), kcsl, 1e-9);
    EXPECT_NEAR(list.sum("xj"), xj, 1e-9);
  }
  // The rest at once.
  StockReport rest(db(), prompt);
  ASSERT_TRUE(rest.find({}, 1));
  rest.fetchMore(-1);
  EXPECT_FALSE(rest.hasMore());
  EXPECT_EQ(keys(rest.rows()), QStringList({"100001@2.5", "100001@3", "100003@4", "100004@2"}));
  EXPECT_TRUE(prompt.dbErrors.isEmpty());
}

// A database of version 8: the report's index held the quantity, so on PostgreSQL every
// change of a quantity rewrote every index of the stock. After the upgrade the report shows
// the same rows and a change of quantities touches no index there.
TEST_P(StockQueryTest, TheUpgradeTakesTheQuantityOutOfTheReportsIndexAndTheReportStaysTheSame) {
  const bool pg = GetParam() == Engine::PostgreSQL;
  db().exec("DROP INDEX ix_stock_bm_cbj");
  db().exec("CREATE INDEX ix_stock_bm_cbj ON stock (bm, cbj, kcsl)");
  if (pg) db().exec("ALTER TABLE stock RESET (fillfactor)");
  db().exec("DELETE FROM schema_version");
  db().exec("INSERT INTO schema_version (version) VALUES (8)");
  const auto indexed = [&] {
    return pg ? db().scalar("SELECT pg_get_indexdef('ix_stock_bm_cbj'::regclass)").toString()
              : db().scalar("SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_index_info('ix_stock_bm_cbj') "
                            "ORDER BY seqno)").toString();
  };
  // Quantity changes of every row in one transaction: how many of them left the indexes alone.
  const auto changesWithoutIndexes = [&] {
    Transaction t(db());
    db().exec("UPDATE stock SET kcsl = kcsl + 1, xj = (kcsl + 1) * cbj");
    return db().scalar("SELECT n_tup_hot_upd FROM pg_stat_xact_user_tables WHERE relid = 'stock'::regclass").toInt();
  };
  const QList<StockFind> finds{{}, {"01", 0, "=", ""}, {"", 4, ">", "5"}, {"", 3, "like", "%乐%"}, {"02", 4, "<", "100"}};
  const auto report = [&] {
    QStringList out;
    for (const StockFind& f : finds) {
      StockReport r(db(), prompt);
      EXPECT_TRUE(r.find(f));
      QStringList rows;
      for (int i = 0; i < r.rows().rowCount(); ++i)
        rows << QStringList{r.rows().value(i, "bm").toString(), r.rows().value(i, "kcsl").toString(),
                            r.rows().value(i, "cbj").toString(), r.rows().value(i, "xj").toString()}
                    .join(u'/');
      std::sort(rows.begin(), rows.end());
      out << rows.join(u' ');
    }
    return out;
  };
  const QStringList before = report();
  EXPECT_TRUE(indexed().contains("kcsl"));
  if (pg) {
    EXPECT_EQ(changesWithoutIndexes(), 0);
  }

  const auto later = std::count_if(schema::upgradeSteps().begin(), schema::upgradeSteps().end(),
                                   [](const schema::UpgradeStep& s) { return s.toVersion > 8; });
  EXPECT_EQ(schema::upgrade(db(), schema::upgradeSteps(), {}), int(later));
  EXPECT_EQ(schema::storedVersion(db()), schema::kSchemaVersion);

  EXPECT_FALSE(indexed().contains("kcsl")) << indexed().toStdString();
  EXPECT_TRUE(indexed().contains("cbj")) << indexed().toStdString();
  EXPECT_EQ(report(), before);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock").toInt(), 7);
  if (pg) {
    EXPECT_EQ(changesWithoutIndexes(), 7);
    EXPECT_TRUE(db().scalar("SELECT array_to_string(reloptions, ',') FROM pg_class WHERE oid = 'stock'::regclass")
                    .toString()
                    .contains("fillfactor=50"));
  }
  EXPECT_TRUE(prompt.dbErrors.isEmpty());
}

KELVO_DB_TEST(StockQueryTest);
