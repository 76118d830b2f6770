#include "frontdesk/SaleLogic.h"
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

namespace {
const Money kOne = Money::fromUnits(Money::kScale);
const Money kHundred = Money::fromUnits(100 * Money::kScale);

// A quantity or unit price as the journal keeps it: its decimals, no trailing zeros.
QString plain(Money v) {
  QString t = v.toString(4);
  while (t.contains(u'.') && (t.endsWith(u'0') || t.endsWith(u'.'))) t.chop(1);
  return t;
}

// Only a sale still being rung up or held may change: a paid one is the shop's record.
const char* kUnpaidLines =
    " AND EXISTS (SELECT 1 FROM SaleMaster_temp m WHERE m.dh = SaleDetail_temp.dh AND COALESCE(m.js, 0) IN (0, 2))";

// The sales on the screens of this program, which are not left over from a crash.
QSet<QString>& onScreens() {
  static QSet<QString> s;
  return s;
}

// The cost price a line records: the stock cost of the till's warehouse (any warehouse
// when it has no row), or the purchase price.
const char* kGoodsColumns =
    "SELECT spzl.bm, spzl.jj, spzl.sj, spzl.hyj, spzl.tj, spzl.db, "
    "(SELECT s.cbj FROM stock s WHERE s.bm = spzl.bm ORDER BY CASE WHEN s.ckid = :ckid THEN 0 ELSE 1 END "
    "LIMIT 1) AS cbj FROM spzl ";
}  // namespace

struct SaleLogic::Goods {
  QString bm;
  QVariant cbj;  // null when no stock row
  Money jj, sj, hyj;
  bool tj = false;
  bool bundle = false;
};

namespace {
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

SaleLogic::SaleLogic(Session& session, Prompt& prompt, CustomerDisplay* display)
    : session_(session), prompt_(prompt), display_(display), db_(session.db()) {
  // A screen opened while the server is away opens all the same and offers the reconnect;
  // its statements are prepared at first use.
  try {
    prepareStatements();
    reloadSettings();
  } catch (const DbError& e) {
    preparedGeneration_ = -1;
    reportDbError(e);
    try {
      reloadSettings();
    } catch (const DbError&) {
      // The built-in defaults stay until the settings can be read.
    }
  }
}

SaleLogic::~SaleLogic() { onScreens().remove(dh_); }

void SaleLogic::setDh(const QString& dh) {
  if (!dh_.isEmpty()) onScreens().remove(dh_);
  dh_ = dh;
  if (!dh_.isEmpty()) onScreens().insert(dh_);
}

void SaleLogic::prepareStatements() {
  byCode_.reset();
  byBarcode_.reset();
  byAny_.reset();
  linesQuery_.reset();
  lineQuery_.reset();
  newLinesQuery_.reset();
  insertLine_.reset();
  numbersTaken_.reset();
  insertHeader_.reset();
  insertPay_.reset();
  // Three look-ups that each use their index, in place of one OR across joined tables;
  // the first that finds a row wins: code, then barcode, then extra barcode. The entry asks
  // all three in one statement (the later ones run only when the earlier find nothing).
  byCode_ = std::make_unique<Prepared>(db_, QString::fromLatin1(kGoodsColumns) + "WHERE spzl.bm = :code LIMIT 1");
  byBarcode_ = std::make_unique<Prepared>(db_, QString::fromLatin1(kGoodsColumns) + "WHERE spzl.tm = :code LIMIT 1");
  byAny_ = std::make_unique<Prepared>(
      db_, QString::fromLatin1(kGoodsColumns) +
               "WHERE spzl.bm = COALESCE((SELECT g.bm FROM spzl g WHERE g.bm = :code), "
               "(SELECT g.bm FROM spzl g WHERE g.tm = :code2 LIMIT 1), "
               "(SELECT y.bm FROM ypdm y WHERE y.fztm = :code3 LIMIT 1))");
  const QString lines = receipt::saleLinesSql();
  linesQuery_ = std::make_unique<Prepared>(db_, lines + QStringLiteral("ORDER BY d.saleid"));
  lineQuery_ = std::make_unique<Prepared>(db_, lines + QStringLiteral("AND d.saleid = :saleid"));
  newLinesQuery_ = std::make_unique<Prepared>(db_, lines + QStringLiteral("AND d.saleid > :after ORDER BY d.saleid"));
  // A line joins only a sale that is not paid (another screen may have paid it meanwhile).
  insertLine_ = std::make_unique<Prepared>(
      db_, QStringLiteral("INSERT INTO SaleDetail_temp (dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj, yyyid, upload) "
                          "SELECT :dh, :bm, :sl, :jj, :spsj, :sjsj, :ysxj, :sjxj, :yyyid, :upload "
                          "FROM SaleMaster_temp WHERE dh = :dh2 AND COALESCE(js, 0) IN (0, 2)"));
  numbersTaken_ = std::make_unique<Prepared>(
      db_, QStringLiteral("SELECT dh FROM SaleMaster_temp WHERE dh >= :a AND dh <= :b UNION ALL "
                          "SELECT dh FROM SaleMaster WHERE dh >= :c AND dh <= :d"));
  insertHeader_ = std::make_unique<Prepared>(
      db_, QStringLiteral("INSERT INTO SaleMaster_temp (dh, xstime, xsdate, syyid, yyyid, ckid, vipid, upload, shiftid) "
                          "VALUES (:dh, :xstime, :xsdate, :syyid, NULL, :ckid, :vipid, :upload, :shiftid)"));
  insertPay_ = std::make_unique<Prepared>(
      db_, QStringLiteral("INSERT INTO salepay (dh, seq, tender, amount, ref) VALUES (:dh, :seq, :tender, :amount, :ref)"));
  preparedGeneration_ = db_.generation();
}

void SaleLogic::ensurePrepared() {
  if (preparedGeneration_ != db_.generation()) prepareStatements();
}

void SaleLogic::reloadSettings() {
  tenders_.reset();
  SysPara p(db_);
  settings_.sztm = p.sztm();
  settings_.xsws = p.xsws();
  settings_.jfbl = Money::fromDouble(p.jfbl());
  settings_.zdzk = Money::fromDouble(p.zdzk());
  settings_.dm = p.dm();
  settings_.bxsyyy = p.bxsyyy();
  settings_.tjzsyh = p.tjzsyh();
  settings_.cbhs = p.cbhs();
  // Read with the others: an override asks no statement before its own.
  settings_.czyy = p.czyy();
  settings_.czyylb = p.czyylb();
  settings_.exactCashOnEmpty = p.kxsk();
}

void SaleLogic::noteChange(LinesChange c) {
  // One change since the screen last looked is told as it is; more than one as All.
  linesChange_ = linesChange_.kind == LinesChange::None ? c : LinesChange{LinesChange::All};
}

void SaleLogic::refresh(int keepRow) {
  const int shownBefore = lines_.rowCount();
  if (dh_.isEmpty()) {
    lines_ = RowSet();
    current_ = -1;
  } else {
    try {
      ensurePrepared();
      lines_ = RowSet::fromQuery(linesQuery_->run({{"dh", dh_}}));
      linesDh_ = dh_;
    } catch (const DbError&) {
      // The lines last read stay shown; the failure that led here has been reported.
      return;
    }
    // The newest line is current, unless a changed line should stay current.
    current_ = keepRow >= 0 && keepRow < lines_.rowCount() ? keepRow : lines_.rowCount() - 1;
  }
  const int ysxj = lines_.columnIndex(QStringLiteral("ysxj")), sjxj = lines_.columnIndex(QStringLiteral("sjxj"));
  sumYsxj_ = sumSjxj_ = Money();
  for (int r = 0; r < lines_.rowCount(); ++r) {
    sumYsxj_ += Money::fromVariant(lines_.value(r, ysxj));
    sumSjxj_ += Money::fromVariant(lines_.value(r, sjxj));
  }
  // The first lines of a sale are added to an empty list; anything else is shown anew.
  noteChange(shownBefore == 0 && lines_.rowCount() > 0 ? LinesChange{LinesChange::Added, 0, lines_.rowCount()}
                                                       : LinesChange{LinesChange::All});
  showLineOnDisplay();
}

void SaleLogic::refreshChanged(const QVariant& saleid, int keepRow) {
  // The lines shown come from the database as after a full refresh, but only the line that
  // changed (or the lines added after the last one shown) are read again; the totals change
  // by what those lines changed.
  if (dh_.isEmpty() || linesDh_ != dh_ || !lines_.isOpen() || lines_.columnCount() == 0) return refresh(keepRow);
  const int ysxj = lines_.columnIndex(QStringLiteral("ysxj")), sjxj = lines_.columnIndex(QStringLiteral("sjxj"));
  auto add = [&](const QVariantList& r, bool in) {
    const Money y = Money::fromVariant(r.value(ysxj)), a = Money::fromVariant(r.value(sjxj));
    sumYsxj_ = in ? sumYsxj_ + y : sumYsxj_ - y;
    sumSjxj_ = in ? sumSjxj_ + a : sumSjxj_ - a;
  };
  LinesChange change;
  try {
    ensurePrepared();
    QList<QVariantList> rows = lines_.rows();
    const int width = lines_.columnCount();
    auto read = [width](QSqlQuery& q) {
      QVariantList r;
      r.reserve(width);
      for (int i = 0; i < width; ++i) r << q.value(i);
      return r;
    };
    if (saleid.isNull()) {
      const QVariant last = rows.isEmpty() ? QVariant(0) : rows.last().at(0);
      QSqlQuery& q = newLinesQuery_->run({{QStringLiteral(":dh"), dh_}, {QStringLiteral(":after"), last}});
      change = {LinesChange::Added, int(rows.size()), 0};
      while (q.next()) {
        rows << read(q);
        add(rows.last(), true);
        ++change.count;
      }
    } else {
      qsizetype at = -1;
      for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].at(0).toLongLong() == saleid.toLongLong()) at = i;
      if (at < 0) return refresh(keepRow);
      QSqlQuery& q = lineQuery_->run({{QStringLiteral(":dh"), dh_}, {QStringLiteral(":saleid"), saleid}});
      add(rows[at], false);
      if (q.next()) {
        rows[at] = read(q);
        add(rows[at], true);
        change = {LinesChange::Changed, int(at), 1};
      } else {
        rows.removeAt(at);
        change = {LinesChange::Removed, int(at), 1};
      }
    }
    lines_ = RowSet(lines_.columns(), std::move(rows));
  } catch (const DbError&) {
    return;  // as refresh(): the lines last read stay shown
  }
  if (change.count > 0) noteChange(change);
  current_ = keepRow >= 0 && keepRow < lines_.rowCount() ? keepRow : lines_.rowCount() - 1;
  showLineOnDisplay();
}

void SaleLogic::reportDbError(const DbError& e) {
  if (e.connectionLost() || !db_.alive()) {
    if (prompt_.confirm(kConnectionLost)) reconnect();
    return;
  }
  prompt_.dbError(e.text());
}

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

std::optional<QString> SaleLogic::reasonFor(const QString& action) {
  return audit::overrideReason(settings_.czyy, settings_.czyylb, prompt_, action);
}

bool SaleLogic::adoptPaid(const QString& dh) {
  std::optional<QSqlRecord> head;
  try {
    head = db_.first(QStringLiteral("SELECT yingshou, COALESCE(shishou, yingshou) AS shishou, shoukuan, zhaohui, vipzc, "
                                    "COALESCE(js, 0) AS js "
                                    "FROM SaleMaster_temp WHERE dh = :dh"),
                     {{"dh", dh}});
  } catch (const DbError&) {
    return false;
  }
  if (!head || head->value("js").toInt() != 1) return false;
  lastYingshou_ = Money::fromVariant(head->value("yingshou"));
  lastShishou_ = Money::fromVariant(head->value("shishou"));
  lastShoukuan_ = Money::fromVariant(head->value("shoukuan"));
  const Money zhaohui = Money::fromVariant(head->value("zhaohui"));
  lastZhaohui_ = zhaohui.isZero() ? Money::fromVariant(head->value("vipzc")) : zhaohui;
  lastPaidDh_ = dh;
  foundPaid_ = true;
  clearSale(true);
  return true;
}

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

report::ReportData SaleLogic::receiptData(const QString& dh) {
  ensurePrepared();
  return receipt::data(db_, RowSet::fromQuery(linesQuery_->run({{"dh", dh}})), session_.MachineNo, dh);
}

void SaleLogic::receiptReprinted(const QString& dh) {
  try {
    receipt::recordReprint(session_, db_, dh);
  } catch (const DbError& e) {
    reportDbError(e);
  }
}

bool SaleLogic::openDrawer(const std::function<bool()>& kick) {
  const auto reason = reasonFor(audit::action::DrawerOpened);
  if (!reason || !kick()) return false;
  try {
    Transaction tx(db_);
    audit::record(session_, db_, {audit::action::DrawerOpened, {}, {}, {}, *reason});
    shift::recordEvent(session_, db_, shift::kind::Drawer, *reason);
    tx.commit();
  } catch (const DbError& e) {
    reportDbError(e);
  }
  return true;
}

bool SaleLogic::reconnect() {
  preparedGeneration_ = -1;
  byCode_.reset();
  byBarcode_.reset();
  byAny_.reset();
  linesQuery_.reset();
  lineQuery_.reset();
  newLinesQuery_.reset();
  insertLine_.reset();
  numbersTaken_.reset();
  insertHeader_.reset();
  insertPay_.reset();
  try {
    db_.reopen();
    prepareStatements();
  } catch (const DbError&) {
    prompt_.inform(kReconnectFailed);
    return false;
  }
  prompt_.inform(kReconnected);
  // A checkout whose answer was lost with the connection may have been committed.
  if (!dh_.isEmpty() && adoptPaid(dh_)) prompt_.inform(kFoundPaid);
  refresh();
  return true;
}

}  // namespace kelvo
