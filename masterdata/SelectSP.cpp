#include "masterdata/SelectSP.h"

#include "masterdata/BillKinds.h"

#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/DialectSearch.h"
#include "foundation/LikePattern.h"
#include "foundation/schema/Schema.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace kelvo {

namespace {

Params searchParams(bool frontDesk, const QString& text) {
  const QString pattern = like::contains(text);
  Params p{{"pm", pattern}, {"py", pattern}};
  if (frontDesk)
    p << qMakePair(QStringLiteral("bm"), QVariant(pattern)) << qMakePair(QStringLiteral("tm"), QVariant(pattern));
  return p;
}

// The search's condition on spzl (and vendor).
QString searchCondition(const Dialect& d, const QString& billKind, bool frontDesk) {
  // The part searches take the form the engine's text indexes serve.
  auto has = [&d](const char* column, const char* param) {
    return d.likeWithoutCase(QStringLiteral("spzl.") + QLatin1String(column), u':' + QLatin1String(param));
  };
  const QString nameOrPinyin = has("pm", "pm") + QStringLiteral(" OR ") + has("py", "py");
  if (frontDesk) return QStringLiteral("(%1 OR %2 OR %3) ").arg(nameOrPinyin, has("bm", "bm"), has("tm", "tm"));
  // Kinds that take bundle goods on their lines see them in the picker, as does "tj".
  const QString k = billKind.toLower();
  if (k == "tj" || billKindTakesBundles(k)) return QStringLiteral("(%1) ").arg(nameOrPinyin);
  // Not COALESCE(db,0): the planner has statistics for db itself.
  return QStringLiteral("(spzl.db = 0 OR spzl.db IS NULL) AND (%1) ").arg(nameOrPinyin);
}

}  // namespace

QString GoodsPickerLogic::searchSql(const Dialect& d, const QString& billKind, bool frontDesk) {
  return QStringLiteral(
             "SELECT spzl.bm,spzl.tm,spzl.pm,spzl.dw,spzl.guige,spzl.jj,spzl.sj,vendor.vname FROM spzl "
             "LEFT OUTER JOIN vendor ON spzl.vid = vendor.vid WHERE ") +
         searchCondition(d, billKind, frontDesk);
}

RowSet GoodsPickerLogic::search(Db& db, const QString& billKind, bool frontDesk, const QString& text) {
  PagedRows rows;
  search(rows, db, billKind, frontDesk, text, -1);
  return rows.rows();
}

namespace {

// The search reads the goods in code order and stops at the page's last row, which is quick
// when many goods match; when few or none match it would read the whole catalogue, so then
// it takes the goods the text index finds and sorts them. Which case holds it learns by
// reading a few goods in code order first and by what the index finds, up to indexRows.

// Goods read in code order before asking the index, and before giving up on code order
// when the index finds many, per row of the page.
constexpr int kFirstProbe = 10;
constexpr int kSecondProbe = 500;
// Index hits read before reading every goods at once where counting them costs as much.
constexpr int kWholeProbe = 5000;

const char* kColumns = "spzl.bm,spzl.tm,spzl.pm,spzl.dw,spzl.guige,spzl.jj,spzl.sj";
// What the search's condition and its columns read of the goods (and the vendor join).
const char* kRead = "spzl.bm,spzl.tm,spzl.pm,spzl.py,spzl.dw,spzl.guige,spzl.jj,spzl.sj,spzl.vid,spzl.db";
const char* kFoundColumn = "found_rows";

// Digits only: a barcode or code as a cashier starts typing or scanning it.
bool allDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// The least text of digits above every text starting with `digits` (empty above nines only).
QString digitsAbove(QString digits) {
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    if (digits[i] != u'9') {
      digits[i] = QChar(digits[i].unicode() + 1);
      digits.truncate(i + 1);
      return digits;
    }
  }
  return {};
}

class PickerSearch {
public:
  PickerSearch(Db& db, const QString& billKind, bool frontDesk, const QString& text, int indexRows)
      : db_(db), params_(searchParams(frontDesk, text)), indexRows_(std::max(indexRows, 0)) {
    where_ = searchCondition(db.dialect(), billKind, frontDesk);
    const QStringList groups = frontDesk ? QStringList{QStringLiteral("names"), QStringLiteral("codes")}
                                         : QStringList{QStringLiteral("names")};
    index_ = partSearchOn(db, schema::goodsTextIndex(), groups, QStringLiteral("spzl"), text, QStringLiteral("ix_"),
                          indexRows_);
    if (frontDesk && allDigits(text)) {
      digits_ = true;
      digitParams_ << qMakePair(QStringLiteral("dg_lo"), QVariant(text))
                   << qMakePair(QStringLiteral("dg_start"), QVariant(like::literal(text) + u'%'));
      above_ = digitsAbove(text);
      if (!above_.isEmpty()) digitParams_ << qMakePair(QStringLiteral("dg_hi"), QVariant(above_));
    }
  }

  PagedRows::Page page(const QVariant& after, int maxRows) {
    if (!index_) return readPlain(after, maxRows);
    bool second = false;
    if (maxRows >= 0) {
      PagedRows::Page out = read(plain(after, maxRows, kFirstProbe * maxRows), after, maxRows);
      if (!out.end) return out;
      if (digits_) {
        std::optional<PagedRows::Page> bounded = readBelowStarts(after, maxRows);
        if (bounded) return *bounded;
      }
      // Matches as dense as the first window's fill the page within the second twice over:
      // reading on in code order costs less than reading every goods the index finds,
      // unless the index's hits are joined in code order (direct).
      if (!index_->direct && few_ != Few::Yes &&
          out.rows.rowCount() * (kSecondProbe / kFirstProbe) >= 2 * maxRows) {
        second = true;
        out = read(plain(after, maxRows, kSecondProbe * maxRows), after, maxRows);
        if (!out.end) return out;
      }
    }
    // Reading every goods at once reads the whole catalogue when the index finds many: a
    // look at the index then costs as little as it can.
    int cap = indexRows_;
    if (maxRows < 0 && few_ == Few::Unknown) {
      if (index_->direct)
        few_ = db_.scalar(index_->count, index_->params).toInt() <= indexRows_ ? Few::Yes : Few::No;
      else
        cap = std::min(cap, kWholeProbe);
    }
    if (few_ != Few::No) {
      // What the index finds is looked up once, up to the cap, and counted on the way.
      std::optional<PagedRows::Page> out = readFew(after, maxRows, cap);
      if (out) return *out;
    }
    if (maxRows < 0) return readPlain(after, maxRows);
    if (!second) {
      PagedRows::Page out = read(plain(after, maxRows, kSecondProbe * maxRows), after, maxRows);
      if (!out.end) return out;
    }
    return read(indexed(after, maxRows), after, maxRows);
  }

private:
  enum class Few { Unknown, Yes, No };

  QString after(const QVariant& a) const {
    return a.isNull() ? QString() : QStringLiteral("AND spzl.bm > :after ");
  }
  // In code order, stopping at the page's last row; with window > 0 among that many goods
  // only: a page short of maxRows then says nothing of the goods after them.
  // Within a window the condition is kept from the text indexes (IS TRUE): a plan cached
  // for many texts would otherwise read one whole for a text of one letter.
  QString plain(const QVariant& a, int maxRows, int window) const {
    QString sql;
    if (window > 0) {
      const QString goods = db_.dialect().keyWindow(QStringLiteral("spzl"), QStringLiteral("bm"), QLatin1String(kRead),
                                                    !a.isNull(), window);
      sql = QStringLiteral("SELECT %1,vendor.vname FROM %2 AS spzl LEFT OUTER JOIN vendor ON spzl.vid = vendor.vid "
                           "WHERE (%3) IS TRUE ")
                .arg(QLatin1String(kColumns), goods, where_);
    } else {
      sql = QStringLiteral("SELECT %1,vendor.vname FROM spzl LEFT OUTER JOIN vendor ON spzl.vid = vendor.vid WHERE %2")
                .arg(QLatin1String(kColumns), where_) +
            after(a);
    }
    // In code order also when every row is read: without it the order is the plan's.
    sql += QStringLiteral("ORDER BY spzl.bm ");
    if (maxRows >= 0) sql += QStringLiteral("LIMIT %1").arg(maxRows);
    return sql;
  }
  // What the index finds, checked by the search's own condition, in code order; with
  // `bounded`, only goods up to the code bound to :bound. Where the index may not stand
  // beside other conditions, it alone picks the rows first: a plan that joined the
  // condition's own indexes in (a cached plan knows not the text) would read them whole for
  // a text of one letter.
  QString indexed(const QVariant& a, int maxRows, bool bounded = false) const {
    // Not a range of the code's index: its rows up to the bound may be many more.
    const QString upTo = bounded ? QStringLiteral("AND (spzl.bm <= :bound) IS TRUE ") : QString();
    QString sql;
    if (index_->direct) {
      sql = QStringLiteral("SELECT %1,vendor.vname FROM spzl LEFT OUTER JOIN vendor ON spzl.vid = vendor.vid "
                           "WHERE %2 AND %3%4%5ORDER BY spzl.bm ")
                .arg(QLatin1String(kColumns), index_->condition, where_, after(a), upTo);
    } else {
      sql = QStringLiteral("WITH found AS MATERIALIZED (SELECT %1 FROM spzl WHERE %2 %3%4) "
                           "SELECT %5,vendor.vname FROM found AS spzl LEFT OUTER JOIN vendor ON spzl.vid = vendor.vid "
                           "WHERE %6ORDER BY spzl.bm ")
                .arg(QLatin1String(kRead), index_->condition, after(a), upTo, QLatin1String(kColumns), where_);
    }
    if (maxRows >= 0) sql += QStringLiteral("LIMIT %1").arg(maxRows);
    return sql;
  }
  // The page among at most cap + 1 goods the index finds, with their number in one
  // more column (one row of NULLs but that number when none of them matches); nullopt
  // when the index finds more.
  std::optional<PagedRows::Page> readFew(const QVariant& a, int maxRows, int cap) {
    QString sql;
    if (index_->direct) {
      // The hits, then the goods they name in code order up to the page's last.
      sql = QStringLiteral(
                "WITH %1 AS MATERIALIZED (SELECT * FROM (%2) LIMIT %3) "
                "SELECT r.*, c.%4 FROM (SELECT COUNT(*) AS %4 FROM %1) AS c LEFT OUTER JOIN ("
                "SELECT %5,vendor.vname FROM spzl LEFT OUTER JOIN vendor ON spzl.vid = vendor.vid "
                "WHERE %6 AND %7%8ORDER BY spzl.bm ")
                .arg(index_->hitsTable, index_->hits)
                .arg(cap + 1)
                .arg(QLatin1String(kFoundColumn), QLatin1String(kColumns), index_->hitsCondition, where_, after(a));
    } else {
      // The goods found, read alone first.
      sql = QStringLiteral(
                "WITH found AS MATERIALIZED (SELECT %1 FROM spzl WHERE %2 %3LIMIT %4) "
                "SELECT r.*, c.%5 FROM (SELECT COUNT(*) AS %5 FROM found) AS c LEFT OUTER JOIN ("
                "SELECT %6,vendor.vname FROM found AS spzl LEFT OUTER JOIN vendor ON spzl.vid = vendor.vid "
                "WHERE %7ORDER BY spzl.bm ")
                .arg(QLatin1String(kRead), index_->condition, after(a))
                .arg(cap + 1)
                .arg(QLatin1String(kFoundColumn), QLatin1String(kColumns), where_);
    }
    if (maxRows >= 0) sql += QStringLiteral("LIMIT %1").arg(maxRows);
    sql += QStringLiteral(") AS r ON 1 = 1 ORDER BY r.bm");
    const RowSet all = db_.readAll(sql, paramsFor(sql, a));
    const int found = all.columnIndex(QLatin1String(kFoundColumn));
    if (all.rowCount() == 0 || found < 0 || all.value(0, found).toInt() > cap) {
      few_ = Few::No;
      return std::nullopt;
    }
    few_ = Few::Yes;
    QStringList columns = all.columns();
    columns.removeAt(found);
    QList<QVariantList> rows;
    for (QVariantList row : all.rows()) {
      if (row.value(0).isNull()) continue;  // none matches
      row.removeAt(found);
      rows.append(std::move(row));
    }
    return PagedRows::Page::of(RowSet(columns, rows), maxRows, QStringLiteral("bm"));
  }
  // The goods after `a` whose `column` starts with the digits among the first n of that
  // column's index range for them (a range of a collation may hold a few others). The check
  // stays outside the range's LIMIT: beside it the planner would take the text index for the
  // check, or expect to read the range whole.
  QString startKeys(const QString& column, const QVariant& a, int n) const {
    const Dialect& d = db_.dialect();
    const QString c = QStringLiteral("spzl.") + column;
    QString range = QStringLiteral("SELECT spzl.bm, %1 AS v FROM spzl WHERE %1 >= %2 ").arg(c, d.textValue(QStringLiteral(":dg_lo")));
    if (!above_.isEmpty()) range += QStringLiteral("AND %1 < %2 ").arg(c, d.textValue(QStringLiteral(":dg_hi")));
    // In the index's order: a plan without it may read the table from its start instead.
    range += after(a) + QStringLiteral("ORDER BY %1 LIMIT %2").arg(c).arg(n);
    return QStringLiteral("SELECT k.bm FROM (%1) AS k WHERE %2").arg(range, d.likeWithoutCase(QStringLiteral("k.v"), QStringLiteral(":dg_start")));
  }
  // Digits: goods whose barcode or code starts with them are found through those columns'
  // own indexes, however late in code order they are; the code of the page's last such one
  // bounds the page, and the index then reads only what it finds up to that code (without
  // the bound it reads every goods holding the digits' parts: a barcode start that some
  // thousands share, all of them). nullopt when fewer than a page start with the digits.
  std::optional<PagedRows::Page> readBelowStarts(const QVariant& a, int maxRows) {
    if (maxRows <= 0) return std::nullopt;
    const QString bound = QStringLiteral(
                              "SELECT MAX(u.bm) AS bound, COUNT(*) AS found FROM (%1 UNION %2 ORDER BY 1 LIMIT %3) AS u")
                              .arg(startKeys(QStringLiteral("tm"), a, maxRows), startKeys(QStringLiteral("bm"), a, maxRows))
                              .arg(maxRows);
    Params bp = digitParams_;
    if (!a.isNull()) bp << qMakePair(QStringLiteral("after"), a);
    const RowSet b = db_.readAll(bound, bp);
    if (b.rowCount() == 0 || b.value(0, 1).toInt() < maxRows || b.value(0, 0).isNull()) return std::nullopt;
    const QString sql = indexed(a, maxRows, true);
    Params p = paramsFor(sql, a);
    p << qMakePair(QStringLiteral("bound"), b.value(0, 0));
    return PagedRows::Page::of(db_.readAll(sql, p), maxRows, QStringLiteral("bm"));
  }
  Params paramsFor(const QString& sql, const QVariant& a) const {
    Params p = params_;
    if (sql.contains(QLatin1String(":ix_"))) p << index_->params;
    if (!a.isNull()) p << qMakePair(QStringLiteral("after"), a);
    if (!a.isNull() && sql.contains(QLatin1String(":after2"))) p << qMakePair(QStringLiteral("after2"), a);
    return p;
  }
  PagedRows::Page read(const QString& sql, const QVariant& a, int maxRows) {
    return PagedRows::Page::of(db_.readAll(sql, paramsFor(sql, a)), maxRows, QStringLiteral("bm"));
  }
  // Every goods after `a` in code order (a page of them when maxRows >= 0), read in parts.
  PagedRows::Page readPlain(const QVariant& a, int maxRows) {
    auto statement = [this](const QVariant& from, int limit) {
      const QString sql = plain(from, limit, -1);
      return qMakePair(sql, paramsFor(sql, from));
    };
    return db_.readKeyed(statement, a, maxRows, QStringLiteral("bm"));
  }

  Db& db_;
  Params params_;
  QString where_;
  int indexRows_;
  std::optional<PartSearch> index_;
  Few few_ = Few::Unknown;
  bool digits_ = false;  // a text of digits at the front desk
  QString above_;
  Params digitParams_;
};

}  // namespace

void GoodsPickerLogic::search(PagedRows& rows, Db& db, const QString& billKind, bool frontDesk,
                              const QString& text, int firstRows, int indexRows) {
  auto s = std::make_shared<PickerSearch>(db, billKind, frontDesk, text, indexRows);
  rows.open([s](const QVariant& after, int maxRows) { return s->page(after, maxRows); }, firstRows);
}

PickedGoods GoodsPickerLogic::goodsAt(const RowSet& rows, int row) {
  PickedGoods g;
  if (row < 0 || row >= rows.rowCount()) return g;
  g.bm = rows.value(row, QStringLiteral("bm")).toString();
  g.tm = rows.value(row, QStringLiteral("tm")).toString();
  g.pm = rows.value(row, QStringLiteral("pm")).toString();
  g.dw = rows.value(row, QStringLiteral("dw")).toString();
  g.guige = rows.value(row, QStringLiteral("guige")).toString();
  g.jj = Money::fromVariant(rows.value(row, QStringLiteral("jj")));
  g.sj = Money::fromVariant(rows.value(row, QStringLiteral("sj")));
  g.vname = rows.value(row, QStringLiteral("vname")).toString();
  return g;
}

bool GoodsPickerLogic::showsPurchasePrice(const QString& billKind, bool frontDesk) {
  return !frontDesk && billKind.toLower() != QStringLiteral("tmdy");
}

}  // namespace kelvo
