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

namespace salelogic {

// The sales on the screens of this program, which are not left over from a crash.
QSet<QString>& onScreens() {
  static QSet<QString> s;
  return s;
}

}  // namespace salelogic

using namespace salelogic;

namespace {

// The cost price a line records: the stock cost of the till's warehouse (any warehouse
// when it has no row), or the purchase price.
const char* kGoodsColumns =
    "SELECT spzl.bm, spzl.jj, spzl.sj, spzl.hyj, spzl.tj, spzl.db, "
    "(SELECT s.cbj FROM stock s WHERE s.bm = spzl.bm ORDER BY CASE WHEN s.ckid = :ckid THEN 0 ELSE 1 END "
    "LIMIT 1) AS cbj FROM spzl ";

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
