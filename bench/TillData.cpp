/*
 * Fills the till benches' databases with sales history, members, offline sales and shop stock, and
 * opens or builds the database the benches keep between runs. Rows batches history rows into
 * multi-row inserts, so fillHistory sends one statement per hundred rows. The other fills run one
 * prepared insert per row. Every fill runs inside one transaction. tillDatabase reuses a kept
 * database that already holds 20,000 members; otherwise it makes a fresh one and fills catalogue,
 * warehouse '02', history, members and stock in that order, because fillShopStock reads the
 * catalogue's purchase prices.
 */
#include "bench/TillData.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <memory>

#include "bench/BenchData.h"

#include "foundation/Dialect.h"
#include "foundation/Transaction.h"

namespace kelvo::bench {

namespace {

// Rows sent `rows` to a statement through one prepared multi-row insert.
class Rows {
public:
  // Prepares the full batch once. With head "INSERT INTO t (a, b)", 2 columns and 3 rows, the text
  // becomes "INSERT INTO t (a, b) VALUES (?,?),(?,?),(?,?)".
  Rows(Db& db, const QString& head, int columns, int rows = 100) : db_(db), columns_(columns), rows_(rows) {
    QStringList one(columns, QStringLiteral("?"));
    QStringList all(rows, u'(' + one.join(u',') + u')');
    full_ = std::make_unique<Prepared>(db, head + QStringLiteral(" VALUES ") + all.join(u','));
    head_ = head;
  }
  // Each row must carry exactly `columns` values, since the batch boundary is counted in values,
  // not rows.
  void add(const QVariantList& row) {
    for (const QVariant& v : row) values_ << db_.toDb(v);
    if (values_.size() == columns_ * rows_) flush();
  }
  void flush() {
    if (values_.isEmpty()) return;
    Prepared* p = full_.get();
    std::unique_ptr<Prepared> rest;
    // A short tail gets a statement of its own, sized to the rows left. For example, 27 values of
    // 9 columns give 3 groups; it is prepared and dropped within this call.
    if (values_.size() < columns_ * rows_) {
      QStringList one(columns_, QStringLiteral("?"));
      QStringList all(values_.size() / columns_, u'(' + one.join(u',') + u')');
      rest = std::make_unique<Prepared>(db_, head_ + QStringLiteral(" VALUES ") + all.join(u','));
      p = rest.get();
    }
    // Binds by position across all row groups: value i of the flat list goes to the i-th
    // placeholder.
    for (int i = 0; i < values_.size(); ++i) p->query().bindValue(i, values_[i]);
    p->run();
    values_.clear();
  }

private:
  Db& db_;
  int columns_, rows_;
  QString head_;
  QVariantList values_;
  std::unique_ptr<Prepared> full_;
};

}  // namespace

void fillHistory(Db& db, int lines) {
  Transaction tx(db);
  {
    Rows heads(db, QStringLiteral("INSERT INTO SaleMaster (dh, xsdate, xstime, syyid, ckid, js, shishou, upload)"), 8);
    Rows rows(db, QStringLiteral("INSERT INTO SaleDetail (dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj, upload)"), 9);
    // All dates start at 8:00 on one fixed day, so the data is the same on every run.
    const QDateTime day(QDate(2026, 1, 1), QTime(8, 0));
    for (int i = 0; i < lines; ++i) {
      const QString dh = QStringLiteral("H%1").arg(i / 10, 8, 10, QLatin1Char('0'));
      // A sale's header is written with its first line. For example, i = 0..9 share "H00000000"
      // and i = 10 starts "H00000001". The date moves a day every 10,000 lines, wrapping after 365
      // days, and the time moves a second per line.
      if (i % 10 == 0)
        heads.add({dh, QDateTime(day.date().addDays(i / 10000 % 365), QTime(0, 0)), day.addSecs(i), "1001", "02", 9, 30, 1});
      // Goods codes cycle over the first 1,000 codes: i = 1 gives 100919, and i = 2 gives 100838.
      rows.add({dh, QString::number(100000 + (i * 7919) % 1000), 1, 2, 3, 3, 3, 3, 1});
    }
    // Rows has no flushing destructor, so without these calls the last batch of fewer than 100
    // rows would never be written.
    heads.flush();
    rows.flush();
  }
  tx.commit();
}

void fillMembers(Db& db, int count) {
  Transaction tx(db);
  Prepared add(db, QStringLiteral("INSERT INTO vip (bh, vipid, vipname, stoped, balance) VALUES (:b, :b2, 'm', 0, 10)"));
  // Card number and member id are both 5000000 + i.
  for (int i = 0; i < count; ++i) add.run({{"b", QString::number(5000000 + i)}, {"b2", QString::number(5000000 + i)}});
  tx.commit();
}

void fillOfflineSales(Db& local, int sales, int lines, int goods) {
  Transaction tx(local);
  Prepared h(local, QStringLiteral("INSERT INTO SaleMaster_temp (dh, xsdate, xstime, syyid, ckid, js, shishou, "
                                   "yingshou, upload) VALUES (:dh, :d, :d2, '1001', '02', 1, 30, 30, 0)"));
  Prepared l(local, QStringLiteral("INSERT INTO SaleDetail_temp (dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj, upload) "
                                   "VALUES (:dh, :bm, 1, 2, 3, 3, 3, 3, 0)"));
  const QDateTime now = QDateTime::currentDateTime();
  for (int i = 0; i < sales; ++i) {
    const QString dh = QStringLiteral("OFF%1").arg(i, 6, 10, QLatin1Char('0'));
    h.run({{"dh", dh}, {"d", now}, {"d2", now}});
    for (int k = 0; k < lines; ++k) l.run({{"dh", dh}, {"bm", QString::number(100000 + (i * 13 + k) % goods)}});
  }
  tx.commit();
}

void fillShopStock(Db& db) {
  Transaction tx(db);
  // Deleting first lets a rerun after an upload restore the stock instead of adding duplicate
  // rows.
  db.exec(QStringLiteral("DELETE FROM stock WHERE ckid = '02'"));
  // Codes ending in 77, such as 100077, get no stock row. The value is 1000 × purchase price.
  db.exec(QStringLiteral("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) SELECT bm, '02', 1000, jj, 1000 * jj FROM spzl "
                         "WHERE bm NOT LIKE '%77'"));
  tx.commit();
  db.exec(QStringLiteral("ANALYZE stock"));
}

std::unique_ptr<Db> openSqlite(const QString& file, const QString& connectionName) {
  ConnectionSettings s;
  s.engine = Engine::SQLite;
  s.database = file;
  return Db::open(s, connectionName);
}

// Splits on spaces, so a value cannot contain one. Pieces without '=' and unknown keys are
// skipped. "host=/tmp port=5433 dbname=k" gives host "/tmp", port 5433 and database "k"; a
// non-numeric port becomes 0.
ConnectionSettings postgresSettings(const QString& conn) {
  ConnectionSettings s;
  s.engine = Engine::PostgreSQL;
  for (const QString& part : conn.split(u' ', Qt::SkipEmptyParts)) {
    const int eq = part.indexOf(u'=');
    if (eq < 0) continue;
    const QString k = part.left(eq), v = part.mid(eq + 1);
    if (k == u"host") s.host = v;
    else if (k == u"port") s.port = v.toInt();
    else if (k == u"dbname") s.database = v;
    else if (k == u"user") s.user = v;
    else if (k == u"password") s.password = v;
  }
  return s;
}

std::unique_ptr<Db> openPostgres(const QString& conn, const QString& schema, const QString& connectionName) {
  auto db = Db::open(postgresSettings(conn), connectionName);
  // A schema that does not exist yields nullptr instead of a connection that finds no tables.
  if (!db->first(QStringLiteral("SELECT 1 FROM information_schema.schemata WHERE schema_name = :s"), {{"s", schema}}))
    return nullptr;
  // Unqualified table names resolve to the schema first, then to public.
  db->exec(QStringLiteral("SET search_path TO %1, public").arg(schema));
  return db;
}

std::unique_ptr<Db> tillDatabase(Engine engine, const QString& folder, int goods, int history) {
  // goods 20000 and history 1000000 give "till_20000_1000000".
  const QString tag = QStringLiteral("till_%1_%2").arg(goods).arg(history);
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  const bool sqlite = engine == Engine::SQLite;
  const char* name = sqlite ? "sqlite" : "postgres";
  const QString dir = QDir(folder).filePath(tag);
  std::unique_ptr<Db> db;
  // SQLite is opened only when the file exists. PostgreSQL is always tried, and openPostgres
  // returns null when the schema is missing.
  if (sqlite && QFile::exists(dir + QStringLiteral("/bench.db")))
    db = openSqlite(dir + QStringLiteral("/bench.db"), QStringLiteral("bench_sqlite"));
  else if (!sqlite)
    db = openPostgres(pg, tag, QStringLiteral("bench_pg"));
  try {
    // Members are filled after history, so 20,000 of them mark a finished fill. A query error,
    // such as a missing table, falls through to a rebuild.
    if (db && db->scalar(QStringLiteral("SELECT COUNT(*) FROM vip")).toInt() == 20000) {
      // Data sets made before they had stock get it now.
      if (!db->first(QStringLiteral("SELECT 1 FROM stock WHERE ckid = '02' LIMIT 1"))) fillShopStock(*db);
      std::printf("%-10s data kept from an earlier run: %d goods, %d extra barcodes, %d closed sale lines, 20000 members\n",
                  name, goods, goods / 4, history);
      return db;
    }
  } catch (const DbError&) {
  }
  // Drops any half-usable connection before the database is made afresh.
  db.reset();
  QDir().mkpath(dir);
  db = sqlite ? freshSqlite(dir) : freshPostgres(pg, tag);
  CatalogueSize size;
  size.goods = goods;
  size.extraBarcodes = goods / 4;
  size.purchaseLines = 0;
  QElapsedTimer t;
  t.start();
  fillCatalogue(*db, size);
  // The warehouse row is inserted before fillShopStock writes stock for '02'.
  db->exec(QStringLiteral("INSERT INTO ckzl (ckid, ckname) VALUES ('02', 'shop')"));
  fillHistory(*db, history);
  fillMembers(*db, 20000);
  db->exec(QStringLiteral("ANALYZE"));
  fillShopStock(*db);
  std::printf("%-10s data: %d goods, %d extra barcodes, %d closed sale lines, 20000 members in %.1f s\n", name, goods,
              size.extraBarcodes, history, t.elapsed() / 1000.0);
  return db;
}

}  // namespace kelvo::bench
