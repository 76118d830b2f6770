// Reading long lists and the goods picker on a big catalogue (200,000 goods unless
// "--goods=N"): a list read in parts against one statement (PostgreSQL: the server's CPU
// time too), the slowest picker search warm, the first picker search after a start with the
// database file out of the file cache (SQLite), and the first screen of the goods list.
// SQLite always; PostgreSQL when KELVO_BENCH_PG is set. With KELVO_BENCH_DATA=folder the
// catalogue is kept between runs (the goods bench's: the same folder and schema names).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "bench/BenchData.h"
#include "foundation/Clock.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/WarmUp.h"
#include "masterdata/Goods.h"
#include "masterdata/SelectSP.h"

using namespace kelvo;

namespace {

// Answers every prompt without output: confirm returns false, so any question a measured step asks
// is declined, and inform and dbError drop their text, so a database error shows nowhere in this
// bench.
class SilentPrompt : public Prompt {
public:
  void inform(const QString&, const QString&) override {}
  bool confirm(const QString&) override { return false; }
  void dbError(const QString&) override {}
};

// Both live for the whole run: session() hands clockSource to every Session, and the lists and
// reports take silent, so neither may be a local that dies before them.
SystemClock clockSource;
SilentPrompt silent;
// kFirstRows is the first-screen size passed to find and to the picker search; kBatchRows is the
// size of each takeMore batch after it.
constexpr int kFirstRows = 100;
constexpr int kBatchRows = 5000;

// CPU ms of the server process of the connection (PostgreSQL on this machine), else -1.
double serverCpuMs(Db& db) {
  // Returns -1 for SQLite and when the backend's /proc file cannot be read, so the figure exists
  // only when the server runs on this machine; callers treat a negative value as no figure.
  if (db.engine() != Engine::PostgreSQL) return -1;
  const QString pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toString();
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray stat = f.readAll();
  // Splitting after the last ')' skips the process name, which may itself hold spaces or brackets;
  // the +2 also skips ") ", so index 0 is stat field 3 and indexes 11 and 12 are fields 14 and 15,
  // user and system time in clock ticks.
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  // Ticks to milliseconds: 250 ticks at 100 ticks a second give 2500 ms.
  return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / sysconf(_SC_CLK_TCK);
}

// serverMs stays -1 when no server figure could be read, and printf then shows -1; rows is
// whatever the timed function returns.
struct Timed {
  double wallMs = 0;
  double serverMs = -1;
  int rows = 0;
};

// The server CPU is read before and after f, so serverMs is the backend time spent in between; it
// is set only when the first reading succeeded.
template <typename F>
Timed timed(Db& db, F&& f) {
  Timed t;
  const double cpu0 = serverCpuMs(db);
  QElapsedTimer clock;
  clock.start();
  t.rows = f();
  t.wallMs = clock.nsecsElapsed() / 1e6;
  if (cpu0 >= 0) t.serverMs = serverCpuMs(db) - cpu0;
  return t;
}

// Takes a copy and sorts it; for an even count it picks the upper middle ({1,2,3,4} gives 3), and
// an empty list gives 0.
double median(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v.isEmpty() ? 0 : v[v.size() / 2];
}

// The whole goods list read in parts as the list window reads it (the first screen, then
// batches handed over) against the list's statement read once in the same order.
void partsAgainstOne(const QString& engine, Session& s) {
  Db& db = s.db();
  // The statement has no WHERE or ORDER BY, so each way of reading appends its own tail; the three
  // date columns go through the dialect's dateTimeAsText, so both engines produce them as text.
  const QString one = QStringLiteral(
      "SELECT spzl.bm,spzl.tm,spzl.pm,spzl.py,spzl.dw,spzl.guige,spzl.jj,spzl.sj,spzl.hyj,spzl.pfj,"
      "spzl.lbid,spzl.tj,spzl.vid,spzl.stoped,spzl.dbtm,spzl.nokc,spzl.sz,spzl.szType,spzl.db,%1 AS ctime,"
      "spzl.c_userid,spzl.sx,spzl.xx,spzl.cx,%2 AS lut,spzl.luu,%3 AS LastJhDate,spzl.CG FROM spzl ")
                            .arg(db.dialect().dateTimeAsText(QStringLiteral("spzl.ctime")),
                                 db.dialect().dateTimeAsText(QStringLiteral("spzl.lut")),
                                 db.dialect().dateTimeAsText(QStringLiteral("spzl.lastjhdate")));
  // Every figure is taken and printed twice, so a first run that also fills the caches can be told
  // from the second.
  for (int run = 0; run < 2; ++run) {
    const Timed whole = timed(db, [&] { return db.readAll(one + QStringLiteral("ORDER BY spzl.bm")).rowCount(); });
    // The way before the cursor: a statement of its own for each part of 1,000 after the last.
    const Timed statements = timed(db, [&] {
      int rows = 0;
      // A null key means no part has been read, so the first statement has no WHERE; afterwards it
      // holds the first column of the last row, and the next part starts after it.
      QVariant after;
      for (;;) {
        const RowSet part =
            after.isNull() ? db.readAll(one + QStringLiteral("ORDER BY spzl.bm LIMIT 1000"))
                           : db.readAll(one + QStringLiteral("WHERE spzl.bm > :after ORDER BY spzl.bm LIMIT 1000"),
                                        {{"after", after}});
        rows += part.rowCount();
        // A part shorter than 1,000 rows is the last: with 200,000 goods there are 200 full parts,
        // then one empty part ends the loop, 201 statements in all.
        if (part.rowCount() < 1000) return rows;
        after = part.value(part.rowCount() - 1, 0);
      }
    });
    // The list is built inside the timed lambda, so its construction counts too; it reads the
    // first screen, then takes batches of kBatchRows until hasMore is false.
    const Timed parts = timed(db, [&] {
      GoodsList list(s, silent);
      list.find(GoodsQuery{}, kFirstRows);
      int rows = list.rows().rowCount();
      while (list.hasMore()) rows += list.takeMore(kBatchRows).size();
      return rows;
    });
    std::printf("%s list of %d goods: one statement %.0f ms (server CPU %.0f ms), in parts %.0f ms (server CPU "
                "%.0f ms): parts/one %.2f wall",
                qPrintable(engine), parts.rows, whole.wallMs, whole.serverMs, parts.wallMs, parts.serverMs,
                parts.wallMs / whole.wallMs);
    // The server ratio is printed only when the one-statement figure is positive, which leaves out
    // SQLite's -1 and a division by zero.
    if (whole.serverMs > 0) std::printf(", %.2f server CPU", parts.serverMs / whole.serverMs);
    std::printf("; a statement per part %.0f ms (server CPU %.0f ms): %.2f wall", statements.wallMs,
                statements.serverMs, statements.wallMs / whole.wallMs);
    if (whole.serverMs > 0) std::printf(", %.2f server CPU", statements.serverMs / whole.serverMs);
    std::printf("\n");
    std::fflush(stdout);
  }
}

// frontDesk selects the front-desk form of the picker search; what is only the printed label.
struct Pick {
  const char* what;
  QString text;
  bool frontDesk;
};

// The barcode part is six characters from index 5 of the barcode bench::goodsBarcode gives goods
// 4242, so it is a piece of a barcode the bench data builds.
QList<Pick> picks() {
  return {{"1_letter/frequent", QStringLiteral("k"), false},
          {"1_char/no_match", QStringLiteral("鑫"), false},
          {"2_letters/frequent", QStringLiteral("kl"), false},
          {"2_chars/frequent", QStringLiteral("可乐"), false},
          {"3_letters/few", QStringLiteral("klx"), false},
          {"name/no_match", QStringLiteral("鑫鑫超市"), false},
          {"front_desk/1_digit", QStringLiteral("7"), true},
          {"front_desk/barcode_part", bench::goodsBarcode(4242).mid(5, 6), true},
          {"front_desk/barcode/no_match", QStringLiteral("4006381"), true},
          {"front_desk/barcode_start/bunched", QStringLiteral("69000099"), true},
          {"front_desk/barcode_start/bunched_2", QStringLiteral("69000019"), true},
          {"front_desk/digits/few", QStringLiteral("88888"), true}};
}

// Each call searches into a new PagedRows, so no rows carry over from the search before.
int pick(Db& db, const Pick& p) {
  PagedRows rows;
  GoodsPickerLogic::search(rows, db, QStringLiteral("jh"), p.frontDesk, p.text, kFirstRows);
  return rows.rows().rowCount();
}

// Fifteen searches per pick on one connection; the median leaves out the first, colder run, and
// rows is the count of the last run.
void pickersWarm(const QString& engine, Db& db) {
  double worst = 0;
  QString worstWhat;
  for (const Pick& p : picks()) {
    QList<double> ms;
    int rows = 0;
    for (int i = 0; i < 15; ++i) {
      QElapsedTimer t;
      t.start();
      rows = pick(db, p);
      ms << t.nsecsElapsed() / 1e6;
    }
    const double m = median(ms);
    std::printf("%s picker %-36s %7.2f ms median warm, %d rows\n", qPrintable(engine), p.what, m, rows);
    // A strictly greater median replaces the worst, so on a tie the earlier pick is kept.
    if (m > worst) {
      worst = m;
      worstWhat = QString::fromLatin1(p.what);
    }
  }
  std::printf("%s worst picker search warm: %.2f ms (%s)\n", qPrintable(engine), worst, qPrintable(worstWhat));
  std::fflush(stdout);
}

// The first screen of the goods list and of a picker search, many times.
void firstScreens(const QString& engine, Session& s) {
  QList<double> list, picker;
  for (int i = 0; i < 50; ++i) {
    GoodsList l(s, silent);
    QElapsedTimer t;
    t.start();
    l.find(GoodsQuery{}, kFirstRows);
    list << t.nsecsElapsed() / 1e6;
    t.restart();
    pick(s.db(), {"", QStringLiteral("可乐"), false});
    picker << t.nsecsElapsed() / 1e6;
  }
  std::printf("%s first screen: goods list %.2f ms, picker \"可乐\" %.2f ms (medians of 50)\n", qPrintable(engine),
              median(list), median(picker));
}

// SQLite: the file and its log out of the file cache (this process's own handle, a bench
// step only), then the program's start: the connection opened and warmed, the first search.
void coldStart(const QString& file) {
  // The main file and the two files beside it; one that cannot be opened is skipped. fdatasync
  // comes first because POSIX_FADV_DONTNEED drops only pages already written, and offset 0 with
  // length 0 covers the whole file.
  for (const QString& f : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
    const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// Three picks, each after the cache is dropped and on a connection of its own; warm-up is timed
// only when warm is set, else printed as 0, so the two calls give matching lines to compare.
void firstSearchCold(const QString& file, bool warm) {
  for (const Pick& p : {Pick{"2_chars/frequent", QStringLiteral("可乐"), false},
                        Pick{"front_desk/barcode_start/bunched", QStringLiteral("69000099"), true},
                        Pick{"3_letters/few", QStringLiteral("klx"), false}}) {
    coldStart(file);
    ConnectionSettings cs;
    cs.engine = Engine::SQLite;
    cs.database = file;
    QElapsedTimer t;
    t.start();
    auto db = Db::open(cs, QStringLiteral("cold"));
    const double opened = t.nsecsElapsed() / 1e6;
    double warmed = 0;
    if (warm) {
      t.restart();
      WarmUp::runAll(*db);
      warmed = t.nsecsElapsed() / 1e6;
    }
    t.restart();
    const int rows = pick(*db, p);
    std::printf("SQLite first search after a cold start %s: %-34s %7.1f ms (%d rows; open %.1f ms, warm-up %.0f ms)\n",
                warm ? "warmed " : "as is  ", p.what, t.nsecsElapsed() / 1e6, rows, opened, warmed);
  }
}

// The Session takes the connection over through con1, so the caller's pointer is empty afterwards.
std::unique_ptr<Session> session(std::unique_ptr<Db> db) {
  auto s = std::make_unique<Session>(clockSource);
  s->con1 = std::move(db);
  s->CurrentUserId = QStringLiteral("ADMIN");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bench::CatalogueSize size = bench::catalogueSize(argc, argv);
  QTemporaryDir dir;
  const QString kept = qEnvironmentVariable("KELVO_BENCH_DATA");
  // The tag names the kept catalogue by goods and purchase lines, so another size gets a catalogue
  // of its own.
  const QString tag = QStringLiteral("bench_goods_%1_%2").arg(size.goods).arg(size.purchaseLines);
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  // pgOnly needs both the variable set to 1 and a PostgreSQL connection string; otherwise the
  // SQLite runs always happen.
  const bool pgOnly = qEnvironmentVariableIntValue("KELVO_BENCH_PG_ONLY") == 1 && !pg.isEmpty();
  std::printf("%d goods\n", size.goods);
  if (!pgOnly) {
    bool fresh = true;
    // Without a kept folder the catalogue is new in the temporary folder and fresh stays true;
    // keptSqlite reports through fresh whether it still has to be filled.
    auto db = kept.isEmpty() ? bench::freshSqlite(dir.path()) : bench::keptSqlite(kept, tag, fresh);
    if (fresh) {
      bench::fillCatalogue(*db, size);
      if (!kept.isEmpty()) bench::markFilled(*db);
    }
    // The TRUNCATE checkpoint folds the log into the database file and empties it before the
    // measurements start.
    db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // The file name is read before the connection moves into the session.
    const QString file = db->settings().database;
    auto s = session(std::move(db));
    partsAgainstOne(QStringLiteral("SQLite"), *s);
    pickersWarm(QStringLiteral("SQLite"), s->db());
    firstScreens(QStringLiteral("SQLite"), *s);
    // The session and its connection close before the cold starts, which open their own.
    s.reset();
    firstSearchCold(file, false);
    firstSearchCold(file, true);
  }
  if (!pg.isEmpty()) {
    bool fresh = true;
    auto db = kept.isEmpty() ? bench::freshPostgres(pg, QStringLiteral("bench_reading")) : bench::keptPostgres(pg, tag, fresh);
    if (fresh) {
      bench::fillCatalogue(*db, size);
      if (!kept.isEmpty()) bench::markFilled(*db);
    }
    auto s = session(std::move(db));
    partsAgainstOne(QStringLiteral("PostgreSQL"), *s);
    pickersWarm(QStringLiteral("PostgreSQL"), s->db());
    firstScreens(QStringLiteral("PostgreSQL"), *s);
  }
  return 0;
}
