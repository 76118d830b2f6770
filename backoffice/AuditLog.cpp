/*
 * Builds the query definitions behind the journal views. journal selects every audit column,
 * ordered and paged by audit.id, with its date filter on audit.ts and a search bar over the
 * journal's text columns. overrideSummary keeps only override actions and groups them by user id.
 * For each user it gives five conditional counts built by countOf, plus a total of every override.
 * The action texts are put into the SQL as literals rather than bound values.
 */
#include "backoffice/AuditLog.h"

#include "foundation/Audit.h"

namespace kelvo::auditlog {
namespace {

// The first choice maps to no column; each other choice maps a label to the audit column it
// searches.
SearchBar journalBar() {
  return SearchBar({{QStringLiteral("所有"), {}},
                    {QStringLiteral("用户编号"), QStringLiteral("audit.userid")},
                    {QStringLiteral("用户名"), QStringLiteral("audit.username")},
                    {QStringLiteral("机器"), QStringLiteral("audit.machine")},
                    {QStringLiteral("操作"), QStringLiteral("audit.action")},
                    {QStringLiteral("对象"), QStringLiteral("audit.object")},
                    {QStringLiteral("原因"), QStringLiteral("audit.reason")},
                    {QStringLiteral("程序"), QStringLiteral("audit.program")}});
}

// An action's text as an SQL literal: the texts are the program's own (audit::action), never
// typed by anybody, and hold no quote.
QString literal(const QString& action) {
  // The check runs only in debug builds; a release build quotes the text as it is.
  Q_ASSERT(!action.contains(u'\''));
  return u'\'' + action + u'\'';
}

// Builds one counting column. For example, countOf({"X","Y"}, "voids") gives "SUM(CASE WHEN
// audit.action IN ('X', 'Y') THEN 1 ELSE 0 END) AS voids".
QString countOf(const QStringList& actions, const QString& column) {
  QStringList in;
  for (const QString& a : actions) in << literal(a);
  return QStringLiteral("SUM(CASE WHEN audit.action IN (%1) THEN 1 ELSE 0 END) AS %2").arg(in.join(u", "), column);
}

}  // namespace

QueryDefinition journal() {
  QueryDefinition def;
  def.select = QStringLiteral(
      "SELECT audit.id, audit.ts, audit.machine, audit.program, audit.userid, audit.username, audit.action, "
      "audit.object, audit.oldvalue, audit.newvalue, audit.reason, audit.chain, audit.seq FROM audit");
  def.dateColumn = QStringLiteral("audit.ts");
  def.tail = QStringLiteral("ORDER BY audit.id");
  def.bar = journalBar();
  // Pages by audit.id, which appears as the result column id.
  def.pageKey = {{QStringLiteral("audit.id"), QStringLiteral("id")}};
  return def;
}

QueryDefinition overrideSummary() {
  namespace a = audit::action;
  QStringList all;
  // The WHERE limits the rows to every override action, so total also counts overrides that fall
  // in none of the five columns.
  for (const QString& x : audit::overrideActions()) all << literal(x);
  QueryDefinition def;
  // The rows are grouped by user id only, so the name is taken with MAX to get one per group.
  def.select = QStringLiteral("SELECT audit.userid, MAX(audit.username) AS username, %1, %2, %3, %4, %5, "
                              "COUNT(*) AS total FROM audit")
                   .arg(countOf({a::Return, a::ReturnPassword}, QStringLiteral("returns")),
                        countOf({a::SaleVoided, a::HeldVoided, a::LineDeleted}, QStringLiteral("voids")),
                        countOf({a::DrawerOpened}, QStringLiteral("drawer")),
                        countOf({a::LineDiscount, a::SaleDiscount, a::BelowFloor}, QStringLiteral("discounts")),
                        countOf({a::ReceiptReprinted}, QStringLiteral("reprints")));
  def.where = {QStringLiteral("audit.action IN (%1)").arg(all.join(u", "))};
  def.dateColumn = QStringLiteral("audit.ts");
  // The users with the most overrides come first, and ties are ordered by user id.
  def.tail = QStringLiteral("GROUP BY audit.userid ORDER BY total DESC, audit.userid");
  def.bar = SearchBar({{QStringLiteral("所有"), {}},
                       {QStringLiteral("用户编号"), QStringLiteral("audit.userid")},
                       {QStringLiteral("机器"), QStringLiteral("audit.machine")}});
  return def;
}

}  // namespace kelvo::auditlog
