// The till's waits: its start, one goods entry, posting a 30-line sale, a checkout split over
// three tenders against one, the offline download and upload. Plain timing loops printing median and 99th percentile; the entry also through the
// engines' C interfaces (the same statements, lines not waiting for the disk) and its ratio.
//   bin/kelvo_bench_till [goods] [closedLines] [folder]   (SQLite; PostgreSQL too with KELVO_BENCH_PG)
// With a folder the main databases are kept there (and in schema till_<goods>_<lines>) for
// the next run; KELVO_BENCH_ONLINE_ONLY=1 leaves out the download and upload. Run it at 20,000,
// 200,000 and 1,000,000 goods to see whether start and entry stay flat.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "bench/BenchData.h"
#include "bench/TillBaseline.h"
#include "bench/TillData.h"
#include "foundation/Clock.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Startup.h"
#include "foundation/Transaction.h"
#include "foundation/schema/Schema.h"
#include "frontdesk/OfflineSync.h"
#include "frontdesk/SaleLogic.h"
#include "frontdesk/TillShell.h"
#include "users/Login.h"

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

// The till from its start to the open sale screen, online: the connection with its version
// check, the login, the launcher's reads (permissions, settings, the offline database, the
// till's registration, promotions due) and the sale screen's own.
void tillStart(const char* engine, Db& main, const QString& localFile) {
  ConnectionSettings settings = main.settings();
  // On PostgreSQL the bench's data lives in a schema of its own: every new connection of the
  // till finds it through the server's options.
  const QByteArray options = qgetenv("PGOPTIONS");
  if (main.engine() == Engine::PostgreSQL)
    qputenv("PGOPTIONS", "-c search_path=" + main.scalar(QStringLiteral("SELECT current_schema()")).toString().toUtf8() +
                             ",public");
  ConnectionSettings local;
  local.engine = Engine::SQLite;
  local.database = localFile;
  // Each run's offline database is new, and so is its till: the machine number is given back
  // first, as a till moved to another machine would have it.
  main.exec(QStringLiteral("DELETE FROM till WHERE machineno = '01'"));
  QList<double> connect, login, launcher, screen, all;
  QuietPrompt prompt;
  QElapsedTimer t, total;
  for (int i = 0; i < 21; ++i) {
    SystemClock clock;
    Session s(clock);
    s.MachineNo = QStringLiteral("01");
    s.TillWarehouseId = QStringLiteral("02");
    s.LocalSettings = local;
    s.WorkMode = Session::kOnline;
    total.restart();
    t.restart();
    auto c = startup::connect(AppConfig::Database{settings, true}, QStringLiteral("start%1").arg(i),
                              startup::kMainServerFailed, QString(), prompt);
    if (!c.db) {
      std::printf("%-10s till start: %s\n", engine, qPrintable(c.detail));
      break;
    }
    s.con1 = std::move(c.db);
    s.IsOnline = true;
    const double connected = t.nsecsElapsed() / 1e6;
    t.restart();
    if (LoginLogic(s, prompt).login(QStringLiteral("ADMIN"), QStringLiteral("123456"), QDate::currentDate()) !=
        LoginLogic::Result::Accepted) {
      std::printf("%-10s till start: login refused\n", engine);
      break;
    }
    const double loggedIn = t.nsecsElapsed() / 1e6;
    t.restart();
    TillShell shell(s, prompt);
    if (!shell.prepare()) {
      std::printf("%-10s till start: the launcher refused\n", engine);
      break;
    }
    const double launched = t.nsecsElapsed() / 1e6;
    t.restart();
    {
      SaleLogic sale(s, prompt);
    }
    const double opened = t.nsecsElapsed() / 1e6;
    const double whole = total.nsecsElapsed() / 1e6;
    if (i == 0) continue;  // the first also creates the offline database
    connect << connected;
    login << loggedIn;
    launcher << launched;
    screen << opened;
    all << whole;
  }
  if (main.engine() == Engine::PostgreSQL) qputenv("PGOPTIONS", options);
  if (all.isEmpty()) return;
  report(engine, "till start to the sale screen", all);
  std::printf("%-10s   medians: connect and version check %.2f ms, login %.2f ms, launcher %.2f ms, "
              "sale screen %.2f ms\n",
              engine, bench::median(connect), bench::median(login), bench::median(launcher), bench::median(screen));
}

void run(const char* engine, std::unique_ptr<Db> db, int goods, bool offlineToo,
         const std::function<std::unique_ptr<Db>()>& freshLocal, const QString& startLocal) {
  tillStart(engine, *db, startLocal);
  auto direct = bench::DirectEntry::open(*db);
  if (direct) direct->setFlush(false);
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
  // waiting for the disk; rounds alternate so both meet the same load. Each on a connection
  // and sale screen of its own, so that neither drops the statements the other keeps.
  struct Mode {
    const char* name;
    bool cache, relaxed;
    QList<double> entry, post;
    qint64 entryRequests = 0, postRequests = 0;
    std::unique_ptr<Session> session;
    std::unique_ptr<SaleLogic> sale;
  };
  Mode modes[] = {{"before:", false, false, {}, {}}, {"after:", true, true, {}, {}}};
  const QString schema =
      s.db().engine() == Engine::PostgreSQL ? s.db().scalar(QStringLiteral("SELECT current_schema()")).toString() : QString();
  for (Mode& mode : modes) {
    mode.session = std::make_unique<Session>(clock);
    Session& ms = *mode.session;
    ms.con1 = mode.cache ? std::move(s.con1)
              : schema.isEmpty()
                  ? bench::openSqlite(s.db().settings().database, QStringLiteral("bench_till_before"))
                  : bench::openPostgres(qEnvironmentVariable("KELVO_BENCH_PG"), schema, QStringLiteral("bench_till_before"));
    ms.CurrentUserId = s.CurrentUserId;
    ms.MachineNo = mode.cache ? s.MachineNo : QStringLiteral("02");
    ms.TillWarehouseId = s.TillWarehouseId;
    ms.LoginDate = s.LoginDate;
    ms.IsOnline = true;
    ms.db().setStatementCache(mode.cache);
    ms.db().allowRelaxedCommits(mode.relaxed);
    mode.sale = std::make_unique<SaleLogic>(ms, prompt);
  }
  Session& after = *modes[1].session;
  QList<double> floor;  // the same entries through the C interface, no line waiting for the disk
  static int directSales = 0;
  for (int round = 0; round < 21; ++round) {
    if (direct) {
      const std::string dh = QStringLiteral("C%1%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(++directSales).toStdString();
      const std::string now = Db::dateTimeText(QDateTime::currentDateTime()).toStdString();
      for (int i = 0; i < 30; ++i) {
        const int n = (round * 131 + i * 977) % goods;
        const QString code = i % 3 == 0 ? bench::goodsBarcode(n)
                             : i % 3 == 1 ? bench::extraBarcode(n % extraBarcodes)
                                          : QString::number(100000 + n);
        t.restart();
        direct->enter(code.toStdString(), dh, i == 0, now, "3.5");
        if (round > 0) floor << t.nsecsElapsed() / 1e6;
      }
    }
    for (int k = 0; k < 2; ++k) {
      Mode& mode = modes[(round + k) % 2];
      Session& s = *mode.session;
      SaleLogic& sale = *mode.sale;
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
      s.db().checkpointIfIdle();  // the till's idle moment after a checkout, as its timer runs it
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
    if (after.db().engine() == Engine::PostgreSQL)
      std::printf("%-10s requests to the server: %.1f per entry, %.1f per checkout\n", engine,
                  double(mode.entryRequests) / mode.entry.size(), double(mode.postRequests) / mode.post.size());
  }
  const Mode &b = modes[0], &a = modes[1];
  std::printf("%-10s after/before: entry median %.2f, p99 %.2f; checkout median %.2f, p99 %.2f", engine,
              median(a.entry) / median(b.entry), p99(a.entry) / p99(b.entry), median(a.post) / median(b.post),
              p99(a.post) / p99(b.post));
  if (after.db().engine() == Engine::PostgreSQL)
    std::printf("; requests per checkout %.2f", double(a.postRequests) / double(b.postRequests));
  std::printf("\n");
  // Checkout paid by three tenders (支付宝, bank card, cash with change) against cash alone, in
  // alternate rounds on the same screen: what the tender rows add to the checkout.
  {
    SaleLogic& sale = *modes[1].sale;
    QList<double> one, three;
    for (int round = 0; round < 61; ++round) {
      for (int k = 0; k < 2; ++k) {
        const bool split = (round + k) % 2 == 1;
        for (int i = 0; i < 5; ++i) sale.enter(QString::number(100000 + (round * 173 + k * 89 + i * 977) % goods));
        Payment p;
        p.yingshou = sale.sumYsxj();
        p.shishou = sale.sumSjxj();
        const Money part = Money::fromUnits(Money::kScale);
        if (split)
          p.lines = {{QStringLiteral("05"), part, QStringLiteral("1234")},
                     {QStringLiteral("02"), part, {}},
                     {QStringLiteral("01"), p.shishou - part - part + Money::fromUnits(10 * Money::kScale), {}}};
        else
          p.lines = {{QStringLiteral("01"), p.shishou, {}}};
        t.restart();
        if (!sale.post(p)) std::printf("posting failed\n");
        if (round > 0) (split ? three : one) << t.nsecsElapsed() / 1e6;
      }
    }
    report(engine, "checkout, 5 lines, one tender", one);
    report(engine, "checkout, 5 lines, three tenders", three);
    std::printf("%-10s three tenders - one: median %+.3f ms\n", engine, bench::median(three) - bench::median(one));
  }
  if (!floor.isEmpty()) {
    report(engine, "goods entry, C interface", floor);
    const bench::Ratio r = bench::ratio(a.entry, floor);
    std::printf("%-10s after / C interface (no line waits for the disk on either): entry median %.2f, p99 %.2f\n",
                engine, r.median, r.p99);
  }
  if (!offlineToo) return;

  // Offline: download into a fresh local SQLite file, then upload 5,000 sales of 10 lines.
  auto local = freshLocal();
  t.restart();
  offline::download(after.db(), *local, QDateTime::currentDateTime());
  std::printf("%-10s download into the local database: %.2f s\n", engine, t.elapsed() / 1000.0);
  bench::fillOfflineSales(*local, 5000, 10, goods);
  t.restart();
  const auto r = offline::uploadOfflineSales(after.db(), *local, {});
  std::printf("%-10s upload of %d offline sales of 10 lines onto the shop's stock rows: %.2f s\n", engine, r.sent,
              t.elapsed() / 1000.0);
  // A kept database goes back to its state before the upload.
  after.db().exec(QStringLiteral("DELETE FROM SaleDetail_temp WHERE dh LIKE 'OFF%'"));
  after.db().exec(QStringLiteral("DELETE FROM SaleMaster_temp WHERE dh LIKE 'OFF%'"));
  after.db().exec(QStringLiteral("DELETE FROM spjcjl WHERE dh LIKE 'OFF%'"));
  bench::fillShopStock(after.db());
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
  // KELVO_BENCH_PG_ONLY=1: PostgreSQL alone (its data made while another run makes SQLite's).
  if (qEnvironmentVariable("KELVO_BENCH_PG_ONLY").isEmpty())
    run("sqlite", bench::tillDatabase(Engine::SQLite, folder, goods, history), goods, offlineToo, freshLocal,
        temp.filePath(QStringLiteral("start_sqlite.db")));
  if (!qEnvironmentVariable("KELVO_BENCH_PG").isEmpty())
    run("postgres", bench::tillDatabase(Engine::PostgreSQL, folder, goods, history), goods, offlineToo, freshLocal,
        temp.filePath(QStringLiteral("start_postgres.db")));
  return 0;
}
