/*
 * Runs QueryLogic searches over a purchase stream and checks which bill lines come back. SetUp
 * fills goods, posted bill heads at the edges of a date range, one unposted head and their detail
 * lines. stream() defines the joined query with its posted-only filter, date column and four-entry
 * search bar. The tests cover whole-day date ranges, each comparison on text and number fields,
 * searches refused before any statement runs, and the SearchBar operator list with its words.
 */
#include <algorithm>

#include "foundation/Dialect.h"
#include "foundation/Query.h"
#include "support/DbFixture.h"

using namespace kelvo;
using kelvo::test::DbTest;

// A purchase stream: posted bills over three days, one unposted.
class QuerySearchTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    // Returns before any insert when the base SetUp has marked the test skipped.
    if (IsSkipped()) return;
    db().exec("INSERT INTO spzl (bm, tm, pm, sj) VALUES ('100000', '6901', '可乐', 3), ('100001', '6902', 'Cola', 4), "
              "('100002', '6903', '雪碧', 3)");
    // Each bill sits on an edge of the 7–9 December range, so the date filter is checked down to
    // the millisecond.
    const QList<QPair<QString, QDateTime>> bills{
        {"A", QDateTime(QDate(2026, 12, 6), QTime(23, 59, 59, 999))},  // the evening before the range
        {"B", QDateTime(QDate(2026, 12, 7), QTime(0, 0))},              // the first moment of the first day
        {"C", QDateTime(QDate(2026, 12, 9), QTime(15, 0))},             // the last day, after the morning
        {"D", QDateTime(QDate(2026, 12, 9), QTime(23, 59, 59, 999))},   // the last moment of the last day
        {"E", QDateTime(QDate(2026, 12, 10), QTime(0, 0))},             // the day after
    };
    for (const auto& [dh, ctime] : bills)
      db().exec("INSERT INTO cgjhzd (dh, ctime, inure) VALUES (:dh, :ctime, 1)", {{"dh", dh}, {"ctime", ctime}});
    // F is unposted (inure 0) and dated inside every range used, so the "cz.inure = 1" filter must
    // keep its 9 × 100000 line out of every result.
    db().exec("INSERT INTO cgjhzd (dh, ctime, inure) VALUES ('F', :ctime, 0)",
              {{"ctime", QDateTime(QDate(2026, 12, 8), QTime(10, 0))}});
    // C carries a negative quantity (-3) and B a fractional one (2.5), so the number comparisons
    // are tested below zero and between integers.
    db().exec("INSERT INTO cgjhdetail (dh, bm, sl, jj, xj) VALUES ('A', '100000', 1, 2, 2), ('B', '100000', 5, 2, 10), "
              "('B', '100001', 2.5, 3, 7.5), ('C', '100001', 10, 3, 30), ('C', '100002', -3, 2, -6), "
              "('D', '100002', 4, 2, 8), ('E', '100000', 7, 2, 14), ('F', '100000', 9, 2, 18)");
  }

  static QueryDefinition stream() {
    using K = SearchField::Kind;
    QueryDefinition d;
    d.select = "SELECT cd.dh, cd.bm, cd.sl, cz.ctime FROM cgjhdetail cd LEFT OUTER JOIN cgjhzd cz ON cd.dh = cz.dh "
               "LEFT OUTER JOIN spzl ON spzl.bm = cd.bm";
    d.where = {"cz.inure = 1"};
    d.dateColumn = "cz.ctime";
    d.tail = "ORDER BY cd.dh, cd.bm";
    // The condition index passed to refresh picks an entry here: 0 "所有" has no column and searches
    // nothing, 1 code, 2 name, 3 quantity compared as a number.
    d.bar = SearchBar({{"所有", {}}, {"编码", "cd.bm"}, {"名称", "spzl.pm"}, {"数量", "cd.sl", K::Number}});
    return d;
  }
  static QStringList lines(const RowSet& rows) {
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
      out << rows.value(r, "dh").toString() + u'/' + rows.value(r, "bm").toString();
    return out;
  }
  // The whole month, so all five posted bills A–E fall inside.
  const DateRange wide{QDate(2026, 12, 1), QDate(2026, 12, 31)};
};

// Both ends of the range count whole days whatever time they carry: B at 00:00 on the 7th is kept
// although the range starts at 09:30, while A and E stay out.
TEST_P(QuerySearchTest, TheToDayCountsWhole) {
  QueryLogic q(db(), prompt, stream());
  // Opened at 09:30 on the last day: the bills of 15:00 and 23:59 that day are in.
  ASSERT_TRUE(q.refresh(DateRange(QDateTime(QDate(2026, 12, 7), QTime(9, 30)), QDateTime(QDate(2026, 12, 9), QTime(9, 30))),
                        0, "=", ""));
  EXPECT_EQ(lines(q.rows()), QStringList({"B/100000", "B/100001", "C/100001", "C/100002", "D/100002"}));
  // One day alone.
  ASSERT_TRUE(q.refresh(DateRange(QDate(2026, 12, 9), QDate(2026, 12, 9)), 0, "=", ""));
  EXPECT_EQ(lines(q.rows()), QStringList({"C/100001", "C/100002", "D/100002"}));
  // A range whose end lies before its start gives no rows, and neither a message nor a database
  // error.
  ASSERT_TRUE(q.refresh(DateRange(QDate(2026, 12, 10), QDate(2026, 12, 6)), 0, "=", ""));
  EXPECT_TRUE(q.rows().isEmpty());
  EXPECT_TRUE(prompt.messages.isEmpty());
  EXPECT_TRUE(prompt.dbErrors.isEmpty());
}

TEST_P(QuerySearchTest, EachOperatorOnTextAndNumbers) {
  struct Case {
    int condition;
    const char* op;
    const char* content;
    QStringList expected;
  };
  // Condition 1 compares codes as text, condition 2 matches names with like in either letter case,
  // and condition 3 reads the content as a number after trimming, as " 2.5 " shows.
  const QList<Case> cases{
      {0, "like", "ignored", {"A/100000", "B/100000", "B/100001", "C/100001", "C/100002", "D/100002", "E/100000"}},
      {1, "=", "100001", {"B/100001", "C/100001"}},
      {1, "<>", "100000", {"B/100001", "C/100001", "C/100002", "D/100002"}},
      {1, ">", "100001", {"C/100002", "D/100002"}},
      {1, "<", "100001", {"A/100000", "B/100000", "E/100000"}},
      {1, ">=", "100002", {"C/100002", "D/100002"}},
      {1, "<=", "100000", {"A/100000", "B/100000", "E/100000"}},
      {2, "like", "co%", {"B/100001", "C/100001"}},  // without case
      {2, "LIKE", "%碧", {"C/100002", "D/100002"}},
      {2, "=", "'可乐' OR 1=1", {}},                  // the content is a value, never SQL
      // Numbers compare as numbers: 10 > 5 although "10" < "5" as text.
      {3, ">", "5", {"C/100001", "E/100000"}},
      {3, "<", "0", {"C/100002"}},
      {3, "=", " 2.5 ", {"B/100001"}},
      {3, "<>", "1", {"B/100000", "B/100001", "C/100001", "C/100002", "D/100002", "E/100000"}},
      {3, ">=", "7", {"C/100001", "E/100000"}},
      {3, "<=", "-3", {"C/100002"}},
  };
  QueryLogic q(db(), prompt, stream());
  for (const Case& c : cases) {
    // prompt.last() adds the last message shown to the failure output when a search is refused.
    ASSERT_TRUE(q.refresh(wide, c.condition, c.op, c.content)) << c.op << prompt.last().toStdString();
    EXPECT_EQ(lines(q.rows()), c.expected) << c.condition << " " << c.op << " " << c.content;
  }
}

// Each refusal must come from checking the search itself: a quantity that is not a number, like on
// a number field, an operator outside the list, or a condition index outside the bar.
TEST_P(QuerySearchTest, RefusedSearchesRunNoStatement) {
  struct Case {
    int condition;
    const char* op;
    const char* content;
    QString message;
  };
  const QList<Case> cases{
      {3, ">", "abc", "数量必须是数字"},
      {3, "=", "", "数量必须是数字"},
      {3, "like", "1%", "数量不能用like查找"},
      {1, "= '1' OR 1=1 --", "x", "请选择比较符"},
      {1, "in", "x", "请选择比较符"},
      {1, "", "x", "请选择比较符"},
      {4, "=", "x", "请选择比较符"},   // a condition outside the list
      {-1, "=", "x", "请选择比较符"},
  };
  QueryLogic q(db(), prompt, stream());
  // Records the row count of a successful search so that each refusal can be shown to keep the
  // rows already on screen.
  ASSERT_TRUE(q.refresh(wide, 0, "=", ""));
  const int before = q.rows().rowCount();
  // Were a statement run, the missing table would reach the database error box.
  db().exec("DROP TABLE cgjhdetail");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    prompt.clear();
    QString refusal;
    // statement() yields nothing and writes the refusal text; refresh() must then show that same
    // text as a single message.
    EXPECT_FALSE(q.statement(wide, c.condition, c.op, c.content, {}, &refusal));
    EXPECT_EQ(refusal, c.message);
    EXPECT_FALSE(q.refresh(wide, c.condition, c.op, c.content));
    EXPECT_EQ(prompt.messages, QStringList{c.message});
    EXPECT_TRUE(prompt.dbErrors.isEmpty());
    EXPECT_EQ(q.rows().rowCount(), before);
  }
  // A search that passes does run, and its failure is a database error.
  prompt.clear();
  // The table was dropped above, so a valid search fails in the database and reports exactly one
  // database error.
  EXPECT_FALSE(q.refresh(wide, 1, "=", "100000"));
  EXPECT_EQ(prompt.dbErrors.size(), 1);
}

// Operators are checked twice: when the bar is built and parsed, and again when a term is turned
// into SQL.
TEST(SearchBar, OnlyListedOperatorsEverReachAStatement) {
  // An operator list naming something outside the fixed list drops it.
  const SearchBar bar({{"所有", {}}, {"编码", "spzl.bm"}}, {"=", "like", "; DROP TABLE spzl"});
  EXPECT_EQ(bar.operators(), QStringList({"=", "like"}));
  EXPECT_FALSE(bar.parse("编码", "; DROP TABLE spzl", "x"));
  // parse takes a caption, so a column name such as "spzl.bm" is refused.
  EXPECT_FALSE(bar.parse("spzl.bm", "=", "x"));
  // "所有" takes any operator and gives a term that filters nothing.
  const auto all = bar.parse("所有", "anything", "x");
  ASSERT_TRUE(all);
  EXPECT_FALSE(all->active());
  // A term put together by hand gets no further either.
  auto made = *bar.parse("编码", "=", "x");
  made.op = "= 1 OR 1 =";
  const auto dialect = makeDialect(int(Engine::SQLite));
  // Even a term altered after parsing throws DbError instead of writing its operator into SQL.
  EXPECT_THROW(made.sql(*dialect), DbError);
}

TEST(SearchBar, OperatorsReadAsWords) {
  const QList<QPair<QString, QString>> cases{{"=", "等于"},      {"<>", "不等于"},    {">", "大于"},
                                             {">=", "大于等于"}, {"<", "小于"},       {"<=", "小于等于"},
                                             {"like", "包含"},   {"LIKE", "包含"},     {"~", "~"}};
  // An operator outside the list comes back unchanged, as "~" does.
  for (const auto& [op, word] : cases) EXPECT_EQ(operatorWord(op), word) << op.toStdString();
  // Every operator of the fixed list has a word of its own.
  QStringList words;
  for (const QString& op : searchOperators()) words << operatorWord(op);
  words.removeDuplicates();
  // Each operator has a word of its own, so no two operators read alike.
  EXPECT_EQ(words.size(), searchOperators().size());
  // The word for like is 包含, never the raw operator.
  EXPECT_FALSE(words.contains("like"));
}

KELVO_DB_TEST(QuerySearchTest);
