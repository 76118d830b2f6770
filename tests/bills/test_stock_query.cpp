#include <algorithm>

#include "bills/StockQuery.h"
#include "foundation/SysPara.h"
#include "foundation/Transaction.h"
#include "foundation/schema/Schema.h"
#include "masterdata/ChainShops.h"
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

// Read page by page (one goods code at a time here), the report holds exactly the rows of
// the one-piece read, for both forms and with conditions.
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
  }
  // The rest at once.
  StockReport rest(db(), prompt);
  ASSERT_TRUE(rest.find({}, 1));
  rest.fetchMore(-1);
  EXPECT_FALSE(rest.hasMore());
  EXPECT_EQ(keys(rest.rows()), QStringList({"100001@2.5", "100001@3", "100003@4", "100004@2"}));
  EXPECT_TRUE(prompt.dbErrors.isEmpty());
}

// The report read on demand, two rows a block: the count and sums come after the first
// block and equal the whole read's; read from the end backwards (a jump to the end, then
// blocks before it), from the middle, streamed (export) and ordered by a column, it holds
// exactly the whole read's rows and values, for both desks, with conditions, per warehouse
// and per shop at a head office.
TEST_P(StockQueryTest, OnDemandReadingEqualsTheWholeRead) {
  // Two more cost prices of 可乐 and a shop of two warehouses.
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '04', 7, 3, 21), "
            "('100004', '03', 9, 2.25, 20.25), ('100003', '04', 1, 4, 4)");
  db().exec("UPDATE ckzl SET shop = 'S1' WHERE ckid IN ('02', '04')");
  struct Case {
    StockDesk desk;
    StockFind find;
  };
  auto byShop = [](QString shop, int condition = 0, QString op = "=", QString content = "") {
    StockFind f{"", condition, op, content};
    f.byShop = true;
    f.shop = shop;
    return f;
  };
  StockFind oneOfShop{"02", 0, "=", ""};
  oneOfShop.byShop = true;
  const QList<Case> cases{
      {StockDesk::BackOffice, {}},
      {StockDesk::BackOffice, {"01", 0, "=", ""}},
      {StockDesk::BackOffice, {"", 4, ">", "0"}},
      {StockDesk::BackOffice, {"", 4, "<", "5"}},
      {StockDesk::BackOffice, {"", 3, "like", "%乐%"}},
      {StockDesk::BackOffice, {"", 1, "<>", "100003"}},
      {StockDesk::BackOffice, {"02", 1, ">=", "100001"}},
      {StockDesk::BackOffice, {"", 5, "=", "v01"}},
      {StockDesk::FrontDesk, {}},  // the till keeps goods not kept in stock and rows without goods
      {StockDesk::FrontDesk, {"", 3, "like", "%茶%"}},
      {StockDesk::FrontDesk, {"01", 0, "=", ""}},
      {StockDesk::BackOffice, byShop("")},
      {StockDesk::BackOffice, byShop("S1")},
      {StockDesk::BackOffice, byShop(chain::kHeadOfficeRows)},
      {StockDesk::BackOffice, byShop("S1", 4, ">", "5")},
      {StockDesk::BackOffice, byShop("", 3, "like", "%乐%")},
      {StockDesk::BackOffice, oneOfShop},
      {StockDesk::BackOffice, [] {
         StockFind f;
         f.shop = "S1";  // a shop chosen without its column
         return f;
       }()},
  };
  // Every value of a row as text, numbers by value.
  const auto text = [](const QVariantList& row) {
    QStringList out;
    for (const QVariant& v : row) {
      bool number = false;
      const double d = v.toDouble(&number);
      out << (v.isNull() ? QStringLiteral("NULL") : number ? QString::number(d, 'f', 4) : v.toString());
    }
    return out.join(u'|');
  };
  for (const Case& c : cases) {
    const std::string what = QStringLiteral("%1 %2 %3 %4 %5 %6")
                                 .arg(int(c.desk))
                                 .arg(c.find.ckid)
                                 .arg(c.find.condition)
                                 .arg(c.find.content, c.find.shop)
                                 .arg(c.find.byShop)
                                 .toStdString();
    SCOPED_TRACE(what);
    StockReport whole(db(), prompt, c.desk);
    ASSERT_TRUE(whole.find(c.find));
    const RowSet& all = whole.rows();
    QStringList expected;
    double kcsl = 0, xj = 0;
    for (int r = 0; r < all.rowCount(); ++r) {
      expected << text(all.rows()[r]);
      kcsl += all.value(r, "kcsl").toDouble();
      xj += all.value(r, "xj").toDouble();
    }
    std::sort(expected.begin(), expected.end());

    StockReport keyed(db(), prompt, c.desk);
    KeyedList& list = keyed.shown();
    list.setBlockRows(2);
    list.setMaxBlocks(2);
    ASSERT_TRUE(keyed.open(c.find));
    EXPECT_EQ(list.columns(), all.columns());
    EXPECT_EQ(list.totalsPending(), all.rowCount() >= 2);
    ASSERT_TRUE(keyed.totals());
    EXPECT_FALSE(list.totalsPending());
    ASSERT_EQ(list.count(), all.rowCount());
    EXPECT_NEAR(list.sum("kcsl"), kcsl, 1e-6);
    EXPECT_NEAR(list.sum("xj"), xj, 1e-6);

    // In the key's order: from the end backwards, from the middle on, and streamed.
    QStringList backwards, fromMiddle, streamed;
    for (int r = list.count() - 1; r >= 0; --r) backwards.prepend(text(*list.row(r)));
    list.setMaxBlocks(2);
    const int middle = list.count() / 2;
    for (int r = middle; r < list.count(); ++r) fromMiddle << text(*list.row(r));
    list.forEach(3, [&](QList<QVariantList>&& rows) {
      for (const QVariantList& r : rows) streamed << text(r);
      return true;
    });
    EXPECT_EQ(streamed, backwards);
    EXPECT_EQ(fromMiddle, backwards.mid(middle));
    // With the places marked, a jump counts from the nearest mark: the same rows.
    list.setMarkRows(1);
    while (list.markNext()) {
    }
    EXPECT_EQ(list.marks() > 0, list.count() >= 4);
    QStringList marked;
    for (int r : {list.count() - 1, middle, 1, list.count() / 3}) {
      if (r < 0 || r >= list.count()) continue;
      list.setMaxBlocks(2);
      marked << text(*list.row(r));
      EXPECT_EQ(marked.last(), backwards.value(r)) << r;
    }
    QStringList sorted = backwards;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
    // The key's order is the code's, then the shop's and the cost price's.
    for (int r = 1; r < list.count(); ++r)
      EXPECT_LE(list.value(r - 1, "bm").toString(), list.value(r, "bm").toString());

    // Ordered by quantity, descending: the values in that order, ties by key; read by place
    // from the middle first, and streamed.
    ASSERT_TRUE(list.sortBy("kcsl", true));
    QList<double> quantities(list.count());
    for (int r = middle; r < list.count(); ++r) quantities[r] = list.value(r, "kcsl").toDouble();
    for (int r = 0; r < middle; ++r) quantities[r] = list.value(r, "kcsl").toDouble();
    EXPECT_TRUE(std::is_sorted(quantities.rbegin(), quantities.rend()));
    QStringList ordered;
    for (int r = 0; r < list.count(); ++r) ordered << text(*list.row(r));
    QStringList orderedStream;
    // Over all warehouses every row streams through one statement: no other statement runs
    // beside it, so a row not held waits until the stream is over.
    const bool oneStream = c.find.ckid.isEmpty() && c.find.shop.isEmpty();
    std::optional<bool> firstRowRead;
    list.forEach(2, [&](QList<QVariantList>&& rows) {
      for (const QVariantList& r : rows) orderedStream << text(r);
      if (!firstRowRead && list.count() > 4) firstRowRead = list.row(0) != nullptr;
      return true;
    });
    if (firstRowRead) EXPECT_EQ(*firstRowRead, !oneStream);
    // The export's own reading: a chunk at a time through the same one statement.
    EXPECT_EQ(list.streams(), oneStream);
    if (list.streams()) {
      KeyedList::Stream stream(list);
      QStringList exported;
      for (QList<QVariantList> rows = stream.next(3); !rows.isEmpty(); rows = stream.next(3))
        for (const QVariantList& r : rows) exported << text(r);
      EXPECT_EQ(exported, orderedStream);
    }
    if (list.count() > 0) EXPECT_TRUE(list.row(0));
    EXPECT_EQ(orderedStream, ordered);
    std::sort(ordered.begin(), ordered.end());
    EXPECT_EQ(ordered, expected);
  }
  EXPECT_TRUE(prompt.dbErrors.isEmpty());
}

// A search whose rows fit the first block has its count and sums with them.
TEST_P(StockQueryTest, OnDemandReadingOfAFewRowsCountsThemAtOnce) {
  StockReport report(db(), prompt);
  ASSERT_TRUE(report.open({"02", 0, "=", ""}));
  EXPECT_FALSE(report.shown().totalsPending());
  EXPECT_EQ(report.shown().count(), 2);
  EXPECT_DOUBLE_EQ(report.shown().sum("kcsl"), 154);
  EXPECT_DOUBLE_EQ(report.shown().sum("xj"), 312);
  // A refusal leaves the list as it was and says why.
  EXPECT_FALSE(report.open({"", 4, ">", "abc"}));
  EXPECT_EQ(prompt.dbErrors, QStringList{stockmsg::kQuantityNotNumber});
  EXPECT_EQ(report.shown().count(), 2);
}

// A database of version 19 whose stock has rows without a cost price: the upgrade makes them
// 0 and keeps every row; after it a cost price cannot be left out, the report reads them,
// and one warehouse's stock is indexed in code order.
TEST_P(StockQueryTest, TheUpgradeGivesEveryStockRowACostPrice) {
  const bool pg = GetParam() == Engine::PostgreSQL;
  if (pg) {
    db().exec("ALTER TABLE stock ALTER COLUMN cbj DROP NOT NULL, ALTER COLUMN cbj DROP DEFAULT");
    db().exec("DROP INDEX ix_stock_ckid");
    db().exec("CREATE INDEX ix_stock_ckid ON stock (ckid)");
  } else {
    db().exec("CREATE TABLE stock19 (bm TEXT COLLATE NOCASE NOT NULL, ckid TEXT COLLATE NOCASE NOT NULL, "
              "kcsl REAL, cbj REAL, xj REAL, PRIMARY KEY (bm, ckid))");
    db().exec("INSERT INTO stock19 SELECT bm, ckid, kcsl, cbj, xj FROM stock");
    db().exec("DROP TABLE stock");
    db().exec("ALTER TABLE stock19 RENAME TO stock");
    db().exec("CREATE INDEX ix_stock_ckid ON stock (ckid)");
    db().exec("CREATE INDEX ix_stock_bm_cbj ON stock (bm, cbj)");
  }
  db().exec("UPDATE stock SET cbj = NULL WHERE bm IN ('100003', '999999')");
  db().exec("INSERT INTO stock (bm, ckid, kcsl, xj) VALUES ('100004', '03', 2, NULL)");
  db().exec("DELETE FROM schema_version");
  db().exec("INSERT INTO schema_version (version) VALUES (19)");
  const auto rows = [&] {
    QStringList out;
    const RowSet r = db().readAll("SELECT bm, ckid, kcsl, COALESCE(cbj, 0) AS cbj FROM stock ORDER BY bm, ckid");
    for (int i = 0; i < r.rowCount(); ++i)
      out << QStringList{r.value(i, "bm").toString(), r.value(i, "ckid").toString(),
                         QString::number(r.value(i, "kcsl").toDouble()), QString::number(r.value(i, "cbj").toDouble())}
                 .join(u'/');
    return out;
  };
  const QStringList before = rows();
  ASSERT_EQ(before.size(), 8);

  int later = 0;
  for (const schema::UpgradeStep& st : schema::upgradeSteps()) later += st.toVersion > 19 ? 1 : 0;
  EXPECT_EQ(schema::upgrade(db(), schema::upgradeSteps(), {}), later);
  EXPECT_EQ(schema::storedVersion(db()), schema::kSchemaVersion);
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock WHERE cbj IS NULL").toInt(), 0);
  EXPECT_THROW(db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100002', '02', 1, NULL, 0)"), DbError);
  db().exec("INSERT INTO stock (bm, ckid, kcsl, xj) VALUES ('100002', '02', 1, 0)");
  EXPECT_DOUBLE_EQ(db().scalar("SELECT cbj FROM stock WHERE bm = '100002' AND ckid = '02'").toDouble(), 0);
  const QString ckidIndex =
      pg ? db().scalar("SELECT pg_get_indexdef('ix_stock_ckid'::regclass)").toString()
         : db().scalar("SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_index_info('ix_stock_ckid') "
                       "ORDER BY seqno)").toString();
  EXPECT_TRUE(ckidIndex.contains(pg ? "(ckid, bm)" : "ckid,bm")) << ckidIndex.toStdString();

  // 牛奶 at 0 beside its cost price 2: two rows; the rows once without a price sum at 0.
  StockReport report(db(), prompt);
  ASSERT_TRUE(report.open({}));
  ASSERT_TRUE(report.totals());
  RowSet read(report.shown().columns(), {});
  report.shown().forEach(100, [&](QList<QVariantList>&& r) {
    read.append(std::move(r));
    return true;
  });
  EXPECT_EQ(keys(read), QStringList({"100001@2.5", "100001@3", "100003@0", "100004@0", "100004@2"}));
  EXPECT_EQ(report.shown().count(), 5);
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
