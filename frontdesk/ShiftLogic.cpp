/*
 * Runs a till's shifts against the shared database: finding the open one, opening it with a float,
 * drawer pay-ins and pay-outs, the handover that closes it, and signed corrections afterwards.
 * Opening goes through openIn, which calls openOnce and, when its insert fails outside any
 * enclosing transaction, takes the shift another screen opened in the meantime. The told flag
 * chooses between showing a message and returning empty, or silently returning the shift already
 * open, which is what shiftForSale needs. Closing locks the shift row, writes one shiftcount row
 * per tender figure, marks the shift closed and stores its Z report, all in one transaction.
 * Failures the user must see go through prompt_ and come back as empty or false.
 */
#include "frontdesk/ShiftLogic.h"

#include <QMap>

#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/Gbk.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/SysPara.h"
#include "foundation/Transaction.h"
#include "users/Permissions.h"

namespace kelvo {

ShiftLogic::ShiftLogic(Session& session, Prompt& prompt) : session_(session), prompt_(prompt) {}

QString ShiftLogic::current() {
  return shift::openShiftOf(session_.db(), session_.MachineNo);
}

// Looks for the latest closed shift of this machine (status 1, newest closed first). With no such
// row the scalar comes back null and is passed to Money::fromVariant as it is.
Money ShiftLogic::carriedFloat() {
  const QVariant v =
      session_.db().scalar(QStringLiteral("SELECT openfloat FROM shift WHERE status = 1 AND "
                                          "machineno = :m ORDER BY closed DESC LIMIT 1"),
                           {{"m", session_.MachineNo}});
  return Money::fromVariant(v);
}

QString ShiftLogic::openIn(Db& db, Money openFloat, bool told) {
  // A negative float is refused before any database work; a zero float is accepted.
  if (openFloat < Money()) {
    prompt_.inform(shift::kFloatNegative);
    return {};
  }
  try {
    return openOnce(db, openFloat, told);
  } catch (const DbError&) {
    // Another screen of this till opened one at the same moment: the database keeps one open
    // shift a till (ux_shift_open), and that one is the till's shift.
    if (db.transactionDepth() > 0) throw;
    const QString other = shift::openShiftOf(db, session_.MachineNo);
    // No open shift means the failure had another cause, so it is rethrown.
    if (other.isEmpty()) throw;
    if (told) prompt_.inform(shift::kAlreadyOpen.arg(other));
    // Same answer as openOnce gives for a shift that is already open: when told, the user hears
    // which shift it is and gets empty; when not told, that shift is used as this till's shift.
    return told ? QString() : other;
  }
}

QString ShiftLogic::openOnce(Db& db, Money openFloat, bool told) {
  QString id;
  {
    Transaction tx(db);
    // The check runs inside the transaction, so the insert below only happens when no open shift
    // was seen.
    const QString open = shift::openShiftOf(db, session_.MachineNo);
    if (!open.isEmpty()) {
      tx.commit();
      if (told) prompt_.inform(shift::kAlreadyOpen.arg(open));
      return told ? QString() : open;
    }
    // Numbered as sales are (date, machine, time): no two tills can give the same number.
    const QDateTime now = audit::serverNow(db, session_.clock().now());
    // The date part comes from the session's work date and the machine number; only the time part
    // advances. If 093015 is already taken, 093016 is tried next, and so on for up to 3600
    // seconds.
    QDateTime t = now;
    const QString prefix =
        session_.workDate().toString(QStringLiteral("yyyyMMdd")) + session_.MachineNo;
    for (int i = 0; i < 3600; ++i, t = t.addSecs(1)) {
      const QString candidate = prefix + t.toString(QStringLiteral("HHmmss"));
      if (!db.first(QStringLiteral("SELECT 1 FROM shift WHERE shiftid = :id"),
                    {{"id", candidate}})) {
        id = candidate;
        break;
      }
    }
    // Raised as a DbError so open reports it like any database failure; openIn finds no open shift
    // and rethrows it.
    if (id.isEmpty()) throw DbError(QStringLiteral("no free shift number"));
    // Status 0 marks the shift open. Blind counting is fixed from the mdjb setting at opening, and
    // upload from whether the till is online.
    db.exec(QStringLiteral("INSERT INTO shift (shiftid, machineno, ckid, syyid, opened, openfloat, "
                           "status, blind, upload) "
                           "VALUES (:id, :m, :ck, :u, :t, :f, 0, :b, :up)"),
            {{"id", id},
             {"m", session_.MachineNo},
             {"ck", session_.TillWarehouseId},
             {"u", session_.CurrentUserId},
             {"t", now},
             {"f", db.money(openFloat)},
             {"b", SysPara(db).mdjb() ? 1 : 0},
             {"up", session_.IsOnline ? 1 : 0}});
    tx.commit();
  }
  return id;
}

QString ShiftLogic::open(Money openFloat) {
  try {
    // told is true here, so an already open shift is reported to the user rather than returned.
    const QString id = openIn(session_.db(), openFloat, true);
    if (!id.isEmpty()) prompt_.inform(shift::kOpened.arg(id));
    return id;
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return {};
  }
}

QString ShiftLogic::shiftForSale() {
  Db& db = session_.db();
  const QString open = shift::openShiftOf(db, session_.MachineNo);
  if (!open.isEmpty()) return open;
  // Opening a shift automatically for a sale is allowed only when the zdkb setting is on.
  if (!SysPara(db).zdkb()) {
    prompt_.inform(shift::kOpenFirst);
    return {};
  }
  // Not told: a shift opened at the same moment by another screen is used silently. A DbError is
  // not caught here and reaches the caller.
  return openIn(db, carriedFloat(), false);
}

QStringList ShiftLogic::reasons() {
  return SysPara(session_.db()).sfkyy();
}

bool ShiftLogic::payInOut(bool in, Money amount, const QString& reason) {
  if (amount <= Money()) {
    prompt_.inform(shift::kAmountPositive);
    return false;
  }
  if (reason.trimmed().isEmpty()) {
    prompt_.inform(shift::kChooseReason);
    return false;
  }
  Db& db = session_.db();
  try {
    const QString id = current();
    if (id.isEmpty()) {
      prompt_.inform(shift::kOpenFirst);
      return false;
    }
    // The cash tender is the first tender of kind 0 by sortno, then code; with none the code is an
    // empty string.
    const QString cash =
        db.scalar(QStringLiteral(
                      "SELECT code FROM tender WHERE kind = 0 ORDER BY sortno, code LIMIT 1"))
            .toString();
    // A paid-out is recorded with a negated amount, so 50 paid out is stored as -50.
    shift::recordEvent(session_, db, in ? shift::kind::PaidIn : shift::kind::PaidOut,
                       reason.trimmed(), {}, cash, in ? amount : -amount);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

bool ShiftLogic::blindCount() {
  Db& db = session_.db();
  // Counting is blind only when mdjb is on, and even then a user holding qtyjs sees the expected
  // figures.
  if (!SysPara(db).mdjb()) return false;
  return !Access::frontDesk(db, session_.CurrentUserId).allows(QStringLiteral("qtyjs"));
}

QList<shift::TenderFigure> ShiftLogic::figures() {
  const QString id = current();
  if (id.isEmpty()) return {};
  return shift::figures(session_.db(), id);
}

bool ShiftLogic::close(const QString& shiftId, const QList<Count>& counts) {
  Db& db = session_.db();
  // Always returns false: with no row it reports that there is no shift, otherwise who closed it
  // (closerid) and when (closed).
  auto refuseClosed = [&](const std::optional<QSqlRecord>& row) {
    if (!row) {
      prompt_.inform(shift::kNoShift);
      return false;
    }
    prompt_.inform(shift::kClosedBy.arg(row->value(1).toString(), shift::timeText(row->value(2))));
    return false;
  };
  try {
    Transaction tx(db);
    // The shift's row, locked: a second closing waits here and then finds it closed.
    const auto row =
        db.first(QStringLiteral("SELECT status, closerid, closed FROM shift WHERE shiftid = :id") +
                     db.dialect().lockRowsSuffix(),
                 {{"id", shiftId}});
    // Any status other than 0 means the shift is already closed.
    if (!row || row->value(0).toInt() != 0) return refuseClosed(row);
    QMap<QString, Count> byTender;
    // When a tender is counted twice, QMap::insert keeps the last count.
    for (const Count& c : counts) byTender.insert(c.tender, c);
    for (const shift::TenderFigure& f : shift::figures(db, shiftId)) {
      // A tender not counted at handover is taken as expected.
      const auto it = byTender.constFind(f.tender);
      // A counted tender with a count supplied uses that count, so expected 100 and counted 95
      // give a diff of -5. A counted tender left out counts as 0, and its diff is minus the
      // expected amount. A tender that is not counted takes the expected amount, with a diff of 0.
      const Money counted = f.counted && it != byTender.cend() ? it->counted
                            : f.counted                        ? Money()
                                                               : f.expected;
      db.exec(QStringLiteral(
                  "INSERT INTO shiftcount (shiftid, tender, expected, counted, diff, detail) "
                  "VALUES (:id, :t, :e, :c, :d, :detail)"),
              {{"id", shiftId},
               {"t", f.tender},
               {"e", db.money(f.expected)},
               {"c", db.money(counted)},
               {"d", db.money(counted - f.expected)},
               {"detail", it != byTender.cend() && !it->detail.isEmpty() ? QVariant(it->detail)
                                                                         : QVariant()}});
    }
    // The status = 0 guard repeats the check made under the lock, so exactly one row must change.
    const int n =
        db.execAffected(QStringLiteral("UPDATE shift SET status = 1, closed = :t, closerid = :u "
                                       "WHERE shiftid = :id AND status = 0"),
                        {{"t", audit::serverNow(db, session_.clock().now())},
                         {"u", session_.CurrentUserId},
                         {"id", shiftId}});
    // Throwing leaves the transaction uncommitted, so the shiftcount rows written above are
    // dropped as well.
    if (n != 1) throw DbError(QStringLiteral("shift closed meanwhile"));
    // The report from the rows just written, stored with them.
    const QString report = shift::zReport(db, shiftId);
    // The zreport IS NULL guard keeps a report that is already stored from being overwritten.
    db.exec(
        QStringLiteral(
            "UPDATE shift SET zreport = :z WHERE shiftid = :id AND status = 1 AND zreport IS NULL"),
        {{"z", report}, {"id", shiftId}});
    // Test hook: an error raised here lands in the catch below before the commit.
    if (fault_) fault_();
    tx.commit();
    // The report is kept only once the commit has succeeded.
    lastReport_ = report;
  } catch (const DbError& e) {
    // Another screen or till may have closed it between our read and write.
    try {
      // Read again without the lock to tell a closing by someone else apart from a plain failure;
      // an error on this read is ignored and the original one is shown.
      const auto row =
          db.first(QStringLiteral("SELECT status, closerid, closed FROM shift WHERE shiftid = :id"),
                   {{"id", shiftId}});
      if (row && row->value(0).toInt() != 0) return refuseClosed(row);
    } catch (const DbError&) {
    }
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

bool ShiftLogic::correct(const QString& shiftId, const QString& tender, Money amount,
                         const QString& reason) {
  // Only zero is refused; a negative amount is a valid signed correction.
  if (amount.isZero()) {
    prompt_.inform(shift::kAmountPositive);
    return false;
  }
  Db& db = session_.db();
  try {
    // The INSERT ... SELECT adds a row only when the shift exists and is closed (status 1). seq is
    // one past the shift's highest seq, or 1 for its first event. Otherwise nothing is inserted
    // and the result is false with no message.
    const int n = db.execAffected(
        QStringLiteral(
            "INSERT INTO shiftevent (shiftid, seq, ts, userid, kind, tender, amount, reason) "
            "SELECT s.shiftid, COALESCE((SELECT MAX(e.seq) FROM shiftevent e WHERE e.shiftid = "
            "s.shiftid), 0) + 1, "
            ":ts, :u, :kind, :tender, :amount, :reason FROM shift s WHERE s.shiftid = :id AND "
            "s.status = 1"),
        {{"ts", audit::serverNow(db, session_.clock().now())},
         {"u", session_.CurrentUserId},
         {"kind", shift::kind::Correction},
         {"tender", tender},
         {"amount", db.money(amount)},
         {"reason", reason},
         {"id", shiftId}});
    return n == 1;
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
}

}  // namespace kelvo
