// Shifts: the Z report of a 2,000-sale shift, and the first screen of the shift query over a
// year of 10 tills.
//   bin/kelvo_bench_shifts   (SQLite; PostgreSQL too with KELVO_BENCH_PG)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "analysis/ShiftQueries.h"
#include "bench/BenchData.h"
#include "foundation/Clock.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"
#include "frontdesk/ShiftLogic.h"

using namespace kelvo;

namespace {

// 365 days × 10 tills × 2 shifts give the 7,300 shifts the query bench prints.
constexpr int kSales = 2000;
constexpr int kTills = 10;
constexpr int kShiftsPerDay = 2;

// confirm returns true, so any question during the report or query is accepted; the other messages
// are printed indented so they stand out from the figures.
class QuietPrompt : public Prompt {
 public:
  void inform(const QString& text, const QString&) override {
    std::printf("  told: %s\n", qPrintable(text));
  }
  bool confirm(const QString&) override { return true; }
  void dbError(const QString& text) override { std::printf("  error: %s\n", qPrintable(text)); }
};

// No check for an empty list: the callers pass 11 or 5 times, and for 11 it picks v[5], the sixth.
double median(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Rows many at a time: `columns` values per row.
void insertRows(Db& db, const QString& head, int columns, const QList<QVariantList>& rows) {
  constexpr int kBatch = 200;
  for (int from = 0; from < rows.size(); from += kBatch) {
    QStringList marks;
    Params p;
    for (int r = from; r < std::min<int>(rows.size(), from + kBatch); ++r) {
      QStringList one;
      for (int c = 0; c < columns; ++c) {
        const QString n = QStringLiteral("v%1_%2").arg(r - from).arg(c);
        one << u':' + n;
        p << qMakePair(n, db.toDb(rows[r][c]));
      }
      marks << u'(' + one.join(u',') + u')';
    }
    db.exec(head + marks.join(u','), p);
  }
}

// One shift of 2,000 sales: cash with change, a payment code, a few returns, a card and cash split.
void fillShift(Db& db, const QString& shiftId) {
  QList<QVariantList> heads, pays;
  const QDateTime day(QDate(2026, 12, 12), QTime(0, 0));
  // The tests run in order, so a multiple of 50 is a return even when it is also a multiple of 3:
  // i = 0, 50, …, 1950 give 40 returns.
  for (int i = 0; i < kSales; ++i) {
    const QString dh = QStringLiteral("Z%1").arg(i, 6, 10, QChar(u'0'));
    // Amounts run from 10.5 to 99.5: i = 7 gives 17.5, split as 10 and 7.5 in two payment lines; i
    // = 1 gives 11.5, paid with 100 and 88.5 back.
    const double amount = 10 + i % 90 + 0.5;
    if (i % 50 == 0) {
      heads << QVariantList{dh, day, 1, -amount, 0.0, -amount, 0.0, 0.0, 0.0, shiftId};
      pays << QVariantList{dh, 1, QStringLiteral("01"), -amount};
    } else if (i % 3 == 0) {
      heads << QVariantList{dh, day, 1, amount, 0.5, 0.0, 0.0, amount, 0.0, shiftId};
      pays << QVariantList{dh, 1, QStringLiteral("05"), amount};
    } else if (i % 7 == 0) {
      heads << QVariantList{dh, day, 1, amount, 0.0, 10.0, 0.0, amount - 10, 0.0, shiftId};
      pays << QVariantList{dh, 1, QStringLiteral("01"), 10.0}
           << QVariantList{dh, 2, QStringLiteral("02"), amount - 10};
    } else {
      heads << QVariantList{dh, day, 1, amount, 0.0, 100.0, 100.0 - amount, 0.0, 0.0, shiftId};
      pays << QVariantList{dh, 1, QStringLiteral("01"), 100.0};
    }
  }
  // Both tables are filled in one transaction and committed together.
  Transaction t(db);
  insertRows(db,
             QStringLiteral("INSERT INTO SaleMaster_temp (dh, xsdate, js, shishou, youhui, "
                            "shoukuan, zhaohui, shuaka, "
                            "vipxf, shiftid) VALUES "),
             10, heads);
  insertRows(db, QStringLiteral("INSERT INTO salepay (dh, seq, tender, amount) VALUES "), 4, pays);
  t.commit();
}

// A year of 10 tills, two shifts a day each, every one counted in three tenders.
void fillYear(Db& db) {
  QList<QVariantList> shifts, counts;
  const QDateTime start(QDate(2026, 1, 1), QTime(8, 0));
  for (int d = 0; d < 365; ++d)
    for (int till = 1; till <= kTills; ++till)
      for (int k = 0; k < kShiftsPerDay; ++k) {
        // Shifts open at 8:00 plus 6 hours for the second shift plus one minute per till, and
        // close 5 h 59 min later, so no two shifts of a till overlap.
        const QDateTime opened = start.addDays(d).addSecs(k * 6 * 3600 + till * 60);
        // The id is 8 date digits, the two-digit till and 6 time digits, 16 characters, different
        // for every till and shift.
        const QString id = opened.toString(QStringLiteral("yyyyMMdd")) +
                           QStringLiteral("%1").arg(till, 2, 10, QChar(u'0')) +
                           opened.toString(QStringLiteral("HHmmss"));
        shifts << QVariantList{id,
                               QStringLiteral("%1").arg(till, 2, 10, QChar(u'0')),
                               QStringLiteral("%1").arg(1000 + till),
                               opened,
                               opened.addSecs(6 * 3600 - 60),
                               200.0,
                               1};
        // One count in eleven is short by 5: day 0, till 10, second shift gives 11.
        const double diff = (d + till + k) % 11 == 0 ? -5.0 : 0.0;
        counts << QVariantList{id, QStringLiteral("01"), 1200.0, 1200.0 + diff, diff}
               << QVariantList{id, QStringLiteral("02"), 800.0, 800.0, 0.0}
               << QVariantList{id, QStringLiteral("05"), 600.0, 600.0, 0.0};
      }
  Transaction t(db);
  insertRows(db,
             QStringLiteral("INSERT INTO shift (shiftid, machineno, syyid, opened, closed, "
                            "openfloat, status) VALUES "),
             7, shifts);
  insertRows(
      db,
      QStringLiteral("INSERT INTO shiftcount (shiftid, tender, expected, counted, diff) VALUES "),
      5, counts);
  t.commit();
}

void run(const char* engine, std::unique_ptr<Db> db) {
  SystemClock clock;
  Session s(clock);
  s.con1 = std::move(db);
  s.MachineNo = QStringLiteral("01");
  s.CurrentUserId = QStringLiteral("1001");
  QuietPrompt prompt;
  Db& d = s.db();
  // The Z report's shift is status 0, on till 99, with no closing time; the year filled later does
  // not use till 99.
  d.exec(QStringLiteral("INSERT INTO shift (shiftid, machineno, syyid, opened, openfloat, status) "
                        "VALUES ('ZSHIFT', '99', '1001', :t, 200, 0)"),
         {{"t", QDateTime(QDate(2026, 12, 12), QTime(8, 0))}});
  fillShift(d, QStringLiteral("ZSHIFT"));
  d.exec(QStringLiteral("ANALYZE"));  // as the server's own statistics would be by then
  QList<double> times;
  QElapsedTimer t;
  QString report;
  // Eleven reports; the length of the last one is printed.
  for (int i = 0; i < 11; ++i) {
    t.start();
    report = shift::zReport(d, QStringLiteral("ZSHIFT"));
    times << t.nsecsElapsed() / 1e6;
  }
  std::printf("%-10s Z report of a %d-sale shift: %.1f ms median (%lld characters)\n", engine,
              kSales, median(times), static_cast<long long>(report.size()));

  // The year goes into the same database, so the shift query also sees the Z report's shift.
  fillYear(d);
  d.exec(QStringLiteral("ANALYZE"));
  times.clear();
  for (int i = 0; i < 11; ++i) {
    QueryLogic q(d, prompt, shiftquery::shifts());
    t.start();
    q.open(DateRange(QDate(2026, 1, 1), QDate(2026, 12, 31)), 0, QString(), QString(), {}, 100);
    times << t.nsecsElapsed() / 1e6;
    // Only the first run checks the screen, and it reports any count other than the 100 rows asked
    // for.
    if (i == 0 && q.rows().rowCount() != 100)
      std::printf("  first screen has %d rows\n", q.rows().rowCount());
  }
  std::printf("%-10s shift query, a year of %d tills (%d shifts), first screen: %.1f ms median\n",
              engine, kTills, 365 * kTills * kShiftsPerDay, median(times));
  times.clear();
  for (int i = 0; i < 5; ++i) {
    QueryLogic q(d, prompt, shiftquery::cashierSummary());
    t.start();
    q.refresh(DateRange(QDate(2026, 1, 1), QDate(2026, 12, 31)), 0, QString(), QString());
    times << t.nsecsElapsed() / 1e6;
  }
  std::printf("%-10s cashier summary over the year: %.1f ms median\n", engine, median(times));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Line buffering prints each figure as soon as its line ends, even when the output goes to a
  // pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QTemporaryDir dir;
  run("SQLite", bench::freshSqlite(dir.path()));
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  if (!pg.isEmpty()) run("PostgreSQL", bench::freshPostgres(pg, QStringLiteral("bench_shifts")));
  return 0;
}
