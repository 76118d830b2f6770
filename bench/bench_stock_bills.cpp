// Posting transfers, self-use bills and stock changes against a big catalogue: 200,000
// goods with stock in five warehouses (one goods in ten new to warehouse 1). Bills of 250
// to 2,000 lines; the time of "生效" alone. Then stocktakes of warehouses 3 to 5: the
// registration (snapshot of every goods), a 20,000-line handheld file into an entry bill,
// the first screen of the three lists of the query window, and the direct review. With "load"
// the stocktakes run again while tills sell from the counted warehouse on connections of their
// own (each a sale of 5 goods about every 50 ms), and the figures are printed for both runs.
//   bin/kelvo_bench_stock_bills [goods] [stocktake] [load]   (SQLite; PostgreSQL too with
//   KELVO_BENCH_PG; "stocktake": the stocktakes only)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

#include "bench/BenchData.h"
#include "bills/BillLogic.h"
#include "bills/SelfUseScrap.h"
#include "bills/StockCount.h"
#include "bills/Stocktake.h"
#include "bills/Transfer.h"
#include "foundation/Clock.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"
#include "foundation/schema/RetailStock.h"

using namespace kelvo;

namespace {

class QuietPrompt : public Prompt {
public:
  void inform(const QString&, const QString&) override {}
  bool confirm(const QString&) override { return true; }
  void dbError(const QString& t) override { std::fprintf(stderr, "db error: %s\n", qPrintable(t)); }
};

void printFigures(const char* engine, const char* what, QList<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-10s %-34s median %8.1f ms (min %.1f, max %.1f)\n", engine, what, ms[ms.size() / 2], ms.first(),
              ms.last());
}

double since(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// Tills selling from one warehouse while they run: each on a connection of its own, a sale
// of 5 goods (paid, stock reduced and logged as the checkout does) about every 50 ms.
class TillLoad {
 public:
  static constexpr int kTills = 4;
  TillLoad(Db& db, const QString& schemaName, int goods) {
    for (int t = 0; t < kTills; ++t)
      tills_.emplace_back([this, &db, schemaName, goods, t] {
        auto con = Db::open(db.settings(), QStringLiteral("load%1").arg(t));
        if (!schemaName.isEmpty()) con->exec(QStringLiteral("SET search_path TO %1, public").arg(schemaName));
        std::mt19937 random(t);
        for (int k = 0; !stop_; ++k) {
          const QString dh = QStringLiteral("L%1T%2S%3").arg(round_).arg(t).arg(k);
          try {
            Transaction tx(*con);
            con->exec(QStringLiteral("INSERT INTO SaleMaster_temp (dh, xstime, ckid, js, upload) "
                                     "VALUES (:dh, :t, :ck, 1, 1)"),
                      {{"dh", dh}, {"t", QDateTime::currentDateTime()}, {"ck", warehouse_}});
            for (int i = 0; i < 5; ++i)
              con->exec(QStringLiteral("INSERT INTO SaleDetail_temp (dh, bm, sl, jj, upload) VALUES (:dh, :bm, 1, 2, 1)"),
                        {{"dh", dh}, {"bm", QString::number(100000 + random() % goods)}});
            reduceStockForRetailSale(*con, dh);
            tx.commit();
            ++sales_;
          } catch (const DbError&) {
            ++errors_;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(40 + random() % 20));
        }
      });
  }
  ~TillLoad() {
    stop_ = true;
    for (auto& t : tills_) t.join();
    std::printf("           load: %d sales by %d tills, %d failed\n", sales_.load(), kTills, errors_.load());
  }
  static void setWarehouse(const QString& ck) { warehouse_ = ck; ++round_; }

 private:
  inline static QString warehouse_;
  inline static std::atomic<int> round_{0};
  std::atomic<bool> stop_{false};
  std::atomic<int> sales_{0}, errors_{0};
  std::vector<std::thread> tills_;
};

void stocktakes(const char* engine, Session& s, Prompt& prompt, int goods, const QString& schemaName, bool load) {
  QList<double> registration, imports, all, uncounted, counted, review;
  std::unique_ptr<TillLoad> tills;
  for (const char* ck : {"3", "4", "5"}) {
    tills.reset();
    if (load) {
      // The warehouse as the first round found it (10 of every goods), so both rounds change
      // as many goods.
      s.db().exec(QStringLiteral("UPDATE stock SET kcsl = 10, xj = 20 WHERE ckid = :ck"), {{"ck", QString::fromLatin1(ck)}});
      TillLoad::setWarehouse(QString::fromLatin1(ck));
      tills = std::make_unique<TillLoad>(s.db(), schemaName, goods);
    }
    // A shop counts a warehouse weeks after the last review: the server's own vacuum has long
    // cleared the rows that review left. Here the reviews follow each other within seconds,
    // and a review waiting for that vacuum to give way would measure the server's timing.
    if (s.db().engine() == Engine::PostgreSQL) s.db().exec(QStringLiteral("VACUUM ANALYZE stock"));
    StocktakeRegistration reg(s, prompt);
    reg.chooseWarehouse({QString::fromLatin1(ck), QString()});
    QElapsedTimer t;
    t.start();
    if (!reg.registerStocktake()) std::fprintf(stderr, "registration failed\n");
    registration << since(t);
    const QString dh = reg.number();

    // A handheld file of 20,000 lines: goods by barcode and by code, one goods in ten twice.
    BillLogic entry(stocktakeEntry(), s, prompt);
    BillHeader preset;
    preset.ckid = QString::fromLatin1(ck);
    preset.extras.insert(QStringLiteral("pddjdh"), dh);
    entry.newBill(preset);
    QByteArray file;
    for (int i = 0, g = 0; i < 20000; ++i) {
      if (i % 10 == 9) {  // the goods of the line before, again
        file += (QString::number(100000 + g) + QStringLiteral(",2\r\n")).toUtf8();
        continue;
      }
      g = (i * 7 + 11) % goods;
      const QString code = i % 2 ? bench::goodsBarcode(g) : QString::number(100000 + g);
      file += (code + QStringLiteral(",9\r\n")).toUtf8();
    }
    StocktakeImport importer(s, prompt);
    t.restart();
    if (!importer.importFile(entry.header(), file)) std::fprintf(stderr, "import failed\n");
    imports << since(t);
    entry.post();

    StocktakeQuery query(s, prompt);
    query.refresh({QDate(2000, 1, 1), QDate(2100, 1, 1)}, false);
    for (auto [which, list] : {std::pair{CountedRows::All, &all}, {CountedRows::Uncounted, &uncounted},
                               {CountedRows::Counted, &counted}}) {
      t.restart();
      if (!query.openDetails(dh, which, 200) || query.details().rows().rowCount() != 200)
        std::fprintf(stderr, "first screen short\n");
      *list << since(t);
    }
    t.restart();
    if (!query.review(dh, StocktakeQuery::Mode::Direct)) std::fprintf(stderr, "review failed\n");
    review << since(t);
  }
  tills.reset();
  if (load) std::printf("%-10s under load:\n", engine);
  printFigures(engine, "stocktake registration (snapshot)", registration);
  printFigures(engine, "handheld file of 20,000 lines", imports);
  printFigures(engine, "first screen, all goods", all);
  printFigures(engine, "first screen, not counted", uncounted);
  printFigures(engine, "first screen, counted", counted);
  printFigures(engine, "direct review", review);
}

bool stocktakeOnly = false;
bool underLoad = false;

void run(const char* engine, std::unique_ptr<Db> db, int goods, const QString& schemaName = {}) {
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
    if (stocktakeOnly) break;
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
  stocktakes(engine, s, prompt, goods, schemaName, false);
  if (underLoad) stocktakes(engine, s, prompt, goods, schemaName, true);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int goods = argc > 1 ? std::atoi(argv[1]) : 200000;
  for (int i = 2; i < argc; ++i) {
    stocktakeOnly = stocktakeOnly || QByteArray(argv[i]) == "stocktake";
    underLoad = underLoad || QByteArray(argv[i]) == "load";
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
  QTemporaryDir dir;
  run("SQLite", bench::freshSqlite(dir.path()), goods);
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  if (!pg.isEmpty()) run("PostgreSQL", bench::freshPostgres(pg, QStringLiteral("bench_stock_bills")), goods,
                          QStringLiteral("bench_stock_bills"));
  return 0;
}
