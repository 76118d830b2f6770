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

namespace {

const Money kHundred = Money::fromUnits(100 * Money::kScale);

}  // namespace

bool SaleLogic::mayCheckout() {
  if (dh_.isEmpty() || lines_.isEmpty()) {
    prompt_.inform(kNothingToPay);
    return false;
  }
  return true;
}

const QList<Tender>& SaleLogic::tenders() {
  if (!tenders_) tenders_ = loadTenders(db_);
  return *tenders_;
}

namespace {
// The tender a header amount stands for when a caller gives no lines: the first active one
// of its kind (cash: giving change), else any of its kind, else the shop's default code.
QString tenderOfKind(const QList<Tender>& tenders, int kind) {
  for (const Tender& t : tenders)
    if (t.active && t.kind == kind && (kind != Tender::Cash || t.givechange)) return t.code;
  for (const Tender& t : tenders)
    if (t.kind == kind) return t.code;
  return kind == Tender::Cash ? QStringLiteral("01") : kind == Tender::CardBalance ? QStringLiteral("03")
                                                                                   : QStringLiteral("02");
}
}  // namespace

QString SaleLogic::cashTender() {
  for (const Tender& t : tenders())
    if (t.active && t.kind == Tender::Cash && t.givechange) return t.code;
  return {};
}

Payment SaleLogic::settle(const Payment& in, const QList<Tender>& tenders) {
  Payment p = in;
  if (p.lines.isEmpty()) {
    // A return pays back in cash what the other amounts do not: cash given back and change
    // paid out are one cash payment, so no change is left.
    if (p.shishou < Money()) p.shoukuan = p.shishou - p.shuaka - p.vipxf;
    if (!p.shoukuan.isZero()) p.lines << TenderLine{tenderOfKind(tenders, Tender::Cash), p.shoukuan, {}};
    if (!p.shuaka.isZero()) p.lines << TenderLine{tenderOfKind(tenders, Tender::Other), p.shuaka, {}};
    if (!p.vipxf.isZero()) p.lines << TenderLine{tenderOfKind(tenders, Tender::CardBalance), p.vipxf, {}};
    return p;
  }
  p.shoukuan = p.shuaka = p.vipxf = Money();
  QList<TenderLine> kept;
  for (const TenderLine& l : std::as_const(p.lines)) {
    if (l.amount.isZero()) continue;
    const Tender* t = findTender(tenders, l.tender);
    const int kind = t ? t->kind : int(Tender::Other);
    (kind == Tender::Cash ? p.shoukuan : kind == Tender::CardBalance ? p.vipxf : p.shuaka) += l.amount;
    kept << l;
  }
  p.lines = kept;
  return p;
}

QString SaleLogic::paymentRefusal(const Payment& p, const QList<Tender>& tenders) {
  const bool refund = p.shishou < Money();
  Money total, givesChange;
  for (const TenderLine& l : p.lines) {
    const Tender* t = findTender(tenders, l.tender);
    if (!t || !t->active) return kTenderInactive.arg(t ? t->name : l.tender);
    if (refund) {
      if (l.amount > Money()) return kRefundExact;
      // A card balance is only ever taken from at the till, never paid back into.
      if (!t->refund || t->kind == Tender::CardBalance) return kNoRefundTender.arg(t->name);
    } else if (l.amount < Money()) {
      return kNegativeLine;
    }
    total += l.amount;
    if (t->givechange) givesChange += l.amount;
  }
  if (refund) return total == p.shishou ? QString() : kRefundExact;
  if (total >= p.shishou + kHundred) return kTooMuch;
  if (total < p.shishou) return kTooLittle;
  // Change comes out of what the change-giving tenders took, and not all of it: the others
  // pay less than what is due whenever change is given.
  const Money change = total - p.shishou;
  if (change > Money() && change >= givesChange) return kChangeOnlyCash;
  return {};
}

bool SaleLogic::acceptPayment(const Payment& in) {
  const Payment p = settle(in);
  if (const QString refusal = paymentRefusal(p, tenders()); !refusal.isEmpty()) {
    prompt_.inform(refusal);
    return false;
  }
  if (display_ && session_.CustomerDisplayOn) display_->show(CustomerDisplay::Change, p.change().toString(2));
  return true;
}

bool SaleLogic::opensDrawer(const Payment& in) {
  const Payment p = settle(in);
  for (const TenderLine& l : p.lines)
    if (const Tender* t = findTender(tenders(), l.tender); t && t->opendrawer) return true;
  return false;
}

bool SaleLogic::finalAmountNeedsPassword(Money typed, Money yingshou) const {
  if (typed < Money()) return true;
  return yingshou > Money() && typed < yingshou * settings_.zdzk;
}

std::optional<Money> SaleLogic::finalAmount(Money typed, Money yingshou) {
  const bool belowFloor = finalAmountNeedsPassword(typed, yingshou);
  if (belowFloor) {
    if (!returnUnlocked_) {
      prompt_.inform(kBelowFloor);
      return std::nullopt;
    }
    returnUnlocked_ = false;
  }
  const Money before = sumSjxj_;
  struct Line {
    QVariant saleid;
    Money spsj, sl, sjxj;
    bool takesPart;
  };
  QList<Line> lines;
  Money units;
  try {
    auto q = db_.exec(QStringLiteral("SELECT d.saleid, d.spsj, d.sl, d.sjxj, COALESCE(s.tj, 0) AS tj FROM "
                                     "SaleDetail_temp d LEFT OUTER JOIN spzl s ON s.bm = d.bm WHERE d.dh = :dh "
                                     "ORDER BY d.saleid"),
                      {{"dh", dh_}});
    while (q.next()) {
      Line l{q.value(0), Money::fromVariant(q.value(1)), Money::fromVariant(q.value(2)),
             Money::fromVariant(q.value(3)), settings_.tjzsyh || q.value(4).toInt() == 0};
      if (l.takesPart) units += l.sl;
      lines << l;
    }
    if (units.isZero()) return sumSjxj();
    // The reduction per unit, spread over every participating unit from retail prices; the
    // last participating line takes what the rounding of the others leaves, so the lines
    // add up to the amount typed.
    const Money d = (yingshou - typed).dividedBy(units);
    Money total;
    int last = -1;
    for (int i = 0; i < lines.size(); ++i) {
      Line& l = lines[i];
      if (l.takesPart) {
        const auto x = (l.spsj - d).times(l.sl);
        if (!x) throw DbError(kCountRange);
        l.sjxj = *x;
        last = i;
      }
      total += l.sjxj;
    }
    lines[last].sjxj += typed - total;
    Transaction tx(db_);
    for (const Line& l : lines) {
      if (!l.takesPart) continue;
      const int n = db_.execAffected(QStringLiteral("UPDATE SaleDetail_temp SET sjsj = :sjsj, sjxj = :sjxj "
                                                    "WHERE dh = :dh AND saleid = :saleid") +
                                         QString::fromLatin1(kUnpaidLines),
                                     {{"sjsj", db_.money(l.spsj - d)},
                                      {"sjxj", db_.money(l.sjxj)},
                                      {"dh", dh_},
                                      {"saleid", l.saleid}});
      if (n != 1) throw DbError(kAlreadyPaid);
    }
    // Below the floor it is the return password's use; above it a discount of the whole sale.
    if (belowFloor)
      audit::record(
          session_, db_,
          {audit::action::BelowFloor, dh_, yingshou.toString(2), typed.toString(2), returnReason_});
    else if (typed != before)
      audit::record(session_, db_,
                    {audit::action::SaleDiscount, dh_, before.toString(2), typed.toString(2), {}});
    tx.commit();
  } catch (const DbError& e) {
    reportDbError(e);
    refresh();
    return std::nullopt;
  }
  refresh();
  return typed;
}

std::optional<SaleLogic::CardBalance> SaleLogic::findActiveCard(const QString& vipid) {
  auto row = db_.first(QStringLiteral("SELECT vipid, vipname, COALESCE(balance, 0) FROM vip WHERE stoped = 0 AND vipid = :vipid"),
                       {{"vipid", vipid.trimmed()}});
  if (!row) return std::nullopt;
  return CardBalance{row->value(0).toString(), row->value(1).toString(), Money::fromVariant(row->value(2))};
}

bool SaleLogic::post(const Payment& given) {
  // The checkout dialog refuses such a payment first; posting keeps the rule for every caller,
  // online and offline alike: nothing is written.
  std::optional<Payment> settled;
  try {
    settled = settle(given);
  } catch (const DbError& e) {
    prompt_.inform(kPostFailed);
    reportDbError(e);
    return false;
  }
  const Payment& p = *settled;
  if (const QString refusal = paymentRefusal(p, tenders()); !refusal.isEmpty()) {
    prompt_.inform(refusal);
    return false;
  }
  const Money change = p.change();
  const bool toCard = !p.changeCard.isEmpty();
  const bool points = card_.earnsPoints && !card_.vipid.isEmpty();
  foundPaid_ = false;
  try {
    ensurePrepared();
    // The same statements at every checkout: planned once, not for each sale's values.
    Transaction tx(db_, db_.dialect().planOnceForAllValues());
    // Only an unpaid sale is paid: a second attempt finds nothing to update. Points and the
    // change credited to a card go with the same statement.
    Params head{{"yingshou", db_.money(p.yingshou)},
                {"shishou", db_.money(p.shishou)},
                {"youhui", db_.money(p.youhui())},
                {"shoukuan", db_.money(p.shoukuan)},
                {"shuaka", db_.money(p.shuaka)},
                {"vipxf", db_.money(p.vipxf)},
                {"zhaohui", db_.money(toCard ? Money() : change)},
                {"ckid", session_.TillWarehouseId},
                {"vipid", card_.vipid.trimmed()},
                {"dh", dh_}};
    QString extra;
    if (points) {
      extra += QStringLiteral(", jf = :jf");
      head << qMakePair(QStringLiteral("jf"), db_.money((p.shishou - p.vipxf).dividedBy(settings_.jfbl)));
    }
    if (toCard) {
      extra += QStringLiteral(", vipzc = :vipzc");
      head << qMakePair(QStringLiteral("vipzc"), db_.money(change));
    }
    const int n = db_.execAffected(
        QStringLiteral("UPDATE SaleMaster_temp SET js = 1, yingshou = :yingshou, shishou = :shishou, "
                       "youhui = :youhui, shoukuan = :shoukuan, shuaka = :shuaka, vipxf = :vipxf, "
                       "zhaohui = :zhaohui, ckid = :ckid, vipid = :vipid%1 WHERE dh = :dh AND COALESCE(js, 0) IN (0, 2)")
            .arg(extra),
        head);
    if (n != 1) throw DbError(QStringLiteral("sale already paid or missing"));
    const QString now = session_.clock().now().toString(QStringLiteral("HH:mm:ss"));
    const QDateTime day(session_.workDate(), QTime(0, 0));
    // The card's balance after the move, read by the statement that logs it.
    auto logMove = [&](const QString& vipid, Money amount, const QString& kind) {
      db_.exec(QStringLiteral("INSERT INTO vipxfls (dh, vipid, xfje, yue, xfdate, xftime, bz) "
                              "SELECT :dh, vipid, :xfje, COALESCE(balance, 0), :xfdate, :xftime, :bz FROM vip "
                              "WHERE vipid = :vipid"),
               {{"dh", dh_}, {"xfje", db_.money(amount)}, {"xfdate", day}, {"xftime", now}, {"bz", kind},
                {"vipid", vipid}});
    };
    if (!p.payCard.isEmpty() && !p.vipxf.isZero()) {
      // Relative and conditional: two tills on one card never take more than it holds.
      const int paid = db_.execAffected(
          QStringLiteral("UPDATE vip SET balance = COALESCE(balance, 0) - :xf WHERE vipid = :vipid AND stoped = 0 "
                         "AND COALESCE(balance, 0) >= :xf2"),
          {{"xf", db_.money(p.vipxf)}, {"vipid", p.payCard}, {"xf2", db_.money(p.vipxf)}});
      if (paid != 1) throw DbError(QStringLiteral("card balance insufficient"));
      logMove(p.payCard, -p.vipxf, QStringLiteral("消费"));
    }
    if (toCard) {
      const int credited = db_.execAffected(
          QStringLiteral("UPDATE vip SET balance = COALESCE(balance, 0) + :zl WHERE vipid = :vipid AND stoped = 0"),
          {{"zl", db_.money(change)}, {"vipid", p.changeCard}});
      if (credited != 1) throw DbError(QStringLiteral("card not found"));
      logMove(p.changeCard, change, QStringLiteral("找零"));
    }
    // Each payment its own row; change credited to a card is paid into its balance.
    int seq = 0;
    auto pay = [&](const QString& tender, Money amount, const QString& ref) {
      insertPay_->run({{"dh", dh_},
                       {"seq", ++seq},
                       {"tender", tender},
                       {"amount", db_.money(amount)},
                       {"ref", QVariant(ref.trimmed().isEmpty() ? QString() : ref.trimmed())}});
    };
    for (const TenderLine& l : p.lines) pay(l.tender, l.amount, l.ref);
    if (toCard) pay(tenderOfKind(tenders(), Tender::CardBalance), -change, p.changeCard);
    // Online the shop's stock follows at once; offline sales reduce it when uploaded.
    if (session_.IsOnline) reduceStockForPaidSale(db_, dh_);
    // Returns and card money go into the journal with the sale. The returned lines are the
    // ones on screen, which are read back after every change: no statement of their own.
    Money returned;
    if (linesDh_ == dh_)
      for (int r = 0; r < lines_.rowCount(); ++r)
        if (Money::fromVariant(lines_.value(r, QStringLiteral("sl"))) < Money())
          returned += Money::fromVariant(lines_.value(r, QStringLiteral("sjxj")));
    if (returned < Money())
      audit::record(session_, db_, {audit::action::Return, dh_, {}, returned.toString(2), {}});
    if (!p.payCard.isEmpty() && !p.vipxf.isZero())
      audit::record(session_, db_,
                    {audit::action::CardPayment, p.payCard, {}, p.vipxf.toString(2), {}});
    if (toCard)
      audit::record(session_, db_,
                    {audit::action::ChangeToCard, p.changeCard, {}, change.toString(2), {}});
    tx.commit();
    if (faultAfterCommit_) faultAfterCommit_();
  } catch (const DbError& e) {
    // The commit may have reached the server even when its answer did not.
    if (adoptPaid(dh_)) {
      prompt_.inform(kFoundPaid);
      return true;
    }
    prompt_.inform(kPostFailed);
    if (e.connectionLost() || !db_.alive()) reportDbError(e);
    refresh();
    return false;
  }
  lastYingshou_ = p.yingshou;
  lastShishou_ = p.shishou;
  lastShoukuan_ = p.shoukuan;
  lastZhaohui_ = change;
  lastPaidDh_ = dh_;
  clearSale(true);
  return true;
}

}  // namespace kelvo
