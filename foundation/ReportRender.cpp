/*
 * Lays a parsed report template out into pages of positioned items measured in millimetres, then
 * draws those items with QPainter for printers, PDF files and images, or turns them into
 * fixed-width text lines and ESC/POS bytes for receipt printers. layout runs a Layouter that walks
 * the bands (title, page header, header, detail rows or a column table, summary) or fills a grid
 * of labels, using an Eval to expand [field] placeholders against the current row. Page headers
 * and footers are emitted only after every page exists, so [page] and [pages] show final numbers.
 * All outputs start from the same Document.
 */
#include "foundation/ReportRender.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <limits>

#include "foundation/Barcode.h"
#include "foundation/Gbk.h"
#include "foundation/PdfText.h"
#include "foundation/Product.h"

namespace kelvo::report {

QStringList PageLayout::texts() const {
  QStringList out;
  for (const Item& i : items)
    if (i.kind == Item::Kind::Text) out << i.text;
  return out;
}

QStringList Document::texts() const {
  QStringList out;
  for (const PageLayout& p : pages) out << p.texts();
  return out;
}

namespace {

// 72 points and 25.4 mm both make one inch.
constexpr double kMmPerPoint = 25.4 / 72.0;

// Fills placeholders for one position in the report: the current detail row, page numbers.
struct Eval {
  const ReportData& d;
  // -1 means no current detail row, as in header, summary and footer bands; lookup then falls back
  // to master values and finally to the first detail row.
  int row = -1;
  int page = 1;
  int pages = 1;
  // Read once when the Eval is built, so every [date] and [time] in one layout shows the same
  // moment.
  QDateTime now = QDateTime::currentDateTime();

  // Names are trimmed and matched in lower case. Order matters: built-in names, then sum() and
  // count(), then named values, then the current row's column, then master fields, then the first
  // detail row; anything else gives an invalid QVariant. E.g. [Price] on row index 2 reads column
  // price of row 2, while in the summary band it reads master price, or else row 0.
  QVariant lookup(const QString& rawName) const {
    const QString name = rawName.trimmed().toLower();
    if (name == u"page") return page;
    if (name == u"pages") return pages;
    if (name == u"date") return now.date();
    if (name == u"time") return now.time().toString(QStringLiteral("hh:mm:ss"));
    if (name == u"row") return row + 1;
    if (name == u"count") return d.detail.rowCount();
    // mid(4, size - 5) strips "sum(" and ")", so sum(qty) totals column qty over every detail row.
    if (name.startsWith(u"sum(") && name.endsWith(u')')) return sum(name.mid(4, name.size() - 5).trimmed());
    // The argument of count() is not read; it always gives the row count.
    if (name.startsWith(u"count(") && name.endsWith(u')')) return d.detail.rowCount();
    // Named values are checked before columns, so a named value hides a detail column of the same
    // name.
    if (auto it = d.named.find(name); it != d.named.end()) return *it;
    const int col = d.detail.columnIndex(name);
    if (row >= 0 && col >= 0) return d.detail.value(row, col);
    if (auto it = d.master.find(name); it != d.master.end()) return *it;
    // A list printed without a header: header bands show the first row, as report
    // engines do with one dataset.
    if (col >= 0 && d.detail.rowCount() > 0) return d.detail.value(0, col);
    return {};
  }

  // An unknown field totals 0, and a value that does not convert to a number adds 0.
  double sum(const QString& field) const {
    const int col = d.detail.columnIndex(field);
    double s = 0;
    if (col < 0) return s;
    for (int r = 0; r < d.detail.rowCount(); ++r) s += d.detail.value(r, col).toDouble();
    return s;
  }

  // Scans the text once: "[[" gives a literal "[", "[expr|fmt]" is replaced by the value formatted
  // with fmt, and "[expr]" uses defaultFormat. An unmatched "[" copies the rest of the text
  // unchanged. E.g. for "No. [row]" on row index 2, lookup("row") returns 3, which formatValue
  // renders with defaultFormat.
  QString expand(const QString& text, const QString& defaultFormat) const {
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
      const QChar c = text[i];
      if (c != u'[') {
        out += c;
        continue;
      }
      if (i + 1 < text.size() && text[i + 1] == u'[') {
        out += u'[';
        ++i;
        continue;
      }
      const int close = text.indexOf(u']', i + 1);
      if (close < 0) {
        out += text.mid(i);
        break;
      }
      const QString inner = text.mid(i + 1, close - i - 1);
      const int bar = inner.indexOf(u'|');
      const QString expr = bar < 0 ? inner : inner.left(bar);
      const QString fmt = bar < 0 ? defaultFormat : inner.mid(bar + 1);
      out += formatValue(lookup(expr), fmt);
      // Jumps to the closing bracket; the loop's ++i then moves past it.
      i = close;
    }
    return out;
  }
};

// A missing family or a size of zero or less is taken from the template font; bold and italic stay
// the object's own.
Font resolve(const Font& f, const Template& t) {
  Font r = f;
  if (r.family.isEmpty()) r.family = t.font.family;
  if (r.size <= 0) r.size = t.font.size;
  return r;
}

// Fills pages top to bottom, with y_ as the cursor in millimetres. layout builds one Layouter per
// call and runs it once; pages_ and y_ are never reset.
class Layouter {
public:
  Layouter(const Template& t, const ReportData& d) : t_(t), d_(d), eval_{d} {
    size_ = t.page.size();
    contentW_ = size_.width() - t.page.marginLeft - t.page.marginRight;
    const Band* footer = t.band(Band::Type::PageFooter);
    footerH_ = footer ? footer->height : 0;
    // A continuous page has no bottom, so ensure never breaks it; otherwise the bottom leaves room
    // for the page footer, e.g. 297 mm high, a 10 mm margin and a 15 mm footer give 272.
    bottom_ = t.page.continuous() ? std::numeric_limits<double>::max()
                                  : size_.height() - t.page.marginBottom - footerH_;
  }

  Document run() {
    if (t_.isLabels()) labels();
    else bands();
    // Labels with no rows make no page; one blank page without a header keeps the document from
    // being empty.
    if (pages_.isEmpty()) newPage(false);
    finish();
    Document doc;
    for (PageState& p : pages_) doc.pages << std::move(p.layout);
    return doc;
  }

private:
  struct PageState {
    PageLayout layout;
    // Each page header band with the y it belongs at; finish emits them once the page count is
    // known.
    QList<QPair<const Band*, double>> headers;  // drawn once the page count is known
  };

  // The title goes only at the top of the first page; the page header is recorded, not drawn, and
  // pageTop_ marks where body content starts.
  void newPage(bool withHeader = true) {
    PageState p;
    p.layout.size = size_;
    pages_ << p;
    y_ = t_.page.marginTop;
    if (pages_.size() == 1) {
      if (const Band* title = t_.band(Band::Type::Title)) {
        emitBand(*title, QPointF(t_.page.marginLeft, y_));
        y_ += title->height;
      }
    }
    if (const Band* ph = t_.band(Band::Type::PageHeader); ph && withHeader) {
      pages_.last().headers << qMakePair(ph, y_);
      y_ += ph->height;
    }
    pageTop_ = y_;
  }

  // Starts a new page when h does not fit; returns true if it did.
  bool ensure(double h) {
    // Never breaks while nothing has been placed below the headers yet, so a band taller than the
    // page stays on the current page instead of leaving an empty page before it; 1e-6 absorbs
    // rounding in summed heights.
    if (y_ + h <= bottom_ + 1e-6 || y_ <= pageTop_ + 1e-6) return false;
    newPage();
    return true;
  }

  void emitObject(const Object& ob, const QPointF& origin, double availW, QList<Item>& into) {
    Item it;
    it.rect = ob.rect.translated(origin);
    // A width of zero or less stretches to the rest of the available width from the object's x, at
    // least 1 mm; e.g. x 10 in an 80 mm area gives 70. Lines keep their rectangle as it is.
    if (ob.type != Object::Type::Line && it.rect.width() <= 0) it.rect.setWidth(qMax(1.0, availW - ob.rect.x()));
    it.font = resolve(ob.font, t_);
    it.align = ob.align;
    it.lineWidth = ob.lineWidth;
    switch (ob.type) {
      case Object::Type::Text: {
        it.kind = Item::Kind::Text;
        // An object whose name matches a named value shows that value with the object's format;
        // otherwise its own text is expanded.
        const auto named = ob.name.isEmpty() ? d_.named.end() : d_.named.find(ob.name.toLower());
        it.text = named != d_.named.end() ? formatValue(*named, ob.format) : eval_.expand(ob.text, ob.format);
        // A named value left empty (an unused payment line) takes no line on a receipt.
        if (!ob.name.isEmpty() && it.text.isEmpty() && !ob.frame) return;
        it.frame = ob.frame;
        it.wrap = ob.wrap;
        break;
      }
      case Object::Type::Line: it.kind = Item::Kind::Line; break;
      case Object::Type::Rect:
        it.kind = Item::Kind::Rect;
        it.fill = ob.fill;
        break;
      case Object::Type::Barcode:
        it.kind = Item::Kind::Barcode;
        it.text = eval_.expand(ob.text, {}).trimmed();
        it.symbology = ob.symbology;
        it.showText = ob.showText;
        // A barcode whose text expands to nothing is left out.
        if (it.text.isEmpty()) return;
        break;
    }
    into << it;
  }

  void emitBand(const Band& b, const QPointF& origin, double availW = -1) {
    if (availW < 0) availW = contentW_;
    for (const Object& ob : b.objects) emitObject(ob, origin, availW, pages_.last().layout.items);
  }

  // Fixed columns keep their widths unless together wider than the content, when all are scaled to
  // fit and open columns get 0; columns of width zero or less share the rest equally. E.g. content
  // 180 with 40, 0, 0 gives 40, 70, 70; with 120, 120 it gives 90, 90.
  QList<double> columnWidths(const QList<Column>& cols) const {
    double fixed = 0;
    int open = 0;
    for (const Column& c : cols) {
      if (c.width > 0) fixed += c.width;
      else ++open;
    }
    const double rest = qMax(0.0, contentW_ - fixed);
    const double scale = fixed > contentW_ ? contentW_ / fixed : 1.0;
    QList<double> w;
    for (const Column& c : cols) w << (c.width > 0 ? c.width * scale : (open ? rest / open : 0));
    return w;
  }

  // Table cells use the template font, not a per-object font.
  void textCell(const QRectF& r, const QString& text, Align a, bool bold, bool frame) {
    Item it;
    it.kind = Item::Kind::Text;
    it.rect = r;
    it.text = text;
    it.font = t_.font;
    it.font.bold = bold;
    it.align = a;
    it.frame = frame;
    pages_.last().layout.items << it;
  }

  void columnTitles(const Band& b, const QList<double>& w) {
    double x = t_.page.marginLeft;
    for (int i = 0; i < b.columns.size(); ++i) {
      textCell(QRectF(x, y_, w[i], b.headerHeight), b.columns[i].title, Align::Center, true, b.gridLines);
      x += w[i];
    }
    // Without grid lines a single rule under the titles separates them from the rows.
    if (!b.gridLines) line(y_ + b.headerHeight);
    y_ += b.headerHeight;
  }

  void line(double y) {
    Item it;
    it.kind = Item::Kind::Line;
    it.rect = QRectF(QPointF(t_.page.marginLeft, y), QPointF(t_.page.marginLeft + contentW_, y));
    it.lineWidth = 0.2;
    pages_.last().layout.items << it;
  }

  void table(const Band& b) {
    const QList<double> w = columnWidths(b.columns);
    // Reserves room for the titles plus one row, so titles are not left alone at a page bottom.
    ensure(b.headerHeight + b.height);
    columnTitles(b, w);
    for (int r = 0; r < d_.detail.rowCount(); ++r) {
      eval_.row = r;
      // A row that starts a new page gets the column titles repeated above it.
      if (ensure(b.height)) columnTitles(b, w);
      double x = t_.page.marginLeft;
      for (int i = 0; i < b.columns.size(); ++i) {
        const Column& c = b.columns[i];
        // A field with "[" is text with placeholders; otherwise it is a plain field name looked up
        // and formatted.
        const QString text = c.field.contains(u'[') ? eval_.expand(c.field, c.format)
                                                     : formatValue(eval_.lookup(c.field), c.format);
        textCell(QRectF(x, y_, w[i], b.height), text, c.align, false, b.gridLines);
        x += w[i];
      }
      y_ += b.height;
    }
    // Cleared so the totals row and later bands see no current row.
    eval_.row = -1;
    bool anyTotal = false;
    for (const Column& c : b.columns) anyTotal |= c.total != Column::Total::None;
    if (!anyTotal) return;
    if (ensure(b.height)) columnTitles(b, w);
    double x = t_.page.marginLeft;
    // Sum columns default to the "0.00" format when they have none, Count shows the row count, and
    // a first column without a total shows totalLabel centred.
    for (int i = 0; i < b.columns.size(); ++i) {
      const Column& c = b.columns[i];
      QString text;
      if (c.total == Column::Total::Sum) text = formatValue(eval_.sum(c.field), c.format.isEmpty() ? QStringLiteral("0.00") : c.format);
      else if (c.total == Column::Total::Count) text = QString::number(d_.detail.rowCount());
      else if (i == 0) text = b.totalLabel;
      textCell(QRectF(x, y_, w[i], b.height), text, i == 0 && c.total == Column::Total::None ? Align::Center : c.align,
               true, b.gridLines);
      x += w[i];
    }
    y_ += b.height;
  }

  // Header, detail and summary bands follow each other on the flowing cursor, each moved to a new
  // page when it does not fit.
  void bands() {
    newPage();
    if (const Band* h = t_.band(Band::Type::Header)) {
      ensure(h->height);
      emitBand(*h, QPointF(t_.page.marginLeft, y_));
      y_ += h->height;
    }
    if (const Band* det = t_.band(Band::Type::Detail)) {
      if (!det->columns.isEmpty()) {
        table(*det);
      } else {
        // Without columns the whole detail band repeats per row, with a page break before any row
        // that does not fit.
        for (int r = 0; r < d_.detail.rowCount(); ++r) {
          eval_.row = r;
          ensure(det->height);
          emitBand(*det, QPointF(t_.page.marginLeft, y_));
          y_ += det->height;
        }
        eval_.row = -1;
      }
    }
    if (const Band* s = t_.band(Band::Type::Summary)) {
      ensure(s->height);
      emitBand(*s, QPointF(t_.page.marginLeft, y_));
      y_ += s->height;
    }
  }

  // Labels fill a grid left to right, then downward, with a new page every across × down rows. A
  // cell is labelWidth/labelHeight when set, else the content area minus gaps divided evenly:
  // across 3, gapX 2 and content 196 give (196 − 4) / 3 = 64 mm. Row index 4 with across 3 lands
  // in column 1 of grid row 1.
  void labels() {
    const Page& pg = t_.page;
    const int perPage = pg.across * pg.down;
    const double cellW = pg.labelWidth > 0 ? pg.labelWidth : (contentW_ - (pg.across - 1) * pg.gapX) / pg.across;
    const double contentH = size_.height() - pg.marginTop - pg.marginBottom;
    const double cellH = pg.labelHeight > 0 ? pg.labelHeight : (contentH - (pg.down - 1) * pg.gapY) / pg.down;
    const Band* det = t_.band(Band::Type::Detail);
    for (int r = 0; r < d_.detail.rowCount(); ++r) {
      if (r % perPage == 0) newPage(false);
      const int idx = r % perPage;
      const QPointF origin(pg.marginLeft + (idx % pg.across) * (cellW + pg.gapX),
                           pg.marginTop + (idx / pg.across) * (cellH + pg.gapY));
      eval_.row = r;
      // The cell width is the available width, so zero-width objects stretch to the label, not the
      // page.
      if (det) emitBand(*det, origin, cellW);
    }
    eval_.row = -1;
  }

  // A continuous last page gets the height where content ended plus footer and bottom margin. Then
  // each page gets its number and the page count, its recorded headers, and, outside label mode,
  // the footer at the page bottom or, when continuous, right below the content.
  void finish() {
    const int n = int(pages_.size());
    const Band* footer = t_.band(Band::Type::PageFooter);
    if (t_.page.continuous()) {
      const double h = y_ + footerH_ + t_.page.marginBottom;
      pages_.last().layout.size.setHeight(h);
    }
    for (int i = 0; i < n; ++i) {
      eval_.page = i + 1;
      eval_.pages = n;
      QList<Item> head;
      for (const auto& [band, y] : pages_[i].headers)
        for (const Object& ob : band->objects) emitObject(ob, QPointF(t_.page.marginLeft, y), contentW_, head);
      // Prepending puts the header items before the body items of the page.
      pages_[i].layout.items = head + pages_[i].layout.items;
      if (footer && !t_.isLabels()) {
        const double fy = t_.page.continuous() ? y_ : size_.height() - t_.page.marginBottom - footerH_;
        for (const Object& ob : footer->objects)
          emitObject(ob, QPointF(t_.page.marginLeft, fy), contentW_, pages_[i].layout.items);
      }
    }
  }

  const Template& t_;
  const ReportData& d_;
  Eval eval_;
  QSizeF size_;
  double contentW_ = 0;
  double footerH_ = 0;
  double bottom_ = 0;
  double y_ = 0;
  double pageTop_ = 0;
  QList<PageState> pages_;
};

// The same glyphs on screen, paper and in a PDF, where each must name its character.
QFont qfont(const Font& f, double dpm) {
  QFont q = pdf::unshaped(QFont(f.family));
  // Points become pixels at dpm pixels per mm, at least 1; e.g. 10 pt at 600 dpi (about 23.6
  // px/mm) is 10 × 0.3528 × 23.6 ≈ 83 px.
  q.setPixelSize(qMax(1, int(std::lround(f.size * kMmPerPoint * dpm))));
  q.setBold(f.bold);
  q.setItalic(f.italic);
  return q;
}

Qt::Alignment qalign(Align a) {
  switch (a) {
    case Align::Center: return Qt::AlignHCenter;
    case Align::Right: return Qt::AlignRight;
    // Left falls through to the default below.
    case Align::Left: break;
  }
  return Qt::AlignLeft;
}

}  // namespace

Document layout(const Template& t, const ReportData& data) { return Layouter(t, data).run(); }

// Item rectangles are in millimetres; px scales them by dpm. save and restore keep the caller's
// painter state.
void paintPage(QPainter& p, const PageLayout& page, double dpm) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  auto px = [dpm](const QRectF& r) {
    return QRectF(r.x() * dpm, r.y() * dpm, r.width() * dpm, r.height() * dpm);
  };
  for (const Item& it : page.items) {
    const QRectF r = px(it.rect);
    QPen pen(Qt::black);
    // At least one device pixel, so thin rules stay visible.
    pen.setWidthF(qMax(1.0, it.lineWidth * dpm));
    switch (it.kind) {
      case Item::Kind::Text: {
        const QFont f = qfont(it.font, dpm);
        p.setFont(f);
        if (it.frame) {
          p.setPen(pen);
          p.setBrush(Qt::NoBrush);
          p.drawRect(r);
        }
        p.setPen(Qt::black);
        // Framed text is inset 0.8 mm each side so it stays clear of the frame.
        const double pad = (it.frame ? 0.8 : 0.0) * dpm;
        const QRectF inner = r.adjusted(pad, 0, -pad, 0);
        if (it.wrap) {
          p.drawText(inner, int(qalign(it.align) | Qt::AlignTop | Qt::TextWrapAnywhere), it.text);
        } else {
          // Text that does not fit is cut with an ellipsis; the extra half pixel allows for
          // rounding before eliding.
          const QFontMetricsF fm(f, p.device());
          p.drawText(inner, int(qalign(it.align) | Qt::AlignVCenter),
                     fm.elidedText(it.text, Qt::ElideRight, inner.width() + 0.5));
        }
        break;
      }
      case Item::Kind::Line:
        p.setPen(pen);
        p.drawLine(QPointF(it.rect.left() * dpm, it.rect.top() * dpm),
                   QPointF(it.rect.right() * dpm, it.rect.bottom() * dpm));
        break;
      case Item::Kind::Rect:
        p.setPen(pen);
        p.setBrush(it.fill ? QBrush(QColor(235, 235, 235)) : QBrush(Qt::NoBrush));
        p.drawRect(r);
        break;
      case Item::Kind::Barcode:
        drawBarcode(p, r, encodeBarcode(symbologyFromName(it.symbology), it.text, it.showText), it.font.family);
        break;
    }
  }
  p.restore();
}

// The page size is set before begin for the first page and before each newPage for the rest, so a
// continuous last page keeps its own height. Margins are zero because item positions already
// include the template margins. When progress returns false the loop stops and the result is that
// of p.end().
bool paintDocument(QPagedPaintDevice& dev, const Document& doc, QString* error, const PageProgress& progress) {
  if (doc.pages.isEmpty()) return true;
  auto pageSize = [](const QSizeF& mm) {
    return QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
  };
  dev.setPageSize(pageSize(doc.pages.first().size));
  dev.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  QPainter p;
  if (!p.begin(&dev)) {
    if (error) *error = QStringLiteral("无法开始打印：请检查打印机是否可用");
    return false;
  }
  // E.g. 600 dpi gives about 23.6 dots per mm.
  const double dpm = dev.logicalDpiX() / 25.4;
  for (int i = 0; i < doc.pages.size(); ++i) {
    if (progress && !progress(i, int(doc.pages.size()))) break;
    if (i > 0) {
      dev.setPageSize(pageSize(doc.pages[i].size));
      dev.newPage();
    }
    paintPage(p, doc.pages[i], dpm);
  }
  return p.end();
}

bool writePdf(const Document& doc, const QString& path, const QString& title, QString* error,
              const PageProgress& progress) {
  return pdf::writePdfFile(
      path,
      [&](QPdfWriter& w, QString* err) {
        // paintDocument reads this resolution back through logicalDpiX to scale millimetres.
        w.setResolution(600);
        w.setCreator(product::kName);
        if (!title.isEmpty()) w.setTitle(title);
        return paintDocument(w, doc, err, progress);
      },
      error);
}

QImage renderImage(const PageLayout& page, double dpi) {
  const double dpm = dpi / 25.4;
  // Each side rounds up, at least 1 px: 80 × 100 mm at 203 dpi (about 7.99 px/mm) gives 640 × 800.
  QImage img(QSize(qMax(1, int(std::ceil(page.size.width() * dpm))), qMax(1, int(std::ceil(page.size.height() * dpm)))),
             QImage::Format_RGB32);
  // Stores the resolution in the image, in dots per metre.
  img.setDotsPerMeterX(int(dpm * 1000));
  img.setDotsPerMeterY(int(dpm * 1000));
  img.fill(Qt::white);
  QPainter p(&img);
  paintPage(p, page, dpm);
  p.end();
  return img;
}

bool writeImage(const Document& doc, const QString& path, double dpi, QString* error) {
  // Only the first page is written; an empty document fails without setting error.
  if (doc.pages.isEmpty()) return false;
  if (!renderImage(doc.pages.first(), dpi).save(path)) {
    if (error) *error = QStringLiteral("无法写入图片文件 %1：请检查文件夹是否存在、是否有写入权限").arg(path);
    return false;
  }
  return true;
}

namespace {
// Characters from U+1100 up count as two columns, except U+FF61 to U+FFDC, which count as one.
bool isWide(QChar c) { return c.unicode() >= 0x1100 && !(c.unicode() >= 0xFF61 && c.unicode() <= 0xFFDC); }
}  // namespace

int displayWidth(const QString& s) {
  int w = 0;
  for (QChar c : s) w += isWide(c) ? 2 : 1;
  return w;
}

// Maps items onto a character grid of rawColumns columns, or 32 for pages 60 mm wide or less, else
// 48. Rects and lines more than 0.5 mm tall are dropped, and items whose tops lie within 1 mm of
// the first one's top share an output line. E.g. 48 columns over 72 mm of content put an item at
// margin + 36 mm in column 24.
QStringList plainLines(const Template& t, const Document& doc) {
  const int cols = t.rawColumns > 0 ? t.rawColumns : (t.page.width <= 60 ? 32 : 48);
  const double contentW = qMax(1.0, t.page.size().width() - t.page.marginLeft - t.page.marginRight);
  auto colOf = [&](double x) { return qBound(0, int(std::lround((x - t.page.marginLeft) / contentW * cols)), cols); };
  QStringList out;
  for (const PageLayout& page : doc.pages) {
    QList<const Item*> items;
    for (const Item& it : page.items)
      if (it.kind != Item::Kind::Rect && !(it.kind == Item::Kind::Line && std::abs(it.rect.height()) > 0.5))
        items << &it;
    // Stable, so items on the same top keep their list order.
    std::stable_sort(items.begin(), items.end(), [](const Item* a, const Item* b) {
      return a->rect.top() < b->rect.top() - 0.01;
    });
    int i = 0;
    while (i < items.size()) {
      const double top = items[i]->rect.top();
      // One printed line: cells hold a character, or nothing behind a wide one.
      QList<QString> cells(cols, QStringLiteral(" "));
      for (; i < items.size() && items[i]->rect.top() < top + 1.0; ++i) {
        const Item& it = *items[i];
        const int from = colOf(it.rect.left());
        const int to = qMax(from, colOf(it.rect.right()));
        if (it.kind == Item::Kind::Line) {
          // A horizontal line becomes dashes across its columns.
          for (int c = from; c < to; ++c) cells[c] = QStringLiteral("-");
          continue;
        }
        // Control characters (C0, DEL, C1) would be printer commands: a name could open the
        // drawer or reset the printer.
        QString text = it.text;
        text.removeIf([](QChar ch) { return ch.category() == QChar::Other_Control && ch != u'\t' && ch != u'\n'; });
        // Tabs and newlines survive the filter and are then turned into single spaces.
        text = text.simplified();
        const int span = to - from;
        while (displayWidth(text) > span && !text.isEmpty()) text.chop(1);
        const int w = displayWidth(text);
        // Right alignment ends at the span's last column; centring puts an odd spare column on the
        // right, e.g. span 10, width 4 starts at from + 3.
        int c = it.align == Align::Right ? to - w : it.align == Align::Center ? from + (span - w) / 2 : from;
        for (QChar ch : text) {
          const int cw = isWide(ch) ? 2 : 1;
          // Stops at the grid edge, so a wide character never straddles it.
          if (c + cw > cols) break;
          cells[c] = QString(ch);
          if (cw == 2) cells[c + 1] = QString();
          ++c;
          if (cw == 2) ++c;
        }
      }
      QString line;
      for (const QString& s : cells) line += s;
      while (line.endsWith(u' ')) line.chop(1);
      out << line;
    }
  }
  return out;
}

// Bytes go in order: initialise, the template's raw prefix, each text line in GBK ending with
// '\n', a three-line feed, then the raw suffix. A raw-only template sends only initialise, prefix
// and suffix.
QByteArray escposBytes(const Template& t, const Document& doc) {
  QByteArray out("\x1b\x40", 2);  // initialise
  out += t.rawPrefix;
  if (!t.rawOnly()) {
    for (const QString& line : plainLines(t, doc)) out += toGbk(line) + '\n';
    out += QByteArray("\x1b\x64\x03", 3);  // feed three lines past the tear bar
  }
  out += t.rawSuffix;
  return out;
}

}  // namespace kelvo::report
