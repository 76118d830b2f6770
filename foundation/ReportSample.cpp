/*
 * Makes up a detail table for a template so that a layout has something to show. Every field the
 * template references becomes a column unless it is in the named list, and each cell gets a value
 * chosen by the field's name so that money, quantities, dates and codes look plausible. The named
 * values are set on the data separately.
 */
#include "foundation/ReportSample.h"

#include <QDateTime>

namespace kelvo::report {
namespace {

// Values depend on the row so that rows differ. For example, row 2 gives money 1.5 × 3 + 0.25 =
// 4.75 and quantity 3.0, and dates move one day per row. "tm" appends row % 10, so barcodes repeat
// every ten rows. "bm" pads row + 1 to six digits (row 0 gives "000001"), and "dh" appends the row
// padded to two digits. Any other field gets a text built from its own name.
QVariant sampleValue(const QString& field, int row) {
  static const QStringList money{"jj", "sj", "hyj", "pfj", "cbj", "xj", "jjxj", "sjxj", "hyjxj", "pfjxj", "jjzj",
                                 "sjzj", "newsj", "newhyj", "newpfj", "spsj", "sjsj", "ysxj", "yingshou", "shishou",
                                 "youhui", "shoukuan", "zhaohui", "shuaka", "vipxf", "vipzc", "cash", "xfje", "yue",
                                 "balance"};
  static const QStringList quantity{"sl", "kcsl", "pcsl", "factsl", "yksl", "jf", "sx", "xx"};
  static const QStringList dates{"ctime", "inuretime", "xsdate", "xstime", "rq", "xfdate", "fukuantime",
                                 "shoukuantime", "birthday"};
  if (money.contains(field)) return 1.5 * (row + 1) + 0.25;
  if (quantity.contains(field)) return double(row + 1);
  if (dates.contains(field)) return QDateTime(QDate(2026, 12, 12), QTime(9, 30)).addDays(row);
  if (field == u"tm") return QStringLiteral("690123456789%1").arg(row % 10);
  if (field == u"bm") return QStringLiteral("%1").arg(row + 1, 6, 10, QChar(u'0'));
  if (field == u"pm") return QStringLiteral("示例商品%1").arg(row + 1);
  if (field == u"dh") return QStringLiteral("20261212010930%1").arg(row, 2, 10, QChar(u'0'));
  return QStringLiteral("示例%1").arg(field);
}

}  // namespace

ReportData sampleData(const Template& t, int rows) {
  QStringList fields = referencedFields(t);
  static const QStringList named{"memo_rmb", "memo_machineid", "memo_type", "memo_id", "reportname"};
  QStringList columns;
  // Named fields are left out of the columns because they are given once through setNamed rather
  // than per row.
  for (const QString& f : fields)
    if (!named.contains(f)) columns << f;
  // Constructed with columns, the set is open, so rows = 0 still gives an open, empty detail with
  // every column present.
  RowSet detail(columns, {});
  for (int r = 0; r < rows; ++r) {
    QVariantList row;
    for (const QString& c : columns) row << sampleValue(c, r);
    detail.append(row);
  }
  ReportData d(detail);
  d.setNamed(QStringLiteral("memo_rmb"), QStringLiteral("壹佰贰拾叁圆肆角伍分"));
  d.setNamed(QStringLiteral("memo_machineid"), QStringLiteral("01"));
  d.setNamed(QStringLiteral("memo_type"), QStringLiteral("卡号"));
  d.setNamed(QStringLiteral("memo_id"), QStringLiteral("示例"));
  return d;
}

}  // namespace kelvo::report
