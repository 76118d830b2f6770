// The till's waits: one goods entry, posting a 30-line sale, the offline download and
// upload. Plain timing loops printing median and 99th percentile.
//   bin/kelvo_bench_till [goods] [closedLines] [folder]   (SQLite; PostgreSQL too with KELVO_BENCH_PG)
// With a folder the main databases are kept there (and in schema till_<goods>_<lines>) for
// the next run; KELVO_BENCH_ONLINE_ONLY=1 leaves out the download and upload.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "bench/BenchData.h"
#include "bench/TillData.h"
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

void run(const char* engine, std::unique_ptr<Db> db, int goods, bool offlineToo,
         const std::function<std::unique_ptr<Db>()>& freshLocal) {
  const int extraBarcodes = goods / 4;
  SystemClock clock;
  Session s(clock);
  s.con1 = std::move(db);
  s.CurrentUserId = QStringLiteral("1001");
  s.MachineNo = QStringLiteral("01");
  s.TillWarehouseId = QStringLiteral("02");
  s.LoginDate = QDate::currentDate();
  s.IsOnline = true;
  QuietPrompt prompt;

  QElapsedTimer t;
  QList<double> opening;
  for (int i = 0; i < 20; ++i) {
    t.restart();
    SaleLogic sale(s, prompt);
    opening << t.nsecsElapsed() / 1e6;
  }
  report(engine, "opening the sale screen", opening);

  // The same work with the statements prepared per call and every line committed durably
  // (as before), and with statements kept per connection and lines committed without
  // waiting for the disk; rounds alternate so both meet the same load.
  struct Mode {
    const char* name;
    bool cache, relaxed;
    QList<double> entry, post;
    qint64 entryRequests = 0, postRequests = 0;
  };
  Mode modes[] = {{"before:", false, false, {}, {}}, {"after:", true, true, {}, {}}};
  SaleLogic sale(s, prompt);
  for (int round = 0; round < 21; ++round) {
    for (int k = 0; k < 2; ++k) {
      Mode& mode = modes[(round + k) % 2];
      s.db().setStatementCache(mode.cache);
      s.db().allowRelaxedCommits(mode.relaxed);
      const bool counted = round > 0;  // the first round of each prepares and warms up
      for (int i = 0; i < 30; ++i) {
        const int n = (round * 131 + k * 61 + i * 977) % goods;
        // By barcode, by extra barcode and by code in turn.
        const QString code = i % 3 == 0 ? bench::goodsBarcode(n)
                             : i % 3 == 1 ? bench::extraBarcode(n % extraBarcodes)
                                          : QString::number(100000 + n);
        const qint64 before = s.db().serverRequests();
        t.restart();
        sale.enter(code);
        if (!counted) continue;
        mode.entry << t.nsecsElapsed() / 1e6;
        mode.entryRequests += s.db().serverRequests() - before;
      }
      Payment p;
      p.yingshou = sale.sumYsxj();
      p.shishou = sale.sumSjxj();
      p.shoukuan = p.shishou;
      const qint64 before = s.db().serverRequests();
      t.restart();
      if (!sale.post(p)) std::printf("posting failed\n");
      if (!counted) continue;
      mode.post << t.nsecsElapsed() / 1e6;
      mode.postRequests += s.db().serverRequests() - before;
    }
  }
  auto median = [](QList<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  auto p99 = [](QList<double> v) {
    std::sort(v.begin(), v.end());
    return v[std::min<qsizetype>(v.size() - 1, v.size() * 99 / 100)];
  };
  for (Mode& mode : modes) {
    std::printf("%-10s %s\n", engine, mode.name);
    report(engine, "goods entry (look-up, line, refresh)", mode.entry);
    report(engine, "checkout posting, 30 lines", mode.post);
    if (s.db().engine() == Engine::PostgreSQL)
      std::printf("%-10s requests to the server: %.1f per entry, %.1f per checkout\n", engine,
                  double(mode.entryRequests) / mode.entry.size(), double(mode.postRequests) / mode.post.size());
  }
  const Mode &b = modes[0], &a = modes[1];
  std::printf("%-10s after/before: entry median %.2f, p99 %.2f; checkout median %.2f, p99 %.2f", engine,
              median(a.entry) / median(b.entry), p99(a.entry) / p99(b.entry), median(a.post) / median(b.post),
              p99(a.post) / p99(b.post));
  if (s.db().engine() == Engine::PostgreSQL)
    std::printf("; requests per checkout %.2f", double(a.postRequests) / double(b.postRequests));
  std::printf("\n");
  if (!offlineToo) return;

  // Offline: download into a fresh local SQLite file, then upload 5,000 sales of 10 lines.
  auto local = freshLocal();
  t.restart();
  offline::download(s.db(), *local, QDateTime::currentDateTime());
  std::printf("%-10s download into the local database: %.2f s\n", engine, t.elapsed() / 1000.0);
  bench::fillOfflineSales(*local, 5000, 10, goods);
  t.restart();
  const auto r = offline::uploadOfflineSales(s.db(), *local, {});
  std::printf("%-10s upload of %d offline sales of 10 lines: %.2f s\n", engine, r.sent, t.elapsed() / 1000.0);
  // A kept database goes back to its state before the upload.
  s.db().exec(QStringLiteral("DELETE FROM SaleDetail_temp WHERE dh LIKE 'OFF%'"));
  s.db().exec(QStringLiteral("DELETE FROM SaleMaster_temp WHERE dh LIKE 'OFF%'"));
  s.db().exec(QStringLiteral("DELETE FROM spjcjl WHERE dh LIKE 'OFF%'"));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;
  const int history = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2000000;
  QTemporaryDir temp;
  const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : temp.path();
  const bool offlineToo = qEnvironmentVariable("KELVO_BENCH_ONLINE_ONLY").isEmpty();
  int n = 0;
  // The till's own file, on a connection of its own beside the main one.
  auto freshLocal = [&] {
    const QString file = temp.filePath(QStringLiteral("local%1.db").arg(n));
    auto db = bench::openSqlite(file, QStringLiteral("bench_local%1").arg(n++));
    schema::createSchema(*db, QStringLiteral("x"));
    return db;
  };
  run("sqlite", bench::tillDatabase(Engine::SQLite, folder, goods, history), goods, offlineToo, freshLocal);
  if (!qEnvironmentVariable("KELVO_BENCH_PG").isEmpty())
    run("postgres", bench::tillDatabase(Engine::PostgreSQL, folder, goods, history), goods, offlineToo, freshLocal);
  return 0;
}
