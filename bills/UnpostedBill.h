#pragma once
// The one way to write a bill's header or line tables: every write first claims the header
// row while it is unposted (inure 0) in the same transaction, so a posting on another
// window or machine either finished first (the write is refused and nothing changes) or
// waits until the write is in. Statements changing a header or line table live here; a
// source scan (tests/bills/test_bill_write_scan.cpp) keeps it that way. The postings run
// in their own transaction after markPosted().
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>

#include "foundation/Db.h"

namespace kelvo {

struct BillType;
class Session;

// Column names come from the kind's declaration or the caller's constants, never from input.
using ColumnValues = QList<QPair<QString, QVariant>>;

class UnpostedBill {
 public:
  UnpostedBill(Db& db, const BillType& type, QString dh);

  // Inside a transaction the caller holds: true when the bill was unposted and is now
  // claimed until that transaction ends.
  bool claim();
  // Claims the bill in a transaction of its own (or the caller's), runs `work`, commits.
  // False, with nothing written, when the bill is posted or gone.
  bool write(const std::function<void()>& work);

  // Header columns, and optionally the same values on every line (a warehouse the lines
  // carry too).
  bool setHeader(const ColumnValues& header, const ColumnValues& onEveryLine = {});
  // The kind's declared line statement (lineInsert or lineUpdate) with its values; any
  // other statement is an error of the caller (DbError).
  bool runLineStatement(const QString& statement, const Params& params);
  // Columns of the line of goods `bm`.
  bool setLine(const QString& bm, const ColumnValues& columns);
  // The line of goods `bm`, or every line when `bm` is empty.
  bool deleteLines(const QString& bm = {});
  // The bill and its lines.
  bool deleteBill();
  // The posting's claim, inside the posting transaction: inure 1 and `columns` (who, when,
  // ...) while the bill is still unposted, and the posting in the session's journal
  // (操作日志), which a rolled-back posting takes with it. False when posted elsewhere or
  // gone: nothing written.
  bool markPosted(Session& session, const ColumnValues& columns);

 private:
  QString claimCondition() const;
  Params keyParams() const;

  Db& db_;
  const BillType& type_;
  QString dh_;
};

}  // namespace kelvo
