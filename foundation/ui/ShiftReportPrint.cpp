/*
 * Prints a shift report's text either as raw bytes to a named receipt printer or by painting it
 * line by line on a paged device. The system printer and the PDF writer share one painting
 * routine.
 */
#include "foundation/ui/ShiftReportPrint.h"

#include <QFontDatabase>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include "foundation/PdfText.h"
#include "foundation/ReportPrint.h"
#include "foundation/ShiftRecords.h"

namespace kelvo {

namespace {

// Draws each line at the left edge in a 9-point fixed-width font, one line spacing apart. A new
// page starts before any line whose baseline would fall below the page, so with a spacing of 14
// and a height of 100, seven lines fit and the eighth starts page two at 14.
bool paintReport(QPagedPaintDevice& printer, const QString& text, QString* error) {
  QPainter p;
  if (!p.begin(&printer)) {
    if (error) *error = QStringLiteral("打印机无法使用");
    return false;
  }
  QFont f = pdf::unshaped(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  f.setPointSize(9);
  p.setFont(f);
  const int step = p.fontMetrics().lineSpacing();
  int y = step;
  for (const QString& line : text.split(u'\n')) {
    if (y > printer.height()) {
      printer.newPage();
      y = step;
    }
    p.drawText(0, y, line);
    y += step;
  }
  p.end();
  return true;
}

}  // namespace

bool printShiftReport(const QString& text, const QString& receiptPrinter, QString* error) {
  // A named receipt printer takes priority; the text goes out through sendRaw and nothing is
  // painted.
  if (!receiptPrinter.isEmpty()) return sendRaw(shift::receiptBytes(text), receiptPrinter, error);
  QPrinter printer;
  // Without a default printer, painting only goes ahead when the printer already has an output
  // file set.
  if (QPrinterInfo::defaultPrinter().isNull() && printer.outputFileName().isEmpty()) {
    if (error) *error = QStringLiteral("没有可用的打印机");
    return false;
  }
  return paintReport(printer, text, error);
}

bool shiftReportPdf(const QString& text, const QString& file, QString* error) {
  return pdf::writePdfFile(
      file,
      [&](QPdfWriter& w, QString* err) {
        // At 1200 dpi the 9-point font and its line spacing come out in device units, as on a
        // printer.
        w.setResolution(1200);
        w.setPageSize(QPageSize(QPageSize::A4));
        return paintReport(w, text, err);
      },
      error);
}

}  // namespace kelvo
