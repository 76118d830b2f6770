// Retail price bills and promotions against a big catalogue (200,000 goods): posting a price
// bill of 5,000 lines, switching a promotion of 5,000 goods on and back, and the periodic
// check when nothing is due (with 2,000 finished promotions in the table).
//   bin/kelvo_bench_pricing [goods]   (SQLite; PostgreSQL too with KELVO_BENCH_PG)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "bench/BenchData.h"
#include "bills/BillLogic.h"
#include "bills/Pricing.h"
#include "foundation/Clock.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"

using namespace kelvo;

namespace {

// Answers every confirmation with yes and drops information messages, so posting bills needs no
// user; database errors still reach stderr.
class QuietPrompt : public Prompt {
 public:
  void inform(const QString&, const QString&) override {}
  bool confirm(const QString&) override { return true; }
  void dbError(const QString& t) override { std::fprintf(stderr, "db error: %s\n", qPrintable(t)); }
};

constexpr int kLines = 5000;

// A bill of kLines lines over spread goods, entered in one go.
void fillLines(Db& db, const QString& dh, int goods, int offset) {
  Transaction tx(db);
  // Each line copies the good's current prices from spzl and asks for a new retail price one above
  // the old one; a code with no spzl row inserts no line.
  Prepared ins(db,
               QStringLiteral(
                   "INSERT INTO sjtzdetail (dh, bm, jj, sj, hyj, pfj, newsj, newhyj, newpfj) "
                   "SELECT :dh, bm, jj, sj, hyj, pfj, sj + 1, hyj, pfj FROM spzl WHERE bm = :bm"));
  for (int i = 0; i < kLines; ++i)
    ins.run({{"dh", dh}, {"bm", QString::number(100000 + (offset + i * 37) % goods)}});
  tx.commit();
}

// Takes a copy and sorts it; with the three rounds here it returns the second smallest time, and
// for an even count the upper middle one.
double median(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void run(const char* engine, std::unique_ptr<Db> db, int goods) {
  bench::CatalogueSize size;
  size.goods = goods;
  size.extraBarcodes = 0;
  size.purchaseLines = 0;
  QElapsedTimer t;
  t.start();
  bench::fillCatalogue(*db, size);
  {
    // Finished promotions of the past: the periodic check must not read them.
    Transaction tx(*db);
    // These rows have applied = 2 and running = 2 with dates long past, so the check's condition
    // applied < 2 leaves all of them out, and only its index use decides whether they cost time.
    Prepared ins(
        *db, QStringLiteral("INSERT INTO cxtjzd (dh, inure, begindate, enddate, running, applied) "
                            "VALUES (:dh, 1, '2020-01-01 00:00:00', '2020-01-05 00:00:00', 2, 2)"));
    for (int i = 0; i < 2000; ++i) ins.run({{"dh", QStringLiteral("OLD%1").arg(i)}});
    tx.commit();
  }
  db->exec(QStringLiteral("ANALYZE"));
  std::printf("%-10s catalogue of %d goods in %.1f s\n", engine, goods, t.elapsed() / 1000.0);

  // A fixed clock keeps bill dates repeatable; each round below moves it five days on (1, 6, 11
  // December), so one round's promotion dates stay apart from the next round's.
  FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
  Session s(clock);
  s.con1 = std::move(db);
  s.CurrentUserId = QStringLiteral("ADMIN");
  s.MachineNo = QStringLiteral("B");
  QuietPrompt prompt;
  QList<double> post, on, off, idle;
  for (int rep = 0; rep < 3; ++rep) {
    clock.set(QDateTime(QDate(2026, 12, 1 + rep * 5), QTime(9, 0)));
    {
      BillLogic b(priceAdjustment(), s, prompt);
      b.newBill();
      fillLines(s.db(), b.header().dh, goods, rep * 1001);
      b.reloadLines();
      QElapsedTimer p;
      p.start();
      // Only the posting is timed: filling and reloading the lines happen before the timer starts.
      if (!b.post()) std::fprintf(stderr, "posting failed\n");
      post << p.nsecsElapsed() / 1e6;
    }
    clock.advance(1000);
    BillLogic b(promotion(), s, prompt);
    newPromotion(b, s);
    b.setHeaderExtra(QStringLiteral("begindate"), clock.today().addDays(1));
    b.setHeaderExtra(QStringLiteral("enddate"), clock.today().addDays(2));
    fillLines(s.db(), b.header().dh, goods, rep * 2003 + 7);
    b.reloadLines();
    if (!postPromotion(b, s)) std::fprintf(stderr, "promotion posting failed\n");
    QElapsedTimer p;
    p.start();
    // The promotion begins tomorrow, so checking with today's date finds nothing due; 20 calls are
    // averaged because one is too short to time well.
    for (int i = 0; i < 20; ++i) applyDuePromotions(s.db(), clock.today());
    idle << p.nsecsElapsed() / 1e6 / 20;
    p.restart();
    // With tomorrow's date the new promotion is due, and exactly one start is expected.
    if (applyDuePromotions(s.db(), clock.today().addDays(1)).started != 1)
      std::fprintf(stderr, "not started\n");
    on << p.nsecsElapsed() / 1e6;
    p.restart();
    // Three days on is past its end date of today + 2, so the same promotion must end.
    if (applyDuePromotions(s.db(), clock.today().addDays(3)).ended != 1)
      std::fprintf(stderr, "not ended\n");
    off << p.nsecsElapsed() / 1e6;
  }
  // Column 3 of SQLite's EXPLAIN QUERY PLAN holds the detail text, such as which index the read
  // uses.
  if (s.db().engine() == Engine::SQLite) {
    // The plan of the periodic check's one read.
    QSqlQuery plan = s.db().exec(QStringLiteral(
        "EXPLAIN QUERY PLAN SELECT dh, applied, running, enddate FROM cxtjzd WHERE applied < 2 AND inure = 1 AND "
        "(COALESCE(running, 0) <> 1 OR enddate < '2026-12-01' OR (applied = 0 AND begindate < '2026-12-02')) "
        "ORDER BY begindate, dh"));
    while (plan.next()) std::printf("%-10s check plan: %s\n", engine, qPrintable(plan.value(3).toString()));
  }
  std::printf("%-10s post price bill of %d lines:      median %8.1f ms\n", engine, kLines,
              median(post));
  std::printf("%-10s promotion of %d goods on:        median %8.1f ms\n", engine, kLines,
              median(on));
  std::printf("%-10s promotion of %d goods back:      median %8.1f ms\n", engine, kLines,
              median(off));
  std::printf("%-10s periodic check, nothing due:       median %8.3f ms\n", engine, median(idle));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // A non-numeric argument makes atoi give 0.
  const int goods = argc > 1 ? std::atoi(argv[1]) : 200000;
  QTemporaryDir dir;
  run("SQLite", bench::freshSqlite(dir.path()), goods);
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  if (!pg.isEmpty())
    run("PostgreSQL", bench::freshPostgres(pg, QStringLiteral("bench_pricing")), goods);
  return 0;
}
