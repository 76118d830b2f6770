// The goods list window as a person uses it on a big catalogue: opening it (and the goods
// picker), both on their first rows by code; "查找" with every goods,
// jumping to the end and to places in the middle, ordering by name, the footer's count and
// the export, each timed once the window shows; with the process's memory (VmRSS) while the
// list is open and the most it reached (VmHWM). 200,000 goods unless "--goods=N" says
// otherwise (purchase lines: a tenth of the goods unless "--lines=N"); with
// KELVO_BENCH_DATA=folder the catalogue is kept, the goods bench's for the same sizes. Far
// jumps at once after the list opens, and after a moment's look (the list marks its places
// meanwhile). SQLite always;
// PostgreSQL too when KELVO_BENCH_PG is set ("host=... port=... dbname=... user=...").
// Runs offscreen; not part of the test command.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "bench/BenchData.h"
#include "foundation/Clock.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "masterdata/ui/TFormSPZL.h"
#include "masterdata/ui/TFormSelectSP.h"

using namespace kelvo;

namespace {

class SilentPrompt : public Prompt {
 public:
  void inform(const QString&, const QString&) override {}
  bool confirm(const QString&) override { return false; }
  void dbError(const QString& text) override {
    std::printf("  database error: %s\n", qPrintable(text));
  }
};

double memoryMb(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
  return -1;
}

// Paints what the grid shows now, as the screen would.
void paint(QWidget& w) {
  w.repaint();
  QApplication::processEvents();
}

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
  std::printf("  memory before the list          %8.1f MB\n", memoryMb("VmRSS:"));
  // The window opens on every goods: its first block by code and the count.
  std::unique_ptr<TFormSPZL> opened;
  const double open = ms([&] {
    opened = std::make_unique<TFormSPZL>(session, prompt);
    opened->resize(1200, 700);
    opened->show();
    paint(*opened);
  });
  std::printf("  window open, first screen       %8.1f ms\n", open);
  // The goods picker opens on the first goods by code, reading on only as far as scrolled.
  const double picker = ms([&] {
    TFormSelectSP sp(session, prompt, QStringLiteral("jh"), false);
    sp.show();
    paint(sp);
  });
  std::printf("  goods picker open               %8.1f ms\n", picker);
  TFormSPZL& w = *opened;
  DataGrid* grid = w.grid();
  QTableView* view = grid->view();
  KeyedList& list = w.list().shown();

  const double first = ms([&] {
    w.findChild<QPushButton*>(QStringLiteral("btn_find"))->click();
    paint(w);
  });
  const int n = grid->rowCount();
  std::printf("  查找, first screen (%d goods)  %8.1f ms\n", n, first);
  std::printf("  memory with the list open       %8.1f MB\n", memoryMb("VmRSS:"));

  auto jump = [&](int row) {
    return ms([&] {
      grid->setCurrentRow(row);
      paint(w);
    });
  };
  // A person looks at the screen a moment before dragging: meanwhile the list marks its
  // places between events. A jump at once counts from an end of the list.
  auto look = [&](int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  };
  std::printf("  places marked at once           %8d\n", list.marks());
  std::printf("  jump to row %-9d at once     %8.1f ms\n", int(n * 0.45), jump(int(n * 0.45)));
  look(1500);
  std::printf("  places marked after 1.5 s       %8d\n", list.marks());
  std::printf("  jump to the end                 %8.1f ms\n", jump(n - 1));
  for (double part : {0.5, 0.25, 0.8}) {
    const int row = int(n * part);
    std::printf("  jump to row %-9d           %8.1f ms\n", row, jump(row));
  }
  // A page down from there: the next rows by key.
  std::printf("  page down                       %8.1f ms\n", ms([&] {
                view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() +
                                                    view->viewport()->height());
                paint(w);
              }));
  std::printf("  jump to the start               %8.1f ms\n", jump(0));

  std::printf("  sort by name                    %8.1f ms\n", ms([&] {
                view->horizontalHeader()->setSortIndicator(2, Qt::AscendingOrder);
                paint(w);
              }));
  std::printf("  places marked at once           %8d\n", list.marks());
  std::printf("  then jump to row %-9d at once %6.1f ms\n", int(n * 0.45), jump(int(n * 0.45)));
  look(1500);
  std::printf("  places marked after 1.5 s       %8d\n", list.marks());
  std::printf("  then jump to the end            %8.1f ms\n", jump(n - 1));
  std::printf("  then jump to the middle         %8.1f ms\n", jump(n / 2));
  std::printf("  sort by name, descending        %8.1f ms\n", ms([&] {
                view->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
                paint(w);
              }));
  std::printf("  back to code order              %8.1f ms\n", ms([&] {
                view->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
                paint(w);
              }));
  std::printf("  footer's count (one statement)  %8.1f ms\n", ms([&] { list.recount(); }));
  std::printf("  rows held                       %8d\n", list.heldRows());
  std::printf("  memory after moving around      %8.1f MB\n", memoryMb("VmRSS:"));

  int streamed = 0;
  std::printf("  every row from the database     %8.1f ms (2,000 a statement, no file)\n", ms([&] {
                list.forEach(2000, [&](QList<QVariantList>&& rows) {
                  streamed += int(rows.size());
                  return true;
                });
              }));
  if (qEnvironmentVariableIntValue("KELVO_BENCH_NO_EXPORT") == 1) return;  // the streaming above says most
  const QString file = folder + QStringLiteral("/goods_") + name + QStringLiteral(".xlsx");
  QString error;
  bool ok = false;
  const double exported = ms([&] { ok = grid->exportXlsx(file, &error); });
  std::printf("  export (%d rows)            %8.1f ms %s\n", n, exported,
              ok ? "" : qPrintable(error));
  std::printf("  memory after the export         %8.1f MB (highest so far %.1f MB)\n",
              memoryMb("VmRSS:"), memoryMb("VmHWM:"));
  QFile::remove(file);
  w.close();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures show as they come, also into a file
  bench::CatalogueSize defaults;
  defaults.goods = 200000;
  defaults.extraBarcodes = 40000;
  defaults.purchaseLines = 20000;
  bench::CatalogueSize size = bench::catalogueSize(argc, argv, defaults);
  QApplication app(argc, argv);
  QTemporaryDir dir;
  SystemClock clock;
  const QString kept = qEnvironmentVariable("KELVO_BENCH_DATA");
  auto run = [&](std::unique_ptr<Db> db, const QString& name, bool fill) {
    QElapsedTimer t;
    t.start();
    if (fill) bench::fillCatalogue(*db, size);
    if (fill && !kept.isEmpty()) bench::markFilled(*db);
    std::printf("%s: %s %d goods in %.1f s\n", qPrintable(name), fill ? "generated" : "kept",
                size.goods, t.elapsed() / 1000.0);
    Session session(clock);
    session.con1 = std::move(db);
    session.CurrentUserId = QStringLiteral("ADMIN");
    measure(name, session, dir.path());
  };
  // The goods bench's kept catalogue where the sizes agree (the same goods and lines).
  const QString tag = QStringLiteral("bench_goods_%1_%2").arg(size.goods).arg(size.purchaseLines);
  bool fresh = true;
  if (qEnvironmentVariableIntValue("KELVO_BENCH_PG_ONLY") != 1) {
    auto db = kept.isEmpty() ? bench::freshSqlite(dir.path()) : bench::keptSqlite(kept, tag, fresh);
    run(std::move(db), QStringLiteral("SQLite"), fresh);
  }
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  if (!pg.isEmpty()) {
    fresh = true;
    auto db = kept.isEmpty() ? bench::freshPostgres(pg, QStringLiteral("bench_goods_list"))
                             : bench::keptPostgres(pg, tag, fresh);
    run(std::move(db), QStringLiteral("PostgreSQL"), fresh);
  }
  return 0;
}
