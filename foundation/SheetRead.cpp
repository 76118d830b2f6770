#include "foundation/SheetRead.h"

#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cmath>

#include "foundation/Gbk.h"

namespace kelvo {
namespace {

quint32 u32(const QByteArray& b, qsizetype at) {
  return quint8(b[at]) | quint8(b[at + 1]) << 8 | quint8(b[at + 2]) << 16 | quint32(quint8(b[at + 3])) << 24;
}
quint16 u16(const QByteArray& b, qsizetype at) { return quint8(b[at]) | quint8(b[at + 1]) << 8; }

// "BC12" -> 54 (zero-based column).
int columnOf(QStringView ref) {
  int col = 0;
  for (QChar ch : ref) {
    const char16_t c = ch.toUpper().unicode();
    if (c < u'A' || c > u'Z') break;
    col = col * 26 + (c - u'A' + 1);
  }
  return col - 1;
}

int rowOf(QStringView ref) {
  qsizetype i = 0;
  while (i < ref.size() && ref[i].isLetter()) ++i;
  bool ok = false;
  const int r = ref.mid(i).toInt(&ok);
  return ok ? r : -1;
}

// Text of an element with its runs (<si><r><t>a</t></r><r><t>b</t></r></si>), read to its end.
QString runsText(QXmlStreamReader& x) {
  QString text;
  const QString end = x.name().toString();
  while (!x.atEnd()) {
    x.readNext();
    if (x.isEndElement() && x.name() == end) break;
    if (x.isStartElement() && x.name() == u"t") text += x.readElementText();
    // Phonetic hints (<rPh>) are not part of the text.
    if (x.isStartElement() && x.name() == u"rPh") x.skipCurrentElement();
  }
  return text;
}

// A number cell as a person reads it: integral values without exponent or fraction.
QString numberText(const QString& v) {
  if (!v.contains(u'E') && !v.contains(u'e')) return v;
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok) return v;
  if (std::fabs(d) < 1e15 && d == std::floor(d)) return QString::number(qint64(d));
  return QString::number(d, 'g', 15);
}

QString firstSheetMember(const QString& path) {
  const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
  QXmlStreamReader wb(readZipMember(path, QStringLiteral("xl/workbook.xml")));
  QString rid;
  while (!wb.atEnd() && rid.isEmpty()) {
    wb.readNext();
    if (wb.isStartElement() && wb.name() == u"sheet")
      for (const auto& a : wb.attributes())
        if (a.name() == u"id") rid = a.value().toString();
  }
  if (rid.isEmpty()) return fallback;
  QXmlStreamReader rels(readZipMember(path, QStringLiteral("xl/_rels/workbook.xml.rels")));
  while (!rels.atEnd()) {
    rels.readNext();
    if (rels.isStartElement() && rels.name() == u"Relationship" &&
        rels.attributes().value(QStringLiteral("Id")) == rid) {
      QString target = rels.attributes().value(QStringLiteral("Target")).toString();
      if (target.startsWith(u'/')) return target.mid(1);
      return QStringLiteral("xl/") + target;
    }
  }
  return fallback;
}

}  // namespace

QByteArray readZipMember(const QString& zipPath, const QString& member, bool* found) {
  if (found) *found = false;
  QFile f(zipPath);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray z = f.readAll();
  // Walk the central directory: local headers may carry sizes only in a trailing descriptor.
  const qsizetype eocd = z.lastIndexOf(QByteArray("PK\x05\x06", 4));
  if (eocd < 0 || eocd + 22 > z.size()) return {};
  qsizetype at = u32(z, eocd + 16);
  const int entries = u16(z, eocd + 10);
  for (int e = 0; e < entries && at + 46 <= z.size(); ++e) {
    const int method = u16(z, at + 10);
    const quint32 csize = u32(z, at + 20), usize = u32(z, at + 24);
    const int nlen = u16(z, at + 28), xlen = u16(z, at + 30), clen = u16(z, at + 32);
    const qsizetype local = u32(z, at + 42);
    const QString name = QString::fromUtf8(z.mid(at + 46, nlen));
    at += 46 + nlen + xlen + clen;
    if (name != member) continue;
    if (local + 30 > z.size()) return {};
    const qsizetype data = local + 30 + u16(z, local + 26) + u16(z, local + 28);
    if (data + qsizetype(csize) > z.size()) return {};
    const QByteArray packed = z.mid(data, csize);
    if (method == 0) {
      if (found) *found = true;
      return packed;
    }
    if (method != 8 || usize > 1u << 30) return {};
    QByteArray out(qsizetype(usize), '\0');
    z_stream s{};
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    s.avail_in = uInt(packed.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    if (inflateInit2(&s, -MAX_WBITS) != Z_OK) return {};
    const int rc = inflate(&s, Z_FINISH);
    inflateEnd(&s);
    if (rc != Z_STREAM_END) return {};
    if (found) *found = true;
    return out;
  }
  return {};
}

bool readXlsxRows(const QString& path, QList<QStringList>* rows, QString* error) {
  rows->clear();
  bool found = false;
  const QByteArray sheet = readZipMember(path, firstSheetMember(path), &found);
  if (!found) {
    if (error) *error = QStringLiteral("无法读取工作表：%1").arg(QFileInfo(path).fileName());
    return false;
  }
  QStringList shared;
  {
    QXmlStreamReader x(readZipMember(path, QStringLiteral("xl/sharedStrings.xml")));
    while (!x.atEnd()) {
      x.readNext();
      if (x.isStartElement() && x.name() == u"si") shared << runsText(x);
    }
  }
  QXmlStreamReader x(sheet);
  int col = -1;
  QString type;
  while (!x.atEnd()) {
    x.readNext();
    if (!x.isStartElement()) continue;
    if (x.name() == u"row") {
      const int r = rowOf(x.attributes().value(QStringLiteral("r")));
      const int want = r > 0 ? r : int(rows->size()) + 1;
      while (rows->size() < want) rows->append(QStringList());
      col = -1;
    } else if (x.name() == u"c") {
      const auto ref = x.attributes().value(QStringLiteral("r"));
      col = ref.isEmpty() ? col + 1 : columnOf(ref);
      type = x.attributes().value(QStringLiteral("t")).toString();
    } else if ((x.name() == u"v" || x.name() == u"is") && !rows->isEmpty() && col >= 0) {
      QString text = x.name() == u"is" ? runsText(x) : x.readElementText();
      if (type == u"s") {
        bool ok = false;
        const int i = text.toInt(&ok);
        text = ok && i >= 0 && i < shared.size() ? shared[i] : QString();
      } else if (type.isEmpty() || type == u"n") {
        text = numberText(text);
      }
      QStringList& r = rows->last();
      while (r.size() <= col) r << QString();
      r[col] = text;
    }
  }
  if (x.hasError()) {
    if (error) *error = QStringLiteral("工作表内容有误：%1").arg(x.errorString());
    return false;
  }
  return true;
}

QString decodeText(const QByteArray& bytes, QString* encoding) {
  QByteArray b = bytes;
  if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(b);
  if (!utf8.hasError()) {
    if (encoding) *encoding = QStringLiteral("UTF-8");
    return text;
  }
  if (encoding) *encoding = QStringLiteral("GBK");
  return fromGbk(b);
}

QList<QStringList> parseCsv(const QString& text) {
  const qsizetype firstEnd = text.indexOf(u'\n');
  const QStringView firstLine = QStringView(text).left(firstEnd < 0 ? text.size() : firstEnd);
  const QChar sep = firstLine.contains(u'\t') && !firstLine.contains(u',') ? u'\t' : u',';
  QList<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false, any = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == u'"') {
        if (i + 1 < text.size() && text[i + 1] == u'"') {
          field += u'"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
      continue;
    }
    if (c == u'"') {
      quoted = true;
      any = true;
    } else if (c == sep) {
      row << field;
      field.clear();
      any = true;
    } else if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      row << field;
      rows << row;
      row.clear();
      field.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  if (any || !field.isEmpty()) {
    row << field;
    rows << row;
  }
  return rows;
}

bool readCsvRows(const QString& path, QList<QStringList>* rows, QString* error, QString* encoding) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("无法打开文件：%1").arg(f.errorString());
    return false;
  }
  *rows = parseCsv(decodeText(f.readAll(), encoding));
  return true;
}

}  // namespace kelvo
