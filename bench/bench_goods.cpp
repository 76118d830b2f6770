// The goods list, the goods picker and barcode look-ups on a realistic catalogue: 100,000
// goods, 20,000 extra barcodes, 200,000 purchase lines unless "--goods=N --lines=N" (or
// KELVO_BENCH_GOODS, KELVO_BENCH_LINES) say otherwise; extra barcodes are a fifth of the
// goods. SQLite always; PostgreSQL when KELVO_BENCH_PG is set ("host=... port=... dbname=...
// user=...").
// With KELVO_BENCH_DATA=folder the catalogue is kept (SQLite in that folder, PostgreSQL in a
// schema named by the size) and later runs of the same size measure it again without filling.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QFile>
#include <QHash>
#include <cstdio>
#include <unistd.h>

#include "bench/BenchData.h"
#include "foundation/Clock.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "masterdata/Goods.h"
#include "masterdata/Labels.h"
#include "masterdata/SelectSP.h"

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
bench::CatalogueSize kSize;  // from the command line in main()
constexpr int kFirstRows = 100;  // what the list and the picker read before they show
constexpr int kBatchRows = 5000;  // what the list window reads of the rest at a time

// PostgreSQL on this machine: the CPU seconds the server process of the session's
// connection has used (0 on SQLite), so a list's cost on the server shows beside the
// client's own CPU time.
double serverCpuSeconds(Session* s) {
  if (s->db().engine() != Engine::PostgreSQL) return 0;
  const int pid = s->db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray stat = f.readAll();
  // After the command in brackets: the state, ..., utime and stime (fields 14 and 15).
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

void countServerCpu(benchmark::State& state, Session* s, double before) {
  if (s->db().engine() == Engine::PostgreSQL)
    state.counters["server_cpu_ms"] = (serverCpuSeconds(s) - before) * 1000 / std::max<double>(1, state.iterations());
}

// The list window's "查找": firstRows < 0 reads the whole list in one go; otherwise the
// first rows (what the window shows at once), then `batches` batches of the rest (all:
// -1), as the window reads them while it is shown.
void findGoods(benchmark::State& state, Session* s, GoodsQuery q, int firstRows = -1, int batches = 0) {
  GoodsList list(*s, silent);
  int rows = 0;
  const double server = serverCpuSeconds(s);
  for (auto _ : state) {
    list.find(q, firstRows);
    for (int b = 0; b != batches && list.hasMore(); ++b) list.fetchMore(kBatchRows);
    rows = list.rows().rowCount();
    benchmark::DoNotOptimize(rows);
  }
  countServerCpu(state, s, server);
  state.counters["rows"] = rows;
}

// The list window's way: the first rows, then the rest in batches handed over to the rows
// the grid keeps (no second copy in the list), until the count is known.
void streamGoods(benchmark::State& state, Session* s, GoodsQuery q) {
  GoodsList list(*s, silent);
  int rows = 0;
  const double server = serverCpuSeconds(s);
  for (auto _ : state) {
    list.find(q, kFirstRows);
    RowSet grid = list.rows();
    while (list.hasMore()) grid.append(list.takeMore(kBatchRows));
    rows = grid.rowCount();
    benchmark::DoNotOptimize(list.totalRows());
  }
  countServerCpu(state, s, server);
  state.counters["rows"] = rows;
}

// CPU time in ms of the PostgreSQL server process serving the session (same machine), or
// -1: on a busy machine it tells the server's work apart from waiting for a core.
double serverCpuMs(Session* s) {
  if (s->db().dialect().name() == QLatin1String("sqlite")) return -1;
  static QHash<Session*, QString> pids;
  if (!pids.contains(s)) pids[s] = s->db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toString();
  QFile f(QStringLiteral("/proc/%1/stat").arg(pids[s]));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray stat = f.readAll();
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / sysconf(_SC_CLK_TCK);
}

// The goods picker's search: the first rows it shows, or with `whole` every goods found.
void pickGoods(benchmark::State& state, Session* s, QString text, bool frontDesk, bool whole) {
  PagedRows rows;
  const double cpu0 = serverCpuMs(s);
  for (auto _ : state) {
    GoodsPickerLogic::search(rows, s->db(), QStringLiteral("jh"), frontDesk, text, kFirstRows);
    if (whole) rows.fetchMore(-1);
    benchmark::DoNotOptimize(rows.rows().rowCount());
  }
  state.counters["rows"] = rows.rows().rowCount();
  if (cpu0 >= 0 && state.iterations() > 0) state.counters["server_cpu_ms"] = (serverCpuMs(s) - cpu0) / state.iterations();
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
  const GoodsQuery withoutStopped{QStringLiteral("所有"), "=", {}, false};
  reg("GoodsList/all/first_screen", [s](benchmark::State& st) { findGoods(st, s, GoodsQuery{}, kFirstRows); })
      ->Iterations(20);
  // With the first batch of the rest: the longest the window does not answer meanwhile.
  reg("GoodsList/all/first_batch", [s](benchmark::State& st) { findGoods(st, s, GoodsQuery{}, kFirstRows, 1); })
      ->Iterations(5);
  reg("GoodsList/all/in_batches", [s](benchmark::State& st) { findGoods(st, s, GoodsQuery{}, kFirstRows, -1); })
      ->Iterations(5);
  reg("GoodsList/all/at_once", [s](benchmark::State& st) { findGoods(st, s, GoodsQuery{}); })->Iterations(5);
  reg("GoodsList/all/streamed", [s](benchmark::State& st) { streamGoods(st, s, GoodsQuery{}); })->Iterations(5);
  reg("GoodsList/all_without_stopped/first_screen",
      [s, withoutStopped](benchmark::State& st) { findGoods(st, s, withoutStopped, kFirstRows); })
      ->Iterations(20);
  reg("GoodsList/all_without_stopped/in_batches",
      [s, withoutStopped](benchmark::State& st) { findGoods(st, s, withoutStopped, kFirstRows, -1); })
      ->Iterations(5);
  reg("GoodsList/name_like", [s](benchmark::State& st) {
    findGoods(st, s, GoodsQuery{QStringLiteral("名称"), "like", QStringLiteral("可乐牛奶%"), true});
  })->Iterations(20);
  reg("GoodsList/barcode_eq", [s](benchmark::State& st) {
    findGoods(st, s, GoodsQuery{QStringLiteral("条码"), "=", bench::goodsBarcode(4242), true});
  })->Unit(benchmark::kMicrosecond);
  // Picker texts of one, two and three or more letters, each kind frequent and matching
  // nothing: words in a tenth of the names, initials in a quarter of the pinyin; "v" is no
  // pinyin initial and in no name; "口乐" two frequent characters never side by side.
  struct Pick {
    const char* what;
    QString text;
    bool frontDesk;
  };
  const QList<Pick> picks{
      {"1_letter/frequent", QStringLiteral("k"), false},
      {"1_letter/no_match", QStringLiteral("v"), false},
      {"1_char/no_match", QStringLiteral("鑫"), false},
      {"2_letters/frequent", QStringLiteral("kl"), false},
      {"2_letters/no_match", QStringLiteral("zq"), false},
      {"2_chars/frequent", QStringLiteral("可乐"), false},
      {"2_chars/no_match", QStringLiteral("口乐"), false},
      {"3_letters/few", QStringLiteral("klx"), false},
      {"3_letters/no_match", QStringLiteral("zqx"), false},
      {"name_part/few", QStringLiteral("雪碧可口12"), false},
      {"name/no_match", QStringLiteral("鑫鑫超市"), false},
      {"pinyin/no_match", QStringLiteral("qwerty"), false},
      {"front_desk/1_digit", QStringLiteral("7"), true},
      {"front_desk/1_letter/no_match", QStringLiteral("v"), true},
      {"front_desk/2_letters/no_match", QStringLiteral("zq"), true},
      {"front_desk/barcode_part", bench::goodsBarcode(4242).mid(5, 6), true},
      {"front_desk/barcode/no_match", QStringLiteral("4006381"), true},
      {"front_desk/3_letters/few", QStringLiteral("klx"), true},
      // The first digits of barcodes whose goods sit together late in code order; and a
      // part whose trigram is in many barcodes though the part itself is in few.
      {"front_desk/barcode_start/bunched", QStringLiteral("69000099"), true},
      {"front_desk/digits/few", QStringLiteral("88888"), true},
  };
  for (const Pick& p : picks) {
    reg(std::string("Picker/") + p.what,
        [s, text = p.text, fd = p.frontDesk](benchmark::State& st) { pickGoods(st, s, text, fd, false); })
        ->Iterations(20);
  }
  reg("Picker/word/whole", [s](benchmark::State& st) { pickGoods(st, s, QStringLiteral("可乐"), false, true); })
      ->Iterations(10);
  reg("BarcodeCheck/main", [s](benchmark::State& st) { barcodeCheck(st, s, 0); })->Unit(benchmark::kMicrosecond);
  reg("BarcodeCheck/extra", [s](benchmark::State& st) { barcodeCheck(st, s, 1); })->Unit(benchmark::kMicrosecond);
  reg("BarcodeCheck/free", [s](benchmark::State& st) { barcodeCheck(st, s, 2); })->Unit(benchmark::kMicrosecond);
  reg("CodeOrBarcodeLookup", [s](benchmark::State& st) { codeOrBarcode(st, s); })->Unit(benchmark::kMicrosecond);
  reg("NextGoodsCode", [s](benchmark::State& st) { nextCode(st, s); })->Unit(benchmark::kMicrosecond);
}

std::unique_ptr<Session> makeSession(std::unique_ptr<Db> db, const QString& name, bool fill = true) {
  QElapsedTimer t;
  t.start();
  if (fill) {
    bench::fillCatalogue(*db, kSize);
    if (!qEnvironmentVariableIsEmpty("KELVO_BENCH_DATA")) bench::markFilled(*db);
  }
  std::printf("%s: %s %d goods, %d extra barcodes, %d purchase lines in %.1f s\n", qPrintable(name),
              fill ? "generated" : "kept", kSize.goods, kSize.extraBarcodes, kSize.purchaseLines,
              t.elapsed() / 1000.0);
  auto s = std::make_unique<Session>(clockSource);
  s->con1 = std::move(db);
  s->CurrentUserId = QStringLiteral("ADMIN");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  kSize = bench::catalogueSize(argc, argv);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  std::vector<BenchEngine> engines;
  const QString kept = qEnvironmentVariable("KELVO_BENCH_DATA");
  const QString tag = QStringLiteral("bench_goods_%1_%2").arg(kSize.goods).arg(kSize.purchaseLines);
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  const bool pgOnly = qEnvironmentVariableIntValue("KELVO_BENCH_PG_ONLY") == 1 && !pg.isEmpty();
  bool fresh = true;
  if (!pgOnly) {
    auto db = kept.isEmpty() ? bench::freshSqlite(dir.path()) : bench::keptSqlite(kept, tag, fresh);
    engines.push_back({QStringLiteral("SQLite"), makeSession(std::move(db), QStringLiteral("SQLite"), fresh)});
  }
  if (!pg.isEmpty()) {
    auto db = kept.isEmpty() ? bench::freshPostgres(pg, QStringLiteral("bench_goods")) : bench::keptPostgres(pg, tag, fresh);
    engines.push_back({QStringLiteral("PostgreSQL"), makeSession(std::move(db), QStringLiteral("PostgreSQL"), fresh)});
  }
  for (BenchEngine& e : engines) registerFor(e);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
