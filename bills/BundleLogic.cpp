/*
 * Drives the goods bundle window: a header in dabaomaster with component lines in dabaodetail,
 * created unposted (inure 0) and changed through UnpostedBill. When a write there returns false,
 * the bill is taken as saved elsewhere and refuseStale reloads it. Each line change reloads the
 * grid through billLines and then recomputes the header's retail, member and wholesale prices from
 * the lines. Saving checks the header and lines, then in one transaction claims the bill, adds a
 * bundle goods to spzl under a free code and stamps that code on the components, retrying when the
 * code clashes. savedBundles and components only read.
 */
#include "bills/BundleLogic.h"

#include "masterdata/ChainRole.h"
#include "bills/BillLogic.h"
#include "bills/BillRegistry.h"
#include "bills/Bundle.h"
#include "bills/UnpostedBill.h"
#include "foundation/Db.h"
#include "foundation/Pinyin.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"
#include "masterdata/Goods.h"

namespace kelvo {

namespace {

// A flag counts as set when it is non-null with a nonzero integer value, so null and 0 both read
// as off.
bool on(const QVariant& v) { return !v.isNull() && v.toInt() != 0; }

// True when any catalogue row already has this goods code.
bool codeTaken(Db& db, const QString& bm) {
  return db.first(QStringLiteral("SELECT bm FROM spzl WHERE bm = :bm"), {{"bm", bm}}).has_value();
}

// A free goods code: the catalogue's next code; where that one is taken (the largest code
// by text is shorter than others) the largest code of the taken one's length plus one, and
// so on. Throws DbError when none is found.
QString freeGoodsCode(Db& db) {
  QString code;
  try {
    code = nextGoodsCode(db);
  } catch (const DbError&) {
    code = QStringLiteral("100000");  // the largest code is not a number
  }
  // At most 1000 probes, each one jumping past the largest code of the current length.
  for (int i = 0; i < 1000; ++i) {
    if (!codeTaken(db, code)) return code;
    // Example: the first probe "100000" is taken and MAX(bm) among six-character codes is
    // "999999", so the next probe is 1000000 and the search moves on to seven-character codes.
    const QVariant same = db.scalar(QStringLiteral("SELECT MAX(bm) FROM spzl WHERE LENGTH(bm) = :n"), {{"n", code.size()}});
    bool ok = false;
    const qlonglong n = same.toString().toLongLong(&ok);
    // When the maximum does not parse, or prints shorter than its text (leading zeros such as
    // "000123"), the current code plus one is tried instead.
    code = QString::number(ok && QString::number(n).size() == code.size() ? n + 1 : code.toLongLong() + 1);
  }
  throw DbError(QStringLiteral("no free goods code"));
}

// Shared refusal for changes to a saved bill, also shown by refuseStale.
const QString kSavedNoChange = QStringLiteral("已生效的单据不能修改");

}  // namespace

// Session and prompt are held by reference and must outlive this object.
BundleLogic::BundleLogic(Session& session, Prompt& prompt) : session_(session), prompt_(prompt) {}

// Every query goes through the session's current connection.
Db& BundleLogic::db() { return session_.db(); }

// A row outside the grid gives an empty code, which the edit and delete paths treat as no line.
QString BundleLogic::lineCode(int row) const {
  return row >= 0 && row < lines_.rowCount() ? lines_.value(row, QStringLiteral("bm")).toString() : QString();
}

// Without a bill number the grid is emptied. Otherwise the bundle kind's line query fills lines_
// with the extended price columns that resetPrices sums.
void BundleLogic::reload() { lines_ = h_.dh.isEmpty() ? RowSet{} : billLines(db(), goodsBundle(), h_.dh); }

// Only the numbering of the shared BillLogic is used. Any DbError from numbering or the insert
// leaves the previous header untouched and reports the failure.
bool BundleLogic::newBill() {
  try {
    BillLogic numbers(goodsBundle(), session_, prompt_);
    const QString dh = numbers.nextNumber();
    const QDateTime now = session_.clock().now();
    db().exec(QStringLiteral("INSERT INTO dabaomaster (dh, createid, ctime, inure) VALUES (:dh, :createid, :ctime, :inure)"),
              {{"dh", dh}, {"createid", session_.CurrentUserId}, {"ctime", now}, {"inure", 0}});
    // The header is replaced only after the insert succeeded.
    h_ = Header{};
    h_.dh = dh;
    h_.createId = session_.CurrentUserId;
    h_.createName = session_.CurrentUserName;
    reload();
    return true;
  } catch (const DbError&) {
    prompt_.inform(QStringLiteral("新增单失败"));
    return false;
  }
}

// A blank barcode passes here, because save refuses it separately. Otherwise it is refused when it
// equals any goods barcode, goods code or extra barcode in ypdm: the same three ways prepareAdd
// matches an entry.
bool BundleLogic::barcodeFree(const QString& text) {
  const QString tm = text.trimmed();
  if (tm.isEmpty()) return true;
  const bool used = db().first(QStringLiteral("SELECT tm FROM spzl WHERE tm = :tm"), {{"tm", tm}}) ||
                    db().first(QStringLiteral("SELECT bm FROM spzl WHERE bm = :bm"), {{"bm", tm}}) ||
                    db().first(QStringLiteral("SELECT fztm FROM ypdm WHERE fztm = :fztm"), {{"fztm", tm}});
  if (!used) return true;
  prompt_.inform(QStringLiteral("此条码已经存在，不可使用"));
  return false;
}

// Setting the member price also overwrites the wholesale price with the same value.
void BundleLogic::setMemberPrice(Money hyj) {
  h_.hyj = hyj;
  h_.pfj = hyj;
}

// Checks only the local header: a bill must exist and be unsaved.
bool BundleLogic::canChooseCategory() {
  if (h_.dh.isEmpty()) {
    prompt_.inform(QStringLiteral("请先新增单"));
    return false;
  }
  if (h_.saved) {
    prompt_.inform(QStringLiteral("不能修改已生效的单据"));
    return false;
  }
  return true;
}

// A new guard object per call, bound to the current bill number.
UnpostedBill BundleLogic::unposted() { return UnpostedBill(db(), goodsBundle(), h_.dh); }

// Always returns false, so callers can return its result directly.
bool BundleLogic::refuseStale() {
  // Saved meanwhile on another window or machine: the bill as the database holds it now.
  load(h_.dh);
  prompt_.inform(kSavedNoChange);
  return false;
}

// The database write comes first; the local header changes only when it went through.
bool BundleLogic::setCategory(const PickedCode& lb) {
  if (!open()) return false;
  if (!unposted().setHeader({qMakePair(QStringLiteral("lbid"), QVariant(lb.code))})) return refuseStale();
  h_.lbid = lb.code;
  h_.lbname = lb.name;
  return true;
}

bool BundleLogic::setRemark(const QString& text) {
  if (!open()) return false;
  if (!unposted().setHeader({qMakePair(QStringLiteral("bz"), QVariant(text))})) return refuseStale();
  h_.bz = text;
  return true;
}

// True means refuse. With no bill, changes are refused silently; a saved bill is refused with the
// given text; an open unsaved bill returns false.
bool BundleLogic::refuseChange(const QString& text) {
  if (h_.dh.isEmpty()) return true;
  if (h_.saved) {
    prompt_.inform(text);
    return true;
  }
  return false;
}

std::optional<GoodsLineInput> BundleLogic::prepareAdd(const QString& entry) {
  const QString code = entry.trimmed();
  if (code.isEmpty() || refuseChange(kSavedNoChange)) return std::nullopt;
  // The entry may be a goods code, a barcode or an extra barcode. The ORDER BY prefers an exact
  // code, then a barcode, then an extra barcode, with the code breaking ties. The value is bound
  // once per placeholder name.
  const auto goods = db().first(
      QStringLiteral("SELECT spzl.bm, spzl.tm, spzl.pm, spzl.dw, spzl.guige, spzl.jj, spzl.sj, spzl.hyj, spzl.pfj, spzl.db "
                     "FROM spzl LEFT OUTER JOIN ypdm ON spzl.bm = ypdm.bm "
                     "WHERE spzl.bm = :bm OR spzl.tm = :tm OR ypdm.fztm = :fztm "
                     "ORDER BY CASE WHEN spzl.bm = :bm2 THEN 0 WHEN spzl.tm = :tm2 THEN 1 ELSE 2 END, spzl.bm"),
      {{"bm", code}, {"tm", code}, {"fztm", code}, {"bm2", code}, {"tm2", code}});
  if (!goods) {
    prompt_.inform(QStringLiteral("找不到相关的资料"));
    return std::nullopt;
  }
  // The duplicate test matches the same three ways, so another barcode of a goods already on the
  // bill is refused as well.
  if (db().first(QStringLiteral("SELECT d.bm FROM dabaodetail d LEFT OUTER JOIN spzl ON spzl.bm = d.bm "
                                "LEFT OUTER JOIN ypdm ON ypdm.bm = d.bm "
                                "WHERE (d.bm = :bm OR spzl.tm = :tm OR ypdm.fztm = :fztm) AND d.dh = :dh"),
                 {{"bm", code}, {"tm", code}, {"fztm", code}, {"dh", h_.dh}})) {
    prompt_.inform(QStringLiteral("此商品已存在"));
    return std::nullopt;
  }
  // The till and wholesale break a bundle down one level only: a bundle inside a bundle
  // would never leave stock.
  if (on(goods->value(QStringLiteral("db")))) {
    prompt_.inform(QStringLiteral("打包商品不能操作"));
    return std::nullopt;
  }
  GoodsLineInput in;
  in.bm = goods->value(QStringLiteral("bm")).toString();
  in.tm = goods->value(QStringLiteral("tm")).toString();
  in.pm = goods->value(QStringLiteral("pm")).toString();
  in.dw = goods->value(QStringLiteral("dw")).toString();
  in.guige = goods->value(QStringLiteral("guige")).toString();
  in.sj = Money::fromVariant(goods->value(QStringLiteral("sj")));
  // Price, amount and the extra boxes are hidden, leaving only the quantity to enter.
  in.options.price = GoodsLineDialog::Price::Hidden;
  in.options.amountHidden = true;
  in.options.moreHidden = true;
  return in;
}

bool BundleLogic::addLine(const GoodsLine& line) {
  if (refuseChange(kSavedNoChange)) return false;
  // The insert runs through UnpostedBill::write; a false result means the bill was saved
  // meanwhile, and nothing is inserted locally.
  if (!unposted().write([&] {
        db().exec(QStringLiteral("INSERT INTO dabaodetail (dh, bm, sl) VALUES (:dh, :bm, :sl)"),
                  {{"dh", h_.dh}, {"bm", line.bm}, {"sl", db().money(line.sl)}});
      }))
    return refuseStale();
  reload();
  // resetPrices reads lines_, so it must follow reload. The header prices are replaced by the new
  // sums, including any typed by hand.
  resetPrices();
  return true;
}

// Filled from the grid row rather than the catalogue. The goods code identifies the line for
// updateLine.
std::optional<GoodsLineInput> BundleLogic::prepareEdit(int row) {
  const QString bm = lineCode(row);
  if (bm.isEmpty()) {
    prompt_.inform(QStringLiteral("没有信息可修改"));
    return std::nullopt;
  }
  if (refuseChange(kSavedNoChange)) return std::nullopt;
  GoodsLineInput in;
  in.bm = bm;
  in.tm = lines_.value(row, QStringLiteral("tm")).toString();
  in.pm = lines_.value(row, QStringLiteral("pm")).toString();
  in.dw = lines_.value(row, QStringLiteral("dw")).toString();
  in.guige = lines_.value(row, QStringLiteral("guige")).toString();
  in.sj = Money::fromVariant(lines_.value(row, QStringLiteral("sj")));
  in.sl = Money::fromVariant(lines_.value(row, QStringLiteral("sl")));
  in.options.price = GoodsLineDialog::Price::Hidden;
  in.options.amountHidden = true;
  in.options.moreHidden = true;
  return in;
}

bool BundleLogic::updateLine(const GoodsLine& line) {
  if (refuseChange(kSavedNoChange)) return false;
  // The line is keyed by goods code, which prepareAdd keeps unique within a bill.
  if (!unposted().setLine(line.bm, {qMakePair(QStringLiteral("sl"), db().money(line.sl))})) return refuseStale();
  reload();
  resetPrices();
  return true;
}

bool BundleLogic::deleteLine(int row) {
  const QString bm = lineCode(row);
  // An empty row or a saved bill stops before any confirmation is asked.
  if (bm.isEmpty() || refuseChange(kSavedNoChange)) return false;
  if (!prompt_.confirm(QStringLiteral("你确定要删除这条记录吗"))) return false;
  if (!unposted().deleteLines(bm)) return refuseStale();
  reload();
  resetPrices();
  return true;
}

bool BundleLogic::deleteAllLines() {
  if (refuseChange(kSavedNoChange)) return false;
  if (!prompt_.confirm(QStringLiteral("你确定要删除所有已添加的商品吗"))) return false;
  // Without a code, deleteLines removes every component of the bill.
  if (!unposted().deleteLines()) return refuseStale();
  reload();
  resetPrices();
  return true;
}

// Example: lines of 2 × retail 5.00 and 1 × retail 3.00 give sjxj 10.00 and 3.00, so lsj becomes
// 13.00. The cost column jjxj is not summed.
void BundleLogic::resetPrices() {
  Money sj, hyj, pfj;
  for (int r = 0; r < lines_.rowCount(); ++r) {
    sj += Money::fromVariant(lines_.value(r, QStringLiteral("sjxj")));
    hyj += Money::fromVariant(lines_.value(r, QStringLiteral("hyjxj")));
    pfj += Money::fromVariant(lines_.value(r, QStringLiteral("pfjxj")));
  }
  h_.lsj = sj;
  h_.hyj = hyj;
  h_.pfj = pfj;
}

bool BundleLogic::save() {
  if (h_.saved) {
    prompt_.inform(QStringLiteral("此单已生效，不能再次生效"));
    return false;
  }
  if (h_.dh.isEmpty()) return false;
  const QString tm = h_.dbtm.trimmed();
  // The barcode must be unused by every other bundle bill, saved or not. On a clash the typed
  // barcode is cleared.
  if (db().first(QStringLiteral("SELECT dh FROM dabaomaster WHERE dbtm = :dbtm AND dh <> :dh"), {{"dbtm", tm}, {"dh", h_.dh}})) {
    prompt_.inform(QStringLiteral("此打包条码已存在"));
    h_.dbtm.clear();
    return false;
  }
  // Goods barcodes, codes and extra codes were checked when the box was left; they may
  // have changed since.
  if (!barcodeFree(tm)) {
    h_.dbtm.clear();
    return false;
  }
  // Checked in this order, and only the first empty field is reported.
  const QList<QPair<bool, QString>> empties{
      {tm.isEmpty(), QStringLiteral("打包条码不能为空")},
      {h_.dbmc.trimmed().isEmpty(), QStringLiteral("打包名称不能为空")},
      {h_.dbdw.trimmed().isEmpty(), QStringLiteral("打包单位不能为空")},
      {h_.lbid.trimmed().isEmpty(), QStringLiteral("类别编码不能为空")},
  };
  for (const auto& [empty, text] : empties)
    if (empty) {
      prompt_.inform(text);
      return false;
    }
  if (!db().first(QStringLiteral("SELECT bm FROM dabaodetail WHERE dh = :dh"), {{"dh", h_.dh}})) {
    prompt_.inform(QStringLiteral("内容为空，不能生效"));
    return false;
  }
  // Rechecks the components against the catalogue's current bundle flag, which may have been set
  // after a line was added.
  if (db().first(QStringLiteral("SELECT d.bm FROM dabaodetail d JOIN spzl s ON s.bm = d.bm WHERE d.dh = :dh AND s.db = 1"),
                 {{"dh", h_.dh}})) {
    prompt_.inform(QStringLiteral("打包商品不能操作"));
    return false;
  }
  // Each summed price must be nonzero, so components whose retail prices are all zero block
  // saving.
  const QList<QPair<Money, QString>> zeros{{h_.lsj, QStringLiteral("零售价不能为零")},
                                           {h_.hyj, QStringLiteral("会员价不能为零")},
                                           {h_.pfj, QStringLiteral("批发价不能为零")}};
  for (const auto& [price, text] : zeros)
    if (price == Money()) {
      prompt_.inform(text);
      return false;
    }

  const QDateTime now = session_.clock().now();
  const QString name = h_.dbmc.trimmed(), unit = h_.dbdw.trimmed();
  bool savedElsewhere = false;
  QString code;
  // A retry happens only when the chosen code turned out taken, for at most five attempts in all.
  for (int attempt = 1;; ++attempt) {
    try {
      // The claim, the new goods row and the components' code are written in this one transaction.
      Transaction t(db());
      chain::refuseMasterDataWrite(db());
      code = freeGoodsCode(db());
      // Saved once: another window showing the same bill finds it saved.
      const bool claimed =
          unposted().markPosted(session_, {{QStringLiteral("dbbm"), code},
                                           {QStringLiteral("dbtm"), tm},
                                           {QStringLiteral("dbmc"), name},
                                           {QStringLiteral("dbdw"), unit},
                                           {QStringLiteral("dblsj"), db().money(h_.lsj)},
                                           {QStringLiteral("dbhyj"), db().money(h_.hyj)},
                                           {QStringLiteral("dbpfj"), db().money(h_.pfj)},
                                           {QStringLiteral("tj"), h_.tj ? 1 : 0},
                                           {QStringLiteral("bz"), h_.bz},
                                           {QStringLiteral("inureid"), session_.CurrentUserId},
                                           {QStringLiteral("inuretime"), now}});
      // Throwing abandons the transaction. The flag makes the catch reload the bill instead of
      // retrying.
      if (!claimed) {
        savedElsewhere = true;
        throw DbError(QStringLiteral("bundle bill saved already or gone"));
      }
      // The bundle goods gets cost 0, is not stopped, and has db 1: the flag that prepareAdd and
      // the check above refuse as a component.
      db().exec(QStringLiteral("INSERT INTO spzl (bm, tm, pm, py, dw, jj, sj, hyj, pfj, lbid, tj, stoped, db, ctime, c_userid) "
                               "VALUES (:bm, :tm, :pm, :py, :dw, :jj, :sj, :hyj, :pfj, :lbid, :tj, :stoped, :db, :ctime, "
                               ":c_userid)"),
                {{"bm", code}, {"tm", tm}, {"pm", name}, {"py", PinyinCode(name).trimmed()}, {"dw", unit}, {"jj", 0},
                 {"sj", db().money(h_.lsj)}, {"hyj", db().money(h_.hyj)}, {"pfj", db().money(h_.pfj)}, {"lbid", h_.lbid},
                 {"tj", h_.tj ? 1 : 0}, {"stoped", 0}, {"db", 1}, {"ctime", now}, {"c_userid", session_.CurrentUserId}});
      // Ties every component of this bill to the new bundle goods code.
      db().exec(QStringLiteral("UPDATE dabaodetail SET dbbm = :dbbm WHERE dh = :dh"), {{"dbbm", code}, {"dh", h_.dh}});
      t.commit();
      break;
    } catch (const DbError&) {
      // Another machine took the code meanwhile: try the next free one.
      if (!savedElsewhere && attempt < 5 && !code.isEmpty() && codeTaken(db(), code)) continue;
      if (savedElsewhere) {
        load(h_.dh);
        prompt_.inform(QStringLiteral("此单已生效，不能再次生效"));
        return false;
      }
      prompt_.inform(QStringLiteral("保存失败"));
      return false;
    }
  }
  // The local header takes the saved values only after the commit.
  h_.dbbm = code;
  h_.dbtm = tm;
  h_.dbmc = name;
  h_.dbdw = unit;
  h_.saved = true;
  h_.inureId = session_.CurrentUserId;
  h_.inureName = session_.CurrentUserName;
  prompt_.inform(QStringLiteral("保存成功"));
  return true;
}

// The database receives trimmed text, while h_ keeps the text as typed until save trims it. The
// result of setHeader is not checked.
void BundleLogic::storeHeader() {
  if (!open()) return;
  // Saved meanwhile elsewhere: what was typed is left, the saved bill stays as it is.
  unposted().setHeader({{QStringLiteral("dbtm"), h_.dbtm.trimmed()},
                        {QStringLiteral("dbmc"), h_.dbmc.trimmed()},
                        {QStringLiteral("dbdw"), h_.dbdw.trimmed()},
                        {QStringLiteral("dblsj"), db().money(h_.lsj)},
                        {QStringLiteral("dbhyj"), db().money(h_.hyj)},
                        {QStringLiteral("dbpfj"), db().money(h_.pfj)},
                        {QStringLiteral("tj"), h_.tj ? 1 : 0},
                        {QStringLiteral("bz"), h_.bz}});
}

void BundleLogic::load(const QString& dh) {
  // Both user names come back under the same column name, so the row is read by position. The
  // select list and the order of next() calls must stay in step.
  const auto r = db().first(
      QStringLiteral("SELECT m.dh, m.createid, u1.username, m.inureid, u2.username, m.bz, m.dbtm, m.dbmc, m.dbdw, m.dblsj, "
                     "m.dbhyj, m.dbpfj, m.lbid, m.tj, m.inure, m.dbbm, l.lbname FROM dabaomaster m "
                     "LEFT OUTER JOIN usertable u1 ON u1.userid = m.createid "
                     "LEFT OUTER JOIN usertable u2 ON u2.userid = m.inureid "
                     "LEFT OUTER JOIN lbzl l ON l.lbid = m.lbid WHERE m.dh = :dh"),
      {{"dh", dh}});
  h_ = Header{};
  // An unknown bill number leaves an empty header and an empty grid.
  if (!r) {
    reload();
    return;
  }
  int i = 0;
  auto next = [&] { return r->value(i++); };
  h_.dh = next().toString();
  h_.createId = next().toString();
  h_.createName = next().toString();
  h_.inureId = next().toString();
  h_.inureName = next().toString();
  h_.bz = next().toString();
  h_.dbtm = next().toString();
  h_.dbmc = next().toString();
  h_.dbdw = next().toString();
  h_.lsj = Money::fromVariant(next());
  h_.hyj = Money::fromVariant(next());
  h_.pfj = Money::fromVariant(next());
  h_.lbid = next().toString();
  h_.tj = on(next());
  h_.saved = on(next());
  h_.dbbm = next().toString();
  h_.lbname = next().toString();
  reload();
}

bool BundleLogic::deleteBill() {
  if (h_.dh.isEmpty()) {
    prompt_.inform(QStringLiteral("没有单据可删除"));
    return false;
  }
  if (h_.saved) {
    prompt_.inform(QStringLiteral("不能删除已生效的单据"));
    return false;
  }
  // Confirmation comes only after the local empty and saved checks.
  if (!prompt_.confirm(QStringLiteral("你确定要删除这张进货单吗？"))) return false;
  try {
    // A bill saved meanwhile elsewhere keeps its components.
    if (!unposted().deleteBill()) throw DbError(QStringLiteral("bundle bill saved meanwhile"));
  } catch (const DbError&) {
    prompt_.inform(QStringLiteral("单据删除失败，请重新尝试"));
    load(h_.dh);
    return false;
  }
  h_ = Header{};
  reload();
  return true;
}

// Lists only saved bundles (inure 1), ordered by bill number. A blank barcode lists them all;
// otherwise the barcode is bound as a parameter and narrows the list.
RowSet BundleLogic::savedBundles(Db& db, const QString& barcode) {
  const QString tm = barcode.trimmed();
  QString sql = QStringLiteral(
      "SELECT d.dh, d.dbbm, s.tm, s.pm, s.dw, s.sj, s.hyj, s.pfj FROM dabaomaster d "
      "LEFT OUTER JOIN spzl s ON d.dbbm = s.bm WHERE d.inure = 1");
  Params p;
  if (!tm.isEmpty()) {
    sql += QStringLiteral(" AND d.dbtm = :dbtm");
    p << qMakePair(QStringLiteral("dbtm"), QVariant(tm));
  }
  QSqlQuery q = db.exec(sql + QStringLiteral(" ORDER BY d.dh"), p);
  return RowSet::fromQuery(q);
}

// Returns any bill's components, saved or not. Thanks to the left join, a code missing from spzl
// still yields its line, with null goods fields.
RowSet BundleLogic::components(Db& db, const QString& dh) {
  QSqlQuery q = db.exec(QStringLiteral("SELECT d.bm, d.sl, s.tm, s.pm, s.dw, s.guige, s.jj, s.sj, s.hyj, s.pfj "
                                       "FROM dabaodetail d LEFT OUTER JOIN spzl s ON d.bm = s.bm WHERE d.dh = :dh"),
                        {{"dh", dh}});
  return RowSet::fromQuery(q);
}

}  // namespace kelvo
