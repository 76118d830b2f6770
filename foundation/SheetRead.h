#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace kelvo {

// Reading the files a shop brings: an .xlsx workbook's first sheet or a CSV file, as rows
// of cell texts. Numbers come as written (a barcode stored as a number keeps its digits).
// The file is outside input: its sizes and counts are bounded before they are used, and
// every failure is a message naming the file and the reason.

// The greatest sheet a spreadsheet program makes: rows 1..1048576, columns A..XFD.
inline constexpr int kSheetMaxRows = 1048576;
inline constexpr int kSheetMaxColumns = 16384;
// What a workbook may unpack to, in all, and how much more than it takes packed.
inline constexpr qint64 kZipMaxInflated = 256ll << 20;
inline constexpr int kZipMaxRatio = 100;
// The largest file read at all (a workbook or a CSV).
inline constexpr qint64 kSheetMaxFileSize = 64ll << 20;

// One row as the file has it: its number and only the cells it holds. A sheet that skips
// rows or columns costs nothing for the gap.
class SheetRow {
public:
  SheetRow() = default;
  // Cells from the first column on; empty texts are not kept.
  explicit SheetRow(int number, const QStringList& cells = {});
  int number() const { return number_; }
  // The text in a zero-based column; empty where the row has no cell.
  QString operator[](int column) const;
  void set(int column, const QString& text);
  // The last column with a cell + 1.
  int width() const { return cells_.isEmpty() ? 0 : cells_.last().first + 1; }
  // No cell with more than spaces.
  bool blank() const;
  // The cells from the first column to the last, gaps as empty texts.
  QStringList cells() const;
  // The cells held, by column.
  const QList<std::pair<int, QString>>& held() const { return cells_; }
  bool operator==(const SheetRow& o) const = default;

private:
  int number_ = 0;
  QList<std::pair<int, QString>> cells_;  // in column order
};

// One member of a zip file (stored or deflated); empty with *found false and *error when
// absent, damaged or larger than the limits above.
QByteArray readZipMember(const QString& zipPath, const QString& member, bool* found = nullptr,
                         QString* error = nullptr);

// The cells of the first worksheet as text, row by row; each row keeps the sheet's number.
// False with *error when unreadable or past the sheet's limits.
bool readXlsxRows(const QString& path, QList<SheetRow>* rows, QString* error = nullptr);

// CSV text in UTF-8 (with or without BOM) or, when the bytes are not UTF-8, in GBK.
// *encoding gets "UTF-8" or "GBK".
QString decodeText(const QByteArray& bytes, QString* encoding = nullptr);
// RFC 4180 fields: commas (or tabs, when the first line has tabs and no commas), quotes
// doubled inside quoted fields, line breaks inside quotes kept. Given tooLarge, stops with
// nothing past kSheetMaxRows rows or kSheetMaxColumns fields in a row.
QList<QStringList> parseCsv(const QString& text, bool* tooLarge = nullptr);
// A CSV file's rows, numbered from 1; a text cell the programs guarded when writing (see
// csvCell) comes back as it was.
bool readCsvRows(const QString& path, QList<SheetRow>* rows, QString* error = nullptr,
                 QString* encoding = nullptr);

}  // namespace kelvo
