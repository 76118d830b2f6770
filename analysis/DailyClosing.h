#pragma once
// "日结": moves one sales date's paid sales, with their lines, from the open tables
// (SaleMaster_temp/SaleDetail_temp) to the closed ones (SaleMaster/SaleDetail) in one
// transaction and records the closing in rjjl when something moved.
//
// Stock and the movement log are not touched: checkout and upload have already done both.
// Held sales (js 2, recalled whatever their date) and unfinished ones (a till may be ringing
// one up) stay; their date stays open. Each paid sale is moved by exactly one closing: its
// rows are locked first (PostgreSQL), or the write transaction excludes every other writer
// (SQLite).
#include <QDate>
#include <QString>

#include "foundation/DateRange.h"
#include "foundation/Query.h"
#include "foundation/RowSet.h"

namespace kelvo {

class Session;
class Prompt;

class DailyClosing {
public:
  static inline const QString kNothingToClose = QStringLiteral("没有数据可日结");
  // The date has no paid sale (only held or unfinished ones): no closing is recorded.
  static inline const QString kNoPaidSales = QStringLiteral("%1没有已结帐的销售，未日结");
  // Why a date stays in the list after its closing.
  static inline const QString kStillOpen =
      QStringLiteral("该日还有%1张挂单、%2张未结帐的销售，日结只转已结帐的销售，这些单据结帐后可再日结");

  DailyClosing(Session& session, Prompt& prompt);
  Prompt& prompt() { return prompt_; }

  // Every sales date with a sale in the open tables, oldest first: xsdate, and the counts
  // paid (js 1), held (js 2) and open (anything else).
  RowSet openDates();
  // The reason a date of openDates() stays after closing; empty when nothing would stay.
  static QString stillOpenReason(const RowSet& dates, int row);

  // Shifts still open that opened on `date` or hold a sale of it: shiftid, machineno, syyid,
  // username, opened.
  RowSet openShifts(const QDate& date);
  static inline const QString kShiftsOpen =
      QStringLiteral("%1还有%2个班次未交班：\n%3\n这些班次的销售仍会日结，确定要日结吗？");
  // Before the closing: with shifts still open, lists them and asks; false when the person
  // says no (or the list cannot be read: shown).
  bool mayClose(const QDate& date);

  // "日结" of `date`: the number of sales moved; 0 when none (told), -1 on a database error
  // (shown; nothing moved). An invalid date is "没有数据可日结".
  int close(const QDate& date);

  // "日结记录查询": closings whose sales date lies in the days, in the order they were made.
  static QueryDefinition records();

private:
  Session& session_;
  Prompt& prompt_;
};

}  // namespace kelvo
