// Printing through stored templates, goods labels, bill line lists and the small helpers.
#include <QSqlRecord>

#include "foundation/BillLines.h"
#include "foundation/Dialect.h"
#include "foundation/ReportDefaults.h"
#include "foundation/ReportPrint.h"
#include "foundation/ReportRender.h"
#include "foundation/SharedHelpers.h"
#include "support/DbFixture.h"

using namespace kelvo;

namespace {

// The fixture adds goods with member price 0.9 and wholesale price 0.8 of retail; for retail 4
// these are 3.6 and 3.2. answer() stands in for the count prompt, and nullopt means the user
// cancelled.
class ReportPrintTest : public test::DbTest {
protected:
  void addGoods(const QString& bm, const QString& tm, const QString& pm, double jj, double sj) {
    db().exec(QStringLiteral("INSERT INTO spzl (bm, tm, pm, dw, guige, jj, sj, hyj, pfj) "
                             "VALUES (:bm, :tm, :pm, '袋', '500g', :jj, :sj, :hyj, :pfj)"),
              {{"bm", bm}, {"tm", tm}, {"pm", pm}, {"jj", jj}, {"sj", sj}, {"hyj", sj * 0.9}, {"pfj", sj * 0.8}});
  }
  RowSet someRows() { return RowSet({"bm", "pm"}, {{"1", QStringLiteral("甲")}}); }
  std::function<std::optional<QString>()> answer(std::optional<QString> text) {
    return [text] { return text; };
  }
};

// An unopened row set and an empty one both give kPrintRefused; an unknown template name gives the
// name followed by 报表还没设计.
TEST_P(ReportPrintTest, RefusesUnopenedOrEmptyDataAndMissingTemplates) {
  const struct {
    RowSet rows;
    QString name;
    QString message;
  } cases[] = {
      {RowSet(), "CGJH", kPrintRefused},
      {RowSet({"bm"}, {}), "CGJH", kPrintRefused},
      {someRows(), "NOSUCH", "NOSUCH报表还没设计"},
      // The name is a bound value: quotes in it find nothing instead of everything.
      {someRows(), "X' OR '1'='1", "X' OR '1'='1报表还没设计"},
  };
  for (const auto& c : cases) {
    prompt.clear();
    // Every case must fail and leave exactly one message.
    EXPECT_FALSE(preparePrint(db(), prompt, report::ReportData(c.rows), c.name));
    EXPECT_EQ(prompt.messages, QStringList{c.message});
  }
}

TEST_P(ReportPrintTest, LoadsTheStoredTemplateWithTheData) {
  // The lower-case "cgjh" still finds the CGJH template, and the named values reach the prepared
  // data unchanged.
  const auto p = preparePrint(db(), prompt, report::ReportData(someRows(), {{"memo_rmb", "壹元整"}}), "cgjh");
  ASSERT_TRUE(p);
  EXPECT_TRUE(prompt.messages.isEmpty());
  EXPECT_EQ(p->tmpl.title, QStringLiteral("采购进货单"));
  EXPECT_EQ(p->data.named.value("memo_rmb").toString(), QStringLiteral("壹元整"));
}

// A template stored empty and one with no ReportFile both print. Unreadable bytes are refused with
// one message that starts with the template name.
TEST_P(ReportPrintTest, ATemplateNeverDesignedPrintsEmptyAndAnUnreadableOneIsNamed) {
  db().exec("INSERT INTO report (ReportName, ReportFile, Remark) VALUES ('NEW1', :f, '')",
            {{"f", report::emptyTemplate()}});
  db().exec("INSERT INTO report (ReportName, Remark) VALUES ('NEW2', '')");
  db().exec("INSERT INTO report (ReportName, ReportFile, Remark) VALUES ('BAD', :f, '')", {{"f", QByteArray("xx")}});
  EXPECT_TRUE(preparePrint(db(), prompt, report::ReportData(someRows()), "NEW1"));
  EXPECT_TRUE(preparePrint(db(), prompt, report::ReportData(someRows()), "NEW2"));
  EXPECT_FALSE(preparePrint(db(), prompt, report::ReportData(someRows()), "BAD"));
  ASSERT_EQ(prompt.messages.size(), 1);
  EXPECT_TRUE(prompt.messages[0].startsWith(QStringLiteral("BAD报表格式无法读取：")));
}

// A new database holds exactly the default report names. Each stored template parses and lays out
// at least one page from a single row.
TEST_P(ReportPrintTest, NewDatabaseHoldsEveryDefaultAndEachRenders) {
  QSqlQuery q = db().exec("SELECT ReportName, ReportFile FROM report ORDER BY ReportName");
  QStringList names;
  while (q.next()) {
    const QString name = q.value(0).toString();
    names << name;
    QString error;
    const auto t = report::parse(q.value(1).toByteArray(), &error);
    ASSERT_TRUE(t) << name.toStdString() << ": " << error.toStdString();
    EXPECT_FALSE(report::layout(*t, report::ReportData(someRows())).pages.isEmpty());
  }
  QStringList expected = report::defaultReportNames();
  expected.sort(Qt::CaseInsensitive);
  // Both lists are sorted the same way, so only their contents are compared.
  names.sort(Qt::CaseInsensitive);
  EXPECT_EQ(names, expected);
  for (const char* n : {"CGJH", "PFCH2", "QTXSRBB", "TMDY", "BQDY", "QTSALEREPORT", "VIPXFPH"})
    EXPECT_TRUE(names.contains(QString::fromLatin1(n))) << n;
}

// The typed count is trimmed and must be a whole number above zero. Cancelling refuses without a
// message, no code asks for a selection first, and an unknown code gives kPrintRefused.
TEST_P(ReportPrintTest, GoodsLabels) {
  addGoods("000001", "6901234567892", QStringLiteral("矿泉水"), 1, 2);
  const struct {
    QString bm;
    std::optional<QString> typed;
    int labels;  // -1: refused
    QString message;
  } cases[] = {
      {"000001", "3", 3, {}},
      {"000001", " 2 ", 2, {}},
      {"000001", "0", -1, QStringLiteral("数量必须大于等于0")},
      {"000001", "-4", -1, QStringLiteral("数量必须大于等于0")},
      {"000001", "abc", -1, QStringLiteral("abc不是有效的整数")},
      {"000001", "2.5", -1, QStringLiteral("2.5不是有效的整数")},
      {"000001", std::nullopt, -1, {}},
      {"", "3", -1, QStringLiteral("请先选中商品")},
      {"NOPE", "3", -1, kPrintRefused},
  };
  for (const auto& c : cases) {
    prompt.clear();
    const auto p = prepareGoodsLabels(db(), prompt, c.bm, answer(c.typed));
    SCOPED_TRACE(c.typed.value_or("<cancel>").toStdString());
    EXPECT_EQ(prompt.messages, c.message.isEmpty() ? QStringList{} : QStringList{c.message});
    ASSERT_EQ(p.has_value(), c.labels >= 0);
    if (!p) continue;
    EXPECT_EQ(p->name, QStringLiteral("TMDY"));
    EXPECT_EQ(p->data.detail.rowCount(), c.labels);
    const report::Document doc = report::layout(p->tmpl, p->data);
    // Each label is a page of its own, so the page count equals the typed count.
    ASSERT_EQ(doc.pages.size(), c.labels);  // one label per page on the label printer
    for (const report::PageLayout& page : doc.pages) EXPECT_TRUE(page.texts().contains(QStringLiteral("矿泉水")));
  }
}

// Without a TMDY template, labels are refused with that template's name.
TEST_P(ReportPrintTest, GoodsLabelsWithoutTemplate) {
  addGoods("000001", "6901234567892", QStringLiteral("矿泉水"), 1, 2);
  db().exec("DELETE FROM report WHERE ReportName = 'TMDY'");
  EXPECT_FALSE(prepareGoodsLabels(db(), prompt, "000001", answer(QStringLiteral("3"))));
  EXPECT_EQ(prompt.messages, QStringList{"TMDY报表还没设计"});
}

// For A, retail 4 and cost 3 give a margin (4 − 3) / 4 = 25.00%, and retail amount 4 × 2 = 8. Zero
// retail and goods missing from spzl both leave bfb empty. After a refresh the purchase list
// selects its last row (2) and the bundle list its first (0).
TEST_P(ReportPrintTest, PurchaseLinesWithMarginAndOtherKinds) {
  addGoods("A", "t1", QStringLiteral("甲"), 1, 4);
  addGoods("B", "t2", QStringLiteral("乙"), 1, 0);
  for (const char* bm : {"A", "B", "GONE"})
    db().exec("INSERT INTO cgjhdetail (dh, bm, jj, sl, xj) VALUES ('D1', :bm, 3, 2, 6)", {{"bm", QString(bm)}});
  const RowSet r = billLines(db(), BillLineKind::PurchaseReceipt, "D1");
  ASSERT_EQ(r.rowCount(), 3);
  EXPECT_EQ(r.columns(), (QStringList{"bm", "tm", "pm", "guige", "dw", "sj", "sl", "jj", "xj", "sjxj", "bfb"}));
  EXPECT_EQ(r.value(0, "bfb").toString(), "25.00%");
  EXPECT_EQ(r.value(1, "bfb").toString(), "");  // retail price 0
  EXPECT_EQ(r.value(2, "bfb").toString(), "");  // goods gone
  EXPECT_DOUBLE_EQ(r.value(0, "sjxj").toDouble(), 8);
  EXPECT_EQ(currentLineAfterRefresh(BillLineKind::PurchaseReceipt, r), 2);

  // The stock difference is counted minus booked: 3 − 5 = −2.
  db().exec("INSERT INTO pddetail (dh, bm, pcsl, factsl, cbj, sj) VALUES ('P1', 'A', 5, 3, 1, 4)");
  const RowSet pd = billLines(db(), BillLineKind::StockChange, "P1");
  EXPECT_DOUBLE_EQ(pd.value(0, "yksl").toDouble(), -2);
  const RowSet entry = billLines(db(), BillLineKind::StocktakeEntry, "P1");
  EXPECT_EQ(entry.value(0, "pm").toString(), QStringLiteral("甲"));
  for (const char* c : {"pdid", "dh", "bm", "tm", "pm", "guige", "dw", "cbj", "sj", "factsl"})
    EXPECT_GE(entry.columnIndex(c), 0) << c;

  db().exec("INSERT INTO dabaodetail (dh, bm, sl, dbbm) VALUES ('B1', 'A', 2, 'X')");
  const RowSet bundle = billLines(db(), BillLineKind::Bundle, "B1");
  // Quantity 2 × wholesale price 3.2 (0.8 of retail 4).
  EXPECT_DOUBLE_EQ(bundle.value(0, "pfjxj").toDouble(), 2 * 3.2);
  EXPECT_EQ(currentLineAfterRefresh(BillLineKind::Bundle, bundle), 0);

  // Every kind runs on both engines.
  for (BillLineKind k : {BillLineKind::PurchaseReturn, BillLineKind::Transfer, BillLineKind::SelfUse,
                         BillLineKind::Scrap, BillLineKind::WholesaleShipment, BillLineKind::WholesaleReturn,
                         BillLineKind::PriceAdjustment, BillLineKind::Promotion})
    EXPECT_TRUE(billLines(db(), k, "none").isOpen());
}

// AddColumnIfMissing returns true and logs a line only when it adds the column. A column name that
// is not a plain identifier throws invalid_argument, and a failing ALTER throws DbError.
// DropTableQuietly stays silent when the table is already gone and never drops spzl through a
// crafted name.
TEST_P(ReportPrintTest, AddColumnIfMissingAndDropTableQuietly) {
  QStringList log;
  auto add = [&] {
    return AddColumnIfMissing(db(), "extra1", "ckzl", "ALTER TABLE ckzl ADD extra1 " + db().dialect().textType(),
                              QStringLiteral("备用"), [&](const QString& l) { log << l; });
  };
  EXPECT_TRUE(add());
  EXPECT_FALSE(add());
  EXPECT_EQ(log, QStringList{QStringLiteral("在ckzl增加extra1列,备用")});
  EXPECT_THROW(AddColumnIfMissing(db(), "x;drop table spzl", "ckzl", "", "", {}), std::invalid_argument);
  EXPECT_THROW(AddColumnIfMissing(db(), "bad1", "ckzl", "ALTER TABLE nosuch ADD bad1 integer", "", {}), DbError);

  db().exec("CREATE TABLE work_x (a integer)");
  DropTableQuietly(db(), "work_x");
  DropTableQuietly(db(), "work_x");  // gone already: still quiet
  DropTableQuietly(db(), "spzl; --");
  EXPECT_TRUE(db().dialect().tableExists(db(), "spzl"));
  EXPECT_FALSE(db().dialect().tableExists(db(), "work_x"));
}

KELVO_DB_TEST(ReportPrintTest);

// The barcode is searched first and matches in either letter case, returning the first match, so
// "b" finds row 1. The code is trimmed and used only when no barcode is given or found, and -1
// means no row.
TEST(LocateGoods, BarcodeFirstThenCode) {
  const RowSet rows({"bm", "tm"}, {{"1", "A"}, {"2", "B"}, {"3", "b"}});
  const struct {
    const char* bm;
    const char* tm;
    int row;
  } cases[] = {{"", "b", 1}, {"3", "", 2}, {" 2 ", "", 1}, {"1", "B", 1}, {"9", "", -1}, {"", "", -1}};
  for (const auto& c : cases) EXPECT_EQ(locateGoodsRow(rows, c.bm, c.tm), c.row) << c.bm << "/" << c.tm;
}

}  // namespace
