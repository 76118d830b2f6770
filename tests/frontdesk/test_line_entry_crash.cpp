/*
 * Kills a till part-way through a sale and checks what the database kept. The parent test starts
 * this same binary, filtered to the disabled child test, and passes the SQLite file or PostgreSQL
 * schema in environment variables. The child pays one sale, then rings up lines, printing each
 * once SaleLogic::enter has returned. The parent reads those reports and kills the child after 25.
 * It then reopens the database and compares the stored sale lines with what the child reported.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>

#include "foundation/Session.h"
#include "frontdesk/SaleLogic.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// Money::parse is dereferenced unchecked, so only text that parses may be passed.
Money m(const char* s) { return *Money::parse(s); }

void prepareTill(Session& s) {
  s.CurrentUserId = "1001";
  s.CurrentUserName = "收银员";
  // Matches warehouse 02, which the fixture's SetUp inserts.
  s.TillWarehouseId = "02";
  s.LoginDate = QDate(2026, 12, 12);
  s.MachineNo = "01";
  s.IsOnline = true;
}
}  // namespace

// The till as a process of its own: pays one sale, then rings up lines of the next one and
// says after each that it is on the screen, until it is killed. Run by the test below only.
TEST(LineEntryChild, DISABLED_RingsUpUntilKilled) {
  const QString file = qEnvironmentVariable("KELVO_CHILD_DB");
  const QString schema = qEnvironmentVariable("KELVO_CHILD_SCHEMA");
  ConnectionSettings settings;
  // A schema name means PostgreSQL with the test server's settings; otherwise the SQLite file is
  // used.
  if (!schema.isEmpty()) {
    auto pg = postgresSettings();
    ASSERT_TRUE(pg);
    settings = *pg;
  } else {
    ASSERT_FALSE(file.isEmpty());
    settings.engine = Engine::SQLite;
    settings.database = file;
  }
  FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(9, 30, 15))};
  Session session{clock};
  session.con1 = Db::open(settings, QStringLiteral("child"));
  if (!schema.isEmpty())
    session.con1->exec(QStringLiteral("SELECT set_config('search_path', :p, false)"), {{"p", schema + ", public"}});
  prepareTill(session);
  ScriptedPrompt prompt;
  SaleLogic sale(session, prompt);
  // Two of 100001 at 10 each: the paid sale checked later is 20 with two detail lines, and its
  // stock drops from 100 to 98.
  sale.enter("100001");
  sale.enter("100001");
  Payment p;
  p.yingshou = sale.sumYsxj();
  p.shishou = sale.sumSjxj();
  p.shoukuan = p.shishou;
  const QString paid = sale.dh();
  ASSERT_TRUE(sale.post(p));
  std::printf("paid %s\n", qPrintable(paid));
  // Flushed at once so the parent sees each report while the child runs; unflushed output would be
  // lost with the kill.
  std::fflush(stdout);
  for (int n = 1; n < 100000; ++n) {
    // A line is reported only after enter says Added, so every reported line should be in the
    // database.
    ASSERT_EQ(sale.enter("100002"), SaleLogic::EntryResult::Added);
    std::printf("line %d %s\n", n, qPrintable(sale.dh()));
    std::fflush(stdout);
  }
}

// A till killed while lines go in: the paid sale is all there, the open sale keeps every
// line the screen showed (at most the one being written is missing), and the database
// opens again as usual.
class LineEntryCrashTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('02', '门店')");
    db().exec("INSERT INTO spzl (bm, tm, pm, sj, hyj, jj, tj) VALUES ('100001', '6901', '可乐', 10, 9, 6, 0), "
              "('100002', '6902', '雪碧', 3, 3, 2, 0)");
    db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '02', 100, 6, 600)");
  }
};

TEST_P(LineEntryCrashTest, KillDuringLineEntryKeepsThePaidSaleAndTheShownLines) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The child gets the fixture's current schema or scratch SQLite file, so both processes work on
  // the same data.
  if (GetParam() == Engine::PostgreSQL) env.insert("KELVO_CHILD_SCHEMA", db().scalar("SELECT current_schema()").toString());
  else env.insert("KELVO_CHILD_DB", scratch->settings().database);
  child.setProcessEnvironment(env);
  // Runs this binary again with only the disabled child test selected, which the second flag lets
  // run.
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=LineEntryChild.DISABLED_RingsUpUntilKilled", "--gtest_also_run_disabled_tests"});
  ASSERT_TRUE(child.waitForStarted(10000));

  QString paid, open;
  int shown = 0;
  QByteArray pending;
  // Keeps a partial line in pending until its newline arrives, then takes the sale number from a
  // paid report and the count and sale number from a line report.
  auto readSaid = [&] {
    pending += child.readAllStandardOutput();
    qsizetype nl;
    while ((nl = pending.indexOf('\n')) >= 0) {
      const QStringList words = QString::fromUtf8(pending.left(nl)).split(u' ');
      pending.remove(0, nl + 1);
      if (words.size() == 2 && words[0] == u"paid") paid = words[1];
      if (words.size() == 3 && words[0] == u"line") {
        shown = words[1].toInt();
        open = words[2];
      }
    }
  };
  while (shown < 25 && child.waitForReadyRead(30000)) readSaid();
  child.kill();
  child.waitForFinished(10000);
  readSaid();  // what it said before it died
  ASSERT_FALSE(paid.isEmpty()) << child.readAllStandardError().constData();
  ASSERT_GE(shown, 25) << child.readAllStandardError().constData();

  // Reopened so the checks run on a fresh connection after the child's death.
  db().reopen();
  if (GetParam() == Engine::SQLite) {
    // For SQLite the file must also pass its own integrity check.
    EXPECT_EQ(db().scalar("PRAGMA integrity_check").toString(), "ok");
  }
  auto head = db().first("SELECT js, shishou FROM SaleMaster_temp WHERE dh = :dh", {{"dh", paid}});
  ASSERT_TRUE(head);
  EXPECT_EQ(head->value(0).toInt(), 1);
  EXPECT_EQ(Money::fromVariant(head->value(1)), m("20"));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleDetail_temp WHERE dh = :dh", {{"dh", paid}}).toInt(), 2);
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT kcsl FROM stock WHERE bm = '100001'")), m("98"));

  const int lines = db().scalar("SELECT COUNT(*) FROM SaleDetail_temp WHERE dh = :dh", {{"dh", open}}).toInt();
  // Every shown line is there, and at most one more: the line being written when the child died.
  EXPECT_GE(lines, shown);
  EXPECT_LE(lines, shown + 1);
  // js reads as 0 for the open sale, against 1 for the paid one.
  EXPECT_EQ(db().scalar("SELECT COALESCE(js, 0) FROM SaleMaster_temp WHERE dh = :dh", {{"dh", open}}).toInt(), 0);
}

// Instantiates LineEntryCrashTest's TEST_P case; GetParam gives the engine each run uses.
KELVO_DB_TEST(LineEntryCrashTest);
