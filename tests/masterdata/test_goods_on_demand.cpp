#include <gtest/gtest.h>

#include <algorithm>

#include "masterdata/Goods.h"
#include "support/DbFixture.h"

using namespace kelvo;
using kelvo::test::DbTest;

// The goods list read on demand, a few rows a block with few blocks held, must show exactly
// what one whole read of the same search shows, in the order asked for, wherever the person
// scrolls or jumps to.
class GoodsOnDemandTest : public DbTest {
 protected:
  static constexpr int kGoods = 53;
  static constexpr int kBlock = 4;
  static constexpr int kBlocks = 3;

  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    // Names repeat (ties broken by code), every fourth barcode is missing, prices repeat.
    for (int i = 0; i < kGoods; ++i)
      db().exec(
          "INSERT INTO spzl (bm, tm, pm, jj, sj, stoped, tj, cx) VALUES (:bm, :tm, :pm, :jj, 3, "
          ":st, 0, 0)",
          {{"bm", QString::number(100000 + (i * 37) % kGoods)},
           {"tm", i % 4 == 0
                      ? QVariant()
                      : QVariant(QStringLiteral("69%1").arg(i * 7 % 100, 5, 10, QChar(u'0')))},
           {"pm", QStringLiteral("g%1x").arg(i % 7)},
           {"jj", (i % 5) * 1.5},
           {"st", i % 6 == 0 ? 1 : 0}});
  }

  static QString text(const QVariantList& row) {
    QStringList cells;
    for (const QVariant& v : row) cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    return cells.join(u'|');
  }
  // The whole search read at once, ordered as the list must show it: by `column` (rows
  // without a value first), then by code; descending: exactly that backwards.
  QStringList expected(const GoodsQuery& q, const QString& column = {}, bool descending = false) {
    if (descending) {
      QStringList up = expected(q, column);
      std::reverse(up.begin(), up.end());
      return up;
    }
    GoodsList whole(session, prompt);
    EXPECT_TRUE(whole.find(q));
    const RowSet& rows = whole.rows();
    const int c = column.isEmpty() ? -1 : rows.columnIndex(column);
    const int bm = rows.columnIndex("bm");
    QList<QVariantList> sorted = rows.rows();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const QVariantList& a, const QVariantList& b) {
                       if (c >= 0) {
                         const QVariant x = a[c], y = b[c];
                         if (x.isNull() != y.isNull()) return descending ? y.isNull() : x.isNull();
                         if (!x.isNull()) {
                           const bool numeric = x.typeId() != QMetaType::QString;
                           const int cmp = numeric ? (x.toDouble() < y.toDouble()   ? -1
                                                      : x.toDouble() > y.toDouble() ? 1
                                                                                    : 0)
                                                   : x.toString().compare(y.toString());
                           if (cmp != 0) return descending ? cmp > 0 : cmp < 0;
                         }
                       }
                       return a[bm].toString() < b[bm].toString();
                     });
    QStringList out;
    for (const QVariantList& r : sorted) out << text(r);
    return out;
  }
  static QStringList at(KeyedList& list, const QList<int>& positions) {
    QStringList out;
    for (int p : positions) {
      const QVariantList* r = list.row(p);
      out << (r ? text(*r) : QStringLiteral("<none>"));
    }
    return out;
  }
  static QList<int> forward(int n) {
    QList<int> p;
    for (int i = 0; i < n; ++i) p << i;
    return p;
  }
};

TEST_P(GoodsOnDemandTest, ScrollingAndJumpingShowTheWholeListInOrder) {
  GoodsList list(session, prompt);
  list.shown().setBlockRows(kBlock);
  list.shown().setMaxBlocks(kBlocks);
  ASSERT_TRUE(list.open({}));
  KeyedList& shown = list.shown();
  const QStringList whole = expected({});
  ASSERT_EQ(shown.count(), kGoods);
  EXPECT_EQ(shown.heldRows(), kBlock);  // the first screen, nothing more

  // Down row by row, then back up from the end.
  EXPECT_EQ(at(shown, forward(kGoods)), whole);
  QList<int> up = forward(kGoods);
  std::reverse(up.begin(), up.end());
  QStringList back = whole;
  std::reverse(back.begin(), back.end());
  shown.sortBy({});
  EXPECT_EQ(at(shown, up), back);
  EXPECT_LE(shown.heldRows(),
            kBlock * kBlocks * 2);  // blocks grow by the gap they fill, never the list

  // Jumps: the end first, then places far from every block held, then back near them.
  const QList<int> jumps{kGoods - 1, 0, kGoods / 2, 17, kGoods - 3, 41, 1, kGoods / 2 - 1, 30};
  QStringList want;
  for (int p : jumps) want << whole[p];
  EXPECT_EQ(at(shown, jumps), want);
  EXPECT_EQ(shown.row(kGoods), nullptr);
  EXPECT_EQ(shown.row(-1), nullptr);
}

TEST_P(GoodsOnDemandTest, SortingByAColumnReadsInThatOrder) {
  struct Case {
    const char* column;
    bool descending;
  };
  // Names with ties, barcodes with missing values, prices with ties, the code itself.
  const QList<Case> cases{{"pm", false}, {"pm", true},  {"tm", false}, {"tm", true},
                          {"jj", true},  {"jj", false}, {"bm", true}};
  GoodsList list(session, prompt);
  list.shown().setBlockRows(kBlock);
  list.shown().setMaxBlocks(kBlocks);
  ASSERT_TRUE(list.open({}));
  KeyedList& shown = list.shown();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + (c.descending ? " desc" : " asc"));
    ASSERT_TRUE(shown.sortBy(QString::fromLatin1(c.column), c.descending));
    const QStringList whole = expected({}, QString::fromLatin1(c.column), c.descending);
    QList<int> mixed{kGoods - 1, kGoods / 2, 0, 13, 14, 12, kGoods - 2, 27};
    QStringList want;
    for (int p : mixed) want << whole[p];
    EXPECT_EQ(at(shown, mixed), want);
    EXPECT_EQ(at(shown, forward(kGoods)), whole);
  }
  EXPECT_FALSE(shown.sortBy(QStringLiteral("nosuchcolumn")));
}

// Marks of the list's places, made a statement at a time, serve the jumps far from every
// block: each lands on exactly the row a whole read has there, in every order (rows without a
// value in their own part of the list), from a mark before or after the place.
TEST_P(GoodsOnDemandTest, JumpsFromTheMarksOfTheListsPlaces) {
  struct Case {
    const char* column;
    bool descending;
  };
  const QList<Case> cases{{"", false}, {"pm", false}, {"tm", false}, {"tm", true}, {"jj", true}};
  GoodsList list(session, prompt);
  list.shown().setBlockRows(kBlock);
  list.shown().setMaxBlocks(kBlocks);
  list.shown().setMarkRows(3);
  ASSERT_TRUE(list.open({}));
  KeyedList& shown = list.shown();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + (c.descending ? " desc" : " asc"));
    ASSERT_TRUE(shown.sortBy(QString::fromLatin1(c.column), c.descending));
    EXPECT_EQ(shown.marks(), 0);
    // A jump before the marks marks its own place; the marks still cover the whole list.
    EXPECT_EQ(at(shown, {27}), QStringList{expected({}, QString::fromLatin1(c.column), c.descending)[27]});
    int made = 0;
    while (shown.markNext()) ++made;
    EXPECT_GT(made, 5);
    EXPECT_GE(shown.marks(), 16);
    EXPECT_FALSE(shown.markNext());
    const QStringList whole = expected({}, QString::fromLatin1(c.column), c.descending);
    const QList<int> jumps{25, 7, 44, 13, 31, 2, 50, 19, 37, 26, 9};
    QStringList want;
    for (int p : jumps) want << whole[p];
    EXPECT_EQ(at(shown, jumps), want);
    EXPECT_EQ(at(shown, forward(kGoods)), whole);
  }
  // A list shorter than four marks apart is not marked: its ends are as near.
  shown.setMarkRows(kGoods / 3);
  ASSERT_TRUE(shown.sortBy({}));
  EXPECT_FALSE(shown.markNext());
  EXPECT_EQ(shown.marks(), 0);
}

// Jumps before the marks are made, while they are made with reads of the list between
// the steps, and after, land on the rows a whole read has there: by code just after opening
// (a long list may have counted itself by walking its keys and kept the marks of that walk),
// by name, ascending and descending, after ordering (marked ahead while the list showed the
// code order), and by code again.
TEST_P(GoodsOnDemandTest, JumpsBeforeWhileAndAfterMarking) {
  struct Case {
    const char* column;
    bool descending;
  };
  const QList<Case> cases{{"", false}, {"pm", false}, {"pm", true}, {"", false}};
  const QList<int> jumps{27, 9, 44, 35, 18, 50, 3, 31};
  GoodsList list(session, prompt);
  list.shown().setBlockRows(kBlock);
  list.shown().setMaxBlocks(kBlocks);
  list.shown().setMarkRows(2);
  list.shown().setMarkStepRows(5);  // a walk ended by a read catches up over several steps
  list.shown().setMarkAhead({QStringLiteral("pm")});
  ASSERT_TRUE(list.open({}));
  KeyedList& shown = list.shown();
  ASSERT_EQ(shown.count(), kGoods);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + (c.descending ? " desc" : " asc"));
    ASSERT_TRUE(shown.sortBy(QString::fromLatin1(c.column), c.descending));
    if (QString::fromLatin1(c.column) == u"pm") EXPECT_GE(shown.marks(), 20);  // marked ahead
    const QStringList whole = expected({}, QString::fromLatin1(c.column), c.descending);
    QStringList want;
    for (int p : jumps) want << whole[p];
    EXPECT_EQ(at(shown, jumps), want);
    // A step, then a read far from the rows held, and so on: each step goes on from the
    // marks made, whatever ran on the connection between.
    for (int i = 0; shown.markNext(); ++i) EXPECT_EQ(at(shown, {jumps[i % jumps.size()]}), QStringList{want[i % jumps.size()]});
    EXPECT_GE(shown.marks(), 20);
    EXPECT_EQ(at(shown, jumps), want);
    EXPECT_EQ(at(shown, forward(kGoods)), whole);
  }
}

TEST_P(GoodsOnDemandTest, ASearchShowsWhatTheWholeReadFinds) {
  struct Case {
    const char* condition;
    const char* op;
    const char* content;
    bool stopped;
  };
  const QList<Case> cases{{"名称", "like", "g3%", true},
                          {"名称", "=", "g5x", false},
                          {"条码", ">", "6900050", true},
                          {"编码", "=", "nothing", true},
                          {"所有", "=", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.content);
    const GoodsQuery q{QString::fromUtf8(c.condition), QString::fromUtf8(c.op),
                       QString::fromUtf8(c.content), c.stopped};
    GoodsList list(session, prompt);
    list.shown().setBlockRows(kBlock);
    list.shown().setMaxBlocks(kBlocks);
    ASSERT_TRUE(list.open(q));
    const QStringList whole = expected(q);
    ASSERT_EQ(list.shown().count(), whole.size());
    QList<int> mixed = forward(int(whole.size()));
    std::reverse(mixed.begin(), mixed.end());
    QStringList back = whole;
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(at(list.shown(), mixed), back);
    ASSERT_TRUE(list.shown().sortBy(QStringLiteral("tm"), true));
    EXPECT_EQ(at(list.shown(), forward(int(whole.size()))),
              expected(q, QStringLiteral("tm"), true));
  }
}

TEST_P(GoodsOnDemandTest, AnEditedRowIsReadAgainInItsPlace) {
  GoodsList list(session, prompt);
  list.shown().setBlockRows(kBlock);
  ASSERT_TRUE(list.open({}));
  KeyedList& shown = list.shown();
  const int place = 22;
  const QString bm = shown.value(place, "bm").toString();
  const QString before = text(*shown.row(place + 1));
  db().exec("UPDATE spzl SET pm = 'renamed', tj = 1 WHERE bm = :bm", {{"bm", bm}});
  EXPECT_NE(shown.value(place, "pm").toString(), "renamed");  // held until read again
  ASSERT_TRUE(shown.reread(place));
  EXPECT_EQ(shown.value(place, "pm").toString(), "renamed");
  EXPECT_EQ(GoodsList::colourOf(shown.value(place, "tj"), shown.value(place, "stoped"),
                                shown.value(place, "cx")),
            GoodsColour::Special);
  EXPECT_EQ(text(*shown.row(place + 1)), before);
  // A goods deleted meanwhile keeps its old values on screen.
  db().exec("DELETE FROM spzl WHERE bm = :bm", {{"bm", bm}});
  EXPECT_FALSE(shown.reread(place));
  EXPECT_EQ(shown.value(place, "pm").toString(), "renamed");
}

TEST_P(GoodsOnDemandTest, ExportStreamsEveryRowInTheOrderShownWithoutHoldingThem) {
  GoodsList list(session, prompt);
  list.shown().setBlockRows(kBlock);
  ASSERT_TRUE(list.open({}));
  KeyedList& shown = list.shown();
  ASSERT_TRUE(shown.sortBy(QStringLiteral("pm"), true));
  const int held = shown.heldRows();
  QStringList streamed;
  int parts = 0;
  shown.forEach(10, [&](QList<QVariantList>&& rows) {
    ++parts;
    EXPECT_LE(rows.size(), 10);
    for (const QVariantList& r : rows) streamed << text(r);
    return true;
  });
  EXPECT_EQ(streamed, expected({}, QStringLiteral("pm"), true));
  EXPECT_EQ(parts, (kGoods + 9) / 10);
  EXPECT_EQ(shown.heldRows(), held);
  // The person stops it: no further part is read.
  parts = 0;
  shown.forEach(10, [&](QList<QVariantList>&&) { return ++parts < 2; });
  EXPECT_EQ(parts, 2);
}

KELVO_DB_TEST(GoodsOnDemandTest);
