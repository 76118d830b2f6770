/*
 * Builds the front-desk sales queries: sale headers and their lines, totals per cashier, and goods
 * totals and detail. Each definition captures its tables from salesTables and, when run, fills a
 * Parts with its select, conditions and tail. Parts::statement then adds the days and the search
 * term and joins everything into SQL with bound parameters. goodsTotals wraps the per-code sums in
 * an outer query that adds the goods' columns and margin. eitherData switches between an
 * open-table and a closed-table definition on each run.
 */
#include "analysis/SalesQueries.h"

#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/Session.h"
#include "masterdata/ChainShops.h"

namespace kelvo {
namespace {

// A margin: profit over the amount, 0.01 standing in for an amount of 0.
QString margin(const QString& profit, const QString& amount) {
  // Profit 2 on an amount of 10 gives 0.2; an amount of 0 gives the profit times 100.
  return QStringLiteral("((%1) / CASE WHEN (%2) = 0 THEN 0.01 ELSE (%2) END)").arg(profit, amount);
}

QString sumOf(const QString& col) { return QStringLiteral("SUM(COALESCE(%1, 0))").arg(col); }

// At the head office the windows hand over the "门店" box: the rows then carry their shop.
bool byShop(const QueryInput& in) { return in.values.contains(chain::kShopValue); }

// The parts of one SELECT; the search term, the days and the boxes' values are added here,
// every value bound.
struct Parts {
  QString select;
  QStringList where;
  Params params;
  QString dateColumn;
  QString tail;

  // This appends to where and params, so each Parts should build only one statement. The caller's
  // conditions come first, then the days, then the search term.
  QueryStatement statement(const Dialect& d, const QueryInput& in) {
    const DateCondition dates = dateRangeCondition(dateColumn, in.range, QStringLiteral("xsdate"));
    if (!dates.sql.isEmpty()) {
      where << dates.sql;
      params << dates.params;
    }
    if (in.term.active()) {
      where << in.term.sql(d);
      params << in.term.params();
    }
    QueryStatement st;
    st.sql = select;
    // With no condition at all, the SQL is the select followed only by the tail.
    if (!where.isEmpty()) st.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!tail.isEmpty()) st.sql += u' ' + tail;
    st.params = params;
    return st;
  }

  // The cashier of the box (trimmed; empty: everybody), or the forced one.
  void cashier(const QString& column, const QueryInput& in, const std::optional<QString>& forced) {
    // A forced cashier always restricts, even to an empty id. Without one, an empty box means no
    // restriction, and "  007 " filters on "007".
    const QString who = forced ? *forced : in.values.value(kCashierValue).toString().trimmed();
    if (!forced && who.isEmpty()) return;
    where << column + QStringLiteral(" = :syyid");
    params << qMakePair(QStringLiteral("syyid"), QVariant(who));
  }
  // The shop of the box (empty: every shop), through the row's warehouse column.
  void shop(const QString& warehouseColumn, const QueryInput& in) {
    const chain::ShopCondition c = chain::shopCondition(warehouseColumn, in.values.value(chain::kShopValue).toString());
    if (c.sql.isEmpty()) return;
    where << c.sql;
    params << c.params;
  }
  void warehouse(const QString& column, const QueryInput& in) {
    // The warehouse code is trimmed; an empty code means every warehouse.
    const QString ckid = in.values.value(kWarehouseValue).toString().trimmed();
    if (ckid.isEmpty()) return;
    where << column + QStringLiteral(" = :ckid");
    params << qMakePair(QStringLiteral("ckid"), QVariant(ckid));
  }
};

}  // namespace

SalesTables salesTables(SalesData data) {
  // History reads the closed tables; any other value reads the open ones.
  if (data == SalesData::History) return {QStringLiteral("SaleMaster"), QStringLiteral("SaleDetail")};
  return {QStringLiteral("SaleMaster_temp"), QStringLiteral("SaleDetail_temp")};
}

// The date column and search bar always come from current, and history's are ignored. The flag
// under kHistoryValue picks the definition anew on every run.
QueryDefinition eitherData(QueryDefinition current, QueryDefinition history) {
  QueryDefinition def;
  def.dateColumn = current.dateColumn;
  def.bar = current.bar;
  def.build = [current, history](const Dialect& d, const QueryInput& in) {
    const QueryDefinition& chosen = in.values.value(kHistoryValue).toBool() ? history : current;
    return queryStatement(d, chosen, in);
  };
  return def;
}

std::optional<QString> tillCashier(const Session& session) {
  // A session with SeeMe set sees only its own user's sales; otherwise the cashier box decides.
  if (session.SeeMe) return session.CurrentUserId;
  return std::nullopt;
}

QueryDefinition saleStreamHeads(SalesData data, std::optional<QString> forcedCashier) {
  const SalesTables t = salesTables(data);
  QueryDefinition def;
  def.dateColumn = QStringLiteral("xsdate");
  def.build = [t, forcedCashier](const Dialect& d, const QueryInput& in) {
    Parts p;
    // cash is the money received minus the change given. The shop column is added only at the head
    // office.
    p.select = QStringLiteral(
                   "SELECT dh, xsdate, xstime, syyid, yyyid, ckid, yingshou, shishou, youhui, shoukuan, zhaohui, "
                   "shuaka, vipxf, vipzc, vipid, jf, (COALESCE(shoukuan, 0) - COALESCE(zhaohui, 0)) AS cash, "
                   // The cashier's name beside the id; a subquery leaves the row's own columns unambiguous.
                   "(SELECT username FROM usertable WHERE usertable.userid = %1.syyid) AS username%2 FROM %1")
                   .arg(t.master, byShop(in) ? QStringLiteral(", ") + chain::shopOfRow(t.master + QStringLiteral(".ckid")) +
                                                   QStringLiteral(" AS shop")
                                             : QString());
    // The columns stay unqualified because the statement reads a single table; the shop condition
    // still names it with the table prefix.
    p.where << QStringLiteral("js = 1");
    p.dateColumn = QStringLiteral("xsdate");
    p.cashier(QStringLiteral("syyid"), in, forcedCashier);
    p.shop(t.master + QStringLiteral(".ckid"), in);
    p.tail = QStringLiteral("ORDER BY xstime, dh");
    return p.statement(d, in);
  };
  return def;
}

RowSet saleStreamLines(Db& db, SalesData data, const QString& dh) {
  const SalesTables t = salesTables(data);
  // Margin per line is unit price minus cost over unit price; selling at 10 with cost 8 gives 0.2.
  QSqlQuery q = db.exec(QStringLiteral("SELECT st.saleid, st.bm, spzl.tm, spzl.pm, spzl.dw, st.sl, st.spsj, st.sjsj, "
                                       "st.sjxj, st.yyyid, %1 AS lrl FROM %2 st LEFT OUTER JOIN spzl ON st.bm = spzl.bm "
                                       "WHERE st.dh = :dh ORDER BY st.saleid")
                            .arg(margin(QStringLiteral("st.sjsj - st.jj"), QStringLiteral("st.sjsj")), t.detail),
                        {{"dh", dh}});
  return RowSet::fromQuery(q);
}

QueryDefinition cashierSummary(SalesData data, std::optional<QString> forcedCashier) {
  const SalesTables t = salesTables(data);
  QueryDefinition def;
  def.dateColumn = QStringLiteral("sm.xsdate");
  def.build = [t, forcedCashier](const Dialect& d, const QueryInput& in) {
    Parts p;
    QStringList sums;
    for (const char* c : {"yingshou", "shishou", "youhui", "shoukuan", "zhaohui", "shuaka", "vipxf", "vipzc"})
      sums << sumOf(QStringLiteral("sm.") + QLatin1String(c)) + QStringLiteral(" AS ") + QLatin1String(c);
    // Sales of a cashier no longer in the user table still count, under an empty name.
    // At the head office one row per shop and cashier.
    const QString shop = byShop(in) ? chain::shopOf(QStringLiteral("w")) : QString();
    // %5 and %6 add the shop column and its join only at the head office; otherwise they are
    // empty. cash is the summed receipts minus the summed change, for example 500 - 20 = 480.
    p.select = QStringLiteral("SELECT %5sm.syyid, usertable.username, %1, %2 - %3 AS cash FROM %4 sm "
                              "LEFT OUTER JOIN usertable ON sm.syyid = usertable.userid%6")
                   .arg(sums.join(QStringLiteral(", ")), sumOf(QStringLiteral("sm.shoukuan")),
                        sumOf(QStringLiteral("sm.zhaohui")), t.master,
                        shop.isEmpty() ? QString() : shop + QStringLiteral(" AS shop, "),
                        shop.isEmpty() ? QString() : chain::shopJoin(QStringLiteral("w"), QStringLiteral("sm.ckid")));
    p.where << QStringLiteral("sm.js = 1");
    p.dateColumn = QStringLiteral("sm.xsdate");
    p.cashier(QStringLiteral("sm.syyid"), in, forcedCashier);
    p.shop(QStringLiteral("sm.ckid"), in);
    // The grouping must match the selected shop expression, or the head-office variant would fail
    // to group.
    p.tail = shop.isEmpty() ? QStringLiteral("GROUP BY sm.syyid, usertable.username ORDER BY sm.syyid")
                            : QStringLiteral("GROUP BY %1, sm.syyid, usertable.username ORDER BY %1, sm.syyid").arg(shop);
    return p.statement(d, in);
  };
  return def;
}

namespace {

// Goods totals: the lines `sd` of the paid sales `sm` summed per code first (the conditions
// may name `spzl`), the goods' own columns joined to those sums afterwards; grouping the
// lines by every shown column costs twice as much on PostgreSQL.
QueryStatement goodsTotals(const Dialect& d, const QueryInput& in, Parts& p, const SalesTables& t, bool categories) {
  // At the head office the sums per shop and code.
  const QString shop = byShop(in) ? chain::shopOf(QStringLiteral("w")) : QString();
  // The inner query sums only the code and the amounts. spzl is joined so that search terms on
  // goods fields can restrict it.
  p.select = QStringLiteral("SELECT %6sd.bm AS bm, %1 AS sl, %2 AS jjtot, %3 AS sjtot FROM %4 sd "
                            "INNER JOIN %5 sm ON sd.dh = sm.dh LEFT OUTER JOIN spzl ON sd.bm = spzl.bm%7")
                 .arg(sumOf(QStringLiteral("sd.sl")), sumOf(QStringLiteral("sd.sl * sd.jj")),
                      sumOf(QStringLiteral("sd.sjxj")), t.detail, t.master,
                      shop.isEmpty() ? QString() : shop + QStringLiteral(" AS shop, "),
                      shop.isEmpty() ? QString() : chain::shopJoin(QStringLiteral("w"), QStringLiteral("sm.ckid")));
  p.where << QStringLiteral("sm.js = 1");
  p.dateColumn = QStringLiteral("sm.xsdate");
  p.shop(QStringLiteral("sm.ckid"), in);
  // At the head office the grouping is by shop and code, so a code sold in two shops gives two
  // rows.
  p.tail = shop.isEmpty() ? QStringLiteral("GROUP BY sd.bm") : QStringLiteral("GROUP BY %1, sd.bm").arg(shop);
  // The outer statement adds no parameters, so the inner list is the whole list.
  QueryStatement inner = p.statement(d, in);
  QueryStatement st;
  st.params = inner.params;
  // The outer join names spzl as g_spzl. The order runs by shop, then category when present, then
  // code, matching the columns shown.
  st.sql = QStringLiteral("SELECT %6g.bm, g_spzl.tm, g_spzl.pm, %1g_spzl.dw, g.sl, g.jjtot, g.sjtot, g.sjtot - g.jjtot AS lrtot, "
                          "%2 AS lrl FROM (%3) g LEFT OUTER JOIN spzl g_spzl ON g.bm = g_spzl.bm %4 ORDER BY %6%5g.bm")
               .arg(categories ? QStringLiteral("g_spzl.lbid, lbzl.lbname, ") : QString(),
                    margin(QStringLiteral("g.sjtot - g.jjtot"), QStringLiteral("g.sjtot")), inner.sql,
                    categories ? QStringLiteral("LEFT OUTER JOIN lbzl ON g_spzl.lbid = lbzl.lbid") : QString(),
                    categories ? QStringLiteral("g_spzl.lbid, ") : QString(),
                    shop.isEmpty() ? QString() : QStringLiteral("g.shop, "));
  return st;
}

}  // namespace

QueryDefinition goodsSummary(SalesData data) {
  const SalesTables t = salesTables(data);
  QueryDefinition def;
  def.dateColumn = QStringLiteral("sm.xsdate");
  // The fields offered for searching over the goods totals; each maps to a sale-line or goods
  // column.
  def.bar = SearchBar({{QStringLiteral("所有"), {}},
                       {QStringLiteral("编码"), QStringLiteral("sd.bm")},
                       {QStringLiteral("条码"), QStringLiteral("spzl.tm")},
                       {QStringLiteral("名称"), QStringLiteral("spzl.pm")},
                       {QStringLiteral("供应商编号"), QStringLiteral("spzl.vid")},
                       {QStringLiteral("类别编号"), QStringLiteral("spzl.lbid")},
                       {QStringLiteral("单位"), QStringLiteral("spzl.dw")}});
  def.build = [t](const Dialect& d, const QueryInput& in) {
    Parts p;
    // The warehouse condition goes into Parts first; goodsTotals then adds paid-only, shop, days
    // and term.
    p.warehouse(QStringLiteral("sm.ckid"), in);
    return goodsTotals(d, in, p, t, true);
  };
  return def;
}

QueryDefinition tillGoodsSummary(std::optional<QString> forcedCashier) {
  // Only the open tables, so this covers sales not yet moved by a daily closing.
  const SalesTables t = salesTables(SalesData::Current);
  QueryDefinition def;
  def.dateColumn = QStringLiteral("sm.xsdate");
  def.bar = SearchBar({{QStringLiteral("所有"), {}},
                       {QStringLiteral("商品条码"), QStringLiteral("spzl.tm")},
                       {QStringLiteral("商品编码"), QStringLiteral("sd.bm")},
                       {QStringLiteral("商品名称"), QStringLiteral("spzl.pm")}},
                      {QStringLiteral("="), QStringLiteral("like"), QStringLiteral(">"), QStringLiteral("<"),
                       QStringLiteral("<>")});
  def.build = [t, forcedCashier](const Dialect& d, const QueryInput& in) {
    Parts p;
    p.cashier(QStringLiteral("sm.syyid"), in, forcedCashier);
    return goodsTotals(d, in, p, t, false);
  };
  return def;
}

QueryDefinition goodsSaleDetail(SalesData data) {
  const SalesTables t = salesTables(data);
  QueryDefinition def;
  def.dateColumn = QStringLiteral("sm.xsdate");
  def.bar = SearchBar({{QStringLiteral("所有"), {}},
                       {QStringLiteral("编码"), QStringLiteral("sd.bm")},
                       {QStringLiteral("条码"), QStringLiteral("s.tm")},
                       {QStringLiteral("名称"), QStringLiteral("s.pm")},
                       {QStringLiteral("单号"), QStringLiteral("sd.dh")},
                       {QStringLiteral("价格"), QStringLiteral("sd.sjsj"), SearchField::Kind::Number},
                       {kSpecialOnly, QStringLiteral("s.tj")},
                       {QStringLiteral("单位"), QStringLiteral("s.dw")}});
  def.build = [t](const Dialect& d, const QueryInput& in) {
    Parts p;
    // The dialect formats the time of day as text. Margin per line is (sjxj - sl * jj) / sjxj; an
    // amount of 20 for 2 units at cost 8 gives 0.2.
    p.select = QStringLiteral("SELECT sm.xsdate, %1 AS xstime, sd.dh, sd.bm, s.tm, s.pm, s.dw, sd.sl, sd.jj, sd.sjsj, "
                              "sd.sjxj, %2 AS lrl%5 FROM %3 sd INNER JOIN %4 sm ON sd.dh = sm.dh "
                              "LEFT OUTER JOIN spzl s ON sd.bm = s.bm")
                   .arg(d.timeOfDayText(QStringLiteral("sm.xstime")),
                        margin(QStringLiteral("sd.sjxj - sd.sl * sd.jj"), QStringLiteral("sd.sjxj")), t.detail,
                        t.master,
                        byShop(in) ? QStringLiteral(", ") + chain::shopOfRow(QStringLiteral("sm.ckid")) + QStringLiteral(" AS shop")
                                   : QString());
    p.where << QStringLiteral("sm.js = 1");
    p.dateColumn = QStringLiteral("sm.xsdate");
    p.warehouse(QStringLiteral("sm.ckid"), in);
    p.shop(QStringLiteral("sm.ckid"), in);
    // The line number keeps a sale's lines together; sorting by the sale number (text without
    // case on PostgreSQL) would cost twice as much.
    p.tail = QStringLiteral("ORDER BY sm.xstime, sd.saleid");
    // A copy, so the input the caller passed keeps its search term.
    QueryInput rest = in;
    if (in.term.active() && in.term.field->caption == kSpecialOnly) {
      // Not a comparison: the goods' special-price flag.
      p.where << QStringLiteral("s.tj = 1");
      // Clearing the term stops statement() from adding a comparison on s.tj next to the flag
      // condition.
      rest.term = SearchTerm{};
    }
    return p.statement(d, rest);
  };
  return def;
}

}  // namespace kelvo
