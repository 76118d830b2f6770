#pragma once
// Goods lists for the two makes of label scale: GBK text, one goods per line, CR LF.
#include <QByteArray>
#include <QString>

#include "foundation/RowSet.h"

namespace kelvo {

class Prompt;

enum class ScaleMake { One /* 寺冈电子称 */, Two /* 大华电子称 */ };

// Rows need tm, pm, sj and sztype. Make one: "article,name,price,mode,barcode,1,1,1,1" with
// the article as characters 3 to 7 of the barcode. Make two: "1P", the row number as 0001A,
// the barcode, the price in cents on six digits (more when the price reaches 10000), 0 by
// weight or 1, a constant, and the name three times joined by "##".
QByteArray scaleFile(const RowSet& rows, ScaleMake make);

// The export: refuses a closed or empty list with "数据集尚未打开或为空，不能导出"
// (before any file dialog), else writes the file chosen (".txt" appended).
bool scaleExportAllowed(Prompt& prompt, const RowSet& rows);
bool writeScaleFile(const QString& chosenName, const RowSet& rows, ScaleMake make, QString* error = nullptr);

}  // namespace kelvo
