// The goods entry of the till against its floor: the same statements issued straight through
// the database's own C interface (sqlite3, libpq), prepared once, on the same database, in
// alternating rounds with the till's own entry (SaleLogic on Qt SQL).
//   bin/kelvo_bench_till_baseline [goods] [closedLines] [folder]
//   (SQLite; PostgreSQL too with KELVO_BENCH_PG; databases kept as kelvo_bench_till keeps them)
// KELVO_BENCH_NO_FLUSH=1 lets both sides commit without waiting for the disk (SQLite
// synchronous=NORMAL, PostgreSQL synchronous_commit=off): the software's own cost, without the
// flush that otherwise dominates every committed line.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "bench/TillData.h"
#include "foundation/Clock.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "frontdesk/SaleLogic.h"

using namespace kelvo;

namespace {

// Answers every confirmation yes, drops messages and prints database errors to stderr, so the
// timed loops never wait for input.
class QuietPrompt : public Prompt {
public:
  void inform(const QString&, const QString&) override {}
  bool confirm(const QString&) override { return true; }
  void dbError(const QString& t) override { std::fprintf(stderr, "db error: %s\n", qPrintable(t)); }
};

// SaleLogic's statements for one entry, placeholders numbered ($n on PostgreSQL, ?n on SQLite).
const char* kGoods =
    "SELECT spzl.bm, spzl.jj, spzl.sj, spzl.hyj, spzl.tj, spzl.db, (SELECT s.cbj FROM stock s WHERE s.bm = spzl.bm "
    "ORDER BY CASE WHEN s.ckid = %1 THEN 0 ELSE 1 END LIMIT 1) AS cbj FROM spzl ";
// Builds the seven statement texts once per placeholder mark and keeps them in function statics:
// '$' fills the PostgreSQL set, any other mark the SQLite set. In the goods look-ups the first
// placeholder is the warehouse that the cost-price subquery puts first and the second is the code;
// with '?' the look-up by code ends "WHERE spzl.bm = ?2 LIMIT 1". The push order is the order of
// the enum below.
const std::vector<std::string>& statements(char mark) {
  static std::vector<std::string> pg, lite;
  auto& out = mark == '$' ? pg : lite;
  if (out.empty()) {
    const QString m = QString(QLatin1Char(mark));
    const QString goods = QString::fromLatin1(kGoods).arg(m + u'1');
    for (const QString& s : {goods + QStringLiteral("WHERE spzl.bm = %1 LIMIT 1").arg(m + u'2'),
                             goods + QStringLiteral("WHERE spzl.tm = %1 LIMIT 1").arg(m + u'2'),
                             goods + QStringLiteral("WHERE spzl.bm = (SELECT y.bm FROM ypdm y WHERE y.fztm = %1 LIMIT 1)")
                                         .arg(m + u'2'),
                             QStringLiteral("SELECT dh FROM SaleMaster_temp WHERE dh = %1 UNION ALL "
                                            "SELECT dh FROM SaleMaster WHERE dh = %2")
                                 .arg(m + u'1', m + u'2'),
                             QStringLiteral("INSERT INTO SaleMaster_temp (dh, xstime, xsdate, syyid, yyyid, ckid, vipid, "
                                            "upload) VALUES (%1, %2, %3, %4, NULL, %5, NULL, 1)")
                                 .arg(m + u'1', m + u'2', m + u'3', m + u'4', m + u'5'),
                             QStringLiteral("INSERT INTO SaleDetail_temp (dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj, yyyid, "
                                            "upload) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, NULL, 1)")
                                 .arg(m + u'1', m + u'2', m + u'3', m + u'4', m + u'5', m + u'6', m + u'7', m + u'8'),
                             QStringLiteral("SELECT d.saleid, s.bm, s.tm, s.pm, s.guige, s.dw, s.sj, s.hyj, d.sl, d.spsj, "
                                            "d.ysxj, d.sjsj, d.sjxj, s.tj, d.yyyid FROM SaleDetail_temp d LEFT OUTER JOIN "
                                            "spzl s ON s.bm = d.bm WHERE d.dh = %1 AND d.saleid > %2 ORDER BY d.saleid")
                                 .arg(m + u'1', m + u'2')})
      out.push_back(s.toStdString());
  }
  return out;
}
// Indexes into statements() and, on PostgreSQL, the suffix of the prepared names s0 to s6; a new
// statement needs its name here at the same place as in the list.
enum { ByCode, ByBarcode, ByExtra, NumberUsed, InsertHead, InsertLine, Lines };

// One engine's C interface: run statement `i` with text values, return the rows read (every
// value of every row is fetched; the first value of the last row is kept in lastFirstValue).
using Run = std::function<int(int i, const std::vector<std::string>& values)>;
// Written by each Run while it reads rows and read by enterDirect as the last saleid shown; on
// SQLite it changes only when the first value is an integer.
std::string lastFirstValue;

// The entry as SaleLogic does it: look-ups until one finds the goods, the header on the first
// line, the line (committed on its own), the lines after the last one shown.
void enterDirect(const Run& run, const std::string& code, const std::string& dh, bool first, const std::string& now,
                 const std::string& money) {
  // The saleid after which the line refresh reads. It is reset to "0" on a sale's first line, so
  // that refresh reads every line and each later one only the lines after it; being static, it
  // assumes each sale's entries arrive in order.
  static std::string shown;
  if (first) shown = "0";
  // Code, then barcode, then extra barcode, stopping at the first look-up that returns a row; "02"
  // is the warehouse bound for the cost-price ordering. A goods code costs one query, an extra
  // barcode three.
  if (run(ByCode, {"02", code}) == 0 && run(ByBarcode, {"02", code}) == 0) run(ByExtra, {"02", code});
  if (first) {
    // First line only: the number is checked against both sale tables (one placeholder each), then
    // the header is written for clerk "1001" in warehouse "02".
    run(NumberUsed, {dh, dh});
    run(InsertHead, {dh, now, now, "1001", "02"});
  }
  // Every money column gets the same text ("3.5" from compare).
  run(InsertLine, {dh, code, money, money, money, money, money, money});
  // No rows read leaves the last shown saleid as it was.
  if (run(Lines, {dh, shown}) > 0) shown = lastFirstValue;
}

// Entry times in milliseconds: qt through SaleLogic, direct through the C interface, for the same
// codes.
struct Figures {
  QList<double> qt, direct;
};

// Sorts its copy; the median is element size/2 and the 99th percentile element size*99/100,
// clamped to the last, so 600 timings give indexes 300 and 594.
void report(const char* engine, const char* what, QList<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-10s %-40s n=%-5lld median %7.3f ms   p99 %7.3f ms\n", engine, what, (long long)ms.size(),
              ms[ms.size() / 2], ms[std::min<qsizetype>(ms.size() - 1, ms.size() * 99 / 100)]);
}

// Any non-empty value of KELVO_BENCH_NO_FLUSH counts as set.
bool noFlush() { return !qEnvironmentVariable("KELVO_BENCH_NO_FLUSH").isEmpty(); }

void compare(const char* engine, std::unique_ptr<Db> db, int goods, const Run& run) {
  // Relaxes the Qt connection as runSqlite and runPostgres relax the C one, so neither side waits
  // for the disk alone.
  if (noFlush())
    db->exec(db->engine() == Engine::SQLite ? QStringLiteral("PRAGMA synchronous=NORMAL")
                                            : QStringLiteral("SET synchronous_commit = off"));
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
  Figures f;
  QElapsedTimer t;
  // Static so sale numbers stay distinct across both engines in one process; milliseconds 1234 and
  // count 1 give "C12341".
  static int salesMade = 0;
  // Twenty rounds of thirty entries, 600 timings per side, none dropped as warm-up; each round
  // SaleLogic enters and posts its sale first, then the C side enters the same codes into a sale
  // of its own.
  for (int round = 0; round < 20; ++round) {
    QStringList codes;
    for (int i = 0; i < 30; ++i) {
      // n = (round*131 + i*977) % goods spreads the picks; with goods above 1954, round 0 and i 2
      // give n 1954 and code "101954". The extra barcode index is n modulo goods/4.
      const int n = (round * 131 + i * 977) % goods;
      codes << (i % 3 == 0 ? bench::goodsBarcode(n) : i % 3 == 1 ? bench::extraBarcode(n % extra) : QString::number(100000 + n));
    }
    for (const QString& c : codes) {
      t.restart();
      sale.enter(c);
      f.qt << t.nsecsElapsed() / 1e6;
    }
    Payment p;
    p.yingshou = sale.sumYsxj();
    p.shishou = sale.sumSjxj();
    p.shoukuan = p.shishou;
    // Posting is outside the timings; its result is not read.
    sale.post(p);
    const std::string dh = QStringLiteral("C%1%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(++salesMade).toStdString();
    const std::string now = Db::dateTimeText(QDateTime::currentDateTime()).toStdString();
    for (int i = 0; i < codes.size(); ++i) {
      t.restart();
      enterDirect(run, codes[i].toStdString(), dh, i == 0, now, "3.5");
      f.direct << t.nsecsElapsed() / 1e6;
    }
  }
  report(engine, "goods entry, SaleLogic on Qt SQL", f.qt);
  report(engine, "goods entry, same statements, C interface", f.direct);
  // Sorted here because report sorted only its copies.
  std::sort(f.qt.begin(), f.qt.end());
  std::sort(f.direct.begin(), f.direct.end());
  std::printf("%-10s ratio of medians %.2f, of 99th percentiles %.2f\n", engine,
              f.qt[f.qt.size() / 2] / f.direct[f.direct.size() / 2],
              f.qt[f.qt.size() * 99 / 100] / f.direct[f.direct.size() * 99 / 100]);
}

// Opens the same file as the Qt connection, read-write and without creating it; when that fails
// nothing is measured for SQLite.
void runSqlite(const QString& folder, int goods, int history) {
  auto db = bench::tillDatabase(Engine::SQLite, folder, goods, history);
  const QByteArray file = db->settings().database.toUtf8();
  sqlite3* c = nullptr;
  if (sqlite3_open_v2(file.constData(), &c, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
  // The settings every Kelvo connection has (durable commits in WAL).
  sqlite3_exec(c, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
  // Comes after the line above, so it replaces FULL.
  if (noFlush()) sqlite3_exec(c, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  // Both connections write the same file, so a locked database is waited for up to ten seconds
  // instead of failing at once.
  sqlite3_busy_timeout(c, 10000);
  std::vector<sqlite3_stmt*> st;
  // Every statement is prepared before any timing; one failure prints the text and error and ends
  // the SQLite run.
  for (const std::string& sql : statements('?')) {
    sqlite3_stmt* p = nullptr;
    if (sqlite3_prepare_v2(c, sql.c_str(), -1, &p, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(c));
      return;
    }
    st.push_back(p);
  }
  // Binds the values as text to ?1, ?2 and on in order; SQLITE_TRANSIENT has SQLite copy them,
  // since the vector is a temporary. Steps to the end, counting rows and fetching each value.
  Run run = [&](int i, const std::vector<std::string>& values) {
    sqlite3_stmt* p = st[i];
    for (size_t k = 0; k < values.size(); ++k)
      sqlite3_bind_text(p, int(k + 1), values[k].c_str(), int(values[k].size()), SQLITE_TRANSIENT);
    int rows = 0, rc;
    while ((rc = sqlite3_step(p)) == SQLITE_ROW) {
      ++rows;
      // Each value in its own type, as a driver hands it over.
      for (int col = 0; col < sqlite3_column_count(p); ++col) {
        switch (sqlite3_column_type(p, col)) {
          case SQLITE_INTEGER:
            if (col == 0) lastFirstValue = std::to_string(sqlite3_column_int64(p, col));
            else sqlite3_column_int64(p, col);
            break;
          case SQLITE_FLOAT: sqlite3_column_double(p, col); break;
          case SQLITE_NULL: break;
          default: sqlite3_column_text(p, col);
        }
      }
    }
    if (rc != SQLITE_DONE) std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(c));
    // Resets so the next call can run the statement again; every call binds all its values anew.
    sqlite3_reset(p);
    return rows;
  };
  compare("sqlite", std::move(db), goods, run);
  for (sqlite3_stmt* p : st) sqlite3_finalize(p);
  sqlite3_close(c);
}

// Reaches the same server through KELVO_BENCH_PG; on a failed connection nothing is measured for
// PostgreSQL.
void runPostgres(const QString& folder, int goods, int history) {
  const QString conn = qEnvironmentVariable("KELVO_BENCH_PG");
  auto db = bench::tillDatabase(Engine::PostgreSQL, folder, goods, history);
  PGconn* c = PQconnectdb(conn.toUtf8().constData());
  if (PQstatus(c) != CONNECTION_OK) {
    std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(c));
    return;
  }
  // Unqualified table names then resolve to the schema till_<goods>_<history> before public.
  const std::string path = QStringLiteral("SET search_path TO till_%1_%2, public").arg(goods).arg(history).toStdString();
  PQclear(PQexec(c, path.c_str()));
  if (noFlush()) PQclear(PQexec(c, "SET synchronous_commit = off"));
  const auto& sql = statements('$');
  for (size_t i = 0; i < sql.size(); ++i) {
    // Named s0, s1 and on by index so Run finds each by the enum value; parameter types are left
    // to the server.
    PGresult* r = PQprepare(c, ("s" + std::to_string(i)).c_str(), sql[i].c_str(), 0, nullptr);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(c));
    PQclear(r);
  }
  Run run = [&](int i, const std::vector<std::string>& values) {
    std::vector<const char*> v;
    for (const std::string& s : values) v.push_back(s.c_str());
    // Parameters go as text (null lengths and formats) and the result comes back as text (last
    // argument 0).
    PGresult* r = PQexecPrepared(c, ("s" + std::to_string(i)).c_str(), int(v.size()), v.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(c));
    // Every value is fetched as text; the first value of the last row is kept for enterDirect.
    const int rows = PQntuples(r);
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < PQnfields(r); ++col)
        if (col == 0) lastFirstValue = PQgetvalue(r, row, col);
        else PQgetvalue(r, row, col);
    PQclear(r);
    return rows;
  };
  compare("postgres", std::move(db), goods, run);
  PQfinish(c);
}

}  // namespace

// Goods default to 200,000 and closed lines to 2,000,000; without a folder the databases live in a
// temporary directory. SQLite always runs; PostgreSQL only when KELVO_BENCH_PG is set.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;
  const int history = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2000000;
  QTemporaryDir temp;
  const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : temp.path();
  runSqlite(folder, goods, history);
  if (!qEnvironmentVariable("KELVO_BENCH_PG").isEmpty()) runPostgres(folder, goods, history);
  return 0;
}
