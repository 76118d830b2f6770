/*
 * Gives the bill tests one comparable string per journal record, ordered by chain and then seq and
 * optionally filtered to one action.
 */
#pragma once
// The journal's records (all, or of one action) as the bill tests compare them:
// "action|object|newvalue|userid".
#include <QStringList>

#include "foundation/Db.h"
#include "foundation/RowSet.h"

namespace kelvo::test {

// An empty action reads every record; otherwise a bound parameter selects that one action.
inline QStringList auditRows(Db& db, const QString& action = {}) {
  const RowSet rows =
      action.isEmpty()
          ? db.readAll(QStringLiteral(
                "SELECT action, object, newvalue, userid FROM audit ORDER BY chain, seq"))
          : db.readAll(QStringLiteral(
                           "SELECT action, object, newvalue, userid FROM audit WHERE action = :a "
                           "ORDER BY chain, seq"),
                       {{"a", action}});
  QStringList out;
  // Columns are taken by position in select order and joined with '|'.
  for (const QVariantList& r : rows.rows())
    out << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                       r.value(3).toString()}
               .join(u'|');
  return out;
}

}  // namespace kelvo::test
