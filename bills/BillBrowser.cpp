/*
 * Builds and runs a bill kind's browser header query from its BillType, lays out its grid columns
 * and reads a picked row. refresh() takes the SQL from headerSql() and turns the dates into
 * whole-day bounds with bounds(). It binds date1 and date2, plus identify and dh when the SQL asks
 * for them. billAt() then copies one result row into a header map keyed by lower-case column
 * names.
 */
#include "bills/BillBrowser.h"

#include "bills/BillRegistry.h"
#include "foundation/Db.h"

namespace kelvo {

// What each kind's browser shows is part of the kind's declaration (bills/).

bool BillBrowserLogic::knows(const QString& billKind) {
  return billTypeForBrowse(billKind) != nullptr;
}

std::optional<QString> BillBrowserLogic::headerSql(const QString& billKind, bool withDh) {
  const BillType* k = billTypeForBrowse(billKind);
  if (!k) return std::nullopt;
  const QString& t = k->headerTable;
  const BillType::Browse& q = k->browse;
  QString sql;
  // A kind with its own select list supplies every column except the two user names. Otherwise the
  // standard header columns come first and the kind's columns follow.
  if (!q.selectList.isEmpty()) {
    sql = QStringLiteral("SELECT %1, u1.username AS createname, u2.username AS inureman ").arg(q.selectList);
  } else {
    sql = QStringLiteral(
              "SELECT %1.dh, %1.createid, u1.username AS %2, %1.ctime, %1.inure, %1.inureid, "
              "u2.username AS inureman, %1.inuretime, %3 ")
              .arg(t, q.creatorAlias, q.columns);
    // The grid's creator column reads createname whatever the kind calls it.
    if (q.creatorAlias != QLatin1String("createname")) sql += QStringLiteral(", u1.username AS createname ");
  }
  sql += QStringLiteral(
             "FROM %1 LEFT OUTER JOIN usertable u1 ON %1.createid = u1.userid "
             "LEFT OUTER JOIN usertable u2 ON %1.inureid = u2.userid ")
             .arg(t) +
         q.joins;
  // Both ends are inclusive; bounds() makes the upper end the last millisecond of its day.
  sql += QStringLiteral("WHERE %1.ctime >= :date1 AND %1.ctime <= :date2 ").arg(t);
  // The identify and dh conditions are added exactly when refresh() binds their parameters, since
  // both use the same tests.
  if (!k->identify.isEmpty()) sql += QStringLiteral("AND %1.identify = :identify ").arg(t);
  if (withDh) sql += QStringLiteral("AND %1.dh = :dh ").arg(t);
  return sql + q.order;
}

QList<BrowserColumn> BillBrowserLogic::columns(const QString& billKind) {
  // Twelve default columns. A kind's columnChanges replace them by 1-based position, and positions
  // outside 1..12 are skipped. For example, position 9 with an empty field blanks the warehouse ID
  // column.
  QList<BrowserColumn> c{
      {"dh", QStringLiteral("单号")},           {"createid", QStringLiteral("创建人ID")},
      {"createname", QStringLiteral("创建人")}, {"ctime", QStringLiteral("创建时间")},
      {"inure", QStringLiteral("生效")},        {"inureid", QStringLiteral("生效人ID")},
      {"inureman", QStringLiteral("生效人")},   {"inuretime", QStringLiteral("生效时间")},
      {"ckid", QStringLiteral("仓库ID")},       {"ckname", QStringLiteral("仓库")},
      {"vid", QStringLiteral("供应商号")},      {"vname", QStringLiteral("供应商名")},
  };
  if (const BillType* k = billTypeForBrowse(billKind)) {
    for (const auto& [position, column] : k->browse.columnChanges) {
      if (position < 1 || position > c.size()) continue;
      // A change without a field hides the position.
      c[position - 1] = column.field.isEmpty() ? BrowserColumn{{}, {}, false} : column;
    }
  }
  return c;
}

QPair<QDate, QDate> BillBrowserLogic::monthRange(const QDate& today) {
  const QDate first(today.year(), today.month(), 1);
  // Returns the first and last day of today's month, e.g. 2026-02-14 gives 2026-02-01 to
  // 2026-02-28.
  return {first, first.addMonths(1).addDays(-1)};
}

QPair<QDateTime, QDateTime> BillBrowserLogic::bounds(const QDate& from, const QDate& to) {
  return {QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59, 999))};
}

RowSet BillBrowserLogic::refresh(Db& db, const QString& billKind, const QDate& from,
                                 const QDate& to, const QString& dh) {
  // A dh of only blanks counts as none; a non-blank one is bound as typed, untrimmed.
  const bool withDh = !dh.trimmed().isEmpty();
  const std::optional<QString> sql = headerSql(billKind, withDh);
  if (!sql) return RowSet();
  const auto [lo, hi] = bounds(from, to);
  Params p{{"date1", lo}, {"date2", hi}};
  if (const BillType* k = billTypeForBrowse(billKind); k && !k->identify.isEmpty())
    p << qMakePair(QStringLiteral("identify"), QVariant(k->identify));
  if (withDh) p << qMakePair(QStringLiteral("dh"), QVariant(dh));
  QSqlQuery q = db.exec(*sql, p);
  return RowSet::fromQuery(q);
}

PickedBill BillBrowserLogic::billAt(const RowSet& rows, int row) {
  PickedBill b;
  // An out-of-range row yields an empty PickedBill whose dh is empty.
  if (row < 0 || row >= rows.rowCount()) return b;
  for (int c = 0; c < rows.columnCount(); ++c) {
    const QString name = rows.columns().at(c).toLower();
    // Names are lower-cased, and the first column of a name wins, so a later duplicate does not
    // overwrite it.
    if (!b.header.contains(name)) b.header.insert(name, rows.value(row, c));
  }
  b.dh = b.header.value(QStringLiteral("dh")).toString();
  return b;
}

}  // namespace kelvo
