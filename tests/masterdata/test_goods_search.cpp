/*
 * Exercises the goods list search against a seeded spzl table on each database engine the fixture
 * is parameterised over. It covers every accepted condition and operator pairing, the refusal of
 * pairings outside those lists, the last receipt date column, row colours and edit checks, and
 * reading the list in pages. SetUp seeds four goods whose stopped, tj and cx flags differ, so each
 * filter and colour is reached by distinct rows. codes() turns a result into a sorted list of
 * codes, so assertions do not depend on row order.
 */
#include <algorithm>

#include "foundation/Transaction.h"
#include "foundation/schema/LastReceipt.h"
#include "masterdata/Goods.h"
#include "support/DbFixture.h"

using namespace kelvo;
using kelvo::test::DbTest;

class GoodsSearchTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the fixture skips this engine there is no database to seed, so return before the
    // insert.
    if (IsSkipped()) return;
    // Flag layout: 100000 has none, 100001 is stopped with tj, 100002 has tj and cx, and 100003
    // has only tj. Among the names, one is a prefix of another and one is Latin, which the like
    // cases use.
    db().exec("INSERT INTO spzl (bm, tm, pm, vid, lbid, stoped, tj, cx, sj) VALUES "
              "('100000', '6901', '可乐', 'V1', '0101', 0, 0, 0, 3), "
              "('100001', '6902', '雪碧', 'V2', '0101', 1, 1, 0, 3), "
              "('100002', '6903', '可乐大瓶', 'V1', '0102', 0, 1, 1, 6), "
              "('100003', '6904', 'Cola', 'V3', '0201', 0, 1, 0, 4)");
  }
  QStringList codes(const RowSet& rows) {
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r) out << rows.value(r, "bm").toString();
    // Sorting lets comparisons ignore the order in which the search returns rows.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_P(GoodsSearchTest, EachConditionAndOperator) {
  struct Case {
    const char* condition;
    const char* op;
    const char* content;
    bool stopped;
    QStringList expected;
  };
  // Codes compare as text, so '> 100001' gives 100002 and 100003. With stopped false, 100001 is
  // dropped and '<= 100001' leaves only 100000. 'co%' finding Cola and 'v1' finding V1 show that
  // name and vendor matches ignore case. The 所有 rows show that content is not used with that
  // condition.
  const QList<Case> cases{
      {"所有", "=", "", true, {"100000", "100001", "100002", "100003"}},
      {"所有", "like", "ignored", false, {"100000", "100002", "100003"}},
      {"编码", "=", "100001", true, {"100001"}},
      {"编码", "=", "100001", false, {}},
      {"编码", "<>", "100000", true, {"100001", "100002", "100003"}},
      {"编码", ">", "100001", true, {"100002", "100003"}},
      {"编码", "<", "100001", true, {"100000"}},
      {"编码", ">=", "100002", true, {"100002", "100003"}},
      {"编码", "<=", "100001", false, {"100000"}},
      {"条码", "=", "6903", true, {"100002"}},
      {"名称", "like", "可乐%", true, {"100000", "100002"}},
      {"名称", "like", "%碧", true, {"100001"}},
      {"名称", "like", "%碧", false, {}},
      {"名称", "like", "co%", true, {"100003"}},  // without case
      {"名称", "=", "可乐", true, {"100000"}},
      {"供应商编号", "=", "v1", true, {"100000", "100002"}},
      {"类别编号", "like", "01%", false, {"100000", "100002"}},
      {"类别编号", "=", "'0101' OR 1=1", true, {}},  // content is a value, never SQL
  };
  GoodsList list(session, prompt);
  for (const Case& c : cases) {
    GoodsQuery q{QString::fromUtf8(c.condition), QString::fromUtf8(c.op), QString::fromUtf8(c.content), c.stopped};
    // find must accept every listed pairing; the streamed text names the pairing that failed.
    ASSERT_TRUE(list.find(q)) << c.condition << c.op;
    EXPECT_EQ(codes(list.rows()), c.expected) << c.condition << " " << c.op << " " << c.content;
  }
}

TEST_P(GoodsSearchTest, OperatorsAndConditionsOutsideTheListsAreRefused) {
  GoodsList list(session, prompt);
  // Each pair has either an operator or a condition outside the accepted lists: some carry SQL
  // text, and one is a raw column name.
  for (const auto& [cond, op] : QList<QPair<QString, QString>>{{"编码", "= 1 OR 1=1 --"},
                                                               {"编码", "IN"},
                                                               {"拼音", "="},
                                                               {"spzl.bm", "="},
                                                               {"编码", "drop"}}) {
    // A refused search returns false and leaves the rows unopened instead of holding a result.
    EXPECT_FALSE(list.find({cond, op, "x", true})) << op.toStdString();
    EXPECT_FALSE(list.rows().isOpen()) << op.toStdString();
  }
}

TEST_P(GoodsSearchTest, LastReceiptDateIsTheLatestPostedPurchase) {
  // Bills A and B are posted (inure 1) and C is not, though C is the latest; 100000 is on all
  // three bills, 100001 only on C.
  db().exec("INSERT INTO cgjhzd (dh, ctime, inure) VALUES ('A', :a, 1), ('B', :b, 1), ('C', :c, 0)",
            {{"a", QDateTime(QDate(2026, 12, 1), QTime(8, 0))},
             {"b", QDateTime(QDate(2026, 12, 5), QTime(8, 0))},
             {"c", QDateTime(QDate(2026, 12, 9), QTime(8, 0))}});
  db().exec("INSERT INTO cgjhdetail (dh, bm, sl) VALUES ('A', '100000', 1), ('B', '100000', 1), ('C', '100000', 1), "
            "('C', '100001', 1)");
  fillLastReceiptDates(db());  // bills written here, not posted: the dates as an upgrade sets them
  GoodsList list(session, prompt);
  // Codes up to 100001 with stopped goods included give exactly 100000 and 100001, hence two rows.
  ASSERT_TRUE(list.find({"编码", "<=", "100001", true}));
  ASSERT_EQ(list.rows().rowCount(), 2);
  for (int r = 0; r < 2; ++r) {
    const QVariant last = list.rows().value(r, "lastjhdate");
    // 100000 takes B's time because C, though later, is unposted; 100001 appears only on C, so its
    // date stays null.
    if (list.rows().value(r, "bm").toString() == "100000")
      EXPECT_EQ(last.toString(), "2026-12-05 08:00:00.000");  // the same text on both engines
    else
      EXPECT_TRUE(last.isNull());
  }
}

TEST_P(GoodsSearchTest, RowColoursAndEditChecks) {
  GoodsList list(session, prompt);
  // The edit checks run in order: first whether the rows are open, then whether the index selects
  // a row, each with its own prompt.
  EXPECT_FALSE(list.canEdit(0));
  EXPECT_EQ(prompt.last(), "数据集还没打开，不能修改");
  ASSERT_TRUE(list.find({"编码", "=", "none", true}));
  EXPECT_FALSE(list.canEdit(0));
  EXPECT_EQ(prompt.last(), "没有选中任何记录，不能修改");

  // Default query; each seeded code maps to a distinct colour according to its SetUp flags.
  ASSERT_TRUE(list.find({}));
  for (int r = 0; r < list.rows().rowCount(); ++r) {
    const QString bm = list.rows().value(r, "bm").toString();
    const GoodsColour expected = bm == "100000"   ? GoodsColour::Plain
                                 : bm == "100001" ? GoodsColour::Stopped
                                 : bm == "100002" ? GoodsColour::Promotion
                                                  : GoodsColour::Special;
    EXPECT_EQ(list.colourOf(r), expected) << bm.toStdString();
  }
  EXPECT_TRUE(list.canEdit(0));
  // Later rules win: stopped over special price, promotion over stopped.
  EXPECT_EQ(goodsColour(true, true, false), GoodsColour::Stopped);
  EXPECT_EQ(goodsColour(true, true, true), GoodsColour::Promotion);
  // With only the third flag set the result is Plain, so that flag alone does not colour a row.
  EXPECT_EQ(goodsColour(false, false, true), GoodsColour::Plain);

  list.showNewest();
  EXPECT_EQ(codes(list.rows()), QStringList{"100003"});
}

TEST_P(GoodsSearchTest, LongListReadAPageFirstGivesTheWholeList) {
  // Bill A is posted and B is not, so lastjhdate is filled for some rows and the text comparison
  // covers that column too.
  db().exec("INSERT INTO cgjhzd (dh, ctime, inure) VALUES ('A', :a, 1), ('B', :b, 0)",
            {{"a", QDateTime(QDate(2026, 12, 5), QTime(8, 0))}, {"b", QDateTime(QDate(2026, 12, 9), QTime(8, 0))}});
  db().exec("INSERT INTO cgjhdetail (dh, bm, sl) VALUES ('A', '100000', 1), ('A', '100003', 1), ('B', '100002', 1)");
  // Every row as text, by code: the page and the rest must read the same values.
  auto texts = [](const RowSet& rows) {
    QStringList out;
    for (const QVariantList& r : rows.rows()) {
      QStringList cells;
      for (const QVariant& v : r) cells << v.toString();
      out << cells.join(u'|');
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  // The queries range from no filter to no match; with '编码 = none' the page is empty, hasMore is
  // false and the count is 0 at once.
  const QList<GoodsQuery> queries{
      {},
      {"所有", "=", "", false},
      {"名称", "like", "%乐%", true},
      {"编码", ">", "100000", true},
      {"编码", "=", "100003", true},
      {"编码", "=", "none", true},
  };
  for (const GoodsQuery& q : queries) {
    SCOPED_TRACE((q.condition + q.op + q.content).toStdString());
    GoodsList whole(session, prompt), paged(session, prompt);
    ASSERT_TRUE(whole.find(q));
    // Page size 1: for example, '编码 > 100000' with stopped goods has three rows, so the page holds
    // 100001 and two one-row fetches follow.
    ASSERT_TRUE(paged.find(q, 1));
    EXPECT_EQ(paged.rows().rowCount(), std::min(1, whole.rows().rowCount()));
    // No count before the first rows: it is the number of rows read once they are all in.
    EXPECT_EQ(paged.totalRows(), paged.hasMore() ? -1 : whole.rows().rowCount());
    EXPECT_EQ(whole.totalRows(), whole.rows().rowCount());
    if (paged.rows().rowCount() > 0) {
      // The page's single row must be the lowest code of the whole result.
      EXPECT_EQ(paged.rows().value(0, "bm"), codes(whole.rows()).first());  // the first by code
    }
    int n = 0;
    while (paged.hasMore()) {
      // Other work on the connection between two batches must not cut the list short.
      Transaction t(db());
      db().exec("INSERT INTO ckzl (ckid) VALUES (:id)", {{"id", QString::number(n++)}});
      t.commit();
      db().exec("DELETE FROM ckzl");
      paged.fetchMore(1);
    }
    EXPECT_EQ(texts(paged.rows()), texts(whole.rows()));
    EXPECT_EQ(paged.rows().columns(), whole.rows().columns());
    EXPECT_EQ(paged.totalRows(), whole.rows().rowCount());
    // Export and print read what is left in one go.
    ASSERT_TRUE(paged.find(q, 1));
    // -1 reads every remaining row in one call, after which hasMore is false.
    paged.fetchMore(-1);
    EXPECT_FALSE(paged.hasMore());
    EXPECT_EQ(texts(paged.rows()), texts(whole.rows()));
    EXPECT_EQ(paged.totalRows(), whole.rows().rowCount());
    // A window's grid takes the rows over: the count is the same.
    ASSERT_TRUE(paged.find(q, 1));
    int taken = paged.rows().rowCount();
    while (paged.hasMore()) taken += paged.takeMore(1).size();
    EXPECT_EQ(taken, whole.rows().rowCount());
    EXPECT_EQ(paged.totalRows(), whole.rows().rowCount());
  }
}

KELVO_DB_TEST(GoodsSearchTest);
