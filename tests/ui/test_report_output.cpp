// The report engine's output: PDF, pictures, receipt bytes, shipped files (fonts need a
// GUI application, hence here).
#include <gtest/gtest.h>

#include <QCoreApplication>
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
// Builds n detail rows. Row i has code i padded to six digits, quantity i, price 2.5, cost total
// 2.5×i and sale total 3×i. For example, row 2 is 000002 with 5.0 and 6.0, the 6.00 the receipt
// test looks for.
RowSet lines(int n) {
  RowSet r({"bm", "tm", "pm", "guige", "dw", "sl", "jj", "xj", "sj", "sjsj", "sjxj"}, {});
  for (int i = 1; i <= n; ++i)
    r.append({QStringLiteral("%1").arg(i, 6, 10, QChar(u'0')), QStringLiteral("690123456789%1").arg(i % 10),
              QStringLiteral("商品%1号").arg(i), "500g", QStringLiteral("袋"), double(i), 2.5, 2.5 * i, 3.0, 3.0,
              3.0 * i});
  return r;
}

// Detail rows plus the master fields and named memo values that the default templates print.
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

// A template that fails to parse records its error, and a default Template is returned so the test
// goes on.
Template parsed(const QByteArray& bytes) {
  QString error;
  auto t = parse(bytes, &error);
  EXPECT_TRUE(t) << error.toStdString();
  return t.value_or(Template{});
}

// Samples every second pixel in both directions. Any pixel with a gray value below 128 counts as
// ink.
bool hasInk(const QImage& img) {
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2)
      if (qGray(img.pixel(x, y)) < 128) return true;
  return false;
}

}  // namespace

TEST(ReportOutput, PdfAndImageOfEveryDefault) {
  QTemporaryDir dir;
  const QString keep = qEnvironmentVariable("KELVO_REPORT_OUT");  // look at them by eye
  // Untitled is the empty template, so its page must render blank while every default shows ink.
  for (const QString& name : defaultReportNames() + QStringList{"Untitled"}) {
    SCOPED_TRACE(name.toStdString());
    const Template t = parsed(defaultReport(name));
    // The labels template gets 5 rows, the others 12.
    const Document doc = layout(t, billData(name == "BQDY" ? 5 : 12));
    const QString pdf = dir.filePath(name + ".pdf");
    QString error;
    ASSERT_TRUE(writePdf(doc, pdf, name, &error)) << error.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Every PDF file begins with the "%PDF-" signature.
    EXPECT_TRUE(f.read(5) == "%PDF-");
    const QImage img = renderImage(doc.pages[0], 100);
    EXPECT_EQ(hasInk(img), name != "Untitled");
    // When KELVO_REPORT_OUT is set, a 200 dpi picture and the PDF are kept there.
    if (!keep.isEmpty()) {
      QDir().mkpath(keep);
      renderImage(doc.pages[0], 200).save(keep + "/" + name + ".png");
      QFile::copy(pdf, keep + "/" + name + ".pdf");
    }
  }
}

TEST(ReportOutput, ImageShowsTheBarcode) {
  const Template t = parsed(defaultReport("TMDY"));
  const Document doc = layout(t, ReportData(lines(1)));
  const QImage img = renderImage(doc.pages[0], 300);
  // The bars sit between 10 and 23 mm from the top: a scan line there alternates often.
  const int y = int(16 / 25.4 * 300);
  int changes = 0;
  for (int x = 1; x < img.width(); ++x) changes += (qGray(img.pixel(x, y)) < 128) != (qGray(img.pixel(x - 1, y)) < 128);
  EXPECT_GT(changes, 40);
}

TEST(ReportOutput, ReceiptAsTextAndEscPos) {
  const Template t = parsed(defaultReport("QTSALEREPORT"));
  const Document doc = layout(t, billData(2));
  const QStringList text = plainLines(t, doc);
  ASSERT_FALSE(text.isEmpty());
  // Every receipt line must fit in 32 display columns.
  for (const QString& line : text) EXPECT_LE(displayWidth(line), 32) << line.toStdString();
  EXPECT_TRUE(text.join('\n').contains(QStringLiteral("欢迎光临")));
  const QString joined = text.join('\n');
  EXPECT_TRUE(joined.contains(QStringLiteral("商品2号")));
  EXPECT_TRUE(joined.contains(QStringLiteral("6.00")));
  const QByteArray bytes = escposBytes(t, doc);
  // ESC @ resets the printer and FS & switches to Chinese character mode. At the end, GS V B 0
  // feeds the paper and cuts it.
  EXPECT_TRUE(bytes.startsWith(QByteArray("\x1b\x40\x1c\x26", 4)));
  // The text reaches the printer in GBK encoding.
  EXPECT_TRUE(bytes.contains(toGbk(QStringLiteral("谢谢惠顾"))));
  EXPECT_TRUE(bytes.endsWith(QByteArray("\x1d\x56\x42\x00", 4)));

  const Template drawer = parsed(drawerKickTemplate());
  EXPECT_TRUE(drawer.rawOnly());
  // The drawer template holds raw bytes only: a reset, then ESC p, which pulses the cash drawer.
  EXPECT_EQ(escposBytes(drawer, layout(drawer, ReportData())), QByteArray("\x1b\x40\x1b\x70\x00\x19\xfa", 7));
}

TEST(ReportOutput, ShippedFilesAreTheDefaults) {
  // The build copies resources/report beside the programs.
  const QString root = QCoreApplication::applicationDirPath() + QStringLiteral("/report/");
  const struct {
    const char* file;
    QByteArray bytes;
  } files[] = {{"QTSALEREPORT.FRF", defaultReport("QTSALEREPORT")},
               {"OPENCASHBOX.FRF", drawerKickTemplate()},
               {"Untitled.frf", emptyTemplate()}};
  for (const auto& f : files) {
    QFile file(root + f.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.file;
    EXPECT_EQ(file.readAll(), f.bytes) << f.file;
  }
}
