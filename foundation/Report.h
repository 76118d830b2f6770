#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <optional>

#include "foundation/RowSet.h"

class QSqlRecord;

namespace kelvo::report {

// Template format: JSON text stored as the bytes of report.ReportFile, marked
// {"format": "kelvo-report", "version": 1}. Lengths are millimetres, font sizes points.
// Text objects hold literal text with placeholders: "[dh]", "[xj|0.00]", "[SUM(xj)|#,##0.00]",
// "[COUNT]", "[PAGE]", "[PAGES]", "[DATE]", "[TIME]", "[ROW]", "[memo_rmb]"; "[[" is a literal "[".

inline constexpr int kFormatVersion = 1;
inline const QString kFormatMark = QStringLiteral("kelvo-report");

enum class Align { Left, Center, Right };

struct Font {
  QString family;     // empty: the template's font
  double size = 0;    // 0: the template's size
  bool bold = false;
  bool italic = false;
};

struct Object {
  enum class Type { Text, Line, Rect, Barcode };
  Type type = Type::Text;
  QString name;       // a named value of the same name replaces the text ("memo_machineid")
  QRectF rect;        // inside the band; a line runs from topLeft to bottomRight
  QString text;       // text with placeholders; barcode: its data (placeholders allowed)
  QString format;     // default format of the text's placeholders
  Align align = Align::Left;
  Font font;
  bool frame = false;   // text: box around it
  bool wrap = false;    // text: break long text into lines
  double lineWidth = 0.2;
  bool fill = false;    // rect: filled light grey
  QString symbology = QStringLiteral("code128");  // barcode: "ean13" or "code128"
  bool showText = true;                             // barcode: digits under the bars
};

// One column of the detail table: title row repeated on every page, one line per row,
// optional total under the table.
struct Column {
  QString title;
  QString field;       // or a text with placeholders when it contains "["
  double width = 0;    // 0: share of what is left
  Align align = Align::Left;
  QString format;
  enum class Total { None, Sum, Count } total = Total::None;
};

struct Band {
  enum class Type { Title, PageHeader, Header, Detail, Summary, PageFooter };
  Type type = Type::Detail;
  double height = 6;          // detail: height of one row
  QList<Object> objects;      // detail: drawn once per row (labels, free layouts)
  QList<Column> columns;      // detail: table columns
  double headerHeight = 7;    // detail: title row of the table
  bool gridLines = true;      // detail: cell borders
  QString totalLabel = QStringLiteral("合计");
};

struct Page {
  enum class Kind { A4, Roll, Label, Custom };
  Kind kind = Kind::A4;
  double width = 210;
  double height = 297;   // 0: continuous roll, as long as the content
  bool landscape = false;
  double marginLeft = 15, marginTop = 12, marginRight = 15, marginBottom = 12;
  // Labels: a grid of cells, one detail row per cell.
  int across = 1, down = 1;
  double labelWidth = 0, labelHeight = 0, gapX = 0, gapY = 0;
  QSizeF size() const { return landscape && height > 0 ? QSizeF(height, width) : QSizeF(width, height); }
  bool continuous() const { return height <= 0; }
};

struct Template {
  int version = kFormatVersion;
  QString title;
  Page page;
  Font font{QStringLiteral("Noto Sans CJK SC"), 9, false, false};
  QList<Band> bands;
  // Raw receipt output (ESC/POS): bytes before and after the text, characters per line.
  QByteArray rawPrefix;
  QByteArray rawSuffix;
  int rawColumns = 0;   // 0: 32 on a roll up to 60 mm wide, else 48

  const Band* band(Band::Type type) const;
  Band* band(Band::Type type);
  bool isLabels() const { return page.kind == Page::Kind::Label; }
  // A template that only sends bytes (the drawer kick): no bands to draw.
  bool rawOnly() const { return bands.isEmpty() && !rawPrefix.isEmpty(); }
};

// Parse errors name what is wrong; an empty byte array is the empty template.
std::optional<Template> parse(const QByteArray& bytes, QString* error = nullptr);
QByteArray serialize(const Template& t);  // indented JSON, stable key order

// Page presets used by the designer and the defaults.
Page a4Page(bool landscape = false);
Page rollPage(double widthMm);  // 58 or 80, continuous
Page labelPage(double labelWidthMm, double labelHeightMm, int across = 1, int down = 1);

QString bandTypeName(Band::Type t);
QString alignName(Align a);

// What one print binds: master (header) values, the detail rows, named values the program
// fills in. Names are looked up without case.
struct ReportData {
  QHash<QString, QVariant> master;  // keys lower case
  RowSet detail;
  QHash<QString, QVariant> named;   // keys lower case

  ReportData() = default;
  explicit ReportData(RowSet rows, const QHash<QString, QVariant>& namedValues = {});
  void setMaster(const QSqlRecord& record);
  void setMasterRow(const RowSet& rows, int row = 0);
  void setNamed(const QString& name, const QVariant& value) { named.insert(name.toLower(), value); }
};

// Applies a number format ("0.00", "#,##0.00", "￥0.00", "0%") or a date format
// ("yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss") to a value; without a format numbers keep their
// shortest text and date-times show "yyyy-MM-dd hh:mm:ss".
QString formatValue(const QVariant& value, const QString& format);

// The field names a template refers to (placeholders and columns), lower case, in order.
QStringList referencedFields(const Template& t);

}  // namespace kelvo::report
