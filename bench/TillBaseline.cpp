/*
 * Runs the sale screen's per-entry SQL straight through the SQLite and libpq C APIs, giving the
 * "floor" timings that ratio compares against. statements() builds five SQL texts in each engine's
 * placeholder style. Each DirectEntry subclass prepares them once in open, and run() executes one
 * by index, reading every column of every row and keeping the last row's first column in last_.
 * enter() performs the sequence for one scanned item, and median, p99 and ratio summarise the
 * timing lists.
 */
#include "bench/TillBaseline.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QString>
#include <algorithm>
#include <cstdio>

namespace kelvo::bench {
namespace {

// The sale screen's statements for one entry, placeholders numbered ($n on PostgreSQL, ?n on SQLite).
const char* kGoods =
    "SELECT spzl.bm, spzl.jj, spzl.sj, spzl.hyj, spzl.tj, spzl.db, (SELECT s.cbj FROM stock s WHERE s.bm = spzl.bm "
    "ORDER BY CASE WHEN s.ckid = %1 THEN 0 ELSE 1 END LIMIT 1) AS cbj FROM spzl ";

// mark is '?' for SQLite and '$' for PostgreSQL, so "%1" becomes "?1" or "$1". The output order
// must match the enum below.
std::vector<std::string> statements(char mark) {
  std::vector<std::string> out;
  const QString m = QString(QLatin1Char(mark));
  const QString goods = QString::fromLatin1(kGoods).arg(m + u'1');
  for (const QString& s :
       {// Code, barcode, extra barcode: the first that finds the goods wins.
        // COALESCE takes the first non-null result: a code match, then a barcode, then an extra
        // barcode. enter binds the scanned code to all three and the warehouse id to parameter 1.
        goods + QStringLiteral("WHERE spzl.bm = COALESCE((SELECT g.bm FROM spzl g WHERE g.bm = %1), "
                               "(SELECT g.bm FROM spzl g WHERE g.tm = %2 LIMIT 1), "
                               "(SELECT y.bm FROM ypdm y WHERE y.fztm = %3 LIMIT 1))")
                    .arg(m + u'2', m + u'3', m + u'4'),
        QStringLiteral("SELECT dh FROM SaleMaster_temp WHERE dh >= %1 AND dh <= %2 UNION ALL "
                       "SELECT dh FROM SaleMaster WHERE dh >= %3 AND dh <= %4")
            .arg(m + u'1', m + u'2', m + u'3', m + u'4'),
        QStringLiteral("INSERT INTO SaleMaster_temp (dh, xstime, xsdate, syyid, yyyid, ckid, vipid, upload) "
                       "VALUES (%1, %2, %3, %4, NULL, %5, NULL, 1)")
            .arg(m + u'1', m + u'2', m + u'3', m + u'4', m + u'5'),
        // A line joins only a sale not paid yet.
        QStringLiteral("INSERT INTO SaleDetail_temp (dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj, yyyid, upload) "
                       "SELECT %1, %2, %3, %4, %5, %6, %7, %8, NULL, 1 FROM SaleMaster_temp "
                       "WHERE dh = %9 AND COALESCE(js, 0) IN (0, 2)")
            .arg(m + u'1', m + u'2', m + u'3', m + u'4', m + u'5', m + u'6', m + u'7', m + u'8', m + u'9'),
        // The lines added since the last one shown.
        QStringLiteral("SELECT d.saleid, s.bm, s.tm, s.pm, s.guige, s.dw, s.sj, s.hyj, d.sl, d.spsj, d.ysxj, d.sjsj, "
                       "d.sjxj, s.tj, d.yyyid FROM SaleDetail_temp d LEFT OUTER JOIN spzl s ON s.bm = d.bm "
                       "WHERE d.dh = %1 AND d.saleid > %2 ORDER BY d.saleid")
            .arg(m + u'1', m + u'2')})
    out.push_back(s.toStdString());
  return out;
}
// These indices select both st_ entries and the PostgreSQL names "s0" to "s4", so they must follow
// statements()' order.
enum { ByAny, NumberUsed, InsertHead, InsertLine, NewLines };

class SqliteEntry : public DirectEntry {
public:
  ~SqliteEntry() override {
    for (sqlite3_stmt* p : st_) sqlite3_finalize(p);
    if (c_) sqlite3_close(c_);
  }
  bool open(const QString& file) {
    // Without SQLITE_OPEN_CREATE the file must already exist, holding the Db's schema.
    if (sqlite3_open_v2(file.toUtf8().constData(), &c_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
    // The settings every Kelvo connection has (durable commits in WAL).
    sqlite3_exec(c_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON", nullptr, nullptr,
                 nullptr);
    // While another connection holds a lock, this waits up to 10 seconds rather than failing at
    // once with SQLITE_BUSY.
    sqlite3_busy_timeout(c_, 10000);
    for (const std::string& sql : statements('?')) {
      sqlite3_stmt* p = nullptr;
      // On failure, the statements already in st_ are finalized by the destructor.
      if (sqlite3_prepare_v2(c_, sql.c_str(), -1, &p, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(c_));
        return false;
      }
      st_.push_back(p);
    }
    return true;
  }
  void setFlush(bool on) override {
    sqlite3_exec(c_, on ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  }

protected:
  int run(int i, const std::vector<std::string>& values) override {
    sqlite3_stmt* p = st_[i];
    for (size_t k = 0; k < values.size(); ++k)
      sqlite3_bind_text(p, int(k + 1), values[k].c_str(), int(values[k].size()), SQLITE_TRANSIENT);
    int rows = 0, rc;
    while ((rc = sqlite3_step(p)) == SQLITE_ROW) {
      ++rows;
      // Overwritten on every row, so after the loop it holds the last row's first column; for
      // NewLines that is the highest saleid.
      last_ = reinterpret_cast<const char*>(sqlite3_column_text(p, 0));
      // Each value in its own type, as a driver hands it over.
      for (int col = 0; col < sqlite3_column_count(p); ++col) {
        switch (sqlite3_column_type(p, col)) {
          case SQLITE_INTEGER: sqlite3_column_int64(p, col); break;
          case SQLITE_FLOAT: sqlite3_column_double(p, col); break;
          case SQLITE_NULL: break;
          default: sqlite3_column_text(p, col);
        }
      }
    }
    if (rc != SQLITE_DONE) std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(c_));
    // Reset lets the prepared statement be stepped again on the next call.
    sqlite3_reset(p);
    return rows;
  }

private:
  sqlite3* c_ = nullptr;
  std::vector<sqlite3_stmt*> st_;
};

class PostgresEntry : public DirectEntry {
public:
  ~PostgresEntry() override {
    if (c_) PQfinish(c_);
  }
  bool open(const QString& connection, const QString& schema) {
    c_ = PQconnectdb(connection.toUtf8().constData());
    if (PQstatus(c_) != CONNECTION_OK) {
      std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(c_));
      return false;
    }
    // The bench's own schema name, not outside input.
    const std::string path = QStringLiteral("SET search_path TO %1, public").arg(schema).toStdString();
    PQclear(PQexec(c_, path.c_str()));
    const auto sql = statements('$');
    for (size_t i = 0; i < sql.size(); ++i) {
      // A parameter count of 0 leaves the server to infer the parameter types.
      PGresult* r = PQprepare(c_, ("s" + std::to_string(i)).c_str(), sql[i].c_str(), 0, nullptr);
      const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
      if (!ok) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(c_));
        return false;
      }
    }
    return true;
  }
  void setFlush(bool on) override {
    PQclear(PQexec(c_, on ? "SET synchronous_commit = on" : "SET synchronous_commit = off"));
  }

protected:
  int run(int i, const std::vector<std::string>& values) override {
    std::vector<const char*> v;
    for (const std::string& s : values) v.push_back(s.c_str());
    // Null lengths and formats send every value as text and ask for text results.
    PGresult* r = PQexecPrepared(c_, ("s" + std::to_string(i)).c_str(), int(v.size()), v.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(c_));
    // PQntuples is 0 for commands and for failed statements, so both report zero rows.
    const int rows = PQntuples(r);
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < PQnfields(r); ++col) PQgetvalue(r, row, col);
    if (rows > 0) last_ = PQgetvalue(r, rows - 1, 0);
    PQclear(r);
    return rows;
  }

private:
  PGconn* c_ = nullptr;
};

}  // namespace

std::unique_ptr<DirectEntry> DirectEntry::open(Db& db) {
  if (db.engine() == Engine::SQLite) {
    auto e = std::make_unique<SqliteEntry>();
    if (!e->open(db.settings().database)) return nullptr;
    return e;
  }
  auto e = std::make_unique<PostgresEntry>();
  // The connection string comes from KELVO_BENCH_PG. The schema is the Db's current_schema, so
  // both connections see the same tables. A failed open returns null.
  if (!e->open(qEnvironmentVariable("KELVO_BENCH_PG"), db.scalar(QStringLiteral("SELECT current_schema()")).toString()))
    return nullptr;
  return e;
}

void DirectEntry::enter(const std::string& code, const std::string& dh, bool first, const std::string& now,
                        const std::string& money) {
  // Warehouse "02", then the code three times, as code, barcode and extra barcode.
  run(ByAny, {"02", code, code, code});
  if (first) {
    // Only the first entry of a sale checks the number and writes the head; lastLine_ = "0" makes
    // NewLines return every line.
    run(NumberUsed, {dh, dh + "~", dh, dh + "~"});
    run(InsertHead, {dh, now, now, "1001", "02"});
    lastLine_ = "0";
  }
  // The ninth value is the sale number for the WHERE clause; the line is written only while the
  // sale's js is 0 or 2.
  run(InsertLine, {dh, code, money, money, money, money, money, money, dh});
  // lastLine_ moves to the newest saleid seen, so the next entry fetches only the lines after it.
  if (run(NewLines, {dh, lastLine_}) > 0) lastLine_ = last_;
}

double median(QList<double> ms) {
  std::sort(ms.begin(), ms.end());
  // With an even count, this picks the upper middle: [1, 2, 3, 4] gives 3. An empty list gives 0.
  return ms.isEmpty() ? 0 : ms[ms.size() / 2];
}

double p99(QList<double> ms) {
  std::sort(ms.begin(), ms.end());
  // The index is min(n - 1, n×99/100): 100 values give index 99, the largest, and 1000 values give
  // index 990.
  return ms.isEmpty() ? 0 : ms[std::min<qsizetype>(ms.size() - 1, ms.size() * 99 / 100)];
}

Ratio ratio(QList<double> ours, QList<double> floor) {
  return {median(ours) / median(floor), p99(ours) / p99(floor)};
}

}  // namespace kelvo::bench
