#pragma once
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/Report.h"

class QPainter;
class QPagedPaintDevice;

namespace kelvo::report {

// One thing drawn on a page, in millimetres from the page's top-left corner. The text is
// final (placeholders filled in); fitting it into its box happens when painting.
struct Item {
  enum class Kind { Text, Line, Rect, Barcode };
  Kind kind = Kind::Text;
  QRectF rect;
  QString text;
  Font font;  // resolved: family and size always set
  Align align = Align::Left;
  bool frame = false;
  bool wrap = false;
  double lineWidth = 0.2;
  bool fill = false;
  QString symbology;
  bool showText = true;
};

struct PageLayout {
  QSizeF size;  // mm
  QList<Item> items;
  QStringList texts() const;  // every text item, in drawing order
};

struct Document {
  QList<PageLayout> pages;
  QStringList texts() const;  // all pages
};

// Lays the data out on pages: title on the first page, page header on every page, master
// band once, the detail table (title row repeated per page) or one detail band per row,
// totals, summary, and the page footer at the bottom of every page. Labels fill a grid of
// cells, one row per cell. A continuous roll is one page as long as its content.
Document layout(const Template& t, const ReportData& data);

// Paints one page onto a device whose resolution is dotsPerMm.
void paintPage(QPainter& painter, const PageLayout& page, double dotsPerMm);
// Told the pages done and the total before each page; answering false stops (the pages done
// stay on the device).
using PageProgress = std::function<bool(int done, int total)>;
// Every page onto a paged device (a PDF writer or a printer): sets each page's size.
bool paintDocument(QPagedPaintDevice& device, const Document& doc, QString* error = nullptr,
                   const PageProgress& progress = {});
bool writePdf(const Document& doc, const QString& path, const QString& title = {}, QString* error = nullptr,
              const PageProgress& progress = {});
QImage renderImage(const PageLayout& page, double dpi = 150);
bool writeImage(const Document& doc, const QString& path, double dpi = 150, QString* error = nullptr);  // page 1

// A receipt as lines of text, columns counted as a receipt printer does (a Chinese
// character takes two).
QStringList plainLines(const Template& t, const Document& doc);
// ESC/POS bytes: initialise, the template's prefix, the lines in GBK, feed, the suffix.
QByteArray escposBytes(const Template& t, const Document& doc);
int displayWidth(const QString& s);

}  // namespace kelvo::report
