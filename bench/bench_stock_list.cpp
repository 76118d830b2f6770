// The stock report window as a person uses it on a big stock: "查找" over all warehouses
// (its first screen, then the count and sums), jumping to the end and into the middle,
// ordering by name and by quantity, one warehouse, streaming and export, each timed once the
// window shows; with the process's memory (VmRSS) while the list is open and the most it
// reached (VmHWM). 40,000 goods in 5 warehouses (200,000 stock rows) unless "--goods=N" says
// otherwise (--goods=200000: 1,000,000 rows). SQLite always; PostgreSQL too when
// KELVO_BENCH_PG is set ("host=... port=... dbname=... user=..."). Runs offscreen; not part
// of the test command.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "bench/BenchData.h"
#include "bills/ui/TFormStock.h"
#include "foundation/Clock.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"

using namespace kelvo;

namespace {

class SilentPrompt : public Prompt {
 public:
  void inform(const QString&, const QString&) override {}
  bool confirm(const QString&) override { return false; }
  void dbError(const QString& text) override { std::printf("  database error: %s\n", qPrintable(text)); }
};

double memoryMb(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
  return -1;
}

// Paints what the grid shows now, as the screen would (timers not run: the count waits).
void paint(QWidget& w) { w.repaint(); }

template <typename F>
double ms(F&& f) {
  QElapsedTimer t;
  t.start();
  f();
  return t.nsecsElapsed() / 1e6;
}

void measure(const QString& name, Session& session, const QString& folder) {
  SilentPrompt prompt;
  std::printf("%s:\n", qPrintable(name));
  std::printf("  memory before the window        %8.1f MB\n", memoryMb("VmRSS:"));
  TFormStock w(session, prompt);
  w.resize(1000, 700);
  w.show();
  QApplication::processEvents();
  DataGrid* grid = w.grid();
  QTableView* view = grid->view();
  KeyedList& list = w.report().shown();
  auto* warehouse = w.findChild<QComboBox*>(QStringLiteral("cbb_ckid"));

  const double first = ms([&] {
    w.find();
    paint(w);
  });
  std::printf("  查找 all warehouses, first screen %6.1f ms\n", first);
  const double totals = ms([&] {
    w.finishLoading();
    paint(w);
  });
  const int n = grid->rowCount();
  std::printf("  then count and sums (%d rows) %8.1f ms\n", n, totals);
  std::printf("  memory with the list open       %8.1f MB\n", memoryMb("VmRSS:"));

  auto jump = [&](int row) {
    return ms([&] {
      grid->setCurrentRow(row);
      paint(w);
    });
  };
  std::printf("  jump to the end                 %8.1f ms\n", jump(n - 1));
  std::printf("  memory after the jump           %8.1f MB\n", memoryMb("VmRSS:"));
  for (double part : {0.5, 0.25}) {
    const int row = int(n * part);
    std::printf("  jump to row %-9d           %8.1f ms\n", row, jump(row));
  }
  std::printf("  page down                       %8.1f ms\n", ms([&] {
                view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + view->viewport()->height());
                paint(w);
              }));
  std::printf("  jump to the start               %8.1f ms\n", jump(0));
  const struct {
    const char* what;
    int column;
    Qt::SortOrder order;
  } sorts[] = {{"sort by name", 2, Qt::AscendingOrder},
               {"sort by name, descending", 2, Qt::DescendingOrder},
               {"sort by quantity", 4, Qt::AscendingOrder},
               {"back to code order", 0, Qt::AscendingOrder}};
  for (const auto& s : sorts) {
    std::printf("  %-31s %8.1f ms\n", s.what, ms([&] {
                  view->horizontalHeader()->setSortIndicator(s.column, s.order);
                  paint(w);
                }));
    if (s.column == 2 && s.order == Qt::AscendingOrder)
      std::printf("  then jump to the end            %8.1f ms\n", jump(n - 1));
  }
  std::printf("  rows held                       %8d\n", list.heldRows());
  std::printf("  memory after moving around      %8.1f MB\n", memoryMb("VmRSS:"));

  warehouse->setCurrentText(QStringLiteral("03"));
  const double one = ms([&] {
    w.find();
    paint(w);
  });
  std::printf("  查找 one warehouse, first screen %7.1f ms\n", one);
  const double oneTotals = ms([&] {
    w.finishLoading();
    paint(w);
  });
  const int m = grid->rowCount();
  std::printf("  then count and sums (%d rows)  %8.1f ms\n", m, oneTotals);
  std::printf("  jump to the end                 %8.1f ms\n", jump(m - 1));
  warehouse->setCurrentText(QString());
  w.find();
  w.finishLoading();

  int streamed = 0;
  std::printf("  every row from the database     %8.1f ms (2,000 a statement, no file)\n", ms([&] {
                list.forEach(2000, [&](QList<QVariantList>&& rows) {
                  streamed += int(rows.size());
                  return true;
                });
              }));
  if (qEnvironmentVariableIntValue("KELVO_BENCH_NO_EXPORT") != 1) {
    const QString file = folder + QStringLiteral("/stock_") + name + QStringLiteral(".xlsx");
    QString error;
    bool ok = false;
    const double exported = ms([&] { ok = grid->exportXlsx(file, &error); });
    std::printf("  export (%d rows)            %8.1f ms %s\n", n, exported, ok ? "" : qPrintable(error));
    QFile::remove(file);
  }
  std::printf("  memory at the end               %8.1f MB (highest so far %.1f MB)\n", memoryMb("VmRSS:"),
              memoryMb("VmHWM:"));
  w.close();
  if (qEnvironmentVariableIntValue("KELVO_BENCH_WHOLE") != 1) return;
  // For comparison: the report read whole and held, as the window did before.
  StockReport whole(session.db(), prompt);
  const double read = ms([&] { whole.find({}); });
  std::printf("  the whole report held (%d rows) %7.1f ms, memory %.1f MB\n", whole.rows().rowCount(), read,
              memoryMb("VmRSS:"));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  bench::CatalogueSize defaults;
  defaults.goods = 40000;
  defaults.extraBarcodes = 0;
  defaults.purchaseLines = 0;
  bench::CatalogueSize size = bench::catalogueSize(argc, argv, defaults);
  size.extraBarcodes = 0;
  QApplication app(argc, argv);
  QTemporaryDir dir;
  SystemClock clock;
  constexpr int kWarehouses = 5;
  const QString kept = qEnvironmentVariable("KELVO_BENCH_DATA");
  auto run = [&](std::unique_ptr<Db> db, const QString& name, bool fill) {
    QElapsedTimer t;
    t.start();
    if (fill) {
      bench::fillCatalogue(*db, size);
      bench::fillWarehouseStock(*db, kWarehouses);
      if (!kept.isEmpty()) bench::markFilled(*db);
    }
    std::printf("%s: %s %d goods in %d warehouses in %.1f s\n", qPrintable(name), fill ? "generated" : "kept",
                size.goods, kWarehouses, t.elapsed() / 1000.0);
    Session session(clock);
    session.con1 = std::move(db);
    session.CurrentUserId = QStringLiteral("ADMIN");
    measure(name, session, dir.path());
  };
  const QString tag = QStringLiteral("bench_stock_list_%1").arg(size.goods);
  bool fresh = true;
  if (qEnvironmentVariableIntValue("KELVO_BENCH_PG_ONLY") != 1) {
    auto db = kept.isEmpty() ? bench::freshSqlite(dir.path()) : bench::keptSqlite(kept, tag, fresh);
    run(std::move(db), QStringLiteral("SQLite"), fresh);
  }
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  if (!pg.isEmpty()) {
    fresh = true;
    auto db = kept.isEmpty() ? bench::freshPostgres(pg, QStringLiteral("bench_stock_list"))
                             : bench::keptPostgres(pg, tag, fresh);
    run(std::move(db), QStringLiteral("PostgreSQL"), fresh);
  }
  return 0;
}
