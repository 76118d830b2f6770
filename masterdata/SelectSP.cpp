#include "masterdata/SelectSP.h"

#include "bills/BillRegistry.h"

#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/LikePattern.h"
#include "foundation/schema/Schema.h"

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
  const BillType* kind = billType(k);
  if (k == "tj" || (kind && kind->entry.bundleRefusal.isEmpty())) return QStringLiteral("(%1) ").arg(nameOrPinyin);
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
// reading a few goods in code order first and by counting what the index finds, up to:
constexpr int kIndexRows = 5000;
// Goods read in code order before asking the index, and before giving up on code order
// when the index finds many, per row of the page.
constexpr int kFirstProbe = 10;
constexpr int kSecondProbe = 500;

const char* kColumns = "spzl.bm,spzl.tm,spzl.pm,spzl.dw,spzl.guige,spzl.jj,spzl.sj";
// What the search's condition and its columns read of the goods (and the vendor join).
const char* kRead = "spzl.bm,spzl.tm,spzl.pm,spzl.py,spzl.dw,spzl.guige,spzl.jj,spzl.sj,spzl.vid,spzl.db";

class PickerSearch {
public:
  PickerSearch(Db& db, const QString& billKind, bool frontDesk, const QString& text)
      : db_(db), params_(searchParams(frontDesk, text)) {
    where_ = searchCondition(db.dialect(), billKind, frontDesk);
    const QStringList groups = frontDesk ? QStringList{QStringLiteral("names"), QStringLiteral("codes")}
                                         : QStringList{QStringLiteral("names")};
    index_ = db.dialect().partSearch(schema::goodsTextIndex(), groups, QStringLiteral("spzl"), text,
                                     QStringLiteral("ix_"), kIndexRows);
  }

  PagedRows::Page page(const QVariant& after, int maxRows) {
    if (!index_) return read(plain(after, maxRows, -1), after, maxRows);
    if (maxRows < 0) return read(fewFound() ? indexed(after, -1) : plain(after, -1, -1), after, maxRows);
    PagedRows::Page out = read(plain(after, maxRows, kFirstProbe * maxRows), after, maxRows);
    if (!out.end) return out;
    if (!fewFound()) {
      out = read(plain(after, maxRows, kSecondProbe * maxRows), after, maxRows);
      if (!out.end) return out;
    }
    return read(indexed(after, maxRows), after, maxRows);
  }

private:
  bool fewFound() {
    if (!counted_) {
      counted_ = true;
      found_ = db_.scalar(index_->count, index_->params).toInt();
    }
    return found_ <= kIndexRows;
  }
  QString after(const QVariant& a) const {
    return a.isNull() ? QString() : QStringLiteral("AND spzl.bm > :after ");
  }
  // In code order, stopping at the page's last row; with window > 0 among that many goods
  // only: a page short of maxRows then says nothing of the goods after them. The window's
  // last code bounds the read of the key index, which still stops at the page's last row.
  // Within a window the condition is kept from the text indexes (IS TRUE): a plan cached
  // for many texts would otherwise read one whole for a text of one letter.
  QString plain(const QVariant& a, int maxRows, int window) const {
    QString sql = QStringLiteral("SELECT %1,vendor.vname FROM spzl LEFT OUTER JOIN vendor ON spzl.vid = vendor.vid WHERE %2")
                      .arg(QLatin1String(kColumns), window > 0 ? QStringLiteral("(%1) IS TRUE ").arg(where_) : where_);
    sql += after(a);
    if (window > 0)
      sql += QStringLiteral("AND spzl.bm <= (SELECT MAX(w.bm) FROM (SELECT spzl.bm FROM spzl WHERE 1=1 %1"
                            "ORDER BY spzl.bm LIMIT %2) AS w) ")
                 .arg(a.isNull() ? QString() : QStringLiteral("AND spzl.bm > :after2 "))
                 .arg(window);
    // In code order also when every row is read: without it the order is the plan's.
    sql += QStringLiteral("ORDER BY spzl.bm ");
    if (maxRows >= 0) sql += QStringLiteral("LIMIT %1").arg(maxRows);
    return sql;
  }
  // What the index finds, then checked by the search's own condition and sorted. The index
  // alone picks the rows: a plan that joined the condition's own indexes in (a cached plan
  // knows not the text) would read them whole for a text of one letter.
  QString indexed(const QVariant& a, int maxRows) const {
    QString sql = QStringLiteral(
                      "WITH found AS MATERIALIZED (SELECT %1 FROM spzl WHERE %2 %3) "
                      "SELECT %4,vendor.vname FROM found AS spzl LEFT OUTER JOIN vendor ON spzl.vid = vendor.vid "
                      "WHERE %5ORDER BY spzl.bm ")
                      .arg(QLatin1String(kRead), index_->condition, after(a), QLatin1String(kColumns), where_);
    if (maxRows >= 0) sql += QStringLiteral("LIMIT %1").arg(maxRows);
    return sql;
  }
  PagedRows::Page read(const QString& sql, const QVariant& a, int maxRows) {
    Params p = params_;
    if (sql.contains(QLatin1String("WITH found"))) p << index_->params;
    if (!a.isNull()) p << qMakePair(QStringLiteral("after"), a);
    if (!a.isNull() && sql.contains(QLatin1String(":after2"))) p << qMakePair(QStringLiteral("after2"), a);
    QSqlQuery q = db_.stream(sql, p);
    PagedRows::Page out;
    out.rows = RowSet::fromQuery(q);
    out.end = maxRows < 0 || out.rows.rowCount() < maxRows;
    out.last = out.rows.value(out.rows.rowCount() - 1, QStringLiteral("bm"));
    return out;
  }

  Db& db_;
  Params params_;
  QString where_;
  std::optional<PartSearch> index_;
  bool counted_ = false;
  int found_ = 0;
};

}  // namespace

void GoodsPickerLogic::search(PagedRows& rows, Db& db, const QString& billKind, bool frontDesk,
                              const QString& text, int firstRows) {
  auto s = std::make_shared<PickerSearch>(db, billKind, frontDesk, text);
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
