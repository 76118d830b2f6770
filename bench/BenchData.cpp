/*
 * Builds or reopens benchmark databases and fills them with generated goods, barcodes, purchase
 * bills and stock. freshSqlite and freshPostgres always start empty. keptSqlite and keptPostgres
 * reuse a database only when the bench_filled marker table exists, upgrading its schema; otherwise
 * the caller fills it and then calls markFilled. Generated rows pass through BatchInsert as
 * multi-row INSERTs with every value bound, one transaction per fill, followed by a statistics
 * refresh. catalogueSize reads sizes from the environment and then the arguments, and spawnSelf
 * re-executes the program as a child worker.
 */
#include "bench/BenchData.h"

#include <unistd.h>

#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>

#include "foundation/PasswordHash.h"
#include "foundation/Pinyin.h"
#include "foundation/Transaction.h"
#include "foundation/schema/LastReceipt.h"
#include "foundation/schema/Schema.h"

namespace kelvo::bench {
namespace {

// The 12 digits are zero-padded and weighted 1, 3, 1, 3 from the left, and the check digit tops
// the sum up to a multiple of ten. For 690000000000 the sum is 6 + 9×3 = 33, the check digit is 7,
// and the result is "6900000000007". The outer % 10 turns a check of 10 into 0.
QString ean13(qint64 twelve) {
  const QString d = QStringLiteral("%1").arg(twelve, 12, 10, QLatin1Char('0'));
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (d[i].unicode() - '0') * (i % 2 ? 3 : 1);
  return d + QString::number((10 - sum % 10) % 10);
}

// Inserts rows in batches of up to `batch` per statement, every value bound.
class BatchInsert {
public:
  // columns must equal the number of columns named in head. The destructor flushes the last
  // partial batch, which is why fillCatalogue scopes each inserter in its own block.
  BatchInsert(Db& db, QString head, int columns, int batch = 200)
      : db_(db), head_(std::move(head)), columns_(columns), batch_(batch) {}
  ~BatchInsert() { flush(); }
  void add(const QVariantList& row) {
    rows_ << row;
    if (rows_.size() == batch_) flush();
  }
  void flush() {
    if (rows_.isEmpty()) return;
    QStringList groups;
    Params p;
    for (int r = 0; r < rows_.size(); ++r) {
      QStringList names;
      for (int c = 0; c < columns_; ++c) {
        // Names run p<row>_<col>, unique within one statement; row 2, column 5 binds as ":p2_5",
        // and a row group reads "(:p0_0,:p0_1,…)".
        const QString n = QStringLiteral("p%1_%2").arg(r).arg(c);
        names << u':' + n;
        p << qMakePair(n, rows_[r][c]);
      }
      groups << u'(' + names.join(u',') + u')';
    }
    // One statement carries the whole batch, for example 40 goods rows × 23 columns = 920 bound
    // values.
    db_.exec(head_ + QStringLiteral(" VALUES ") + groups.join(u','), p);
    rows_.clear();
  }

private:
  Db& db_;
  QString head_;
  int columns_;
  int batch_;
  QList<QVariantList> rows_;
};

}  // namespace

// take accepts only positive integers. The environment is read first and the arguments after, so
// an argument wins. Unrecognised arguments are shifted down and argc shrinks: "prog --goods=5000
// -v" gives 5000 goods, 1000 extra barcodes, and argv "prog", "-v" with argc 2.
CatalogueSize catalogueSize(int& argc, char** argv, const CatalogueSize& defaults) {
  CatalogueSize size = defaults;
  auto take = [](const QString& text, int& to) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok && n > 0) to = n;
    return ok && n > 0;
  };
  if (take(qEnvironmentVariable("KELVO_BENCH_GOODS"), size.goods)) size.extraBarcodes = size.goods / 5;
  take(qEnvironmentVariable("KELVO_BENCH_LINES"), size.purchaseLines);
  // Starting at 1 keeps argv[0] in place.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a.startsWith(QLatin1String("--goods="))) {
      if (take(a.mid(8), size.goods)) size.extraBarcodes = size.goods / 5;
    } else if (a.startsWith(QLatin1String("--lines="))) {
      take(a.mid(8), size.purchaseLines);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return size;
}

// Goods barcodes start at 690000000000 and extra barcodes at 480000000000, so extra barcode 0 is
// "4800000000002".
QString goodsBarcode(int i) { return ean13(690000000000LL + i); }
QString extraBarcode(int i) { return ean13(480000000000LL + i); }

namespace {
// The PostgreSQL schema `name` dropped, made again with the tables, and searched first.
void makeSchemaAnew(Db& db, const QString& name) {
  // The schema name is spliced into the SQL text, since identifiers cannot be bound as parameters.
  db.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(name));
  db.exec(QStringLiteral("CREATE SCHEMA %1").arg(name));
  db.exec(QStringLiteral("SET search_path TO %1, public").arg(name));
  schema::createSchema(db, password::hash(QStringLiteral("123456")));
}
}  // namespace

std::unique_ptr<Db> freshSqlite(const QString& folder) {
  ConnectionSettings s;
  s.engine = Engine::SQLite;
  s.database = QDir(folder).filePath(QStringLiteral("bench.db"));
  // Deleting the old file makes the database start empty.
  QFile::remove(s.database);
  auto db = Db::open(s, QStringLiteral("bench_sqlite"));
  schema::createSchema(*db, password::hash(QStringLiteral("123456")));
  return db;
}

std::unique_ptr<Db> openPostgres(const QString& conn, const QString& schemaName, bool fresh) {
  ConnectionSettings s;
  s.engine = Engine::PostgreSQL;
  // The connection string is read as space-separated key=value pairs, such as "host=h port=5432
  // dbname=d"; parts without '=' and unknown keys are ignored.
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
  auto db = Db::open(s, QStringLiteral("bench_pg"));
  if (fresh) makeSchemaAnew(*db, schemaName);
  else db->exec(QStringLiteral("SET search_path TO %1, public").arg(schemaName));
  return db;
}

std::unique_ptr<Db> freshPostgres(const QString& conn, const QString& schemaName) {
  return openPostgres(conn, schemaName, true);
}

namespace {
bool filled(Db& db) {
  try {
    // Any exception from the probe counts as "not filled".
    db.exec(QStringLiteral("SELECT 1 FROM bench_filled"));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
}  // namespace

std::unique_ptr<Db> keptSqlite(const QString& folder, const QString& tag, bool& fresh) {
  ConnectionSettings s;
  s.engine = Engine::SQLite;
  s.database = QDir(folder).filePath(tag + QStringLiteral(".db"));
  // An existing file without the marker falls through and is deleted and rebuilt below.
  if (QFile::exists(s.database)) {
    auto db = Db::open(s, QStringLiteral("bench_sqlite"));
    if (filled(*db)) {
      fresh = false;
      schema::upgrade(*db, schema::upgradeSteps(), {});  // a catalogue kept from an older version
      return db;
    }
  }
  fresh = true;
  QDir().mkpath(folder);
  QFile::remove(s.database);
  auto db = Db::open(s, QStringLiteral("bench_sqlite"));
  schema::createSchema(*db, password::hash(QStringLiteral("123456")));
  return db;
}

std::unique_ptr<Db> keptPostgres(const QString& conn, const QString& tag, bool& fresh) {
  // One connection: opening a second under the same name would close the first's.
  auto db = openPostgres(conn, tag, false);
  // Whether the schema is fresh is decided first: only a kept schema is upgraded, and only a fresh
  // one is dropped with CASCADE and rebuilt.
  fresh = !filled(*db);
  if (!fresh) schema::upgrade(*db, schema::upgradeSteps(), {});  // a catalogue kept from an older version
  if (fresh) makeSchemaAnew(*db, tag);
  return db;
}

// A run that stops before this call leaves no marker, so the next run rebuilds the data.
void markFilled(Db& db) { db.exec(QStringLiteral("CREATE TABLE bench_filled (x INTEGER)")); }

// Statistics, and on PostgreSQL the visibility map a shop's autovacuum sets within a minute
// of a bulk load: without it every index-only read of the fresh tables visits the heap too.
static void settle(Db& db) {
  // PostgreSQL refuses VACUUM inside a transaction block, which is why both fills call this after
  // commit.
  db.exec(db.engine() == Engine::PostgreSQL ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

void fillCatalogue(Db& db, const CatalogueSize& size) {
  // Names pair two words with a number: i = 21 gives words[1] + words[1] + "21", that is "可乐可乐21".
  static const QStringList words{"可口", "可乐", "雪碧", "矿泉水", "牛奶", "酸奶", "面包", "饼干", "薯片", "方便面",
                                 "大米", "食用油", "酱油", "香醋", "白糖", "洗衣粉", "牙膏", "毛巾", "纸巾", "香皂"};
  static const QStringList units{"瓶", "袋", "盒", "包", "箱", "个"};
  const QDateTime t0(QDate(2026, 1, 1), QTime(8, 0));
  Transaction tx(db);
  {
    BatchInsert goods(db,
                      QStringLiteral("INSERT INTO spzl (bm, tm, pm, py, dw, guige, jj, sj, hyj, pfj, lbid, tj, vid, "
                                     "stoped, nokc, sz, sztype, db, sx, xx, cx, ctime, c_userid)"),
                      23, 40);
    for (int i = 0; i < size.goods; ++i) {
      const QString name = words[i % words.size()] + words[(i / words.size()) % words.size()] +
                           QString::number(i % 997);
      // sj cycles from 1.0 to 50.9 in steps of 0.1. For i = 123, sj is 13.3, jj (×0.8) is 10.64,
      // hyj (×0.95) is 12.635 and pfj (×0.9) is 11.97.
      const double sj = 1 + (i % 500) / 10.0;
      goods.add({QString::number(100000 + i), goodsBarcode(i), name, PinyinCode(name), units[i % units.size()],
                 QStringLiteral("%1g").arg(100 + i % 900), sj * 0.8, sj, sj * 0.95, sj * 0.9,
                 QStringLiteral("%1").arg(101 + i % 40, 4, 10, QLatin1Char('0')), i % 17 == 0 ? 1 : 0,
                 QStringLiteral("V%1").arg(i % 50, 3, 10, QLatin1Char('0')), i % 23 == 0 ? 1 : 0, 0, 0, 0, 0, 100, 10,
                 0, t0.addSecs(i), QStringLiteral("ADMIN")});
    }
  }
  {
    BatchInsert extras(db, QStringLiteral("INSERT INTO ypdm (bm, fztm)"), 2, 300);
    // Extra barcode i points at goods code 100000 + (i×7) mod goods; with 100000 goods, i = 3 maps
    // to 100021.
    for (int i = 0; i < size.extraBarcodes; ++i)
      extras.add({QString::number(100000 + (i * 7) % size.goods), extraBarcode(i)});
  }
  {
    BatchInsert heads(db, QStringLiteral("INSERT INTO cgjhzd (dh, createid, ctime, inure, vid, ckid)"), 6, 200);
    BatchInsert lines(db, QStringLiteral("INSERT INTO cgjhdetail (dh, bm, jj, sl, sj, xj, ckid)"), 7, 150);
    // This is a ceiling division: 25 lines at 10 per bill make 3 bills, the last holding 5 lines.
    const int bills = (size.purchaseLines + size.linesPerBill - 1) / size.linesPerBill;
    int line = 0;
    for (int b = 0; b < bills; ++b) {
      // Bill b = 7 gets the number "202600000007".
      const QString dh = QStringLiteral("2026%1").arg(b, 8, 10, QLatin1Char('0'));
      // inure is 0 when b % 10 == 9, so one bill in ten stays unposted.
      heads.add({dh, QStringLiteral("ADMIN"), t0.addSecs(b * 60), b % 10 == 9 ? 0 : 1,
                 QStringLiteral("V%1").arg(b % 50, 3, 10, QLatin1Char('0')), QStringLiteral("01")});
      for (int l = 0; l < size.linesPerBill && line < size.purchaseLines; ++l, ++line) {
        // Stepping by 13 modulo the goods count spreads the lines across the catalogue.
        const int g = (line * 13) % size.goods;
        lines.add({dh, QString::number(100000 + g), 2.5, 10, 3.2, 25, QStringLiteral("01")});
      }
    }
  }
  // The bills went in without posting: the goods' last receipt dates as posting keeps them.
  // Statistics first: without them PostgreSQL plans the fill over millions of fresh lines
  // as if the tables were empty (an hour at 2,000,000 lines).
  for (const char* t : {"spzl", "cgjhzd", "cgjhdetail"}) db.exec(QStringLiteral("ANALYZE ") + QLatin1String(t));
  // This runs inside the same transaction, so the dates become visible together with the rows;
  // settle follows the commit.
  fillLastReceiptDates(db);
  tx.commit();
  settle(db);
}

void fillWarehouseStock(Db& db, int warehouses) {
  Transaction tx(db);
  for (int w = 1; w <= warehouses; ++w) {
    // Warehouse ids are padded to two digits, "01" to "NN".
    const QString id = QStringLiteral("%1").arg(w, 2, 10, QLatin1Char('0'));
    db.exec(QStringLiteral("INSERT INTO ckzl (ckid, ckname, upsl, downsl, upje, downje) "
                           "VALUES (:id, :name, 1000000, 100, 10000000, 1000)"),
            {{"id", id}, {"name", QStringLiteral("仓库") + id}});
  }
  const QString last = QStringLiteral("%1").arg(warehouses, 2, 10, QLatin1Char('0'));
  // The cross join writes goods × warehouses rows. For goods 0 (jj 0.8, sj 1.0, lbid "0101"), the
  // last warehouse gets kcsl 10, cbj 1.3 and xj 13.00, and every other warehouse gets cbj 0.8.
  db.exec(QStringLiteral("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) "
                         "SELECT bm, ckid, kcsl, cbj, ROUND(kcsl * cbj, 2) FROM ("
                         "SELECT spzl.bm, ckzl.ckid, spzl.sj * 10 AS kcsl, "
                         "spzl.jj + CASE WHEN ckzl.ckid = :last AND spzl.lbid = '0101' THEN 0.5 ELSE 0 END AS cbj "
                         "FROM spzl CROSS JOIN ckzl) s"),
          {{"last", last}});
  // vid is "V007" when i % 50 == 7, so one goods in fifty is marked.
  db.exec(QStringLiteral("UPDATE spzl SET nokc = 1 WHERE vid = 'V007'"));
  tx.commit();
  settle(db);
}

pid_t spawnSelf(const QStringList& args) {
  QList<QByteArray> bytes;
  // The byte arrays stay alive until execv, so the char pointers into them remain valid in the
  // child.
  for (const QString& a : args) bytes << a.toLocal8Bit();
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // /proc/self/exe is the running binary on Linux. If execv fails, the child leaves with status
    // 127 through _exit, which skips the parent's exit handlers. The parent receives the pid, or
    // -1 if fork failed.
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  return pid;
}

}  // namespace kelvo::bench
