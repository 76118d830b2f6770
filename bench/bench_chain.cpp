// A chain on PostgreSQL servers the bench starts on this machine (sockets only, durability
// off as in the tests): one head office and three shops, the head office's catalogue copied
// down. Plain timings of:
//  - a price changed at the head office until every shop's till reads it: p50/p99/max over
//    --changes changes, idle and with till load (goal: p99 < 5 s);
//  - a shop's daily closing of --sales sales of ten lines until the head office has them all
//    (goal: < 30 s);
//  - the lag of a shop's row at the head office while tills sell at every shop (goal: < 10 s);
//  - one shop cut off (the head office's subscription to it disabled) for --outage seconds of
//    till load: the WAL it holds meanwhile (and per hour, extrapolated) and the time the head
//    office takes to catch up once the shop is back (goal: < 2 min for 30 minutes; the outage
//    here is shorter and the catch-up is scaled to 30 minutes, said as such).
//   bin/kelvo_bench_chain [--goods=20000] [--changes=100] [--sales=5000] [--tills=4]
//     [--load=120] [--outage=300] [--scan=0.3-0.6] [--pay=1-2]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "analysis/DailyClosing.h"
#include "backoffice/Chain.h"
#include "bench/BenchData.h"
#include "foundation/Clock.h"
#include "foundation/PasswordHash.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"
#include "foundation/schema/Schema.h"
#include "frontdesk/SaleLogic.h"
#include "support/PgClusters.h"

using namespace kelvo;

namespace {

constexpr int kShops = 3;

struct Options {
  int goods = 20000;
  int changes = 100;
  int sales = 5000;
  int tills = 4;
  int load = 120;
  int outage = 300;
  double scanMin = 0.3, scanMax = 0.6;
  double payMin = 1.0, payMax = 2.0;
};

class QuietPrompt : public Prompt {
 public:
  int errors = 0;
  void inform(const QString& t, const QString&) override { std::fprintf(stderr, "told: %s\n", qPrintable(t)); }
  bool confirm(const QString&) override { return true; }
  void dbError(const QString& t) override {
    ++errors;
    std::fprintf(stderr, "db error: %s\n", qPrintable(t));
  }
};

double seconds(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; }

double pct(QList<double> v, double p) {
  if (v.isEmpty()) return 0;
  std::sort(v.begin(), v.end());
  const qsizetype i = std::min<qsizetype>(v.size() - 1, qsizetype(p / 100.0 * v.size()));
  return v[i];
}

QString spread(const QList<double>& v) {
  return QStringLiteral("p50 %1 s, p99 %2 s, max %3 s (%4 samples)")
      .arg(pct(v, 50), 0, 'f', 3)
      .arg(pct(v, 99), 0, 'f', 3)
      .arg(pct(v, 100), 0, 'f', 3)
      .arg(v.size());
}

void range(const QString& s, double& lo, double& hi) {
  const QStringList p = s.split(u'-');
  lo = p.value(0).toDouble();
  hi = p.size() > 1 ? p[1].toDouble() : lo;
}

// Polls until `done` holds; false after `limit` seconds.
bool waitFor(const std::function<bool()>& done, double limit) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (seconds(t) > limit) return false;
    QThread::msleep(10);
  }
  return true;
}

// ---- a till: its own process with its own connection to its shop's server ----------------

// Sales of 5 to 30 scans, a scan every scanMin..scanMax seconds, paid in cash, until the stop
// file exists.
int tillWorker(const QStringList& args) {
  QString conn, machine, ckid, stop;
  int goods = 20000, seed = 1;
  Options o;
  for (const QString& a : args) {
    if (a.startsWith(u"--conn=")) conn = a.mid(7);
    else if (a.startsWith(u"--machine=")) machine = a.mid(10);
    else if (a.startsWith(u"--ckid=")) ckid = a.mid(7);
    else if (a.startsWith(u"--stop=")) stop = a.mid(7);
    else if (a.startsWith(u"--goods=")) goods = a.mid(8).toInt();
    else if (a.startsWith(u"--seed=")) seed = a.mid(7).toInt();
    else if (a.startsWith(u"--scan=")) range(a.mid(7), o.scanMin, o.scanMax);
    else if (a.startsWith(u"--pay=")) range(a.mid(6), o.payMin, o.payMax);
  }
  SystemClock clock;
  Session s(clock);
  s.con1 = Db::open(chain::parseConninfo(conn), QStringLiteral("till"));
  s.LoginDate = QDate::currentDate();
  s.CurrentUserId = QStringLiteral("T") + machine;
  s.CurrentUserName = s.CurrentUserId;
  s.MachineNo = machine;
  s.TillWarehouseId = ckid;
  s.IsOnline = true;
  QuietPrompt prompt;
  SaleLogic sale(s, prompt);
  std::mt19937 rng(seed * 7919u + 17u);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto sleepFor = [](double secs) { std::this_thread::sleep_for(std::chrono::milliseconds(int(secs * 1000))); };
  sleepFor(uniform(0, o.scanMax));
  while (!QFile::exists(stop)) {
    const int scans = between(5, 30);
    for (int i = 0; i < scans && !QFile::exists(stop); ++i) {
      sleepFor(uniform(o.scanMin, o.scanMax));
      sale.enter(bench::goodsBarcode(between(0, goods - 1)));
    }
    if (!sale.hasSale()) continue;
    sleepFor(uniform(o.payMin, o.payMax));
    if (!sale.mayCheckout()) continue;
    Payment p;
    p.yingshou = sale.sumYsxj();
    p.shishou = sale.sumSjxj();
    p.shoukuan = p.shishou;
    if (!sale.acceptPayment(p) || !sale.post(p)) ++prompt.errors;
  }
  return prompt.errors ? 1 : 0;
}

// ---- the chain ---------------------------------------------------------------------------

struct Shop {
  QString code, ckid;
  ConnectionSettings settings;
  std::unique_ptr<Db> db;
};

QString warehouseOf(int i) { return QStringLiteral("W%1").arg(i + 1); }

// The head office's catalogue and card types; the shops' warehouses and stock of every goods.
void buildChain(test::PgClusters& clusters, const Options& o, ConnectionSettings& hoSettings,
                std::unique_ptr<Db>& ho, std::vector<Shop>& shops) {
  QElapsedTimer t;
  t.start();
  hoSettings = clusters.createDatabase(0, QStringLiteral("ho"));
  ho = Db::open(hoSettings, QStringLiteral("ho"));
  schema::createSchema(*ho, password::hash(QStringLiteral("123456")));
  bench::CatalogueSize size;
  size.goods = o.goods;
  size.extraBarcodes = o.goods / 4;
  size.purchaseLines = 0;
  bench::fillCatalogue(*ho, size);
  chain::initHeadOffice(*ho, [](const QString&) {});
  std::printf("head office: %d goods, %d extra barcodes in %.1f s\n", o.goods, o.goods / 4, seconds(t));
  for (int i = 0; i < kShops; ++i) {
    t.restart();
    Shop s;
    s.code = QStringLiteral("S%1").arg(i + 1);
    s.ckid = warehouseOf(i);
    s.settings = clusters.createDatabase(i + 1, QStringLiteral("shop"));
    s.db = Db::open(s.settings, s.code);
    schema::createSchema(*s.db, password::hash(QStringLiteral("123456")));
    s.db->exec(QStringLiteral("INSERT INTO ckzl (ckid, ckname) VALUES (:c, :c)"), {{"c", s.ckid}});
    chain::addShop(*s.db, *ho, s.code, s.settings, hoSettings, [](const QString&) {});
    Db& db = *s.db;
    if (!waitFor([&] { return db.scalar(QStringLiteral("SELECT count(*) FROM spzl")).toInt() == o.goods; }, 600))
      throw DbError(QStringLiteral("the catalogue did not reach shop %1").arg(s.code));
    db.exec(QStringLiteral("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) SELECT bm, :c, 1000, jj, 1000 * jj FROM spzl"),
            {{"c", s.ckid}});
    // The shop as after a day of its life: the copied catalogue and its stock vacuumed, so that
    // the WAL held in an outage is the tills', not the first vacuum's.
    db.exec(QStringLiteral("VACUUM (FREEZE, ANALYZE)"));
    db.exec(QStringLiteral("CHECKPOINT"));
    std::printf("shop %s joined, catalogue copied down, stock of every goods in %.1f s\n", qPrintable(s.code),
                seconds(t));
    shops.push_back(std::move(s));
  }
  ho->exec(QStringLiteral("ANALYZE"));
}

// A price changed at the head office, until every shop reads it: the time per change (the
// last shop's), `count` changes one after the other.
QList<double> priceChanges(Db& ho, std::vector<Shop>& shops, int count, int goods, int seed) {
  QList<double> out;
  std::mt19937 rng(seed);
  for (int i = 0; i < count; ++i) {
    const QString bm = QString::number(100000 + std::uniform_int_distribution<int>(0, goods - 1)(rng));
    const double price = 100 + seed * 1000 + i;  // a price no goods had before
    QElapsedTimer t;
    t.start();
    ho.exec(QStringLiteral("UPDATE spzl SET sj = :p WHERE bm = :bm"), {{"p", price}, {"bm", bm}});
    for (Shop& s : shops)
      if (!waitFor([&] {
            return s.db->scalar(QStringLiteral("SELECT sj FROM spzl WHERE bm = :bm"), {{"bm", bm}}).toDouble() ==
                   price;
          },
                   120))
        throw DbError(QStringLiteral("a price change did not reach shop %1").arg(s.code));
    out << seconds(t);
  }
  return out;
}

// A row of the shop written now, until the head office has it: a movement log row of its own.
double probe(Shop& s, Db& ho, int n) {
  const QString dh = QStringLiteral("probe-%1-%2").arg(s.code).arg(n);
  QElapsedTimer t;
  t.start();
  s.db->exec(QStringLiteral("INSERT INTO spjcjl (bm, sl, rq, bz, dh) VALUES ('probe', 0, :rq, 'probe', :dh)"),
             {{"rq", QDateTime::currentDateTime()}, {"dh", dh}});
  if (!waitFor([&] { return ho.first(QStringLiteral("SELECT 1 FROM spjcjl WHERE dh = :dh"), {{"dh", dh}}).has_value(); },
               900))
    throw DbError(QStringLiteral("a row of shop %1 did not reach the head office").arg(s.code));
  return seconds(t);
}

// 5,000 paid sales of ten lines on `date` in the shop's open tables, then its daily closing;
// the closing's time and the time until the head office has every sale and line.
void dailyClosing(Db& ho, Shop& s, const Options& o) {
  const QDate date(2026, 12, 1);
  Db& db = *s.db;
  {
    Transaction tx(db);
    db.exec(QStringLiteral(
                "INSERT INTO SaleMaster_temp (dh, xsdate, xstime, syyid, ckid, js, yingshou, shishou, youhui, "
                "shoukuan, zhaohui, upload) SELECT '20261201' || '19' || lpad(i::text, 6, '0'), :d, :d, '1001', "
                ":ck, 1, 60, 60, 0, 100, 40, 1 FROM generate_series(0, :n - 1) i"),
            {{"d", QDateTime(date, QTime(0, 0))}, {"ck", s.ckid}, {"n", o.sales}});
    db.exec(QStringLiteral(
                "INSERT INTO SaleDetail_temp (dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj, zkl, upload) "
                "SELECT m.dh, (100000 + (substr(m.dh, 11)::int * 7 + l * 7919) % :g)::text, 1, 2, 6, 6, 6, 6, 1, 1 "
                "FROM SaleMaster_temp m, generate_series(0, 9) l WHERE m.xsdate = :d"),
            {{"d", QDateTime(date, QTime(0, 0))}, {"g", o.goods}});
    tx.commit();
  }
  db.exec(QStringLiteral("ANALYZE"));
  FixedClock clock(QDateTime(date.addDays(1), QTime(22, 0)));
  Session session(clock);
  session.con1 = Db::open(s.settings, QStringLiteral("closing"));
  session.CurrentUserId = QStringLiteral("ADMIN");
  session.MachineNo = QStringLiteral("19");
  QuietPrompt prompt;
  DailyClosing rj(session, prompt);
  QElapsedTimer t;
  t.start();
  const int moved = rj.close(date);
  const double closing = seconds(t);
  const auto arrived = [&] {
    return ho.scalar(QStringLiteral("SELECT count(*) FROM SaleDetail WHERE dh LIKE '2026120119%'")).toInt() ==
           o.sales * 10;
  };
  if (!waitFor(arrived, 600)) throw DbError(QStringLiteral("the closed sales did not all reach the head office"));
  const double total = seconds(t);
  std::printf("daily closing at shop %s: %d sales, %d lines moved in %.2f s; all at the head office %.2f s after "
              "its commit (%.2f s from the closing's start; goal < 30 s)\n",
              qPrintable(s.code), moved, o.sales * 10, closing, total - closing, total);
}

qint64 walHeld(Shop& s) {
  return s.db->scalar(QStringLiteral("SELECT pg_wal_lsn_diff(pg_current_wal_lsn(), restart_lsn)::bigint FROM "
                                     "pg_replication_slots WHERE slot_name = :n"),
                      {{"n", QStringLiteral("kelvo_up_") + s.code.toLower()}})
      .toLongLong();
}

int run(const Options& o) {
  std::printf("servers: 1 head office and %d shops on this machine (%d cores, load average %s), fsync and "
              "synchronous_commit off\n",
              kShops, int(sysconf(_SC_NPROCESSORS_ONLN)),
              qPrintable([] {
                QFile f(QStringLiteral("/proc/loadavg"));
                return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QString();
              }()));
  test::PgClusters clusters(kShops + 1, QStringLiteral("-c shared_buffers=64MB -c max_connections=60 "
                                                       "-c max_wal_size=1GB"));
  if (!clusters.ok()) {
    std::fprintf(stderr, "servers not started: %s\n", qPrintable(clusters.why()));
    return 2;
  }
  ConnectionSettings hoSettings;
  std::unique_ptr<Db> ho;
  std::vector<Shop> shops;
  buildChain(clusters, o, hoSettings, ho, shops);

  std::printf("price change at the head office until every shop's till reads it, idle: %s (goal p99 < 5 s)\n",
              qPrintable(spread(priceChanges(*ho, shops, o.changes, o.goods, 1))));
  dailyClosing(*ho, shops[0], o);

  // Tills at every shop until the stop file is there.
  QTemporaryDir dir;
  const QString stop = dir.filePath(QStringLiteral("stop"));
  QList<pid_t> tills;
  for (int i = 0; i < int(shops.size()); ++i)
    for (int k = 0; k < o.tills; ++k)
      tills << bench::spawnSelf({QStringLiteral("kelvo_bench_chain"), QStringLiteral("--worker=till"),
                      QStringLiteral("--conn=") + chain::conninfo(shops[i].settings, false),
                      QStringLiteral("--machine=%1%2").arg(i + 1).arg(k + 1),
                      QStringLiteral("--ckid=") + shops[i].ckid, QStringLiteral("--stop=") + stop,
                      QStringLiteral("--goods=%1").arg(o.goods), QStringLiteral("--seed=%1").arg(i * 100 + k),
                      QStringLiteral("--scan=%1-%2").arg(o.scanMin).arg(o.scanMax),
                      QStringLiteral("--pay=%1-%2").arg(o.payMin).arg(o.payMax)});
  std::printf("till load: %d tills at each shop, a scan every %.1f-%.1f s, payment %.1f-%.1f s\n", o.tills,
              o.scanMin, o.scanMax, o.payMin, o.payMax);
  auto salesAt = [&](Db& db) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM SaleMaster_temp WHERE js = 1")).toLongLong();
  };
  QList<qint64> before;
  for (Shop& s : shops) before << salesAt(*s.db);

  // The lag of each shop's rows, and price changes, while the tills sell.
  QList<double> lag, prices;
  QElapsedTimer phase;
  phase.start();
  int n = 0;
  while (seconds(phase) < o.load) {
    QElapsedTimer round;
    round.start();
    for (Shop& s : shops) lag << probe(s, *ho, n);
    prices << priceChanges(*ho, shops, 1, o.goods, 2 + n);
    ++n;
    QThread::msleep(qMax<qint64>(0, 1000 - round.elapsed()));
  }
  qint64 sold = 0;
  for (int i = 0; i < int(shops.size()); ++i) sold += salesAt(*shops[i].db) - before[i];
  std::printf("with till load (%lld sales paid in %d s at %d shops):\n", sold, o.load, kShops);
  std::printf("  a shop's row at the head office: %s (goal < 10 s)\n", qPrintable(spread(lag)));
  std::printf("  price change at every shop's till: %s (goal p99 < 5 s)\n", qPrintable(spread(prices)));

  // One shop cut off while its tills sell: the head office's subscription to it disabled.
  Shop& cut = shops.back();
  const QString up = QStringLiteral("kelvo_up_") + cut.code.toLower();
  const qint64 held0 = walHeld(cut), sold0 = salesAt(*cut.db);
  ho->exec(QStringLiteral("ALTER SUBSCRIPTION %1 DISABLE").arg(up));
  phase.restart();
  while (seconds(phase) < o.outage) QThread::msleep(500);
  const qint64 held = walHeld(cut);
  const double hours = seconds(phase) / 3600.0;
  std::printf("shop %s cut off for %.0f s with its tills selling (%lld sales): WAL held %.1f MB (%.1f MB before), "
              "%.1f MB per hour of outage (extrapolated)\n",
              qPrintable(cut.code), seconds(phase), salesAt(*cut.db) - sold0, held / 1048576.0, held0 / 1048576.0,
              (held - held0) / 1048576.0 / hours);
  ho->exec(QStringLiteral("ALTER SUBSCRIPTION %1 ENABLE").arg(up));
  const double catchUp = probe(cut, *ho, 1000000);
  std::printf("  caught up %.2f s after the line was back (a row written then at the head office); scaled to a "
              "30-minute outage %.1f s (goal < 120 s)\n",
              catchUp, catchUp * 1800.0 / seconds(phase));

  QFile(stop).open(QIODevice::WriteOnly);
  int failed = 0;
  for (pid_t p : tills) {
    int status = 0;
    waitpid(p, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  if (failed) std::printf("  %d tills met errors (see above)\n", failed);

  // Everything the shops sold is at the head office, once: their stock, payments of closed sales and
  // movement log (a shop's machine numbers begin with its number).
  for (int i = 0; i < int(shops.size()); ++i) {
    Shop& s = shops[i];
    const Params p{{"ck", s.ckid}, {"digit", QString::number(i + 1)}, {"probe", QStringLiteral("probe-%1-%").arg(s.code)}};
    const QString figures = QStringLiteral(
        "SELECT (SELECT count(*) || '/' || COALESCE(SUM(kcsl), 0) FROM stock WHERE ckid = :ck) || ' ' || "
        "(SELECT count(*) || '/' || COALESCE(SUM(amount), 0) FROM salepay WHERE closed = 1 AND substr(dh, 9, 1) = :digit) || ' ' || "
        "(SELECT count(*) || '/' || COALESCE(SUM(sl), 0) FROM spjcjl WHERE substr(dh, 9, 1) = :digit OR dh LIKE :probe)");
    const bool same = waitFor([&] { return s.db->scalar(figures, p).toString() == ho->scalar(figures, p).toString(); }, 300);
    std::printf("shop %s: stock, payments and movement log (rows/sum) %s at the head office: %s\n", qPrintable(s.code),
                same ? "equal" : "DIFFERENT", qPrintable(s.db->scalar(figures, p).toString()));
    if (!same) ++failed;
  }
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.contains(QStringLiteral("--worker=till"))) {
    try {
      return tillWorker(args);
    } catch (const DbError& e) {
      std::fprintf(stderr, "till: %s\n", qPrintable(e.text()));
      return 3;
    }
  }
  Options o;
  for (const QString& a : args) {
    if (a.startsWith(u"--goods=")) o.goods = a.mid(8).toInt();
    else if (a.startsWith(u"--changes=")) o.changes = a.mid(10).toInt();
    else if (a.startsWith(u"--sales=")) o.sales = a.mid(8).toInt();
    else if (a.startsWith(u"--tills=")) o.tills = a.mid(8).toInt();
    else if (a.startsWith(u"--load=")) o.load = a.mid(7).toInt();
    else if (a.startsWith(u"--outage=")) o.outage = a.mid(9).toInt();
    else if (a.startsWith(u"--scan=")) range(a.mid(7), o.scanMin, o.scanMax);
    else if (a.startsWith(u"--pay=")) range(a.mid(6), o.payMin, o.payMax);
  }
  try {
    return run(o);
  } catch (const DbError& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.text()));
    return 1;
  }
}
