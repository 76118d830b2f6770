#include "bills/StockQuery.h"

#include <QLocale>

#include "foundation/Dialect.h"
#include "foundation/Prompt.h"
#include "foundation/SearchBar.h"
#include "foundation/SysPara.h"
#include "masterdata/ChainShops.h"

namespace kelvo {
namespace {

// The search bar of each desk; over all warehouses the quantity is compared on the sum.
const SearchBar& stockSearchBar(StockDesk desk) {
  using K = SearchField::Kind;
  static const SearchBar back({{"所有", {}},
                               {"编码", "stock.bm"},
                               {"条码", "spzl.tm"},
                               {"名称", "spzl.pm"},
                               {"数量", "stock.kcsl", K::Number},
                               {"供应商编号", "spzl.vid"},
                               {"类别编号", "spzl.lbid"},
                               {"采购", "spzl.cg"}},
                              searchOperators());
  static const SearchBar front({{"所有", {}},
                                {"商品条码", "spzl.tm"},
                                {"商品编码", "stock.bm"},
                                {"商品名称", "spzl.pm"},
                                {"数量", "stock.kcsl", K::Number}},
                               {"=", "like", ">", "<", "<>"});
  return desk == StockDesk::BackOffice ? back : front;
}

// `select` joined to `table` as an inner join written CROSS JOIN: SQLite then reads the stock
// first, in its index's order, so that a place counted from a key reads on from there (the
// goods first would sort every row after the key); to PostgreSQL it is the same join.
QString keyOrderJoin(const QString& select, const QString& table, const QStringList& where) {
  return select + QStringLiteral(" CROSS JOIN ") + table + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
}

RowSet readAll(Db& db, const StockStatement& st) {
  QSqlQuery q = db.stream(st.sql, st.params);
  return RowSet::fromQuery(q);
}

}  // namespace

const QStringList& stockConditions(StockDesk desk) {
  static const QStringList back = stockSearchBar(StockDesk::BackOffice).conditions();
  static const QStringList front = stockSearchBar(StockDesk::FrontDesk).conditions();
  return desk == StockDesk::BackOffice ? back : front;
}

const QStringList& stockOperators(StockDesk desk) { return stockSearchBar(desk).operators(); }

std::optional<StockStatement> stockFindStatement(const Dialect& dialect, StockDesk desk, const StockFind& f,
                                                 QString* refusal,
                                                 const StockRange& range) {
  auto refuse = [refusal](const QString& why) -> std::optional<StockStatement> {
    if (refusal) *refusal = why;
    return std::nullopt;
  };
  const bool front = desk == StockDesk::FrontDesk;
  QString why;
  const auto term = stockSearchBar(desk).parse(f.condition, f.op, f.content, &why);
  if (!term) return refuse(why);
  const bool filtered = term->active();
  const bool quantity = filtered && term->field->kind == SearchField::Kind::Number;
  const QString ckid = f.ckid.trimmed();
  const bool one = !ckid.isEmpty();

  StockStatement st;
  QStringList rangeLines;
  const chain::ShopCondition ofShop = chain::shopCondition(QStringLiteral("stock.ckid"), f.shop);
  if (!ofShop.sql.isEmpty()) {
    rangeLines << ofShop.sql;
    st.params << ofShop.params;
  }
  if (!range.after.isNull()) {
    rangeLines << QStringLiteral("stock.bm > :after");
    st.params << qMakePair(QStringLiteral("after"), range.after);
  }
  if (!range.upto.isNull()) {
    rangeLines << QStringLiteral("stock.bm <= :upto");
    st.params << qMakePair(QStringLiteral("upto"), range.upto);
  }
  // The condition as one line; the till writes it in parentheses.
  auto condition = [&](const QString& column) {
    const QString test = term->sqlOn(dialect, column);
    return front ? u'(' + test + u')' : test;
  };

  if (one) {
    st.sql = front ? QStringLiteral(
                         "SELECT stock.bm, spzl.tm, spzl.pm, spzl.dw, spzl.guige, spzl.sj, stock.kcsl, stock.cbj, "
                         "spzl.jj, ROUND((stock.kcsl * stock.cbj),2) AS xj, spzl.vid, spzl.lbid "
                         "FROM stock LEFT OUTER JOIN spzl ON stock.bm = spzl.bm WHERE stock.ckid = :ckid")
                   : QStringLiteral(
                         "SELECT stock.bm, spzl.tm, spzl.pm, spzl.dw, spzl.guige, stock.kcsl, stock.cbj, spzl.jj, "
                         "ROUND((stock.kcsl * stock.cbj),2) AS xj, spzl.vid, spzl.lbid, spzl.sj, "
                         "stock.kcsl * spzl.sj AS sjxj%1 "
                         "FROM stock LEFT OUTER JOIN spzl ON stock.bm = spzl.bm "
                         "WHERE stock.ckid = :ckid AND spzl.nokc = 0")
                         .arg(f.byShop ? QStringLiteral(", ") + chain::shopOfRow(QStringLiteral("stock.ckid")) +
                                             QStringLiteral(" AS shop")
                                       : QString());
    st.params << qMakePair(QStringLiteral("ckid"), QVariant(ckid));
    if (filtered) st.sql += QStringLiteral(" AND ") + condition(term->field->column);
    for (const QString& line : rangeLines) st.sql += QStringLiteral(" AND ") + line;
    if (range.paged()) st.sql += QStringLiteral(" ORDER BY stock.bm");
  } else {
    // Summed per goods and cost price: the same goods held at two cost prices gives two rows.
    // The stock rows are summed first and the goods joined to the sums: the goods columns
    // depend on the code alone, so the groups are those of grouping by every shown column,
    // read in code order through the index on stock(bm, cbj). The quantity is not in that
    // index: its many changes would otherwise rewrite every index of the stock.
    // At the head office per shop as well.
    const QString shop = f.byShop && !front ? chain::shopOf(QStringLiteral("w")) : QString();
    QString sums = shop.isEmpty()
                       ? QStringLiteral("SELECT stock.bm, stock.cbj, SUM(stock.kcsl) AS kcsl FROM stock")
                       : QStringLiteral("SELECT %1 AS shop, stock.bm, stock.cbj, SUM(stock.kcsl) AS kcsl FROM stock%2")
                             .arg(shop, chain::shopJoin(QStringLiteral("w"), QStringLiteral("stock.ckid")));
    QStringList where = rangeLines;
    if (filtered && !quantity) {
      const QString& column = term->field->column;
      where << (column.startsWith(u"stock.")
                    ? condition(column)
                    : QStringLiteral("stock.bm IN (SELECT spzl.bm FROM spzl WHERE %1)").arg(condition(column)));
    }
    if (!where.isEmpty()) sums += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sums += QStringLiteral(" GROUP BY ") + (shop.isEmpty() ? QString() : shop + QStringLiteral(", ")) +
            QStringLiteral("stock.bm, stock.cbj");
    if (quantity) sums += QStringLiteral(" HAVING ") + term->sqlOn(dialect, QStringLiteral("SUM(stock.kcsl)"));
    st.sql = front ? QStringLiteral(
                         "SELECT s.bm, spzl.tm, spzl.pm, spzl.dw, spzl.guige, spzl.sj, s.kcsl, s.cbj, spzl.jj, "
                         "ROUND((s.kcsl * s.cbj),4) AS xj FROM (%1) s LEFT OUTER JOIN spzl ON s.bm = spzl.bm")
                         .arg(sums)
                   : QStringLiteral(
                         "SELECT s.bm, spzl.tm, spzl.pm, spzl.dw, spzl.guige, s.kcsl, s.cbj, spzl.jj, "
                         "ROUND((s.kcsl * s.cbj),4) AS xj, spzl.vid, spzl.lbid, spzl.sj, s.kcsl * spzl.sj AS sjxj%2 "
                         "FROM (%1) s LEFT OUTER JOIN spzl ON s.bm = spzl.bm WHERE spzl.nokc = 0")
                         .arg(sums, shop.isEmpty() ? QString() : QStringLiteral(", s.shop"));
    if (range.paged()) st.sql += shop.isEmpty() ? QStringLiteral(" ORDER BY s.bm, s.cbj") : QStringLiteral(" ORDER BY s.bm, s.shop, s.cbj");
  }
  st.params << term->params();
  return st;
}

std::optional<ListSource> stockListSource(const Dialect& dialect, StockDesk desk, const StockFind& f,
                                          QString* refusal) {
  const QString ckid = f.ckid.trimmed();
  ListSource source;
  if (!ckid.isEmpty()) {
    // One row per goods: the report's own statement, in code order through ix_stock_ckid.
    const auto st = stockFindStatement(dialect, desk, f, refusal);
    if (!st) return std::nullopt;
    source.sql = st->sql;
    source.params = st->params;
    source.key = {{QStringLiteral("bm")}};
    if (desk == StockDesk::BackOffice) {
      // The keys alone, the warehouse's stock read first in code order (see keyOrderJoin).
      QString why;
      const auto term = stockSearchBar(desk).parse(f.condition, f.op, f.content, &why);
      QStringList where{QStringLiteral("stock.bm = spzl.bm"), QStringLiteral("stock.ckid = :ckid"),
                        QStringLiteral("spzl.nokc = 0")};
      if (term && term->active()) where << term->sqlOn(dialect, term->field->column);
      const chain::ShopCondition ofShop = chain::shopCondition(QStringLiteral("stock.ckid"), f.shop);
      if (!ofShop.sql.isEmpty()) where << ofShop.sql;
      source.keySql = keyOrderJoin(QStringLiteral("SELECT stock.bm FROM stock"), QStringLiteral("spzl"), where);
    }
    return source;
  }
  QString why;
  const auto term = stockSearchBar(desk).parse(f.condition, f.op, f.content, &why);
  if (!term) {
    if (refusal) *refusal = why;
    return std::nullopt;
  }
  const bool front = desk == StockDesk::FrontDesk;
  const bool filtered = term->active();
  const bool quantity = filtered && term->field->kind == SearchField::Kind::Number;
  const bool byShop = f.byShop && !front;
  auto condition = [&](const QString& column) {
    const QString test = term->sqlOn(dialect, column);
    return front ? u'(' + test + u')' : test;
  };
  // A row of the report is the first stock row (by warehouse) of its goods and cost price
  // (and shop): the stock is read in the order of ix_stock_bm_cbj and each row shown sums
  // its group alone, so a block costs its own rows, not a grouping of the whole stock.
  Params params;
  auto shopLine = [&](const QString& alias, const QString& suffix) {
    chain::ShopCondition c = chain::shopCondition(alias + QStringLiteral(".ckid"), f.shop);
    for (auto& [name, value] : c.params) {
      c.sql.replace(u':' + name, u':' + name + suffix);
      params << qMakePair(name + suffix, value);
    }
    return c.sql;
  };
  const QString fShop = shopLine(QStringLiteral("f"), QStringLiteral("_f"));
  // Per shop the rows of a group share their shop, and so its condition.
  const bool groupsFiltered = !fShop.isEmpty() && !byShop;
  auto sameGroup = [&](const QString& alias) {
    QString sql = QStringLiteral("%1.bm = f.bm AND %1.cbj = f.cbj").arg(alias);
    if (byShop)
      sql += QStringLiteral(" AND %1 = %2").arg(chain::shopOfRow(alias + QStringLiteral(".ckid")),
                                                chain::shopOfRow(QStringLiteral("f.ckid")));
    if (groupsFiltered) sql += QStringLiteral(" AND ") + shopLine(alias, QStringLiteral("_") + alias);
    return sql;
  };
  const QString first = dialect.firstOfGroup(QStringLiteral("stock"), QStringLiteral("f"), QStringLiteral("x"),
                                             sameGroup(QStringLiteral("x")), QStringLiteral("ckid"));
  const QString kcsl = QStringLiteral("(SELECT SUM(e.kcsl) FROM stock e WHERE %1)").arg(sameGroup(QStringLiteral("e")));
  QStringList fWhere;
  if (!fShop.isEmpty()) fWhere << fShop;
  // The goods' conditions, on the groups (g) or on the stock rows (f).
  auto goodsLines = [&](const QString& alias) {
    QStringList out;
    if (!front) out << QStringLiteral("spzl.nokc = 0");
    if (filtered && !quantity) {
      const QString& column = term->field->column;
      out << (column.startsWith(u"stock.") ? condition(alias + column.mid(5))
                                           : QStringLiteral("%1.bm IN (SELECT spzl.bm FROM spzl WHERE %2)")
                                                 .arg(alias, condition(column)));
    }
    return out;
  };
  QStringList outer = goodsLines(QStringLiteral("g"));
  if (quantity) outer << term->sqlOn(dialect, QStringLiteral("g.kcsl"));
  const QString shopColumn = byShop ? chain::shopOfRow(QStringLiteral("f.ckid")) + QStringLiteral(" AS shop, ")
                                    : QString();
  const QString groups = QStringLiteral("SELECT %1f.bm, f.cbj, %2 AS kcsl FROM stock f WHERE %3")
                             .arg(shopColumn, kcsl, (fWhere + QStringList{first}).join(QStringLiteral(" AND ")));
  source.sql = front ? QStringLiteral(
                           "SELECT g.bm, spzl.tm, spzl.pm, spzl.dw, spzl.guige, spzl.sj, g.kcsl, g.cbj, spzl.jj, "
                           "ROUND((g.kcsl * g.cbj),4) AS xj FROM (%1) g LEFT OUTER JOIN spzl ON g.bm = spzl.bm")
                           .arg(groups)
                     : QStringLiteral(
                           "SELECT g.bm, spzl.tm, spzl.pm, spzl.dw, spzl.guige, g.kcsl, g.cbj, spzl.jj, "
                           "ROUND((g.kcsl * g.cbj),4) AS xj, spzl.vid, spzl.lbid, spzl.sj, g.kcsl * spzl.sj AS sjxj%2 "
                           "FROM (%1) g LEFT OUTER JOIN spzl ON g.bm = spzl.bm")
                           .arg(groups, byShop ? QStringLiteral(", g.shop") : QString());
  if (!outer.isEmpty()) source.sql += QStringLiteral(" WHERE ") + outer.join(QStringLiteral(" AND "));
  params << term->params();
  source.params = params;
  source.key = {{QStringLiteral("bm")}};
  if (byShop) source.key << ListSource::KeyTerm{QStringLiteral("shop")};
  source.key << ListSource::KeyTerm{QStringLiteral("cbj")};
  // A jump counts its place over the keys alone: on SQLite the stock first, in the order of
  // ix_stock_bm_cbj (keyOrderJoin); on PostgreSQL from the goods in code order, each with its
  // stock's groups through ix_stock_bm_cbj (a per-goods read that starts at the jump's key;
  // the goods checked once, not per stock row). Ordering by a group's sums makes
  // every group at once. Both take the same values as the rows' statement: without a shop
  // chosen (a shop's values are named per alias above). The till's copy lists stock without
  // goods too: its lists are short.
  if (fShop.isEmpty()) {
    if (!front && !dialect.lateralJoins()) {
      QStringList where{QStringLiteral("f.bm = spzl.bm"), first, QStringLiteral("spzl.nokc = 0")};
      if (filtered && !quantity) {
        const QString& column = term->field->column;
        where << condition(column.startsWith(u"stock.") ? QStringLiteral("f") + column.mid(5) : column);
      }
      if (quantity) where << term->sqlOn(dialect, kcsl);
      source.keySql = keyOrderJoin(QStringLiteral("SELECT f.bm, %1f.cbj FROM stock f")
                                       .arg(byShop ? chain::shopOfRow(QStringLiteral("f.ckid")) + QStringLiteral(" AS shop, ")
                                                   : QString()),
                                   QStringLiteral("spzl"), where);
    }
    if (!front && dialect.lateralJoins()) {
      QStringList goods{QStringLiteral("spzl.nokc = 0")};
      if (filtered && !quantity) {
        const QString& column = term->field->column;
        goods << condition(column.startsWith(u"stock.") ? QStringLiteral("spzl") + column.mid(5) : column);
      }
      const QString keyShop = byShop ? chain::shopOfRow(QStringLiteral("stock.ckid")) : QString();
      source.keySql =
          QStringLiteral("SELECT spzl.bm, %1s.cbj FROM spzl CROSS JOIN LATERAL (SELECT %2stock.cbj FROM stock "
                         "WHERE stock.bm = spzl.bm GROUP BY %3stock.cbj%4) s WHERE %5")
              .arg(byShop ? QStringLiteral("s.shop, ") : QString(),
                   keyShop.isEmpty() ? QString() : keyShop + QStringLiteral(" AS shop, "),
                   keyShop.isEmpty() ? QString() : keyShop + QStringLiteral(", "),
                   quantity ? QStringLiteral(" HAVING ") + term->sqlOn(dialect, QStringLiteral("SUM(stock.kcsl)"))
                            : QString(),
                   goods.join(QStringLiteral(" AND ")));
    }
    if (const auto whole = stockFindStatement(dialect, desk, f)) {
      source.sortedSql = whole->sql;
      source.sortedColumns = {QStringLiteral("kcsl"), QStringLiteral("xj")};
      if (!front) source.sortedColumns << QStringLiteral("sjxj");
    }
  }
  // The count and sums over the groups made at once, where that statement takes the rows'
  // values; else from the stock rows without grouping them: a group's quantity is the
  // sum of its rows', its value (one cost price) the sum of theirs; a group counts at its
  // first row. A condition on the summed quantity needs the groups: counted through them.
  if (!source.sortedSql.isEmpty()) {
    source.totalsSql = QStringLiteral("SELECT COUNT(*), SUM(kl.kcsl), SUM(kl.xj) FROM (%1) kl").arg(source.sortedSql);
  } else if (!quantity && !groupsFiltered) {
    // Counted as rows without an earlier row of their group: both engines read that as one
    // pass over the stock beside another (an anti-join), where the test of firstOfGroup is a
    // look-up per row.
    const QStringList where = fWhere + goodsLines(QStringLiteral("f"));
    const QString rows = QStringLiteral("FROM stock f LEFT OUTER JOIN spzl ON f.bm = spzl.bm");
    const QString firsts =
        QStringLiteral("NOT EXISTS (SELECT 1 FROM stock x WHERE %1 AND x.ckid < f.ckid)").arg(sameGroup(QStringLiteral("x")));
    source.totalsSql = QStringLiteral("SELECT (SELECT COUNT(*) %1 WHERE %2), SUM(f.kcsl), SUM(f.kcsl * f.cbj) %1")
                           .arg(rows, (where + QStringList{firsts}).join(QStringLiteral(" AND ")));
    if (!where.isEmpty()) source.totalsSql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
  }
  return source;
}

namespace {

// A page: the rows of up to maxGoods further goods codes with stock (in the warehouse).
// A range whose goods are all filtered out reads on, so that a page is empty only at the end.
PagedRows::Page stockPage(Db& db, StockDesk desk, const StockFind& f, QVariant after, int maxGoods) {
  PagedRows::Page page;
  for (;;) {
    StockRange range{after, {}};
    if (maxGoods > 0) {
      // The code that ends the page: one of four fixed statements, every value bound.
      static const QString kUpto[2][2] = {
          {QStringLiteral("SELECT bm FROM stock GROUP BY bm ORDER BY bm LIMIT 1 OFFSET :skip"),
           QStringLiteral("SELECT bm FROM stock WHERE bm > :after GROUP BY bm ORDER BY bm LIMIT 1 OFFSET :skip")},
          {QStringLiteral("SELECT bm FROM stock WHERE ckid = :ckid GROUP BY bm ORDER BY bm LIMIT 1 OFFSET :skip"),
           QStringLiteral("SELECT bm FROM stock WHERE ckid = :ckid AND bm > :after GROUP BY bm ORDER BY bm "
                          "LIMIT 1 OFFSET :skip")}};
      const QString ckid = f.ckid.trimmed();
      Params params;
      if (!ckid.isEmpty()) params << qMakePair(QStringLiteral("ckid"), QVariant(ckid));
      if (!after.isNull()) params << qMakePair(QStringLiteral("after"), after);
      params << qMakePair(QStringLiteral("skip"), QVariant(maxGoods - 1));
      range.upto = db.scalar(kUpto[ckid.isEmpty() ? 0 : 1][after.isNull() ? 0 : 1], params);
    }
    const auto st = stockFindStatement(db.dialect(), desk, f, nullptr, range);
    page.rows = readAll(db, *st);
    page.last = range.upto;
    page.end = range.upto.isNull();
    if (!page.rows.isEmpty() || page.end) return page;
    after = range.upto;
  }
}

}  // namespace

bool StockReport::find(const StockFind& f, int firstRows) {
  QString refusal;
  const auto st = stockFindStatement(db_.dialect(), desk_, f, &refusal);
  if (!st) {
    prompt_.dbError(refusal);
    return false;
  }
  try {
    if (firstRows < 0) {
      pages_.open([rows = readAll(db_, *st)](const QVariant&, int) { return PagedRows::Page{rows, {}, true}; }, -1);
    } else {
      pages_.open([db = &db_, desk = desk_, f](const QVariant& after, int maxGoods) {
        return stockPage(*db, desk, f, after, maxGoods);
      }, firstRows);
    }
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

bool StockReport::open(const StockFind& f) {
  QString refusal;
  auto source = stockListSource(db_.dialect(), desk_, f, &refusal);
  if (!source) {
    prompt_.dbError(refusal);
    return false;
  }
  try {
    // A far jump counts from the nearest mark (made between events) rather than from an end;
    // a place of the report costs more to count past than a goods row: marks closer together.
    shown_.setMarkRows(2000);
    shown_.setMarkStepRows(2000);  // a mark a step: the screen answers between them
    shown_.open(db_, std::move(*source), {QStringLiteral("kcsl"), QStringLiteral("xj")}, KeyedList::Totals::Later);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

bool StockReport::totals() {
  if (!shown_.totalsPending()) return true;
  try {
    shown_.recount();
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

RowSet stockDetail(Db& db, const QString& bm, const StockShops& shops) {
  StockStatement st{QStringLiteral("SELECT stock.ckid, ckzl.ckname, stock.kcsl%1 FROM stock "
                                   "LEFT OUTER JOIN ckzl ON stock.ckid = ckzl.ckid WHERE stock.bm = :bm")
                        .arg(shops.byShop ? QStringLiteral(", ") + chain::shopOf(QStringLiteral("ckzl")) +
                                                QStringLiteral(" AS shop")
                                          : QString()),
                    {{QStringLiteral("bm"), bm}}};
  const chain::ShopCondition ofShop = chain::shopCondition(QStringLiteral("stock.ckid"), shops.shop);
  if (!ofShop.sql.isEmpty()) {
    st.sql += QStringLiteral(" AND ") + ofShop.sql;
    st.params << ofShop.params;
  }
  st.sql += QStringLiteral(" ORDER BY stock.ckid");
  return readAll(db, st);
}

StockStatement stockAlarmStatement(const QString& ckid, StockLimit limit, const StockShops& shops) {
  const bool upper = limit == StockLimit::Upper;
  const QString warehouse = ckid.trimmed();
  const chain::ShopCondition ofShop = chain::shopCondition(QStringLiteral("stock.ckid"), shops.shop);
  StockStatement st;
  if (!warehouse.isEmpty()) {
    st.sql = QStringLiteral(
                 "SELECT stock.bm, spzl.tm, spzl.pm, spzl.dw, spzl.guige, spzl.sx, spzl.xx, spzl.vid, stock.kcsl, "
                 "stock.cbj, spzl.jj, ROUND((stock.kcsl * stock.cbj),2) AS xj, spzl.lbid%1 "
                 "FROM stock LEFT OUTER JOIN spzl ON stock.bm = spzl.bm WHERE stock.ckid = :ckid ")
                 .arg(shops.byShop ? QStringLiteral(", ") + chain::shopOfRow(QStringLiteral("stock.ckid")) +
                                         QStringLiteral(" AS shop")
                                   : QString()) +
             (upper ? QStringLiteral("AND stock.kcsl > spzl.sx") : QStringLiteral("AND stock.kcsl < spzl.xx"));
    st.params << qMakePair(QStringLiteral("ckid"), QVariant(warehouse));
    if (!ofShop.sql.isEmpty()) st.sql += QStringLiteral(" AND ") + ofShop.sql;
  } else {
    // Summed per goods and cost price first, as in the stock report; at the head office per
    // shop as well: a goods' limits are a shop's, not the whole chain's.
    const QString shop = shops.byShop ? chain::shopOf(QStringLiteral("w")) : QString();
    const QString where = ofShop.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + ofShop.sql;
    const QString sums =
        shop.isEmpty()
            ? QStringLiteral("SELECT stock.bm, stock.cbj, SUM(stock.kcsl) AS kcsl FROM stock%1 GROUP BY stock.bm, stock.cbj")
                  .arg(where)
            : QStringLiteral("SELECT %1 AS shop, stock.bm, stock.cbj, SUM(stock.kcsl) AS kcsl FROM stock%2%3 "
                             "GROUP BY %1, stock.bm, stock.cbj")
                  .arg(shop, chain::shopJoin(QStringLiteral("w"), QStringLiteral("stock.ckid")), where);
    st.sql = QStringLiteral(
                 "SELECT s.bm, spzl.tm, spzl.pm, spzl.dw, spzl.guige, spzl.sx, spzl.xx, spzl.vid, s.kcsl, s.cbj, "
                 "spzl.jj, ROUND((s.kcsl * s.cbj),4) AS xj, spzl.lbid%1 "
                 "FROM (%2) s LEFT OUTER JOIN spzl ON s.bm = spzl.bm ")
                 .arg(shop.isEmpty() ? QString() : QStringLiteral(", s.shop"), sums) +
             (upper ? QStringLiteral("WHERE s.kcsl > spzl.sx") : QStringLiteral("WHERE s.kcsl < spzl.xx"));
  }
  st.params << ofShop.params;
  return st;
}

RowSet stockAlarm(Db& db, const QString& ckid, StockLimit limit, const StockShops& shops) {
  return readAll(db, stockAlarmStatement(ckid, limit, shops));
}

RowSet kctx(Db& db, const StockShops& shops) {
  // Every warehouse, also one holding nothing; stock rows of a warehouse no longer in
  // ckzl are left out. At the head office the shops' warehouses together.
  const QString shop = shops.byShop ? chain::shopOf(QStringLiteral("ckzl")) : QString();
  StockStatement st{QStringLiteral("SELECT ckzl.ckid, ckzl.ckname, ckzl.upsl, ckzl.downsl, COALESCE(s.kcsl, 0) AS kcsl, "
                                   "ckzl.upje, ckzl.downje, COALESCE(s.kcje, 0) AS kcje%1 FROM ckzl LEFT OUTER JOIN "
                                   "(SELECT ckid, SUM(kcsl) AS kcsl, SUM(xj) AS kcje FROM stock GROUP BY ckid) s "
                                   "ON s.ckid = ckzl.ckid")
                        .arg(shop.isEmpty() ? QString() : QStringLiteral(", ") + shop + QStringLiteral(" AS shop")),
                    {}};
  const chain::ShopCondition ofShop = chain::shopCondition(QStringLiteral("ckzl.ckid"), shops.shop);
  if (!ofShop.sql.isEmpty()) {
    st.sql += QStringLiteral(" WHERE ") + ofShop.sql;
    st.params << ofShop.params;
  }
  st.sql += shop.isEmpty() ? QStringLiteral(" ORDER BY ckzl.ckid") : QStringLiteral(" ORDER BY %1, ckzl.ckid").arg(shop);
  return readAll(db, st);
}

bool stockReminderWanted(Db& db) { return SysPara(db).kctx(); }

}  // namespace kelvo
