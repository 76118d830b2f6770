/*
 * Backs the add-goods dialog. It formats quantities and prices with fixed grouping and reads typed
 * amounts leniently. For each bill kind it answers, from the BillType found by billType(), whether
 * a quantity is accepted, whether a history exists and how its partner column is titled. history()
 * then runs the last-five query of posted receipts or shipments for one goods code, reversing the
 * order at the front desk.
 */
#include "bills/AddGoods.h"

#include <QLocale>

#include "bills/BillRegistry.h"
#include "foundation/Db.h"

namespace kelvo {

namespace {
// Groups the integer part in threes from the right. For -1234567.50 the whole part 1234567 gets
// commas at 4 and then 1, giving -1,234,567.50. The loop stops before position 0, so 123 gets no
// leading comma.
QString grouped(Money m, int decimals) {
  // Group separators of ",0.00" whatever the machine's locale.
  QString digits = m.toString(decimals);
  const bool negative = digits.startsWith(QLatin1Char('-'));
  if (negative) digits.remove(0, 1);
  const int dot = digits.indexOf(QLatin1Char('.'));
  QString whole = dot < 0 ? digits : digits.left(dot);
  const QString frac = dot < 0 ? QString() : digits.mid(dot);
  for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(','));
  return (negative ? QStringLiteral("-") : QString()) + whole + frac;
}
}  // namespace

QString formatQuantity(Money m) {
  return grouped(m, 2);
}

QString formatPrice(Money m) {
  // The currency sign goes after any minus, so -12.5 becomes -￥12.5000.
  const QString g = grouped(m, 4);
  return g.startsWith(QLatin1Char('-')) ? QStringLiteral("-￥") + g.mid(1)
                                        : QStringLiteral("￥") + g;
}

std::optional<Money> parseAmountText(const QString& text) {
  QString t = text;
  t.remove(QStringLiteral("￥")).remove(QLatin1Char(',')).remove(QLatin1Char(' '));
  // Text that is empty after stripping reads as a zero amount, not as a failure.
  if (t.isEmpty()) return Money();
  return Money::parse(t);
}

// The quantity rule, the history and the partner of each kind are part of the kind's
// declaration (bills/).
AddGoodsLogic::Check AddGoodsLogic::checkQuantity(const QString& billKind, Money sl, bool frontDesk) {
  const BillType* k = billType(billKind);
  // Unknown kinds, and kinds whose rule is not checked, give Ignored.
  if (!k || !k->quantity.checked) return {Verdict::Ignored, {}};
  const QuantityRule& q = k->quantity;
  const Money zero;
  bool ok = true;
  // The front desk uses its own sign and message. For example, a Positive rule refuses 0 with that
  // rule's text.
  switch (frontDesk ? q.tillSign : q.sign) {
    case QuantityRule::Sign::Any: ok = true; break;
    case QuantityRule::Sign::Positive: ok = sl > zero; break;
    case QuantityRule::Sign::NonNegative: ok = sl >= zero; break;
    case QuantityRule::Sign::Negative: ok = sl < zero; break;
  }
  return ok ? Check{Verdict::Accepted, {}} : Check{Verdict::Refused, frontDesk ? q.tillText : q.text};
}

Money AddGoodsLogic::retailPrice(Db& db, const QString& bm) {
  const QVariant v = db.scalar(QStringLiteral("SELECT sj FROM spzl WHERE bm = :bm"), {{"bm", bm}});
  // When bm has no row the value is invalid, so the price is zero.
  return v.isValid() ? Money::fromVariant(v) : Money();
}

bool AddGoodsLogic::hasHistory(const QString& billKind, bool frontDesk) {
  const BillType* k = billType(billKind);
  if (!k || k->history == BillType::History::None) return false;
  // At the front desk, only kinds with historyAtTill have a history.
  return !frontDesk || k->historyAtTill;
}

QString AddGoodsLogic::partnerTitle(const QString& billKind, bool frontDesk) {
  const BillType* k = billType(billKind);
  // The client title appears only in the back office for client kinds; the front desk always gets
  // the supplier title.
  return !frontDesk && k && k->partner == BillPartner::Client ? QStringLiteral("客户") : QStringLiteral("供应商");
}

RowSet AddGoodsLogic::history(Db& db, const QString& billKind, const QString& bm, bool frontDesk) {
  if (!hasHistory(billKind, frontDesk)) return RowSet();
  // billType() is non-null here, because hasHistory() returned true.
  const bool purchase = billType(billKind)->history == BillType::History::Purchase;
  QString sql;
  // Both branches keep only posted bills (inure 1) of one identify. The condition on h also drops
  // lines whose header is missing, despite the outer join. The shipment branch returns d.jj at the
  // front desk and d.sj in the back office under the one name jj, and the client's name as vname,
  // so both branches give the same columns.
  if (purchase)
    sql = QStringLiteral(
        "SELECT d.bm, spzl.tm, spzl.pm, d.sl, d.jj, h.ctime, vendor.vname "
        "FROM cgjhdetail d LEFT OUTER JOIN spzl ON d.bm = spzl.bm "
        "LEFT OUTER JOIN cgjhzd h ON d.dh = h.dh "
        "LEFT OUTER JOIN vendor ON h.vid = vendor.vid "
        "WHERE d.bm = :bm AND h.inure = 1 AND h.identify = 'jh' ");
  else
    sql = QStringLiteral(
              "SELECT d.bm, spzl.tm, spzl.pm, d.sl, %1 AS jj, h.ctime, client.cname AS vname "
              "FROM pfchdetail d LEFT OUTER JOIN spzl ON d.bm = spzl.bm "
              "LEFT OUTER JOIN pfchzd h ON d.dh = h.dh "
              "LEFT OUTER JOIN client ON h.cid = client.cid "
              "WHERE d.bm = :bm AND h.inure = 1 AND h.identify = 'ch' ")
              .arg(frontDesk ? QStringLiteral("d.jj") : QStringLiteral("d.sj"));
  // The five latest; the front desk lists them oldest first.
  sql += QStringLiteral("ORDER BY h.ctime DESC LIMIT 5");
  QSqlQuery q = db.exec(sql, {{"bm", bm}});
  RowSet rows = RowSet::fromQuery(q);
  // Reverses the newest-first five so the oldest comes first.
  if (!frontDesk) return rows;
  QList<QVariantList> reversed(rows.rows().rbegin(), rows.rows().rend());
  return RowSet(rows.columns(), reversed);
}

}  // namespace kelvo
