/*
 * Drives one bill window: it numbers and creates the header row, edits header fields and goods
 * lines, deletes lines or the whole bill, posts it and gathers print and label data. All of this
 * is steered by the kind's BillType declaration. header_ and lines_ mirror the database, and every
 * write goes through UnpostedBill, which refuses once the bill is posted in the database. After a
 * refusal, refuseStale re-reads the bill through the browser's header query. Entering a line is a
 * two-step exchange: prepareAdd or prepareEdit fills the dialog's input and pendingExtra_, and
 * saveLine then binds those values into the kind's insert or update statement.
 */
#include "bills/BillLogic.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include "masterdata/ChainRole.h"
#include "bills/BillRegistry.h"
#include "bills/PurchaseReceipt.h"
#include "bills/UnpostedBill.h"
#include "foundation/Db.h"
#include "foundation/NumberText.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"

namespace kelvo {

namespace {

// A missing key yields an empty string, so absent header columns load as blank fields.
QString text(const QVariantMap& m, const char* key) { return m.value(QString::fromLatin1(key)).toString(); }

// Accepts only "1", "true" or "t" after trimming and lower-casing; null, "0", "false", "yes" and
// any other text count as off.
bool flagOn(const QVariant& v) {
  const QString s = v.toString().trimmed().toLower();
  return s == u"1" || s == u"true" || s == u"t";
}

}  // namespace

BillLogic::BillLogic(const BillType& type, Session& session, Prompt& prompt)
    : type_(type), session_(session), prompt_(prompt) {}

Db& BillLogic::db() { return session_.db(); }

// The state follows the number alone: a cleared header has no bill. The posted flag is consulted
// only when a number exists.
BillLogic::State BillLogic::state() const {
  if (header_.dh.isEmpty()) return State::NoBill;
  return header_.posted ? State::Posted : State::Unposted;
}

QString BillLogic::lineCode(int row) const {
  // Out-of-range rows, including -1 for "no current line", give an empty code; callers treat that
  // as "no line".
  if (row < 0 || row >= lines_.rowCount()) return {};
  return lines_.value(row, QStringLiteral("bm")).toString();
}

QDate BillLogic::dateFor(bool byLoginDate) const {
  return byLoginDate ? session_.workDate() : session_.clock().now().date();
}

QDateTime BillLogic::stamp() const {
  const QDateTime now = session_.clock().now();
  // Milliseconds are dropped, so two stamps within one second compare equal.
  return QDateTime(dateFor(type_.stampedByLoginDate), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

QString BillLogic::nextNumber() const {
  // One machine creating two bills in one second would repeat the number: the next free
  // second keeps the form of the number and its uniqueness.
  // Header tables that share one line table share the numbers too: a number is free only
  // when no header of any of them holds it.
  const QDate day = dateFor(type_.numberedByLoginDate);
  // Starting at the current second: if the number for 09:15:07 is held in any table, 09:15:08 is
  // tried next, and so on.
  QTime t = session_.clock().now().time();
  QStringList tables = type_.numberTables;
  // The kind's own header table is always probed, even when its number table list omits it.
  if (!tables.contains(type_.headerTable)) tables.prepend(type_.headerTable);
  QStringList probes;
  for (const QString& table : tables) probes << QStringLiteral("SELECT dh FROM %1 WHERE dh = :dh").arg(table);
  Db& d = session_.db();
  // At most one full day of seconds is tried; addSecs wraps past midnight while the date part
  // stays fixed, so every second of the day is a candidate once.
  for (int i = 0; i < 86400; ++i, t = t.addSecs(1)) {
    // Date, machine number and time of day are concatenated without separators; the machine number
    // keeps numbers from different machines apart.
    const QString dh = day.toString(QStringLiteral("yyyyMMdd")) + session_.MachineNo + t.toString(QStringLiteral("HHmmss"));
    bool taken = false;
    // Short-circuit: once one table holds the number, the remaining probes are skipped.
    for (const QString& probe : probes) taken = taken || d.first(probe, {{"dh", dh}}).has_value();
    if (!taken) return dh;
  }
  // Reached only when all 86400 seconds of the day are taken.
  throw DbError(QStringLiteral("no free bill number"));
}

void BillLogic::clearHeader() {
  // Resets every piece of per-bill state, so a later load or newBill cannot inherit the previous
  // bill's lines, pending values or edit flag.
  header_ = BillHeader{};
  lines_ = RowSet{};
  currentLine_ = -1;
  pendingExtra_.clear();
  editing_ = false;
}

bool BillLogic::newBill() { return newBill(BillHeader{}); }

bool BillLogic::newBill(BillHeader preset) {
  // The previous bill is dropped even when the chain check below then refuses the new one.
  clearHeader();
  // Price bills and promotions are master data: a chain shop's come from the head office.
  if (chain::downTables().contains(type_.headerTable, Qt::CaseInsensitive) &&
      chain::masterDataReadOnly(db())) {
    prompt_.inform(chain::kKeptByHeadOffice);
    return false;
  }
  try {
    // Two windows of this machine may take the same free second at once: the header's key
    // refuses the second one, which then takes the next second.
    for (int attempt = 0;; ++attempt) {
      // A fresh number each attempt: nextNumber re-probes, so a second taken by another window is
      // skipped.
      const QString dh = nextNumber();
      // inure starts at 0, so the new header is unposted from its first row.
      QStringList columns{QStringLiteral("dh"), QStringLiteral("createid"), QStringLiteral("ctime"), QStringLiteral("inure")};
      Params params{{"dh", dh}, {"createid", session_.CurrentUserId}, {"ctime", stamp()}, {"inure", 0}};
      if (!type_.identify.isEmpty()) {
        columns << QStringLiteral("identify");
        params << qMakePair(QStringLiteral("identify"), QVariant(type_.identify));
      }
      // Columns the kind needs initialised to zero in the new header.
      for (const QString& c : type_.zeroColumns) {
        columns << c;
        params << qMakePair(c, QVariant(0));
      }
      // Column names from the declaration only; the preset gives values.
      if (!type_.warehouses.column.isEmpty() && !preset.ckid.isEmpty()) {
        columns << type_.warehouses.column;
        params << qMakePair(type_.warehouses.column, QVariant(preset.ckid));
      }
      // Only declared extras are written, taking their values from the preset; any extra key the
      // preset holds beyond the declaration is ignored.
      for (const QString& c : type_.headerExtras)
        if (preset.extras.contains(c)) {
          columns << c;
          params << qMakePair(c, preset.extras.value(c));
        }
      QStringList names;
      // Every column gets a named placeholder of the same name, so the columns and the Params
      // pairs line up by name, not by position.
      for (const QString& c : columns) names << QLatin1Char(':') + c;
      try {
        db().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(type_.headerTable, columns.join(u','), names.join(u',')),
                  params);
      } catch (const DbError&) {
        // A retry only when the failure was a collision: the number now exists in the header
        // table. The first three failures retry and the fourth is rethrown, so there are at most
        // four inserts. A failure for any other reason is rethrown at once.
        if (attempt < 3 && db().first(QStringLiteral("SELECT dh FROM %1 WHERE dh = :dh").arg(type_.headerTable), {{"dh", dh}}))
          continue;
        throw;
      }
      // header_.dh is set only after the insert succeeded, so a failed attempt never leaves a
      // number on the window.
      header_.dh = dh;
      break;
    }
    header_.createId = session_.CurrentUserId;
    header_.createName = session_.CurrentUserName;
    if (!type_.warehouses.column.isEmpty() && !preset.ckid.isEmpty()) {
      header_.ckid = preset.ckid;
      header_.ckname = preset.ckname;
    }
    for (const QString& c : type_.headerExtras)
      if (preset.extras.contains(c)) header_.extras.insert(c, preset.extras.value(c));
    // Loads the (empty) lines and sets currentLine_ to -1.
    reloadLines();
    return true;
  } catch (const DbError&) {
    // Without its header row the number would collect lines that belong to no bill.
    clearHeader();
    prompt_.inform(QStringLiteral("新增单失败"));
    return false;
  }
}

bool BillLogic::canChooseWarehouse() {
  // Trimmed, unlike the other guards that test dh; the effect is the same for the numbers
  // nextNumber forms.
  if (header_.dh.trimmed().isEmpty()) {
    prompt_.inform(QStringLiteral("请先新增单"));
    return false;
  }
  return true;
}

bool BillLogic::setWarehouse(const PickedCode& ck) {
  const BillWarehouses& w = type_.warehouses;
  if (header_.dh.isEmpty() || w.column.isEmpty()) return false;
  // With a second warehouse, choosing the one already on the other side clears this side on the
  // window only; nothing is written to the database.
  if (!w.second.isEmpty() && !ck.code.isEmpty() && ck.code == header_.secondCkid) {
    header_.ckid.clear();
    header_.ckname.clear();
    prompt_.inform(w.sameRefusal);
    return false;
  }
  ColumnValues lines;
  // Kinds whose lines carry the warehouse get every line moved to it in the same guarded write.
  if (w.onLines) lines << qMakePair(QStringLiteral("ckid"), QVariant(ck.code));
  // A false return means the bill is no longer unposted in the database; refuseStale re-reads it
  // and returns false.
  if (!unposted().setHeader({qMakePair(w.column, QVariant(ck.code))}, lines)) return refuseStale(type_.texts.postedNoEdit);
  // The window follows the choice only after the database accepted it.
  header_.ckid = ck.code;
  header_.ckname = ck.name;
  return true;
}

bool BillLogic::setSecondWarehouse(const PickedCode& ck) {
  const BillWarehouses& w = type_.warehouses;
  if (header_.dh.isEmpty() || w.second.isEmpty()) return false;
  // Mirrors setWarehouse: the same code on both sides clears the second side locally and refuses.
  if (!ck.code.isEmpty() && ck.code == header_.ckid) {
    header_.secondCkid.clear();
    header_.secondCkname.clear();
    prompt_.inform(w.sameRefusal);
    return false;
  }
  if (!unposted().setHeader({qMakePair(w.second, QVariant(ck.code))})) return refuseStale(type_.texts.postedNoEdit);
  header_.secondCkid = ck.code;
  header_.secondCkname = ck.name;
  return true;
}

bool BillLogic::canChoosePartner() {
  if (header_.dh.isEmpty()) {
    prompt_.inform(QStringLiteral("请先开单"));
    return false;
  }
  return true;
}

bool BillLogic::setPartner(const PickedCode& partner) {
  if (header_.dh.isEmpty() || type_.partner == BillPartner::None) return false;
  // partnerColumn() maps the kind's partner (vendor or client) to its header column.
  if (!unposted().setHeader({qMakePair(type_.partnerColumn(), QVariant(partner.code))}))
    return refuseStale(type_.texts.postedNoEdit);
  header_.partnerId = partner.code;
  header_.partnerName = partner.name;
  return true;
}

bool BillLogic::setRemark(const QString& text) {
  // A posted header refuses locally without a message; a bill posted only in the database is
  // caught by the guarded write instead.
  if (header_.dh.isEmpty() || header_.posted) return false;
  // The remark is stored trimmed, and the window shows the trimmed text.
  const QString bz = text.trimmed();
  if (!unposted().setHeader({qMakePair(QStringLiteral("bz"), QVariant(bz))})) return refuseStale(type_.texts.postedNoEdit);
  header_.bz = bz;
  return true;
}

bool BillLogic::setHeaderExtra(const QString& column, const QVariant& value) {
  // Only a column the kind declares: the name comes from the declaration, never the caller.
  const qsizetype i = type_.headerExtras.indexOf(column);
  if (i < 0 || header_.dh.isEmpty() || header_.posted) return false;
  const QString& c = type_.headerExtras.at(i);
  if (!unposted().setHeader({qMakePair(c, value)})) return refuseStale(type_.texts.postedNoEdit);
  header_.extras.insert(c, value);
  return true;
}

bool BillLogic::entryOpensPicker(const QString& entry) const {
  // True only for a blank entry on an unposted bill of a kind declared to open the picker;
  // prepareAdd itself returns nothing for blank text.
  return entry.trimmed().isEmpty() && state() == State::Unposted && type_.entry.empty == BillEntry::Empty::OpenPicker;
}

std::optional<GoodsLineInput> BillLogic::prepareAdd(const QString& entry) {
  // Each new entry starts a fresh line: the edit flag and the values of a previous look-up are
  // dropped first, even when the entry is then refused.
  editing_ = false;
  pendingExtra_.clear();
  if (entry.trimmed().isEmpty() || state() != State::Unposted) return std::nullopt;
  const BillEntry& e = type_.entry;
  // Kinds that need a warehouse before goods refuse until one is chosen.
  if (!type_.warehouses.chooseFirst.isEmpty() && header_.ckid.trimmed().isEmpty()) {
    prompt_.inform(type_.warehouses.chooseFirst);
    return std::nullopt;
  }
  if (e.refusal) {
    // The kind's own refusal, checked against the database and header before any look-up.
    if (const QString refusal = e.refusal(db(), header_); !refusal.isEmpty()) {
      prompt_.inform(refusal);
      return std::nullopt;
    }
  }
  // The entry is matched as either the goods code or the barcode, but only among lines of this
  // bill.
  const auto duplicate = db().first(
      QStringLiteral("SELECT cd.bm FROM %1 cd LEFT OUTER JOIN spzl ON cd.bm = spzl.bm "
                     "WHERE (spzl.bm = :bm OR spzl.tm = :tm) AND cd.dh = :dh")
          .arg(type_.lineTable),
      {{"bm", entry}, {"tm", entry}, {"dh", header_.dh}});
  if (duplicate) {
    // Every duplicate text is shown, one message each, before the kind's rule is applied.
    for (const QString& text : e.duplicateTexts) prompt_.inform(text);
    if (e.duplicate == BillEntry::Duplicate::Refuse) return std::nullopt;
    // The existing line: by code, else by barcode.
    const QString bm = duplicate->value(0).toString();
    int row = -1;
    // Case-insensitive search of the loaded lines; a duplicate present in the database but missing
    // from lines_ returns nothing without editing.
    for (int r = 0; r < lines_.rowCount() && row < 0; ++r)
      if (lineCode(r).compare(bm, Qt::CaseInsensitive) == 0) row = r;
    if (row < 0) return std::nullopt;
    currentLine_ = row;
    // The existing line becomes current, but no dialog opens.
    if (e.duplicate == BillEntry::Duplicate::RefuseThenLocate) return std::nullopt;
    auto in = prepareEdit(row);
    // editing_ makes the following saveLine update this line instead of inserting a new one.
    editing_ = in.has_value();
    return in;
  }
  std::optional<QSqlRecord> goods;
  // A kind's own look-up: each of :bm, :tm, :bm2 and :tm2 that the statement names is bound to the
  // entry, and the rest are left unbound.
  if (!e.lookup.isEmpty()) {
    Params p;
    for (const char* name : {"bm", "tm", "bm2", "tm2"})
      if (e.lookup.contains(QLatin1Char(':') + QLatin1String(name))) p << qMakePair(QString::fromLatin1(name), QVariant(entry));
    goods = db().first(e.lookup, p);
  } else {
    // The code first, then the barcode: the first row found.
    goods = db().first(QStringLiteral("SELECT * FROM spzl WHERE bm = :bm"), {{"bm", entry}});
    // Barcodes may repeat across goods; the lowest code among them wins.
    if (!goods) goods = db().first(QStringLiteral("SELECT * FROM spzl WHERE tm = :tm ORDER BY bm LIMIT 1"), {{"tm", entry}});
  }
  if (!goods) {
    // At the till the not-found text stands alone; elsewhere the entry is appended to it.
    if (!e.notFound.isEmpty()) prompt_.inform(atTill_ ? e.notFound : e.notFound + entry);
    return std::nullopt;
  }
  // Refusals run only when the kind declares their text, so a kind without one accepts bundled or
  // stopped goods.
  if (!e.bundleRefusal.isEmpty() && flagOn(goods->value(QStringLiteral("db")))) {
    prompt_.inform(e.bundleRefusal);
    return std::nullopt;
  }
  if (!e.stoppedRefusal.isEmpty() && flagOn(goods->value(QStringLiteral("stoped")))) {
    prompt_.inform(e.stoppedRefusal);
    return std::nullopt;
  }
  // A chain shop's goods row carries the head office's latest purchase price; the shop's own
  // is on the receipt it posted last.
  if (goods->contains(QStringLiteral("jj")) && chain::masterDataReadOnly(db()))
    if (const auto own = lastReceivedPrice(db(), goods->value(QStringLiteral("bm")).toString()))
      goods->setValue(QStringLiteral("jj"), *own);
  // The dialog's defaults come from the goods row, with jj possibly replaced by the shop's own
  // price above.
  GoodsLineInput in;
  in.bm = goods->value(QStringLiteral("bm")).toString();
  in.tm = goods->value(QStringLiteral("tm")).toString();
  in.pm = goods->value(QStringLiteral("pm")).toString();
  in.dw = goods->value(QStringLiteral("dw")).toString();
  in.guige = goods->value(QStringLiteral("guige")).toString();
  in.jj = Money::fromVariant(goods->value(QStringLiteral("jj")));
  in.sj = Money::fromVariant(goods->value(QStringLiteral("sj")));
  in.moreHint = type_.dialog.moreHint;
  in.options = type_.dialog;
  // The kind's fill hook may change the input and add extra values; those extras are what
  // lineParams binds later.
  if (e.fill) e.fill(db(), header_, *goods, in);
  pendingExtra_ = in.extra;
  return in;
}

std::optional<Params> BillLogic::lineParams(const QString& sql, const GoodsLine& line) {
  // Starts from the look-up's and dialog's extra values; the standard names inserted next override
  // any extra of the same name.
  LineValues v = pendingExtra_;
  v.insert(QStringLiteral("dh"), header_.dh);
  v.insert(QStringLiteral("bm"), line.bm);
  // Amounts go through db().money so they are bound in the database's money form.
  v.insert(QStringLiteral("jj"), db().money(line.jj));
  v.insert(QStringLiteral("sl"), db().money(line.sl));
  v.insert(QStringLiteral("sj"), db().money(line.sj));
  v.insert(QStringLiteral("xj"), db().money(line.xj));
  v.insert(QStringLiteral("ckid"), header_.ckid);
  // The kind's refusal is checked again at save time, because the header may have changed since
  // prepareAdd.
  if (type_.entry.refusal) {
    if (const QString refusal = type_.entry.refusal(db(), header_); !refusal.isEmpty()) {
      prompt_.inform(refusal);
      return std::nullopt;
    }
  }
  if (type_.lineValues) {
    // The kind's hook may add or change values in v, or refuse with a text.
    const QString refusal = type_.lineValues(db(), header_, line, v);
    if (!refusal.isEmpty()) {
      prompt_.inform(refusal);
      return std::nullopt;
    }
  }
  static const QRegularExpression placeholder(QStringLiteral(":(\\w+)"));
  Params p;
  QStringList bound;
  // Example: for "INSERT ... VALUES (:dh,:bm,:sl,:newsj)" with v lacking newsj, the result binds
  // dh, bm and sl once each and leaves :newsj to the statement.
  for (auto m = placeholder.globalMatch(sql); m.hasNext();) {
    const QString name = m.next().captured(1);
    // Only the names the statement uses, each once; one it uses but nobody supplies is an
    // error of the declaration, left to the statement to report.
    if (bound.contains(name) || !v.contains(name)) continue;
    bound << name;
    p << qMakePair(name, v.value(name));
  }
  return p;
}

// A fresh guard object per write, bound to the current number; with an empty number it is built on
// an empty dh.
UnpostedBill BillLogic::unposted() { return UnpostedBill(db(), type_, header_.dh); }

bool BillLogic::refuseStale(const QString& refusal) {
  // Before the message, so the window already shows the posted or vanished bill when the refusal
  // appears.
  reloadFromDatabase();
  prompt_.inform(refusal);
  return false;
}

void BillLogic::reloadFromDatabase() {
  // Posted (or deleted) by another window or machine: the bill as the database holds it
  // now, as "浏览" would show it.
  const RowSet rows =
      BillBrowserLogic::refresh(db(), type_.browserKind(), QDate(1900, 1, 1), QDate(9999, 12, 31), header_.dh);
  if (rows.rowCount() > 0) {
    load(BillBrowserLogic::billAt(rows, 0));
  } else {
    // No row: the bill was deleted elsewhere, or the kind has no header query, so the window shows
    // no bill.
    clearHeader();
  }
}

bool BillLogic::addLine(const GoodsLine& line) {
  if (state() != State::Unposted) return false;
  // A kind's refusal leaves the database untouched and returns false without reloading.
  const auto params = lineParams(type_.lineInsert, line);
  if (!params) return false;
  if (!unposted().runLineStatement(type_.lineInsert, *params)) return refuseStale(type_.texts.postedNoEdit);
  // Reloading moves the current line to the first or last row, as the kind declares.
  reloadLines();
  return true;
}

std::optional<GoodsLineInput> BillLogic::prepareEdit(int row) {
  const QString bm = lineCode(row);
  // Decides the order of the two refusals: with it set, a posted bill with no line chosen shows
  // the posted text instead of the no-line text.
  const bool postedFirst = type_.texts.postedBeforeNoLine;
  if (postedFirst && header_.posted) {
    prompt_.inform(type_.texts.postedNoEdit);
    return std::nullopt;
  }
  if (bm.isEmpty()) {
    prompt_.inform(type_.texts.noLineEdit);
    return std::nullopt;
  }
  if (header_.posted) {
    prompt_.inform(type_.texts.postedNoEdit);
    return std::nullopt;
  }
  GoodsLineInput in;
  auto v = [&](const char* c) { return lines_.value(row, QString::fromLatin1(c)); };
  in.bm = bm;
  in.tm = v("tm").toString();
  in.pm = v("pm").toString();
  in.dw = v("dw").toString();
  in.guige = v("guige").toString();
  // Quantity and price come from the kind's own columns, since line tables name them differently.
  in.sl = Money::fromVariant(lines_.value(row, type_.editQuantityColumn));
  in.jj = Money::fromVariant(lines_.value(row, type_.editPriceColumn));
  if (!type_.editPurchaseColumn.isEmpty()) in.purchasePrice = Money::fromVariant(lines_.value(row, type_.editPurchaseColumn));
  in.xj = Money::fromVariant(v("xj"));
  in.sj = Money::fromVariant(v("sj"));
  in.moreHint = type_.dialog.moreHint;
  in.options = type_.dialog;
  // Editing starts without look-up extras; only values added by addLineValues reach the update.
  pendingExtra_.clear();
  return in;
}

bool BillLogic::saveLine(const GoodsLine& line) {
  // The flag is consumed before saving, so a refused save is not retried as an update by the next
  // OK.
  const bool editing = editing_;
  editing_ = false;
  return editing ? updateLine(line) : addLine(line);
}

bool BillLogic::updateLine(const GoodsLine& line) {
  if (state() != State::Unposted) return false;
  const auto params = lineParams(type_.lineUpdate, line);
  if (!params) return false;
  if (!unposted().runLineStatement(type_.lineUpdate, *params)) return refuseStale(type_.texts.postedNoEdit);
  reloadLines();
  return true;
}

bool BillLogic::deleteLine(int row) {
  // The posted check comes first, so a posted bill refuses even when no line is chosen.
  if (header_.posted) {
    prompt_.inform(type_.texts.postedNoDelete);
    return false;
  }
  const QString bm = lineCode(row);
  if (header_.dh.isEmpty() || bm.isEmpty()) {
    // Kinds without a no-line text refuse silently.
    if (!type_.texts.noLineDelete.isEmpty()) prompt_.inform(type_.texts.noLineDelete);
    return false;
  }
  if (!prompt_.confirm(QStringLiteral("你确定要删除这个商品吗？"))) return false;
  // deleteLines(bm) removes this code's lines from the bill; false means posted meanwhile.
  if (!unposted().deleteLines(bm)) return refuseStale(type_.texts.postedNoDelete);
  reloadLines();
  return true;
}

bool BillLogic::deleteAllLines() {
  if (header_.posted) {
    prompt_.inform(type_.texts.postedNoDelete);
    return false;
  }
  // An empty line list refuses only for kinds that have a no-line text; other kinds still ask the
  // question and run the delete.
  if (header_.dh.isEmpty() || (lines_.isEmpty() && !type_.texts.noLineDelete.isEmpty())) {
    if (!type_.texts.noLineDelete.isEmpty()) prompt_.inform(type_.texts.noLineDelete);
    return false;
  }
  if (!prompt_.confirm(QStringLiteral("你确定要删除全部商品吗？"))) return false;
  if (!unposted().deleteLines()) return refuseStale(type_.texts.postedNoDelete);
  reloadLines();
  return true;
}

bool BillLogic::deleteBill() {
  if (header_.dh.isEmpty()) {
    prompt_.inform(QStringLiteral("没有单据可删除"));
    return false;
  }
  if (header_.posted) {
    prompt_.inform(QStringLiteral("不能删除已生效的单据"));
    return false;
  }
  if (!prompt_.confirm(type_.texts.deleteQuestion)) return false;
  try {
    // Another window may have posted the bill meanwhile: a posted bill is never deleted.
    if (!unposted().deleteBill()) return refuseStale(type_.texts.deleteFailed);
  } catch (const DbError&) {
    prompt_.inform(type_.texts.deleteFailed);
    return false;
  }
  // Cleared only after the database delete succeeded.
  clearHeader();
  prompt_.inform(QStringLiteral("单据删除成功"));
  return true;
}

void BillLogic::load(const PickedBill& bill) {
  const QVariantMap& h = bill.header;
  // Starts from an empty header so nothing of the previous bill survives; lines are reloaded at
  // the end.
  header_ = BillHeader{};
  header_.dh = bill.dh;
  header_.bz = text(h, "bz");
  if (!type_.warehouses.column.isEmpty()) {
    // The row's keys are the lower-cased or fixed names the browser query returns; the warehouse
    // id sits under the kind's column name.
    header_.ckid = text(h, type_.warehouses.column.toLatin1().constData());
    header_.ckname = text(h, "ckname");
  }
  if (!type_.warehouses.second.isEmpty()) {
    header_.secondCkid = text(h, type_.warehouses.second.toLatin1().constData());
    header_.secondCkname = text(h, "djckname");
  }
  // Extras are read under their lower-cased names; a missing one is stored as an invalid QVariant.
  for (const QString& c : type_.headerExtras) header_.extras.insert(c, h.value(c.toLower()));
  header_.createId = text(h, "createid");
  header_.createName = text(h, "createname");
  header_.inureId = text(h, "inureid");
  header_.inureName = text(h, "inureman");
  if (type_.partner == BillPartner::Vendor) {
    header_.partnerId = text(h, "vid");
    header_.partnerName = text(h, "vname");
  } else if (type_.partner == BillPartner::Client) {
    header_.partnerId = text(h, "cid");
    header_.partnerName = text(h, "cname");
  }
  // Posted is taken from the row's inure flag through flagOn, so 1, true and t all count.
  header_.posted = flagOn(h.value(QStringLiteral("inure")));
  reloadLines();
}

bool BillLogic::readHeader(const QString& dh) {
  // After a refused posting: show the bill as the database holds it now.
  const auto r = db().first(QStringLiteral("SELECT h.inure, h.inureid, u.username FROM %1 h "
                                           "LEFT OUTER JOIN usertable u ON h.inureid = u.userid WHERE h.dh = :dh")
                                .arg(type_.headerTable),
                            {{"dh", dh}});
  // No row: the bill is gone, and header_ is left unchanged.
  if (!r) return false;
  header_.posted = flagOn(r->value(0));
  // LEFT JOIN: a poster missing from usertable gives an empty name.
  header_.inureId = r->value(1).toString();
  header_.inureName = r->value(2).toString();
  return true;
}

QString BillLogic::postingRefusal() {
  using W = BillCheck::What;
  // The kind's checks run in declared order and the first refusal wins, so the order picks the
  // message shown.
  for (const BillCheck& c : type_.checks) {
    bool refused = false;
    switch (c.what) {
      case W::Posted: refused = header_.posted; break;
      case W::NoBill: refused = header_.dh.trimmed().isEmpty(); break;
      case W::Warehouse: refused = header_.ckid.trimmed().isEmpty(); break;
      case W::SecondWarehouse: refused = header_.secondCkid.trimmed().isEmpty(); break;
      case W::Partner: refused = header_.partnerId.trimmed().isEmpty(); break;
      case W::Lines:
        // Counted in the database, not in lines_, so lines added by another window count too.
        refused = db().scalar(QStringLiteral("SELECT COUNT(bm) AS count_bm FROM %1 WHERE dh = :dh").arg(type_.lineTable),
                              {{"dh", header_.dh}})
                      .toInt() == 0;
        break;
      // A Custom check without a callback never refuses.
      case W::Custom: refused = c.refuses && c.refuses(db(), header_); break;
    }
    if (refused) return c.text;
  }
  // Whatever the kind's list says, nothing is posted twice or without a bill.
  if (header_.posted) return type_.texts.alreadyPosted;
  if (header_.dh.isEmpty()) return QStringLiteral("没有单据可生效");
  return {};
}

void BillLogic::readPostingHeader(BillHeader& h) {
  // Inside the posting transaction: the warehouses and partner as the database holds them,
  // whatever this window showed; lines entered before the warehouse was chosen follow it.
  QStringList cols;
  const BillWarehouses& w = type_.warehouses;
  if (!w.column.isEmpty()) cols << w.column;
  if (!w.second.isEmpty()) cols << w.second;
  if (type_.partner != BillPartner::None) cols << type_.partnerColumn();
  // No warehouse and no partner column: nothing to read or propagate.
  if (cols.isEmpty()) return;
  const auto r = db().first(QStringLiteral("SELECT %1 FROM %2 WHERE dh = :dh").arg(cols.join(u','), type_.headerTable),
                            {{"dh", h.dh}});
  if (!r) return;
  // Values are read by position in the order the columns were appended above, so both sequences
  // must stay in step.
  int i = 0;
  if (!w.column.isEmpty()) h.ckid = r->value(i++).toString();
  if (!w.second.isEmpty()) h.secondCkid = r->value(i++).toString();
  if (type_.partner != BillPartner::None) h.partnerId = r->value(i++).toString();
  // Lines entered before the warehouse was chosen, or with another one, get the header's
  // warehouse; ckid2 repeats the value under a second name.
  if (w.onLines && !w.column.isEmpty())
    db().exec(QStringLiteral("UPDATE %1 SET ckid = :ckid WHERE dh = :dh AND (ckid IS NULL OR ckid <> :ckid2)")
                  .arg(type_.lineTable),
              {{"ckid", h.ckid}, {"dh", h.dh}, {"ckid2", h.ckid}});
}

bool BillLogic::post() {
  const QString refusal = postingRefusal();
  if (!refusal.isEmpty()) {
    prompt_.inform(refusal);
    return false;
  }
  // An empty question skips the confirmation.
  if (!type_.texts.postQuestion.isEmpty() && !prompt_.confirm(type_.texts.postQuestion)) return false;
  if (!type_.post) {
    // A kind without posting effects is never marked posted.
    prompt_.inform(type_.texts.postFailed);
    return false;
  }

  bool postedElsewhere = false;
  try {
    // Everything up to commit is one transaction; any throw leaves it uncommitted.
    Transaction t(db());
    // The database decides whether the bill is still unposted: two windows or two
    // machines can never post one bill twice.
    if (!unposted().markPosted(
            session_, {qMakePair(QStringLiteral("inureid"), QVariant(session_.CurrentUserId)),
                       qMakePair(QStringLiteral("inuretime"), QVariant(stamp()))})) {
      postedElsewhere = true;
      // Thrown to leave the transaction; postedElsewhere lets the handler tell this case from
      // other database failures.
      throw DbError(QStringLiteral("bill %1 is posted already or gone").arg(header_.dh));
    }
    // A copy: the database's warehouses and partner feed the posting effects without overwriting
    // what the window shows.
    BillHeader current = header_;
    readPostingHeader(current);
    // The kind's effects, such as stock, may throw PostingRefused with a message of their own.
    type_.post(db(), current);
    t.commit();
  } catch (const PostingRefused& e) {
    prompt_.inform(e.text());
    return false;
  } catch (const DbError&) {
    // If the bill turns out not posted after all, for example deleted, the generic failure text is
    // shown.
    if (postedElsewhere) {
      readHeader(header_.dh);
      if (header_.posted) {
        prompt_.inform(type_.texts.alreadyPosted);
        reloadLines();
        return false;
      }
    }
    prompt_.inform(type_.texts.postFailed);
    return false;
  }
  // The window is marked posted only after commit.
  header_.posted = true;
  header_.inureId = session_.CurrentUserId;
  header_.inureName = session_.CurrentUserName;
  prompt_.inform(type_.texts.posted);
  return true;
}

void BillLogic::reloadLines() {
  if (header_.dh.isEmpty()) {
    lines_ = RowSet{};
    currentLine_ = -1;
    return;
  }
  lines_ = billLines(db(), type_, header_.dh);
  // Example: three lines give row 0 for kinds marked firstLineCurrent, else row 2; no lines give
  // -1.
  currentLine_ = lines_.isEmpty() ? -1 : type_.firstLineCurrent ? 0 : lines_.rowCount() - 1;
}

QString BillLogic::reportName(int format) const {
  // Any index outside the kind's report list, including negative ones, gives an empty name.
  return format >= 0 && format < type_.reports.size() ? type_.reports.at(format) : QString();
}

std::optional<report::ReportData> BillLogic::printData() {
  if (!lines_.isOpen() || lines_.isEmpty()) {
    prompt_.inform(kEmptyPrint);
    return std::nullopt;
  }
  report::ReportData data(lines_);
  try {
    // The header row is optional: no row leaves the master empty.
    if (const auto head = billPrintHeader(db(), type_.headerTable, header_.dh)) data.setMaster(*head);
  } catch (const DbError&) {
    // The header is decoration of the printout: the lines print without it.
  }
  if (!type_.totalColumn.isEmpty()) {
    // The total as the header holds it (written at posting: 0 before).
    const Money total = Money::fromVariant(data.master.value(type_.totalColumn.toLower()));
    data.setNamed(QStringLiteral("memo_rmb"), AmountInWords(total.toString(2)));
  }
  return data;
}

std::optional<RowSet> BillLogic::labelRows() {
  if (!lines_.isOpen() || lines_.isEmpty()) {
    prompt_.inform(kEmptyPrint);
    return std::nullopt;
  }
  // Kept in memory: no shared work table whose name two batches could both take. The
  // bill's goods are read once.
  QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM spzl WHERE bm IN (SELECT bm FROM %1 WHERE dh = :dh)").arg(type_.lineTable),
                          {{"dh", header_.dh}});
  // Goods rows are indexed by upper-cased code so lines match them case-insensitively.
  const RowSet goods = RowSet::fromQuery(q);
  QHash<QString, int> goodsRow;
  for (int r = 0; r < goods.rowCount(); ++r) goodsRow.insert(goods.value(r, QStringLiteral("bm")).toString().toUpper(), r);
  RowSet out(goods.columns(), {});
  for (int r = 0; r < lines_.rowCount(); ++r) {
    // Each line's quantity is rounded to a whole count: 2.4 gives two labels, and zero or a
    // negative quantity gives none.
    const qint64 copies = Money::fromVariant(lines_.value(r, QStringLiteral("sl"))).rounded(0).units() / Money::kScale;
    const auto g = goodsRow.constFind(lineCode(r).toUpper());
    // Lines whose goods are no longer in spzl print no labels.
    if (g == goodsRow.constEnd()) continue;
    for (qint64 i = 0; i < copies; ++i) out.append(goods.rows().at(*g));
  }
  // Every line may yield zero labels; then the same empty-print message as for no lines.
  if (!out.isOpen() || out.isEmpty()) {
    prompt_.inform(kEmptyPrint);
    return std::nullopt;
  }
  return out;
}

}  // namespace kelvo
