/*
 * Reads the first worksheet of an xlsx workbook, or CSV text, into SheetRow lists under fixed
 * limits. For xlsx, Zip reads the whole file up to kSheetMaxFileSize and finds members through the
 * central directory. It inflates them against one budget for the whole file, each member's
 * declared size and a compression ratio. readXlsx then resolves the first sheet through
 * workbook.xml and its relationships, loads shared strings and style padding, and streams cells
 * into rows. The CSV path decodes UTF-8 or falls back to GBK, guesses the separator from the first
 * line and parses quoted fields. Failures come back as messages naming the file, and running out
 * of memory is caught and reported.
 */
#include "foundation/SheetRead.h"

#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "foundation/Export.h"
#include "foundation/Gbk.h"

namespace kelvo {
namespace {

// Little-endian reads, so the caller must keep at + 3 inside b. The top byte is widened to quint32
// before shifting by 24 so that values of 0x80 and above do not overflow a signed int.
quint32 u32(const QByteArray& b, qsizetype at) {
  return quint8(b[at]) | quint8(b[at + 1]) << 8 | quint8(b[at + 2]) << 16 | quint32(quint8(b[at + 3])) << 24;
}
quint16 u16(const QByteArray& b, qsizetype at) { return quint8(b[at]) | quint8(b[at + 1]) << 8; }

QString failure(const QString& path, const QString& reason) {
  // Only the file name, not the full path, appears in the message.
  return QStringLiteral("无法读取文件“%1”：%2").arg(QFileInfo(path).fileName(), reason);
}

// The whole file when it is within the limit.
std::optional<QByteArray> readBounded(const QString& path, QString* reason) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *reason = f.errorString();
    return std::nullopt;
  }
  // The reported size rejects large files before reading. Reading at most limit + 1 bytes then
  // catches a file whose actual content exceeds the limit anyway, since one byte past the limit is
  // enough to tell.
  if (f.size() > kSheetMaxFileSize) {
    *reason = QStringLiteral("文件大于 %1 MB").arg(kSheetMaxFileSize >> 20);
    return std::nullopt;
  }
  QByteArray bytes = f.read(kSheetMaxFileSize + 1);
  if (bytes.size() > kSheetMaxFileSize) {
    *reason = QStringLiteral("文件大于 %1 MB").arg(kSheetMaxFileSize >> 20);
    return std::nullopt;
  }
  return bytes;
}

// The members of one zip file, unpacked within one budget for the whole file: the sizes
// the file declares are never trusted.
class Zip {
public:
  explicit Zip(const QString& path) : path_(path) {
    QString reason;
    // On failure z_ stays empty and the reason is kept for error().
    if (auto bytes = readBounded(path, &reason)) z_ = std::move(*bytes);
    else fail(reason);
  }
  const QString& error() const { return error_; }

  // Empty with *found false when absent; error() says when damaged or over the limits.
  QByteArray member(const QString& name, bool* found = nullptr) {
    if (found) *found = false;
    // Once any failure is recorded, every later call returns empty without looking at the data.
    if (!error_.isEmpty()) return {};
    // Walk the central directory: local headers may carry sizes only in a trailing descriptor.
    const qsizetype eocd = z_.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0 || eocd + 22 > z_.size()) {
      fail(QStringLiteral("不是 xlsx 工作簿"));
      return {};
    }
    // The central directory offset sits at +16 and the entry count at +10. An offset past the end
    // of the file skips the loop, so the member is simply not found and no error is recorded.
    qsizetype at = u32(z_, eocd + 16);
    const int entries = u16(z_, eocd + 10);
    // The loop stops when a 46-byte fixed entry header would run past the end of the file.
    for (int e = 0; e < entries && at + 46 <= z_.size(); ++e) {
      const int method = u16(z_, at + 10);
      // Central entry fields are read as follows: method at +10, compressed and uncompressed sizes
      // at +20 and +24, name, extra and comment lengths at +28, +30 and +32, and the local header
      // offset at +42.
      const quint32 csize = u32(z_, at + 20), usize = u32(z_, at + 24);
      const int nlen = u16(z_, at + 28), xlen = u16(z_, at + 30), clen = u16(z_, at + 32);
      const qsizetype local = u32(z_, at + 42);
      const QString entry = QString::fromUtf8(z_.mid(at + 46, nlen));
      // The cursor moves past the variable parts before the name test, so non-matching entries are
      // skipped correctly.
      at += 46 + nlen + xlen + clen;
      if (entry != name) continue;
      if (local + 30 > z_.size()) return damaged(name);
      // The local header has 30 fixed bytes followed by its own name and extra lengths at +26 and
      // +28. These can differ from the central entry's lengths, so they are read again here.
      const qsizetype data = local + 30 + u16(z_, local + 26) + u16(z_, local + 28);
      // The packed bytes must lie wholly inside the file, so mid() never silently returns a
      // shorter member.
      if (data + qsizetype(csize) > z_.size()) return damaged(name);
      const QByteArray packed = z_.mid(data, csize);
      QByteArray out;
      if (method == 0) {
        // Stored members count against the same budget as inflated ones.
        if (!take(packed.size())) return {};
        out = packed;
      } else if (method == 8) {
        // Room up to what is left of the budget: untouched, it takes no memory.
        out.reserve(qsizetype(std::min<qint64>(usize, std::max<qint64>(0, kZipMaxInflated - total_))));
        if (!inflated(name, packed, usize, &out)) return {};
      } else {
        fail(QStringLiteral("%1 的压缩方式不支持").arg(name));
        return {};
      }
      if (found) *found = true;
      return out;
    }
    // A name not in the directory gives empty data, *found false and no error.
    return {};
  }

private:
  void fail(const QString& reason) {
    // Only the first failure is kept; later ones do not overwrite it.
    if (error_.isEmpty()) error_ = failure(path_, reason);
  }
  QByteArray damaged(const QString& name) {
    fail(QStringLiteral("工作簿已损坏（%1）").arg(name));
    return {};
  }
  bool take(qint64 bytes) {
    // total_ adds up the output of every member read through this Zip, so several members share
    // one limit.
    total_ += bytes;
    if (total_ <= kZipMaxInflated) return true;
    fail(QStringLiteral("解压后超过 %1 MB").arg(kZipMaxInflated >> 20));
    return false;
  }
  // Unpacks in small steps, stopping at the first step past the declared size, the budget
  // or the ratio (a small member may pack tighter: the ratio counts from 1 MB on).
  bool inflated(const QString& name, const QByteArray& packed, quint32 declared, QByteArray* out) {
    z_stream s{};
    // -MAX_WBITS selects raw deflate without a zlib header, which is how zip members are stored.
    if (inflateInit2(&s, -MAX_WBITS) != Z_OK) {
      damaged(name);
      return false;
    }
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    s.avail_in = uInt(packed.size());
    // Output is produced 64 KiB at a time, and each step is checked before it is kept.
    char buffer[1 << 16];
    bool ok = false;
    for (;;) {
      s.next_out = reinterpret_cast<Bytef*>(buffer);
      s.avail_out = sizeof buffer;
      const int rc = inflate(&s, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) {
        damaged(name);
        break;
      }
      const qsizetype produced = qsizetype(sizeof buffer - s.avail_out);
      // The limits are tested on the size the output would reach, so nothing past a limit is ever
      // appended.
      const qint64 size = out->size() + produced;
      const qint64 consumed = qint64(packed.size()) - s.avail_in;
      if (size > qint64(declared)) {
        fail(QStringLiteral("%1 解压后大于它声明的大小").arg(name));
        break;
      }
      // Suppose 2 MB has been produced from 1 KB consumed and kZipMaxRatio is 100. Since 2,097,152
      // > 102,400, the member is refused; below 1 MB of output this test is not applied.
      if (size > (1 << 20) && size > consumed * kZipMaxRatio) {
        fail(QStringLiteral("%1 的压缩比超过 1:%2").arg(name).arg(kZipMaxRatio));
        break;
      }
      if (!take(produced)) break;
      out->append(buffer, produced);
      if (rc == Z_STREAM_END) {
        ok = true;
        break;
      }
      // No output and no input left without reaching the stream's end means the data is truncated.
      if (produced == 0 && s.avail_in == 0) {
        damaged(name);
        break;
      }
    }
    inflateEnd(&s);
    // On any failure, partial output is dropped, so callers never see a half member.
    if (!ok) out->clear();
    return ok;
  }

  QString path_;
  QByteArray z_;
  qint64 total_ = 0;
  QString error_;
};

// "BC12" -> 54 (zero-based column); past the last column a number past kSheetMaxColumns.
int columnOf(QStringView ref) {
  // Letters are read until the first non-letter, and lower case counts as upper. Once the running
  // value passes kSheetMaxColumns the result becomes kSheetMaxColumns - 1 or more, which the
  // caller rejects. A reference that starts with no letter gives -1.
  int col = 0;
  for (QChar ch : ref) {
    const char16_t c = ch.toUpper().unicode();
    if (c < u'A' || c > u'Z') break;
    col = col * 26 + (c - u'A' + 1);
    if (col > kSheetMaxColumns) return kSheetMaxColumns;
  }
  return col - 1;
}

// The digits after the letters; -1 when none (a number too long to hold stops at 10^15).
qint64 rowOf(QStringView ref) {
  qsizetype i = 0;
  while (i < ref.size() && ref[i].isLetter()) ++i;
  if (i == ref.size()) return -1;
  qint64 r = 0;
  for (; i < ref.size(); ++i) {
    if (!ref[i].isDigit()) return -1;
    r = std::min<qint64>(r * 10 + ref[i].digitValue(), 1'000'000'000'000'000);
  }
  return r;
}

QString columnName(int c) {
  QString s;
  // The conversion is bijective base 26. For zero-based 27, c becomes 28; (28 - 1) % 26 = 1 gives
  // 'B' and c becomes 1; then (1 - 1) % 26 = 0 gives 'A', so the result is "AB".
  for (++c; c > 0; c = (c - 1) / 26) s.prepend(QChar(u'A' + (c - 1) % 26));
  return s;
}

// Text of an element with its runs (<si><r><t>a</t></r><r><t>b</t></r></si>), read to its end.
QString runsText(QXmlStreamReader& x) {
  QString text;
  // Reading stops at the first end element with the same name as the element the reader was on
  // when called.
  const QString end = x.name().toString();
  while (!x.atEnd()) {
    x.readNext();
    if (x.isEndElement() && x.name() == end) break;
    // The text of every <t> is concatenated, so run formatting is dropped and only the characters
    // remain.
    if (x.isStartElement() && x.name() == u"t") text += x.readElementText();
    // Phonetic hints (<rPh>) are not part of the text.
    if (x.isStartElement() && x.name() == u"rPh") x.skipCurrentElement();
  }
  return text;
}

// A number cell as a person reads it: integral values without exponent or fraction, as many
// digits as its format pads to (a barcode "00000019" kept in a cell formatted "00000000").
// Past 15 digits a spreadsheet keeps no exact number: such a value stays in scientific
// notation, for the reader to see that its digits are lost.
QString numberText(const QString& v, int padTo) {
  // For example, "19" with padTo 8 gives "00000019" and "-5" with padTo 3 gives "-005". "1.5" is
  // kept as written, while "1.5E-3" becomes "0.0015". Text that is not a number is returned
  // unchanged.
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok) return v;
  if (std::fabs(d) >= 1e15) return QString::number(d, 'g', 15);
  if (d != std::floor(d)) return v.contains(u'E') || v.contains(u'e') ? QString::number(d, 'g', 15) : v;
  // Below 1e15 the magnitude fits exactly in qint64, so the cast keeps every digit.
  QString digits = QString::number(qint64(std::fabs(d)));
  if (digits.size() < padTo) digits = QString(padTo - digits.size(), u'0') + digits;
  return d < 0 ? QStringLiteral("-") + digits : digits;
}

// The number of digits a format code pads to when it is only zeros ("00000000", "\0000"),
// else 0.
int zeroPadding(QString code) {
  // Backslashes and quotes are dropped first. So "\0000" gives "0000" and a padding of 4, while
  // "0.00" or "#,##0" give 0.
  code.remove(u'\\');
  code.remove(u'"');
  if (code.isEmpty()) return 0;
  for (QChar c : code)
    if (c != u'0') return 0;
  return int(code.size());
}

// For each cell style (the "s" of a cell), the digits its number format pads to.
QList<int> stylePadding(Zip& zip) {
  // Format ids are collected as they appear. The code relies on <numFmt> entries coming before
  // <cellXfs>, as the schema orders them. Built-in format ids that are not declared map to no
  // padding.
  QHash<int, int> formats;  // numFmtId -> padding
  QList<int> out;
  // A missing styles member gives empty data, so the list stays empty and every cell is unpadded.
  QXmlStreamReader x(zip.member(QStringLiteral("xl/styles.xml")));
  bool inXfs = false;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement() && x.name() == u"numFmt") {
      const auto a = x.attributes();
      formats.insert(a.value(QStringLiteral("numFmtId")).toInt(), zeroPadding(a.value(QStringLiteral("formatCode")).toString()));
    } else if (x.isStartElement() && x.name() == u"cellXfs") {
      inXfs = true;
    } else if (x.isEndElement() && x.name() == u"cellXfs") {
      inXfs = false;
    } else if (inXfs && x.isStartElement() && x.name() == u"xf" && out.size() < kSheetMaxColumns) {
      out << formats.value(x.attributes().value(QStringLiteral("numFmtId")).toInt(), 0);
    }
  }
  return out;
}

QString firstSheetMember(Zip& zip) {
  const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
  // Only the first <sheet> is looked at. Its attribute whose local name is "id" is the
  // relationship id resolved in the rels member.
  QXmlStreamReader wb(zip.member(QStringLiteral("xl/workbook.xml")));
  QString rid;
  while (!wb.atEnd() && rid.isEmpty()) {
    wb.readNext();
    if (wb.isStartElement() && wb.name() == u"sheet")
      for (const auto& a : wb.attributes())
        if (a.name() == u"id") rid = a.value().toString();
  }
  if (rid.isEmpty()) return fallback;
  QXmlStreamReader rels(zip.member(QStringLiteral("xl/_rels/workbook.xml.rels")));
  while (!rels.atEnd()) {
    rels.readNext();
    if (rels.isStartElement() && rels.name() == u"Relationship" &&
        rels.attributes().value(QStringLiteral("Id")) == rid) {
      QString target = rels.attributes().value(QStringLiteral("Target")).toString();
      // A leading slash means a path from the archive root; any other target is relative to "xl/".
      if (target.startsWith(u'/')) return target.mid(1);
      return QStringLiteral("xl/") + target;
    }
  }
  // No matching relationship, like no sheet id, falls back to sheet1.xml.
  return fallback;
}

bool readXlsx(const QString& path, QList<SheetRow>* rows, QString* error) {
  auto fail = [&](const QString& reason) {
    rows->clear();
    if (error) *error = failure(path, reason);
    return false;
  };
  Zip zip(path);
  bool found = false;
  const QString member = firstSheetMember(zip);
  const QByteArray sheet = zip.member(member, &found);
  // Zip failures from reading the workbook, the relationships or the sheet surface here as one
  // message.
  if (!zip.error().isEmpty()) {
    if (error) *error = zip.error();
    return false;
  }
  if (!found) return fail(QStringLiteral("找不到工作表"));
  QStringList shared;
  {
    // A workbook without shared strings gives an empty list, so cells typed "s" then read as
    // empty.
    QXmlStreamReader x(zip.member(QStringLiteral("xl/sharedStrings.xml")));
    while (!x.atEnd()) {
      x.readNext();
      if (x.isStartElement() && x.name() == u"si") shared << runsText(x);
    }
    if (!zip.error().isEmpty()) {
      if (error) *error = zip.error();
      return false;
    }
  }
  const QList<int> padding = stylePadding(zip);
  QXmlStreamReader x(sheet);
  // col, pad and type carry over from a <c> element to its <v> or <is> child, which is read in a
  // later iteration.
  int col = -1;
  int pad = 0;
  QString type;
  while (!x.atEnd()) {
    x.readNext();
    if (!x.isStartElement()) continue;
    if (x.name() == u"row") {
      const qint64 r = rowOf(x.attributes().value(QStringLiteral("r")));
      // A row without a positive "r" number follows the previous row, and the first such row is 1.
      const qint64 number = r > 0 ? r : (rows->isEmpty() ? 1 : rows->last().number() + 1);
      // Both the row number and the count of rows are held to the limit, so numbered gaps cannot
      // exceed it either.
      if (number > kSheetMaxRows || rows->size() >= kSheetMaxRows)
        return fail(QStringLiteral("第 %1 行超过表格的最大行数 %2").arg(number).arg(kSheetMaxRows));
      rows->append(SheetRow(int(number)));
      col = -1;
    } else if (x.name() == u"c") {
      const auto ref = x.attributes().value(QStringLiteral("r"));
      // A cell without a reference is one column right of the previous one. col is reset at each
      // row, so the first such cell is column 0.
      col = ref.isEmpty() ? col + 1 : columnOf(ref);
      if (col >= kSheetMaxColumns)
        return fail(QStringLiteral("单元格 %1 超过表格的最大列 %2")
                        .arg(ref.isEmpty() ? columnName(col) : ref.left(20).toString(), columnName(kSheetMaxColumns - 1)));
      type = x.attributes().value(QStringLiteral("t")).toString();
      const int style = x.attributes().value(QStringLiteral("s")).toInt();
      // A missing "s" attribute gives toInt 0, so such cells take style 0's padding. A style index
      // outside the list gives no padding.
      pad = style >= 0 && style < padding.size() ? padding[style] : 0;
    } else if ((x.name() == u"v" || x.name() == u"is") && !rows->isEmpty() && col >= 0) {
      QString text = x.name() == u"is" ? runsText(x) : x.readElementText();
      if (type == u"s") {
        bool ok = false;
        const int i = text.toInt(&ok);
        // A shared-string index that is not a number or is out of range gives an empty cell.
        text = ok && i >= 0 && i < shared.size() ? shared[i] : QString();
      } else if (type.isEmpty() || type == u"n") {
        text = numberText(text, pad);
      }
      // set() drops empty text, so empty values never occupy a cell.
      rows->last().set(col, text);
    }
  }
  // Only the sheet's XML is checked for errors here; the shared strings and styles are read as far
  // as they parse.
  if (x.hasError()) return fail(QStringLiteral("工作表内容有误（%1）").arg(x.errorString()));
  return true;
}

}  // namespace

SheetRow::SheetRow(int number, const QStringList& cells) : number_(number) {
  // Only non-empty cells are stored, as (column, text) pairs in ascending column order.
  for (int c = 0; c < cells.size(); ++c)
    if (!cells[c].isEmpty()) cells_.append({c, cells[c]});
}

QString SheetRow::operator[](int column) const {
  // Cells come in column order: the last is the one most often asked for while reading.
  const auto it = std::lower_bound(cells_.cbegin(), cells_.cend(), column,
                                   [](const std::pair<int, QString>& c, int col) { return c.first < col; });
  return it != cells_.cend() && it->first == column ? it->second : QString();
}

void SheetRow::set(int column, const QString& text) {
  auto it = std::lower_bound(cells_.begin(), cells_.end(), column,
                             [](const std::pair<int, QString>& c, int col) { return c.first < col; });
  if (it != cells_.end() && it->first == column) {
    // Setting empty text removes the cell, so the list never holds an empty one.
    if (text.isEmpty()) cells_.erase(it);
    else it->second = text;
  } else if (!text.isEmpty()) {
    cells_.insert(it, {column, text});
  }
}

bool SheetRow::blank() const {
  // Cells of only whitespace count as blank, and a row with no cells is blank.
  return std::all_of(cells_.cbegin(), cells_.cend(), [](const auto& c) { return c.second.trimmed().isEmpty(); });
}

QStringList SheetRow::cells() const {
  // The list is sized by width(); each stored cell goes to its column and every other entry stays
  // an empty string.
  QStringList out(width());
  for (const auto& [c, text] : cells_) out[c] = text;
  return out;
}

QByteArray readZipMember(const QString& zipPath, const QString& member, bool* found, QString* error) {
  Zip zip(zipPath);
  bool present = false;
  QByteArray out = zip.member(member, &present);
  // *found is true only when the member is present and no limit or damage was hit while reading
  // it.
  if (found) *found = present && zip.error().isEmpty();
  if (error) *error = zip.error();
  return out;
}

bool readXlsxRows(const QString& path, QList<SheetRow>* rows, QString* error) {
  // rows is emptied before reading, so a failure never leaves rows from an earlier call.
  rows->clear();
  try {
    return readXlsx(path, rows, error);
  } catch (const std::bad_alloc&) {
    rows->clear();
    if (error) *error = failure(path, QStringLiteral("内存不足"));
    return false;
  }
}

QString decodeText(const QByteArray& bytes, QString* encoding) {
  QByteArray b = bytes;
  // A UTF-8 byte order mark is dropped before decoding either way.
  if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(b);
  // Any invalid UTF-8 sequence makes the whole text decode as GBK instead.
  if (!utf8.hasError()) {
    if (encoding) *encoding = QStringLiteral("UTF-8");
    return text;
  }
  if (encoding) *encoding = QStringLiteral("GBK");
  return fromGbk(b);
}

QList<QStringList> parseCsv(const QString& text, bool* tooLarge) {
  if (tooLarge) *tooLarge = false;
  const qsizetype firstEnd = text.indexOf(u'\n');
  const QStringView firstLine = QStringView(text).left(firstEnd < 0 ? text.size() : firstEnd);
  // A tab is the separator only when the first line has tabs and no commas. So "a\tb" splits on
  // tabs, while "a,b\tc" splits on commas.
  const QChar sep = firstLine.contains(u'\t') && !firstLine.contains(u',') ? u'\t' : u',';
  QList<QStringList> rows;
  QStringList row;
  QString field;
  // any marks that the current line has content. A final line without a line break is then kept,
  // but nothing extra is added after a trailing line break.
  bool quoted = false, any = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == u'"') {
        // Inside quotes, a doubled quote stands for one quote character.
        if (i + 1 < text.size() && text[i + 1] == u'"') {
          field += u'"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        // Line breaks inside quotes stay in the field, so one row can span several physical lines.
        field += c;
      }
      continue;
    }
    // A quote in the middle of an unquoted field also starts quoting, and the field's earlier
    // characters are kept.
    if (c == u'"') {
      quoted = true;
      any = true;
    } else if (c == sep) {
      row << field;
      field.clear();
      any = true;
      // The column limit is checked at each separator and the row limit after each line; either
      // makes the whole result empty.
      if (tooLarge && row.size() >= kSheetMaxColumns) {
        *tooLarge = true;
        return {};
      }
    } else if (c == u'\r' || c == u'\n') {
      // CRLF counts as one line break, and a lone CR also ends a line.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      row << field;
      rows << row;
      if (tooLarge && rows.size() > kSheetMaxRows) {
        *tooLarge = true;
        return {};
      }
      row.clear();
      field.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  // For example, "a,b" without a line break gives one row [a, b], and "a\n" gives one row only.
  if (any || !field.isEmpty()) {
    row << field;
    rows << row;
  }
  return rows;
}

bool readCsvRows(const QString& path, QList<SheetRow>* rows, QString* error, QString* encoding) {
  rows->clear();
  QString reason;
  const std::optional<QByteArray> bytes = readBounded(path, &reason);
  if (!bytes) {
    if (error) *error = failure(path, reason);
    return false;
  }
  try {
    bool tooLarge = false;
    const QList<QStringList> lines = parseCsv(decodeText(*bytes, encoding), &tooLarge);
    if (tooLarge) {
      if (error)
        *error = failure(path, QStringLiteral("超过表格的最大行数 %1 或最大列 XFD").arg(kSheetMaxRows));
      return false;
    }
    rows->reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
      QStringList cells = lines[i];
      for (QString& c : cells) c = csvCellText(c);
      // Rows are numbered by record, counting from 1 and clamped to INT_MAX, rather than by
      // physical line.
      rows->append(SheetRow(int(std::min<qsizetype>(i + 1, INT_MAX)), cells));
    }
  } catch (const std::bad_alloc&) {
    rows->clear();
    if (error) *error = failure(path, QStringLiteral("内存不足"));
    return false;
  }
  return true;
}

}  // namespace kelvo
