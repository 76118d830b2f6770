// The report engine without a database: format, layout, output.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "foundation/Gbk.h"
#include "foundation/Report.h"
#include "foundation/ReportDefaults.h"
#include "foundation/ReportRender.h"

using namespace kelvo;
using namespace kelvo::report;

namespace {

// Builds n goods lines with the columns the default templates read. Row i has code i padded to six
// digits, quantity i, purchase price 2.5, amount 2.5·i, retail 3 and retail amount 3·i; for i = 3
// that is "000003", 7.5 and 9.
RowSet lines(int n) {
  RowSet r({"bm", "tm", "pm", "guige", "dw", "sl", "jj", "xj", "sj", "sjsj", "sjxj"}, {});
  for (int i = 1; i <= n; ++i)
    r.append({QStringLiteral("%1").arg(i, 6, 10, QChar(u'0')), QStringLiteral("690123456789%1").arg(i % 10),
              QStringLiteral("商品%1号").arg(i), "500g", QStringLiteral("袋"), double(i), 2.5, 2.5 * i, 3.0, 3.0,
              3.0 * i});
  return r;
}

// The bill head values are fixed whatever n is, and the named values memo_rmb and memo_machineid
// stand for values supplied by the program.
ReportData billData(int n) {
  ReportData d(lines(n));
  d.master = {{"dh", "2026121201093015"}, {"ctime", QDateTime(QDate(2026, 12, 12), QTime(9, 30))},
              {"vname", QStringLiteral("华南食品公司")}, {"ckname", QStringLiteral("总仓")},
              {"username", QStringLiteral("管理员")}, {"xstime", QDateTime(QDate(2026, 12, 12), QTime(9, 30, 15))},
              {"syyid", "0001"}, {"yingshou", 30.0}, {"shishou", 30.0}, {"shoukuan", 50.0}, {"zhaohui", 20.0}};
  d.setNamed("memo_rmb", QStringLiteral("叁拾元整"));
  d.setNamed("memo_machineid", "09");
  return d;
}

// A parse failure fails the test with its error text and returns an empty Template, so the test
// goes on.
Template parsed(const QByteArray& bytes) {
  QString error;
  auto t = parse(bytes, &error);
  EXPECT_TRUE(t) << error.toStdString();
  return t.value_or(Template{});
}

}  // namespace

// For each default and the two extra names, serializing the parsed template must give back the
// same bytes.
TEST(ReportFormat, SerializeParseIsStable) {
  for (const QString& name : defaultReportNames() + QStringList{"OPENCASHBOX", "Untitled"}) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray bytes = defaultReport(name);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(serialize(parsed(bytes)), bytes);
  }
}

// The error text only has to contain each expected phrase.
TEST(ReportFormat, RefusesWhatItCannotRead) {
  const struct {
    const char* bytes;
    const char* error;
  } cases[] = {
      {"not json", "not a report template"},
      {R"({"format":"other","version":1})", "not a report template"},
      {R"({"format":"kelvo-report","version":2})", "version 2"},
      {R"({"format":"kelvo-report","version":1,"bands":[{"type":"middle"}]})", "unknown band type"},
      {R"({"format":"kelvo-report","version":1,"bands":[{"type":"detail","objects":[{"type":"circle"}]}]})",
       "unknown object type"},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_FALSE(parse(c.bytes, &error)) << c.bytes;
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
  }
  // Empty bytes parse as the empty template instead of failing.
  EXPECT_TRUE(parse(QByteArray()));  // a template never designed is the empty template
}

// Numeric text is formatted as a number, -0.001 shows as "0.00" without a sign, "0.##" drops
// trailing zeros, "%" multiplies by 100, date text follows the date pattern, non-numeric text
// passes through, and a null value gives "".
TEST(ReportFormat, FormatsValues) {
  const struct {
    QVariant value;
    const char* format;
    const char* expected;
  } cases[] = {
      {12.5, "0.00", "12.50"},
      {QStringLiteral("1234.5000"), "#,##0.00", "1,234.50"},
      {-0.001, "0.00", "0.00"},
      {3.0, "0.##", "3"},
      {2.5, "0.##", "2.5"},
      {0.256, "0.0%", "25.6%"},
      {8.0, "￥0.00", "￥8.00"},
      {QStringLiteral("2026-12-12 09:30:15.000"), "yyyy-MM-dd", "2026-12-12"},
      {QDateTime(QDate(2026, 12, 12), QTime(9, 30)), "yyyy-MM-dd hh:mm", "2026-12-12 09:30"},
      {QStringLiteral("abc"), "0.00", "abc"},
      {QVariant(), "0.00", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatValue(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected)) << c.format;
}

// Three lines fit one page. "小写：￥15.00" is the sum of the amounts 2.5 + 5 + 7.5.
TEST(ReportLayout, BillShowsHeaderEveryLineAndSums) {
  const Template t = parsed(defaultReport("CGJH"));
  const Document doc = layout(t, billData(3));
  ASSERT_EQ(doc.pages.size(), 1);
  const QStringList texts = doc.texts();
  for (const char* s : {"采购进货单", "单号：2026121201093015", "供应商：华南食品公司", "仓库：总仓",
                        "日期：2026-12-12", "合计金额（大写）：叁拾元整", "小写：￥15.00", "第 1 页 / 共 1 页"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(s))) << s;
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(texts.contains(QStringLiteral("商品%1号").arg(i)));
  // Totals row under the table: quantity 1+2+3, amount 2.5+5+7.5.
  const int total = int(texts.indexOf(QStringLiteral("合计")));
  ASSERT_GE(total, 0);
  EXPECT_TRUE(texts.mid(total).contains("6")) << texts.mid(total).join('|').toStdString();
  EXPECT_TRUE(texts.mid(total).contains("15.00"));
}

// Ninety lines need at least three pages. Column titles and the page footer repeat on every page,
// the bill title appears only on the first, and each goods line appears exactly once.
TEST(ReportLayout, LongListBreaksPagesAndRepeatsTitlesAndFooters) {
  const Template t = parsed(defaultReport("CGJH"));
  const Document doc = layout(t, billData(90));
  ASSERT_GE(doc.pages.size(), 3);
  const int n = int(doc.pages.size());
  int rows = 0;
  for (int p = 0; p < n; ++p) {
    const QStringList texts = doc.pages[p].texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("名称"))) << "column titles on page " << p + 1;
    EXPECT_TRUE(texts.contains(QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(n)));
    EXPECT_EQ(texts.contains(QStringLiteral("采购进货单")), p == 0);
    for (const QString& s : texts) rows += s.startsWith(QStringLiteral("商品")) ? 1 : 0;
    // The 0.01 allows for rounding in the floating-point layout.
    for (const Item& it : doc.pages[p].items)  // nothing below the bottom margin
      EXPECT_LE(it.rect.bottom(), t.page.height - t.page.marginBottom + 0.01);
  }
  EXPECT_EQ(rows, 90);
  // Total amount 2.5 × (1 + … + 90) = 2.5 × 4095 = 10,237.50.
  EXPECT_TRUE(doc.pages.last().texts().contains(QStringLiteral("小写：￥10,237.50")));
}

// With no header rows, [pm] takes the first detail row, [COUNT] counts the rows (2), and "[["
// prints a single "[".
TEST(ReportLayout, ListWithoutHeaderTakesHeaderFieldsFromFirstRow) {
  Template t;
  Band title{Band::Type::Title, 10, {}, {}, 7, true, "合计"};
  Object o;
  o.rect = QRectF(0, 0, 100, 8);
  o.text = QStringLiteral("首行：[pm] 共[COUNT]行 [[注]");
  title.objects << o;
  t.bands << title;
  const Document doc = layout(t, ReportData(lines(2)));
  EXPECT_TRUE(doc.texts().contains(QStringLiteral("首行：商品1号 共2行 [注]")));
}

TEST(ReportLayout, NamedObjectTakesTheProgramsValue) {
  Template t;
  Band b{Band::Type::Header, 10, {}, {}, 7, true, "合计"};
  Object o;
  o.name = "memo_machineid";
  o.rect = QRectF(0, 0, 30, 6);
  o.text = "??";
  b.objects << o;
  t.bands << b;
  ReportData d(lines(1));
  d.setNamed("MEMO_MACHINEID", "07");
  EXPECT_EQ(layout(t, d).texts(), QStringList{"07"});
}

// TMDY prints one label per page, each with its price and exactly one barcode. BQDY lays 30 labels
// on two A4 sheets (210 × 297 mm), and the first sheet holds fewer than 25, so goods 30 lands on
// the second.
TEST(ReportLayout, LabelsOnePerRowInTheirGrid) {
  const Template tmdy = parsed(defaultReport("TMDY"));
  const Document one = layout(tmdy, ReportData(lines(3)));
  ASSERT_EQ(one.pages.size(), 3);
  for (const PageLayout& p : one.pages) {
    EXPECT_TRUE(p.texts().contains(QStringLiteral("￥3.00")));
    EXPECT_EQ(std::count_if(p.items.begin(), p.items.end(), [](const Item& i) { return i.kind == Item::Kind::Barcode; }), 1);
  }
  const Template bqdy = parsed(defaultReport("BQDY"));
  const Document sheet = layout(bqdy, ReportData(lines(30)));
  ASSERT_EQ(sheet.pages.size(), 2);
  for (const PageLayout& p : sheet.pages)
    for (const Item& it : p.items) {
      EXPECT_LE(it.rect.right(), 210 + 0.01);
      EXPECT_LE(it.rect.bottom(), 297 + 0.01);
    }
  EXPECT_TRUE(sheet.pages[1].texts().contains(QStringLiteral("商品30号")));
  EXPECT_FALSE(sheet.pages[0].texts().contains(QStringLiteral("商品25号")));
}

// A 58 mm receipt stays one page that grows with its lines. 件数 is 1 + … + 40 = 820.
TEST(ReportLayout, ReceiptIsOneContinuousPage) {
  const Template t = parsed(defaultReport("QTSALEREPORT"));
  const Document doc = layout(t, billData(40));
  ASSERT_EQ(doc.pages.size(), 1);
  EXPECT_EQ(doc.pages[0].size.width(), 58);
  EXPECT_GT(doc.pages[0].size.height(), 40 * 8);
  EXPECT_TRUE(doc.texts().contains(QStringLiteral("机号：09")));
  EXPECT_TRUE(doc.texts().contains(QStringLiteral("件数：820")));
}

