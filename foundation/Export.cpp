#include "foundation/Export.h"

#include <xlsxwriter.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace kelvo {

QString xlsxFileName(const QString& chosen) {
  return chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".xlsx");
}

bool writeXlsx(const QString& path, const QStringList& titles, const QList<QVariantList>& rows, QString* error) {
  const QString file = xlsxFileName(path);
  // Write beside the target and rename at the end, so a failure never leaves half a file.
  const QString tmp = file + QStringLiteral(".part");
  const QByteArray tmpName = QFile::encodeName(tmp);
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;  // rows go straight to disk: large lists stay cheap
  lxw_workbook* wb = workbook_new_opt(tmpName.constData(), &options);
  if (!wb) {
    if (error) *error = QStringLiteral("cannot create %1").arg(file);
    return false;
  }
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  lxw_format* dateFmt = workbook_add_format(wb);
  format_set_num_format(dateFmt, "yyyy-mm-dd");
  lxw_format* dateTimeFmt = workbook_add_format(wb);
  format_set_num_format(dateTimeFmt, "yyyy-mm-dd hh:mm:ss");

  for (int c = 0; c < titles.size(); ++c) {
    worksheet_write_string(ws, 0, c, titles[c].toUtf8().constData(), bold);
    worksheet_set_column(ws, c, c, std::max<double>(10, titles[c].size() * 2.2), nullptr);
  }
  for (int r = 0; r < rows.size(); ++r) {
    const QVariantList& row = rows[r];
    for (int c = 0; c < row.size() && c < titles.size(); ++c) {
      const QVariant& v = row[c];
      const lxw_row_t rr = r + 1;
      if (v.isNull()) continue;
      switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
          worksheet_write_number(ws, rr, c, v.toDouble(), nullptr);
          break;
        case QMetaType::QDate: {
          const QDate d = v.toDate();
          lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
          worksheet_write_datetime(ws, rr, c, &dt, dateFmt);
          break;
        }
        case QMetaType::QDateTime: {
          const QDateTime t = v.toDateTime();
          const bool midnight = t.time() == QTime(0, 0);
          lxw_datetime dt{t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                          t.time().second() + t.time().msec() / 1000.0};
          worksheet_write_datetime(ws, rr, c, &dt, midnight ? dateFmt : dateTimeFmt);
          break;
        }
        case QMetaType::Bool:
          worksheet_write_number(ws, rr, c, v.toBool() ? 1 : 0, nullptr);
          break;
        default:
          worksheet_write_string(ws, rr, c, v.toString().toUtf8().constData(), nullptr);
      }
    }
  }
  const lxw_error rc = workbook_close(wb);
  if (rc != LXW_NO_ERROR) {
    QFile::remove(tmp);
    if (error) *error = QString::fromUtf8(lxw_strerror(rc));
    return false;
  }
  QFile::remove(file);
  if (!QFile::rename(tmp, file)) {
    QFile::remove(tmp);
    if (error) *error = QStringLiteral("cannot write %1").arg(file);
    return false;
  }
  return true;
}

}  // namespace kelvo
