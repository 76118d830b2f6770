// The goods entry of the till against its floor: the same statements issued straight through
// the database's own C interface (sqlite3, libpq), prepared once, on the same database, in
// alternating rounds with the till's own entry (SaleLogic on Qt SQL). Two comparisons:
//   with the flush: every line waits for the disk on both sides (the till with its relaxed
//     line commits switched off, the C side with synchronous=FULL / synchronous_commit=on);
//     the disk dominates both, so this ratio is near 1 whatever the software costs;
//   without the flush: no line waits for the disk on either side (the till as shipped: lines
//     of an open sale commit without waiting; the C side synchronous=NORMAL /
//     synchronous_commit=off): the software's own cost against the floor.
//   bin/kelvo_bench_till_baseline [goods] [closedLines] [folder]
//   (SQLite; PostgreSQL too with KELVO_BENCH_PG; databases kept as kelvo_bench_till keeps them)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/BenchData.h"
#include "bench/TillBaseline.h"
#include "bench/TillData.h"
#include "foundation/Clock.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "frontdesk/SaleLogic.h"

using namespace kelvo;

namespace {

class QuietPrompt : public Prompt {
public:
  void inform(const QString&, const QString&) override {}
  bool confirm(const QString&) override { return true; }
  void dbError(const QString& t) override { std::fprintf(stderr, "db error: %s\n", qPrintable(t)); }
};

struct Figures {
  QList<double> qt, direct;
};

void report(const char* engine, const char* what, const QList<double>& ms) {
  std::printf("%-10s   %-40s n=%-5lld median %7.3f ms   p99 %7.3f ms\n", engine, what, (long long)ms.size(),
              bench::median(ms), bench::p99(ms));
}

void compare(const char* engine, std::unique_ptr<Db> db, int goods) {
  auto direct = bench::DirectEntry::open(*db);
  if (!direct) return;
  SystemClock clock;
  Session s(clock);
  s.con1 = std::move(db);
  s.CurrentUserId = QStringLiteral("1001");
  s.MachineNo = QStringLiteral("03");
  s.TillWarehouseId = QStringLiteral("02");
  s.LoginDate = QDate::currentDate();
  s.IsOnline = true;
  QuietPrompt prompt;
  SaleLogic sale(s, prompt);
  const int extra = goods / 4;
  Figures flushed, unflushed;
  QElapsedTimer t;
  static int salesMade = 0;
  // Rounds alternate flush and no flush, and within each the till and the C side, so that
  // all four meet the same load; the first round of each warms up.
  for (int round = 0; round < 42; ++round) {
    const bool flush = round % 2 == 0;
    Figures& f = flush ? flushed : unflushed;
    const bool counted = round >= 2;
    s.db().allowRelaxedCommits(!flush);
    direct->setFlush(flush);
    QStringList codes;
    for (int i = 0; i < 30; ++i) {
      const int n = (round * 131 + i * 977) % goods;
      codes << (i % 3 == 0 ? bench::goodsBarcode(n) : i % 3 == 1 ? bench::extraBarcode(n % extra) : QString::number(100000 + n));
    }
    for (const QString& c : codes) {
      t.restart();
      sale.enter(c);
      if (counted) f.qt << t.nsecsElapsed() / 1e6;
    }
    Payment p;
    p.yingshou = sale.sumYsxj();
    p.shishou = sale.sumSjxj();
    p.shoukuan = p.shishou;
    sale.post(p);
    const std::string dh = QStringLiteral("C%1%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(++salesMade).toStdString();
    const std::string now = Db::dateTimeText(QDateTime::currentDateTime()).toStdString();
    for (int i = 0; i < codes.size(); ++i) {
      t.restart();
      direct->enter(codes[i].toStdString(), dh, i == 0, now, "3.5");
      if (counted) f.direct << t.nsecsElapsed() / 1e6;
    }
  }
  for (const auto& [name, f] : {std::pair<const char*, const Figures&>{"with the flush (every line waits for the disk):", flushed},
                                {"without the flush (no line waits for the disk):", unflushed}}) {
    std::printf("%-10s %s\n", engine, name);
    report(engine, "goods entry, SaleLogic on Qt SQL", f.qt);
    report(engine, "goods entry, same statements, C interface", f.direct);
    const bench::Ratio r = bench::ratio(f.qt, f.direct);
    std::printf("%-10s   ratio to C: medians %.2f, 99th percentiles %.2f\n", engine, r.median, r.p99);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;
  const int history = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2000000;
  QTemporaryDir temp;
  const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : temp.path();
  compare("sqlite", bench::tillDatabase(Engine::SQLite, folder, goods, history), goods);
  if (!qEnvironmentVariable("KELVO_BENCH_PG").isEmpty())
    compare("postgres", bench::tillDatabase(Engine::PostgreSQL, folder, goods, history), goods);
  return 0;
}
