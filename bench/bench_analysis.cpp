// The sales summaries and the daily closing on a shop's year: 2,000,000 closed sale lines
// (200,000 sales of 10 lines over 400 days) and 50,000 open lines (5,000 sales today).
// Times of each summary over one day and one month, and of closing today.
//   bin/kelvo_bench_analysis            (SQLite; PostgreSQL too with KELVO_BENCH_PG)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "analysis/CardRecords.h"
#include "analysis/DailyClosing.h"
#include "analysis/SalesQueries.h"
#include "bench/BenchData.h"
#include "foundation/Clock.h"
#include "foundation/Dialect.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"

using namespace kelvo;

namespace {

// Says yes to every confirmation and writes messages to standard error, so queries and the closing
// run without anyone at the screen.
class QuietPrompt : public Prompt {
public:
  void inform(const QString& t, const QString&) override { std::fprintf(stderr, "told: %s\n", qPrintable(t)); }
  bool confirm(const QString&) override { return true; }
  void dbError(const QString& t) override { std::fprintf(stderr, "db error: %s\n", qPrintable(t)); }
};

// 400 days × 500 sales × 10 lines make 2,000,000 closed lines. 5,000 open sales make 50,000 open
// lines.
constexpr int kGoods = 20000;
constexpr int kDays = 400;
constexpr int kSalesPerDay = 500;
constexpr int kLinesPerSale = 10;
constexpr int kOpenSales = 5000;
const QDate kToday(2026, 12, 12);

// Sales of `days` days from `first`, `perDay` each, into `master`/`detail`, set-based.
void fillSales(Db& db, const QString& master, const QString& detail, QDate first, int days, int perDay,
               const QString& prefix) {
  Transaction tx(db);
  const Dialect& d = db.dialect();
  // The day table gets column types from the dialect, so the same text runs on both engines.
  db.execOnce(d.createTransactionTable(QStringLiteral("bench_days"), QStringLiteral("n %1, day %2").arg(d.integerType(), d.dateTimeType())));
  // The second call reuses the table. Without emptying it, the open sales would be made for all
  // 400 old days plus today.
  db.exec(QStringLiteral("DELETE FROM bench_days"));
  for (int i = 0; i < days; ++i)
    db.exec(QStringLiteral("INSERT INTO bench_days (n, day) VALUES (:n, :d)"),
            {{"n", i}, {"d", QDateTime(first.addDays(i), QTime(0, 0))}});
  // Counts i from 0 through %1, so passing perDay − 1 yields perDay rows.
  const QString seq = QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < %1) ");
  // Days × indexes give one header each. The number is prefix || (day × 100000 + i): prefix H, day
  // 3 and i = 42 give "H300042", so perDay must stay under 100,000. Sales with i % 10 = 0 carry
  // card 'C' || i % 700, i.e. C0, C10 … C690.
  db.exec(seq.arg(perDay - 1) +
          QStringLiteral("INSERT INTO %1 (dh, xsdate, xstime, syyid, ckid, vipid, js, yingshou, shishou, youhui, shoukuan, "
                         "zhaohui, shuaka, vipxf, vipzc, jf, upload) SELECT CAST(:p AS TEXT) || CAST(bench_days.n * 100000 + s.i AS TEXT), "
                         "bench_days.day, bench_days.day, CAST(1001 + s.i % 8 AS TEXT), CAST(1 + s.i % 3 AS TEXT), "
                         "CASE WHEN s.i % 10 = 0 THEN 'C' || CAST(s.i % 700 AS TEXT) END, 1, 60, 60, 0, 100, 40, 0, 0, 0, 0, 1 "
                         "FROM bench_days, s")
              .arg(master),
          {{"p", prefix}});
  db.exec(seq.arg(kLinesPerSale - 1) +
          QStringLiteral("INSERT INTO %1 (dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj, zkl, upload) "
                         "SELECT m.dh, CAST(100000 + (CAST(substr(m.dh, 2) AS INTEGER) + s.i * 7919) % %2 AS TEXT), "
                         "1 + s.i % 3, 2, 3, 3, 3 * (1 + s.i % 3), 3 * (1 + s.i % 3), 1, 1 FROM %3 m, s WHERE m.dh LIKE :like")
              .arg(detail).arg(kGoods).arg(master),
          {{"like", prefix + u'%'}});
  tx.commit();
}

double timeIt(const std::function<void()>& f) {
  QElapsedTimer t;
  t.start();
  f();
  return t.nsecsElapsed() / 1e6;
}

void run(const char* engine, std::unique_ptr<Db> db) {
  QElapsedTimer fill;
  fill.start();
  bench::CatalogueSize size;
  size.goods = kGoods;
  size.extraBarcodes = 0;
  size.purchaseLines = 0;
  bench::fillCatalogue(*db, size);
  fillSales(*db, QStringLiteral("SaleMaster"), QStringLiteral("SaleDetail"), kToday.addDays(-kDays), kDays, kSalesPerDay,
            QStringLiteral("H"));
  fillSales(*db, QStringLiteral("SaleMaster_temp"), QStringLiteral("SaleDetail_temp"), kToday, 1, kOpenSales,
            QStringLiteral("T"));
  {
    Transaction tx(*db);
    // Card ids C0..C699 cover every card id the sales carry. Phone numbers are 139 and eight
    // digits, e.g. 13900000005.
    Prepared card(*db, QStringLiteral("INSERT INTO vip (bh, vipid, vipname, mobile) VALUES (:bh, :id, :name, :mobile)"));
    for (int i = 0; i < 700; ++i)
      card.run({{"bh", QString::number(i)}, {"id", QStringLiteral("C%1").arg(i)}, {"name", QStringLiteral("会员%1").arg(i)},
                {"mobile", QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'))}});
    tx.commit();
  }
  db->exec(QStringLiteral("ANALYZE"));
  std::printf("%-10s %d closed lines, %d open lines, filled in %.1f s\n", engine,
              db->scalar(QStringLiteral("SELECT COUNT(*) FROM SaleDetail")).toInt(),
              db->scalar(QStringLiteral("SELECT COUNT(*) FROM SaleDetail_temp")).toInt(), fill.elapsed() / 1000.0);

  // Fixed at 9:00 the day after kToday, so every sale lies in the past and the timings repeat.
  FixedClock clock(QDateTime(kToday.addDays(1), QTime(9, 0)));
  Session s(clock);
  s.con1 = std::move(db);
  s.CurrentUserId = QStringLiteral("ADMIN");
  QuietPrompt prompt;

  // Ten days back lies inside the 400 days of history. The month spans the 30 days ending there,
  // both ends included.
  const QDate closedDay = kToday.addDays(-10);
  const DateRange day(closedDay, closedDay);
  const DateRange month(closedDay.addDays(-29), closedDay);
  const DateRange today(kToday, kToday);
  struct Q {
    const char* name;
    QueryDefinition def;
    DateRange range;
  };
  const QList<Q> queries{
      {"stream, history, 1 day", saleStreamHeads(SalesData::History), day},
      {"stream, history, 1 month", saleStreamHeads(SalesData::History), month},
      {"stream, current, today", saleStreamHeads(SalesData::Current), today},
      {"cashier summary, 1 day", cashierSummary(SalesData::History), day},
      {"cashier summary, 1 month", cashierSummary(SalesData::History), month},
      {"cashier summary, current", cashierSummary(SalesData::Current), today},
      {"goods summary, 1 day", goodsSummary(SalesData::History), day},
      {"goods summary, 1 month", goodsSummary(SalesData::History), month},
      {"goods summary, current", goodsSummary(SalesData::Current), today},
      {"goods detail, 1 day", goodsSaleDetail(SalesData::History), day},
      {"goods detail, 1 month", goodsSaleDetail(SalesData::History), month},
      {"goods detail, current", goodsSaleDetail(SalesData::Current), today},
      {"card detail, 1 month", cardSpendingDetail(), month},
      {"card summary, 1 month", cardSpendingSummary(), month},
      {"card ranking, 1 month", cardSpendingRanking(), month},
  };
  for (const Q& q : queries) {
    QueryLogic logic(s.db(), prompt, q.def);
    // The card reports: the card condition on its number.
    const bool card = !q.def.bar.fields().isEmpty() && q.def.bar.conditions().first() == QStringLiteral("优惠卡编号");
    const int condition = card ? 1 : 0;
    const QString content = card ? QStringLiteral("C70") : QString();
    double best = 1e12;
    // Reports the fastest of three refreshes.
    for (int rep = 0; rep < 3; ++rep)
      best = std::min(best, timeIt([&] { logic.refresh(q.range, condition, QStringLiteral("="), content); }));
    std::printf("%-10s %-28s %8d rows %9.1f ms\n", engine, q.name, logic.rows().rowCount(), best);
  }

  // Runs after the queries, so the current-data reports still see today's 5,000 open sales.
  DailyClosing rj(s, prompt);
  int moved = 0;
  const double ms = timeIt([&] { moved = rj.close(kToday); });
  std::printf("%-10s closing today: %d sales, %d lines left open, %.1f ms\n", engine, moved,
              s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM SaleDetail_temp")).toInt(), ms);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  // SQLite always runs; PostgreSQL runs only when KELVO_BENCH_PG is set.
  run("SQLite", bench::freshSqlite(dir.path()));
  const QByteArray pg = qgetenv("KELVO_BENCH_PG");
  if (!pg.isEmpty()) run("PostgreSQL", bench::freshPostgres(QString::fromUtf8(pg), QStringLiteral("bench_analysis")));
  return 0;
}
