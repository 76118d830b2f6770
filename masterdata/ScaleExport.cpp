/*
 * Builds the goods list that a label scale imports and writes it to a text file. scaleFile turns
 * each row into one CR LF line in the layout of the chosen make and encodes the whole text as GBK.
 * scaleExportAllowed is the check made before asking for a file name, and writeScaleFile then
 * stores the bytes.
 */
#include "masterdata/ScaleExport.h"

#include <QFile>

#include "foundation/Gbk.h"
#include "foundation/NumberText.h"
#include "foundation/Prompt.h"
#include "masterdata/Goods.h"

namespace kelvo {

QByteArray scaleFile(const RowSet& rows, ScaleMake make) {
  static const QString kMakeTwoConstant =
      QStringLiteral("01020309022000000000000000000000000000000000000000000000000##");
  QString text;
  for (int r = 0; r < rows.rowCount(); ++r) {
    const QString tm = rows.value(r, "tm").toString();
    const QString pm = rows.value(r, "pm").toString();
    const double sj = rows.value(r, "sj").toDouble();
    const int sztype = rows.value(r, "sztype").toInt();
    // Make one takes characters 3 to 7 of the barcode as the article, e.g. "6901234567890" gives
    // "01234".
    if (make == ScaleMake::One) {
      text += tm.mid(2, 5) + u',' + pm + u',' + shortNumber(sj) + u',' + QString::number(sztype) + u',' + tm +
              QStringLiteral(",1,1,1,1");
    } else {
      // Row 0 gives "0001A". A sztype of 1 writes '0', and any other value writes '1'.
      text += QStringLiteral("1P") + QStringLiteral("%1A").arg(r + 1, 4, 10, QLatin1Char('0')) + tm +
              PriceWithoutPoint(sj).rightJustified(6, u'0') + (sztype == 1 ? u'0' : u'1') + kMakeTwoConstant + pm +
              QStringLiteral("##") + pm + QStringLiteral("##") + pm;
    }
    text += QStringLiteral("\r\n");
  }
  return toGbk(text);
}

bool scaleExportAllowed(Prompt& prompt, const RowSet& rows) {
  if (rows.isOpen() && !rows.isEmpty()) return true;
  prompt.inform(QStringLiteral("数据集尚未打开或为空，不能导出"));
  return false;
}

// The bytes are built before the file is opened. A write shorter than the bytes counts as a
// failure. error is filled only when it is given.
bool writeScaleFile(const QString& chosenName, const RowSet& rows, ScaleMake make, QString* error) {
  QFile f(chosenName + QStringLiteral(".txt"));
  const QByteArray bytes = scaleFile(rows, make);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
    if (error) *error = QStringLiteral("无法写入电子秤文件 %1（%2）：请检查文件夹是否存在、是否有写入权限").arg(f.fileName(), f.errorString());
    return false;
  }
  return true;
}

}  // namespace kelvo
