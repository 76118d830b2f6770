#pragma once
// A sale's receipt, printed by the till at checkout and again from the sales stream: one home
// for what it shows and for what a reprint leaves in the journal.
#include <QString>

#include "foundation/Report.h"
#include "foundation/RowSet.h"

namespace kelvo {

class Db;
class Session;

namespace receipt {

// The lines of an open or paid sale :dh as the till shows them and the receipt prints them;
// the caller adds its condition or order.
QString saleLinesSql();

// A receipt has room for this many payment lines, the last taking the rest.
constexpr int kPayLines = 4;
// The posted header and its lines for the receipt, with "memo_machineid", the payments as
// one text ("memo_payments") and one per line ("memo_pay1".."memo_pay4").
report::ReportData data(Db& db, const QString& machineNo, const QString& dh);
// The same with the lines already read (saleLinesSql ordered by saleid).
report::ReportData data(Db& db, RowSet rows, const QString& machineNo, const QString& dh);

// A receipt printed again goes into the journal and the till's open shift. Throws DbError.
void recordReprint(Session& session, Db& db, const QString& dh);

}  // namespace receipt
}  // namespace kelvo
