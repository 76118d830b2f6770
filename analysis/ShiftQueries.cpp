/*
 * Builds the two shift query definitions as plain values: each one sets a SELECT text, the column
 * the day range filters on, a tail holding the ordering or grouping, and a search bar that maps
 * each caption to the column it searches, with "所有" mapped to no column. The detail list works on
 * single shifts; the summary works on a derived table of closed shifts, so its date and search
 * columns all name the alias x.
 */
#include "analysis/ShiftQueries.h"

namespace kelvo::shiftquery {

// Each shift's diff comes from a correlated subquery, so a shift with no count rows shows NULL
// rather than 0. Status 0 sorts first, so shifts not yet handed over lead. The page key repeats
// the ORDER BY columns in the same order, and the true flag sits on opened, the one column sorted
// descending.
QueryDefinition shifts() {
  QueryDefinition def;
  def.select = QStringLiteral(
      "SELECT s.shiftid, s.machineno, s.syyid, u.username, s.opened, s.closed, s.openfloat, "
      "s.status, "
      "CASE WHEN s.status = 0 THEN '未交班' ELSE '已交班' END AS statusname, "
      "(SELECT SUM(c.diff) FROM shiftcount c WHERE c.shiftid = s.shiftid) AS diff, s.closerid "
      "FROM shift s LEFT OUTER JOIN usertable u ON u.userid = s.syyid");
  def.dateColumn = QStringLiteral("s.opened");
  def.tail = QStringLiteral("ORDER BY s.status, s.opened DESC, s.shiftid");
  def.pageKey = {{QStringLiteral("s.status"), QStringLiteral("status")},
                 {QStringLiteral("s.opened"), QStringLiteral("opened"), true},
                 {QStringLiteral("s.shiftid"), QStringLiteral("shiftid")}};
  def.bar = SearchBar({{QStringLiteral("所有"), {}},
                       {QStringLiteral("机号"), QStringLiteral("s.machineno")},
                       {QStringLiteral("收银员编号"), QStringLiteral("s.syyid")},
                       {QStringLiteral("收银员"), QStringLiteral("u.username")},
                       {QStringLiteral("班次号"), QStringLiteral("s.shiftid")}});
  return def;
}

// The inner query folds each closed shift (status 1) into one row with its summed diff, and
// COALESCE turns a shift without count rows into 0. Such a shift counts in shifts but in neither
// shorts nor overs. For example, diffs of -5, 3 and 0 give shifts 3, shorts 1, shortamount -5,
// overs 1, overamount 3. Sorting shortamount ascending puts the most negative total, the largest
// shortage, first.
QueryDefinition cashierSummary() {
  QueryDefinition def;
  def.select = QStringLiteral(
      "SELECT x.syyid, u.username, COUNT(*) AS shifts, SUM(CASE WHEN x.diff < 0 THEN 1 ELSE 0 END) "
      "AS shorts, "
      "SUM(CASE WHEN x.diff < 0 THEN x.diff ELSE 0 END) AS shortamount, "
      "SUM(CASE WHEN x.diff > 0 THEN 1 ELSE 0 END) AS overs, "
      "SUM(CASE WHEN x.diff > 0 THEN x.diff ELSE 0 END) AS overamount "
      "FROM (SELECT s.shiftid, s.syyid, s.opened, COALESCE(SUM(c.diff), 0) AS diff FROM shift s "
      "LEFT OUTER JOIN shiftcount c ON c.shiftid = s.shiftid WHERE s.status = 1 "
      "GROUP BY s.shiftid, s.syyid, s.opened) x LEFT OUTER JOIN usertable u ON u.userid = x.syyid");
  def.dateColumn = QStringLiteral("x.opened");
  def.tail = QStringLiteral("GROUP BY x.syyid, u.username ORDER BY shortamount, x.syyid");
  def.bar = SearchBar({{QStringLiteral("所有"), {}},
                       {QStringLiteral("收银员编号"), QStringLiteral("x.syyid")},
                       {QStringLiteral("收银员"), QStringLiteral("u.username")}});
  return def;
}

}  // namespace kelvo::shiftquery
