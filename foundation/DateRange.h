#pragma once
// A "from" and "to" day of a query window as a condition on a date-time column. Both bounds
// are bound as date-times, and the "to" day counts whole: the condition reads
// `column >= from 00:00 AND column < the day after to, 00:00`. Comparing with the "to" day
// itself (or the picker's time of day) would drop whatever was stamped later that day, and
// SQLite, which keeps date-times as text "yyyy-MM-dd HH:mm:ss.zzz", would drop that whole
// day against the text "yyyy-MM-dd".
#include <QDate>
#include <QDateTime>
#include <QString>

#include "foundation/Db.h"

namespace kelvo {

struct DateRange {
  QDate from;  // invalid: no lower bound
  QDate to;    // invalid: no upper bound
  DateRange() = default;
  DateRange(QDate f, QDate t) : from(f), to(t) {}
  // Pickers that also hold a time of day: only their days count.
  DateRange(const QDateTime& f, const QDateTime& t) : from(f.date()), to(t.date()) {}

  // The bound values: the start of `from` and the start of the day after `to`.
  QDateTime start() const { return from.isValid() ? QDateTime(from, QTime(0, 0)) : QDateTime(); }
  QDateTime end() const { return to.isValid() ? QDateTime(to.addDays(1), QTime(0, 0)) : QDateTime(); }
};

struct DateCondition {
  QString sql;    // empty when neither bound is set
  Params params;
};

// `column` (a date-time column or expression from the caller's own text, never from input)
// within the range; the parameters are named `prefix`1 and `prefix`2.
DateCondition dateRangeCondition(const QString& column, const DateRange& range,
                                 const QString& prefix = QStringLiteral("date"));

}  // namespace kelvo
