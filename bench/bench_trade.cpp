// Payments, trade queries, the movement log, the transfer query, the sales groups and the
// hourly chart on a big shop: 200,000 goods, 2,000,000 closed sale lines (200,000 sales of
// 10 lines over 400 days), 500,000 movement rows, 20,000 purchase bills of 10 lines (from
// 2026-01-01, one a minute), 20,000 wholesale bills of 10 lines (one an hour over 2026) and
// 5,000 transfers of 10 lines. Best of three runs of each query over one month: its first
// screen (the first 200 rows, what a window shows at once) and its whole list (read on in
// pages of 5,000, as the window does in the background).
//   bin/kelvo_bench_trade [folder]   (SQLite, its file kept in folder when given; PostgreSQL
//                                    too with KELVO_BENCH_PG)
// With KELVO_BENCH_REUSE=1 the data an earlier run left in folder (and in the PostgreSQL
// schema bench_trade) is measured again, upgraded to the current schema, without filling.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "analysis/SalesGroups.h"
#include "bench/BenchData.h"
#include "bills/Payments.h"
#include "bills/TradeQueries.h"
#include "foundation/Clock.h"
#include "foundation/Dialect.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"
#include "foundation/schema/Schema.h"

using namespace kelvo;

namespace {

// Answers every question with yes, so no confirmation stops a timed call. Notes and database
// errors go to stderr, which keeps stdout for the result lines.
class QuietPrompt : public Prompt {
public:
  void inform(const QString& t, const QString&) override { std::fprintf(stderr, "told: %s\n", qPrintable(t)); }
  bool confirm(const QString&) override { return true; }
  void dbError(const QString& t) override { std::fprintf(stderr, "db error: %s\n", qPrintable(t)); }
};

// kDays x kSalesPerDay gives 200,000 sale headers, and times kLinesPerSale gives 2,000,000 sale
// lines. The goods code of every filled line is taken modulo kGoods.
constexpr int kGoods = 200000;
constexpr int kDays = 400;
constexpr int kSalesPerDay = 500;
constexpr int kLinesPerSale = 10;
// All sales end the day before kToday, which is also the fixed clock's date in run(), so ranges
// counted back from it fall inside the filled data.
const QDate kToday(2026, 12, 12);
// Yields the integers 0 through %1 inclusive as the rows of an INSERT ... SELECT, so arg(499)
// gives 500 rows. Its %1 is filled before concatenation, since a later arg() on the joined text
// would also hit the insert's own marker.
const QString kSeq = QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < %1) ");

// Writes one row per day into bench_days, with n counting from 0 and day at midnight. The sales
// fill cross-joins these rows with the sequence.
void fillDays(Db& db, QDate first, int days) {
  const Dialect& d = db.dialect();
  db.exec(d.createTransactionTable(QStringLiteral("bench_days"),
                                   QStringLiteral("n %1, day %2").arg(d.integerType(), d.dateTimeType())));
  // Empties the table first, so only the days inserted below take part in the join, whatever rows
  // it already held.
  db.exec(QStringLiteral("DELETE FROM bench_days"));
  for (int i = 0; i < days; ++i)
    db.exec(QStringLiteral("INSERT INTO bench_days (n, day) VALUES (:n, :d)"),
            {{"n", i}, {"d", QDateTime(first.addDays(i), QTime(0, 0))}});
}

// Fills 200,000 sale headers and their 2,000,000 lines with three set-based statements in one
// transaction, committed after all of them.
void fillSales(Db& db) {
  Transaction tx(db);
  // The days run from kToday minus 400 up to the day before kToday.
  fillDays(db, kToday.addDays(-kDays), kDays);
  // Sale times spread over the opening hours 08:00..21:59.
  db.exec(kSeq.arg(kSalesPerDay - 1) +
          QStringLiteral("INSERT INTO SaleMaster (dh, xsdate, xstime, syyid, ckid, js, yingshou, shishou, youhui, "
                         "shoukuan, zhaohui, shuaka, vipxf, vipzc, upload) SELECT 'H' || CAST(bench_days.n * 100000 + s.i AS TEXT), "
                         "bench_days.day, bench_days.day, CAST(1001 + s.i % 8 AS TEXT), CAST(1 + s.i % 3 AS TEXT), "
                         "1, 60, 60, 0, 100, 40, 0, 0, 0, 1 FROM bench_days, s"));
  // Each time is recomputed from the sale's code. dh is 'H' followed by n*100000 + i, so that
  // number modulo 100000 gives back i, the sale's place in its day. The time is midnight plus
  // 28,800 + i*100 seconds: i = 0 gives 08:00:00 and i = 499 gives 78,700 s, which is 21:51:40.
  // SQLite needs strftime's text form, while PostgreSQL adds an interval.
  db.exec(QStringLiteral("UPDATE SaleMaster SET xstime = %1")
              .arg(db.engine() == Engine::SQLite
                       ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%S.000', xsdate, '+' || CAST(28800 + (CAST(substr(dh, 2) AS INTEGER) % 100000) * 100 AS TEXT) || ' seconds')")
                       : QStringLiteral("xsdate + make_interval(secs => 28800 + (CAST(substr(dh, 2) AS INTEGER) % 100000) * 100)")));
  db.exec(kSeq.arg(kLinesPerSale - 1) +
          QStringLiteral("INSERT INTO SaleDetail (dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj, zkl, yyyid, upload) "
                         "SELECT m.dh, CAST(100000 + (CAST(substr(m.dh, 2) AS INTEGER) + s.i * 7919) % %1 AS TEXT), "
                         "1 + s.i % 3, 2, 3, 3, 3 * (1 + s.i % 3), 3 * (1 + s.i % 3), 1, "
                         "CASE WHEN s.i % 5 = 0 THEN NULL ELSE CAST(2001 + s.i % 4 AS TEXT) END, 1 FROM SaleMaster m, s")
              .arg(kGoods));
  tx.commit();
}

// Fills wholesale bills, transfers and the movement log in one transaction. Each is a single
// INSERT ... SELECT over the sequence, with times counted from t0.
void fillWholesaleMovesTransfers(Db& db) {
  Transaction tx(db);
  const QDateTime t0(QDate(2026, 1, 1), QTime(8, 0));
  // Builds t0 + s.i hours and t0 + s.i minutes in each engine's syntax; both read the bound :t0.
  const QString hour = db.engine() == Engine::SQLite
                           ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%S.000', :t0, '+' || CAST(s.i AS TEXT) || ' hours')")
                           : QStringLiteral("CAST(:t0 AS timestamp) + make_interval(hours => s.i)");
  const QString minute = db.engine() == Engine::SQLite
                             ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%S.000', :t0, '+' || CAST(s.i AS TEXT) || ' minutes')")
                             : QStringLiteral("CAST(:t0 AS timestamp) + make_interval(mins => s.i)");
  // Inserts 20,000 wholesale headers, P100000..P119999, one an hour. Every 20th gets identify 'th'
  // and the rest 'ch'. Those with s.i % 10 = 9 keep inure 0. Customers cycle over 40 codes, and
  // shoukuan alternates between 0 and 1.
  db.exec(kSeq.arg(19999) + QStringLiteral("INSERT INTO pfchzd (dh, identify, createid, ctime, inure, ckid, cid, jjzj, sjzj, shoukuan) "
                                           "SELECT 'P' || CAST(100000 + s.i AS TEXT), CASE WHEN s.i % 20 = 0 THEN 'th' ELSE 'ch' END, "
                                           "'ADMIN', %1, CASE WHEN s.i % 10 = 9 THEN 0 ELSE 1 END, '01', "
                                           "'C' || CAST(s.i % 40 AS TEXT), 250, 320, s.i % 2 FROM s")
                                .arg(hour),
          {{"t0", t0}});
  db.exec(kSeq.arg(9) + QStringLiteral("INSERT INTO pfchdetail (dh, bm, jj, sl, sj, xj, ckid) SELECT z.dh, "
                                       "CAST(100000 + (CAST(substr(z.dh, 2) AS INTEGER) * 13 + s.i * 7) % %1 AS TEXT), 2.5, 10, 3.2, 32, '01' "
                                       "FROM pfchzd z, s")
                              .arg(kGoods));
  // Inserts 5,000 transfers from warehouse 01 to 02. ctime and inuretime use the same hour
  // expression, so each transfer is created and posted at the same moment.
  db.exec(kSeq.arg(4999) + QStringLiteral("INSERT INTO dbzd (dh, createid, ctime, inure, inuretime, dcckid, djckid) "
                                          "SELECT 'D' || CAST(100000 + s.i AS TEXT), 'ADMIN', %1, 1, %1, '01', '02' FROM s")
                               .arg(hour),
          {{"t0", t0}});
  db.exec(kSeq.arg(9) + QStringLiteral("INSERT INTO dbdetail (dh, bm, sl, jj, sj) SELECT z.dh, "
                                       "CAST(100000 + (CAST(substr(z.dh, 2) AS INTEGER) * 17 + s.i * 11) % %1 AS TEXT), 3, 2.5, 3.2 "
                                       "FROM dbzd z, s")
                              .arg(kGoods));
  // 500,000 movement rows, one a minute, over the goods.
  db.exec(kSeq.arg(499999) + QStringLiteral("INSERT INTO spjcjl (bm, sl, rq, bz, dh) SELECT "
                                            "CAST(100000 + ((s.i % %1) * 7919) % %1 AS TEXT), CASE WHEN s.i % 3 = 0 THEN -1 ELSE 4 END, %2, "
                                            "CASE WHEN s.i % 3 = 0 THEN '零售' ELSE '采购进货' END, 'M' || CAST(s.i AS TEXT) FROM s")
                                 .arg(kGoods)
                                 .arg(minute),
          {{"t0", t0}});
  // The commit also covers the movement log. Its 500,000 rows run one a minute from t0, for about
  // 347 days. Every third row is -1 under the retail text and the rest are +4. Because 7919 shares
  // no factor with 200,000, the first 200,000 rows each hit a different goods code.
  tx.commit();
}

// Returns the wall time of one call of f in milliseconds, read from the nanosecond counter.
double timeIt(const std::function<void()>& f) {
  QElapsedTimer t;
  t.start();
  f();
  return t.nsecsElapsed() / 1e6;
}

// Fills or upgrades the database, prints its sizes, then times payments, the paged queries and the
// hourly chart. It takes ownership of db and hands it to the session.
void run(const char* engine, std::unique_ptr<Db> db, bool reuse) {
  QElapsedTimer fill;
  fill.start();
  if (reuse) {
    // Reuse keeps the earlier data and only applies the schema upgrade steps.
    schema::upgrade(*db, schema::upgradeSteps(), {});
  } else {
    bench::CatalogueSize size;
    size.goods = kGoods;
    size.extraBarcodes = 0;
    bench::fillCatalogue(*db, size);
    fillSales(*db);
    fillWholesaleMovesTransfers(*db);
  }
  // Refreshes planner statistics on either engine, so the timed plans match the filled sizes.
  db->exec(QStringLiteral("ANALYZE"));
  std::printf("%-10s %d goods, %d closed sale lines, %d movement rows, filled in %.1f s\n", engine,
              db->scalar(QStringLiteral("SELECT COUNT(*) FROM spzl")).toInt(),
              db->scalar(QStringLiteral("SELECT COUNT(*) FROM SaleDetail")).toInt(),
              db->scalar(QStringLiteral("SELECT COUNT(*) FROM spjcjl")).toInt(), fill.elapsed() / 1000.0);

  // A fixed clock at 09:00 on kToday means every run sees the same present, matching the filled
  // dates.
  FixedClock clock(QDateTime(kToday, QTime(9, 0)));
  Session s(clock);
  s.con1 = std::move(db);
  s.CurrentUserId = QStringLiteral("ADMIN");
  QuietPrompt prompt;
  auto report = [&](const char* name, int rows, double ms) {
    std::printf("%-10s %-34s %8d rows %9.1f ms\n", engine, name, rows, ms);
  };
  auto reportPaged = [&](const char* name, int firstRows, double firstMs, int rows, double ms) {
    std::printf("%-10s %-34s first %4d rows %9.1f ms, whole %8d rows %9.1f ms\n", engine, name, firstRows, firstMs,
                rows, ms);
  };
  // Takes the minimum over three runs; 1e12 ms is a start that any real run beats.
  auto best = [](const std::function<void()>& f) {
    double b = 1e12;
    for (int rep = 0; rep < 3; ++rep) b = std::min(b, timeIt(f));
    return b;
  };

  // Each range sits where its data lies: purchases in January, wholesale bills and transfers in
  // June. Sales run from 2026-11-02 to 2026-12-01 (kToday minus 40 to minus 11), well inside the
  // 400 sale days.
  const DateRange purchaseMonth(QDate(2026, 1, 1), QDate(2026, 1, 31));
  const DateRange month(QDate(2026, 6, 1), QDate(2026, 6, 30));
  const DateRange salesMonth(kToday.addDays(-40), kToday.addDays(-11));
  const DateRange year(QDate(2026, 1, 1), QDate(2026, 12, 31));
  // Uses one PaymentLogic per kind. The timed call is refresh over all payment states, and the row
  // count is read after the last run.
  for (PaymentKind k : {PaymentKind::Purchase, PaymentKind::Wholesale}) {
    PaymentLogic p(s, prompt, k);
    const DateRange r = k == PaymentKind::Purchase ? purchaseMonth : month;
    const double ms = best([&] { p.refresh(r, PaymentState::All, {}); });
    report(k == PaymentKind::Purchase ? "purchase payments, 1 month" : "wholesale collections, 1 month", p.rows().rowCount(), ms);
  }
  // One timed query: its definition, the range and filter values given to open(), and the page
  // size for reading on.
  struct Q {
    const char* name;
    QueryDefinition def;
    DateRange range;
    QHash<QString, QVariant> values;
    int batch = 5000;  // as the window reads on: a summary reads its rest in one statement
  };
  const QString someGoods = QStringLiteral("100777");
  // Entries without an explicit batch read on in pages of 5,000, while the two summaries pass -1.
  const QList<Q> queries{
      {"purchase summary, 1 month", purchaseSummary(), purchaseMonth, {}, -1},
      {"purchase stream, 1 month", purchaseStream(), purchaseMonth, {}},
      {"wholesale summary, 1 month", wholesaleSummary(), month, {}, -1},
      {"wholesale stream, 1 month", wholesaleStream(), month, {}},
      {"movement log, 1 goods, 1 year", movementLog(), year, {{kMoveKey, "bm"}, {kMoveContent, someGoods}, {kMoveRetail, true}}},
      {"movement log by barcode, 1 year", movementLog(), year,
       {{kMoveKey, "tm"}, {kMoveContent, bench::goodsBarcode(777)}, {kMoveRetail, false}}},
      {"transfer query, 1 month", transferQuery(), month, {}},
      {"sales groups by salesperson", salesGroups(), salesMonth, {{kHistoryValue, true}, {kGroupKindValue, 0}}},
      {"sales groups by warehouse", salesGroups(), salesMonth, {{kHistoryValue, true}, {kGroupKindValue, 1}}},
      {"sales groups by category", salesGroups(), salesMonth, {{kHistoryValue, true}, {kGroupKindValue, 2}}},
      {"sales groups by buyer", salesGroups(), salesMonth, {{kHistoryValue, true}, {kGroupKindValue, 3}}},
      {"group detail, empty salesperson", salesGroupDetail(), salesMonth,
       {{kHistoryValue, true}, {kGroupKindValue, 0}, {kGroupIdValue, QString()}}},
      {"daily report, 1 month", salesDailyReport(), salesMonth, {{kHistoryValue, true}}},
  };
  for (const Q& q : queries) {
    QueryLogic logic(s.db(), prompt, q.def);
    // The first screen is open() with a first read of 200 rows. firstRows is read after the last
    // of the three runs.
    const double first = best([&] { logic.open(q.range, 0, QStringLiteral("="), {}, q.values, 200); });
    const int firstRows = logic.rows().rowCount();
    // Each run reopens first, so every whole-list time covers the first screen plus all pages
    // until hasMore() turns false.
    const double whole = best([&] {
      logic.open(q.range, 0, QStringLiteral("="), {}, q.values, 200);
      while (logic.hasMore()) logic.fetchMore(q.batch);
    });
    reportPaged(q.name, firstRows, first, logic.rows().rowCount(), whole);
  }
  // The hourly chart reads the history sales of salesMonth in one call, and its bar count is
  // reported as the rows.
  QList<HourSales> bars;
  const double ms = best([&] { bars = hourlySales(s.db(), SalesData::History, salesMonth, {}); });
  report("hourly chart, 1 month", int(bars.size()), ms);
}

}  // namespace

// Runs the SQLite benchmark, then the PostgreSQL one when KELVO_BENCH_PG is set.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Line-buffers stdout so each result line appears at once, also when piped.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Used only when no folder is given; it is removed together with its database file when main
  // returns.
  QTemporaryDir dir;
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.path();
  // Reuse needs a folder argument, because a new temporary folder holds no earlier data.
  const bool reuse = argc > 1 && qEnvironmentVariableIntValue("KELVO_BENCH_REUSE") == 1;
  if (reuse) {
    ConnectionSettings settings;
    settings.engine = Engine::SQLite;
    settings.database = QDir(folder).filePath(QStringLiteral("bench.db"));
    // Opens the bench.db an earlier run left in the folder instead of creating a fresh file.
    run("SQLite", Db::open(settings, QStringLiteral("bench_sqlite")), true);
  } else {
    run("SQLite", bench::freshSqlite(folder), false);
  }
  const QByteArray pg = qgetenv("KELVO_BENCH_PG");
  // PostgreSQL follows the same reuse choice: openPostgres gets !reuse as its last argument, and
  // run() gets the same flag.
  if (!pg.isEmpty())
    run("PostgreSQL", bench::openPostgres(QString::fromUtf8(pg), QStringLiteral("bench_trade"), !reuse), reuse);
  return 0;
}
