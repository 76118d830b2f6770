/*
 * Builds the grouped front-desk reports and the hourly sales figures. salesGroups and
 * salesGroupDetail read the group kind from the input; shapeOf turns it into the key, name and
 * joins of one query. finish adds the shared conditions: paid only, the shop box and the days.
 * salesDailyReport sums payment columns per date, optionally per shop. hourlySales runs its own
 * query and returns typed rows rather than a definition.
 */
#include "analysis/SalesGroups.h"

#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "masterdata/ChainShops.h"

namespace kelvo {
namespace {

// When the history flag is absent it reads as false, which picks the open tables.
SalesTables tablesOf(const QueryInput& in) {
  return salesTables(in.values.value(kHistoryValue).toBool() ? SalesData::History : SalesData::Current);
}

SalesGroup groupOf(const QueryInput& in) {
  // An absent value reads as 0, which is Salesperson; any value outside the enum, such as 7, falls
  // back to Salesperson too.
  const int k = in.values.value(kGroupKindValue).toInt();
  return k >= 0 && k <= int(SalesGroup::Shop) ? SalesGroup(k) : SalesGroup::Salesperson;
}

// id is the expression grouped and returned as the group's key, and name is its caption. For Shop
// the key is empty because the detail restricts through the shop condition instead.
struct GroupShape {
  QString id;
  QString name;
  QString joins;   // after the header join
  QString key;     // what the detail restricts on
};

GroupShape shapeOf(SalesGroup g) {
  switch (g) {
    case SalesGroup::Shop: {
      const QString shop = chain::shopOf(QStringLiteral("w"));
      // Shop uses one expression for both id and name, so the shop's name is its key.
      return {shop, shop, chain::shopJoin(QStringLiteral("w"), QStringLiteral("sm.ckid")), QString()};
    }
    case SalesGroup::Warehouse:
      return {QStringLiteral("sm.ckid"), QStringLiteral("ckzl.ckname"),
              QStringLiteral("LEFT OUTER JOIN ckzl ON ckzl.ckid = sm.ckid"), QStringLiteral("sm.ckid")};
    case SalesGroup::Category:
      return {QStringLiteral("lbzl.lbid"), QStringLiteral("lbzl.lbname"),
              QStringLiteral("LEFT OUTER JOIN spzl ON spzl.bm = sd.bm LEFT OUTER JOIN lbzl ON lbzl.lbid = spzl.lbid"),
              QStringLiteral("spzl.lbid")};
    case SalesGroup::Buyer:
      return {QStringLiteral("spzl.cg"), QStringLiteral("spzl.cg"),
              QStringLiteral("LEFT OUTER JOIN spzl ON spzl.bm = sd.bm"), QStringLiteral("spzl.cg")};
    case SalesGroup::Salesperson:
    default:
      return {QStringLiteral("sd.yyyid"), QStringLiteral("u.username"),
              QStringLiteral("LEFT OUTER JOIN usertable u ON u.userid = sd.yyyid"), QStringLiteral("sd.yyyid")};
  }
}

// COALESCE inside the SUM makes a null value, or a null product such as sd.sl * sd.jj, count as 0.
// A group whose values are all null then sums to 0 rather than null.
QString sumOf(const QString& e) { return QStringLiteral("SUM(COALESCE(%1, 0))").arg(e); }

// The paid sales of the days (of the shop chosen at the head office), with the statement's own
// conditions.
QueryStatement finish(QString select, QStringList where, Params params, const QString& dateColumn,
                      const QueryInput& in, const QString& tail) {
  where.prepend(QStringLiteral("sm.js = 1"));
  // The shop box applies to every report built here; when shopCondition returns no SQL, no shop
  // restriction is added.
  const chain::ShopCondition shop =
      chain::shopCondition(QStringLiteral("sm.ckid"), in.values.value(chain::kShopValue).toString());
  if (!shop.sql.isEmpty()) {
    where << shop.sql;
    params << shop.params;
  }
  // Bound names take the prefix xsdate, so they cannot clash with groupid, ckid or the shop
  // condition's names.
  const DateCondition days = dateRangeCondition(dateColumn, in.range, QStringLiteral("xsdate"));
  if (!days.sql.isEmpty()) {
    where << days.sql;
    params << days.params;
  }
  // The WHERE clause is never empty, since sm.js = 1 is always first.
  return {select + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")) + u' ' + tail, params};
}

}  // namespace

// The order follows SalesGroup, so a caption's index is the int stored under kGroupKindValue.
const QStringList& salesGroupCaptions() {
  static const QStringList c{QStringLiteral("按营业员"), QStringLiteral("按仓库"), QStringLiteral("按类别"),
                             QStringLiteral("按采购"), QStringLiteral("按门店")};
  return c;
}

QueryDefinition salesGroups() {
  QueryDefinition def;
  def.dateColumn = QStringLiteral("sm.xsdate");
  def.build = [](const Dialect&, const QueryInput& in) {
    const SalesTables t = tablesOf(in);
    const GroupShape g = shapeOf(groupOf(in));
    const QString jj = sumOf(QStringLiteral("sd.sl * sd.jj"));
    const QString sj = sumOf(QStringLiteral("sd.sjxj"));
    // No key and an empty key are one group, as its detail reads them.
    const QString key = QStringLiteral("COALESCE(%1, '')").arg(g.id);
    // The * 1.0 keeps the division fractional when the sums are whole numbers. For example, sales
    // of 50 against cost 40 give 10 * 1.0 / 50 = 0.2; sales of 0 against cost 5 give -5 / 0.01 =
    // -500.
    const QString select =
        QStringLiteral("SELECT %1 AS id, %2 AS name, %3 AS sumsl, %4 AS sumjj, %5 AS sumsjxj, (%5 - %4) AS sumlr, "
                       "((%5 - %4) * 1.0 / CASE WHEN %5 = 0 THEN 0.01 ELSE %5 END) AS lrl "
                       "FROM %6 sd JOIN %7 sm ON sm.dh = sd.dh %8")
            .arg(key, g.name, sumOf(QStringLiteral("sd.sl")), jj, sj, t.detail, t.master, g.joins);
    // The query groups by both key and name because both are selected; rows are ordered by key.
    return finish(select, {}, {}, QStringLiteral("sm.xsdate"), in,
                  QStringLiteral("GROUP BY %1, %2 ORDER BY %1").arg(key, g.name));
  };
  return def;
}

QueryDefinition salesGroupDetail() {
  QueryDefinition def;
  def.dateColumn = QStringLiteral("sm.xsdate");
  def.build = [](const Dialect&, const QueryInput& in) {
    const SalesTables t = tablesOf(in);
    const GroupShape g = shapeOf(groupOf(in));
    const QString select =
        QStringLiteral("SELECT sd.bm, spzl.tm, spzl.pm, spzl.lbid, lbzl.lbname, spzl.dw, %1 AS sl, %2 AS jjtot, "
                       "%3 AS sjtot, (%3 - %2) AS lrtot, sm.ckid FROM %4 sd JOIN %5 sm ON sd.dh = sm.dh "
                       "LEFT OUTER JOIN spzl ON sd.bm = spzl.bm LEFT OUTER JOIN lbzl ON lbzl.lbid = spzl.lbid")
            .arg(sumOf(QStringLiteral("sd.sl")), sumOf(QStringLiteral("sd.sl * sd.jj")), sumOf(QStringLiteral("sd.sjxj")),
                 t.detail, t.master);
    // The key is used as given; it is not trimmed, so it matches exactly what salesGroups
    // returned.
    const QVariant id = in.values.value(kGroupIdValue);
    QStringList where;
    Params params;
    // finish still adds the shop box's own condition, so at the head office both the box and the
    // chosen group restrict the rows.
    if (groupOf(in) == SalesGroup::Shop) {
      // The shop's own warehouses; the group of the head office's own rows by its name.
      const chain::ShopCondition shop = chain::shopCondition(QStringLiteral("sm.ckid"), id.toString());
      if (!shop.sql.isEmpty()) {
        where << shop.sql;
        params << shop.params;
      }
    } else if (id.isNull() || id.toString().isEmpty()) {
      // Lines without a key form a group of their own; "= ''" alone would find none of them.
      where << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(g.key);
    } else {
      where << QStringLiteral("%1 = :groupid").arg(g.key);
      // The key is bound as text, whatever type the group column has.
      params << qMakePair(QStringLiteral("groupid"), QVariant(id.toString()));
    }
    return finish(select, where, params, QStringLiteral("sm.xsdate"), in,
                  QStringLiteral("GROUP BY sd.bm, spzl.tm, spzl.pm, spzl.dw, spzl.lbid, lbzl.lbname, sm.ckid "
                                 "ORDER BY spzl.lbid, sd.bm, sm.ckid"));
  };
  return def;
}

QueryDefinition salesDailyReport() {
  QueryDefinition def;
  def.dateColumn = QStringLiteral("sm.xsdate");
  def.build = [](const Dialect&, const QueryInput& in) {
    const SalesTables t = tablesOf(in);
    QStringList sums;
    for (const char* c : {"yingshou", "shishou", "youhui", "shoukuan", "zhaohui", "shuaka", "vipxf", "vipzc"})
      sums << sumOf(QStringLiteral("sm.") + QLatin1String(c)) + QStringLiteral(" AS ") + QLatin1String(c);
    QStringList where;
    Params params;
    const QString ckid = in.values.value(kWarehouseValue).toString().trimmed();
    if (!ckid.isEmpty()) {
      where << QStringLiteral("sm.ckid = :ckid");
      params << qMakePair(QStringLiteral("ckid"), QVariant(ckid));
    }
    // The check is for the key's presence, not its value, so an empty shop box still gives one row
    // per date and shop.
    if (in.values.contains(chain::kShopValue)) {
      // At the head office one row per date and shop.
      const QString shop = chain::shopOf(QStringLiteral("w"));
      return finish(QStringLiteral("SELECT sm.xsdate, %1 AS shop, %2 FROM %3 sm%4")
                        .arg(shop, sums.join(QStringLiteral(", ")), t.master,
                             chain::shopJoin(QStringLiteral("w"), QStringLiteral("sm.ckid"))),
                    where, params, QStringLiteral("sm.xsdate"), in,
                    QStringLiteral("GROUP BY sm.xsdate, %1 ORDER BY sm.xsdate, %1").arg(shop));
    }
    return finish(QStringLiteral("SELECT sm.xsdate, %1 FROM %2 sm").arg(sums.join(QStringLiteral(", ")), t.master), where,
                  params, QStringLiteral("sm.xsdate"), in, QStringLiteral("GROUP BY sm.xsdate ORDER BY sm.xsdate"));
  };
  return def;
}

QList<HourSales> hourlySales(Db& db, SalesData data, const DateRange& range, const QString& branch,
                             const QString& shop) {
  const SalesTables t = salesTables(data);
  // The dialect turns the time column into an hour number, because each database extracts it
  // differently.
  const QString hour = db.dialect().hourOf(QStringLiteral("sm.xstime"));
  QStringList where{QStringLiteral("sm.js = 1")};
  Params params;
  // No prefix is given here; this query adds only the ckid and shop names next to it.
  const DateCondition days = dateRangeCondition(QStringLiteral("sm.xsdate"), range);
  if (!days.sql.isEmpty()) {
    where << days.sql;
    params << days.params;
  }
  if (!branch.trimmed().isEmpty()) {
    where << QStringLiteral("sm.ckid = :ckid");
    params << qMakePair(QStringLiteral("ckid"), QVariant(branch.trimmed()));
  }
  const chain::ShopCondition ofShop = chain::shopCondition(QStringLiteral("sm.ckid"), shop);
  if (!ofShop.sql.isEmpty()) {
    where << ofShop.sql;
    params << ofShop.params;
  }
  // Streams the result rather than reading it all before the loop.
  QSqlQuery q = db.stream(QStringLiteral("SELECT %1 AS hh, COUNT(*) AS ds, SUM(COALESCE(sm.shishou, 0)) AS shishou "
                                         "FROM %2 sm WHERE %3 GROUP BY %1 ORDER BY %1")
                              .arg(hour, t.master, where.join(QStringLiteral(" AND "))),
                          params);
  QList<HourSales> out;
  while (q.next()) {
    if (q.value(0).isNull()) continue;  // a sale without a time has no hour
    // The hour, count and amount come back positionally as hh, ds and shishou.
    out << HourSales{q.value(0).toInt(), q.value(1).toInt(), Money::fromVariant(q.value(2))};
  }
  return out;
}

}  // namespace kelvo
