// The head office's views over three shops' rows on one PostgreSQL database: each shop
// 2,000,000 closed sale lines (200,000 sales of 10 lines over 400 days) and 5,000 open sales
// of today, its own warehouse (ckzl.shop) with stock of 20,000 goods, purchases spread over
// the shops. No replication: the head office's tables as the shops' rows fill them.
// Prints the time of each view's first screen, over every shop and over one.
//   KELVO_BENCH_PG="host=... dbname=..." bin/kelvo_bench_chain_views   (data kept between runs)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "analysis/ChainSummary.h"
#include "analysis/SalesGroups.h"
#include "analysis/SalesQueries.h"
#include "bench/BenchData.h"
#include "bills/StockQuery.h"
#include "bills/TradeQueries.h"
#include "foundation/Dialect.h"
#include "foundation/Prompt.h"
#include "foundation/Transaction.h"
#include "masterdata/ChainShops.h"

using namespace kelvo;

namespace {

// Confirms every question with yes and writes notices and database errors to stderr, so a run
// never stops for an answer.
class QuietPrompt : public Prompt {
public:
  void inform(const QString& t, const QString&) override { std::fprintf(stderr, "told: %s\n", qPrintable(t)); }
  bool confirm(const QString&) override { return true; }
  void dbError(const QString& t) override { std::fprintf(stderr, "db error: %s\n", qPrintable(t)); }
};

constexpr int kShops = 3;
constexpr int kGoods = 20000;
constexpr int kDays = 400;
// With kDays this gives 400 × 500 = 200,000 closed sales per shop, and with kLinesPerSale
// 2,000,000 closed lines per shop.
constexpr int kSalesPerDay = 500;
constexpr int kLinesPerSale = 10;
constexpr int kOpenSales = 5000;
const QDate kToday(2026, 12, 12);

// Sales of one shop's warehouse, set-based; `prefix` one letter of its own per shop and table.
void fillSales(Db& db, const QString& master, const QString& detail, QDate first, int days, int perDay,
               const QString& prefix, const QString& ckid) {
  // fillSales commits in its own transaction, so the day table, the sale heads and their lines of
  // one call land together.
  Transaction tx(db);
  const Dialect& d = db.dialect();
  // The day table is created once; the DELETE empties the rows left by the previous call, since
  // fill calls this six times.
  db.execOnce(d.createTransactionTable(QStringLiteral("bench_days"),
                                       QStringLiteral("n %1, day %2").arg(d.integerType(), d.dateTimeType())));
  db.exec(QStringLiteral("DELETE FROM bench_days"));
  for (int i = 0; i < days; ++i)
    db.exec(QStringLiteral("INSERT INTO bench_days (n, day) VALUES (:n, :d)"),
            {{"n", i}, {"d", QDateTime(first.addDays(i), QTime(0, 0))}});
  // The recursive sequence yields i = 0 … %1, so arg(perDay - 1) gives perDay rows; crossed with
  // bench_days that makes days × perDay sale heads.
  const QString seq = QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < %1) ");
  // dh is the prefix followed by n * 100000 + i, e.g. prefix A, day 3, sale 7 gives A300007, so
  // numbers stay distinct while perDay is at most 100,000; sale times fall in hours 8 to 19 and
  // cashiers cycle over eight ids from 1001.
  db.exec(seq.arg(perDay - 1) +
              QStringLiteral("INSERT INTO %1 (dh, xsdate, xstime, syyid, ckid, js, yingshou, shishou, youhui, shoukuan, "
                             "zhaohui, shuaka, vipxf, vipzc, jf, upload) SELECT CAST(:p AS TEXT) || "
                             "CAST(bench_days.n * 100000 + s.i AS TEXT), bench_days.day, bench_days.day + "
                             "(8 + s.i % 12) * interval '1 hour', CAST(1001 + s.i % 8 AS TEXT), :ck, 1, 60, 60, 0, 100, "
                             "40, 0, 0, 0, 0, 1 FROM bench_days, s")
                  .arg(master),
          {{"p", prefix}, {"ck", ckid}});
  // Each head whose dh starts with this call's prefix gets kLinesPerSale lines; substr(m.dh, 2)
  // drops the one prefix letter, and the goods code is 100000 plus a value mod kGoods, so codes
  // run 100000 to 119999; quantity is 1 to 3 and both amounts are three times it.
  db.exec(seq.arg(kLinesPerSale - 1) +
              QStringLiteral("INSERT INTO %1 (dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj, zkl, upload) "
                             "SELECT m.dh, CAST(100000 + (CAST(substr(m.dh, 2) AS INTEGER) + s.i * 7919) % %2 AS TEXT), "
                             "1 + s.i % 3, 2, 3, 3, 3 * (1 + s.i % 3), 3 * (1 + s.i % 3), 1, 1 FROM %3 m, s "
                             "WHERE m.dh LIKE :like")
                  .arg(detail)
                  .arg(kGoods)
                  .arg(master),
          {{"like", prefix + u'%'}});
  tx.commit();
}

void fill(Db& db) {
  QElapsedTimer t;
  t.start();
  bench::CatalogueSize size;
  size.goods = kGoods;
  size.extraBarcodes = 0;
  size.purchaseLines = 200000;
  bench::fillCatalogue(db, size);
  bench::fillWarehouseStock(db, kShops);
  // Warehouse 0n is shop Sn's; the purchases spread over them.
  db.exec(QStringLiteral("UPDATE ckzl SET shop = 'S' || CAST(CAST(ckid AS INTEGER) AS TEXT)"));
  // Each purchase head takes warehouse '0' followed by 1 + (dh from its fifth character, as an
  // integer) mod 3, e.g. a remainder of 1 gives 02, so purchases spread over warehouses 01 to 03.
  db.exec(QStringLiteral("UPDATE cgjhzd SET ckid = '0' || CAST(1 + CAST(substr(dh, 5) AS INTEGER) % 3 AS TEXT)"));
  // The ChainShop.Sn entries and the ChainRole entry are written in one transaction.
  Transaction tx(db);
  for (int s = 1; s <= kShops; ++s)
    db.exec(QStringLiteral("INSERT INTO syspara (paraname, parameter) VALUES (:n, :v)"),
            {{"n", QStringLiteral("ChainShop.S%1").arg(s)}, {"v", QString::number(s)}});
  db.exec(QStringLiteral("INSERT INTO syspara (paraname, parameter) VALUES ('ChainRole', 'head')"));
  tx.commit();
  // One prefix letter per shop for closed sales and another for open ones; all six differ, since
  // fillSales picks the heads for the detail lines by prefix alone.
  const char* history = "ABC";
  const char* open = "XYZ";
  for (int s = 0; s < kShops; ++s) {
    const QString ckid = QStringLiteral("0%1").arg(s + 1);
    // Closed sales cover the kDays days ending the day before kToday; open sales fall only on
    // kToday.
    fillSales(db, QStringLiteral("SaleMaster"), QStringLiteral("SaleDetail"), kToday.addDays(-kDays), kDays, kSalesPerDay,
              QString(QLatin1Char(history[s])), ckid);
    fillSales(db, QStringLiteral("SaleMaster_temp"), QStringLiteral("SaleDetail_temp"), kToday, 1, kOpenSales,
              QString(QLatin1Char(open[s])), ckid);
  }
  // Planner statistics are refreshed after the bulk inserts so the timed queries are planned for
  // the full tables.
  db.exec(QStringLiteral("ANALYZE"));
  std::printf("filled in %.1f s\n", t.elapsed() / 1000.0);
}

// Runs f once and returns the elapsed wall time in milliseconds.
double timeIt(const std::function<void()>& f) {
  QElapsedTimer t;
  t.start();
  f();
  return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QByteArray pg = qgetenv("KELVO_BENCH_PG");
  if (pg.isEmpty()) {
    std::fprintf(stderr, "KELVO_BENCH_PG names the PostgreSQL server (a chain's head office is PostgreSQL only)\n");
    return 2;
  }
  bool fresh = false;
  // fill and markFilled run only when keptPostgres reports the database fresh, so later runs
  // measure the kept rows without filling again.
  auto db = bench::keptPostgres(QString::fromUtf8(pg), QStringLiteral("bench_chain_views"), fresh);
  if (fresh) {
    fill(*db);
    bench::markFilled(*db);
  }
  std::printf("%d closed lines, %d open lines, shops %s\n", db->scalar(QStringLiteral("SELECT COUNT(*) FROM SaleDetail")).toInt(),
              db->scalar(QStringLiteral("SELECT COUNT(*) FROM SaleDetail_temp")).toInt(),
              qPrintable(chain::shopChoices(*db).join(u' ')));
  QuietPrompt prompt;

  // The closed day sits ten days back inside the history; month spans the 30 days ending on it,
  // both ends included.
  const QDate closedDay = kToday.addDays(-10);
  const DateRange day(closedDay, closedDay);
  const DateRange month(closedDay.addDays(-29), closedDay);
  const DateRange today(kToday, kToday);
  const DateRange purchases(QDate(2020, 1, 1), kToday);
  // One view under test: its statement, the dates and extra values it opens with, and lone, which
  // stays empty when not given.
  struct View {
    const char* name;
    QueryDefinition def;
    DateRange range;
    QHash<QString, QVariant> values;
    QueryDefinition lone;  // the statement a lone shop runs, where it differs
  };
  const QList<View> views{
      {"sales stream, 1 day", saleStreamHeads(SalesData::History), day, {{kHistoryValue, true}}},
      {"sales stream, today", saleStreamHeads(SalesData::Current), today, {}},
      {"cashier summary, 1 month", cashierSummary(SalesData::History), month, {}},
      {"goods summary, 1 day", goodsSummary(SalesData::History), day, {}},
      {"goods summary, 1 month", goodsSummary(SalesData::History), month, {}},
      {"goods detail, 1 day", goodsSaleDetail(SalesData::History), day, {}},
      {"groups by shop, 1 month", salesGroups(), month, {{kHistoryValue, true}, {kGroupKindValue, int(SalesGroup::Shop)}}},
      {"daily report, 1 month", salesDailyReport(), month, {{kHistoryValue, true}}},
      {"purchase summary, all", purchaseSummary(true), purchases, {}, purchaseSummary(false)},
      {"purchase stream, all", purchaseStream(true), purchases, {}, purchaseStream(false)},
      {"chain summary, today", chainSummary(), today, {}},
  };
  for (const View& v : views) {
    // "lone": the same rows without shops, as a shop outside a chain reads them.
    for (const QString& shop : {QStringLiteral("lone"), QString(), QStringLiteral("S2")}) {
      const bool lone = shop == u"lone";
      // The shop-grouped view and the chain summary are not run for a lone shop.
      if (lone && (QString::fromLatin1(v.name).startsWith("groups") || QString::fromLatin1(v.name).startsWith("chain")))
        continue;
      QHash<QString, QVariant> values = v.values;
      // For the all-shops run the shop value is an empty string; the lone run has no shop value at
      // all.
      if (!lone) values.insert(chain::kShopValue, shop);
      // The lone statement replaces def only for the lone run and only when its build is set.
      QueryLogic logic(*db, prompt, lone && v.lone.build ? v.lone : v.def);
      double best = 1e12;
      int rows = 0;
      // The best of three runs is kept, so the first run's cold caches do not decide the figure.
      for (int rep = 0; rep < 3; ++rep) {
        best = std::min(best, timeIt([&] {
                          // A list with a page key shows its first screen of 200 rows; the others read whole.
                          if (!v.def.pageKey.isEmpty()) {
                            logic.openShown(v.range, 0, QStringLiteral("="), {}, values);
                            rows = logic.shown().count();
                            // Reads the first 40 shown rows as the screen would draw them.
                            for (int r = 0; r < 40; ++r) logic.shown().row(r);
                          } else {
                            logic.refresh(v.range, 0, QStringLiteral("="), {}, values);
                            rows = logic.rows().rowCount();
                          }
                        }));
      }
      // An empty shop prints as all.
      std::printf("%-26s %-4s %8d rows %9.1f ms\n", v.name, shop.isEmpty() ? "all" : qPrintable(shop), rows, best);
    }
  }
  // The stock report runs over every shop and over S2 only; it has no lone run.
  for (const QString& shop : {QString(), QStringLiteral("S2")}) {
    StockReport report(*db, prompt);
    StockFind f;
    f.byShop = true;
    f.shop = shop;
    double best = 1e12;
    // The window's first batch: the stock of the first 200 goods codes, the rest read later.
    for (int rep = 0; rep < 3; ++rep) best = std::min(best, timeIt([&] { report.find(f, 200); }));
    // The row count is that of the last find, i.e. the first batch of 200 goods codes.
    std::printf("%-26s %-4s %8d rows %9.1f ms\n", "stock report, first screen", shop.isEmpty() ? "all" : qPrintable(shop),
                report.rows().rowCount(), best);
  }
  return 0;
}
