// The stock report over all warehouses read on demand by key (StockReport::open, as a window
// would show it) beside the reading the window uses (its first goods at once, then the rest
// in batches): the first screen, the count and sums after it, jumps to the end and into the
// middle, a block further on, ordering by name and by quantity, one warehouse, every row
// streamed; with the process's memory (VmRSS) while the list is open and after the jumps, and
// the report read whole and held. 40,000 goods in 5 warehouses (200,000 stock rows) unless
// "--goods=N" says otherwise (--goods=200000: 1,000,000 rows). SQLite always; PostgreSQL too
// when KELVO_BENCH_PG is set ("host=... port=... dbname=... user=..."). Not part of the test
// command.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/BenchData.h"
#include "bills/StockQuery.h"
#include "foundation/Prompt.h"

using namespace kelvo;

namespace {

class SilentPrompt : public Prompt {
 public:
  void inform(const QString&, const QString&) override {}
  bool confirm(const QString&) override { return false; }
  void dbError(const QString& text) override { std::printf("  database error: %s\n", qPrintable(text)); }
};

double memoryMb(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
  return -1;
}

template <typename F>
double ms(F&& f) {
  QElapsedTimer t;
  t.start();
  f();
  return t.nsecsElapsed() / 1e6;
}

// What a screen shows: 30 rows from a place.
void screen(KeyedList& list, int from) {
  for (int r = from; r < std::min(list.count(), from + 30); ++r) list.row(r);
}

void measure(const QString& name, Db& db) {
  SilentPrompt prompt;
  std::printf("%s:\n", qPrintable(name));
  std::printf("  memory before the report        %8.1f MB\n", memoryMb("VmRSS:"));
  {
    StockReport batches(db, prompt);
    std::printf("  as the window reads: first 200 goods %5.1f ms\n", ms([&] { batches.find({}, 200); }));
  }
  StockReport report(db, prompt);
  KeyedList& list = report.shown();
  std::printf("  on demand: first screen         %8.1f ms\n", ms([&] {
                report.open({});
                screen(list, 0);
              }));
  std::printf("  then count and sums             %8.1f ms\n", ms([&] { report.totals(); }));
  const int n = list.count();
  std::printf("  rows                            %8d\n", n);
  std::printf("  memory with the list open       %8.1f MB\n", memoryMb("VmRSS:"));
  std::printf("  jump to the end                 %8.1f ms\n", ms([&] { screen(list, n - 30); }));
  std::printf("  memory after the jump           %8.1f MB\n", memoryMb("VmRSS:"));
  for (double part : {0.5, 0.25}) {
    const int row = int(n * part);
    std::printf("  jump to row %-9d           %8.1f ms\n", row, ms([&] { screen(list, row); }));
  }
  std::printf("  the next block                  %8.1f ms\n", ms([&] { screen(list, int(n * 0.25) + 200); }));
  // Marks as the window makes them between events, then jumps that count from them.
  double longest = 0;
  const double making = ms([&] {
    for (bool more = true; more;) longest = std::max(longest, ms([&] { more = list.markNext(); }));
  });
  std::printf("  marks made                      %8.1f ms (%d marks, the longest %.1f ms)\n", making, list.marks(),
              longest);
  for (double part : {0.6, 0.35, 0.9}) {
    const int row = int(n * part);
    std::printf("  then jump to row %-9d      %8.1f ms\n", row, ms([&] { screen(list, row); }));
  }
  std::printf("  sort by name, first screen      %8.1f ms\n", ms([&] {
                list.sortBy(QStringLiteral("pm"));
                screen(list, 0);
              }));
  std::printf("  sort by name, descending        %8.1f ms\n", ms([&] {
                list.sortBy(QStringLiteral("pm"), true);
                screen(list, 0);
              }));
  std::printf("  sort by quantity, first screen  %8.1f ms\n", ms([&] {
                list.sortBy(QStringLiteral("kcsl"));
                screen(list, 0);
              }));
  std::printf("  back to code order              %8.1f ms\n", ms([&] {
                list.sortBy(QString());
                screen(list, 0);
              }));
  std::printf("  rows held                       %8d\n", list.heldRows());
  std::printf("  memory after moving around      %8.1f MB\n", memoryMb("VmRSS:"));
  StockReport one(db, prompt);
  std::printf("  one warehouse: first screen     %8.1f ms\n", ms([&] {
                one.open({QStringLiteral("03"), 0, QStringLiteral("="), QString()});
                screen(one.shown(), 0);
              }));
  std::printf("  then count and sums             %8.1f ms\n", ms([&] { one.totals(); }));
  std::printf("  jump to the end                 %8.1f ms\n",
              ms([&] { screen(one.shown(), one.shown().count() - 30); }));
  int streamed = 0;
  std::printf("  every row streamed (export)     %8.1f ms (%d rows)\n", ms([&] {
                list.forEach(2000, [&](QList<QVariantList>&& rows) {
                  streamed += int(rows.size());
                  return true;
                });
              }),
              n);
  list.close();
  one.close();
  StockReport whole(db, prompt);
  const double read = ms([&] { whole.find({}); });
  std::printf("  the whole report held           %8.1f ms, memory %.1f MB\n", read, memoryMb("VmRSS:"));
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  bench::CatalogueSize defaults;
  defaults.goods = 40000;
  defaults.extraBarcodes = 0;
  defaults.purchaseLines = 0;
  bench::CatalogueSize size = bench::catalogueSize(argc, argv, defaults);
  size.extraBarcodes = 0;
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  constexpr int kWarehouses = 5;
  auto run = [&](std::unique_ptr<Db> db, const QString& name) {
    QElapsedTimer t;
    t.start();
    bench::fillCatalogue(*db, size);
    bench::fillWarehouseStock(*db, kWarehouses);
    std::printf("%s: generated %d goods in %d warehouses in %.1f s\n", qPrintable(name), size.goods, kWarehouses,
                t.elapsed() / 1000.0);
    measure(name, *db);
  };
  if (qEnvironmentVariableIntValue("KELVO_BENCH_PG_ONLY") != 1)
    run(bench::freshSqlite(dir.path()), QStringLiteral("SQLite"));
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  if (!pg.isEmpty()) run(bench::freshPostgres(pg, QStringLiteral("bench_stock_list")), QStringLiteral("PostgreSQL"));
  return 0;
}
