#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelvo::report {

// The templates a new database starts with, one per report name the programs print, plus
// the files beside the programs ("QTSALEREPORT", "OPENCASHBOX", "Untitled").
QStringList defaultReportNames();          // the names stored in table report
QString defaultReportRemark(const QString& name);
QByteArray defaultReport(const QString& name);  // empty when the name has no default
QByteArray emptyTemplate();                     // report/Untitled.frf
QByteArray drawerKickTemplate();                // report/OPENCASHBOX.FRF

}  // namespace kelvo::report
