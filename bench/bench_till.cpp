// The till's waits: one goods entry, posting a 30-line sale, the offline download and
// upload. Plain timing loops printing median and 99th percentile.
//   bin/kelvo_bench_till [goods] [closedLines]       (SQLite; PostgreSQL too with KELVO_BENCH_PG)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "bench/BenchData.h"
#include "foundation/Clock.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"
#include "foundation/schema/Schema.h"
#include "frontdesk/OfflineSync.h"
#include "frontdesk/SaleLogic.h"

using namespace kelvo;

namespace {

class QuietPrompt : public Prompt {
public:
  void inform(const QString&, const QString&) override {}
  bool confirm(const QString&) override { return true; }
  void dbError(const QString& t) override { std::fprintf(stderr, "db error: %s\n", qPrintable(t)); }
};

void report(const char* engine, const char* what, QList<double> ms) {
  std::sort(ms.begin(), ms.end());
  const double med = ms[ms.size() / 2];
  const double p99 = ms[std::min<qsizetype>(ms.size() - 1, ms.size() * 99 / 100)];
  std::printf("%-10s %-34s n=%-5lld median %7.3f ms   p99 %7.3f ms\n", engine, what, (long long)ms.size(), med, p99);
}

// Closed sales history: it must not slow the till down.
void fillHistory(Db& db, int lines) {
  Transaction tx(db);
  Prepared h(db, QStringLiteral("INSERT INTO SaleMaster (dh, xsdate, xstime, syyid, ckid, js, shishou, upload) "
                                "VALUES (:dh, :d, :d2, '1001', '02', 9, 30, 1)"));
  Prepared l(db, QStringLiteral("INSERT INTO SaleDetail (dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj, upload) "
                                "VALUES (:dh, :bm, 1, 2, 3, 3, 3, 3, 1)"));
  const QDateTime day(QDate(2026, 1, 1), QTime(8, 0));
  for (int i = 0; i < lines; ++i) {
    const QString dh = QStringLiteral("H%1").arg(i / 10, 8, 10, QLatin1Char('0'));
    if (i % 10 == 0) h.run({{"dh", dh}, {"d", day.addDays(i / 10000)}, {"d2", day.addSecs(i)}});
    l.run({{"dh", dh}, {"bm", QString::number(100000 + (i * 7919) % 1000)}});
  }
  tx.commit();
}

void run(const char* engine, std::unique_ptr<Db> db, int goods, int history, const std::function<std::unique_ptr<Db>()>& freshLocal) {
  bench::CatalogueSize size;
  size.goods = goods;
  size.extraBarcodes = goods / 4;
  size.purchaseLines = 0;
  QElapsedTimer t;
  t.start();
  bench::fillCatalogue(*db, size);
  db->exec(QStringLiteral("INSERT INTO ckzl (ckid, ckname) VALUES ('02', 'shop')"));
  fillHistory(*db, history);
  {
    Transaction tx(*db);
    for (int i = 0; i < 20000; ++i)
      db->exec(QStringLiteral("INSERT INTO vip (bh, vipid, vipname, stoped, balance) VALUES (:b, :b2, 'm', 0, 10)"),
               {{"b", QString::number(5000000 + i)}, {"b2", QString::number(5000000 + i)}});
    tx.commit();
  }
  std::printf("%-10s data: %d goods, %d extra barcodes, %d closed sale lines, 20000 members in %.1f s\n", engine,
              goods, size.extraBarcodes, history, t.elapsed() / 1000.0);

  SystemClock clock;
  Session s(clock);
  s.con1 = std::move(db);
  s.CurrentUserId = QStringLiteral("1001");
  s.MachineNo = QStringLiteral("01");
  s.TillWarehouseId = QStringLiteral("02");
  s.LoginDate = QDate::currentDate();
  s.IsOnline = true;
  QuietPrompt prompt;

  t.restart();
  SaleLogic sale(s, prompt);
  std::printf("%-10s opening the sale screen (settings, prepared look-ups): %.2f ms\n", engine, t.nsecsElapsed() / 1e6);

  QList<double> entry, post;
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 30; ++i) {
      const int n = (round * 131 + i * 977) % goods;
      // By barcode, by extra barcode and by code in turn.
      const QString code = i % 3 == 0 ? bench::goodsBarcode(n)
                           : i % 3 == 1 ? bench::extraBarcode(n % size.extraBarcodes)
                                        : QString::number(100000 + n);
      t.restart();
      sale.enter(code);
      entry << t.nsecsElapsed() / 1e6;
    }
    Payment p;
    p.yingshou = sale.sumYsxj();
    p.shishou = sale.sumSjxj();
    p.shoukuan = p.shishou;
    t.restart();
    if (!sale.post(p)) std::printf("posting failed\n");
    post << t.nsecsElapsed() / 1e6;
    clock.now();
  }
  report(engine, "goods entry (look-up, line, refresh)", entry);
  report(engine, "checkout posting, 30 lines", post);

  // Offline: download into a fresh local SQLite file, then upload 5,000 sales of 10 lines.
  auto local = freshLocal();
  t.restart();
  offline::download(s.db(), *local, QDateTime::currentDateTime());
  std::printf("%-10s download into the local database: %.2f s\n", engine, t.elapsed() / 1000.0);
  {
    Transaction tx(*local);
    Prepared h(*local, QStringLiteral("INSERT INTO SaleMaster_temp (dh, xsdate, xstime, syyid, ckid, js, shishou, "
                                      "yingshou, upload) VALUES (:dh, :d, :d, '1001', '02', 1, 30, 30, 0)"));
    Prepared l(*local, QStringLiteral("INSERT INTO SaleDetail_temp (dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj, upload) "
                                      "VALUES (:dh, :bm, 1, 2, 3, 3, 3, 3, 0)"));
    for (int i = 0; i < 5000; ++i) {
      const QString dh = QStringLiteral("OFF%1").arg(i, 6, 10, QLatin1Char('0'));
      h.run({{"dh", dh}, {"d", QDateTime::currentDateTime()}});
      for (int k = 0; k < 10; ++k) l.run({{"dh", dh}, {"bm", QString::number(100000 + (i * 13 + k) % goods)}});
    }
    tx.commit();
  }
  t.restart();
  const auto r = offline::uploadOfflineSales(s.db(), *local, {});
  std::printf("%-10s upload of %d offline sales of 10 lines: %.2f s\n", engine, r.sent, t.elapsed() / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;
  const int history = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2000000;
  QTemporaryDir dir;
  int n = 0;
  // The till's own file, on a connection of its own beside the main one.
  auto freshLocal = [&] {
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.database = dir.filePath(QStringLiteral("local%1.db").arg(n));
    auto db = Db::open(s, QStringLiteral("bench_local%1").arg(n++));
    schema::createSchema(*db, QStringLiteral("x"));
    return db;
  };
  run("sqlite", bench::freshSqlite(dir.path()), goods, history, freshLocal);
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  if (!pg.isEmpty()) run("postgres", bench::freshPostgres(pg, QStringLiteral("bench_till")), goods, history, freshLocal);
  return 0;
}
