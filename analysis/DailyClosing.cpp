/*
 * Runs the daily closing in one transaction and supports the screen around it. openDates lists the
 * dates still in the open tables, and stillOpenReason explains why a date would stay. openShifts
 * and mayClose warn about shifts not yet handed over. close then locks the date's paid sales,
 * copies their numbers into the rj_sales table, and uses that fixed set for every copy, update and
 * delete. records is the query over the closings logged in rjjl.
 */
#include "analysis/DailyClosing.h"

#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"

namespace kelvo {
namespace {

// Rows per INSERT in fillSales; the parameter names d0 to d199 are reused in each statement. For
// example, 450 sale numbers take three statements of 200, 200 and 50 rows.
constexpr int kBatch = 200;

// These columns, and those of kDetailColumns, are copied by name from the open tables to the
// closed ones, so each must exist under the same name in both tables.
const char* kMasterColumns =
    "dh, xsdate, xstime, syyid, yyyid, ckid, vipid, js, yingshou, shishou, youhui, shoukuan, zhaohui, shuaka, vipxf, "
    "vipzc, jf, upload, shiftid";
const char* kDetailColumns = "dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj, zkl, yyyid, upload";

// The sale numbers into the connection's table for this transaction, a batch per statement.
void fillSales(Db& db, const QStringList& dhs) {
  for (int at = 0; at < dhs.size(); at += kBatch) {
    const int n = std::min<int>(kBatch, dhs.size() - at);
    QStringList marks;
    Params p;
    for (int i = 0; i < n; ++i) {
      const QString name = QStringLiteral("d%1").arg(i);
      marks << QStringLiteral("(:") + name + u')';
      p << qMakePair(name, QVariant(dhs[at + i]));
    }
    db.exec(QStringLiteral("INSERT INTO rj_sales (dh) VALUES ") + marks.join(u','), p);
  }
}

}  // namespace

DailyClosing::DailyClosing(Session& session, Prompt& prompt) : session_(session), prompt_(prompt) {}

// COALESCE turns a null js into 0, so such a sale escapes the js 9 filter and counts as
// unfinished. Sales with js 9 are left out of every count and date.
RowSet DailyClosing::openDates() {
  QSqlQuery q = session_.db().exec(QStringLiteral(
      "SELECT xsdate, SUM(CASE WHEN js = 1 THEN 1 ELSE 0 END) AS paid, "
      "SUM(CASE WHEN js = 2 THEN 1 ELSE 0 END) AS held, "
      "SUM(CASE WHEN js = 1 OR js = 2 THEN 0 ELSE 1 END) AS unfinished "
      "FROM SaleMaster_temp WHERE COALESCE(js, 0) <> 9 GROUP BY xsdate ORDER BY xsdate"));
  return RowSet::fromQuery(q);
}

QString DailyClosing::stillOpenReason(const RowSet& dates, int row) {
  // An out-of-range row gives an empty reason, as a date without held or unfinished sales does.
  if (row < 0 || row >= dates.rowCount()) return {};
  const int held = dates.value(row, "held").toInt();
  const int unfinished = dates.value(row, "unfinished").toInt();
  if (held == 0 && unfinished == 0) return {};
  return kStillOpen.arg(held).arg(unfinished);
}

RowSet DailyClosing::openShifts(const QDate& date) {
  // The prefixes o and x keep the two conditions' bound names apart, because both parameter lists
  // go into one statement.
  const DateCondition opened =
      dateRangeCondition(QStringLiteral("s.opened"), DateRange(date, date), QStringLiteral("o"));
  const DateCondition sold = dateRangeCondition(QStringLiteral("h.xsdate"), DateRange(date, date), QStringLiteral("x"));
  QSqlQuery q = session_.db().exec(
      QStringLiteral("SELECT s.shiftid, s.machineno, s.syyid, u.username, s.opened FROM shift s "
                     "LEFT JOIN usertable u ON u.userid = s.syyid WHERE s.status = 0 AND (") +
          opened.sql + QStringLiteral(" OR EXISTS (SELECT 1 FROM SaleMaster_temp h WHERE h.shiftid = s.shiftid AND ") +
          sold.sql + QStringLiteral(")) ORDER BY s.machineno, s.opened"),
      opened.params + sold.params);
  return RowSet::fromQuery(q);
}

bool DailyClosing::mayClose(const QDate& date) {
  if (!date.isValid()) return true;  // the closing itself tells there is nothing
  RowSet open;
  try {
    open = openShifts(date);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  if (open.isEmpty()) return true;
  QStringList lines;
  // One line per shift: machine number, shift id, the cashier's name (or the id when the user
  // table has no name), and the opening time.
  for (int r = 0; r < open.rowCount(); ++r)
    lines << QStringLiteral("机号%1 %2 %3 %4")
                 .arg(open.value(r, "machineno").toString(), open.value(r, "shiftid").toString(),
                      open.value(r, "username").toString().isEmpty() ? open.value(r, "syyid").toString()
                                                                     : open.value(r, "username").toString(),
                      Db::toDateTime(open.value(r, "opened")).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
  return prompt_.confirm(
      kShiftsOpen.arg(date.toString(QStringLiteral("yyyy-MM-dd"))).arg(open.rowCount()).arg(lines.join(u'\n')));
}

int DailyClosing::close(const QDate& date) {
  if (!date.isValid()) {
    prompt_.inform(kNothingToClose);
    return 0;
  }
  Db& db = session_.db();
  // moved stays 0 when the date has no paid sale, which leads to the notice after the commit.
  int moved = 0;
  try {
    Transaction tx(db);
    const Dialect& d = db.dialect();
    const DateCondition day = dateRangeCondition(QStringLiteral("xsdate"), DateRange(date, date), QStringLiteral("d"));
    // The day's paid sales, locked: a second closing waits here and then finds them gone.
    QSqlQuery q = db.exec(QStringLiteral("SELECT dh FROM SaleMaster_temp WHERE js = 1 AND ") + day.sql +
                              QStringLiteral(" ORDER BY dh") + d.lockRowsSuffix(),
                          day.params);
    QStringList dhs;
    while (q.next()) dhs << q.value(0).toString();
    // The result is released before the same connection runs the statements that follow.
    q.finish();
    if (!dhs.isEmpty()) {
      // Exactly the locked sales move, even if a till pays another one meanwhile.
      db.execOnce(d.createTransactionTable(QStringLiteral("rj_sales"), QStringLiteral("dh ") + d.textType()));
      // Empties the table so it holds only this closing's sale numbers.
      db.exec(QStringLiteral("DELETE FROM rj_sales"));
      fillSales(db, dhs);
      // Every statement below restricts to this one set, so the copies, the payment update and the
      // deletes all cover the same sales.
      const QString in = QStringLiteral(" WHERE dh IN (SELECT dh FROM rj_sales)");
      db.exec(QStringLiteral("INSERT INTO SaleMaster (%1) SELECT %1 FROM SaleMaster_temp").arg(QLatin1String(kMasterColumns)) +
              in + QStringLiteral(" ORDER BY dh"));
      db.exec(QStringLiteral("INSERT INTO SaleDetail (%1) SELECT %1 FROM SaleDetail_temp").arg(QLatin1String(kDetailColumns)) +
              in + QStringLiteral(" ORDER BY saleid"));
      // The payments stay where they are, marked closed with their sale (a chain shop sends
      // them up now, with the sale).
      db.exec(QStringLiteral("UPDATE salepay SET closed = 1") + in + QStringLiteral(" AND closed = 0"));
      db.exec(QStringLiteral("DELETE FROM SaleDetail_temp") + in);
      // The number of deleted open headers is the count reported and logged as moved.
      moved = db.execAffected(QStringLiteral("DELETE FROM SaleMaster_temp") + in);
      // The closing record takes its time from the session clock, the current user, and the sales
      // date at midnight.
      db.exec(QStringLiteral("INSERT INTO rjjl (rj_time, rj_id, sale_date) VALUES (:t, :u, :d)"),
              {{"t", session_.clock().now()}, {"u", session_.CurrentUserId}, {"d", QDateTime(date, QTime(0, 0))}});
      audit::record(session_, db,
                    {audit::action::DailyClosing, date.toString(QStringLiteral("yyyy-MM-dd")), {},
                     QStringLiteral("%1张销售").arg(moved)});
    }
    // Commits in both cases; when no paid sale was found, nothing was written and no closing is
    // recorded.
    tx.commit();
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    // The exception skips the commit, so none of the transaction's changes are committed.
    return -1;
  }
  if (moved == 0) prompt_.inform(kNoPaidSales.arg(date.toString(QStringLiteral("yyyy-MM-dd"))));
  return moved;
}

QueryDefinition DailyClosing::records() {
  QueryDefinition def;
  def.select = QStringLiteral(
      "SELECT rjjl.rj_time, rjjl.rj_id, rjjl.sale_date, usertable.username FROM rjjl "
      "LEFT OUTER JOIN usertable ON usertable.userid = rjjl.rj_id");
  def.dateColumn = QStringLiteral("rjjl.sale_date");
  def.tail = QStringLiteral("ORDER BY rjjl.ID");
  return def;
}

}  // namespace kelvo
