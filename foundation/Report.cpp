/*
 * Reads and writes report templates as JSON and supplies the helpers a print needs. parse checks
 * the format mark and version, then fills the page, font, raw bytes and bands with their objects
 * and columns, giving missing keys the same defaults the structs have. serialize writes the same
 * keys back and omits most values that equal those defaults, so a parse of its output restores the
 * template. The page presets compute sizes, ReportData lower-cases the names it binds, formatValue
 * applies number and date formats, and referencedFields lists the fields that placeholders and
 * columns name.
 */
#include "foundation/Report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlRecord>

#include "foundation/Db.h"

namespace kelvo::report {
namespace {

const QList<QPair<Band::Type, QString>>& bandNames() {
  // One table serves both directions: bandTypeName maps a type to its name and bandTypeFrom maps a
  // name, in any case, to its type.
  static const QList<QPair<Band::Type, QString>> n{
      {Band::Type::Title, "title"},     {Band::Type::PageHeader, "pageHeader"},
      {Band::Type::Header, "header"},   {Band::Type::Detail, "detail"},
      {Band::Type::Summary, "summary"}, {Band::Type::PageFooter, "pageFooter"}};
  return n;
}

std::optional<Band::Type> bandTypeFrom(const QString& s) {
  for (const auto& [t, n] : bandNames())
    if (n.compare(s, Qt::CaseInsensitive) == 0) return t;
  return std::nullopt;
}

Align alignFrom(const QString& s) {
  if (s.compare(u"center", Qt::CaseInsensitive) == 0) return Align::Center;
  if (s.compare(u"right", Qt::CaseInsensitive) == 0) return Align::Right;
  // An empty or unknown alignment falls back to Left.
  return Align::Left;
}

QString pageKindName(Page::Kind k) {
  switch (k) {
    case Page::Kind::A4: return QStringLiteral("a4");
    case Page::Kind::Roll: return QStringLiteral("roll");
    case Page::Kind::Label: return QStringLiteral("label");
    case Page::Kind::Custom: return QStringLiteral("custom");
  }
  // Reached only for a value outside the enum.
  return {};
}

Page::Kind pageKindFrom(const QString& s) {
  if (s == u"roll") return Page::Kind::Roll;
  if (s == u"label") return Page::Kind::Label;
  if (s == u"custom") return Page::Kind::Custom;
  // "a4" and any unknown kind both give A4.
  return Page::Kind::A4;
}

Font fontFrom(const QJsonObject& o) {
  Font f;
  f.family = o.value("family").toString();
  f.size = o.value("size").toDouble();
  f.bold = o.value("bold").toBool();
  f.italic = o.value("italic").toBool();
  return f;
}

// Only fields that differ from the defaults are written, so a default font becomes {}, which
// objectJson then leaves out.
QJsonObject fontJson(const Font& f) {
  QJsonObject o;
  if (!f.family.isEmpty()) o["family"] = f.family;
  if (f.size > 0) o["size"] = f.size;
  if (f.bold) o["bold"] = true;
  if (f.italic) o["italic"] = true;
  return o;
}

// Hex text "1b 70 00" <-> bytes; blanks are ignored.
QByteArray bytesFromHex(const QString& s) { return QByteArray::fromHex(s.simplified().remove(u' ').toLatin1()); }
// toHex(' ') writes "1b 70 00", the spaced form bytesFromHex reads back.
QString hexFromBytes(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ')); }

double num(const QJsonObject& o, const char* key, double def = 0) { return o.value(key).toDouble(def); }

Object objectFrom(const QJsonObject& o, QString* error) {
  Object ob;
  // A missing type means text; an unknown one sets the error but still returns a Text object,
  // which parse then rejects.
  const QString type = o.value("type").toString("text");
  if (type == u"text") ob.type = Object::Type::Text;
  else if (type == u"line") ob.type = Object::Type::Line;
  else if (type == u"rect") ob.type = Object::Type::Rect;
  else if (type == u"barcode") ob.type = Object::Type::Barcode;
  else if (error) *error = QStringLiteral("unknown object type \"%1\"").arg(type);
  ob.name = o.value("name").toString();
  if (ob.type == Object::Type::Line)
    ob.rect = QRectF(QPointF(num(o, "x1"), num(o, "y1")), QPointF(num(o, "x2"), num(o, "y2")));
  else
    ob.rect = QRectF(num(o, "x"), num(o, "y"), num(o, "w"), num(o, "h"));
  ob.text = o.value("text").toString();
  ob.format = o.value("format").toString();
  ob.align = alignFrom(o.value("align").toString());
  ob.font = fontFrom(o.value("font").toObject());
  ob.frame = o.value("frame").toBool();
  ob.wrap = o.value("wrap").toBool();
  // The 0.2 default matches the struct's and the value objectJson leaves out.
  ob.lineWidth = num(o, "lineWidth", 0.2);
  ob.fill = o.value("fill").toBool();
  ob.symbology = o.value("symbology").toString("code128").toLower();
  ob.showText = o.value("showText").toBool(true);
  return ob;
}

QJsonObject objectJson(const Object& ob) {
  QJsonObject o;
  static const char* types[] = {"text", "line", "rect", "barcode"};
  // The array is indexed by the enum's value, so its order must follow Object::Type.
  o["type"] = types[int(ob.type)];
  if (!ob.name.isEmpty()) o["name"] = ob.name;
  if (ob.type == Object::Type::Line) {
    o["x1"] = ob.rect.left();
    o["y1"] = ob.rect.top();
    o["x2"] = ob.rect.right();
    o["y2"] = ob.rect.bottom();
  } else {
    o["x"] = ob.rect.x();
    o["y"] = ob.rect.y();
    o["w"] = ob.rect.width();
    o["h"] = ob.rect.height();
  }
  // Text is kept only for text and barcodes, and format, align, font, frame and wrap only for
  // text; other types lose those fields on write.
  if (ob.type == Object::Type::Text || ob.type == Object::Type::Barcode) o["text"] = ob.text;
  if (ob.type == Object::Type::Text) {
    if (!ob.format.isEmpty()) o["format"] = ob.format;
    if (ob.align != Align::Left) o["align"] = alignName(ob.align);
    const QJsonObject f = fontJson(ob.font);
    if (!f.isEmpty()) o["font"] = f;
    if (ob.frame) o["frame"] = true;
    if (ob.wrap) o["wrap"] = true;
  }
  // A line width is written only for lines, rects and framed text, and only when it differs from
  // 0.2.
  if ((ob.type == Object::Type::Line || ob.type == Object::Type::Rect || ob.frame) && ob.lineWidth != 0.2)
    o["lineWidth"] = ob.lineWidth;
  if (ob.type == Object::Type::Rect && ob.fill) o["fill"] = true;
  if (ob.type == Object::Type::Barcode) {
    o["symbology"] = ob.symbology;
    if (!ob.showText) o["showText"] = false;
  }
  return o;
}

}  // namespace

QString bandTypeName(Band::Type t) {
  for (const auto& [bt, n] : bandNames())
    if (bt == t) return n;
  return {};
}

QString alignName(Align a) {
  return a == Align::Center ? QStringLiteral("center") : a == Align::Right ? QStringLiteral("right") : QStringLiteral("left");
}

// The first band of that type, or null when the template has none.
const Band* Template::band(Band::Type type) const {
  for (const Band& b : bands)
    if (b.type == type) return &b;
  return nullptr;
}

Band* Template::band(Band::Type type) {
  for (Band& b : bands)
    if (b.type == type) return &b;
  return nullptr;
}

std::optional<Template> parse(const QByteArray& bytes, QString* error) {
  auto fail = [&](const QString& e) -> std::optional<Template> {
    if (error) *error = e;
    return std::nullopt;
  };
  Template t;
  // Empty or blank input gives the default template (A4, no bands) with no error.
  if (bytes.trimmed().isEmpty()) return t;
  QJsonParseError pe;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
  if (doc.isNull() || !doc.isObject()) return fail(QStringLiteral("not a report template: %1").arg(pe.errorString()));
  const QJsonObject root = doc.object();
  if (root.value("format").toString() != kFormatMark) return fail(QStringLiteral("not a report template"));
  t.version = root.value("version").toInt(0);
  // Only versions 1..kFormatVersion are read; a missing version reads as 0 and is refused.
  if (t.version < 1 || t.version > kFormatVersion)
    return fail(QStringLiteral("template version %1 is not supported").arg(t.version));
  t.title = root.value("title").toString();

  const QJsonObject page = root.value("page").toObject();
  t.page.kind = pageKindFrom(page.value("kind").toString("a4"));
  t.page.width = num(page, "width", 210);
  t.page.height = num(page, "height", 297);
  t.page.landscape = page.value("landscape").toBool();
  const QJsonArray m = page.value("margins").toArray();
  // Margins are taken only when all four are given, in the order left, top, right, bottom;
  // otherwise the defaults 15/12 stay.
  if (m.size() == 4) {
    t.page.marginLeft = m[0].toDouble();
    t.page.marginTop = m[1].toDouble();
    t.page.marginRight = m[2].toDouble();
    t.page.marginBottom = m[3].toDouble();
  }
  const QJsonObject labels = page.value("labels").toObject();
  // across and down are at least 1 even when the file says 0 or less.
  t.page.across = qMax(1, labels.value("across").toInt(1));
  t.page.down = qMax(1, labels.value("down").toInt(1));
  t.page.labelWidth = num(labels, "width");
  t.page.labelHeight = num(labels, "height");
  t.page.gapX = num(labels, "gapX");
  t.page.gapY = num(labels, "gapY");
  // Only the width is checked: a height of 0 is a continuous roll.
  if (t.page.width <= 0) return fail(QStringLiteral("page width must be positive"));

  const Font f = fontFrom(root.value("font").toObject());
  if (!f.family.isEmpty()) t.font.family = f.family;
  if (f.size > 0) t.font.size = f.size;
  // Family and size replace the defaults only when set, so an empty font object keeps the
  // template's 9-point default face.
  t.font.bold = f.bold;

  const QJsonObject raw = root.value("raw").toObject();
  t.rawPrefix = bytesFromHex(raw.value("prefix").toString());
  t.rawSuffix = bytesFromHex(raw.value("suffix").toString());
  t.rawColumns = raw.value("columns").toInt(0);

  for (const QJsonValue& bv : root.value("bands").toArray()) {
    const QJsonObject bo = bv.toObject();
    const auto type = bandTypeFrom(bo.value("type").toString());
    // An unknown band type stops the parse, and so does the first object error below.
    if (!type) return fail(QStringLiteral("unknown band type \"%1\"").arg(bo.value("type").toString()));
    Band b;
    b.type = *type;
    b.height = num(bo, "height", 6);
    b.headerHeight = num(bo, "headerHeight", 7);
    b.gridLines = bo.value("gridLines").toBool(true);
    b.totalLabel = bo.value("totalLabel").toString(QStringLiteral("合计"));
    for (const QJsonValue& ov : bo.value("objects").toArray()) {
      QString e;
      b.objects << objectFrom(ov.toObject(), &e);
      if (!e.isEmpty()) return fail(e);
    }
    for (const QJsonValue& cv : bo.value("columns").toArray()) {
      const QJsonObject co = cv.toObject();
      Column c;
      c.title = co.value("title").toString();
      c.field = co.value("field").toString();
      c.width = num(co, "width");
      c.align = alignFrom(co.value("align").toString());
      c.format = co.value("format").toString();
      const QString total = co.value("total").toString();
      // Any other total text, missing included, means no total.
      c.total = total == u"sum" ? Column::Total::Sum : total == u"count" ? Column::Total::Count : Column::Total::None;
      b.columns << c;
    }
    t.bands << b;
  }
  return t;
}

QByteArray serialize(const Template& t) {
  QJsonObject root;
  // The current version is always written, whatever version was parsed.
  root["format"] = kFormatMark;
  root["version"] = kFormatVersion;
  if (!t.title.isEmpty()) root["title"] = t.title;
  QJsonObject page;
  page["kind"] = pageKindName(t.page.kind);
  page["width"] = t.page.width;
  page["height"] = t.page.height;
  if (t.page.landscape) page["landscape"] = true;
  page["margins"] = QJsonArray{t.page.marginLeft, t.page.marginTop, t.page.marginRight, t.page.marginBottom};
  // Label geometry is written only for label pages; for other kinds parse restores across/down 1
  // and zero sizes.
  if (t.page.kind == Page::Kind::Label)
    page["labels"] = QJsonObject{{"across", t.page.across}, {"down", t.page.down}, {"width", t.page.labelWidth},
                                 {"height", t.page.labelHeight}, {"gapX", t.page.gapX}, {"gapY", t.page.gapY}};
  root["page"] = page;
  root["font"] = fontJson(t.font);
  // The raw block is left out when there are no bytes and no column count.
  if (!t.rawPrefix.isEmpty() || !t.rawSuffix.isEmpty() || t.rawColumns > 0) {
    QJsonObject raw;
    if (!t.rawPrefix.isEmpty()) raw["prefix"] = hexFromBytes(t.rawPrefix);
    if (!t.rawSuffix.isEmpty()) raw["suffix"] = hexFromBytes(t.rawSuffix);
    if (t.rawColumns > 0) raw["columns"] = t.rawColumns;
    root["raw"] = raw;
  }
  QJsonArray bands;
  for (const Band& b : t.bands) {
    QJsonObject bo;
    bo["type"] = bandTypeName(b.type);
    bo["height"] = b.height;
    QJsonArray objects;
    for (const Object& ob : b.objects) objects << objectJson(ob);
    // A band with no objects omits the key; parse reads the missing array as empty.
    if (!objects.isEmpty()) bo["objects"] = objects;
    if (!b.columns.isEmpty()) {
      QJsonArray cols;
      for (const Column& c : b.columns) {
        QJsonObject co{{"title", c.title}, {"field", c.field}};
        if (c.width > 0) co["width"] = c.width;
        if (c.align != Align::Left) co["align"] = alignName(c.align);
        if (!c.format.isEmpty()) co["format"] = c.format;
        if (c.total == Column::Total::Sum) co["total"] = "sum";
        if (c.total == Column::Total::Count) co["total"] = "count";
        cols << co;
      }
      bo["columns"] = cols;
      // Header height, grid lines and total label matter only to a table, so they are written only
      // with columns.
      bo["headerHeight"] = b.headerHeight;
      if (!b.gridLines) bo["gridLines"] = false;
      if (b.totalLabel != u"合计") bo["totalLabel"] = b.totalLabel;
    }
    bands << bo;
  }
  root["bands"] = bands;
  // QJsonObject keeps its keys sorted, which gives the stable key order.
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Page a4Page(bool landscape) {
  // The default Page is already A4 210 x 297 mm with margins 15/12; only the orientation is set,
  // and Page::size swaps the sides.
  Page p;
  p.landscape = landscape;
  return p;
}

Page rollPage(double widthMm) {
  Page p;
  p.kind = Page::Kind::Roll;
  p.width = widthMm;
  // Height 0 makes continuous() true: the roll is as long as its content.
  p.height = 0;
  // Example: rollPage(58) gets side margins of 2 and rollPage(80) gets 4; top 2 and bottom 6
  // either way.
  p.marginLeft = p.marginRight = widthMm <= 60 ? 2 : 4;
  p.marginTop = 2;
  p.marginBottom = 6;
  return p;
}

Page labelPage(double w, double h, int across, int down) {
  Page p;
  p.kind = Page::Kind::Label;
  p.across = qMax(1, across);
  p.down = qMax(1, down);
  p.labelWidth = w;
  p.labelHeight = h;
  // A single label fills the page with no margins or gaps; a sheet of several gets margins 5 and
  // gaps 2.
  p.marginLeft = p.marginTop = p.marginRight = p.marginBottom = across * down > 1 ? 5 : 0;
  p.gapX = p.gapY = across * down > 1 ? 2 : 0;
  // Example: labelPage(40, 30, 3, 2) gives width 5+5+3*40+2*2 = 134 and height 5+5+2*30+1*2 = 72.
  p.width = p.marginLeft + p.marginRight + across * w + (across - 1) * p.gapX;
  p.height = p.marginTop + p.marginBottom + down * h + (down - 1) * p.gapY;
  return p;
}

ReportData::ReportData(RowSet rows, const QHash<QString, QVariant>& namedValues) : detail(std::move(rows)) {
  // Keys are lower-cased here as in setNamed, so lookups ignore case.
  for (auto it = namedValues.begin(); it != namedValues.end(); ++it) named.insert(it.key().toLower(), it.value());
}

void ReportData::setMaster(const QSqlRecord& record) {
  master.clear();
  // The previous master values are dropped first, so fields from an earlier record do not linger.
  for (int i = 0; i < record.count(); ++i) master.insert(record.fieldName(i).toLower(), record.value(i));
}

void ReportData::setMasterRow(const RowSet& rows, int row) {
  master.clear();
  // An out-of-range row leaves the master empty.
  if (row < 0 || row >= rows.rowCount()) return;
  for (int c = 0; c < rows.columnCount(); ++c) master.insert(rows.columns()[c].toLower(), rows.value(row, c));
}

namespace {

bool isNumberFormat(const QString& f) {
  static const QRegularExpression re(QStringLiteral("[0#]"));
  // A format with 0 or # and none of y, d, h, m counts as a number format: "0.00" does,
  // "yyyy-MM-dd" does not.
  return f.contains(re) && !f.contains(u'y') && !f.contains(u'd') && !f.contains(u'h') && !f.contains(u'm');
}

QString formatNumber(double v, const QString& format) {
  // first and last bound the span of number characters; the text before it is the prefix and the
  // text after it the suffix.
  int first = -1, last = -1;
  for (int i = 0; i < format.size(); ++i)
    if (QStringLiteral("0#,.").contains(format[i])) {
      if (first < 0) first = i;
      last = i;
    }
  const QString prefix = format.left(first);
  QString suffix = format.mid(last + 1);
  const QString core = format.mid(first, last - first + 1);
  const int dot = core.indexOf(u'.');
  // Example "0.0#%": core "0.0#", suffix "%", decimals 2 and required 1, so 0.125 becomes 12.5,
  // then "12.50", then "12.5%".
  const int decimals = dot < 0 ? 0 : int(core.size() - dot - 1);
  const int required = dot < 0 ? 0 : int(core.mid(dot + 1).count(u'0'));  // '#' decimals are optional
  if (suffix.startsWith(u'%')) v *= 100;
  QLocale c = QLocale::c();
  if (!core.contains(u','))
    c.setNumberOptions(QLocale::OmitGroupSeparator);
  else
    c.setNumberOptions(QLocale::DefaultNumberOptions);
  QString s = c.toString(v, 'f', decimals);
  // A value that rounds to zero loses its sign: -0.001 with "0.00" shows "0.00", not "-0.00".
  if (s == QStringLiteral("-") + c.toString(0.0, 'f', decimals)) s.remove(0, 1);  // no "-0.00"
  if (decimals > required) {
    int keep = int(s.size());
    const int point = int(s.indexOf(u'.'));
    while (keep > point + 1 + required && s[keep - 1] == u'0') --keep;
    // When no decimals are left the point goes too: 3 with "0.##" becomes "3.00", then "3.", then
    // "3".
    if (keep == point + 1) --keep;
    s.truncate(keep);
  }
  return prefix + s + suffix;
}

}  // namespace

QString formatValue(const QVariant& value, const QString& format) {
  // A null or invalid value prints as empty text.
  if (!value.isValid() || value.isNull()) return {};
  const int type = value.metaType().id();
  const bool isDate = type == QMetaType::QDate || type == QMetaType::QDateTime;
  if (!format.isEmpty() && isNumberFormat(format) && !isDate) {
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (ok) return formatNumber(v, format);
    // A value that is not a number under a number format is shown as its plain text.
    return value.toString();
  }
  if (!format.isEmpty()) {
    if (type == QMetaType::QDate) return value.toDate().toString(format);
    // Values that are not QDate, text for instance, go through Db::toDateTime; when that gives no
    // valid date-time the plain text is shown.
    const QDateTime dt = Db::toDateTime(value);
    if (dt.isValid()) return dt.toString(format);
    return value.toString();
  }
  if (type == QMetaType::QDateTime) return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  if (type == QMetaType::QDate) return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
  // 'g' with 15 digits drops trailing zeros: 2.5 shows "2.5", not "2.500000".
  if (type == QMetaType::Double || type == QMetaType::Float) return QLocale::c().toString(value.toDouble(), 'g', 15);
  return value.toString();
}

namespace {
void collectPlaceholders(const QString& text, QStringList& out) {
  // The name is what precedes an optional "|format" and may not contain '[', ']' or '|';
  // "[SUM(xj)|#,##0.00]" captures "SUM(xj)".
  static const QRegularExpression re(QStringLiteral("\\[([^\\[\\]|]+)(\\|[^\\]]*)?\\]"));
  for (auto it = re.globalMatch(text); it.hasNext();) {
    QString e = it.next().captured(1).trimmed().toLower();
    static const QRegularExpression agg(QStringLiteral("^(sum|count)\\((.*)\\)$"));
    const auto m = agg.match(e);
    // The aggregate's argument is the field: "sum(xj)" gives "xj".
    if (m.hasMatch()) e = m.captured(2).trimmed();
    static const QStringList builtIns{"page", "pages", "date", "time", "row", "count", ""};
    // Built-ins are skipped, and so is the empty name that "[SUM()]" leaves; duplicates are
    // skipped, keeping the order of first appearance.
    if (!builtIns.contains(e) && !out.contains(e)) out << e;
  }
}
}  // namespace

QStringList referencedFields(const Template& t) {
  QStringList out;
  for (const Band& b : t.bands) {
    for (const Object& o : b.objects) collectPlaceholders(o.text, out);
    for (const Column& c : b.columns) {
      // A column field containing '[' is read as placeholder text; any other non-empty field is a
      // plain field name, lower-cased.
      if (c.field.contains(u'[')) collectPlaceholders(c.field, out);
      else if (!c.field.isEmpty() && !out.contains(c.field.toLower())) out << c.field.toLower();
    }
  }
  return out;
}

}  // namespace kelvo::report
