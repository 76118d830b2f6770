// The stock report, its detail, the alarm and the reminder on 200,000 goods held in 5
// warehouses (1,000,000 stock rows). SQLite always; PostgreSQL when KELVO_BENCH_PG is set
// ("host=... port=... dbname=... user=..."). StockReport reads every row at once;
// StockList reads on demand, as the windows do.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/BenchData.h"
#include "bills/StockQuery.h"
#include "foundation/Prompt.h"

using namespace kelvo;

namespace {

// confirm returns false, so any question is declined; a database error goes to stderr, so a
// failing find shows up beside its skipped benchmark.
class SilentPrompt : public Prompt {
public:
  void inform(const QString&, const QString&) override {}
  bool confirm(const QString&) override { return false; }
  void dbError(const QString& text) override { std::fprintf(stderr, "database error: %s\n", qPrintable(text)); }
};

// The engine owns the connection; the registered lambdas hold only its raw pointer, so engines
// must outlive RunSpecifiedBenchmarks.
struct BenchEngine {
  QString name;
  std::unique_ptr<Db> db;
};

SilentPrompt silent;
constexpr int kWarehouses = 5;

// No extra barcodes or purchase lines, only goods; fill calls it twice and gets the same size both
// times.
bench::CatalogueSize catalogue() {
  bench::CatalogueSize size;
  size.goods = 200000;
  size.extraBarcodes = 0;
  size.purchaseLines = 0;
  return size;
}

// firstGoods >= 0: what the window shows at first (the stock of that many goods codes).
void report(benchmark::State& state, Db* db, StockDesk desk, StockFind find, int firstGoods = -1) {
  StockReport r(*db, silent, desk);
  int rows = 0;
  // rows keeps the count of the last iteration for the counter.
  for (auto _ : state) {
    if (!r.find(find, firstGoods)) state.SkipWithError("refused");
    rows = r.rows().rowCount();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = rows;
}

// The window's way: on demand by key. What the person waits for at a place of the list:
// 0 the open (first block, count and sums), 1 a jump to the end, 2 a jump into the middle.
void shown(benchmark::State& state, Db* db, StockFind find, int what) {
  StockReport r(*db, silent, StockDesk::BackOffice);
  int rows = 0;
  for (auto _ : state) {
    // For a jump the open is done with the timer paused, so only reaching the row is measured; for
    // 0 the open itself is timed.
    if (what > 0) {
      state.PauseTiming();
      if (!r.open(find)) state.SkipWithError("refused");
      state.ResumeTiming();
    } else if (!r.open(find)) {
      state.SkipWithError("refused");
    }
    KeyedList& list = r.shown();
    rows = list.count();
    // With 1,000 rows, a jump to the end reads row 999 and a jump into the middle row 500.
    const int at = what == 1 ? rows - 1 : what == 2 ? rows / 2 : 0;
    benchmark::DoNotOptimize(list.row(at));
  }
  state.counters["rows"] = rows;
}

void alarm(benchmark::State& state, Db* db, const QString& ckid, StockLimit limit) {
  int rows = 0;
  for (auto _ : state) {
    rows = stockAlarm(*db, ckid, limit).rowCount();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = rows;
}

void registerFor(BenchEngine& e) {
  Db* db = e.db.get();
  const std::string n = e.name.toStdString();
  // Each name starts with the engine, so SQLite and PostgreSQL runs of one bench can be told
  // apart; the unit is milliseconds unless overridden.
  auto reg = [&](const std::string& what, auto fn) {
    return benchmark::RegisterBenchmark((n + "/" + what).c_str(), fn)->Unit(benchmark::kMillisecond);
  };
  const StockDesk back = StockDesk::BackOffice;
  reg("StockReport/all_warehouses", [db, back](benchmark::State& st) { report(st, db, back, {}); })->Iterations(5);
  reg("StockReport/all_warehouses_first_screen", [db, back](benchmark::State& st) { report(st, db, back, {}, 200); })
      ->Iterations(20);
  reg("StockReport/one_warehouse_first_screen",
      [db, back](benchmark::State& st) { report(st, db, back, {"03", 0, "=", ""}, 200); })
      ->Iterations(20);
  for (const auto& [name, what] : {std::pair{"open", 0}, std::pair{"jump_to_end", 1}, std::pair{"jump_to_middle", 2}}) {
    reg(std::string("StockList/all_warehouses/") + name,
        [db, w = what](benchmark::State& st) { shown(st, db, {}, w); })->Iterations(10);
    reg(std::string("StockList/one_warehouse/") + name,
        [db, w = what](benchmark::State& st) { shown(st, db, {"03", 0, "=", ""}, w); })->Iterations(10);
  }
  reg("StockReport/all_quantity_above_0",
      [db, back](benchmark::State& st) { report(st, db, back, {"", 4, ">", "0"}); })->Iterations(5);
  reg("StockReport/one_warehouse", [db, back](benchmark::State& st) { report(st, db, back, {"03", 0, "=", ""}); })
      ->Iterations(5);
  reg("StockReport/all_name_like",
      [db, back](benchmark::State& st) { report(st, db, back, {"", 3, "like", QStringLiteral("可乐牛奶%")}); })
      ->Iterations(5);
  reg("StockReport/all_code_eq",
      [db, back](benchmark::State& st) { report(st, db, back, {"", 1, "=", "142424"}); })
      ->Unit(benchmark::kMicrosecond);
  reg("StockReport/till_all_warehouses",
      [db](benchmark::State& st) { report(st, db, StockDesk::FrontDesk, {}); })->Iterations(5);
  reg("StockDetail", [db](benchmark::State& st) {
    int i = 0;
    // The code steps by 7919 within the 200,000 codes from 100000: i = 1 gives 107919, i = 30
    // gives 137570.
    for (auto _ : st) benchmark::DoNotOptimize(stockDetail(*db, QString::number(100000 + (i++ * 7919) % 200000)));
  })->Unit(benchmark::kMicrosecond);
  reg("StockAlarm/all_upper", [db](benchmark::State& st) { alarm(st, db, {}, StockLimit::Upper); })->Iterations(5);
  reg("StockAlarm/one_lower", [db](benchmark::State& st) { alarm(st, db, "02", StockLimit::Lower); })->Iterations(5);
  reg("Kctx", [db](benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(kctx(*db).rowCount());
  })->Iterations(5);
}

// The connection passes through and is handed back filled; the time covers goods and stock,
// printed in seconds.
std::unique_ptr<Db> fill(std::unique_ptr<Db> db, const QString& name) {
  QElapsedTimer t;
  t.start();
  bench::fillCatalogue(*db, catalogue());
  bench::fillWarehouseStock(*db, kWarehouses);
  std::printf("%s: generated %d goods with stock in %d warehouses in %.1f s\n", qPrintable(name), catalogue().goods,
              kWarehouses, t.elapsed() / 1000.0);
  return db;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Initialize reads the benchmark flags before the data is built and the benchmarks registered.
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  std::vector<BenchEngine> engines;
  engines.push_back({QStringLiteral("SQLite"), fill(bench::freshSqlite(dir.path()), QStringLiteral("SQLite"))});
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  if (!pg.isEmpty())
    engines.push_back({QStringLiteral("PostgreSQL"),
                       fill(bench::freshPostgres(pg, QStringLiteral("bench_stock")), QStringLiteral("PostgreSQL"))});
  // Registration comes after every engine has been filled, so each lambda's pointer refers to a
  // ready catalogue.
  for (BenchEngine& e : engines) registerFor(e);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
