// How many tills one PostgreSQL server carries: N till processes, each with its own
// connection and its own sale screen logic, ring up paced sales while M back-office
// processes post purchase receipts and read the stock report. Per N: entry and checkout
// latencies, errors, server CPU; after each run a consistency check that fails the run.
//   KELVO_BENCH_PG="host=/socket/dir port=... dbname=... user=..." bin/kelvo_bench_load
//     [--tills=1,10,25,50,100] [--beyond=150,200,300] [--office=2] [--seconds=120]
//     [--scan=1.0-2.0] [--pay=3-6] [--receipt-every=30] [--goods=200000] [--keep]
// scripts/bench-load.sh starts a scratch server on this machine and runs it there.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

#include "bench/BenchData.h"
#include "bench/TillData.h"
#include "bills/BillLogic.h"
#include "bills/PurchaseReceipt.h"
#include "bills/StockQuery.h"
#include "foundation/Clock.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"
#include "frontdesk/SaleLogic.h"
#include "members/Members.h"

using namespace kelvo;

namespace {

// The number of scale goods. Their codes are 22 followed by five digits, the same form pickEntry
// builds scale labels from.
constexpr int kScaleGoods = 200;
// The size of the best-seller pool that pickGoods draws three scans in ten from.
constexpr int kHotGoods = 500;
// The number of members filled. tillWorker looks up card numbers 5000000 to 5000000 + kMembers −
// 1.
constexpr int kMembers = 20000;
// The warehouse of every till, of the purchase receipts and of the stock report's second query.
const QString kShop = QStringLiteral("02");

// Defaults of the command line. The driver passes its values on to each spawned worker through the
// arguments built in runOnce.
struct Options {
  QList<int> tills{1, 10, 25, 50, 100};
  QList<int> beyond{150, 200, 300};
  int office = 2;
  int seconds = 120;
  double scanMin = 1.0, scanMax = 2.0;
  double payMin = 3.0, payMax = 6.0;
  double receiptEvery = 30.0;
  int goods = 200000;
  bool keep = false;
};

// Milliseconds on the steady clock. The start and end times the driver hands to its worker
// processes are on this clock, so they compare across processes of this machine.
qint64 nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Returns at once when the moment has already passed.
void sleepUntil(qint64 ms) {
  const qint64 left = ms - nowMs();
  if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(left));
}

// Empty parts are skipped ("1,,10" gives 1 and 10); a part that is not a number becomes 0.
QList<int> intList(const QString& s) {
  QList<int> out;
  for (const QString& p : s.split(u',', Qt::SkipEmptyParts)) out << p.toInt();
  return out;
}

// "1.0-2.0" gives 1.0 and 2.0; a single value such as "3" sets both ends to 3.
void range(const QString& s, double& lo, double& hi) {
  const QStringList p = s.split(u'-');
  lo = p.value(0).toDouble();
  hi = p.size() > 1 ? p[1].toDouble() : lo;
}

// Traffic goes to a server of this machine only: a socket folder or a loopback address.
bool isLocal(const QString& conn) {
  const ConnectionSettings s = bench::postgresSettings(conn);
  // A host that starts with '/' is a socket folder. The postmaster lookup in main reads /proc,
  // which only works for a server on this machine.
  return s.host.startsWith(u'/') || s.host == u"localhost" || s.host == u"127.0.0.1" || s.host == u"::1";
}

// One schema per catalogue size, so --keep only reuses data of the same size; 200000 goods gives
// load_200000.
QString schemaFor(int goods) { return QStringLiteral("load_%1").arg(goods); }

// The messages a worker meets are errors, except the ones named as expected.
class CountingPrompt : public Prompt {
public:
  // `out` is the worker's result file and `who` labels its lines on stderr.
  CountingPrompt(FILE* out, QString who) : out_(out), who_(std::move(who)) {}
  // Texts that inform may show without counting as errors.
  QSet<QString> expected;
  int errors = 0;
  void inform(const QString& t, const QString&) override {
    if (!expected.contains(t)) error(t);
  }
  bool confirm(const QString& t) override {
    // Questions of a working screen (posting, deleting) are answered yes; a lost connection
    // is an error and is reconnected.
    if (t == SaleLogic::kConnectionLost) error(t);
    return true;
  }
  void dbError(const QString& t) override { error(t); }
  // Each error becomes one "X" line, with newlines flattened. The driver counts one error per X
  // line after the run, and the message also goes to stderr.
  void error(const QString& t) {
    ++errors;
    std::fprintf(out_, "X %s\n", qPrintable(QString(t).replace(u'\n', u' ')));
    std::fprintf(stderr, "%s: %s\n", qPrintable(who_), qPrintable(t));
  }

private:
  FILE* out_;
  QString who_;
};

// Filled from the command line of a spawned worker. `start` and `end` are nowMs times, and `o`
// carries the driver's options.
struct WorkerArgs {
  QString kind;  // "till" or "office"
  int number = 0;
  qint64 start = 0, end = 0;
  QString out;
  // The run number enters each worker's random seed, so every run draws new sales yet repeats for
  // the same till and run.
  int run = 0;
  Options o;
};

// uniform gives a real value from lo up to hi. between gives an integer from lo to hi, both ends
// included.
double uniform(std::mt19937& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
int between(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// A goods number: three scans in ten from the shop's best sellers, the rest from anywhere.
int pickGoods(std::mt19937& rng, int goods) {
  // The 500 hot indexes are spread over the catalogue by a product and remainder. With 200,000
  // goods, hot index 3 gives goods 23,757.
  if (between(rng, 0, 9) < 3) return int((qint64(between(rng, 0, kHotGoods - 1)) * 7919) % goods);
  return between(rng, 0, goods - 1);
}

// What a cashier scans: a barcode mostly, an extra barcode, a typed code, or a label of the
// scale (seven-character goods code, amount in yuan and tenths, two more digits).
QString pickEntry(std::mt19937& rng, int goods) {
  // kind 0–4 gives a scale label (5%), 5–19 an extra barcode (15%), 20–39 a typed code (20%), and
  // the rest a main barcode (60%).
  const int kind = between(rng, 0, 99);
  if (kind < 5) {
    const int j = between(rng, 0, kScaleGoods - 1);
    // Scale goods j = 7, amount 12 and digit 3 give 22 00007 012 3 05, that is 2200007012305.
    return QStringLiteral("22%1%2%3%4").arg(j, 5, 10, QLatin1Char('0')).arg(between(rng, 1, 60), 3, 10, QLatin1Char('0'))
        .arg(between(rng, 0, 9)).arg(QStringLiteral("05"));
  }
  // Extra barcodes are drawn only from the first quarter of the goods, matching the goods / 4 that
  // fillLoadDatabase creates.
  if (kind < 20) return bench::extraBarcode(between(rng, 0, goods / 4 - 1));
  const int n = pickGoods(rng, goods);
  // A typed code is the goods code 100000 + n; goods 42 is typed as 100042.
  if (kind < 40) return QString::number(100000 + n);
  return bench::goodsBarcode(n);
}

// The session is allocated on the heap and the caller owns it. If the schema cannot be opened a
// DbError is thrown, and main turns it into exit status 3.
Session* newSession(const QString& conn, const QString& schema, const QString& name, SystemClock& clock) {
  auto* s = new Session(clock);
  s->con1 = bench::openPostgres(conn, schema, name);
  if (!s->con1) throw DbError(QStringLiteral("no bench schema ") + schema);
  s->LoginDate = QDate::currentDate();
  return s;
}

// One till: sales of 5 to 30 scans, a scan every scanMin..scanMax seconds, some with a member
// card, some held and recalled later, a return line now and then, paid in cash.
int tillWorker(const WorkerArgs& a, const QString& conn) {
  // The result file gets one line per event, a tag letter first. The driver reads it only after
  // this process has exited.
  FILE* out = std::fopen(qPrintable(a.out), "w");
  if (!out) return 2;
  CountingPrompt prompt(out, QStringLiteral("till %1").arg(a.number));
  SystemClock clock;
  std::unique_ptr<Session> s(newSession(conn, schemaFor(a.o.goods), QStringLiteral("till"), clock));
  // The user id is T plus three digits (till 7 is T007). The consistency checks treat sales whose
  // syyid starts with T as the tills' own.
  s->CurrentUserId = QStringLiteral("T%1").arg(a.number, 3, 10, QLatin1Char('0'));
  s->CurrentUserName = s->CurrentUserId;
  s->MachineNo = QStringLiteral("%1").arg(a.number, 3, 10, QLatin1Char('0'));
  s->TillWarehouseId = kShop;
  s->IsOnline = true;
  SaleLogic sale(*s, prompt);
  MemberLogic members(*s, prompt);
  // The seed mixes the till number and the run number.
  std::mt19937 rng(a.number * 7919u + a.run * 104729u + 17u);
  // Holds the line count of each held sale, so that a recalled sale's P line reports every line it
  // has.
  QHash<QString, int> linesOf;  // sales held in this run and the lines each had
  QStringList held;

  // Writes "<tag> <milliseconds>" for the call and returns its result. Dividing the tick
  // difference by 1e6 gives milliseconds when the steady clock ticks in nanoseconds.
  auto timed = [&](char tag, auto&& f) {
    const qint64 t0 = std::chrono::steady_clock::now().time_since_epoch().count();
    auto r = f();
    const qint64 t1 = std::chrono::steady_clock::now().time_since_epoch().count();
    std::fprintf(out, "%c %.3f\n", tag, (t1 - t0) / 1e6);
    return r;
  };
  // Pays the exact amount due in cash. If checkout is not allowed or the payment is refused, the
  // sale is left without a line. The P line's total, written with four decimals, is later compared
  // with the sum of the sale's lines.
  auto checkout = [&](int lines) {
    if (!sale.mayCheckout()) return;
    Payment p;
    p.yingshou = sale.sumYsxj();
    p.shishou = sale.sumSjxj();
    p.shoukuan = p.shishou;
    if (!sale.acceptPayment(p)) return;
    // The sale number is read before post, which may move the screen on to another sale.
    const QString dh = sale.dh();
    const bool ok = timed('C', [&] { return sale.post(p); });
    // A post that reports success but with foundPaid set is still counted as a failed checkout.
    if (!ok || sale.foundPaid()) {
      prompt.error(QStringLiteral("checkout of %1 failed").arg(dh));
      return;
    }
    std::fprintf(out, "P %s %d %s\n", qPrintable(dh), lines, qPrintable(p.shishou.toString(4)));
  };

  // All workers wait for the common start the driver chose.
  sleepUntil(a.start);
  // Tills do not start in step.
  std::this_thread::sleep_for(std::chrono::milliseconds(between(rng, 0, int(a.o.scanMax * 1000))));
  while (nowMs() < a.end) {
    int lines = 0;
    // When sales are held, half of the sales begin by recalling the oldest one; listing the held
    // sales and recalling are both timed as R.
    if (!held.isEmpty() && between(rng, 0, 1) == 0) {
      const QString dh = held.takeFirst();
      HeldSale h;
      for (const HeldSale& x : timed('R', [&] { return sale.heldSales(); }))
        if (x.dh == dh) h = x;
      // A held sale that cannot be found or recalled is an error, and the loop starts a new sale.
      if (h.dh.isEmpty() || !timed('R', [&] { return sale.recall(h); })) {
        prompt.error(QStringLiteral("held sale %1 not found").arg(dh));
        continue;
      }
      lines = linesOf.take(dh);
    } else if (between(rng, 0, 99) < 15) {
      const QString vipid = QString::number(5000000 + between(rng, 0, kMembers - 1));
      const auto card = timed('K', [&] {
        const RowSet rows = members.findAtTill(vipid);
        return members.choose(rows, 0);
      });
      if (card) {
        SaleCard c;
        c.vipid = card->vipid;
        c.vipname = card->vipname;
        // Only card types 1 to 3 map to a card kind; any other type gives a sale without card
        // kind.
        c.kind = card->type >= 1 && card->type <= 3 ? SaleCard::Kind(card->type) : SaleCard::None;
        c.zkl = Money::fromDouble(card->zkl);
        c.earnsPoints = card->jf;
        sale.chooseCard(c);
      }
    }
    const int scans = between(rng, 5, 30);
    for (int i = 0; i < scans; ++i) {
      // The pause comes before each scan, as a cashier's pace. A sale stops scanning once the
      // run's end has passed.
      std::this_thread::sleep_for(std::chrono::milliseconds(int(uniform(rng, a.o.scanMin, a.o.scanMax) * 1000)));
      if (nowMs() >= a.end) break;
      // 3% of scans are returns. If the return password is refused, the scan is skipped.
      if (between(rng, 0, 99) < 3) {
        // A customer brings one back: the return password, then a quantity of -1.
        if (!sale.unlockReturn(QStringLiteral("888888"))) continue;
        sale.setQuantity(Money::fromUnits(-Money::kScale));
      }
      const QString code = pickEntry(rng, a.o.goods);
      const auto r = timed('E', [&] { return sale.enter(code); });
      // Only lines actually added count toward the line count the checks compare later; any other
      // result is an error.
      if (r == SaleLogic::EntryResult::Added) ++lines;
      else prompt.error(QStringLiteral("entry of %1 refused").arg(code));
    }
    // A sale with no line (every entry refused, or the end reached first) is neither held nor
    // paid.
    if (!sale.hasSale()) continue;
    // 6% of sales are held, at most three at a time, and only while the run lasts. Held sales are
    // recorded with their line counts.
    if (nowMs() < a.end && held.size() < 3 && between(rng, 0, 99) < 6) {
      const QString dh = sale.dh();
      if (timed('H', [&] { return sale.hold(); })) {
        held << dh;
        linesOf.insert(dh, lines);
      }
      continue;
    }
    // No payment pause after the end, so the last sale is checked out at once.
    if (nowMs() < a.end)
      std::this_thread::sleep_for(std::chrono::milliseconds(int(uniform(rng, a.o.payMin, a.o.payMax) * 1000)));
    checkout(lines);
  }
  // Sales still held at the end become D lines. The checks expect each of them to stay held with
  // the same number of lines.
  for (const QString& dh : held) std::fprintf(out, "D %s %d\n", qPrintable(dh), linesOf.value(dh));
  std::fclose(out);
  // A non-zero exit marks the worker as failed in runOnce.
  return prompt.errors ? 1 : 0;
}

// One back-office clerk: a purchase receipt of 100 to 1,000 lines now and then, posted with
// "生效", and the stock report's first screens between them.
int officeWorker(const WorkerArgs& a, const QString& conn) {
  FILE* out = std::fopen(qPrintable(a.out), "w");
  if (!out) return 2;
  CountingPrompt prompt(out, QStringLiteral("office %1").arg(a.number));
  // The message shown after each posting is expected and is not counted.
  prompt.expected << purchaseReceipt().texts.posted;
  SystemClock clock;
  std::unique_ptr<Session> s(newSession(conn, schemaFor(a.o.goods), QStringLiteral("office"), clock));
  s->CurrentUserId = QStringLiteral("ADMIN");
  s->CurrentUserName = QStringLiteral("ADMIN");
  s->MachineNo = QStringLiteral("B%1").arg(a.number);
  std::mt19937 rng(a.number * 31u + a.run * 1009u + 5u);
  auto ms = [](QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; };

  sleepUntil(a.start);
  // Office workers also start at staggered times, within one receipt interval.
  std::this_thread::sleep_for(std::chrono::milliseconds(between(rng, 0, int(a.o.receiptEvery * 1000))));
  while (nowMs() < a.end) {
    // A new bill for each receipt; if no new bill can be opened, this worker stops.
    BillLogic bill(purchaseReceipt(), *s, prompt);
    if (!bill.newBill()) break;
    bill.setWarehouse({kShop, QString()});
    // Vendor BV is created in fillLoadDatabase.
    bill.setPartner({QStringLiteral("BV"), QString()});
    const int lines = between(rng, 100, 1000);
    const int first = between(rng, 0, a.o.goods - 1);
    {
      // The lines as the window writes them, entered faster than a clerk would.
      Transaction tx(s->db());
      Prepared ins(s->db(), purchaseReceipt().lineInsert);
      for (int i = 0; i < lines; ++i) {
        const int n = int((first + qint64(i) * 97) % a.o.goods);
        ins.run({{"dh", bill.header().dh}, {"bm", QString::number(100000 + n)}, {"jj", 3}, {"sl", between(rng, 1, 48)},
                 {"sj", 4}, {"xj", 15}, {"ckid", kShop}});
      }
      tx.commit();
    }
    // The bill reloads its lines, which were written behind its back, before posting.
    bill.reloadLines();
    QElapsedTimer t;
    t.start();
    const bool posted = bill.post();
    // The posting time is recorded every time; the G line, checked later against the movement log,
    // only when posting succeeded.
    std::fprintf(out, "B %.3f %d\n", ms(t), lines);
    if (posted) std::fprintf(out, "G %s %d\n", qPrintable(bill.header().dh), lines);
    else prompt.error(QStringLiteral("posting of %1 failed").arg(bill.header().dh));
    // The stock report: its first screen over all warehouses, then the shop's.
    StockReport report(s->db(), prompt);
    // The first query covers all warehouses, the second only the shop. Each times two screens of
    // 200 rows.
    for (const StockFind& f : {StockFind{}, StockFind{kShop, 0, QStringLiteral("="), QString()}}) {
      t.restart();
      if (!report.find(f, 200)) prompt.error(QStringLiteral("stock report refused"));
      report.fetchMore(200);
      std::fprintf(out, "Q %.3f\n", ms(t));
      report.close();
    }
    // The pause is 0.5 to 1.5 receipt intervals, cut off at the run's end.
    const qint64 pause = qint64(uniform(rng, 0.5, 1.5) * a.o.receiptEvery * 1000);
    sleepUntil(std::min(nowMs() + pause, a.end));
  }
  std::fclose(out);
  return prompt.errors ? 1 : 0;
}

// ---- the driver ----------------------------------------------------------------------

// The catalogue, scale goods, members with their card kinds, stock in the store room and
// the shop, and an opening movement row for every stock row so that stock equals the log.
void fillLoadDatabase(Db& db, int goods) {
  bench::CatalogueSize size;
  size.goods = goods;
  // A quarter of the goods get an extra barcode, the range pickEntry draws extra barcodes from.
  size.extraBarcodes = goods / 4;
  size.purchaseLines = 0;
  bench::fillCatalogue(db, size);
  Transaction tx(db);
  for (int j = 0; j < kScaleGoods; ++j) {
    // The scale goods have code and barcode 2200000 to 2200199, as read from the labels pickEntry
    // builds.
    const QString bm = QStringLiteral("22%1").arg(j, 5, 10, QLatin1Char('0'));
    db.exec(QStringLiteral("INSERT INTO spzl (bm, tm, pm, py, dw, jj, sj, hyj, lbid, stoped, nokc, sz, db) "
                           "VALUES (:bm, :tm, :pm, 'CZ', 'kg', :jj, :sj, :hyj, '0101', 0, 0, 1, 0)"),
            {{"bm", bm}, {"tm", bm}, {"pm", QStringLiteral("散装%1").arg(j)}, {"jj", 5 + j % 40}, {"sj", 8 + j % 40},
             {"hyj", 7.5 + j % 40}});
  }
  db.exec(QStringLiteral("INSERT INTO vendor (vid, vname) VALUES ('BV', 'bench')"));
  // The card kinds are type 1 with factor 1 and points, and type 2 with factor 0.9 and no points.
  db.exec(QStringLiteral("INSERT INTO yhktype (yhktypeid, yhktypename, type, zkl, jf) VALUES "
                         "('01', 'member price', 1, 1, 1), ('02', 'discount', 2, 0.9, 0)"));
  tx.commit();
  bench::fillMembers(db, kMembers);
  // Even card numbers get kind 01, odd ones 02.
  db.exec(QStringLiteral("UPDATE vip SET yhktypeid = CASE WHEN CAST(vipid AS integer) % 2 = 0 THEN '01' ELSE '02' END"));
  bench::fillWarehouseStock(db, 2);
  // One opening movement row per stock row, with number OPEN. Before any sale the log sums to the
  // stock, which the stock-versus-log check relies on.
  db.exec(QStringLiteral("INSERT INTO spjcjl (bm, sl, rq, bz, dh) SELECT bm, kcsl, :rq, :bz, 'OPEN' FROM stock"),
          {{"rq", QDateTime::currentDateTime()}, {"bz", QStringLiteral("期初")}});
  // The record tables are created last. Their presence tells loadDatabase under --keep that a fill
  // has finished.
  db.exec(QStringLiteral("CREATE TABLE bench_paid (run integer, dh text, lines integer, total numeric(18,4))"));
  db.exec(QStringLiteral("CREATE TABLE bench_held (run integer, dh text, lines integer)"));
  db.exec(QStringLiteral("CREATE TABLE bench_receipts (run integer, dh text, lines integer)"));
  db.exec(QStringLiteral("ANALYZE"));
}

std::unique_ptr<Db> loadDatabase(const QString& conn, const Options& o) {
  const QString schema = schemaFor(o.goods);
  // With --keep, an existing schema is used only if bench_receipts is there; otherwise the schema
  // is filled anew.
  if (o.keep) {
    auto db = bench::openPostgres(conn, schema, QStringLiteral("driver"));
    if (db && db->first(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = :s AND "
                                       "table_name = 'bench_receipts'"),
                        {{"s", schema}})) {
      std::printf("data kept from an earlier run (schema %s)\n", qPrintable(schema));
      return db;
    }
  }
  QElapsedTimer t;
  t.start();
  {
    // The filling connection is closed at the end of this block, before the driver's own
    // connection opens.
    auto db = bench::freshPostgres(conn, schema);
    fillLoadDatabase(*db, o.goods);
  }
  std::printf("data: %d goods, %d extra barcodes, %d scale goods, %d members, stock in 2 warehouses in %.1f s\n",
              o.goods, o.goods / 4, kScaleGoods, kMembers, t.elapsed() / 1000.0);
  return bench::openPostgres(conn, schema, QStringLiteral("driver"));
}

// CPU ticks of the server: the postmaster with its reaped children, and the live backends.
qint64 serverTicks(qint64 postmaster) {
  // Reads /proc/<pid>/stat from the field after the last ')' on, because the command name may hold
  // spaces or parentheses. Entry 0 is then field 3.
  auto fields = [](qint64 pid) -> QStringList {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString s = QString::fromLatin1(f.readAll());
    return s.mid(s.lastIndexOf(u')') + 2).split(u' ');  // from field 3 (state) on
  };
  qint64 sum = 0;
  const QStringList pm = fields(postmaster);
  // Entries 11–14 are utime, stime, cutime and cstime; the last two carry the backends that have
  // already exited.
  if (pm.size() > 14) sum += pm[11].toLongLong() + pm[12].toLongLong() + pm[13].toLongLong() + pm[14].toLongLong();
  for (const QString& e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool ok = false;
    const qint64 pid = e.toLongLong(&ok);
    if (!ok || pid == postmaster) continue;
    const QStringList f = fields(pid);
    // A live backend is a process whose parent (entry 1) is the postmaster; only its utime and
    // stime are added.
    if (f.size() > 12 && f[1].toLongLong() == postmaster) sum += f[11].toLongLong() + f[12].toLongLong();
  }
  return sum;
}

// Counts only children already waited for, so runOnce reads it again after its waitpid loop.
double childCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The first three fields: the 1-, 5- and 15-minute load averages.
QString loadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

// Millisecond samples per event tag from all workers' files, and counts taken from the files and
// from the checks.
struct RunResult {
  int tills = 0;
  QList<double> entry, checkout, card, hold, receipt, stock;
  int errors = 0, failedWorkers = 0;
  int paid = 0, heldLeft = 0, receipts = 0, receiptLines = 0;
  double seconds = 0, serverCpu = 0, clientCpu = 0;
  QString load;
  QStringList inconsistencies;
  // Sampled from pg_stat_activity twice a second: sessions waiting on a lock, and the oldest
  // transaction left open while its session waits for its program (a lock held across think time).
  int lockWaitSamples = 0, samples = 0, maxLockWaiters = 0;
  double maxIdleInTransaction = 0;
  QStringList topStatements;
};

// Takes a copy, sorts it and picks index size × p / 100 capped at the last. For 10 values, p50 is
// v[5], and p100 is capped to v[9], the maximum. An empty list gives 0.
double pct(QList<double> v, int p) {
  if (v.isEmpty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min<qsizetype>(v.size() - 1, v.size() * p / 100)];
}

// Rows added in batches, every value bound.
void insertRows(Db& db, const QString& head, int columns, const QList<QVariantList>& rows) {
  for (int at = 0; at < rows.size(); at += 200) {
    QStringList groups;
    Params p;
    for (int r = at; r < std::min<qsizetype>(rows.size(), at + 200); ++r) {
      QStringList names;
      for (int c = 0; c < columns; ++c) {
        const QString n = QStringLiteral("p%1_%2").arg(r - at).arg(c);
        names << u':' + n;
        p << qMakePair(n, rows[r][c]);
      }
      groups << u'(' + names.join(u',') + u')';
    }
    db.exec(head + QStringLiteral(" VALUES ") + groups.join(u','), p);
  }
}

// Every paid sale has its lines, its movement rows and its stock effect exactly once; stock
// equals the movement log per goods; no held sale is lost; no sale number was given twice.
QStringList consistency(Db& db, int run, const QStringList& duplicates) {
  QStringList bad;
  for (const QString& dh : duplicates) bad << QStringLiteral("sale number %1 given twice").arg(dh);
  auto count = [&](const QString& what, const QString& sql, const Params& p) {
    const int n = db.scalar(sql, p).toInt();
    if (n != 0) bad << QStringLiteral("%1: %2").arg(what).arg(n);
  };
  // A paid sale must exist with js = 1, have as many lines as the till wrote and the same total.
  // run is bound twice under separate names.
  count(QStringLiteral("paid sales missing, not paid, or with other lines or total"),
        QStringLiteral("SELECT COUNT(*) FROM bench_paid e LEFT JOIN SaleMaster_temp m ON m.dh = e.dh "
                       "LEFT JOIN (SELECT d.dh, COUNT(*) AS n, SUM(d.sjxj) AS t FROM SaleDetail_temp d "
                       " JOIN bench_paid x ON x.dh = d.dh AND x.run = :run1 GROUP BY d.dh) d ON d.dh = e.dh "
                       "WHERE e.run = :run2 AND (m.dh IS NULL OR m.js <> 1 OR d.n IS NULL OR d.n <> e.lines OR d.t <> e.total)"),
        {{"run1", run}, {"run2", run}});
  // For goods that keep stock, each sale and goods pair must have exactly one movement row of the
  // opposite quantity. The full join catches rows missing on either side.
  count(QStringLiteral("paid sales whose movement rows are missing, doubled or wrong (sale, goods)"),
        QStringLiteral("WITH e AS (SELECT d.dh, d.bm, SUM(d.sl) AS q FROM SaleDetail_temp d "
                       " JOIN bench_paid p ON p.dh = d.dh AND p.run = :run1 JOIN spzl s ON s.bm = d.bm "
                       " WHERE COALESCE(s.nokc, 0) = 0 GROUP BY d.dh, d.bm), "
                       "m AS (SELECT j.dh, j.bm, COUNT(*) AS n, SUM(j.sl) AS q FROM spjcjl j "
                       " JOIN bench_paid p ON p.dh = j.dh AND p.run = :run2 GROUP BY j.dh, j.bm) "
                       "SELECT COUNT(*) FROM e FULL OUTER JOIN m ON m.dh = e.dh AND m.bm = e.bm "
                       "WHERE e.dh IS NULL OR m.dh IS NULL OR m.n <> 1 OR m.q <> -e.q"),
        {{"run1", run}, {"run2", run}});
  // Unlike the checks above, this looks at every sale, not one run: no unpaid sale may have moved
  // stock.
  count(QStringLiteral("movement rows of sales not paid"),
        QStringLiteral("SELECT COUNT(*) FROM spjcjl j JOIN SaleMaster_temp m ON m.dh = j.dh WHERE COALESCE(m.js, 0) <> 1"),
        {});
  // Sales by T users that are paid but were never reported by a till.
  count(QStringLiteral("paid sales of the tills the bench did not pay"),
        QStringLiteral("SELECT COUNT(*) FROM SaleMaster_temp m WHERE m.js = 1 AND m.syyid LIKE 'T%' "
                       "AND NOT EXISTS (SELECT 1 FROM bench_paid p WHERE p.dh = m.dh)"),
        {});
  // Each recorded receipt must be posted (inure = 1) and have one movement row with the receipt's
  // text per line.
  count(QStringLiteral("receipts not posted, or their movement rows missing or doubled"),
        QStringLiteral("SELECT COUNT(*) FROM bench_receipts r LEFT JOIN cgjhzd h ON h.dh = r.dh "
                       "LEFT JOIN (SELECT j.dh, COUNT(*) AS n FROM spjcjl j JOIN bench_receipts x ON x.dh = j.dh "
                       " AND x.run = :run1 WHERE j.bz = :bz GROUP BY j.dh) j ON j.dh = r.dh "
                       "WHERE r.run = :run2 AND (h.inure IS NULL OR h.inure <> 1 OR j.n IS NULL OR j.n <> r.lines)"),
        {{"run1", run}, {"run2", run}, {"bz", QStringLiteral("采购进货")}});
  // Stock summed over warehouses must equal the movement log per goods, over all runs.
  count(QStringLiteral("goods whose stock differs from the movement log"),
        QStringLiteral("SELECT COUNT(*) FROM (SELECT bm, SUM(kcsl) AS q FROM stock GROUP BY bm) s "
                       "FULL OUTER JOIN (SELECT bm, SUM(sl) AS q FROM spjcjl GROUP BY bm) j ON j.bm = s.bm "
                       "WHERE COALESCE(s.q, 0) <> COALESCE(j.q, 0)"),
        {});
  // Held sales of every run must still exist with js = 2 and the same line count.
  count(QStringLiteral("held sales lost or changed"),
        QStringLiteral("SELECT COUNT(*) FROM bench_held h LEFT JOIN SaleMaster_temp m ON m.dh = h.dh "
                       "LEFT JOIN (SELECT dh, COUNT(*) AS n FROM SaleDetail_temp GROUP BY dh) d ON d.dh = h.dh "
                       "WHERE m.dh IS NULL OR m.js <> 2 OR COALESCE(d.n, 0) <> h.lines"),
        {});
  count(QStringLiteral("sales of the tills left open"),
        QStringLiteral("SELECT COUNT(*) FROM SaleMaster_temp WHERE COALESCE(js, 0) = 0 AND syyid LIKE 'T%'"), {});
  return bad;
}

RunResult runOnce(Db& db, const QString& conn, const Options& o, int run, int tills, qint64 postmaster,
                  QSet<QString>& allPaid) {
  RunResult res;
  res.tills = tills;
  QTemporaryDir dir;
  // Room for every worker to start, connect and prepare before the clock starts.
  const qint64 start = nowMs() + 3000 + tills * 60, end = start + o.seconds * 1000;
  const double cpu0 = childCpuSeconds();
  QList<pid_t> pids;
  QStringList files;
  // Arguments for a spawned copy of this program. The first entry is the program's name, which
  // parse skips.
  auto common = [&](const QString& kind, int n, const QString& file) {
    return QStringList{QStringLiteral("kelvo_bench_load"), QStringLiteral("--worker=") + kind,
                       QStringLiteral("--number=%1").arg(n), QStringLiteral("--start=%1").arg(start),
                       QStringLiteral("--end=%1").arg(end), QStringLiteral("--out=") + file,
                       QStringLiteral("--run=%1").arg(run), QStringLiteral("--goods=%1").arg(o.goods),
                       QStringLiteral("--scan=%1-%2").arg(o.scanMin).arg(o.scanMax),
                       QStringLiteral("--pay=%1-%2").arg(o.payMin).arg(o.payMax),
                       QStringLiteral("--receipt-every=%1").arg(o.receiptEvery)};
  };
  for (int k = 1; k <= tills; ++k) {
    files << dir.filePath(QStringLiteral("till%1").arg(k));
    pids << bench::spawnSelf(common(QStringLiteral("till"), k, files.last()));
  }
  for (int k = 1; k <= o.office; ++k) {
    files << dir.filePath(QStringLiteral("office%1").arg(k));
    pids << bench::spawnSelf(common(QStringLiteral("office"), k, files.last()));
  }
  // pg_stat_statements is reset at the start. If the reset fails, for instance without that
  // extension, the top statements are skipped.
  sleepUntil(start);
  const bool statements = db.execQuietly(QStringLiteral("SELECT pg_stat_statements_reset()"));
  const qint64 ticks0 = serverTicks(postmaster);
  // Samples every half second until half a second before the end. Other sessions of this database
  // waiting on a lock, and the longest idle-in-transaction time, are kept.
  while (nowMs() < end - 500) {
    sleepUntil(nowMs() + 500);
    const auto a = db.first(QStringLiteral(
        "SELECT COUNT(*) FILTER (WHERE wait_event_type = 'Lock'), COALESCE(MAX(EXTRACT(EPOCH FROM now() - "
        "state_change)) FILTER (WHERE state LIKE 'idle in transaction%'), 0) FROM pg_stat_activity "
        "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    ++res.samples;
    if (a && a->value(0).toInt() > 0) ++res.lockWaitSamples;
    if (a) res.maxLockWaiters = std::max(res.maxLockWaiters, a->value(0).toInt());
    if (a) res.maxIdleInTransaction = std::max(res.maxIdleInTransaction, a->value(1).toDouble());
  }
  sleepUntil(end);
  const qint64 ticks1 = serverTicks(postmaster);
  res.load = loadAverage();
  // A worker counts as failed if it exits with a non-zero status or does not exit normally.
  for (pid_t p : pids) {
    int status = 0;
    waitpid(p, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++res.failedWorkers;
  }
  if (statements) {
    auto q = db.exec(QStringLiteral(
        "SELECT calls, total_exec_time, mean_exec_time, regexp_replace(query, '\\s+', ' ', 'g') FROM pg_stat_statements "
        "WHERE dbid = (SELECT oid FROM pg_database WHERE datname = current_database()) "
        "ORDER BY total_exec_time DESC LIMIT 8"));
    while (q.next())
      res.topStatements << QStringLiteral("%1 calls, %2 ms in all, %3 ms each: %4")
                               .arg(q.value(0).toLongLong())
                               .arg(q.value(1).toDouble(), 0, 'f', 0)
                               .arg(q.value(2).toDouble(), 0, 'f', 2)
                               .arg(q.value(3).toString().left(110));
  }
  res.seconds = o.seconds;
  const double hz = double(sysconf(_SC_CLK_TCK));
  // Server CPU as a percentage of one core: 24,000 ticks at 100 per second over 120 s gives 200%.
  res.serverCpu = 100.0 * (ticks1 - ticks0) / hz / o.seconds;
  res.clientCpu = 100.0 * (childCpuSeconds() - cpu0) / o.seconds;

  QList<QVariantList> paid, held, receipts;
  QStringList duplicates;
  // A result file that cannot be read counts as one error.
  for (const QString& file : files) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
      ++res.errors;
      continue;
    }
    QTextStream in(&f);
    while (!in.atEnd()) {
      const QString line = in.readLine();
      const QStringList p = line.split(u' ');
      const QChar tag = line.isEmpty() ? QChar() : line[0];
      const double v = p.value(1).toDouble();
      if (tag == u'E') res.entry << v;
      else if (tag == u'C') res.checkout << v;
      else if (tag == u'K') res.card << v;
      else if (tag == u'H' || tag == u'R') res.hold << v;
      else if (tag == u'B') res.receipt << v;
      else if (tag == u'Q') res.stock << v;
      else if (tag == u'X') ++res.errors;
      else if (tag == u'P') {
        // allPaid spans all runs of this process, so a sale number paid twice in different runs is
        // caught too.
        if (allPaid.contains(p[1])) duplicates << p[1];
        allPaid.insert(p[1]);
        paid << QVariantList{run, p[1], p[2].toInt(), p[3]};
      } else if (tag == u'D') held << QVariantList{run, p[1], p[2].toInt()};
      else if (tag == u'G') {
        receipts << QVariantList{run, p[1], p[2].toInt()};
        res.receiptLines += p[2].toInt();
      }
    }
  }
  res.paid = paid.size();
  res.heldLeft = held.size();
  res.receipts = receipts.size();
  {
    // The records are written before the checks, which join them by run.
    Transaction tx(db);
    insertRows(db, QStringLiteral("INSERT INTO bench_paid (run, dh, lines, total)"), 4, paid);
    insertRows(db, QStringLiteral("INSERT INTO bench_held (run, dh, lines)"), 3, held);
    insertRows(db, QStringLiteral("INSERT INTO bench_receipts (run, dh, lines)"), 3, receipts);
    tx.commit();
  }
  res.inconsistencies = consistency(db, run, duplicates);
  // Failed workers with no X lines still make the run count as having errors.
  if (res.failedWorkers && res.errors == 0) res.errors = res.failedWorkers;
  return res;
}

// The knee is the first run with entry p99 over 10 ms or checkout p99 over 50 ms.
bool knee(const RunResult& r) { return pct(r.entry, 99) > 10.0 || pct(r.checkout, 99) > 50.0; }

void printRow(const RunResult& r) {
  std::printf("| %4d | %6lld | %6.1f | %6.1f | %5lld | %6.1f | %6.1f | %6d | %4lld | %6.0f | %6.1f | %6.1f | %4.0f%% | %4.0f%% | %s | %s |\n",
              r.tills, (long long)r.entry.size(), pct(r.entry, 50), pct(r.entry, 99), (long long)r.checkout.size(),
              pct(r.checkout, 50), pct(r.checkout, 99), r.errors, (long long)r.receipt.size(), pct(r.receipt, 50),
              pct(r.stock, 50), pct(r.card, 50), r.serverCpu, r.clientCpu, qPrintable(r.load),
              r.inconsistencies.isEmpty() ? "pass" : "FAIL");
  std::fflush(stdout);
}

void printHead() {
  std::printf("| tills | scans | entry p50 ms | entry p99 ms | sales | checkout p50 ms | checkout p99 ms | errors | "
              "receipts | receipt p50 ms | stock query p50 ms | card p50 ms | server CPU | bench CPU | load avg | check |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
}

// Arguments take the form --key=value, and a value keeps any further '='. An unknown key fails,
// and so do seconds ≤ 0, a bad scan range or fewer than 1,000 goods.
bool parse(const QStringList& args, Options& o, WorkerArgs& w) {
  for (const QString& a : args.mid(1)) {
    const QString k = a.section(u'=', 0, 0), v = a.section(u'=', 1);
    if (k == u"--tills") o.tills = intList(v);
    else if (k == u"--beyond") o.beyond = intList(v);
    else if (k == u"--office") o.office = v.toInt();
    else if (k == u"--seconds") o.seconds = v.toInt();
    else if (k == u"--scan") range(v, o.scanMin, o.scanMax);
    else if (k == u"--pay") range(v, o.payMin, o.payMax);
    else if (k == u"--receipt-every") o.receiptEvery = v.toDouble();
    else if (k == u"--goods") o.goods = v.toInt();
    else if (k == u"--keep") o.keep = true;
    else if (k == u"--worker") w.kind = v;
    else if (k == u"--number") w.number = v.toInt();
    else if (k == u"--start") w.start = v.toLongLong();
    else if (k == u"--end") w.end = v.toLongLong();
    else if (k == u"--out") w.out = v;
    else if (k == u"--run") w.run = v.toInt();
    else {
      std::fprintf(stderr, "unknown argument %s\n", qPrintable(a));
      return false;
    }
  }
  return o.seconds > 0 && o.scanMin > 0 && o.scanMax >= o.scanMin && o.goods >= 1000;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Options o;
  WorkerArgs w;
  if (!parse(app.arguments(), o, w)) return 2;
  const QString conn = qEnvironmentVariable("KELVO_BENCH_PG");
  // Both the driver and every worker refuse a server that is not on this machine.
  if (conn.isEmpty() || !isLocal(conn)) {
    std::fprintf(stderr, "KELVO_BENCH_PG must name a PostgreSQL server of this machine (socket folder or loopback)\n");
    return 2;
  }
  w.o = o;
  try {
    // A spawned worker runs its part and exits here; without --worker the process is the driver.
    if (w.kind == u"till") return tillWorker(w, conn);
    if (w.kind == u"office") return officeWorker(w, conn);
  } catch (const DbError& e) {
    std::fprintf(stderr, "%s %d: %s\n", qPrintable(w.kind), w.number, qPrintable(e.text()));
    return 3;
  }

  std::unique_ptr<Db> db;
  qint64 postmaster = 0;
  try {
    db = loadDatabase(conn, o);
    // The driver's backend is a child of the postmaster, so field 4 of its stat, the parent, gives
    // the postmaster's pid. It stays 0 if the file cannot be read.
    const qint64 backend = db->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    QFile f(QStringLiteral("/proc/%1/stat").arg(backend));
    if (f.open(QIODevice::ReadOnly)) {
      const QString s = QString::fromLatin1(f.readAll());
      postmaster = s.mid(s.lastIndexOf(u')') + 2).section(u' ', 1, 1).toLongLong();
    }
  } catch (const DbError& e) {
    std::fprintf(stderr, "setting up: %s\n", qPrintable(e.text()));
    return 2;
  }
  std::printf("%d back-office sessions, %d s per run, a scan every %.1f-%.1f s, payment %.1f-%.1f s, "
              "a receipt every ~%.0f s per session; %d cores, load average %s\n",
              o.office, o.seconds, o.scanMin, o.scanMax, o.payMin, o.payMax, o.receiptEvery,
              int(sysconf(_SC_NPROCESSORS_ONLN)), qPrintable(loadAverage()));
  printHead();
  QSet<QString> allPaid;
  // Run numbers continue from kept data, so earlier runs' records are not checked as this run's.
  int run = db->scalar(QStringLiteral("SELECT COALESCE(MAX(run), 0) FROM bench_paid")).toInt();
  bool failed = false, reached = false;
  QList<int> series = o.tills;
  for (int i = 0; i < series.size(); ++i) {
    const int n = series[i];
    RunResult r;
    try {
      r = runOnce(*db, conn, o, ++run, n, postmaster, allPaid);
    } catch (const DbError& e) {
      std::fprintf(stderr, "run with %d tills: %s\n", n, qPrintable(e.text()));
      return 1;
    }
    printRow(r);
    for (const QString& b : r.inconsistencies) std::printf("  inconsistent: %s\n", qPrintable(b));
    std::printf("  %d tills: receipts p50 %.0f ms, max %.0f ms (%d lines); stock report first screens p50 %.0f ms, max "
                "%.0f ms; hold/recall p50 %.1f ms; lock waits in %d of %d samples (at most %d sessions); "
                "longest idle in transaction %.2f s\n",
                n, pct(r.receipt, 50), pct(r.receipt, 100), r.receiptLines, pct(r.stock, 50), pct(r.stock, 100),
                pct(r.hold, 50), r.lockWaitSamples, r.samples, r.maxLockWaiters, r.maxIdleInTransaction);
    for (const QString& t : r.topStatements) std::printf("    %s\n", qPrintable(t));
    failed = failed || !r.inconsistencies.isEmpty() || r.errors > 0;
    if (knee(r) && !reached) {
      reached = true;
      std::printf("  knee: %d tills (entry p99 > 10 ms or checkout p99 > 50 ms)\n", n);
    }
    // Beyond the planned series while the knee is not reached.
    if (i == series.size() - 1 && !reached)
      for (int b : o.beyond)
        if (b > n) {
          series << b;
          break;
        }
  }
  if (!reached && !series.isEmpty()) std::printf("  no knee up to %d tills\n", series.last());
  std::printf("receipts of 100-1,000 lines (p50/max ms) and stock report first screens are listed per run above\n");
  return failed ? 1 : 0;
}
