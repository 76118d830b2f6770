// The offline till's long waits, step by step: the download of the master data into a fresh
// local file (time per table) and the upload of 5,000 offline sales of 10 lines onto the
// shop's stock rows (as in a shop: the stock update changes rows, it does not only insert).
//   bin/kelvo_bench_offline [folder] [rounds]   (SQLite; PostgreSQL too with KELVO_BENCH_PG;
//   KELVO_BENCH_UPLOAD_ONLY=1 leaves out the download)
// The main databases stay in `folder` (and in schema bench_offline) for the next run.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

#include "bench/BenchData.h"
#include "bench/TillData.h"
#include "foundation/Transaction.h"
#include "foundation/schema/RetailStock.h"
#include "foundation/schema/Schema.h"
#include "frontdesk/OfflineSync.h"

using namespace kelvo;

namespace {

constexpr int kGoods = 200000, kExtra = 50000, kMembers = 20000;

// CPU seconds of this process: beside the wall time, a figure that other work on a shared
// machine does not inflate.
double cpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

void fill(Db& db) {
  bench::CatalogueSize size;
  size.goods = kGoods;
  size.extraBarcodes = kExtra;
  size.purchaseLines = 0;
  bench::fillCatalogue(db, size);
  db.exec(QStringLiteral("INSERT INTO ckzl (ckid, ckname) VALUES ('02', 'shop')"));
  bench::fillMembers(db, kMembers);
  db.exec(QStringLiteral("ANALYZE"));
}

// The upload's stock part alone: its statements on the same sales, chunk by chunk as the
// upload sends them, in one transaction that is rolled back.
double stockPart(Db& main, const QStringList& sales) {
  QElapsedTimer t;
  t.start();
  Transaction tx(main);
  for (qsizetype from = 0; from < sales.size(); from += 100) reduceStockForUploadedSales(main, sales.mid(from, 100));
  return t.elapsed() / 1000.0;
}

bool complete(Db& db) {
  try {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM vip")).toInt() == kMembers &&
           db.scalar(QStringLiteral("SELECT COUNT(*) FROM spzl")).toInt() == kGoods;
  } catch (const DbError&) {
    return false;
  }
}

void run(const char* engine, Db& main, const QString& folder, int rounds) {
  int n = 0;
  auto freshLocal = [&] {
    const QString file = QDir(folder).filePath(QStringLiteral("local_%1.db").arg(engine));
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(file + QString::fromLatin1(suffix));
    auto db = bench::openSqlite(file, QStringLiteral("local_%1_%2").arg(engine).arg(n++));
    schema::createSchema(*db, QStringLiteral("x"));
    return db;
  };
  const bool downloadToo = qEnvironmentVariable("KELVO_BENCH_UPLOAD_ONLY").isEmpty();
  for (int r = 0; r < rounds && downloadToo; ++r) {
    auto local = freshLocal();
    QElapsedTimer all, step;
    QStringList steps;
    offline::DownloadProgress progress;
    progress.stepStarted = [&](int, const QString&) { step.start(); };
    progress.stepDone = [&](int i) {
      static const char* names[] = {"spzl", "ckzl", "dabaodetail", "syspara", "usertable",
                                    "vip",  "yhktype", "ypdm",     "qtqx",    "vendor"};
      if (step.elapsed() >= 20) steps << QStringLiteral("%1 %2 s").arg(names[i]).arg(step.elapsed() / 1000.0, 0, 'f', 2);
    };
    all.start();
    const double cpu = cpuSeconds();
    offline::download(main, *local, QDateTime::currentDateTime(), progress);
    std::printf("%-10s download %d goods, %d extra barcodes, %d members: %.2f s, cpu %.2f s (%s)\n", engine, kGoods,
                kExtra, kMembers, all.elapsed() / 1000.0, cpuSeconds() - cpu, qPrintable(steps.join(QStringLiteral(", "))));
    std::fflush(stdout);
  }
  bench::fillShopStock(main);  // a kept database may come from a run that left none
  const int stockRows = main.scalar(QStringLiteral("SELECT COUNT(*) FROM stock")).toInt();
  for (int r = 0; r < rounds; ++r) {
    auto local = freshLocal();
    bench::fillOfflineSales(*local, 5000, 10, kGoods);
    QElapsedTimer t;
    t.start();
    const double cpu = cpuSeconds();
    const auto res = offline::uploadOfflineSales(main, *local, {});
    const double seconds = t.elapsed() / 1000.0, cpuUsed = cpuSeconds() - cpu;
    QStringList sales;
    auto q = local->exec(QStringLiteral("SELECT dh FROM SaleMaster_temp WHERE js = 1 ORDER BY dh"));
    while (q.next()) sales << q.value(0).toString();
    const double stock = stockPart(main, sales);
    std::printf("%-10s upload of %d offline sales of 10 lines onto %d stock rows: %.2f s, cpu %.2f s; "
                "its stock update alone %.2f s\n",
                engine, res.sent, stockRows, seconds, cpuUsed, stock);
    std::fflush(stdout);
    // Back to the state before, for the next round and the next run.
    main.exec(QStringLiteral("DELETE FROM SaleDetail_temp WHERE dh LIKE 'OFF%'"));
    main.exec(QStringLiteral("DELETE FROM SaleMaster_temp WHERE dh LIKE 'OFF%'"));
    main.exec(QStringLiteral("DELETE FROM spjcjl WHERE dh LIKE 'OFF%'"));
    bench::fillShopStock(main);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir temp;
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
  const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2;
  QDir().mkpath(folder);
  {
    std::unique_ptr<Db> main;
    if (QFile::exists(QDir(folder).filePath(QStringLiteral("bench.db"))))
      main = bench::openSqlite(QDir(folder).filePath(QStringLiteral("bench.db")), QStringLiteral("main_sqlite"));
    if (!main || !complete(*main)) {
      main.reset();
      main = bench::freshSqlite(folder);
      fill(*main);
    }
    run("sqlite", *main, folder, rounds);
  }
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  if (!pg.isEmpty()) {
    const QString schema = QStringLiteral("bench_offline");
    auto main = bench::openPostgres(pg, schema, QStringLiteral("main_pg"));
    if (!main || !complete(*main)) {
      main.reset();
      main = bench::freshPostgres(pg, schema);
      fill(*main);
    }
    run("postgres", *main, folder, rounds);
  }
  return 0;
}
