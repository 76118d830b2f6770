// Saved PDFs read back as the text drawn (fonts need a GUI application, hence here).
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "foundation/PdfText.h"
#include "foundation/Report.h"
#include "foundation/ReportRender.h"
#include "foundation/ui/ShiftReportPrint.h"

using namespace kelvo;
using namespace kelvo::report;

namespace {

// The words CJK fonts draw with a radical's glyph, digits after letters, a ligature.
const QStringList kTexts = {QStringLiteral("日记账流水"),         QStringLiteral("日期：2026-12-14"),
                            QStringLiteral("现金 ¥1,234.50"),     QStringLiteral("客户：华南食品公司"),
                            QStringLiteral("水 金 户 页 门 马 鱼 见 言 车 贝 长 风 龙"),
                            QStringLiteral("Coffee office No.2026 A1")};

// What pdftotext reads from the file, without white space; the tool's complaints apart.
struct Read {
  QString text;
  QString complaints;
};
// Returns nullopt when pdftotext is not on the path, so the caller can skip. Otherwise it asks for
// UTF-8 text on standard output ("-"), waits up to 60 seconds and strips every white-space
// character from what was read.
std::optional<Read> readBack(const QString& pdf) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (tool.isEmpty()) return std::nullopt;
  QProcess p;
  p.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
  p.waitForFinished(60000);
  return Read{QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s"))),
              QString::fromUtf8(p.readAllStandardError())};
}

// Strips white space the same way readBack does, so expected and read-back text compare character
// for character.
QString bare(QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); }

}  // namespace

TEST(PdfText, SavedReportReadsAsDrawn) {
  Template t;
  Band title{Band::Type::Title, 50, {}, {}, 7, true, "合计"};
  // The six texts are stacked 7 units apart from y 0 to y 35, and the barcode sits below them at y
  // 42.
  for (int i = 0; i < kTexts.size(); ++i) {
    Object o;
    o.rect = QRectF(0, i * 7, 180, 7);
    o.text = kTexts[i];
    title.objects << o;
  }
  Object code;
  code.type = Object::Type::Barcode;
  code.rect = QRectF(0, 42, 60, 8);
  code.text = QStringLiteral("KV2026A1");
  title.objects << code;
  Band footer{Band::Type::PageFooter, 8, {}, {}, 7, true, "合计"};
  Object page;
  page.rect = QRectF(0, 0, 60, 6);
  page.text = QStringLiteral("第[page]页 共[pages]页");
  footer.objects << page;
  t.bands << title << footer;
  // The expected strings come from the laid-out document, so whatever layout puts in place of
  // [page] and [pages] is what must be read back.
  const Document doc = layout(t, ReportData());

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("流水.pdf"));
  QString error;
  ASSERT_TRUE(writePdf(doc, file, QStringLiteral("流水"), &error)) << error.toStdString();
  const auto read = readBack(file);
  if (!read) GTEST_SKIP() << "pdftotext is not installed";
  EXPECT_TRUE(read->complaints.isEmpty()) << read->complaints.toStdString();
  // The barcode's text is added to the document's texts, so the barcode must also read back as its
  // characters.
  for (const QString& text : doc.texts() + QStringList{code.text})
    EXPECT_TRUE(read->text.contains(bare(text))) << text.toStdString() << " in " << read->text.toStdString();
  // No character read back may be a radical code point; each must come out as the ideograph the
  // font draws.
  for (QChar c : read->text) EXPECT_FALSE(pdf::isRadical(c.unicode())) << QString(c).toStdString();
}

TEST(PdfText, ShiftReportReadsAsDrawn) {
  const QStringList lines = {QStringLiteral("交班报表 Z0001"), QStringLiteral("日期 2026-12-14 08:00"),
                             QStringLiteral("现金        1,234.50"), QStringLiteral("流水        12 笔"),
                             QStringLiteral("长短款      -5.00"), QStringLiteral("第 1 页")};
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("z.pdf"));
  QString error;
  // The shift report takes its lines as one string joined with newlines.
  ASSERT_TRUE(shiftReportPdf(lines.join(u'\n'), file, &error)) << error.toStdString();
  const auto read = readBack(file);
  if (!read) GTEST_SKIP() << "pdftotext is not installed";
  EXPECT_TRUE(read->complaints.isEmpty()) << read->complaints.toStdString();
  for (const QString& line : lines) EXPECT_TRUE(read->text.contains(bare(line))) << line.toStdString();
}

TEST(PdfText, RadicalsTurnIntoWhatTheFontDraws) {
  const struct {
    const char* font;
    char16_t radical;
    char16_t drawn;  // 0: left as it is
  } cases[] = {
      {"NotoSansCJKsc-Regular", 0x2F54, u'水'},
      {"/ABCDEF+NotoSansCJKsc-Regular", 0x2EDA, u'页'},  // as a PDF names a subset
      {"NotoSansCJKsc-Regular", 0x2F3E, u'户'},          // the simplified form this font draws
      {"NoSuchFont-Regular", 0x2F54, u'水'},             // no such font: the radical's own ideograph
      {"NoSuchFont-Regular", 0x2EDA, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    // installedFontTargets gives a mapping for the named font. The subset prefix ABCDEF+ still
    // finds the installed font. An unknown font maps a radical to its own ideograph where the
    // cases give one, and otherwise returns 0, leaving the character as it is.
    EXPECT_EQ(int(pdf::installedFontTargets(c.font)(c.radical)), int(c.drawn));
  }
}

TEST(PdfText, UnwritableFileIsNotLeftHalfWritten) {
  Template t;
  Band title{Band::Type::Title, 10, {}, {}, 7, true, "合计"};
  Object o;
  o.rect = QRectF(0, 0, 60, 7);
  o.text = QStringLiteral("流水");
  title.objects << o;
  t.bands << title;
  const Document doc = layout(t, ReportData());
  ASSERT_FALSE(doc.pages.isEmpty());
  QTemporaryDir dir;
  // The path runs through folders that do not exist, so writing must fail, report an error and
  // leave no file behind.
  const QString file = dir.filePath(QStringLiteral("no/such/folder/a.pdf"));
  QString error;
  EXPECT_FALSE(writePdf(doc, file, {}, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(file));
}
