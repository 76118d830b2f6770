#pragma once
// Paying vendors for posted purchase bills and collecting from clients for posted wholesale
// bills, each bill as a whole. A bill is marked once: the update itself refuses a bill that
// is already marked, so a second user working from a stale list cannot overwrite the first
// payer, recorder and time.
#include <QDateTime>
#include <QString>

#include "foundation/DateRange.h"
#include "foundation/RowSet.h"

namespace kelvo {

class Prompt;
class Session;

enum class PaymentKind { Purchase, Wholesale };     // "采购付款" (cg) / "批发收款" (pf)
enum class PaymentState { Paid, Unpaid, All };      // "已付款" / "未付款" / "全部"

namespace paymsg {
inline const QString kNotOpen = QStringLiteral("数据集尚未打开，不能操作");
inline const QString kShopsBill =
    QStringLiteral("单据 %1 是门店 %2 的单据，请在门店登记付款或收款（总部的登记会与门店的数据不一致）。");
inline const QString kPaid = QStringLiteral("此单已经付款，不能操作");
inline const QString kCollected = QStringLiteral("此单已经收款，不能操作");
inline const QString kChoosePayer = QStringLiteral("请选择付款人");
inline const QString kChooseCollector = QStringLiteral("请选择收款人");
inline const QString kPayDone = QStringLiteral("付款成功");
inline const QString kCollectDone = QStringLiteral("收款成功");
inline const QString kPayFailed = QStringLiteral("采购付款失败，请重新操作");
inline const QString kCollectFailed = QStringLiteral("批发收款失败，请重新操作");
}  // namespace paymsg

class PaymentLogic {
public:
  PaymentLogic(Session& session, Prompt& prompt, PaymentKind kind);

  PaymentKind kind() const { return kind_; }
  // "刷新": posted bills created within the days, by state, of one vendor or client
  // (trimmed; empty: all). Returns false after showing a database error.
  bool refresh(const DateRange& range, PaymentState state, const QString& partner);
  const RowSet& rows() const { return rows_; }
  QString billNo(int row) const;

  // Before the person dialog: the list holds the row and its copy says unmarked.
  bool mayMark(int row);
  // The users whose name contains the text (the dialog's "查找").
  RowSet findUsers(const QString& namePart);
  // The dialog's "确定": a user must be chosen and the question answered Yes.
  bool confirmPerson(const QString& dh, const QString& userid, const QString& username);
  // Marks the bill paid or collected by `userid`, recorded by the session's user now. A bill
  // that someone marked meanwhile (or that is not posted) is refused with the "already"
  // message; either way the list is read again with the last refresh's conditions.
  bool mark(const QString& dh, const QString& userid, const QString& remark);

private:
  QString table() const;
  QString prefix() const;  // fukuan / shoukuan

  Session& session_;
  Prompt& prompt_;
  PaymentKind kind_;
  RowSet rows_;
  DateRange lastRange_;
  PaymentState lastState_ = PaymentState::All;
  QString lastPartner_;
  bool refreshed_ = false;
};

}  // namespace kelvo
