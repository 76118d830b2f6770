/*
 * Joins only the bounds that are set with AND: two bounds give "column >= :date1 AND column <
 * :date2"; none gives empty SQL and no parameters.
 */
#include "foundation/DateRange.h"

#include <QStringList>

namespace kelvo {

DateCondition dateRangeCondition(const QString& column, const DateRange& range, const QString& prefix) {
  DateCondition c;
  QStringList parts;
  if (range.from.isValid()) {
    parts << column + QStringLiteral(" >= :") + prefix + u'1';
    c.params << qMakePair(prefix + u'1', QVariant(range.start()));
  }
  if (range.to.isValid()) {
    parts << column + QStringLiteral(" < :") + prefix + u'2';
    c.params << qMakePair(prefix + u'2', QVariant(range.end()));
  }
  c.sql = parts.join(QStringLiteral(" AND "));
  return c;
}

}  // namespace kelvo
