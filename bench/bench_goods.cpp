// The goods list and barcode look-ups on a realistic catalogue: 100,000 goods, 20,000 extra
// barcodes, 200,000 purchase lines. SQLite always; PostgreSQL when KELVO_BENCH_PG is set
// ("host=... port=... dbname=... user=...").
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/BenchData.h"
#include "foundation/Clock.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "masterdata/Goods.h"
#include "masterdata/Labels.h"

using namespace kelvo;

namespace {

class SilentPrompt : public Prompt {
public:
  void inform(const QString&, const QString&) override {}
  bool confirm(const QString&) override { return false; }
  void dbError(const QString&) override {}
};

struct BenchEngine {
  QString name;
  std::unique_ptr<Session> session;
};

SystemClock clockSource;
SilentPrompt silent;
const bench::CatalogueSize kSize;

void findGoods(benchmark::State& state, Session* s, GoodsQuery q) {
  GoodsList list(*s, silent);
  int rows = 0;
  for (auto _ : state) {
    list.find(q);
    rows = list.rows().rowCount();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = rows;
}

void barcodeCheck(benchmark::State& state, Session* s, int kind) {
  int i = 0;
  for (auto _ : state) {
    const int n = (i++ * 7919) % kSize.extraBarcodes;
    const QString code = kind == 0 ? bench::goodsBarcode(n) : kind == 1 ? bench::extraBarcode(n) : QStringLiteral("0000000000000");
    benchmark::DoNotOptimize(barcodeUse(s->db(), code));
  }
}

void codeOrBarcode(benchmark::State& state, Session* s) {
  int i = 0;
  for (auto _ : state) {
    const int n = (i++ * 7919) % kSize.goods;
    const QString code = i % 2 ? QString::number(100000 + n) : bench::goodsBarcode(n);
    benchmark::DoNotOptimize(goodsByCodeOrBarcode(*s, code).rowCount());
  }
}

void nextCode(benchmark::State& state, Session* s) {
  for (auto _ : state) benchmark::DoNotOptimize(nextGoodsCode(s->db()));
}

void registerFor(BenchEngine& e) {
  Session* s = e.session.get();
  const std::string n = e.name.toStdString();
  auto reg = [&](const std::string& what, auto fn) {
    return benchmark::RegisterBenchmark((n + "/" + what).c_str(), fn)->Unit(benchmark::kMillisecond);
  };
  reg("GoodsList/all", [s](benchmark::State& st) { findGoods(st, s, GoodsQuery{}); })->Iterations(5);
  reg("GoodsList/all_without_stopped",
      [s](benchmark::State& st) { findGoods(st, s, GoodsQuery{QStringLiteral("所有"), "=", {}, false}); })
      ->Iterations(5);
  reg("GoodsList/name_like", [s](benchmark::State& st) {
    findGoods(st, s, GoodsQuery{QStringLiteral("名称"), "like", QStringLiteral("可乐牛奶%"), true});
  })->Iterations(20);
  reg("GoodsList/barcode_eq", [s](benchmark::State& st) {
    findGoods(st, s, GoodsQuery{QStringLiteral("条码"), "=", bench::goodsBarcode(4242), true});
  })->Unit(benchmark::kMicrosecond);
  reg("BarcodeCheck/main", [s](benchmark::State& st) { barcodeCheck(st, s, 0); })->Unit(benchmark::kMicrosecond);
  reg("BarcodeCheck/extra", [s](benchmark::State& st) { barcodeCheck(st, s, 1); })->Unit(benchmark::kMicrosecond);
  reg("BarcodeCheck/free", [s](benchmark::State& st) { barcodeCheck(st, s, 2); })->Unit(benchmark::kMicrosecond);
  reg("CodeOrBarcodeLookup", [s](benchmark::State& st) { codeOrBarcode(st, s); })->Unit(benchmark::kMicrosecond);
  reg("NextGoodsCode", [s](benchmark::State& st) { nextCode(st, s); })->Unit(benchmark::kMicrosecond);
}

std::unique_ptr<Session> makeSession(std::unique_ptr<Db> db, const QString& name) {
  QElapsedTimer t;
  t.start();
  bench::fillCatalogue(*db, kSize);
  std::printf("%s: generated %d goods, %d extra barcodes, %d purchase lines in %.1f s\n", qPrintable(name),
              kSize.goods, kSize.extraBarcodes, kSize.purchaseLines, t.elapsed() / 1000.0);
  auto s = std::make_unique<Session>(clockSource);
  s->con1 = std::move(db);
  s->CurrentUserId = QStringLiteral("ADMIN");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  std::vector<BenchEngine> engines;
  engines.push_back({QStringLiteral("SQLite"), makeSession(bench::freshSqlite(dir.path()), QStringLiteral("SQLite"))});
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  if (!pg.isEmpty())
    engines.push_back({QStringLiteral("PostgreSQL"),
                       makeSession(bench::freshPostgres(pg, QStringLiteral("bench_goods")), QStringLiteral("PostgreSQL"))});
  for (BenchEngine& e : engines) registerFor(e);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
