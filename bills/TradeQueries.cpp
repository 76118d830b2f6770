#include "bills/TradeQueries.h"

#include "foundation/Dialect.h"
#include "masterdata/ChainShops.h"

namespace kelvo {
namespace {

// The plain definition plus conditions that apply when a window's value is not empty, and
// the head office's shop of the bill's warehouse `shopWarehouse` (a column after FROM, shown
// as the first column after the select's own when `byShop`).
QueryDefinition withValues(QueryDefinition base, QList<QPair<QString, QString>> conditions,
                           const QString& shopWarehouse = {}, bool byShop = false) {
  if (byShop) {
    const qsizetype from = base.select.indexOf(QStringLiteral(" FROM "));
    base.select.insert(from, QStringLiteral(", ") + chain::shopOfRow(shopWarehouse) + QStringLiteral(" AS shop"));
  }
  QueryDefinition def = base;
  def.build = [base, conditions, shopWarehouse](const Dialect& d, const QueryInput& in) {
    QueryDefinition b = base;
    Params extra;
    for (const auto& [name, sql] : conditions) {
      const QString v = in.values.value(name).toString().trimmed();
      if (v.isEmpty()) continue;
      b.where << sql;
      extra << qMakePair(name, QVariant(v));
    }
    if (!shopWarehouse.isEmpty()) {
      const chain::ShopCondition shop = chain::shopCondition(shopWarehouse, in.values.value(chain::kShopValue).toString());
      if (!shop.sql.isEmpty()) {
        b.where << shop.sql;
        extra << shop.params;
      }
    }
    QueryStatement st = queryStatement(d, b, in);
    st.params << extra;
    return st;
  };
  return def;
}

// Per goods, quantity and amount of the posted bills `head` (cz) with lines `lines` (cd). The
// lines are summed per goods code alone and the goods' own columns joined to the sums
// afterwards: grouping by their texts as well costs several times as much. The goods list is
// joined to the lines only when the search compares one of its columns. The lines are found
// through their bills' days: walking them in goods order instead costs every line ever
// bought when the days are few.
//
// At the head office (`byShop`) the sums are per shop of the bill's warehouse and code.
QueryDefinition goodsSummary(const QString& lines, const QString& head, const QString& goodsExtra, bool byShop) {
  QueryDefinition d;
  d.dateColumn = QStringLiteral("cz.ctime");
  const QString shop = byShop ? chain::shopOf(QStringLiteral("w")) : QString();
  d.pageKey = {{QStringLiteral("cd.bm"), QStringLiteral("bm")}};
  if (byShop) d.pageKey.prepend({shop, QStringLiteral("shop")});
  d.build = [lines, head, goodsExtra, shop](const Dialect& dialect, const QueryInput& in) {
    QueryDefinition sums;
    sums.select = QStringLiteral("SELECT %3cd.bm, COALESCE(SUM(cd.sl), 0) AS sl, COALESCE(SUM(cd.xj), 0) AS xj "
                                 "FROM %1 cd JOIN %2 cz ON cd.dh = cz.dh%4")
                      .arg(lines, head, shop.isEmpty() ? QString() : shop + QStringLiteral(" AS shop, "),
                           shop.isEmpty() ? QString() : chain::shopJoin(QStringLiteral("w"), QStringLiteral("cz.ckid")));
    if (in.term.active() && in.term.field->column.startsWith(QStringLiteral("spzl.")))
      sums.select += QStringLiteral(" LEFT OUTER JOIN spzl ON cd.bm = spzl.bm");
    sums.where = {QStringLiteral("cz.inure = 1")};
    const chain::ShopCondition ofShop =
        chain::shopCondition(QStringLiteral("cz.ckid"), in.values.value(chain::kShopValue).toString());
    if (!ofShop.sql.isEmpty()) sums.where << ofShop.sql;
    sums.dateColumn = QStringLiteral("cz.ctime");
    sums.tail = shop.isEmpty() ? QStringLiteral("GROUP BY cd.bm ORDER BY cd.bm")
                               : QStringLiteral("GROUP BY %1, cd.bm ORDER BY %1, cd.bm").arg(shop);
    QueryStatement st = queryStatement(dialect, sums, in);
    st.params << ofShop.params;
    st.sql = QStringLiteral("SELECT %3a.bm, spzl.tm, spzl.pm, spzl.dw, a.sl, a.xj%1 FROM (%2) a "
                            "LEFT OUTER JOIN spzl ON spzl.bm = a.bm ORDER BY %3a.bm")
                 .arg(goodsExtra, st.sql, shop.isEmpty() ? QString() : QStringLiteral("a.shop, "));
    return st;
  };
  return d;
}

}  // namespace

QueryDefinition purchaseSummary(bool byShop) {
  QueryDefinition d =
      goodsSummary(QStringLiteral("cgjhdetail"), QStringLiteral("cgjhzd"), QStringLiteral(", spzl.sj"), byShop);
  d.bar = SearchBar({{QStringLiteral("所有"), {}},
                     {QStringLiteral("编码"), QStringLiteral("cd.bm")},
                     {QStringLiteral("条码"), QStringLiteral("spzl.tm")},
                     {QStringLiteral("名称"), QStringLiteral("spzl.pm")},
                     {QStringLiteral("供应商号"), QStringLiteral("cz.vid")},
                     {QStringLiteral("类别号"), QStringLiteral("spzl.lbid")},
                     {QStringLiteral("采购"), QStringLiteral("spzl.cg")}});
  return d;
}

QueryDefinition purchaseStream(bool byShop) {
  QueryDefinition d;
  d.select = QStringLiteral(
      "SELECT cz.ctime, cd.dh, cz.vid, bv.vname, cd.bm, spzl.tm, spzl.pm, spzl.dw, cd.sl, cd.jj, cd.xj, cd.ckid, cd.jhid "
      "FROM cgjhdetail cd JOIN cgjhzd cz ON cd.dh = cz.dh LEFT OUTER JOIN spzl ON spzl.bm = cd.bm "
      "LEFT OUTER JOIN vendor ON spzl.vid = vendor.vid LEFT OUTER JOIN vendor bv ON cz.vid = bv.vid");
  d.where = {QStringLiteral("cz.inure = 1")};
  d.dateColumn = QStringLiteral("cz.ctime");
  d.tail = QStringLiteral("ORDER BY cz.ctime, cd.dh, cd.jhid");
  d.pageKey = {{QStringLiteral("cz.ctime"), QStringLiteral("ctime")},
               {QStringLiteral("cd.dh"), QStringLiteral("dh")},
               {QStringLiteral("cd.jhid"), QStringLiteral("jhid")}};
  d.bar = SearchBar({{QStringLiteral("所有"), {}},
                     {QStringLiteral("编码"), QStringLiteral("cd.bm")},
                     {QStringLiteral("条码"), QStringLiteral("spzl.tm")},
                     {QStringLiteral("名称"), QStringLiteral("spzl.pm")},
                     {QStringLiteral("供应商号"), QStringLiteral("vendor.vid")},
                     {QStringLiteral("类别号"), QStringLiteral("spzl.lbid")},
                     {QStringLiteral("单号"), QStringLiteral("cd.dh")}});
  return withValues(d, {}, QStringLiteral("cz.ckid"), byShop);
}

QueryDefinition wholesaleSummary(bool byShop) {
  QueryDefinition d = goodsSummary(QStringLiteral("pfchdetail"), QStringLiteral("pfchzd"), QString(), byShop);
  d.bar = SearchBar({{QStringLiteral("所有"), {}},
                     {QStringLiteral("编码"), QStringLiteral("cd.bm")},
                     {QStringLiteral("条码"), QStringLiteral("spzl.tm")},
                     {QStringLiteral("名称"), QStringLiteral("spzl.pm")},
                     {QStringLiteral("客户编号"), QStringLiteral("cz.cid")},
                     {QStringLiteral("类别号"), QStringLiteral("spzl.lbid")}});
  return d;
}

QueryDefinition wholesaleStream(bool byShop) {
  QueryDefinition d;
  d.select = QStringLiteral(
      "SELECT pz.ctime, pd.dh, pz.cid, client.cname, pd.bm, spzl.tm, spzl.pm, spzl.dw, pd.sl, pd.jj, pd.sj, pd.xj, pd.ckid, "
      "pd.pfid "
      "FROM pfchdetail pd JOIN pfchzd pz ON pd.dh = pz.dh LEFT OUTER JOIN spzl ON spzl.bm = pd.bm "
      "LEFT OUTER JOIN client ON pz.cid = client.cid");
  d.where = {QStringLiteral("pz.inure = 1")};
  d.dateColumn = QStringLiteral("pz.ctime");
  d.tail = QStringLiteral("ORDER BY pz.ctime, pd.dh, pd.pfid");
  d.pageKey = {{QStringLiteral("pz.ctime"), QStringLiteral("ctime")},
               {QStringLiteral("pd.dh"), QStringLiteral("dh")},
               {QStringLiteral("pd.pfid"), QStringLiteral("pfid")}};
  d.bar = SearchBar({{QStringLiteral("所有"), {}},
                     {QStringLiteral("编码"), QStringLiteral("pd.bm")},
                     {QStringLiteral("条码"), QStringLiteral("spzl.tm")},
                     {QStringLiteral("名称"), QStringLiteral("spzl.pm")},
                     {QStringLiteral("客户编号"), QStringLiteral("client.cid")},
                     {QStringLiteral("类别号"), QStringLiteral("spzl.lbid")},
                     {QStringLiteral("单号"), QStringLiteral("pd.dh")}});
  return withValues(d, {}, QStringLiteral("pz.ckid"), byShop);
}

QString movementWarehouse(const QString& alias) {
  // A sale and a bill numbered alike come from one machine, and a machine belongs to one
  // server: whichever is found first has the right shop.
  QStringList found;
  for (const char* head : {"SaleMaster", "SaleMaster_temp", "cgjhzd", "pfchzd", "zybfzd", "pdzd", "pddj"})
    found << QStringLiteral("(SELECT mv_h.ckid FROM %1 mv_h WHERE mv_h.dh = %2.dh)").arg(QLatin1String(head), alias);
  // Date (8), machine, time (6); a shorter number has no machine (and no negative length).
  found << QStringLiteral("(SELECT mv_t.ckid FROM shift mv_t WHERE mv_t.machineno = substr(%1.dh, 9, CASE WHEN "
                          "length(%1.dh) > 14 THEN length(%1.dh) - 14 ELSE 0 END) AND mv_t.ckid IS NOT NULL "
                          "ORDER BY mv_t.opened DESC LIMIT 1)")
               .arg(alias);
  return QStringLiteral("COALESCE(%1)").arg(found.join(QStringLiteral(", ")));
}

QueryDefinition movementLog(bool byShop) {
  QueryDefinition d;
  d.dateColumn = QStringLiteral("spjcjl.rq");
  d.check = [](const QueryInput& in) {
    return in.values.value(kMoveContent).toString().isEmpty() ? kEnterContent : QString();
  };
  d.build = [byShop](const Dialect& dialect, const QueryInput& in) {
    QueryStatement st;
    // Rows of goods no longer in the goods list never match the key. The log's index is on
    // the case-blind key of its code: by code that key of the text, by barcode that of the
    // goods found.
    const bool byBarcode = in.values.value(kMoveKey).toString() == u"tm";
    const QString logCode = dialect.sortKeyWithoutCase(QStringLiteral("spjcjl.bm"));
    QStringList where{byBarcode ? QStringLiteral("spzl.tm = :neirong")
                                : logCode + QStringLiteral(" = ") + dialect.sortKeyWithoutCase(QStringLiteral(":neirong"))};
    st.params << qMakePair(QStringLiteral("neirong"), in.values.value(kMoveContent));
    const DateCondition days = dateRangeCondition(QStringLiteral("spjcjl.rq"), in.range);
    if (!days.sql.isEmpty()) {
      where << days.sql;
      st.params << days.params;
    }
    if (!in.values.value(kMoveRetail, true).toBool()) {
      where << QStringLiteral("COALESCE(spjcjl.bz, '') <> :retail");
      st.params << qMakePair(QStringLiteral("retail"), QVariant(kRetailRemark));
    }
    if (byShop) {
      // The warehouse found once per row, as the key of the join bringing its shop.
      const QString shop = chain::shopOf(QStringLiteral("mv_w"));
      const QString chosen = in.values.value(chain::kShopValue).toString().trimmed();
      if (!chosen.isEmpty()) {
        where << shop + QStringLiteral(" = :chainshop");
        st.params << qMakePair(QStringLiteral("chainshop"), QVariant(chosen));
      }
      st.sql = QStringLiteral("SELECT spjcjl.rq, spjcjl.dh, spjcjl.bm, spzl.tm, spzl.pm, spzl.dw, spjcjl.sl, spjcjl.bz, "
                              "%1 AS shop FROM spjcjl JOIN spzl ON spjcjl.bm = spzl.bm LEFT OUTER JOIN ckzl mv_w ON "
                              "mv_w.ckid = %2 WHERE %3 ORDER BY spjcjl.rq")
                   .arg(shop, movementWarehouse(QStringLiteral("spjcjl")), where.join(QStringLiteral(" AND ")));
      return st;
    }
    st.sql = QStringLiteral("SELECT spjcjl.rq, spjcjl.dh, spjcjl.bm, spzl.tm, spzl.pm, spzl.dw, spjcjl.sl, spjcjl.bz "
                            "FROM spjcjl JOIN spzl ON ") +
             (byBarcode ? logCode + QStringLiteral(" = ") + dialect.sortKeyWithoutCase(QStringLiteral("spzl.bm"))
                        : QStringLiteral("spjcjl.bm = spzl.bm")) +
             QStringLiteral(" WHERE ") +
             where.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY spjcjl.rq");
    return st;
  };
  return d;
}

QueryDefinition transferQuery(bool byShop) {
  QueryDefinition d;
  d.select = QStringLiteral(
      "SELECT dbdetail.dh, dbzd.inuretime, dbdetail.bm, spzl.tm, spzl.pm, spzl.dw, dbdetail.sl, dbzd.dcckid, "
      "ckzl.ckname, dbzd.djckid, ckzl2.ckname AS ckname2, dbdetail.dbid FROM dbdetail JOIN dbzd ON dbzd.dh = dbdetail.dh "
      "LEFT OUTER JOIN spzl ON spzl.bm = dbdetail.bm LEFT OUTER JOIN ckzl ON ckzl.ckid = dbzd.dcckid "
      "LEFT OUTER JOIN ckzl ckzl2 ON ckzl2.ckid = dbzd.djckid");
  d.where = {QStringLiteral("dbzd.inure = 1")};
  d.dateColumn = QStringLiteral("dbzd.inuretime");
  d.tail = QStringLiteral("ORDER BY dbzd.inuretime DESC, dbdetail.dh, dbdetail.dbid");
  d.pageKey = {{QStringLiteral("dbzd.inuretime"), QStringLiteral("inuretime"), true},
               {QStringLiteral("dbdetail.dh"), QStringLiteral("dh")},
               {QStringLiteral("dbdetail.dbid"), QStringLiteral("dbid")}};
  d.bar = SearchBar({{QStringLiteral("所有"), {}},
                     {QStringLiteral("编码"), QStringLiteral("dbdetail.bm")},
                     {QStringLiteral("条码"), QStringLiteral("spzl.tm")},
                     {QStringLiteral("名称"), QStringLiteral("spzl.pm")},
                     {QStringLiteral("供应商号"), QStringLiteral("spzl.vid")},
                     {QStringLiteral("类别号"), QStringLiteral("spzl.lbid")},
                     {QStringLiteral("单号"), QStringLiteral("dbzd.dh")}});
  // A transfer stays within one shop: the shop of the warehouse it leaves.
  return withValues(d,
                    {{kOutWarehouse, QStringLiteral("dbzd.dcckid = :dcckid")},
                     {kInWarehouse, QStringLiteral("dbzd.djckid = :djckid")}},
                    QStringLiteral("dbzd.dcckid"), byShop);
}

}  // namespace kelvo
