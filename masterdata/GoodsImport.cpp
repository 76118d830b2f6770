/*
 * Imports goods from an xlsx, csv or txt sheet into the catalogue. readImportFile loads the rows,
 * and recogniseHeader maps header titles to goods fields. GoodsImport::work then checks every row
 * against an in-memory snapshot of the catalogue (codes, main and extra barcodes, categories,
 * vendors) and against the rows of the file it has already accepted, and builds a Plan of goods to
 * add or change and of categories and vendors to create. check() stops there and only counts.
 * run() also calls apply(), which writes the plan in one transaction and reports the outcome
 * through Prompt. Refused rows carry their reasons and can be written back out by saveRefused.
 */
#include "masterdata/GoodsImport.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include "masterdata/ChainRole.h"

#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/Export.h"
#include "foundation/Money.h"
#include "foundation/Pinyin.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/SheetRead.h"
#include "foundation/Transaction.h"
#include "masterdata/Goods.h"

namespace kelvo {
namespace {

using F = GoodsField;

// Barcodes compare trimmed and without case, as the database's barcode registry does.
QString barcodeKey(const QString& tm) { return tm.trimmed().toUpper(); }

// Other names shops give the columns; the first is the goods list's own title.
const QList<QStringList>& fieldNames() {
  // goodsFieldTitle and recogniseHeader index this list by int(GoodsField), so its entries must
  // follow the enum's order, one list per field.
  static const QList<QStringList> names{
      {QStringLiteral("编码"), QStringLiteral("商品编码"), QStringLiteral("货号"), QStringLiteral("编号")},
      {QStringLiteral("条码"), QStringLiteral("商品条码"), QStringLiteral("条形码"), QStringLiteral("主条码")},
      {QStringLiteral("名称"), QStringLiteral("商品名称"), QStringLiteral("品名")},
      {QStringLiteral("规格")},
      {QStringLiteral("单位")},
      {QStringLiteral("类别编号"), QStringLiteral("类别"), QStringLiteral("类别名称"), QStringLiteral("分类")},
      {QStringLiteral("供应商"), QStringLiteral("供应商编号"), QStringLiteral("供应商名称")},
      {QStringLiteral("进价"), QStringLiteral("进货价"), QStringLiteral("采购价")},
      {QStringLiteral("售价"), QStringLiteral("零售价")},
      {QStringLiteral("会员价")},
      {QStringLiteral("批发价")},
      {QStringLiteral("辅助条码")},
      {QStringLiteral("库存上限"), QStringLiteral("上限")},
      {QStringLiteral("库存下限"), QStringLiteral("下限")},
  };
  return names;
}

// A price or limit cell: empty gives nullopt with ok; text that is no number, or a negative
// one, gives the reason. Full-width digits read as ASCII; the value is rounded to `decimals`.
std::optional<double> numberCell(const QString& cell, GoodsField f, int decimals, QString* reason) {
  QString t = Money::narrowed(cell).trimmed();
  // Thousands separators are dropped, so "1,234.5" reads as 1234.5.
  t.remove(u',');
  // An empty cell leaves `reason` untouched; callers tell "absent" from "bad" by whether `reason`
  // became non-empty.
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) {
    *reason = importmsg::kNotANumber.arg(goodsFieldTitle(f), cell.trimmed());
    return std::nullopt;
  }
  if (v < 0) {
    *reason = importmsg::kNegative.arg(goodsFieldTitle(f), cell.trimmed());
    return std::nullopt;
  }
  if (std::fabs(v) >= 1e12) return v;  // past what a price may be: kept for the database to refuse
  // The purchase price keeps four decimals, the other numbers two (see decimalsOf in work).
  return Money::fromDouble(v).rounded(decimals).toDouble();
}

// Why a barcode cannot be the one printed on the goods: a spreadsheet turned it into a
// number it no longer holds exactly. Empty when it may be taken as it is.
QString inexactBarcode(const QString& tm) {
  // These are the shapes a spreadsheet gives a long digit string it stored as a number: an
  // exponent form, or digits with a fractional part such as a trailing ".0".
  static const QRegularExpression scientific(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]*)?[eE][+-]?[0-9]+$"));
  static const QRegularExpression fraction(QStringLiteral("^[0-9]+\\.[0-9]+$"));
  if (scientific.match(tm).hasMatch()) return importmsg::kBarcodeScientific.arg(tm);
  if (fraction.match(tm).hasMatch()) return importmsg::kBarcodeFraction.arg(tm);
  return {};
}

// Only ASCII digits count, and an empty text is not all digits; the check is used on new goods
// codes, the form nextGoodsCode reads as a number.
bool allDigits(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// A catalogue of codes and names (categories or vendors): by code first, then by name.
struct Lookup {
  // Keys are the trimmed ids, and each maps to the id exactly as stored, so a match writes the
  // stored form.
  QHash<QString, QString> byId;    // id -> id
  // Names are trimmed; when two entries share a name, the first one read keeps it.
  QHash<QString, QString> byName;  // name -> id
  std::optional<QString> find(const QString& text) const {
    // Ids are tried before names, so a text that is one entry's id and another's name resolves to
    // the id.
    if (auto it = byId.constFind(text); it != byId.cend()) return *it;
    if (auto it = byName.constFind(text); it != byName.cend()) return *it;
    return std::nullopt;
  }
};

Lookup readLookup(Db& db, const QString& sql) {
  Lookup l;
  QSqlQuery q = db.stream(sql);
  while (q.next()) {
    const QString id = q.value(0).toString();
    l.byId.insert(id.trimmed(), id);
    const QString name = q.value(1).toString().trimmed();
    if (!name.isEmpty() && !l.byName.contains(name)) l.byName.insert(name, id);
  }
  return l;
}

// Rows go in many at a time: one statement per batch keeps the round trips to a database
// server few. `row` is one row's VALUES tuple with "%1" after each placeholder name.
class BatchInsert {
public:
  // `head` is the statement up to VALUES; `row` is the tuple template; `names` gives the
  // placeholder stems in the order of the values passed to add().
  BatchInsert(Db& db, QString head, QString row, QStringList names, int batch = 200)
      : db_(db), head_(std::move(head)), row_(std::move(row)), names_(std::move(names)), batch_(batch) {}
  // Each list of values must hold one value per name, in `names` order; a full batch is written at
  // once.
  void add(QVariantList values) {
    pending_ << std::move(values);
    if (pending_.size() == batch_) flush();
  }
  // Full batches reuse full_; a shorter last batch uses tail_, which is rebuilt only when its row
  // count changes. For example, 450 rows with a batch of 200 run full_ twice and then build a
  // 50-row tail_ on the final flush.
  void flush() {
    if (pending_.isEmpty()) return;
    const int n = int(pending_.size());
    std::unique_ptr<Prepared>& st = n == batch_ ? full_ : tail_;
    if (!st || (n != batch_ && n != tailRows_)) {
      QStringList tuples;
      // row_.arg("_3") turns ":bm%1" into ":bm_3", matching the parameter name "bm_3" built below.
      for (int i = 0; i < n; ++i) tuples << row_.arg(QStringLiteral("_%1").arg(i));
      st = std::make_unique<Prepared>(db_, head_ + tuples.join(u','));
      if (n != batch_) tailRows_ = n;
    }
    Params params;
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < names_.size(); ++c)
        params << qMakePair(QStringLiteral("%1_%2").arg(names_[c]).arg(i), pending_[i][c]);
    st->run(params);
    pending_.clear();
  }

private:
  Db& db_;
  QString head_, row_;
  QStringList names_;
  int batch_;
  QList<QVariantList> pending_;
  std::unique_ptr<Prepared> full_, tail_;
  int tailRows_ = -1;
};

}  // namespace

// Every field, from 0 up to kGoodsFieldCount - 1, in enum order.
QList<GoodsField> allGoodsFields() {
  QList<GoodsField> out;
  for (int i = 0; i < kGoodsFieldCount; ++i) out << GoodsField(i);
  return out;
}

// The first alternative is the title the goods list itself uses.
QString goodsFieldTitle(GoodsField f) { return fieldNames()[int(f)].first(); }

// The file is reset first, so a failed read leaves no rows behind. The reader is chosen by the
// suffix, compared without case; only the csv/txt reader fills the encoding. Exceptions from the
// readers become an error text, and any other suffix gives kUnknownKind.
bool readImportFile(const QString& path, ImportFile* file, QString* error) {
  file->rows.clear();
  file->encoding.clear();
  file->name = QFileInfo(path).fileName();
  const QString suffix = QFileInfo(path).suffix().toLower();
  try {
    if (suffix == u"xlsx") return readXlsxRows(path, &file->rows, error);
    if (suffix == u"csv" || suffix == u"txt") return readCsvRows(path, &file->rows, error, &file->encoding);
  } catch (const std::exception& e) {
    file->rows.clear();
    if (error) *error = QStringLiteral("无法读取文件“%1”：%2").arg(QFileInfo(path).fileName(), QString::fromLocal8Bit(e.what()));
    return false;
  }
  if (error) *error = importmsg::kUnknownKind;
  return false;
}

// Whitespace inside a title is ignored. A column maps to at most one field (the first that
// matches), and when several columns match a field, the first column taken keeps it.
ColumnMap recogniseHeader(const SheetRow& header) {
  ColumnMap map;
  for (const auto& [c, text] : header.held()) {
    QString h = text;
    h.remove(QRegularExpression(QStringLiteral("\\s")));
    for (int f = 0; f < kGoodsFieldCount; ++f)
      if (map.column[f] < 0 && fieldNames()[f].contains(h)) {
        map.column[f] = c;
        break;
      }
  }
  return map;
}

// What the checks decided: rows to add and to change, categories and vendors to create.
struct GoodsImport::Plan {
  // One accepted row: `row` is the sheet's own row number. sx and xx start at 100 and 10, the same
  // defaults as GoodsForm.
  struct Row {
    int row = 0;
    bool update = false;
    QString bm, tm, pm, py, dw, guige, lbid, vid;
    double jj = 0, sj = 0, hyj = 0, pfj = 0, sx = 100, xx = 10;
    QSet<GoodsField> given;  // the fields the row sets (for a change)
    QStringList extras;      // extra barcodes to add
  };
  // newCategories and newVendors hold texts from the file; apply uses each text as both id and
  // name.
  QList<Row> rows;
  QList<QString> newCategories;
  QList<QString> newVendors;
};

GoodsImport::GoodsImport(Session& session, Prompt& prompt) : session_(session), prompt_(prompt) {}

// Same as check() but writes, and then tells the person the result: database failures go through
// dbError, all other failures through inform.
ImportResult GoodsImport::run(const ImportFile& file, const ColumnMap& map, const ImportOptions& options,
                              const ImportProgress& progress) {
  ImportResult r = work(file, map, options, progress, true);
  switch (r.outcome) {
    case ImportResult::Done: prompt_.inform(summary(r)); break;
    case ImportResult::Cancelled: prompt_.inform(QStringLiteral("导入已取消，没有写入任何商品")); break;
    case ImportResult::Failed:
      if (r.databaseError) prompt_.dbError(r.error);
      else prompt_.inform(r.error);
      break;
  }
  return r;
}

// A dry run: the same checks, refusals and counts as run(), with nothing written and nothing
// shown.
ImportResult GoodsImport::check(const ImportFile& file, const ColumnMap& map, const ImportOptions& options,
                                const ImportProgress& progress) {
  return work(file, map, options, progress, false);
}

ImportResult GoodsImport::work(const ImportFile& file, const ColumnMap& map, const ImportOptions& options,
                               const ImportProgress& progress, bool write) {
  ImportResult result;
  fileName_ = file.name;
  // A name and a retail price column are required, unless existing goods are being changed and a
  // code or barcode column can identify them.
  if (!map.has(F::Name) || !map.has(F::RetailPrice)) {
    // Without a code or barcode a row can only add; a change needs one of them.
    if (!(options.updateExisting && (map.has(F::Code) || map.has(F::Barcode)))) {
      result.outcome = ImportResult::Failed;
      result.error = importmsg::kNeedNameAndPrice;
      return result;
    }
  }
  // `total` counts every row after the header, blank ones included, so progress moves through the
  // whole file.
  const int first = options.hasHeader ? 1 : 0;
  const int total = int(file.rows.size()) - first;
  if (total <= 0) {
    result.outcome = ImportResult::Failed;
    result.error = importmsg::kEmptyFile;
    return result;
  }
  Db& db = session_.db();
  Plan plan;
  try {
    // The catalogue as it is now: codes, barcodes (main and extra), categories, vendors.
    QSet<QString> codes;
    QHash<QString, QString> mainOwner, extraOwner;  // barcode key -> bm
    {
      QSqlQuery q = db.stream(QStringLiteral("SELECT bm, tm FROM spzl"));
      while (q.next()) {
        const QString bm = q.value(0).toString();
        codes.insert(bm);
        const QString k = barcodeKey(q.value(1).toString());
        // Goods without a barcode are not registered, so an empty barcode never clashes.
        if (!k.isEmpty()) mainOwner.insert(k, bm);
      }
      QSqlQuery e = db.stream(QStringLiteral("SELECT bm, fztm FROM ypdm"));
      while (e.next()) extraOwner.insert(barcodeKey(e.value(1).toString()), e.value(0).toString());
    }
    Lookup categories = readLookup(db, QStringLiteral("SELECT lbid, lbname FROM lbzl"));
    Lookup vendors = readLookup(db, QStringLiteral("SELECT vid, vname FROM vendor"));

    // Only accepted rows are recorded here, so a refused row does not block the same code or
    // barcode in a later row.
    QHash<QString, int> fileCodes;     // code -> row number
    QHash<QString, int> fileBarcodes;  // barcode key -> row number
    QSet<QString> newCategories, newVendors;
    auto cellOf = [&map](const SheetRow& cells, GoodsField f) {
      const int c = map[f];
      if (c < 0) return QString();
      // Codes and barcodes typed with a full-width input method are the ASCII ones.
      if (f == F::Code || f == F::Barcode || f == F::ExtraBarcodes) return Money::narrowed(cells[c]).trimmed();
      return cells[c].trimmed();
    };
    // Extra barcodes may be separated by ASCII or full-width commas and semicolons, 、, |, / or
    // whitespace; "A1、B2 C3" gives three.
    const QRegularExpression extraSep(QStringLiteral("[,;，；、|/\\s]+"));

    for (int i = first; i < file.rows.size(); ++i) {
      // Asked every 500 rows; returning false cancels before anything has been written.
      if (progress && (i - first) % 500 == 0 && !progress(QStringLiteral("检查"), i - first, total)) {
        result.outcome = ImportResult::Cancelled;
        return result;
      }
      const SheetRow& cells = file.rows[i];
      // Blank rows are neither taken nor refused.
      if (cells.blank()) continue;
      const int rowNo = cells.number();
      QString reason;
      auto refuse = [&](const QString& why) { result.refused << RefusedRow{rowNo, why, cells}; };
      Plan::Row p;
      p.row = rowNo;
      const QString code = cellOf(cells, F::Code);
      const QString tm = cellOf(cells, F::Barcode);
      const QString tmKey = barcodeKey(tm);

      // Which goods the row is: one of the catalogue's (by code, else by barcode) or new.
      if (!code.isEmpty() && codes.contains(code)) {
        p.update = true;
        p.bm = code;
      } else if (code.isEmpty() && !tmKey.isEmpty() && mainOwner.contains(tmKey)) {
        p.update = true;
        p.bm = mainOwner.value(tmKey);
      } else {
        p.bm = code;
      }
      if (p.update && !options.updateExisting) {
        refuse(code.isEmpty() ? importmsg::kBarcodeExists.arg(tm) : importmsg::kCodeExists.arg(code));
        continue;
      }
      // A new goods' code must be digits only; codes of existing goods are taken as they are.
      if (!p.update && !code.isEmpty() && !allDigits(code)) {
        refuse(QStringLiteral("编码只能是数字：%1").arg(code));
        continue;
      }
      // An inexact barcode is harmless only on a change that leaves the barcode field alone,
      // because then it is never written.
      if (const QString why = inexactBarcode(tm); !why.isEmpty() && (!p.update || options.updateFields.contains(F::Barcode))) {
        refuse(why);
        continue;
      }
      // Two rows that find the same goods by barcode get the same p.bm, so the second is refused
      // here as a repeated code.
      if (!p.bm.isEmpty() && fileCodes.contains(p.bm)) {
        refuse(importmsg::kCodeTwice.arg(fileCodes.value(p.bm)).arg(p.bm));
        continue;
      }
      // The fields the row sets: every mapped one for a new goods, the chosen non-empty
      // ones for a change.
      for (GoodsField f : allGoodsFields()) {
        if (!map.has(f)) continue;
        if (!p.update) p.given.insert(f);
        else if (options.updateFields.contains(f) && !cellOf(cells, f).isEmpty()) p.given.insert(f);
      }
      p.given.remove(F::Code);

      // Texts.
      const QString name = cellOf(cells, F::Name);
      // A name is required only when adding.
      if (!p.update && name.isEmpty()) {
        refuse(importmsg::kNoName);
        continue;
      }
      p.pm = name;  // as the file has it: the file is the shop's record
      // The pinyin code is derived for every row, but a change writes it only together with the
      // name.
      p.py = PinyinCode(name, PinyinKeepAllSingle, 255);
      p.dw = cellOf(cells, F::Unit);
      p.guige = cellOf(cells, F::Spec);
      p.tm = tm;

      // Numbers.
      struct Num {
        GoodsField f;
        double* to;
      };
      // Selling prices in money's two decimals, the purchase price in the bills' four.
      auto decimalsOf = [](GoodsField f) { return f == F::PurchasePrice ? 4 : 2; };
      // The retail price is read first so that the member and wholesale prices can default to it.
      // When it is bad, the loop below never runs and its reason is used.
      const std::optional<double> sj = numberCell(cellOf(cells, F::RetailPrice), F::RetailPrice, 2, &reason);
      bool bad = !reason.isEmpty();
      // The loop stops at the first bad number. An empty purchase price stays 0 and empty limits
      // keep 100 and 10. For example, retail "12.5" with an empty member price gives hyj = 12.5;
      // on a change that default is never written, because the empty cell kept the field out of
      // `given`.
      for (const Num& n : {Num{F::PurchasePrice, &p.jj}, Num{F::RetailPrice, &p.sj}, Num{F::MemberPrice, &p.hyj},
                           Num{F::WholesalePrice, &p.pfj}, Num{F::UpperLimit, &p.sx}, Num{F::LowerLimit, &p.xx}}) {
        if (bad) break;
        const auto v = numberCell(cellOf(cells, n.f), n.f, decimalsOf(n.f), &reason);
        bad = !reason.isEmpty();
        if (v) *n.to = *v;
        else if (n.f == F::MemberPrice || n.f == F::WholesalePrice) *n.to = sj.value_or(0);  // never 0 by default
      }
      if (bad) {
        refuse(reason);
        continue;
      }
      // A zero retail price is refused for new goods, and for changes that set the price.
      if ((!p.update || p.given.contains(F::RetailPrice)) && p.sj == 0) {
        refuse(importmsg::kZeroPrice);
        continue;
      }
      // A purchase price column with nothing in it: 0 would give the goods no cost.
      if (!p.update && map.has(F::PurchasePrice) && cellOf(cells, F::PurchasePrice).isEmpty()) {
        refuse(importmsg::kNoPurchasePrice);
        continue;
      }

      // Category and vendor: both refusals at once, so that a file is mended in one go. A
      // category or vendor to create is created only for a row that is taken.
      QString newCategory, newVendor;
      // Returns a refusal text, or an empty one after setting *id. On a change, an empty cell
      // means "leave unchanged". With createMissing, an unknown text becomes the new entry's id
      // (and name).
      auto resolve = [&](GoodsField f, const Lookup& known, QString* created, QString* id) -> QString {
        const QString text = cellOf(cells, f);
        if (text.isEmpty())
          return p.update ? QString() : (f == F::Category ? importmsg::kNoCategory : importmsg::kNoVendor);
        if (auto found = known.find(text)) {
          *id = *found;
          return {};
        }
        if (!options.createMissing)
          return (f == F::Category ? importmsg::kNoCategoryFound : importmsg::kNoVendorFound).arg(text);
        *created = text;
        *id = text;
        return {};
      };
      // Both resolve calls run before the filter, which drops the empty texts, so a row lacking
      // both gets "category reason；vendor reason" in one refusal.
      const QStringList partners =
          QStringList{resolve(F::Category, categories, &newCategory, &p.lbid),
                      resolve(F::Vendor, vendors, &newVendor, &p.vid)}.filter(QRegularExpression(QStringLiteral(".")));
      if (!partners.isEmpty()) {
        refuse(partners.join(QStringLiteral("；")));
        continue;
      }

      // Barcodes: unique across main and extra barcodes of the catalogue and of the file.
      auto barcodeRefusal = [&](const QString& key, const QString& shown) -> QString {
        if (fileBarcodes.contains(key)) return importmsg::kBarcodeTwice.arg(fileBarcodes.value(key)).arg(shown);
        if (extraOwner.contains(key))
          return importmsg::kBarcodeIsExtra.arg(shown);
        if (auto it = mainOwner.constFind(key); it != mainOwner.cend() && *it != p.bm)
          return importmsg::kBarcodeExists.arg(shown);
        return {};
      };
      // The main barcode is checked only when it will be written.
      if (!tmKey.isEmpty() && p.given.contains(F::Barcode)) {
        const QString why = barcodeRefusal(tmKey, tm);
        if (!why.isEmpty()) {
          refuse(why);
          continue;
        }
      }
      if (p.given.contains(F::ExtraBarcodes)) {
        QSet<QString> seen;
        // The first bad extra stops the row. An extra the goods already has is skipped and not
        // added again. The others must not clash elsewhere, equal the row's main barcode, repeat
        // within the cell, or, on a change, be the goods' own main barcode.
        for (const QString& extra : cellOf(cells, F::ExtraBarcodes).split(extraSep, Qt::SkipEmptyParts)) {
          const QString key = barcodeKey(extra);
          if (const QString why = inexactBarcode(extra.trimmed()); !why.isEmpty()) {
            reason = why;
            break;
          }
          if (p.update && extraOwner.value(key) == p.bm) continue;  // it has it already
          QString why = barcodeRefusal(key, extra);
          if (why.isEmpty() && (key == tmKey || seen.contains(key) ||
                                (p.update && mainOwner.value(key) == p.bm)))
            why = importmsg::kBarcodeTwice.arg(rowNo).arg(extra);
          if (!why.isEmpty()) {
            reason = why;
            break;
          }
          seen.insert(key);
          p.extras << extra.trimmed();
        }
        if (!reason.isEmpty()) {
          refuse(reason);
          continue;
        }
      }

      // Accepted: what it takes is taken for the rows after it.
      if (!newCategory.isEmpty()) newCategories.insert(newCategory);
      if (!newVendor.isEmpty()) newVendors.insert(newVendor);
      // Codes and barcodes are reserved only now, once the row is taken, and a barcode only when
      // it is written.
      if (!p.bm.isEmpty()) fileCodes.insert(p.bm, rowNo);
      if (!tmKey.isEmpty() && p.given.contains(F::Barcode)) fileBarcodes.insert(tmKey, rowNo);
      for (const QString& e : std::as_const(p.extras)) fileBarcodes.insert(barcodeKey(e), rowNo);
      plan.rows << p;
    }
    // A last call at total/total, which can still cancel the run.
    if (progress && !progress(QStringLiteral("检查"), total, total)) {
      result.outcome = ImportResult::Cancelled;
      return result;
    }
    // QSet has no fixed order, so the order of creation is not that of the file.
    for (const QString& c : std::as_const(newCategories)) plan.newCategories << c;
    for (const QString& v : std::as_const(newVendors)) plan.newVendors << v;

    // Codes for the new goods without one, as the goods dialog makes them: after the greatest.
    const bool needCodes = std::any_of(plan.rows.cbegin(), plan.rows.cend(),
                                       [](const Plan::Row& r) { return !r.update && r.bm.isEmpty(); });
    if (needCodes) {
      qlonglong next = 0;
      try {
        // A greatest code that is not a number is reported as kCodeNotNumber, without the
        // database-error flag.
        next = nextGoodsCode(db).toLongLong();
      } catch (const DbError&) {
        result.outcome = ImportResult::Failed;
        result.error = importmsg::kCodeNotNumber;
        return result;
      }
      for (Plan::Row& r : plan.rows) {
        if (r.update || !r.bm.isEmpty()) continue;
        while (codes.contains(QString::number(next)) || fileCodes.contains(QString::number(next))) ++next;
        r.bm = QString::number(next++);
      }
    }
  } catch (const DbError& e) {
    result.outcome = ImportResult::Failed;
    result.error = e.text();
    result.databaseError = true;
    return result;
  }
  // The counts come from the plan, so check() reports what run() would write; a failed or
  // cancelled apply sets them back to 0, and the refused rows are kept.
  for (const Plan::Row& r : std::as_const(plan.rows)) (r.update ? result.updated : result.added)++;
  result.categoriesAdded = int(plan.newCategories.size());
  result.vendorsAdded = int(plan.newVendors.size());
  if (!write) return result;
  if (!apply(plan, progress, &result)) {
    result.added = result.updated = result.categoriesAdded = result.vendorsAdded = 0;
  }
  return result;
}

bool GoodsImport::apply(const Plan& plan, const ImportProgress& progress, ImportResult* result) {
  Db& db = session_.db();
  const int total = int(plan.rows.size());
  try {
    chain::refuseMasterDataWrite(db);
    // Every write below sits inside this transaction; an early return or an exception ends it
    // without commit, so nothing is kept.
    Transaction tx(db);
    // Categories and vendors are created before the goods that refer to them.
    for (const QString& lbid : plan.newCategories)
      db.exec(QStringLiteral("INSERT INTO lbzl (lbid, lbname, stoped) VALUES (:lbid, :lbname, 0)"),
              {{"lbid", lbid}, {"lbname", lbid}});
    for (const QString& vid : plan.newVendors)
      db.exec(QStringLiteral("INSERT INTO vendor (vid, vname, stoped) VALUES (:vid, :vname, 0)"),
              {{"vid", vid}, {"vname", vid}});
    // New goods get fixed values for tj, stoped, nokc, sz, db, cx (0), sztype (1) and CG (empty).
    BatchInsert insert(db,
                       QStringLiteral("INSERT INTO spzl (bm,tm,pm,py,dw,guige,jj,sj,hyj,pfj,lbid,tj,vid,stoped,nokc,sz,"
                                      "sztype,db,sx,xx,cx,CG,ctime,c_userid) VALUES "),
                       QStringLiteral("(:bm%1,:tm%1,:pm%1,:py%1,:dw%1,:guige%1,:jj%1,:sj%1,:hyj%1,:pfj%1,:lbid%1,0,"
                                      ":vid%1,0,0,0,1,0,:sx%1,:xx%1,0,'',:ctime%1,:cu%1)"),
                       {"bm", "tm", "pm", "py", "dw", "guige", "jj", "sj", "hyj", "pfj", "lbid", "vid", "sx", "xx",
                        "ctime", "cu"});
    BatchInsert extra(db, QStringLiteral("INSERT INTO ypdm (bm, fztm) VALUES "), QStringLiteral("(:bm%1,:fztm%1)"),
                      {"bm", "fztm"});
    const QDateTime stamp = session_.stamp();
    // A change sets only the row's chosen fields; each set of fields has its statement.
    QHash<QString, std::shared_ptr<Prepared>> updates;
    int done = 0;
    for (const Plan::Row& r : plan.rows) {
      if (progress && done % 500 == 0 && !progress(QStringLiteral("写入"), done, total)) {
        result->outcome = ImportResult::Cancelled;
        return false;  // the guard rolls back
      }
      ++done;
      if (!r.update) {
        // The value order must match the names given to `insert` above.
        insert.add({r.bm, r.tm, r.pm, r.py, r.dw, r.guige, r.jj, r.sj, r.hyj, r.pfj, r.lbid, r.vid, r.sx, r.xx,
                    stamp, session_.CurrentUserId});
      } else {
        QStringList sets;
        Params params;
        auto set = [&](GoodsField f, const char* column, const QVariant& v) {
          if (!r.given.contains(f)) return;
          sets << QStringLiteral("%1=:%1").arg(QLatin1String(column));
          params << qMakePair(QString::fromLatin1(column), v);
        };
        set(F::Barcode, "tm", r.tm);
        set(F::Name, "pm", r.pm);
        set(F::Name, "py", r.py);
        set(F::Unit, "dw", r.dw);
        set(F::Spec, "guige", r.guige);
        set(F::PurchasePrice, "jj", r.jj);
        set(F::RetailPrice, "sj", r.sj);
        set(F::MemberPrice, "hyj", r.hyj);
        set(F::WholesalePrice, "pfj", r.pfj);
        set(F::Category, "lbid", r.lbid);
        set(F::Vendor, "vid", r.vid);
        set(F::UpperLimit, "sx", r.sx);
        set(F::LowerLimit, "xx", r.xx);
        // A change with no fields to set writes no UPDATE; its extra barcodes are still added
        // below.
        if (!sets.isEmpty()) {
          sets << QStringLiteral("lut=:lut") << QStringLiteral("luu=:luu");
          params << qMakePair(QStringLiteral("lut"), QVariant(stamp))
                 << qMakePair(QStringLiteral("luu"), QVariant(session_.CurrentUserId))
                 << qMakePair(QStringLiteral("bm"), QVariant(r.bm));
          const QString sql = QStringLiteral("UPDATE spzl SET %1 WHERE bm=:bm").arg(sets.join(u','));
          auto& st = updates[sql];
          if (!st) st = std::make_shared<Prepared>(db, sql);
          st->run(params);
        }
      }
      // Extra barcodes are queued for added and changed goods alike.
      for (const QString& e : r.extras) extra.add({r.bm, e});
    }
    insert.flush();
    extra.flush();  // after the goods they belong to
    if (progress && !progress(QStringLiteral("写入"), total, total)) {
      result->outcome = ImportResult::Cancelled;
      return false;
    }
    // The audit entry is written inside the transaction, so it is kept only together with the
    // goods.
    audit::record(session_, db,
                  {audit::action::GoodsImported, fileName_, {},
                   QStringLiteral("新增 %1，修改 %2").arg(result->added).arg(result->updated)});
    tx.commit();
  } catch (const DbError& e) {
    result->outcome = ImportResult::Failed;
    result->error = QStringLiteral("导入失败，没有写入任何商品：%1").arg(e.text());
    result->databaseError = true;
    return false;
  }
  return true;
}

// The output is as wide as the header or the widest refused row, whichever is greater. Cells go
// back to their own columns, gaps become empty texts, and a "原因" column follows. A path ending in
// .csv (in any case) gives CSV; every other path gives xlsx.
bool GoodsImport::saveRefused(const QString& path, const SheetRow& header, const QList<RefusedRow>& refused,
                              QString* error) {
  int width = header.width();
  for (const RefusedRow& r : refused) width = std::max(width, r.cells.width());
  QStringList titles = header.cells();
  while (titles.size() < width) titles << QString();
  titles << QStringLiteral("原因");
  QList<QVariantList> rows;
  for (const RefusedRow& r : refused) {
    QVariantList row(width);
    for (const auto& [c, text] : r.cells.held()) row[c] = text;
    for (QVariant& v : row)
      if (v.isNull()) v = QString();
    // For example, a refusal of sheet row 7 reads "第7行：" followed by its reason.
    row << QStringLiteral("第%1行：%2").arg(r.row).arg(r.reason);
    rows << row;
  }
  if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) return writeXlsx(path, titles, rows, error);
  return writeCsv(path, titles, rows, error);
}

// The category, vendor and refused parts appear only when their counts are not zero.
QString GoodsImport::summary(const ImportResult& r) {
  QString text = QStringLiteral("导入完成：新增商品 %1 个，修改商品 %2 个").arg(r.added).arg(r.updated);
  if (r.categoriesAdded) text += QStringLiteral("，新增类别 %1 个").arg(r.categoriesAdded);
  if (r.vendorsAdded) text += QStringLiteral("，新增供应商 %1 个").arg(r.vendorsAdded);
  if (!r.refused.isEmpty()) text += QStringLiteral("；拒绝 %1 行").arg(r.refused.size());
  return text;
}

}  // namespace kelvo
