/*
 * Builds the header query for bill printouts and formats purchase margins. billPrintHeader looks
 * the table name up in the schema, adds joins only for the columns that table has, and binds the
 * bill number as a parameter.
 */
#include "foundation/BillLines.h"

#include <cmath>

#include "foundation/Db.h"
#include "foundation/schema/Schema.h"

namespace kelvo {

std::optional<QSqlRecord> billPrintHeader(Db& db, const QString& headerTable, const QString& dh) {
  // The table must be one of the schema's: its name is the only text joined into the SQL.
  const schema::Table* t = schema::table(headerTable);
  if (!t) return std::nullopt;
  QString columns = QStringLiteral("h.*");
  QString joins;
  // vid is checked before cid: a header with both joins only vendor, and both partner tables use
  // the alias p.
  if (t->column(QStringLiteral("vid"))) {
    columns += QStringLiteral(", p.*");
    joins += QStringLiteral(" LEFT OUTER JOIN vendor p ON h.vid = p.vid");
  } else if (t->column(QStringLiteral("cid"))) {
    columns += QStringLiteral(", p.*");
    joins += QStringLiteral(" LEFT OUTER JOIN client p ON h.cid = p.cid");
  }
  if (t->column(QStringLiteral("ckid"))) {
    columns += QStringLiteral(", ck.ckname");
    joins += QStringLiteral(" LEFT OUTER JOIN ckzl ck ON h.ckid = ck.ckid");
  }
  // A transfer names both of its warehouses.
  if (t->column(QStringLiteral("dcckid")) && t->column(QStringLiteral("djckid"))) {
    columns += QStringLiteral(", dc.ckname AS dcckname, dj.ckname AS djckname");
    joins += QStringLiteral(" LEFT OUTER JOIN ckzl dc ON h.dcckid = dc.ckid LEFT OUTER JOIN ckzl dj ON h.djckid = dj.ckid");
  }
  // Both usertable joins are outer, so a bill whose creator or poster has no user row still
  // returns its header, with null names.
  return db.first(QStringLiteral("SELECT %1, ut1.username, ut2.username AS inurename FROM %2 h%3 "
                                 "LEFT OUTER JOIN usertable ut1 ON h.createid = ut1.userid "
                                 "LEFT OUTER JOIN usertable ut2 ON h.inureid = ut2.userid WHERE h.dh = :dh")
                      .arg(columns, t->name, joins),
                  {{"dh", dh}});
}

QString marginText(const QVariant& retail, const QVariant& price) {
  if (retail.isNull() || price.isNull()) return {};
  const double sj = retail.toDouble();
  if (sj == 0) return {};
  // Rounds to two decimals before cutting: retail 10 and price 22.3456 give -123.456, rounded to
  // -123.46, cut to "-123." and chopped to "-123%".
  const double pct = std::round((sj - price.toDouble()) / sj * 100 * 100) / 100;
  QString text = QString::number(pct, 'f', 2).left(5);
  if (text.endsWith(u'.')) text.chop(1);
  return text + u'%';
}

}  // namespace kelvo
