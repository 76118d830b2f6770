#pragma once
// What the shifts of a till leave in the database, read and written by the till (frontdesk/
// ShiftLogic) and read by the back office's shift query: the events of the open shift, the
// figures per tender and the Z report.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "foundation/Money.h"

namespace kelvo {

class Db;
class Session;

namespace shift {

// Kinds of shiftevent rows.
namespace kind {
inline const QString PaidIn = QStringLiteral("paidin");
inline const QString PaidOut = QStringLiteral("paidout");
inline const QString Drawer = QStringLiteral("drawer");
inline const QString Reprint = QStringLiteral("reprint");
inline const QString Void = QStringLiteral("void");
inline const QString DeleteLine = QStringLiteral("deleteline");
inline const QString Recall = QStringLiteral("recall");
inline const QString Correction = QStringLiteral("correction");
}  // namespace kind

// A time as the report shows it ("yyyy-MM-dd HH:mm:ss"); empty when none.
QString timeText(const QVariant& v);

// Cash denominations counted at handover.
const QList<Money>& denominations();
// "100×3 50×1 ..." of a count by denomination (pieces per denomination, in the same order).
QString denominationDetail(const QList<int>& pieces);
Money denominationTotal(const QList<int>& pieces);

// The open shift of a till (machine number); empty when none.
QString openShiftOf(Db& db, const QString& machineNo);

// One row of the till's open shift (none: nothing is written). Joins the caller's
// transaction. `amount` is signed (cash taken out is negative). Throws DbError.
void recordEvent(Session& session, Db& db, const QString& kind, const QString& reason = {},
                 const QString& object = {}, const QString& tender = {}, Money amount = {});

struct TenderFigure {
  QString tender, name;
  int kind = 0;          // tender.kind: 0 cash
  bool counted = false;  // counted at handover (tender.counted, cash always)
  int sales = 0, returns = 0;
  Money salesAmount, returnsAmount;  // returns negative
  Money paidInOut;                   // signed, cash put in minus taken out
  Money expected;
};

// Per tender, from the stored rows: the shift's sales' payments (change given taken from the
// cash), paid in and out, and for cash the float. Tenders counted at handover always appear.
QList<TenderFigure> figures(Db& db, const QString& shiftId);

// The Z report as text, from the stored rows of a closed shift (or an open one: a preview).
QString zReport(Db& db, const QString& shiftId);
// The bytes the receipt printer gets for a report text (GBK, feed and cut): the same text
// gives the same bytes.
QByteArray receiptBytes(const QString& text);

}  // namespace shift
}  // namespace kelvo
