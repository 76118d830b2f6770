#pragma once
// Shifts of a till: opened with a float, every sale and drawer event belongs to the open one,
// handed over (交班) with a count per tender, closed once with its Z report stored. A closed
// shift is never changed; a correction is a later signed event.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "foundation/Money.h"
#include "foundation/RowSet.h"
#include "foundation/ShiftRecords.h"

namespace kelvo {

class Db;
class Prompt;
class Session;

namespace shift {

inline const QString kOpenFirst = QStringLiteral("请先开班");
inline const QString kAlreadyOpen = QStringLiteral("本机已有未交班的班次%1，请先交班");
inline const QString kClosedBy = QStringLiteral("该班次已由%1于%2交班，不能再交班");
inline const QString kNoShift = QStringLiteral("本机没有未交班的班次");
inline const QString kAmountPositive = QStringLiteral("金额必须大于0");
inline const QString kChooseReason = QStringLiteral("请选择收付款原因");
inline const QString kFloatNegative = QStringLiteral("备用金不能为负数");
inline const QString kOpened = QStringLiteral("开班成功，班次号：%1");
inline const QString kCountFirst = QStringLiteral("请先清点现金再查看应有金额");

}  // namespace shift

class ShiftLogic {
 public:
  ShiftLogic(Session& session, Prompt& prompt);

  QString current();  // this till's open shift, empty when none
  // The float of this till's last closed shift (0 without one).
  Money carriedFloat();
  // Opens a shift with the float; empty after a message (one is already open).
  QString open(Money openFloat);
  // Before the first line of a sale: this till's open shift, one opened by itself when the
  // shop's setting says so (float carried over), or empty after "请先开班".
  QString shiftForSale();

  // Cash put in (paid-in) or taken out (paid-out) of the drawer with a reason; false after
  // a message.
  QStringList reasons();
  bool payInOut(bool in, Money amount, const QString& reason);

  // Handover.
  bool blindCount();  // the shop's setting, unless the user may see expected (qtyjs)
  QList<shift::TenderFigure> figures();
  struct Count {
    QString tender;
    Money counted;
    QString detail;  // the denominations counted, for cash
  };
  // Closes the open shift in one transaction: counts, differences, closer, time and the Z
  // report stored. False after a message (closed elsewhere: who and when).
  bool close(const QString& shiftId, const QList<Count>& counts);
  const QString& lastReport() const { return lastReport_; }

  // After closing: a signed correction of one tender's count, as a new event.
  bool correct(const QString& shiftId, const QString& tender, Money amount, const QString& reason);

  // Tests: runs inside the closing transaction after the counts are written.
  void setFaultBeforeCommit(std::function<void()> f) { fault_ = std::move(f); }

 private:
  QString openIn(Db& db, Money openFloat, bool told);
  QString openOnce(Db& db, Money openFloat, bool told);

  Session& session_;
  Prompt& prompt_;
  QString lastReport_;
  std::function<void()> fault_;
};

}  // namespace kelvo
