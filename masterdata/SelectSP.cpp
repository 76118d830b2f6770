#include "masterdata/SelectSP.h"

#include "bills/BillRegistry.h"

#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/LikePattern.h"

namespace kelvo {

namespace {

Params searchParams(bool frontDesk, const QString& text) {
  const QString pattern = like::contains(text);
  Params p{{"pm", pattern}, {"py", pattern}};
  if (frontDesk)
    p << qMakePair(QStringLiteral("bm"), QVariant(pattern)) << qMakePair(QStringLiteral("tm"), QVariant(pattern));
  return p;
}

}  // namespace

QString GoodsPickerLogic::searchSql(const Dialect& d, const QString& billKind, bool frontDesk) {
  // The part searches take the form the engine's text indexes serve.
  auto has = [&d](const char* column, const char* param) {
    return d.likeWithoutCase(QStringLiteral("spzl.") + QLatin1String(column), u':' + QLatin1String(param));
  };
  QString sql = QStringLiteral(
      "SELECT spzl.bm,spzl.tm,spzl.pm,spzl.dw,spzl.guige,spzl.jj,spzl.sj,vendor.vname FROM spzl "
      "LEFT OUTER JOIN vendor ON spzl.vid = vendor.vid ");
  const QString nameOrPinyin = has("pm", "pm") + QStringLiteral(" OR ") + has("py", "py");
  if (frontDesk) {
    sql += QStringLiteral("WHERE (%1 OR %2 OR %3) ").arg(nameOrPinyin, has("bm", "bm"), has("tm", "tm"));
  } else {
    // Kinds that take bundle goods on their lines see them in the picker, as does "tj".
    const QString k = billKind.toLower();
    const BillType* kind = billType(k);
    if (k == "tj" || (kind && kind->entry.bundleRefusal.isEmpty()))
      sql += QStringLiteral("WHERE (%1) ").arg(nameOrPinyin);
    else
      // Not COALESCE(db,0): the planner has statistics for db itself.
      sql += QStringLiteral("WHERE (spzl.db = 0 OR spzl.db IS NULL) AND (%1) ").arg(nameOrPinyin);
  }
  return sql;
}

RowSet GoodsPickerLogic::search(Db& db, const QString& billKind, bool frontDesk, const QString& text) {
  PagedRows rows;
  search(rows, db, billKind, frontDesk, text, -1);
  return rows.rows();
}

void GoodsPickerLogic::search(PagedRows& rows, Db& db, const QString& billKind, bool frontDesk,
                              const QString& text, int firstRows) {
  Db* con = &db;
  rows.open(
      [con, sql = searchSql(db.dialect(), billKind, frontDesk), params = searchParams(frontDesk, text)](
          const QVariant& after, int maxRows) {
        QString page = sql;
        Params p = params;
        if (!after.isNull()) {
          page += QStringLiteral("AND spzl.bm > :after ");
          p << qMakePair(QStringLiteral("after"), after);
        }
        // In code order also when every row is read: without it the order is the plan's.
        page += QStringLiteral("ORDER BY spzl.bm ");
        if (maxRows >= 0) page += QStringLiteral("LIMIT %1").arg(maxRows);
        QSqlQuery q = con->stream(page, p);
        PagedRows::Page out;
        out.rows = RowSet::fromQuery(q);
        out.end = maxRows < 0 || out.rows.rowCount() < maxRows;
        out.last = out.rows.value(out.rows.rowCount() - 1, QStringLiteral("bm"));
        return out;
      },
      firstRows);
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
