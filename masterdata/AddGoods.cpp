/*
 * Formats and parses the money text of the goods-adding dialog and answers its questions for each
 * bill kind. Quantities print with two decimals and prices with four and a yuan sign, both grouped
 * with commas whatever the locale; parseAmountText strips those marks again. AddGoodsLogic takes a
 * bill kind code in any case and gives the quantity's sign rule, whether a history is shown, the
 * partner caption, and the five latest effective lines of one goods code. The frontDesk flag
 * changes several of these answers.
 */
#include "masterdata/AddGoods.h"

#include <QLocale>

#include "foundation/Db.h"

namespace kelvo {

namespace {
QString grouped(Money m, int decimals) {
  // Group separators of ",0.00" whatever the machine's locale.
  QString digits = m.toString(decimals);
  const bool negative = digits.startsWith(QLatin1Char('-'));
  if (negative) digits.remove(0, 1);
  const int dot = digits.indexOf(QLatin1Char('.'));
  QString whole = dot < 0 ? digits : digits.left(dot);
  const QString frac = dot < 0 ? QString() : digits.mid(dot);
  // Steps left from three digits before the end and stops before position 0, so no leading comma
  // appears: "1234567" gets a comma at 4, then at 1, giving "1,234,567".
  for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(','));
  return (negative ? QStringLiteral("-") : QString()) + whole + frac;
}
}  // namespace

QString formatQuantity(Money m) {
  return grouped(m, 2);
}

QString formatPrice(Money m) {
  const QString g = grouped(m, 4);
  // The minus sign stays in front of the yuan mark.
  return g.startsWith(QLatin1Char('-')) ? QStringLiteral("-￥") + g.mid(1)
                                        : QStringLiteral("￥") + g;
}

std::optional<Money> parseAmountText(const QString& text) {
  QString t = text;
  t.remove(QStringLiteral("￥")).remove(QLatin1Char(',')).remove(QLatin1Char(' '));
  // A field holding only marks or spaces reads as a default Money rather than as a failure; any
  // other text is left to Money::parse.
  if (t.isEmpty()) return Money();
  return Money::parse(t);
}

AddGoodsLogic::Check AddGoodsLogic::checkQuantity(const QString& billKind, Money sl,
                                                  bool frontDesk) {
  const QString k = billKind.toLower();
  const Money zero;
  auto rule = [&](bool ok, const QString& message) {
    return ok ? Check{Verdict::Accepted, {}} : Check{Verdict::Refused, message};
  };
  // Kinds not listed come back Ignored, so no check applies; purchase returns and wholesale
  // returns want negatives, the rest want positives.
  if (k == "jh") return rule(sl > zero, QStringLiteral("进货数量只能大于0"));
  if (k == "th") return rule(sl < zero, QStringLiteral("退货数量只能是负数"));
  if (k == "db")
    return rule(sl > zero, frontDesk ? QStringLiteral("打包数量只能是正数")
                                     : QStringLiteral("数量只能是正数且大于零"));
  // The stock-take kinds accept zero in the back office but not at the front desk.
  if (k == "kcbg" || k == "pdsr")
    return rule(frontDesk ? sl > zero : sl >= zero, QStringLiteral("盘点数量只能是正数"));
  if (k == "zy") return rule(sl > zero, QStringLiteral("自用数量不能小于0"));
  if (k == "bf") return rule(sl > zero, QStringLiteral("报废数量不能小于0"));
  if (k == "pfch") return rule(sl > zero, QStringLiteral("批发数量只能大于0"));
  if (k == "pfth") return rule(sl < zero, QStringLiteral("请输入负数"));
  return {Verdict::Ignored, {}};
}

Money AddGoodsLogic::retailPrice(Db& db, const QString& bm) {
  const QVariant v = db.scalar(QStringLiteral("SELECT sj FROM spzl WHERE bm = :bm"), {{"bm", bm}});
  return v.isValid() ? Money::fromVariant(v) : Money();
}

bool AddGoodsLogic::hasHistory(const QString& billKind, bool frontDesk) {
  const QString k = billKind.toLower();
  if (frontDesk) return k == "jh" || k == "pfch";
  return k == "jh" || k == "th" || k == "pfch" || k == "pfth";
}

QString AddGoodsLogic::partnerTitle(const QString& billKind, bool frontDesk) {
  const QString k = billKind.toLower();
  return !frontDesk && (k == "pfch" || k == "pfth") ? QStringLiteral("客户")
                                                    : QStringLiteral("供应商");
}

RowSet AddGoodsLogic::history(Db& db, const QString& billKind, const QString& bm, bool frontDesk) {
  if (!hasHistory(billKind, frontDesk)) return RowSet();
  const QString k = billKind.toLower();
  const bool purchase = k == "jh" || k == "th";
  QString sql;
  // Purchase kinds read purchase lines with vendors and wholesale kinds read wholesale lines with
  // clients, each from effective bills only (inure = 1); the wholesale price is d.jj at the front
  // desk and d.sj elsewhere, named jj either way.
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
  if (!frontDesk) return rows;
  // Same columns with the rows reversed, so the oldest of the five comes first.
  QList<QVariantList> reversed(rows.rows().rbegin(), rows.rows().rend());
  return RowSet(rows.columns(), reversed);
}

}  // namespace kelvo
