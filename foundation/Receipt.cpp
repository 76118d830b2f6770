/*
 * Gathers what a sale's receipt prints and records a reprint. data reads the sale lines through
 * saleLinesSql ordered by saleid, or takes rows already read. It adds the header row from
 * SaleMaster_temp, the machine number and the payments from salepay with their tender names, and
 * places them in ReportData as master values and named values. recordReprint writes an audit entry
 * and a shift event inside one transaction.
 */
#include "foundation/Receipt.h"

#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/Money.h"
#include "foundation/Session.h"
#include "foundation/ShiftRecords.h"
#include "foundation/Transaction.h"

namespace kelvo::receipt {

QString saleLinesSql() {
  return QStringLiteral(
      "SELECT d.saleid, s.bm, s.tm, s.pm, s.guige, s.dw, s.sj, s.hyj, d.sl, d.spsj, d.ysxj, "
      "d.sjsj, d.sjxj, s.tj, d.yyyid FROM SaleDetail_temp d LEFT OUTER JOIN spzl s "
      "ON s.bm = d.bm WHERE d.dh = :dh ");
}

report::ReportData data(Db& db, const QString& machineNo, const QString& dh) {
  // saleLinesSql ends with a space, so the ORDER BY can be appended directly.
  auto q = db.exec(saleLinesSql() + QStringLiteral("ORDER BY d.saleid"), {{"dh", dh}});
  return data(db, RowSet::fromQuery(q), machineNo, dh);
}

report::ReportData data(Db& db, RowSet rows, const QString& machineNo, const QString& dh) {
  report::ReportData out(std::move(rows));
  auto head = db.exec(QStringLiteral("SELECT * FROM SaleMaster_temp WHERE dh = :dh"), {{"dh", dh}});
  // Without a header row for dh the master values stay empty and the receipt still prints.
  if (head.next()) out.setMaster(head.record());
  out.setNamed(QStringLiteral("memo_machineid"), machineNo);
  // The payments, one line each ("支付宝 20.00 尾号1234"); a receipt has room for
  // kPayLines of them, the last taking the rest.
  auto pays = db.exec(QStringLiteral("SELECT COALESCE(t.name, p.tender), p.amount, p.ref FROM salepay p "
                                     "LEFT OUTER JOIN tender t ON t.code = p.tender WHERE p.dh = :dh ORDER BY p.seq"),
                      {{"dh", dh}});
  QStringList lines;
  while (pays.next()) {
    // COALESCE shows the tender code when the tender table has no row for it.
    QString line = pays.value(0).toString() + u' ' + Money::fromVariant(pays.value(1)).toString(2);
    if (!pays.value(2).toString().trimmed().isEmpty()) line += u' ' + pays.value(2).toString().trimmed();
    lines << line;
  }
  out.setNamed(QStringLiteral("memo_payments"), lines.join(QStringLiteral("  ")));
  for (int i = 0; i < kPayLines; ++i) {
    const QString text = i + 1 < kPayLines ? lines.value(i) : lines.mid(i).join(QStringLiteral("  "));
    out.setNamed(QStringLiteral("memo_pay%1").arg(i + 1), text);
  }
  return out;
}

void recordReprint(Session& session, Db& db, const QString& dh) {
  // commit is reached only when both records succeed, so the journal and the shift get both
  // entries or, on a throw, neither is committed.
  Transaction tx(db);
  audit::record(session, db, {audit::action::ReceiptReprinted, dh, {}, {}, {}});
  shift::recordEvent(session, db, shift::kind::Reprint, {}, dh);
  tx.commit();
}

}  // namespace kelvo::receipt
