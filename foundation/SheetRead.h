#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo {

// Reading the files a shop brings: an .xlsx workbook's first sheet or a CSV file, as rows
// of cell texts. Numbers come as written (a barcode stored as a number keeps its digits).

// One member of a zip file (stored or deflated); nullopt-like empty with *found false when
// absent or damaged.
QByteArray readZipMember(const QString& zipPath, const QString& member, bool* found = nullptr);

// The cells of the first worksheet as text, row by row; rows the sheet skips come back
// empty so that a row's index + 1 is its row number. False with *error when unreadable.
bool readXlsxRows(const QString& path, QList<QStringList>* rows, QString* error = nullptr);

// CSV text in UTF-8 (with or without BOM) or, when the bytes are not UTF-8, in GBK.
// *encoding gets "UTF-8" or "GBK".
QString decodeText(const QByteArray& bytes, QString* encoding = nullptr);
// RFC 4180 fields: commas (or tabs, when the first line has tabs and no commas), quotes
// doubled inside quoted fields, line breaks inside quotes kept.
QList<QStringList> parseCsv(const QString& text);
bool readCsvRows(const QString& path, QList<QStringList>* rows, QString* error = nullptr,
                 QString* encoding = nullptr);

}  // namespace kelvo
