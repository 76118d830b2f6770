/*
 * Lists, searches and edits the goods in spzl. GoodsList opens the list either as a marked window
 * (shown_) or as pages read in code order (pages_); both are built from listColumns and from the
 * search bar's bound conditions. GoodsEditor loads a goods row into a GoodsForm, checks the
 * barcode, the check digit and the stock, and saves. Adding takes a new numeric code through
 * insertWithNewGoodsCode, which retries; updating runs in a transaction and writes audit records
 * for changes to the purchase price and the stopped flag. Both writes first refuse in a chain
 * shop.
 */
#include "masterdata/Goods.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <cmath>
#include "masterdata/ChainRole.h"

#include "foundation/Audit.h"
#include "foundation/Barcode.h"
#include "foundation/Dialect.h"
#include "foundation/LikePattern.h"
#include "foundation/Pinyin.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"

namespace kelvo {
namespace {

// A price for the journal: two decimals, up to four where the price has them.
QString priceText(double v) {
  // Four decimals, then trailing zeros are dropped while more than two decimals remain: 12.5 gives
  // "12.5000", then "12.500", then "12.50"; 3.1416 stays as it is.
  QString t = QString::number(v, 'f', 4);
  while (t.endsWith(u'0') && t.indexOf(u'.') < t.size() - 3) t.chop(1);
  return t;
}

// Compares at four decimal places after rounding, so float noise below a ten-thousandth does not
// count as a change.
bool samePrice(double a, double b) { return std::llround(a * 10000) == std::llround(b * 10000); }

// The list's columns, every one from the goods row: the last receipt date is kept there by
// the purchase postings.
QString listColumns(const Dialect& d) {
  // Each date goes through the dialect's text conversion, so every engine returns the same text
  // form.
  return QStringLiteral(
             "SELECT spzl.bm,spzl.tm,spzl.pm,spzl.py,spzl.dw,spzl.guige,spzl.jj,spzl.sj,spzl.hyj,spzl.pfj,"
             "spzl.lbid,spzl.tj,spzl.vid,spzl.stoped,spzl.dbtm,spzl.nokc,spzl.sz,spzl.szType,spzl.db,%1 AS ctime,"
             "spzl.c_userid,spzl.sx,spzl.xx,spzl.cx,%2 AS lut,spzl.luu,%3 AS LastJhDate,spzl.CG FROM spzl ")
      .arg(d.dateTimeAsText(QStringLiteral("spzl.ctime")), d.dateTimeAsText(QStringLiteral("spzl.lut")),
           d.dateTimeAsText(QStringLiteral("spzl.lastjhdate")));
}

const SearchBar& goodsSearchBar() {
  static const SearchBar bar({{QStringLiteral("所有"), {}},
                              {QStringLiteral("编码"), QStringLiteral("spzl.bm")},
                              {QStringLiteral("条码"), QStringLiteral("spzl.tm")},
                              {QStringLiteral("名称"), QStringLiteral("spzl.pm")},
                              {QStringLiteral("供应商编号"), QStringLiteral("spzl.vid")},
                              {QStringLiteral("类别编号"), QStringLiteral("spzl.lbid")}});
  return bar;
}

// The search bar as conditions on spzl: values bound, names and operators from the lists.
struct ListSearch {
  QStringList conditions;  // with the stopped filter
  Params params;
};

std::optional<ListSearch> listSearch(const Dialect& d, const GoodsQuery& q) {
  ListSearch s;
  // An unusable condition, operator or content gives nullopt, which makes open and find return
  // false; an inactive term adds no condition.
  const auto term = goodsSearchBar().parse(q.condition, q.op, q.content);
  if (!term) return std::nullopt;
  if (term->active()) {
    s.conditions << term->sql(d);
    s.params << term->params();
  }
  if (!q.includeStopped) s.conditions << QStringLiteral("spzl.stoped = 0");
  return s;
}

QString whereOf(const QStringList& conditions) {
  // The trailing space lets ORDER BY follow directly.
  return conditions.isEmpty() ? QString() : QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")) + u' ';
}

RowSet readRows(Db& db, const QString& sql, const Params& params) { return db.readAll(sql, params); }

// A page of the list in code order: up to maxRows goods after the code `after` (all that
// are left when maxRows is negative).
PagedRows::Page listPage(Db& db, const ListSearch& s, const QVariant& after, int maxRows) {
  const QString columns = listColumns(db.dialect());
  auto statement = [&](const QVariant& from, int limit) {
    QStringList conditions = s.conditions;
    Params params = s.params;
    // A null `after` reads the first page; later pages start past the last code already read, so
    // they follow bm order without an offset.
    if (!from.isNull()) {
      conditions << QStringLiteral("spzl.bm > :after");
      params << qMakePair(QStringLiteral("after"), from);
    }
    return qMakePair(columns + whereOf(conditions) + QStringLiteral("ORDER BY spzl.bm LIMIT %1").arg(limit), params);
  };
  return db.readKeyed(statement, after, maxRows, QStringLiteral("bm"));
}

bool truthy(const QVariant& v) {
  // Engines return flags as bool or as integers; both read as true when non-zero.
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  return v.toInt() != 0;
}

}  // namespace

const QStringList& goodsConditions() {
  static const QStringList c = goodsSearchBar().conditions();
  return c;
}

GoodsColour goodsColour(bool tj, bool stoped, bool cx) {
  // Later checks override earlier ones: stopped beats special, and cx together with tj gives
  // Promotion even when stopped. cx without tj changes nothing.
  GoodsColour c = GoodsColour::Plain;
  if (tj) c = GoodsColour::Special;
  if (stoped) c = GoodsColour::Stopped;
  if (cx && tj) c = GoodsColour::Promotion;
  return c;
}

GoodsList::GoodsList(Session& session, Prompt& prompt)
    : session_(session), prompt_(prompt) {
  // One table read by its own indexes: a mark costs a short read of the key index.
  shown_.setMarkRows(10000);
}

bool GoodsList::open(const GoodsQuery& query) {
  Db& db = session_.db();
  const auto s = listSearch(db.dialect(), query);
  if (!s) return false;
  // bm is passed as the key column of the marked window.
  shown_.open(db, {listColumns(db.dialect()) + whereOf(s->conditions), s->params, {{QStringLiteral("bm")}}});
  return true;
}

void GoodsList::openNewest() {
  Db& db = session_.db();
  // Only the goods with the highest code, the same row that nextGoodsCode counts from.
  shown_.open(db, {listColumns(db.dialect()) + QStringLiteral("WHERE spzl.bm = (SELECT MAX(bm) FROM spzl)"), {},
               {{QStringLiteral("bm")}}});
}

bool GoodsList::find(const GoodsQuery& query, int firstRows) {
  Db* db = &session_.db();
  const auto s = listSearch(db->dialect(), query);
  if (!s) return false;
  // A negative firstRows reads every matching row as one final page, in no set order; otherwise
  // pages of firstRows rows follow in code order.
  if (firstRows < 0) {
    // All at once, in the order the engine reads them.
    const QString sql = listColumns(db->dialect()) + whereOf(s->conditions);
    const Params params = s->params;
    // The loader captures a pointer to the session's Db and copies of the SQL and parameters, so
    // that Db must stay alive as long as pages_ may read.
    pages_.open([db, sql, params](const QVariant&, int) { return PagedRows::Page{readRows(*db, sql, params), {}, true}; },
                -1);
  } else {
    pages_.open([db, search = *s](const QVariant& after, int maxRows) { return listPage(*db, search, after, maxRows); },
                firstRows);
  }
  // read_ holds the number of rows the first page brought.
  read_ = rows().rowCount();
  return true;
}

void GoodsList::showNewest() {
  Db* db = &session_.db();
  // Unlike openNewest, this sorts descending, takes one row and goes through pages_ rather than
  // shown_.
  const QString sql = listColumns(db->dialect()) + QStringLiteral("ORDER BY spzl.bm DESC LIMIT 1");
  pages_.open([db, sql](const QVariant&, int) { return PagedRows::Page{readRows(*db, sql, {}), {}, true}; }, -1);
  read_ = rows().rowCount();
}

GoodsColour GoodsList::colourOf(const RowSet& rows, int row) {
  return colourOf(rows.value(row, "tj"), rows.value(row, "stoped"), rows.value(row, "cx"));
}

GoodsColour GoodsList::colourOf(const QVariant& tj, const QVariant& stoped, const QVariant& cx) {
  return goodsColour(truthy(tj), truthy(stoped), truthy(cx));
}

bool GoodsList::canEdit(const RowSet& shown, int row) const {
  if (!shown.isOpen()) {
    prompt_.inform(QStringLiteral("数据集还没打开，不能修改"));
    return false;
  }
  // Besides a closed list, an empty list or a row out of range is refused with a message.
  if (shown.isEmpty() || row < 0 || row >= shown.rowCount()) {
    prompt_.inform(QStringLiteral("没有选中任何记录，不能修改"));
    return false;
  }
  return true;
}

bool GoodsList::canEditShown(int row) const {
  if (!shown_.isOpen()) {
    prompt_.inform(QStringLiteral("数据集还没打开，不能修改"));
    return false;
  }
  if (row < 0 || row >= shown_.count()) {
    prompt_.inform(QStringLiteral("没有选中任何记录，不能修改"));
    return false;
  }
  return true;
}

QString nextGoodsCode(Db& db) {
  const QVariant max = db.scalar(QStringLiteral("SELECT MAX(bm) AS maxbm FROM spzl"));
  // An empty table, or a blank highest code, starts the numbering at 100000.
  if (max.isNull() || max.toString().trimmed().isEmpty()) return QStringLiteral("100000");
  bool ok = false;
  const qlonglong n = max.toString().trimmed().toLongLong(&ok);
  // A highest code that is not a number throws, so add reports it instead of inserting.
  if (!ok) throw DbError(QStringLiteral("最大的商品编码“%1”不是数字，无法生成新编码").arg(max.toString()));
  // A highest code of "100041" gives "100042".
  return QString::number(n + 1);
}

QString insertWithNewGoodsCode(Db& db, const std::function<void(const QString&)>& insert,
                               const std::function<void(const QString&)>& beforeInsert) {
  constexpr int kTries = 10;
  // Each attempt reads a fresh code and inserts it in its own transaction; a commit returns the
  // code used.
  for (int attempt = 1;; ++attempt) {
    const QString bm = nextGoodsCode(db);
    // beforeInsert sees every candidate code, so it may run more than once.
    if (beforeInsert) beforeInsert(bm);
    try {
      Transaction tx(db);
      insert(bm);
      tx.commit();
      return bm;
    } catch (const DbError&) {
      // Another machine took this code between our read and our insert: read again.
      const bool taken = db.first(QStringLiteral("SELECT bm FROM spzl WHERE bm = :bm"), {{"bm", bm}}).has_value();
      // Rethrows when the code is not found taken, so the insert failed for another reason, or
      // after the tenth attempt.
      if (!taken || attempt == kTries) throw;
      // A machine adding goods in a loop keeps one code ahead of us: a short random pause
      // breaks the lockstep instead of losing every try to it.
      QThread::msleep(QRandomGenerator::global()->bounded(2, 25));
    }
  }
}

BarcodeUse barcodeUse(Db& db, const QString& barcode, const QString& exceptBm) {
  const QString tm = barcode.trimmed();
  // A blank barcode returns the default BarcodeUse without any query.
  if (tm.isEmpty()) return {};
  // When editing, the goods' own row is excluded, so keeping its barcode is not a clash.
  std::optional<QSqlRecord> main =
      exceptBm.isEmpty()
          ? db.first(QStringLiteral("SELECT bm FROM spzl WHERE tm = :tm"), {{"tm", tm}})
          : db.first(QStringLiteral("SELECT bm FROM spzl WHERE tm = :tm AND bm <> :bm"), {{"tm", tm}, {"bm", exceptBm}});
  if (main) return {BarcodeUse::Main, main->value(0).toString()};
  // Extra barcodes in ypdm are checked only after the main ones and exclude no goods.
  if (auto extra = db.first(QStringLiteral("SELECT bm FROM ypdm WHERE fztm = :fztm"), {{"fztm", tm}}))
    return {BarcodeUse::Extra, extra->value(0).toString()};
  return {};
}

QString shortNumber(double v) {
  // With 'g' and 15 significant digits, trailing zeros go: 25.0 gives "25".
  if (v == 0) return QStringLiteral("0");
  return QString::number(v, 'g', 15);
}

QString marginText(double jj, double sj) {
  // A zero purchase price reads as 100% and a zero retail price as 0%, so there is no division by
  // zero. Otherwise the margin is taken on the retail price and cut to five characters: jj 2 and
  // sj 3 give 33.3333… and so "33.33%"; jj 12 and sj 10 give "-20%".
  if (jj == 0) return QStringLiteral("100%");
  if (sj == 0) return QStringLiteral("0%");
  return shortNumber((sj - jj) / sj * 100).left(5) + u'%';
}

QString upperLatin(const QString& name) {
  QString out = name;
  for (QChar& c : out)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return out;
}

GoodsEditor::GoodsEditor(Session& session, Prompt& prompt, Mode mode)
    : session_(session), prompt_(prompt), mode_(mode) {}

std::optional<GoodsForm> GoodsEditor::load(const QString& bm) {
  auto r = session_.db().first(QStringLiteral("SELECT * FROM spzl WHERE bm = :bm"), {{"bm", bm}});
  if (!r) return std::nullopt;
  GoodsForm f;
  f.bm = r->value("bm").toString();
  f.tm = r->value("tm").toString();
  f.pm = r->value("pm").toString();
  f.py = r->value("py").toString();
  f.dw = r->value("dw").toString();
  f.guige = r->value("guige").toString();
  f.jj = r->value("jj").toDouble();
  f.sj = r->value("sj").toDouble();
  f.hyj = r->value("hyj").toDouble();
  f.pfj = r->value("pfj").toDouble();
  f.lbid = r->value("lbid").toString();
  f.vid = r->value("vid").toString();
  // Flags are read through truthy, so bool and integer columns both work.
  f.tj = truthy(r->value("tj"));
  f.stoped = truthy(r->value("stoped"));
  f.nokc = truthy(r->value("nokc"));
  f.sz = truthy(r->value("sz"));
  f.sztype = r->value("sztype").toInt();
  f.sx = r->value("sx").toDouble();
  f.xx = r->value("xx").toDouble();
  f.CG = r->value("cg").toString();
  f.db = truthy(r->value("db"));
  // The names are looked up separately; a code with no row gives an empty name, which save refuses
  // when editing goods whose db is false.
  f.lbname = categoryName(f.lbid);
  f.vname = vendorName(f.vid);
  return f;
}

bool GoodsEditor::checkBarcode(const QString& barcode, const QString& bm) {
  const BarcodeUse use = barcodeUse(session_.db(), barcode, mode_ == Mode::Edit ? bm : QString());
  if (use.kind == BarcodeUse::Main) prompt_.inform(goodsmsg::kBarcodeUsed);
  if (use.kind == BarcodeUse::Extra) prompt_.inform(goodsmsg::kBarcodeIsExtra);
  // Returns true only when the barcode is unused; a main or extra use shows its own message first.
  return use.kind == BarcodeUse::Free;
}

bool GoodsEditor::warnCheckDigit(const QString& barcode) {
  const QString tm = barcode.trimmed();
  // Only 13-character codes are checked, and a wrong digit only warns: true means the warning was
  // shown.
  if (tm.size() != 13) return false;
  const int expected = ean13CheckDigit(tm.left(12));
  const char16_t last = tm[12].unicode();
  // No warning is given when no digit can be worked out, when the last character is not a digit,
  // or when it matches.
  if (expected < 0 || last < u'0' || last > u'9' || last == u'0' + expected) return false;
  prompt_.inform(goodsmsg::kCheckDigit.arg(tm).arg(expected));
  return true;
}

bool GoodsEditor::checkNotInStock(const QString& bm) {
  if (bm.trimmed().isEmpty()) return true;
  const QVariant sum = session_.db().scalar(QStringLiteral("SELECT SUM(kcsl) AS sumkcsl FROM stock WHERE bm = :bm"),
                                            {{"bm", bm.trimmed()}});
  // Stock counts as none when there are no rows (SUM is null) or when the total is within 1e-9 of
  // zero.
  if (sum.isNull() || std::fabs(sum.toDouble()) < 1e-9) return true;
  prompt_.inform(goodsmsg::kHasStock);
  return false;
}

QString GoodsEditor::pinyinOf(const QString& name) const { return PinyinCode(name, PinyinKeepAllSingle, 255); }

QString GoodsEditor::vendorName(const QString& vid) {
  return session_.db().scalar(QStringLiteral("SELECT vname FROM vendor WHERE vid = :vid"), {{"vid", vid}}).toString();
}

QString GoodsEditor::categoryName(const QString& lbid) {
  return session_.db().scalar(QStringLiteral("SELECT lbname FROM lbzl WHERE lbid = :lbid"), {{"lbid", lbid}}).toString();
}

QString GoodsEditor::picturePath(const QString& bm) const {
  QString dir = session_.PicturePath;
  // A separator is added only when the set directory lacks one; an empty directory gives a bare
  // name such as "100001.jpg".
  if (!dir.isEmpty() && !dir.endsWith(u'/') && !dir.endsWith(u'\\')) dir += u'/';
  return dir + bm + QStringLiteral(".jpg");
}

std::optional<QString> GoodsEditor::save(const GoodsForm& form) {
  // A zero retail price is refused first, then an empty name, in both modes.
  if (form.sj == 0) {
    prompt_.inform(goodsmsg::kZeroPrice);
    return std::nullopt;
  }
  if (form.pm.trimmed().isEmpty()) {
    prompt_.inform(goodsmsg::kNoName);
    return std::nullopt;
  }
  if (mode_ == Mode::Add) return add(form);
  // Only editing asks for a category and a vendor name, and only for goods whose db is false.
  if (!form.db && (form.lbname.trimmed().isEmpty() || form.vname.trimmed().isEmpty())) {
    prompt_.inform(goodsmsg::kNoVendorOrCategory);
    return std::nullopt;
  }
  return update(form);
}

std::optional<QString> GoodsEditor::add(const GoodsForm& f) {
  Db& db = session_.db();
  const QString tm = f.tm.trimmed();
  try {
    // The refusal throws DbError, which lands in the catch below.
    chain::refuseMasterDataWrite(db);
    const QString bm = insertWithNewGoodsCode(
        db,
        [&](const QString& code) {
          // New goods always get stoped 0 and db 0, a name with its Latin letters raised, and the
          // creation stamp and user, whatever the form holds.
          db.exec(QStringLiteral(
                      "insert into spzl "
                      "(bm,tm,pm,py,dw,guige,jj,sj,hyj,pfj,lbid,tj,vid,stoped,nokc,sz,sztype,db,sx,xx,CG,ctime,c_userid) "
                      "values (:bm,:tm,:pm,:py,:dw,:guige,:jj,:sj,:hyj,:pfj,:lbid,:tj,:vid,:stoped,:nokc,:sz,:sztype,"
                      ":db,:sx,:xx,:CG,:ctime,:c_userid)"),
                  {{"bm", code},     {"tm", tm},          {"pm", upperLatin(f.pm)}, {"py", f.py},
                   {"dw", f.dw},     {"guige", f.guige},  {"jj", f.jj},             {"sj", f.sj},
                   {"hyj", f.hyj},   {"pfj", f.pfj},      {"lbid", f.lbid},         {"tj", f.tj ? 1 : 0},
                   {"vid", f.vid},   {"stoped", 0},       {"nokc", f.nokc ? 1 : 0}, {"sz", f.sz ? 1 : 0},
                   {"sztype", f.sztype}, {"db", 0},       {"sx", f.sx},             {"xx", f.xx},
                   {"CG", f.CG},     {"ctime", session_.stamp()}, {"c_userid", session_.CurrentUserId}});
        },
        beforeInsert);
    prompt_.inform(goodsmsg::kAdded);
    return bm;
  } catch (const DbError& e) {
    // When a barcode already in use explains the failure, that message replaces the database text.
    if (!explainBarcodeClash(tm, {})) prompt_.dbError(e.text());
    return std::nullopt;
  }
}

std::optional<QString> GoodsEditor::update(const GoodsForm& f) {
  Db& db = session_.db();
  const QString tm = f.tm.trimmed();
  try {
    chain::refuseMasterDataWrite(db);
    Transaction tx(db);
    // The old price and stopped flag are read inside the transaction, before the update, for the
    // audit below.
    const auto before = db.first(QStringLiteral("SELECT jj, stoped FROM spzl WHERE bm = :bm"), {{"bm", f.bm}});
    // sj, hyj and pfj are not written here, so the editor leaves those prices as they are.
    db.exec(QStringLiteral("update spzl set "
                           "tm=:tm,pm=:pm,py=:py,dw=:dw,guige=:guige,jj=:jj,lbid=:lbid,tj=:tj,vid=:vid,stoped=:stoped,"
                           "nokc=:nokc,sz=:sz,sztype=:sztype,sx=:sx,xx=:xx,lut=:lut,luu=:luu,CG=:CG where bm=:bm"),
            {{"tm", tm},         {"pm", f.pm},         {"py", f.py},       {"dw", f.dw},
             {"guige", f.guige}, {"jj", f.jj},         {"lbid", f.lbid},   {"tj", f.tj ? 1 : 0},
             {"vid", f.vid},     {"stoped", f.stoped ? 1 : 0}, {"nokc", f.nokc ? 1 : 0},
             {"sz", f.sz ? 1 : 0}, {"sztype", f.sztype}, {"sx", f.sx},     {"xx", f.xx},
             {"lut", session_.stamp()}, {"luu", session_.CurrentUserId}, {"CG", f.CG}, {"bm", f.bm}});
    // When db is set, the barcode is copied to the dabaoMaster rows of this code inside the same
    // transaction.
    if (f.db)
      db.exec(QStringLiteral("UPDATE dabaoMaster SET dbtm = :dbtm WHERE dbbm=:dbbm"), {{"dbtm", tm}, {"dbbm", f.bm}});
    if (before) {
      // The editor changes the purchase price only; retail prices go through price bills.
      const double jj = before->value(0).toDouble();
      if (!samePrice(jj, f.jj))
        audit::record(session_, db, {audit::action::GoodsPriceChanged, f.bm, QStringLiteral("jj ") + priceText(jj),
                                     QStringLiteral("jj ") + priceText(f.jj)});
      // Records the old and the new state as text, in either direction.
      if (truthy(before->value(1)) != f.stoped)
        audit::record(session_, db,
                      {audit::action::GoodsStopped, f.bm, f.stoped ? QStringLiteral("在用") : QStringLiteral("停用"),
                       f.stoped ? QStringLiteral("停用") : QStringLiteral("在用")});
    }
    // The update and its audit records commit together; a DbError before this point leaves tx
    // uncommitted.
    tx.commit();
  } catch (const DbError&) {
    // A failed update shows the barcode message when that explains it, and otherwise a general
    // failure message, not the database text.
    if (!explainBarcodeClash(tm, f.bm)) prompt_.inform(goodsmsg::kChangeFailed);
    return std::nullopt;
  }
  prompt_.inform(goodsmsg::kChanged);
  return f.bm;
}

bool GoodsEditor::explainBarcodeClash(const QString& barcode, const QString& bm) {
  try {
    // Checks the barcode again after the failed write: true means a clash was found and reported,
    // and an error during this check gives false so the caller shows its own message.
    return !checkBarcode(barcode, bm);
  } catch (const DbError&) {
    return false;
  }
}

}  // namespace kelvo
