#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo::test {

// Reads one member of a zip file (stored or deflated); empty when absent.
QByteArray readZipMember(const QString& zipPath, const QString& member);
// The cells of the first worksheet of an .xlsx as text, row by row (numbers as written).
QList<QStringList> readXlsxCells(const QString& path);

}  // namespace kelvo::test
