// The journal (操作日志): what a record adds to a till action that commits, what verifying a
// million records takes, and how large a busy till's year of records is.
//   bin/kelvo_bench_audit [records]   (SQLite; PostgreSQL too with KELVO_BENCH_PG)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "bench/BenchData.h"
#include "foundation/Audit.h"
#include "foundation/Clock.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"

using namespace kelvo;

namespace {

// A busy till's day of recorded actions: card payments and change to cards, lines deleted,
// discounts, returns, voids, drawer openings, reprints, logins.
constexpr int kRecordsPerTillDay = 100 + 40 + 30 + 10 + 5 + 10 + 5 + 3;

double median(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A till action that commits on its own: a sale voided (its header and lines removed).
void voidSale(Db& db, int n, bool withRecord, Session& s) {
  const QString dh = QStringLiteral("B%1").arg(n, 8, 10, QChar(u'0'));
  db.exec(QStringLiteral("INSERT INTO SaleMaster_temp (dh, js, yingshou) VALUES (:dh, 0, 12.5)"), {{"dh", dh}});
  db.exec(QStringLiteral("INSERT INTO SaleDetail_temp (dh, bm, sl) VALUES (:dh, '100001', 1)"), {{"dh", dh}});
  Transaction t(db);
  db.exec(QStringLiteral("DELETE FROM SaleDetail_temp WHERE dh = :dh"), {{"dh", dh}});
  db.exec(QStringLiteral("DELETE FROM SaleMaster_temp WHERE dh = :dh AND js = 0"), {{"dh", dh}});
  if (withRecord) audit::record(s, db, {audit::action::SaleVoided, dh, QStringLiteral("12.50"), {}, QStringLiteral("顾客取消")});
  t.commit();
}

// Chained records written fast (500 to a statement), as many tills' years would leave them.
void fillJournal(Db& db, int records) {
  constexpr int kBatch = 500;
  audit::Row r;
  r.chain = QStringLiteral("BULK");
  r.machine = QStringLiteral("BULK");
  r.program = QStringLiteral("Kelvo_sale");
  r.userId = QStringLiteral("1001");
  r.userName = QStringLiteral("收银员");
  r.reason = QStringLiteral("顾客取消");
  QDateTime ts(QDate(2025, 1, 1), QTime(8, 0));
  Transaction t(db);
  for (int from = 0; from < records; from += kBatch) {
    QStringList values;
    Params p;
    for (int i = from; i < std::min(records, from + kBatch); ++i) {
      r.seq = i + 1;
      r.ts = ts.addSecs(i * 30);
      r.action = i % 3 == 0 ? audit::action::CardPayment : audit::action::LineDeleted;
      r.object = QString::number(100000 + i % 5000);
      r.newValue = QString::number(i % 997) + QStringLiteral(".50");
      r.prevHash = r.hash;
      r.hash = audit::hashOf(r);
      const QString k = QString::number(i - from);
      values << QStringLiteral("(:c%1, :s%1, :t%1, :m%1, :p%1, :u%1, :n%1, :a%1, :o%1, :v%1, :r%1, :h%1, :x%1)").arg(k);
      p << qMakePair(QStringLiteral("c") + k, QVariant(r.chain)) << qMakePair(QStringLiteral("s") + k, QVariant(r.seq))
        << qMakePair(QStringLiteral("t") + k, db.toDb(r.ts)) << qMakePair(QStringLiteral("m") + k, QVariant(r.machine))
        << qMakePair(QStringLiteral("p") + k, QVariant(r.program)) << qMakePair(QStringLiteral("u") + k, QVariant(r.userId))
        << qMakePair(QStringLiteral("n") + k, QVariant(r.userName)) << qMakePair(QStringLiteral("a") + k, QVariant(r.action))
        << qMakePair(QStringLiteral("o") + k, QVariant(r.object)) << qMakePair(QStringLiteral("v") + k, QVariant(r.newValue))
        << qMakePair(QStringLiteral("r") + k, QVariant(r.reason)) << qMakePair(QStringLiteral("h") + k, QVariant(r.prevHash))
        << qMakePair(QStringLiteral("x") + k, QVariant(r.hash));
    }
    db.exec(QStringLiteral("INSERT INTO audit (chain, seq, ts, machine, program, userid, username, action, object, "
                           "newvalue, reason, prevhash, hash) VALUES ") +
                values.join(u", "),
            p);
  }
  t.commit();
}

void run(const char* engine, std::unique_ptr<Db> db, int records, const QString& sqliteFile) {
  SystemClock clock;
  Session s(clock);
  s.con1 = std::move(db);
  s.MachineNo = QStringLiteral("01");
  s.CurrentUserId = QStringLiteral("1001");
  Db& d = s.db();
  QList<double> plain, recorded;
  QElapsedTimer t;
  for (int i = 0; i < 600; ++i) {
    const bool withRecord = i % 2 == 1;
    t.start();
    voidSale(d, i, withRecord, s);
    (withRecord ? recorded : plain) << t.nsecsElapsed() / 1e6;
  }
  std::printf("%-10s void a sale: %.3f ms median, %.3f ms with its record (+%.3f ms)\n", engine, median(plain),
              median(recorded), median(recorded) - median(plain));

  t.start();
  fillJournal(d, records);
  std::printf("%-10s %d chained records written in %.1f s\n", engine, records, t.elapsed() / 1000.0);
  // The first check after a bulk load also pays for settling the rows just written (on
  // PostgreSQL each row's commit state is noted on its page by the first reader); a journal
  // written over months has long settled, as the second check shows.
  for (const char* pass : {"verify", "verify again"}) {
    const audit::Verification v = audit::verify(d);
    std::printf("%-10s %s: %s (%lld records, %.2f s)\n", engine, pass, v.ok ? "intact" : "CHANGED",
                static_cast<long long>(v.records), v.elapsedMs / 1000.0);
  }

  double bytes = 0;
  if (sqliteFile.isEmpty()) {
    bytes = d.scalar(QStringLiteral("SELECT pg_total_relation_size('audit')")).toDouble();
  } else {
    d.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    bytes = static_cast<double>(QFileInfo(sqliteFile).size());
  }
  const double perRecord = bytes / (records + 300);
  std::printf("%-10s %.0f bytes a record with its indexes: a busy till's year (%d records a day) %.1f MB\n", engine,
              perRecord, kRecordsPerTillDay, perRecord * kRecordsPerTillDay * 365 / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured, also into a file
  QCoreApplication::setApplicationName(QStringLiteral("Kelvo_sale"));
  const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
  QTemporaryDir dir;
  run("SQLite", bench::freshSqlite(dir.path()), records, dir.filePath(QStringLiteral("bench.db")));
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  if (!pg.isEmpty()) run("PostgreSQL", bench::freshPostgres(pg, QStringLiteral("bench_audit")), records, {});
  return 0;
}
