/*
 * Writes exported tables to disk, as XLSX through libxlsxwriter or as UTF-8 CSV, and builds the
 * file names and messages around an export. Every writeXlsx overload ends in the feed-based one,
 * which sets column widths from the first part of rows, writes every part to a ".part" file and
 * then renames that file over the target. CSV cells go through csvCell, and csvCellText undoes its
 * formula guard on reading back; both use plainNumber and needsGuard.
 */
#include "foundation/Export.h"

#include <xlsxwriter.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

#include "foundation/Log.h"

namespace kelvo {

namespace {

// Columns are measured in characters of the default font; Chinese characters take two.
double textWidth(const QString& s) {
  double w = 0;
  for (const QChar ch : s) w += ch.unicode() >= 0x2e80 ? 2.0 : 1.0;
  return w;
}

// The text a cell would show, used only to measure its width. A date is measured as wide as its
// yyyy-mm-dd form and a date-time as its full timestamp, whatever the value.
QString shownText(const QVariant& v, ExportColumn::Kind kind) {
  if (v.isNull()) return {};
  switch (v.typeId()) {
    case QMetaType::QDate:
      return QStringLiteral("0000-00-00");
    case QMetaType::QDateTime:
      return QStringLiteral("0000-00-00 00:00:00");
    case QMetaType::Double:
    case QMetaType::Float:
      // Money and Quantity cells are measured at two decimals plus one more character. Other
      // numbers are measured in their shortest form, so 2.5 is "2.5".
      if (kind != ExportColumn::Kind::Auto) return QString::number(v.toDouble(), 'f', 2) + u',';
      return QString::number(v.toDouble());
    default:
      return v.toString();
  }
}

// The folder is checked first, so a folder that is gone gets its own message whatever code the
// library returned. Otherwise the code picks a temporary-file failure, a file that cannot be
// created, or any other error.
QString failureText(lxw_error rc, const QString& file) {
  const QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
  const QString name = QDir::toNativeSeparators(file);
  if (!QFileInfo(folder).isDir())
    return QStringLiteral("导出失败：文件夹“%1”不存在。请另选一个位置再导出。").arg(folder);
  switch (rc) {
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
      return QStringLiteral("导出失败：写“%1”时不能建立临时文件，磁盘可能已满。请清理磁盘后再导出。").arg(name);
    case LXW_ERROR_CREATING_XLSX_FILE:
      return QStringLiteral(
                 "导出失败：不能写入文件“%1”。请确认这个文件夹可以写入、文件没有被其他程序（如表格软件）打开，"
                 "或换一个位置再导出。")
          .arg(name);
    default:
      return QStringLiteral("导出失败：写文件“%1”时出错。请换一个位置再导出。").arg(name);
  }
}

bool plainNumber(const QString& s) {
  // Matches "-3.5", ".5", "7." and "1e5", with sign and exponent. "1,000" and " 3" do not match.
  static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
  return number.match(s).hasMatch();
}

// Texts a spreadsheet would take for a formula, and those that would read back as one once
// an apostrophe is taken off.
bool needsGuard(QStringView s) {
  while (!s.isEmpty() && s.front() == u'\'') s = s.mid(1);
  // For example, "''=SUM(A1)" loses both apostrophes and is guarded, while a text made only of
  // apostrophes is not.
  if (s.isEmpty()) return false;
  const QChar c = s.front();
  return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

}  // namespace

QString csvCell(const QVariant& value) {
  QString s;
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      // Doubles go out with up to 15 significant digits and are never guarded, so -2.0 is written
      // as "-2".
      s = QString::number(value.toDouble(), 'g', 15);
      break;
    default:
      s = value.toString();
      // A text that is a plain number keeps its sign, as "-3.5" does, while "-abc" becomes
      // "'-abc".
      if (!plainNumber(s) && needsGuard(s)) s.prepend(u'\'');
  }
  // A tab too: a file whose first line has tabs and no commas reads as tab-separated.
  if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r') && !s.contains(u'\t'))
    return s;
  // Inner quotes are doubled before the whole cell is wrapped in quotes: a"b becomes "a""b".
  s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + s + u'"';
}

QString csvCellText(const QString& read) {
  // Only an apostrophe that csvCell could have added is removed. "'=1" reads back as "=1", but
  // "'-3" stays as it is, because csvCell never guards a plain number, and "'abc" stays too.
  if (read.startsWith(u'\'') && needsGuard(QStringView(read).mid(1)) && !plainNumber(read.mid(1)))
    return read.mid(1);
  return read;
}

bool writeCsv(const QString& path, const QStringList& titles, const QList<QVariantList>& rows, QString* error) {
  // The whole file is built in memory, starting with the UTF-8 byte order mark, before anything is
  // written.
  QByteArray out("\xEF\xBB\xBF");
  auto line = [&out](const QVariantList& cells) {
    QStringList q;
    for (const QVariant& c : cells) q << csvCell(c);
    out += q.join(u',').toUtf8() + "\r\n";
  };
  line(QVariantList(titles.cbegin(), titles.cend()));
  for (const QVariantList& r : rows) line(r);
  QSaveFile f(path);
  // QSaveFile replaces the target only on commit, so a failed or short write leaves any earlier
  // file untouched.
  if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit()) {
    if (error)
      *error = QStringLiteral("无法写入文件 %1（%2）：请检查文件夹是否存在、是否有写入权限").arg(path, f.errorString());
    return false;
  }
  return true;
}

QString xlsxFileName(const QString& chosen) {
  // The check ignores case: "report.XLSX" is kept as it is, and "report" becomes "report.xlsx".
  return chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".xlsx");
}

QString defaultExportPath(const QString& folder, const QString& title, const QDate& day) {
  QString name = title.trimmed();
  // Characters no file system takes in a name.
  for (const QChar bad : QStringLiteral("/\\:*?\"<>|")) name.replace(bad, u'_');
  // Each forbidden character has already become an underscore, so "a/b" gives "a_b_" followed by
  // the day as yyyyMMdd. Only an empty or all-space title falls back to the fixed name.
  if (name.isEmpty()) name = QStringLiteral("导出");
  return QDir(folder).filePath(name + u'_' + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".xlsx"));
}

QString exportDoneText(const QString& file, int rows) {
  return QStringLiteral("已导出 %1 行到文件：\n%2").arg(rows).arg(QDir::toNativeSeparators(file));
}

bool writeXlsx(const QString& path, const QStringList& titles, const QList<QVariantList>& rows, QString* error) {
  QList<ExportColumn> columns;
  for (const QString& t : titles) columns << ExportColumn{t};
  return writeXlsx(path, columns, rows, error);
}

bool writeXlsx(const QString& path, const QList<ExportColumn>& columns, const QList<QVariantList>& rows,
               QString* error, const ExportProgress& progress) {
  // The whole list is handed over as one part: the first call fills it and the second reports that
  // no more follow, so the rows are written once.
  bool given = false;
  return writeXlsx(
      path, columns, int(rows.size()),
      [&](QList<QVariantList>& next) {
        if (given) return false;
        next = rows;
        given = true;
        return true;
      },
      error, progress);
}

bool writeXlsx(const QString& path, const QList<ExportColumn>& columns, int total, const ExportFeed& feed,
               QString* error, const ExportProgress& progress) {
  const QString file = xlsxFileName(path);
  // Write beside the target and rename at the end, so a failure never leaves half a file.
  const QString tmp = file + QStringLiteral(".part");
  // The temporary name is encoded for the file system the way QFile encodes names, because the
  // library takes a C string.
  const QByteArray tmpName = QFile::encodeName(tmp);
  // Every failure after this point logs the library's reason and gives the caller the message from
  // failureText.
  auto fail = [&](lxw_error rc, const QString& detail) {
    qCWarning(logExport).noquote() << "export to" << file << "failed:" << detail;
    if (error) *error = failureText(rc, file);
    return false;
  };
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;  // rows go straight to disk: large lists stay cheap
  lxw_workbook* wb = workbook_new_opt(tmpName.constData(), &options);
  if (!wb) return fail(LXW_ERROR_MEMORY_MALLOC_FAILED, QStringLiteral("workbook_new failed"));
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  // Formats belong to the workbook and are made before any cell is written. A null format leaves a
  // cell in the default style.
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  lxw_format* dateFmt = workbook_add_format(wb);
  format_set_num_format(dateFmt, "yyyy-mm-dd");
  lxw_format* dateTimeFmt = workbook_add_format(wb);
  format_set_num_format(dateTimeFmt, "yyyy-mm-dd hh:mm:ss");
  lxw_format* moneyFmt = workbook_add_format(wb);
  format_set_num_format(moneyFmt, "#,##0.00");
  lxw_format* quantityFmt = workbook_add_format(wb);
  format_set_num_format(quantityFmt, "0.00");

  const int columnCount = int(columns.size());
  QList<QVariantList> rows;
  // The first part is read here so that the widths can be taken from it before the title row is
  // written.
  bool more = feed(rows);
  // Widths from the title and the first rows; a few thousand rows tell enough.
  const int measured = int(std::min<qsizetype>(rows.size(), 2000));
  for (int c = 0; c < columnCount; ++c) {
    double w = textWidth(columns[c].title) + 3;  // room for the filter's arrow
    for (int r = 0; r < measured; ++r)
      if (c < rows[r].size()) w = std::max(w, textWidth(shownText(rows[r][c], columns[c].kind)) + 1);
    // A title of four Chinese characters gives a width of 8 + 3 = 11. A cell 80 characters wide is
    // capped at 60, and a narrow column is widened to 6.
    worksheet_set_column(ws, c, c, std::clamp(w, 6.0, 60.0), nullptr);
    worksheet_write_string(ws, 0, c, columns[c].title.toUtf8().constData(), bold);
  }
  // Freezing at row 1 keeps the titles in view. With no columns there is no title row to freeze.
  if (columnCount > 0) worksheet_freeze_panes(ws, 1, 0);
  int written = 0;
  // Each part is written and then cleared before feed is called again. A part filled on a call
  // that returned false is not written.
  for (; more; rows.clear(), more = feed(rows)) {
    for (int i = 0; i < rows.size(); ++i) {
      const int r = written++;
      // Progress is asked every 1000 rows, starting at row 0. The total is raised when more rows
      // arrive than expected: with a total of 500, row 1000 reports 1000 of 1000.
      if (progress && r % 1000 == 0 && !progress(r, std::max(total, r))) {
        // The workbook is closed before its temporary file is removed, so no .part file is left
        // behind.
        workbook_close(wb);
        QFile::remove(tmp);
        if (error) *error = kExportCancelled;
        return false;
      }
      const QVariantList& row = rows[i];
      // Cells past the given columns are dropped, and a short row leaves its last cells empty.
      for (int c = 0; c < row.size() && c < columnCount; ++c) {
        const QVariant& v = row[c];
        // Row 0 holds the titles, so data row r lands on sheet row r + 1.
        const lxw_row_t rr = r + 1;
        // A null leaves the cell blank instead of writing an empty string.
        if (v.isNull()) continue;
        switch (v.typeId()) {
          case QMetaType::Int:
          case QMetaType::UInt:
          case QMetaType::LongLong:
          case QMetaType::ULongLong:
          case QMetaType::Double:
          case QMetaType::Float: {
            lxw_format* f = columns[c].kind == ExportColumn::Kind::Money      ? moneyFmt
                            : columns[c].kind == ExportColumn::Kind::Quantity ? quantityFmt
                                                                              : nullptr;
            worksheet_write_number(ws, rr, c, v.toDouble(), f);
            break;
          }
          case QMetaType::QDate: {
            const QDate d = v.toDate();
            lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
            worksheet_write_datetime(ws, rr, c, &dt, dateFmt);
            break;
          }
          case QMetaType::QDateTime: {
            const QDateTime t = v.toDateTime();
            // A date-time at exactly midnight gets the date format, so it shows without 00:00:00.
            // Milliseconds become fractional seconds: 12 s 500 ms is written as 12.5.
            const bool midnight = t.time() == QTime(0, 0);
            lxw_datetime dt{t.date().year(),   t.date().month(),
                            t.date().day(),    t.time().hour(),
                            t.time().minute(), t.time().second() + t.time().msec() / 1000.0};
            worksheet_write_datetime(ws, rr, c, &dt, midnight ? dateFmt : dateTimeFmt);
            break;
          }
          case QMetaType::Bool:
            // Bools are stored as the numbers 1 and 0, with no format.
            worksheet_write_number(ws, rr, c, v.toBool() ? 1 : 0, nullptr);
            break;
          default:
            // Anything else is written as its QVariant text, in UTF-8.
            worksheet_write_string(ws, rr, c, v.toString().toUtf8().constData(), nullptr);
        }
      }
    }
  }
  if (columnCount > 0)
    worksheet_autofilter(ws, 0, 0, lxw_row_t(written), lxw_col_t(columnCount - 1));
  const lxw_error rc = workbook_close(wb);
  // Errors from putting the file together come back from closing it. The temporary file is then
  // removed, so no partial file remains.
  if (rc != LXW_NO_ERROR) {
    QFile::remove(tmp);
    return fail(rc, QString::fromUtf8(lxw_strerror(rc)));
  }
  // The old target is removed first, because QFile::rename does not replace an existing file.
  QFile::remove(file);
  QFile part(tmp);
  // When the rename fails, the temporary file is removed and the failure is reported as a file
  // that cannot be created.
  if (!part.rename(file)) {
    const QString reason = part.errorString();
    QFile::remove(tmp);
    return fail(LXW_ERROR_CREATING_XLSX_FILE, QStringLiteral("rename from .part: ") + reason);
  }
  return true;
}

}  // namespace kelvo
