#include "frontdesk/SaleLogic.h"
#include "frontdesk/SaleLogicShared.h"
#include "frontdesk/ShiftLogic.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>

#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/SysPara.h"
#include "foundation/Transaction.h"
#include "foundation/schema/RetailStock.h"
#include "frontdesk/CustomerDisplay.h"
#include "frontdesk/TillShell.h"

namespace kelvo {

using namespace salelogic;

bool SaleLogic::unlockReturn(const QString& typed) {
  returnUnlocked_ = false;
  try {
    if (!checkReturnPassword(db_, prompt_, typed, session_.ReturnPasswordDefault)) return false;
  } catch (const DbError& e) {
    reportDbError(e);
    return false;
  }
  const auto reason = reasonFor(audit::action::ReturnPassword);
  if (!reason) return false;
  returnReason_ = *reason;
  returnUnlocked_ = true;
  return true;
}

namespace {
// Deletes a sale that is not paid, header first so that a sale paid meanwhile is found.
// Returns false when the header is paid (or gone). `journal` is the record the void leaves,
// written with it.
bool deleteUnpaid(Db& db, const QString& dh, const QString& states,
                  const std::function<void()>& journal = {}) {
  Transaction tx(db);
  const int n = db.execAffected(
      QStringLiteral("DELETE FROM SaleMaster_temp WHERE dh = :dh AND COALESCE(js, 0) IN (%1)").arg(states),
      {{"dh", dh}});
  if (n != 1) return false;  // the guard rolls back
  db.exec(QStringLiteral("DELETE FROM SaleDetail_temp WHERE dh = :dh"), {{"dh", dh}});
  if (journal) journal();
  tx.commit();
  return true;
}
}  // namespace

bool SaleLogic::deleteSale() {
  if (dh_.isEmpty() || !prompt_.confirm(QStringLiteral("你确定要删除整张单吗？"))) return false;
  // A sale called back from the held ones is a held sale voided.
  const QString action = recalledDh_ == dh_ ? audit::action::HeldVoided : audit::action::SaleVoided;
  const auto reason = reasonFor(action);
  if (!reason) return false;
  const Money amount = sumSjxj_;
  try {
    if (!deleteUnpaid(db_, dh_, QStringLiteral("0, 2"), [&] {
          audit::record(session_, db_, {action, dh_, amount.toString(2), {}, *reason});
          shift::recordEvent(session_, db_, shift::kind::Void, *reason, dh_, {}, amount);
        })) {
      // Paid by a commit whose answer was lost, or on another screen: it is kept.
      if (!adoptPaid(dh_)) clearSale(false);
      prompt_.inform(kAlreadyPaid);
      return false;
    }
  } catch (const DbError& e) {
    reportDbError(e);
    return false;
  }
  clearSale(false);
  return true;
}

void SaleLogic::discardOpenSale() {
  if (dh_.isEmpty()) return;
  try {
    // Closing the screen voids the sale on it: no question then, but a record.
    const bool any = linesDh_ == dh_ && !lines_.isEmpty();
    const Money amount = sumSjxj_;
    deleteUnpaid(db_, dh_, QStringLiteral("0, 2"), [&] {
      if (any) {
        audit::record(session_, db_, {audit::action::SaleVoided, dh_, amount.toString(2), {}, {}});
        shift::recordEvent(session_, db_, shift::kind::Void, {}, dh_, {}, amount);
      }
    });
  } catch (const DbError&) {
    // Left for the next start of this till, which offers it again.
  }
  setDh(QString());
  refresh();
}

void SaleLogic::clearSale(bool resetCard) {
  setDh(QString());
  yyyid_.clear();
  yyyname_.clear();
  const SaleCard keep = card_;
  card_ = SaleCard();
  if (!resetCard) {
    // Holding and deleting keep the card kind and rate until the next choice.
    card_.kind = keep.kind;
    card_.zkl = keep.zkl;
    card_.earnsPoints = keep.earnsPoints;
  }
  quantity_ = kOne;
  refresh();
}

bool SaleLogic::hold() {
  if (current_ < 0) {
    prompt_.inform(QStringLiteral("没有商品，无须挂单"));
    return false;
  }
  try {
    const int n = db_.execAffected(
        QStringLiteral("UPDATE SaleMaster_temp SET js = 2 WHERE dh = :dh AND COALESCE(js, 0) IN (0, 2)"),
        {{"dh", dh_}});
    if (n != 1) {
      if (!adoptPaid(dh_)) clearSale(false);
      prompt_.inform(kAlreadyPaid);
      return false;
    }
  } catch (const DbError& e) {
    reportDbError(e);
    return false;
  }
  clearSale(false);
  return true;
}

QList<HeldSale> SaleLogic::heldSales() {
  QList<HeldSale> out;
  auto q = db_.exec(QStringLiteral("SELECT m.dh, m.yyyid, u.username, m.vipid, v.vipname FROM SaleMaster_temp m "
                                   "LEFT OUTER JOIN usertable u ON m.yyyid = u.userid "
                                   "LEFT OUTER JOIN vip v ON m.vipid = v.vipid "
                                   "WHERE m.js = 2 AND m.syyid = :syyid ORDER BY m.dh"),
                    {{"syyid", session_.CurrentUserId}});
  while (q.next())
    out << HeldSale{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    q.value(4).toString()};
  return out;
}

RowSet SaleLogic::heldLines(const QString& dh) {
  auto q = db_.exec(QStringLiteral("SELECT s.tm, s.pm, s.dw, d.sl, d.sjsj FROM SaleDetail_temp d "
                                   "LEFT OUTER JOIN spzl s ON d.bm = s.bm WHERE d.dh = :dh ORDER BY d.saleid"),
                    {{"dh", dh}});
  return RowSet::fromQuery(q);
}

bool SaleLogic::recall(const HeldSale& sale) {
  // Claimed back to "being rung up": a second screen finds it no longer held.
  try {
    Transaction tx(db_);
    const int n = db_.execAffected(QStringLiteral("UPDATE SaleMaster_temp SET js = 0 WHERE dh = :dh AND js = 2"),
                                   {{"dh", sale.dh}});
    if (n != 1) {
      prompt_.inform(kHeldElsewhere);
      return false;
    }
    audit::record(session_, db_, {audit::action::HeldRecalled, sale.dh, {}, {}, {}});
    shift::recordEvent(session_, db_, shift::kind::Recall, {}, sale.dh);
    // Paid now, it is this shift's sale.
    const QString open = shift::openShiftOf(db_, session_.MachineNo);
    if (!open.isEmpty())
      db_.exec(QStringLiteral("UPDATE SaleMaster_temp SET shiftid = :s WHERE dh = :dh AND js = 0"),
               {{"s", open}, {"dh", sale.dh}});
    tx.commit();
  } catch (const DbError& e) {
    reportDbError(e);
    return false;
  }
  setDh(sale.dh);
  recalledDh_ = sale.dh;
  yyyid_ = sale.yyyid;
  yyyname_ = sale.username;
  card_.vipid = sale.vipid;
  card_.vipname = sale.vipname;
  refresh();
  return true;
}

QStringList SaleLogic::leftOpenSales() {
  // The number is working date, machine number and time: this till's are recognised by it.
  QStringList out;
  if (session_.MachineNo.isEmpty()) return out;
  auto q = db_.exec(QStringLiteral("SELECT dh FROM SaleMaster_temp WHERE COALESCE(js, 0) = 0 AND syyid = :syyid "
                                   "ORDER BY dh"),
                    {{"syyid", session_.CurrentUserId}});
  while (q.next()) {
    const QString dh = q.value(0).toString();
    if (dh.size() == 8 + session_.MachineNo.size() + 6 && dh.mid(8, session_.MachineNo.size()) == session_.MachineNo &&
        !onScreens().contains(dh))
      out << dh;
  }
  return out;
}

void SaleLogic::offerLeftOpenSales() {
  QStringList left;
  try {
    left = leftOpenSales();
  } catch (const DbError& e) {
    reportDbError(e);
    return;
  }
  for (const QString& dh : left) {
    if (onScreens().contains(dh)) continue;  // another screen took it meanwhile
    Money total;
    int count = 0;
    try {
      auto row = db_.first(QStringLiteral("SELECT COUNT(*), SUM(sjxj) FROM SaleDetail_temp WHERE dh = :dh"),
                           {{"dh", dh}});
      count = row ? row->value(0).toInt() : 0;
      total = row ? Money::fromVariant(row->value(1)) : Money();
    } catch (const DbError& e) {
      reportDbError(e);
      return;
    }
    const QString what = QStringLiteral("上次未完成的销售单 %1（%2 行，合计 %3）").arg(dh).arg(count).arg(total.toString(2));
    if (dh_.isEmpty() && prompt_.confirm(what + QStringLiteral("，是否继续此单？"))) {
      setDh(dh);
      refresh();
      continue;
    }
    if (!prompt_.confirm(what + QStringLiteral("，是否作废此单？"))) continue;
    const auto reason = reasonFor(audit::action::CrashSaleVoided);
    if (!reason) continue;  // left for the next start
    try {
      // It never moved stock: an open sale reduces it only when paid.
      deleteUnpaid(db_, dh, QStringLiteral("0"), [&] {
        audit::record(session_, db_,
                      {audit::action::CrashSaleVoided, dh, total.toString(2), {}, *reason});
        shift::recordEvent(session_, db_, shift::kind::Void, *reason, dh, {}, total);
      });
    } catch (const DbError& e) {
      reportDbError(e);
      return;
    }
  }
}

}  // namespace kelvo
