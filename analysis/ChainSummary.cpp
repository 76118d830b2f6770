/*
 * Builds the head-office summary per shop as one UNION ALL folded by shop name. The parts are the
 * paid-sale count and amount from the open header table and from the closed one, the stock value
 * from stock, and a zero row for each shop listed in syspara. The outer query sums every column
 * per shop, so each shop appears once with whatever parts it has. The two date conditions get
 * prefixes d0_ and d1_ from the counter n.
 */
#include "analysis/ChainSummary.h"

#include "masterdata/ChainShops.h"

namespace kelvo {

QueryDefinition chainSummary() {
  QueryDefinition def;
  def.dateColumn = QStringLiteral("sm.xsdate");
  def.build = [](const Dialect&, const QueryInput& in) {
    const QString shop = chain::shopOf(QStringLiteral("w"));
    QueryStatement st;
    QStringList parts;
    int n = 0;
    for (const char* table : {"SaleMaster_temp", "SaleMaster"}) {
      QStringList where{QStringLiteral("sm.js = 1")};
      // Each table's days bound under names of their own.
      const DateCondition days = dateRangeCondition(QStringLiteral("sm.xsdate"), in.range, QStringLiteral("d%1_").arg(n++));
      if (!days.sql.isEmpty()) {
        where << days.sql;
        st.params << days.params;
      }
      parts << QStringLiteral("SELECT %1 AS shop, COUNT(*) AS ds, SUM(COALESCE(sm.shishou, 0)) AS shishou, 0 AS kcje "
                              "FROM %2 sm%3 WHERE %4 GROUP BY %1")
                   .arg(shop, QLatin1String(table), chain::shopJoin(QStringLiteral("w"), QStringLiteral("sm.ckid")),
                        where.join(QStringLiteral(" AND ")));
    }
    // Stock takes no date condition: it is the value now, whatever days are chosen.
    parts << QStringLiteral("SELECT %1 AS shop, 0 AS ds, 0 AS shishou, SUM(COALESCE(s.xj, 0)) AS kcje FROM stock s%2 "
                            "GROUP BY %1")
                 .arg(shop, chain::shopJoin(QStringLiteral("w"), QStringLiteral("s.ckid")));
    // Every shop of the chain has its line, one that sold nothing too.
    parts << QStringLiteral("SELECT SUBSTR(paraname, 11) AS shop, 0 AS ds, 0 AS shishou, 0 AS kcje FROM syspara "
                            "WHERE paraname LIKE 'ChainShop.%'");
    // Each part yields the same four columns in the same order, which UNION ALL needs before the
    // outer SUMs can add them up.
    st.sql = QStringLiteral("SELECT x.shop, SUM(x.ds) AS ds, SUM(x.shishou) AS shishou, SUM(x.kcje) AS kcje FROM (%1) x "
                            "GROUP BY x.shop ORDER BY x.shop")
                 .arg(parts.join(QStringLiteral(" UNION ALL ")));
    return st;
  };
  return def;
}

}  // namespace kelvo
