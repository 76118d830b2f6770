#include "support/XlsxRead.h"

#include <zlib.h>

#include <QFile>
#include <QXmlStreamReader>

namespace kelvo::test {
namespace {
quint32 u32(const QByteArray& b, qsizetype at) {
  return quint8(b[at]) | quint8(b[at + 1]) << 8 | quint8(b[at + 2]) << 16 | quint32(quint8(b[at + 3])) << 24;
}
quint16 u16(const QByteArray& b, qsizetype at) { return quint8(b[at]) | quint8(b[at + 1]) << 8; }
}  // namespace

QByteArray readZipMember(const QString& zipPath, const QString& member) {
  QFile f(zipPath);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray z = f.readAll();
  // Walk the central directory: local headers may carry sizes only in a trailing descriptor.
  const qsizetype eocd = z.lastIndexOf(QByteArray("PK\x05\x06", 4));
  if (eocd < 0) return {};
  qsizetype at = u32(z, eocd + 16);
  const int entries = u16(z, eocd + 10);
  for (int e = 0; e < entries && at + 46 <= z.size(); ++e) {
    const int method = u16(z, at + 10);
    const quint32 csize = u32(z, at + 20), usize = u32(z, at + 24);
    const int nlen = u16(z, at + 28), xlen = u16(z, at + 30), clen = u16(z, at + 32);
    const quint32 local = u32(z, at + 42);
    const QString name = QString::fromUtf8(z.mid(at + 46, nlen));
    at += 46 + nlen + xlen + clen;
    if (name != member) continue;
    const qsizetype data = local + 30 + u16(z, local + 26) + u16(z, local + 28);
    const QByteArray packed = z.mid(data, csize);
    if (method == 0) return packed;
    QByteArray out(usize, '\0');
    z_stream s{};
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    s.avail_in = packed.size();
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = out.size();
    inflateInit2(&s, -MAX_WBITS);
    inflate(&s, Z_FINISH);
    inflateEnd(&s);
    return out;
  }
  return {};
}

QList<QStringList> readXlsxCells(const QString& path) {
  QXmlStreamReader x(readZipMember(path, QStringLiteral("xl/worksheets/sheet1.xml")));
  QList<QStringList> rows;
  int col = -1;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement() && x.name() == u"row") rows.append(QStringList());
    if (x.isStartElement() && x.name() == u"c") {
      const QString ref = x.attributes().value(QStringLiteral("r")).toString();
      col = 0;
      for (QChar ch : ref) {
        if (!ch.isLetter()) break;
        col = col * 26 + (ch.unicode() - 'A' + 1);
      }
      --col;
    }
    if (x.isStartElement() && (x.name() == u"v" || x.name() == u"t") && !rows.isEmpty()) {
      const QString text = x.readElementText();
      QStringList& r = rows.last();
      while (r.size() <= col) r << QString();
      r[col] = text;
    }
  }
  return rows;
}

}  // namespace kelvo::test
