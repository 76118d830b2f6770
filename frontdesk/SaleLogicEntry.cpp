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

// A quantity or unit price as the journal keeps it: its decimals, no trailing zeros.
QString plain(Money v) {
  QString t = v.toString(4);
  while (t.contains(u'.') && (t.endsWith(u'0') || t.endsWith(u'.'))) t.chop(1);
  return t;
}

// The card rule of a line, for lines entered under a card and for lines a card reprices
// alike. A line is its retail price `sj`, quantity `sl` and amount at retail `amount`; a
// scale label's amount is what the scale printed, and its card amount keeps one decimal; a
// counted line follows the shop's setting for decimals (xsws). No price of the card (no
// card, points card, special-price goods, goods without a member price): nothing.
struct CardPriced {
  Money unit, amount;
};
struct PricedLine {
  Money sj, hyj;
  bool special = false;
  Money sl, amount;
  bool scaleLabel = false;
};
std::optional<CardPriced> cardPriced(const SaleCard& card, const PricedLine& l, int xsws) {
  if (card.vipid.isEmpty() || l.special) return std::nullopt;
  const bool scaleLabel = l.scaleLabel;
  if (card.kind == SaleCard::MemberPrice) {
    if (l.hyj <= Money()) return std::nullopt;
    return CardPriced{l.hyj, scaleLabel ? (l.sl * l.hyj).rounded(1) : l.hyj * l.sl};
  }
  if (card.kind == SaleCard::Discount) {
    const Money unit = l.sj * card.zkl;
    if (scaleLabel) return CardPriced{unit, (l.amount * card.zkl).rounded(1)};
    if (xsws == 1) return CardPriced{unit, (unit * l.sl).rounded(1)};
    return CardPriced{unit.rounded(0), (unit * l.sl).rounded(0)};
  }
  return std::nullopt;
}

}  // namespace

void SaleLogic::setCurrentLine(int row) {
  current_ = row >= 0 && row < lines_.rowCount() ? row : -1;
  showLineOnDisplay();
}

void SaleLogic::showLineOnDisplay() {
  if (!display_ || !lineDisplay_ || !session_.CustomerDisplayOn) return;
  display_->show(CustomerDisplay::LinePrice,
                 current_ >= 0 ? Money::fromVariant(lineValue("sjxj")).toString(2) : QString());
}

bool SaleLogic::checkQuantity() {
  if (quantity_ > Money()) return true;
  prompt_.inform(QStringLiteral("请输入正数"));
  quantity_ = kOne;
  return false;
}

void SaleLogic::setSalesperson(const QString& id, const QString& name) {
  yyyid_ = id;
  yyyname_ = name;
}

std::optional<SaleLogic::Goods> SaleLogic::firstFound(std::initializer_list<Prepared*> lookups, const QString& code) {
  for (Prepared* p : lookups) {
    // Names with their colon, made once: nothing is built per value on the way to the driver.
    QSqlQuery& q = p->run({{QStringLiteral(":ckid"), session_.TillWarehouseId},
                           {QStringLiteral(":code"), code},
                           {QStringLiteral(":code2"), code},
                           {QStringLiteral(":code3"), code}});
    const bool found = q.next();
    std::optional<Goods> g;
    if (found) {
      g = Goods{};
      g->bm = q.value(0).toString();
      g->jj = Money::fromVariant(q.value(1));
      g->sj = Money::fromVariant(q.value(2));
      g->hyj = Money::fromVariant(q.value(3));
      g->tj = q.value(4).toInt() != 0;
      g->bundle = q.value(5).toInt() != 0;
      g->cbj = q.value(6);
    }
    q.finish();
    if (found) return g;
  }
  return std::nullopt;
}

std::optional<SaleLogic::Goods> SaleLogic::findGoods(const QString& code) {
  ensurePrepared();  // before the statements are taken: a reconnect replaces them
  return firstFound({byAny_.get()}, code);
}

std::optional<SaleLogic::Goods> SaleLogic::findScaleGoods(const QString& code7) {
  // Scale goods are registered under the seven-character code or barcode, and are never
  // bundles.
  ensurePrepared();
  auto g = firstFound({byCode_.get(), byBarcode_.get()}, code7);
  if (g) g->bundle = false;
  return g;
}

QString SaleLogic::newSaleNumber() {
  // Working date, machine, time of day; when this till already used the second, the next
  // free one is taken so the number keeps its form. The numbers taken from that second on
  // are read in one statement (per day's end crossed), not one probe per second.
  const QString prefix = session_.workDate().toString(QStringLiteral("yyyyMMdd")) + session_.MachineNo;
  QDateTime t = session_.clock().now();
  QSet<QString> used;
  bool read = false;
  for (int i = 0; i < 3600; ++i, t = t.addSecs(1)) {
    const QString second = t.toString(QStringLiteral("HHmmss"));
    if (!read || second == u"000000") {
      ensurePrepared();
      QSqlQuery& q = numbersTaken_->run({{QStringLiteral(":a"), prefix + second},
                                         {QStringLiteral(":b"), prefix + QStringLiteral("235959")},
                                         {QStringLiteral(":c"), prefix + second},
                                         {QStringLiteral(":d"), prefix + QStringLiteral("235959")}});
      while (q.next()) used.insert(q.value(0).toString().toCaseFolded());
      read = true;
    }
    const QString dh = prefix + second;
    if (!used.contains(dh.toCaseFolded())) return dh;
  }
  throw DbError(QStringLiteral("no free sale number"));
}

void SaleLogic::ensureHeader() {
  if (!dh_.isEmpty()) return;
  const QString dh = newSaleNumber();
  ensurePrepared();
  insertHeader_->run({{"dh", dh},
                      {"xstime", session_.clock().now()},
                      {"xsdate", QDateTime(session_.workDate(), QTime(0, 0))},
                      {"syyid", session_.CurrentUserId},
                      {"ckid", session_.TillWarehouseId},
                      // A card chosen before the first line belongs to the sale too, so holding
                      // and recalling it keeps the card.
                      {"vipid", card_.vipid.isEmpty() ? QVariant() : QVariant(card_.vipid)},
                      {"upload", session_.IsOnline ? 1 : 0},
                      {"shiftid", shiftId_.isEmpty() ? QVariant() : QVariant(shiftId_)}});
  setDh(dh);
}

Money SaleLogic::lineCost(const Goods& g, const QString& entry, bool stockCost) {
  auto cost = [this, stockCost](const QVariant& cbj, Money jj) {
    if ((stockCost || settings_.cbhs == 0) && !cbj.isNull()) return Money::fromVariant(cbj);
    return jj;
  };
  if (!g.bundle) return cost(g.cbj, g.jj);
  // A bundle costs what its components cost.
  auto q = db_.exec(QStringLiteral(
                        "SELECT d.sl, s.jj, (SELECT MAX(k.cbj) FROM stock k WHERE k.bm = d.bm) AS cbj "
                        "FROM dabaodetail d LEFT OUTER JOIN spzl s ON s.bm = d.bm WHERE d.dbbm = :dbbm"),
                    {{"dbbm", g.bm}});
  Money sum;
  bool any = false;
  while (q.next()) {
    any = true;
    sum += Money::fromVariant(q.value(0)) * cost(q.value(2), Money::fromVariant(q.value(1)));
  }
  Q_UNUSED(entry);
  return any ? sum : cost(g.cbj, g.jj);
}

void SaleLogic::insertLine(const Goods& g, Money sl, Money ysxj, Money sjsj, Money sjxj, Money jj) {
  ensurePrepared();
  QSqlQuery& q = insertLine_->run({{QStringLiteral(":dh"), dh_},
                                   {QStringLiteral(":dh2"), dh_},
                                   {QStringLiteral(":bm"), g.bm},
                                   {QStringLiteral(":sl"), db_.money(sl)},
                                   {QStringLiteral(":jj"), db_.money(jj)},
                                   {QStringLiteral(":spsj"), db_.money(g.sj)},
                                   {QStringLiteral(":sjsj"), db_.money(sjsj)},
                                   {QStringLiteral(":ysxj"), db_.money(ysxj)},
                                   {QStringLiteral(":sjxj"), db_.money(sjxj)},
                                   {QStringLiteral(":yyyid"), yyyid_.isEmpty() ? QVariant() : QVariant(yyyid_)},
                                   {QStringLiteral(":upload"), session_.IsOnline ? 1 : 0}});
  if (q.numRowsAffected() != 1) throw DbError(kAlreadyPaid);
}

bool SaleLogic::isScaleCode(const QString& text) const {
  const QString t = text.trimmed();
  return t.left(2) == settings_.sztm && t.size() >= 11;
}

SaleLogic::EntryResult SaleLogic::enter(const QString& text) { return enterOrdinary(text, false); }

SaleLogic::EntryResult SaleLogic::enterPanel(const QString& bm) {
  const EntryResult r = enterOrdinary(bm, true);
  quantity_ = kOne;
  return r;
}

SaleLogic::EntryResult SaleLogic::enterOrdinary(const QString& text, bool panel) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return EntryResult::Ignored;
  if (settings_.bxsyyy && yyyid_.isEmpty()) {
    prompt_.inform(kChooseSalesperson, QStringLiteral("SORRY"));
    return EntryResult::Refused;
  }
  try {
    // A new sale belongs to the till's open shift: none (and none opened by itself) refuses it.
    if (dh_.isEmpty()) {
      shiftId_ = ShiftLogic(session_, prompt_).shiftForSale();
      if (shiftId_.isEmpty()) {
        quantity_ = kOne;
        return EntryResult::Refused;
      }
    }
    // A line of an open sale is not money yet: its commit does not wait for the disk.
    RelaxedCommits relaxed(db_);
    // A panel's code is the goods' own code, never a price-embedded barcode.
    const bool scale = !panel && isScaleCode(t);
    if (!scale) {
      auto g = findGoods(text);
      if (!g) {
        prompt_.inform(kNotFound);
        quantity_ = kOne;
        return EntryResult::NotFound;
      }
      const Money sl = quantity_;
      if (sl > Money::fromUnits(kMaxCount * Money::kScale) || sl < Money::fromUnits(-kMaxCount * Money::kScale) ||
          sl.isZero()) {
        prompt_.inform(kCountRange);
        quantity_ = kOne;
        return EntryResult::Refused;
      }
      if (sl < Money() && !returnUnlocked_) {
        prompt_.inform(kReturnNeedsPassword);
        quantity_ = kOne;
        return EntryResult::Refused;
      }
      const Money jj = lineCost(*g, t, panel);
      const CardPriced p = cardPriced(card_, {g->sj, g->hyj, g->tj, sl, g->sj * sl}, settings_.xsws)
                               .value_or(CardPriced{g->sj, g->sj * sl});
      ensureHeader();
      if (sl < Money()) {
        // The return line and the use of the password it took go in together.
        Transaction tx(db_);
        insertLine(*g, sl, g->sj * sl, p.unit, p.amount, jj);
        audit::record(session_, db_,
                      {audit::action::ReturnPassword, g->bm, {}, plain(sl), returnReason_});
        tx.commit();
        returnUnlocked_ = false;  // one return line per password
      } else {
        insertLine(*g, sl, g->sj * sl, p.unit, p.amount, jj);
      }
      quantity_ = kOne;
    } else {
      auto g = findScaleGoods(t.left(7));
      if (!g) {
        prompt_.inform(kNotFound);
        return EntryResult::NotFound;
      }
      bool ok = false;
      const int whole = t.mid(7, 3).toInt(&ok);
      bool ok2 = false;
      const int tenths = t.mid(10, 1).toInt(&ok2);
      if (!ok || !ok2) {
        prompt_.inform(kNotFound);
        return EntryResult::NotFound;
      }
      if (g->sj.isZero()) {
        // The quantity is the amount divided by the price: no price, no line.
        prompt_.inform(QStringLiteral("该商品没有售价，不能按金额条码销售"));
        return EntryResult::Refused;
      }
      const Money amount = Money::fromUnits(whole * Money::kScale + tenths * 1000);
      const Money sl = amount.dividedBy(g->sj);
      const CardPriced p =
          cardPriced(card_, {g->sj, g->hyj, g->tj, sl, amount, true}, settings_.xsws).value_or(CardPriced{g->sj, amount});
      Goods plain = *g;
      plain.bundle = false;  // scale goods are never bundles
      ensureHeader();
      insertLine(plain, sl, amount, p.unit, p.amount, lineCost(plain, t));
    }
  } catch (const DbError& e) {
    if (!dh_.isEmpty() && adoptPaid(dh_)) {
      prompt_.inform(kAlreadyPaid);
      return EntryResult::Refused;
    }
    reportDbError(e);
    refresh();
    return EntryResult::Refused;
  }
  refreshChanged({});
  return EntryResult::Added;
}

void SaleLogic::multiply(const QString& typed) {
  // A whole number of at most five digits: a longer one is refused, never wrapped round.
  static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
  const QString t = Money::narrowed(typed).trimmed();
  bool ok = whole.match(t).hasMatch();
  if (ok) {
    QString digits = t;
    const bool negative = digits.startsWith(u'-');
    if (negative || digits.startsWith(u'+')) digits.remove(0, 1);
    while (digits.size() > 1 && digits.startsWith(u'0')) digits.remove(0, 1);
    if (negative || digits == u"0") return;  // only the box is cleared
    if (digits.size() > 5 || digits.toLongLong() > kMaxCount) {
      prompt_.inform(kCountRange);
      return;
    }
  }
  const qint64 n = ok ? t.toLongLong(&ok) : 0;
  if (!ok || current_ < 0) {
    refresh();
    return;
  }
  const Money sl = Money::fromUnits(n * Money::kScale);
  const auto ysxj = Money::fromVariant(lineValue("spsj")).times(sl);
  const auto sjxj = Money::fromVariant(lineValue("sjsj")).times(sl);
  if (!ysxj || !sjxj) {
    prompt_.inform(kCountRange);
    return;
  }
  const QVariant saleid = lineValue("saleid");
  try {
    RelaxedCommits relaxed(db_);
    db_.exec(QStringLiteral("UPDATE SaleDetail_temp SET sl = :sl, ysxj = :ysxj, sjxj = :sjxj "
                            "WHERE dh = :dh AND saleid = :saleid") + QString::fromLatin1(kUnpaidLines),
             {{"sl", db_.money(sl)},
              {"ysxj", db_.money(*ysxj)},
              {"sjxj", db_.money(*sjxj)},
              {"dh", dh_},
              {"saleid", saleid}});
  } catch (const DbError& e) {
    // A failed quantity change leaves the line as it was.
    if (e.connectionLost()) reportDbError(e);
  }
  refreshChanged(saleid, current_);
}

void SaleLogic::chooseCard(const SaleCard& card) {
  card_ = card;
  if (dh_.isEmpty()) return;
  try {
    // The lines already entered get what they would get entered now; lines the card gives no
    // price of its own keep theirs (a points card does not undo an earlier card's prices).
    // Lines of goods registered under a scale code (the shop's prefix, seven characters) are
    // taken for scale labels.
    auto scaleGoods = [this](const QVariant& code) {
      const QString c = code.toString();
      return c.size() == 7 && c.startsWith(settings_.sztm);
    };
    Transaction tx(db_);
    struct Line {
      QVariant saleid;
      CardPriced now;
      PricedLine line;
    };
    QList<Line> lines;
    auto q = db_.exec(QStringLiteral("SELECT d.saleid, d.spsj, d.sl, d.ysxj, d.sjsj, d.sjxj, s.hyj, "
                                     "COALESCE(s.tj, 0), s.bm, s.tm FROM SaleDetail_temp d LEFT OUTER JOIN spzl s "
                                     "ON s.bm = d.bm WHERE d.dh = :dh ORDER BY d.saleid"),
                      {{"dh", dh_}});
    while (q.next())
      lines << Line{q.value(0),
                    {Money::fromVariant(q.value(4)), Money::fromVariant(q.value(5))},
                    {Money::fromVariant(q.value(1)), Money::fromVariant(q.value(6)), q.value(7).toInt() != 0,
                     Money::fromVariant(q.value(2)), Money::fromVariant(q.value(3)),
                     scaleGoods(q.value(8)) || scaleGoods(q.value(9))}};
    for (const Line& l : lines) {
      const auto p = cardPriced(card, l.line, settings_.xsws);
      if (!p || (p->unit == l.now.unit && p->amount == l.now.amount)) continue;
      db_.exec(QStringLiteral("UPDATE SaleDetail_temp SET sjsj = :sjsj, sjxj = :sjxj WHERE dh = :dh AND saleid = :saleid") +
                   QString::fromLatin1(kUnpaidLines),
               {{"sjsj", db_.money(p->unit)}, {"sjxj", db_.money(p->amount)}, {"dh", dh_}, {"saleid", l.saleid}});
    }
    db_.exec(QStringLiteral("UPDATE SaleMaster_temp SET vipid = :vipid WHERE dh = :dh"),
             {{"vipid", card.vipid}, {"dh", dh_}});
    tx.commit();
  } catch (const DbError& e) {
    reportDbError(e);
  }
  refresh();
}

bool SaleLogic::isSpecialPriceLine() const { return current_ >= 0 && lineValue("tj").toInt() != 0; }

bool SaleLogic::singleItemDiscount(Money k) {
  if (current_ < 0) return false;
  if (isSpecialPriceLine()) {
    prompt_.inform(QStringLiteral("特价商品不能打折"));
    return false;
  }
  const int keep = current_;
  const QVariant saleid = lineValue("saleid");
  const QString bm = lineValue("bm").toString();
  const Money before = Money::fromVariant(lineValue("sjsj"));
  try {
    Transaction tx(db_);
    const int n = db_.execAffected(
        QStringLiteral("UPDATE SaleDetail_temp SET sjsj = ROUND(spsj * :zk1, %1), "
                       "sjxj = ROUND(sl * spsj * :zk2, %1) WHERE dh = :dh AND saleid = :saleid")
                .arg(settings_.xsws) +
            QString::fromLatin1(kUnpaidLines),
        {{"zk1", db_.money(k)}, {"zk2", db_.money(k)}, {"dh", dh_}, {"saleid", saleid}});
    if (n == 1) {
      const Money after = Money::fromVariant(
          db_.scalar(QStringLiteral("SELECT sjsj FROM SaleDetail_temp WHERE saleid = :saleid"),
                     {{"saleid", saleid}}));
      if (after != before)
        audit::record(session_, db_,
                      {audit::action::LineDiscount, bm, plain(before), plain(after), {}});
    }
    tx.commit();
  } catch (const DbError& e) {
    if (e.connectionLost()) reportDbError(e);
    else prompt_.inform(QStringLiteral("更改单品折扣失败"));
    return false;
  }
  refreshChanged(saleid, keep);
  return true;
}

void SaleLogic::deleteCurrentLine() {
  if (current_ < 0) {
    prompt_.inform(QStringLiteral("没有商品可删除"));
    return;
  }
  const QVariant saleid = lineValue("saleid");
  const QString bm = lineValue("bm").toString();
  const Money sl = Money::fromVariant(lineValue("sl"));
  const auto reason = reasonFor(audit::action::LineDeleted);
  if (!reason) return;
  try {
    Transaction tx(db_);
    const int n = db_.execAffected(
        QStringLiteral("DELETE FROM SaleDetail_temp WHERE dh = :dh AND saleid = :saleid") +
            QString::fromLatin1(kUnpaidLines),
        {{"dh", dh_}, {"saleid", saleid}});
    if (n == 1) {
      audit::record(session_, db_, {audit::action::LineDeleted, bm, plain(sl), {}, *reason});
      shift::recordEvent(session_, db_, shift::kind::DeleteLine, *reason, bm);
    }
    tx.commit();
    if (n == 0 && adoptPaid(dh_)) {
      prompt_.inform(kAlreadyPaid);
      return;
    }
  } catch (const DbError& e) {
    if (e.connectionLost()) reportDbError(e);
  }
  refreshChanged(saleid);
}

void SaleLogic::wholeSaleDiscount(Money k) {
  const Money before = sumSjxj_;
  try {
    Transaction tx(db_);
    int n = 0;
    if (k != kOne) {
      n = db_.execAffected(
          QStringLiteral("UPDATE SaleDetail_temp SET sjsj = ROUND(spsj * :k1, %1), "
                         "sjxj = ROUND(sl * spsj * :k2, %1), zkl = :k3 WHERE dh = :dh AND "
                         "bm IN (SELECT bm FROM spzl WHERE COALESCE(tj, 0) = 0)")
                  .arg(settings_.xsws) +
              QString::fromLatin1(kUnpaidLines),
          {{"k1", db_.money(k)}, {"k2", db_.money(k)}, {"k3", db_.money(k)}, {"dh", dh_}});
    } else {
      n = db_.execAffected(
          QStringLiteral(
              "UPDATE SaleDetail_temp SET sjsj = spsj, sjxj = sl * spsj, zkl = 1 WHERE dh = :dh") +
              QString::fromLatin1(kUnpaidLines),
          {{"dh", dh_}});
    }
    if (n > 0) {
      const Money after = Money::fromVariant(db_.scalar(
          QStringLiteral("SELECT COALESCE(SUM(sjxj), 0) FROM SaleDetail_temp WHERE dh = :dh"),
          {{"dh", dh_}}));
      if (after != before)
        audit::record(
            session_, db_,
            {audit::action::SaleDiscount, dh_, before.toString(2), after.toString(2), {}});
    }
    tx.commit();
  } catch (const DbError& e) {
    reportDbError(e);
  }
  refresh();
}

bool SaleLogic::allLinesSpecialPrice() {
  int plain = 1;
  try {
    plain = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM SaleDetail_temp d JOIN spzl s ON s.bm = d.bm "
                                              "WHERE d.dh = :dh AND COALESCE(s.tj, 0) = 0"),
                               {{"dh", dh_}})
                .toInt();
  } catch (const DbError& e) {
    reportDbError(e);
  }
  return plain == 0;
}

RowSet SaleLogic::categories() {
  auto q = db_.exec(QStringLiteral("SELECT lbid, lbname FROM lbzl ORDER BY lbid"));
  return RowSet::fromQuery(q);
}

RowSet SaleLogic::categoryGoods(const QString& lbid) {
  auto q = db_.exec(QStringLiteral("SELECT bm, pm, sj FROM spzl WHERE COALESCE(stoped, 0) = 0 AND lbid = :lbid "
                                   "ORDER BY bm"),
                    {{"lbid", lbid}});
  return RowSet::fromQuery(q);
}

}  // namespace kelvo
