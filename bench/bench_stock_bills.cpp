// Posting transfers, self-use bills and stock changes against a big catalogue: 200,000
// goods with stock in five warehouses (one goods in ten new to warehouse 1). Bills of 250
// to 2,000 lines; the time of "生效" alone.
//   bin/kelvo_bench_stock_bills [goods]   (SQLite; PostgreSQL too with KELVO_BENCH_PG)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "bench/BenchData.h"
#include "bills/BillLogic.h"
#include "bills/SelfUseScrap.h"
#include "bills/StockCount.h"
#include "bills/Transfer.h"
#include "foundation/Clock.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"

using namespace kelvo;

namespace {

class QuietPrompt : public Prompt {
public:
  void inform(const QString&, const QString&) override {}
  bool confirm(const QString&) override { return true; }
  void dbError(const QString& t) override { std::fprintf(stderr, "db error: %s\n", qPrintable(t)); }
};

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
    for (const char* ck : {"1", "2", "3", "4", "5"})
      db->exec(QStringLiteral("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) SELECT bm, :ck, 10, 2, 20 FROM spzl "
                              "WHERE :ck2 <> '1' OR bm NOT LIKE '%0'"),
               {{"ck", QString::fromLatin1(ck)}, {"ck2", QString::fromLatin1(ck)}});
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
  struct Kind {
    const char* name;
    const BillType& type;
    QString insert;
  } kinds[] = {
      {"transfer", warehouseTransfer(), QStringLiteral("INSERT INTO dbdetail (dh, bm, sl, jj, sj) VALUES (:dh, :bm, 5, 3, 4)")},
      {"self-use", selfUse(), QStringLiteral("INSERT INTO zybfdetail (dh, bm, sl, jj, sj) VALUES (:dh, :bm, 5, 3, 4)")},
      {"stock change", stockChange(),
       QStringLiteral("INSERT INTO pddetail (dh, bm, pcsl, FactSL, cbj, sj) VALUES (:dh, :bm, 10, 7, 3, 4)")},
  };
  for (const Kind& k : kinds) {
    for (int lines : {250, 500, 1000, 2000}) {
      QList<double> ms;
      for (int rep = 0; rep < 3; ++rep) {
        BillLogic b(k.type, s, prompt);
        b.newBill();
        b.setWarehouse({QStringLiteral("1"), QString()});
        if (!k.type.warehouses.second.isEmpty()) b.setSecondWarehouse({QStringLiteral("2"), QString()});
        {
          Transaction tx(s.db());
          Prepared ins(s.db(), k.insert);
          for (int i = 0; i < lines; ++i)
            ins.run({{"dh", b.header().dh}, {"bm", QString::number(100000 + (offset + i * 97) % goods)}});
          tx.commit();
        }
        offset += lines * 97 + 13;
        b.reloadLines();
        QElapsedTimer p;
        p.start();
        if (!b.post()) std::fprintf(stderr, "posting failed\n");
        ms << p.nsecsElapsed() / 1e6;
      }
      std::sort(ms.begin(), ms.end());
      std::printf("%-10s post %-12s of %4d lines: median %8.1f ms (min %.1f, max %.1f)\n", engine, k.name, lines, ms[1],
                  ms[0], ms[2]);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int goods = argc > 1 ? std::atoi(argv[1]) : 200000;
  QTemporaryDir dir;
  run("SQLite", bench::freshSqlite(dir.path()), goods);
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  if (!pg.isEmpty()) run("PostgreSQL", bench::freshPostgres(pg, QStringLiteral("bench_stock_bills")), goods);
  return 0;
}
