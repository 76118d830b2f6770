/*
 * Builds the SQL and the text for a till's shifts: per-tender figures, the Z report, and rows
 * written into the open shift's event log. shiftSales gives a subquery over the shift's open
 * (SaleMaster_temp, js = 1) and moved (SaleMaster) sale headers and appends its two parameters to
 * the caller's Params. netPayments embeds four copies of it, each with its own prefix, and figures
 * groups that net per tender. zReport prints those figures, then the event counts and any count
 * stored at closing. Each Params filled by these helpers must be bound with the query text built
 * alongside it.
 */
#include "foundation/ShiftRecords.h"

#include <QMap>
#include <QSqlRecord>
#include <algorithm>

#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/Gbk.h"
#include "foundation/Session.h"
#include "foundation/SysPara.h"

namespace kelvo {
namespace shift {
namespace {

// The shift's paid sales, open or moved by the daily closing; `p` prefixes the two parameters.
QString shiftSales(const QString& p, Params& params, const QString& shiftId) {
  // Appends rather than replaces, so several subqueries can share one Params; each call needs its
  // own prefix or two parameters get one name (prefix "s" gives :sa and :sb).
  params << qMakePair(p + QStringLiteral("a"), QVariant(shiftId))
         << qMakePair(p + QStringLiteral("b"), QVariant(shiftId));
  return QStringLiteral(
             "(SELECT dh, shishou, youhui, zhaohui, vipzc, shoukuan, shuaka, vipxf FROM "
             "SaleMaster_temp "
             "WHERE shiftid = :%1a AND js = 1 UNION ALL "
             "SELECT dh, shishou, youhui, zhaohui, vipzc, shoukuan, shuaka, vipxf FROM SaleMaster "
             "WHERE shiftid = :%1b)")
      .arg(p);
}

// Each payment of the shift's sales with what it left in its tender: the change is given
// from the sale's first change-giving payment. A sale without payment rows (paid before
// tenders were recorded) counts its header's amounts under the first tender of each kind.
QString netPayments(Params& params, const QString& shiftId) {
  // Picks the tender of a kind by sortno, then code; with no tender of that kind the subquery is
  // NULL, and in figures a NULL tender joins no tender row, so those amounts appear nowhere.
  auto firstOfKind = [](int k) {
    return QStringLiteral("(SELECT code FROM tender WHERE kind = %1 ORDER BY sortno, code LIMIT 1)")
        .arg(k);
  };
  // Becomes %8 on each of the three fallback selects; `h` is the alias each gives its sales
  // subquery.
  const QString noRows =
      QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM salepay c WHERE c.dh = h.dh)");
  // In the first branch only the sale's lowest-seq payment in a change-giving tender is reduced,
  // by zhaohui − vipzc: 100 paid in cash with zhaohui 20 and vipzc 0 nets 80. With no
  // change-giving payment, MIN is NULL, nothing matches and every payment keeps its amount. The
  // fallbacks emit a row per payment-less sale even when the amount is 0, and such rows count as
  // neither sale nor return.
  return QStringLiteral(
             "SELECT p.dh, p.tender, p.amount - CASE WHEN p.seq = (SELECT MIN(c.seq) FROM salepay "
             "c "
             "JOIN tender ct ON ct.code = c.tender WHERE c.dh = p.dh AND COALESCE(ct.givechange, "
             "0) <> 0) "
             "THEN COALESCE(h.zhaohui, 0) - COALESCE(h.vipzc, 0) ELSE 0 END AS net "
             "FROM salepay p JOIN %1 h ON h.dh = p.dh "
             "UNION ALL SELECT h.dh, %2, COALESCE(h.shoukuan, 0) - COALESCE(h.zhaohui, 0) + "
             "COALESCE(h.vipzc, 0) "
             "FROM %3 h%8 "
             "UNION ALL SELECT h.dh, %4, COALESCE(h.shuaka, 0) FROM %5 h%8 "
             "UNION ALL SELECT h.dh, %6, COALESCE(h.vipxf, 0) FROM %7 h%8")
      .arg(shiftSales(QStringLiteral("s"), params, shiftId), firstOfKind(0),
           shiftSales(QStringLiteral("c"), params, shiftId), firstOfKind(1),
           shiftSales(QStringLiteral("k"), params, shiftId), firstOfKind(2),
           shiftSales(QStringLiteral("v"), params, shiftId), noRows);
}

// One report line: label on the left, value on the right, in 32 columns (CJK counts two).
int width(const QString& s) {
  int w = 0;
  for (const QChar c : s) w += c.unicode() >= 0x2E80 ? 2 : 1;
  return w;
}
// The gap is at least one space, so a label and value wider than 32 columns run past 32 rather
// than touching: "班次" (4) and "S001" (4) leave a gap of 24.
QString line(const QString& left, const QString& right) {
  const int gap = std::max(1, 32 - width(left) - width(right));
  return left + QString(gap, u' ') + right;
}
QString line3(const QString& a, const QString& b, const QString& c) {
  // Name, then two right-aligned columns of 8 and 12.
  QString s = a + QString(std::max(1, 12 - width(a)), u' ');
  // A minimum of 0 lets a wide middle value sit right against the name's padding.
  s += QString(std::max(0, 8 - width(b)), u' ') + b;
  // A minimum of 1 always keeps a space before the last column, so a total wider than 32 grows the
  // line.
  s += QString(std::max(1, 12 - width(c)), u' ') + c;
  return s;
}
// As wide as a line from line(), so rules match the report's width.
const QString kRule = QString(32, u'-');

QString eventName(const QString& k) {
  static const QMap<QString, QString> names = {{kind::PaidIn, QStringLiteral("收款")},
                                               {kind::PaidOut, QStringLiteral("付款")},
                                               {kind::Drawer, QStringLiteral("无销售开钱箱")},
                                               {kind::Reprint, QStringLiteral("重打小票")},
                                               {kind::Void, QStringLiteral("整单作废")},
                                               {kind::DeleteLine, QStringLiteral("删除已扫商品")},
                                               {kind::Recall, QStringLiteral("取回挂单")},
                                               {kind::Correction, QStringLiteral("更正")}};
  // A kind not in the map is shown as its stored text.
  return names.value(k, k);
}

}  // namespace

QString timeText(const QVariant& v) {
  const QDateTime t = Db::toDateTime(v);
  return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// Ordered from largest to smallest; the pieces lists given to denominationDetail and
// denominationTotal are indexed in this order.
const QList<Money>& denominations() {
  static const QList<Money> d = {Money::fromUnits(1000000), Money::fromUnits(500000),
                                 Money::fromUnits(200000),  Money::fromUnits(100000),
                                 Money::fromUnits(50000),   Money::fromUnits(10000),
                                 Money::fromUnits(5000),    Money::fromUnits(1000)};
  return d;
}

QString denominationDetail(const QList<int>& pieces) {
  QStringList parts;
  // Bounded by both sizes: extra piece counts are ignored and missing ones count as none; zero
  // counts are left out, so nothing counted gives an empty string. Values below fromUnits(10000)
  // are printed with one decimal, the rest with none.
  for (int i = 0; i < pieces.size() && i < denominations().size(); ++i)
    if (pieces[i] != 0)
      parts << denominations()[i].toString(denominations()[i] < Money::fromUnits(10000) ? 1 : 0) +
                   QStringLiteral("×") + QString::number(pieces[i]);
  return parts.join(u' ');
}

Money denominationTotal(const QList<int>& pieces) {
  Money total;
  for (int i = 0; i < pieces.size() && i < denominations().size(); ++i)
    total += denominations()[i] * pieces[i];
  return total;
}

// If the till has several shifts with status 0, the one opened last is returned.
QString openShiftOf(Db& db, const QString& machineNo) {
  return db
      .scalar(
          QStringLiteral(
              "SELECT shiftid FROM shift WHERE status = 0 AND machineno = :m ORDER BY opened DESC "
              "LIMIT 1"),
          {{"m", machineNo}})
      .toString();
}

// seq is the shift's highest seq + 1, computed inside the insert. With no open shift the SELECT
// yields no rows, so nothing is written and no error is raised. Empty tender, reason or object are
// stored as NULL.
void recordEvent(Session& session, Db& db, const QString& kind, const QString& reason,
                 const QString& object, const QString& tender, Money amount) {
  // One statement: the row goes to the till's open shift only, never to a closed one.
  db.exec(
      QStringLiteral(
          "INSERT INTO shiftevent (shiftid, seq, ts, userid, kind, tender, amount, reason, object) "
          "SELECT s.shiftid, COALESCE((SELECT MAX(e.seq) FROM shiftevent e WHERE e.shiftid = "
          "s.shiftid), 0) + 1, "
          ":ts, :u, :kind, :tender, :amount, :reason, :object FROM shift s "
          "WHERE s.status = 0 AND s.machineno = :m"),
      {{"ts", audit::serverNow(db, session.clock().now())},
       {"u", session.CurrentUserId},
       {"kind", kind},
       {"tender", tender.isEmpty() ? QVariant() : QVariant(tender)},
       {"amount", db.money(amount)},
       {"reason", reason.isEmpty() ? QVariant() : QVariant(reason)},
       {"object", object.isEmpty() ? QVariant() : QVariant(object)},
       {"m", session.MachineNo}});
}

// netPayments appends its eight parameters to p first; :e then limits the paid-in/out sum to this
// shift.
QList<TenderFigure> figures(Db& db, const QString& shiftId) {
  Params p;
  const QString net = netPayments(p, shiftId);
  p << qMakePair(QStringLiteral("e"), QVariant(shiftId))
    << qMakePair(QStringLiteral("f"), QVariant(shiftId));
  // Every tender with something in the shift, and those counted at handover; cash first.
  QSqlQuery q = db.exec(
      QStringLiteral(
          "SELECT t.code, t.name, t.kind, t.counted, COALESCE(x.sales, 0), COALESCE(x.salesamt, "
          "0), "
          "COALESCE(x.returns, 0), COALESCE(x.returnamt, 0), COALESCE(ev.amt, 0), x.tender, "
          "ev.tender "
          "FROM tender t "
          "LEFT JOIN (SELECT n.tender, COUNT(DISTINCT CASE WHEN n.net > 0 THEN n.dh END) AS sales, "
          "SUM(CASE WHEN n.net > 0 THEN n.net ELSE 0 END) AS salesamt, "
          "COUNT(DISTINCT CASE WHEN n.net < 0 THEN n.dh END) AS returns, "
          "SUM(CASE WHEN n.net < 0 THEN n.net ELSE 0 END) AS returnamt FROM (%1) n GROUP BY "
          "n.tender) x "
          "ON x.tender = t.code "
          "LEFT JOIN (SELECT tender, SUM(amount) AS amt FROM shiftevent WHERE shiftid = :e "
          "AND kind IN ('paidin', 'paidout') GROUP BY tender) ev ON ev.tender = t.code "
          "WHERE x.tender IS NOT NULL OR ev.tender IS NOT NULL OR t.kind = 0 OR "
          "(COALESCE(t.counted, 0) <> 0 AND COALESCE(t.active, 0) <> 0) "
          "ORDER BY CASE WHEN t.kind = 0 THEN 0 ELSE 1 END, t.sortno, t.code")
          .arg(net),
      p);
  QList<TenderFigure> out;
  // A sale counts in `sales` for a tender when its net there is positive and in `returns` when
  // negative; a tender's expected is sales + returns (negative) + paid in/out: 500 − 30 − 20 gives
  // 450.
  while (q.next()) {
    TenderFigure f;
    f.tender = q.value(0).toString();
    f.name = q.value(1).toString();
    f.kind = q.value(2).toInt();
    // A cash tender is counted whatever its counted column holds.
    f.counted = f.kind == 0 || q.value(3).toInt() != 0;
    f.sales = q.value(4).toInt();
    f.salesAmount = Money::fromVariant(q.value(5));
    f.returns = q.value(6).toInt();
    f.returnsAmount = Money::fromVariant(q.value(7));
    f.paidInOut = Money::fromVariant(q.value(8));
    f.expected = f.salesAmount + f.returnsAmount + f.paidInOut;
    out << f;
  }
  // Closes the result before the next statement is run on the same Db.
  q.finish();
  // The float lies in the first cash tender's drawer.
  const auto head =
      db.first(QStringLiteral("SELECT openfloat FROM shift WHERE shiftid = :f"), {{"f", shiftId}});
  // Only the first kind-0 row gets the float; the ORDER BY puts cash first. Float 200 on an
  // expected 450 gives 650; with no shift row nothing is added.
  for (TenderFigure& f : out)
    if (f.kind == 0) {
      if (head) f.expected += Money::fromVariant(head->value(0));
      break;
    }
  return out;
}

// Empty when the shift id matches no row. Status 1 is treated as closed: the closing time and
// closer lines appear only then.
QString zReport(Db& db, const QString& shiftId) {
  const auto h = db.first(
      QStringLiteral("SELECT s.shiftid, s.machineno, s.ckid, s.syyid, u.username, s.opened, "
                     "s.closed, s.openfloat, "
                     "s.status, s.closerid, c.username FROM shift s LEFT JOIN usertable u ON "
                     "u.userid = s.syyid "
                     "LEFT JOIN usertable c ON c.userid = s.closerid WHERE s.shiftid = :id"),
      {{"id", shiftId}});
  if (!h) return {};
  QStringList out;
  // The shop line is left out when dm() has no value or an empty one.
  const QString shop = SysPara(db).dm().value_or(QString());
  out << QStringLiteral("交班报表(Z)");
  if (!shop.isEmpty()) out << line(QStringLiteral("门店"), shop);
  out << line(QStringLiteral("班次"), h->value(0).toString());
  out << line(QStringLiteral("机号/仓库"), h->value(1).toString() + u'/' + h->value(2).toString());
  out << line(QStringLiteral("收银员"), h->value(3).toString() + u' ' + h->value(4).toString());
  out << line(QStringLiteral("开班"), timeText(h->value(5)));
  out << line(QStringLiteral("交班"),
              h->value(8).toInt() == 1 ? timeText(h->value(6)) : QStringLiteral("未交班"));
  // The closer's line appears only when someone other than the cashier (syyid) closed the shift.
  if (h->value(8).toInt() == 1 && h->value(9).toString() != h->value(3).toString())
    out << line(QStringLiteral("交班人"), h->value(9).toString() + u' ' + h->value(10).toString());
  out << line(QStringLiteral("备用金"), Money::fromVariant(h->value(7)).toString(2));
  out << kRule;

  const QList<TenderFigure> figs = figures(db, shiftId);
  // Every tender of figures gets a line, zeros included, and the totals sum these lines.
  out << line3(QStringLiteral("销售"), QStringLiteral("笔数"), QStringLiteral("金额"));
  Money salesTotal, returnsTotal;
  for (const TenderFigure& f : figs) {
    out << line3(f.name, QString::number(f.sales), f.salesAmount.toString(2));
    salesTotal += f.salesAmount;
  }
  out << line3(QStringLiteral("退货"), QStringLiteral("笔数"), QStringLiteral("金额"));
  for (const TenderFigure& f : figs) {
    out << line3(f.name, QString::number(f.returns), f.returnsAmount.toString(2));
    returnsTotal += f.returnsAmount;
  }
  Params sp;
  const QString sales = shiftSales(QStringLiteral("z"), sp, shiftId);
  // Sale and return counts come from the headers by the sign of shishou (0 counts as a sale), not
  // from the per-tender counts above; over no rows the SUMs are NULL and read as 0.
  const auto totals =
      db.first(QStringLiteral("SELECT SUM(CASE WHEN shishou >= 0 THEN 1 ELSE 0 END), "
                              "SUM(CASE WHEN shishou < 0 THEN 1 ELSE 0 END), "
                              "COALESCE(SUM(youhui), 0) FROM %1 h")
                   .arg(sales),
               sp);
  out << line(
      QStringLiteral("销售笔数/金额"),
      QString::number(totals ? totals->value(0).toInt() : 0) + u'/' + salesTotal.toString(2));
  out << line(
      QStringLiteral("退货笔数/金额"),
      QString::number(totals ? totals->value(1).toInt() : 0) + u'/' + returnsTotal.toString(2));
  out << line(QStringLiteral("优惠金额"),
              Money::fromVariant(totals ? totals->value(2) : QVariant()).toString(2));
  out << kRule;

  // The till's events counted by kind; paid in and out one by one with their reasons.
  QMap<QString, int> counts;
  QStringList moves;
  QSqlQuery ev = db.exec(
      QStringLiteral("SELECT kind, tender, amount, reason, ts FROM shiftevent WHERE shiftid = :id "
                     "ORDER BY seq"),
      {{"id", shiftId}});
  while (ev.next()) {
    const QString k = ev.value(0).toString();
    ++counts[k];
    // Corrections are listed with paid in and out but have no count line below; a kind never seen
    // prints 0.
    if (k == kind::PaidIn || k == kind::PaidOut || k == kind::Correction)
      moves << line(eventName(k) + u' ' + ev.value(3).toString(),
                    Money::fromVariant(ev.value(2)).toString(2));
  }
  ev.finish();
  for (const QString& k : {kind::DeleteLine, kind::Void, kind::Recall, kind::Drawer, kind::Reprint})
    out << line(eventName(k), QString::number(counts.value(k)));
  if (!moves.isEmpty()) {
    out << QStringLiteral("收付款");
    out << moves;
  }
  out << kRule;

  // The count as stored at closing; before it, the expected figures only.
  QMap<QString, QSqlRecord> counted;
  // Keyed by tender; a counted tender that figures does not return is not printed.
  QSqlQuery c = db.exec(
      QStringLiteral("SELECT tender, expected, counted, diff FROM shiftcount WHERE shiftid = :id"),
      {{"id", shiftId}});
  while (c.next()) counted.insert(c.value(0).toString(), c.record());
  c.finish();
  out << line3(QStringLiteral("应有/实点"), QString(), QStringLiteral("差额"));
  for (const TenderFigure& f : figs) {
    const auto it = counted.constFind(f.tender);
    // A stored expected takes precedence over the recomputed one, so a closed shift's report shows
    // the figure fixed at closing.
    const Money expected = it != counted.cend() ? Money::fromVariant(it->value(1)) : f.expected;
    out << line(f.name + QStringLiteral(" 应有"), expected.toString(2));
    if (it == counted.cend()) continue;
    const Money diff = Money::fromVariant(it->value(3));
    out << line(QStringLiteral("  实点"), Money::fromVariant(it->value(2)).toString(2));
    // A positive difference is labelled 长款, a negative one 短款, zero 差额.
    out << line(diff > Money()   ? QStringLiteral("  长款")
                : diff < Money() ? QStringLiteral("  短款")
                                 : QStringLiteral("  差额"),
                diff.toString(2));
  }
  // Ends with a newline, so the last line is complete before receiptBytes adds its feed.
  return out.join(u'\n') + u'\n';
}

QByteArray receiptBytes(const QString& text) {
  QByteArray bytes("\x1b@");  // printer reset
  bytes += toGbk(text, QByteArray("?"));
  bytes += QByteArray("\n\n\n\n\x1dV\x01", 8);  // feed and partial cut
  return bytes;
}

}  // namespace shift

}  // namespace kelvo
