#include "masterdata/SelectSP.h"

#include "foundation/Db.h"

namespace kelvo {

QString GoodsPickerLogic::searchSql(const QString& billKind, bool frontDesk) {
  QString sql = QStringLiteral(
      "SELECT spzl.bm,spzl.tm,spzl.pm,spzl.dw,spzl.guige,spzl.jj,spzl.sj,vendor.vname FROM spzl "
      "LEFT OUTER JOIN vendor ON spzl.vid = vendor.vid ");
  if (frontDesk) {
    sql += QStringLiteral(
        "WHERE spzl.pm LIKE :pm OR spzl.py LIKE :py OR spzl.bm LIKE :bm OR spzl.tm LIKE :tm ");
  } else {
    const QString k = billKind.toLower();
    if (k == "pfch" || k == "tj")
      sql += QStringLiteral("WHERE (spzl.pm LIKE :pm OR spzl.py LIKE :py) ");
    else
      sql += QStringLiteral(
          "WHERE (COALESCE(spzl.db,0) = 0) AND (spzl.pm LIKE :pm OR spzl.py LIKE :py) ");
  }
  return sql + QStringLiteral("LIMIT %1").arg(kMaxRows);
}

RowSet GoodsPickerLogic::search(Db& db, const QString& billKind, bool frontDesk,
                                const QString& text) {
  const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
  Params p{{"pm", pattern}, {"py", pattern}};
  if (frontDesk)
    p << qMakePair(QStringLiteral("bm"), QVariant(pattern))
      << qMakePair(QStringLiteral("tm"), QVariant(pattern));
  QSqlQuery q = db.exec(searchSql(billKind, frontDesk), p);
  return RowSet::fromQuery(q);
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
