#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kelvo {

inline const QString kExportRefused = QStringLiteral("数据集尚未打开或为空，不能导出");

// Writes one sheet: a title row, then the rows. Numbers stay numbers, dates and times are
// written as dates, everything else as text. The name gets ".xlsx" unless it has it.
bool writeXlsx(const QString& path, const QStringList& titles, const QList<QVariantList>& rows,
               QString* error = nullptr);
QString xlsxFileName(const QString& chosen);

}  // namespace kelvo
