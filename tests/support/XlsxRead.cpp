/*
 * Test helpers for reading .xlsx output: a zip member through the program's own reader, and the
 * first sheet's cell texts, one list per row element in document order, each value placed at the
 * column its cell reference names.
 */
#include "support/XlsxRead.h"

#include <QXmlStreamReader>

#include "foundation/SheetRead.h"

namespace kelvo::test {

QByteArray readZipMember(const QString& zipPath, const QString& member) { return kelvo::readZipMember(zipPath, member); }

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
        // Reference letters form a base-26 column number that is then made zero-based: "AB3" gives
        // 1, then 1*26+2 = 28, so index 27. Any gap before that column is filled with empty
        // strings.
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
