// Posting wholesale shipments against a big catalogue: 200,000 goods with stock in five
// warehouses, 100 bundles of 3 to 5 goods each. Shipments of 250 to 2,000 lines, one in
// ten a bundle; the time of "生效" alone.
//   bin/kelvo_bench_wholesale [goods]   (SQLite; PostgreSQL too with KELVO_BENCH_PG)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "bench/BenchData.h"
#include "bills/BillLogic.h"
#include "bills/Wholesale.h"
#include "foundation/Clock.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"

using namespace kelvo;

namespace {

// Stays silent on notes and says yes to every question, so posting never waits. Database errors
// still go to stderr.
class QuietPrompt : public Prompt {
public:
  void inform(const QString&, const QString&) override {}
  bool confirm(const QString&) override { return true; }
  void dbError(const QString& t) override { std::fprintf(stderr, "db error: %s\n", qPrintable(t)); }
};

constexpr int kBundles = 100;

// Builds a catalogue with stock in five warehouses plus 100 bundles. It then times posting of new
// wholesale shipments in four sizes, three bills each.
void run(const char* engine, std::unique_ptr<Db> db, int goods) {
  bench::CatalogueSize size;
  size.goods = goods;
  size.extraBarcodes = 0;
  size.purchaseLines = 0;
  QElapsedTimer t;
  t.start();
  bench::fillCatalogue(*db, size);
  {
    Transaction tx(*db);
    db->exec(QStringLiteral("INSERT INTO ckzl (ckid, ckname) VALUES ('1', 'a'), ('2', 'b'), ('3', 'c'), ('4', 'd'), ('5', 'e')"));
    db->exec(QStringLiteral("INSERT INTO client (cid, cname) VALUES ('BC', 'bench')"));
    // Stocks 10 of each goods in every warehouse, except that warehouse 1 skips codes ending in 0,
    // such as 100010. The warehouse is bound under two names for its two uses. Bundles are
    // inserted afterwards, so they get no stock rows.
    for (const char* ck : {"1", "2", "3", "4", "5"})
      db->exec(QStringLiteral("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) SELECT bm, :ck, 10, 2, 20 FROM spzl "
                              "WHERE :ck2 <> '1' OR bm NOT LIKE '%0'"),
               {{"ck", QString::fromLatin1(ck)}, {"ck2", QString::fromLatin1(ck)}});
    // The bundles: codes after the catalogue, 3 to 5 components each.
    Prepared goodsRow(*db, QStringLiteral("INSERT INTO spzl (bm, tm, pm, jj, sj, pfj, db) VALUES (:bm, :tm, :pm, 0, 20, 15, 1)"));
    Prepared part(*db, QStringLiteral("INSERT INTO dabaodetail (dh, bm, sl, dbbm) VALUES (:dh, :bm, :sl, :dbbm)"));
    for (int i = 0; i < kBundles; ++i) {
      const QString bm = QString::number(900000 + i);
      // Bundle i gets code 900000 + i and a barcode of 29 followed by i in 11 zero-padded digits,
      // e.g. 2900000000007 for i = 7.
      goodsRow.run({{"bm", bm}, {"tm", QStringLiteral("29%1").arg(i, 11, 10, QLatin1Char('0'))}, {"pm", bm}});
      // Each bundle has 3 + i % 3 components, so 3, 4 or 5, with quantities 1, 2, 3... Component
      // codes are spread by 1237 and 7919 modulo goods.
      for (int c = 0; c < 3 + i % 3; ++c)
        part.run({{"dh", bm}, {"bm", QString::number(100000 + (i * 1237 + c * 7919) % goods)}, {"sl", 1 + c}, {"dbbm", bm}});
    }
    tx.commit();
  }
  db->exec(QStringLiteral("ANALYZE"));
  std::printf("%-10s catalogue of %d goods, %d stock rows in %.1f s\n", engine, goods,
              db->scalar(QStringLiteral("SELECT COUNT(*) FROM stock")).toInt(), t.elapsed() / 1000.0);

  SystemClock clock;
  Session s(clock);
  s.con1 = std::move(db);
  s.CurrentUserId = QStringLiteral("ADMIN");
  s.MachineNo = QStringLiteral("B");
  QuietPrompt prompt;
  int offset = 0;
  for (int lines : {250, 500, 1000, 2000}) {
    QList<double> ms;
    for (int rep = 0; rep < 3; ++rep) {
      // Each rep builds a new bill on warehouse 1 for the client BC. Its lines are written
      // straight into pfchdetail, and reloadLines() makes the bill read them before the timed
      // post().
      BillLogic b(wholesaleShipment(), s, prompt);
      b.newBill();
      b.setWarehouse({QStringLiteral("1"), QString()});
      b.setPartner({QStringLiteral("BC"), QString()});
      {
        Transaction tx(s.db());
        Prepared ins(s.db(), QStringLiteral("INSERT INTO pfchdetail (dh, bm, jj, sl, sj, xj, ckid) "
                                            "VALUES (:dh, :bm, :jj, :sl, :sj, :xj, '1')"));
        for (int i = 0; i < lines; ++i) {
          // One line in ten a bundle (each at most once per bill).
          const bool bundle = i % 10 == 0 && i / 10 < kBundles;
          const QString bm = bundle ? QString::number(900000 + i / 10)
                                    : QString::number(100000 + (offset + i * 97) % goods);
          ins.run({{"dh", b.header().dh}, {"bm", bm}, {"jj", bundle ? 0 : 2}, {"sl", 5}, {"sj", 4}, {"xj", 20}});
        }
        tx.commit();
      }
      // Shifts where the next bill's goods codes start, so consecutive bills do not repeat the
      // same goods in the same order.
      offset += lines * 97 + 13;
      b.reloadLines();
      QElapsedTimer p;
      p.start();
      if (!b.post()) std::fprintf(stderr, "posting failed\n");
      ms << p.nsecsElapsed() / 1e6;
    }
    // With three sorted times, ms[1] is the median.
    std::sort(ms.begin(), ms.end());
    std::printf("%-10s post shipment of %4d lines: median %8.1f ms (min %.1f, max %.1f)\n", engine, lines, ms[1], ms[0],
                ms[2]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The goods count comes from the first argument, 200,000 by default.
  const int goods = argc > 1 ? std::atoi(argv[1]) : 200000;
  QTemporaryDir dir;
  run("SQLite", bench::freshSqlite(dir.path()), goods);
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  if (!pg.isEmpty()) run("PostgreSQL", bench::freshPostgres(pg, QStringLiteral("bench_wholesale")), goods);
  return 0;
}
