#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace kelvo {

inline const QString kExportRefused = QStringLiteral("数据集尚未打开或为空，不能导出");
inline const QString kExportCancelled = QStringLiteral("导出已取消，没有写入文件");

// Told the rows written so far and the total now and then; answering false stops the export.
using ExportProgress = std::function<bool(int done, int total)>;

// One column of an exported sheet: its title and how its numbers read.
struct ExportColumn {
  enum class Kind { Auto, Money, Quantity };  // Money: #,##0.00; Quantity: two decimals
  QString title;
  Kind kind = Kind::Auto;
};

// Writes one sheet: a title row (frozen, with a filter), then the rows. Numbers stay numbers,
// dates and times are written as dates, everything else as text; columns are as wide as
// their contents. The name gets ".xlsx" unless it has it. On failure `error` says, in the
// program's words, which file and what to do; the library's own reason goes to the log.
// Stopped through `progress`, it leaves no file and says kExportCancelled.
bool writeXlsx(const QString& path, const QList<ExportColumn>& columns, const QList<QVariantList>& rows,
               QString* error = nullptr, const ExportProgress& progress = {});
// The same for rows that arrive in parts (a list read from the database as it is written):
// `feed` fills its argument with the next part and returns false when there is none;
// `total` is the number of rows expected, for the progress.
using ExportFeed = std::function<bool(QList<QVariantList>& next)>;
bool writeXlsx(const QString& path, const QList<ExportColumn>& columns, int total, const ExportFeed& feed,
               QString* error = nullptr, const ExportProgress& progress = {});
bool writeXlsx(const QString& path, const QStringList& titles, const QList<QVariantList>& rows,
               QString* error = nullptr);
QString xlsxFileName(const QString& chosen);

// One cell of a CSV file the programs write. Numbers stay numbers (a number, or a text that
// is a plain number such as "-3.5"); any other text that a spreadsheet would run as a formula
// (beginning with =, +, -, @, a tab or a carriage return) gets a leading apostrophe so that it
// reads as text. Quoted when it holds a comma, a quote, a tab or a line break.
QString csvCell(const QVariant& value);
// A cell as read back: undoes csvCell's apostrophe, and only that.
QString csvCellText(const QString& read);
// A UTF-8 CSV file (with BOM, CR LF) of a title row and the rows, every cell by csvCell.
bool writeCsv(const QString& path, const QStringList& titles, const QList<QVariantList>& rows,
              QString* error = nullptr);

// The file an export suggests: the window's title and the day, in `folder`.
QString defaultExportPath(const QString& folder, const QString& title, const QDate& day);
// The message after a good export, naming the file.
QString exportDoneText(const QString& file, int rows);

}  // namespace kelvo
