// The till's lines commit without waiting for the disk; the embedded database's log is then
// copied into the file only when the till is idle, never inside a checkout.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "foundation/Transaction.h"
#include "foundation/schema/Schema.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {

void waitEvents(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void writeLines(Db& db, int n) {
  for (int i = 0; i < n; ++i) {
    RelaxedCommits relaxed(db);
    db.exec("INSERT INTO SaleDetail_temp (dh, bm, sl) VALUES ('K1', :bm, 1)", {{"bm", QString::number(100000 + i)}});
  }
}

}  // namespace

class IdleCheckpointTest : public DbTest {};

TEST_P(IdleCheckpointTest, RunsAfterThePauseAndNeverInsideACheckout) {
  const bool embedded = GetParam() == Engine::SQLite;
  db().setIdleCheckpointDelay(10);
  db().exec("INSERT INTO SaleMaster_temp (dh, js) VALUES ('K1', 0)");
  writeLines(db(), 1500);  // more log pages than the engine's own checkpoint would let grow
  {
    Transaction checkout(db());
    waitEvents(60);  // the cashier takes her time: the pause falls inside the checkout
    EXPECT_FALSE(db().checkpointIfIdle());
    EXPECT_EQ(db().idleCheckpoints(), 0);
    db().exec("UPDATE SaleMaster_temp SET js = 1 WHERE dh = 'K1'");
    checkout.commit();
  }
  if (embedded) {
    // The commit itself did not copy the log: this connection's automatic checkpoint is off.
    EXPECT_EQ(db().scalar("PRAGMA wal_autocheckpoint").toInt(), 0);
    EXPECT_EQ(db().scalar("PRAGMA synchronous").toInt(), 2);  // FULL: the checkout waited for the disk
  }
  EXPECT_EQ(db().idleCheckpoints(), 0);
  waitEvents(80);  // the till idle after the checkout
  EXPECT_EQ(db().idleCheckpoints(), embedded ? 1 : 0);  // the server checkpoints by itself
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleDetail_temp WHERE dh = 'K1'").toInt(), 1500);
}

KELVO_DB_TEST(IdleCheckpointTest);

// A till killed after the checkout, before or after its idle checkpoint, keeps the paid sale
// and every line of it.
TEST(IdleCheckpointKill, APaidSaleSurvivesAKillAtAnyMoment) {
  for (const int afterMs : {0, 300}) {
    SCOPED_TRACE(afterMs);
    QTemporaryDir dir;
    const QString file = dir.filePath("till.db");
    {
      ConnectionSettings s;
      s.engine = Engine::SQLite;
      s.database = file;
      auto db = Db::open(s, "setup");
      schema::createTillSchema(*db);
    }
    QProcess child;
    child.start(QDir(QCoreApplication::applicationDirPath()).filePath("kelvo_test_child"),
                {"till", file, "800"});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    while (!said.contains("paid") && child.waitForReadyRead(60000)) said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("paid")) << child.readAllStandardError().toStdString();
    if (afterMs > 0) waitEvents(afterMs);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    child.waitForFinished();

    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.database = file;
    auto db = Db::open(s, "after");
    EXPECT_EQ(db->scalar("SELECT js FROM SaleMaster_temp WHERE dh = 'K1'").toInt(), 1);
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM SaleDetail_temp WHERE dh = 'K1'").toInt(), 800);
    EXPECT_EQ(db->scalar("PRAGMA integrity_check").toString(), "ok");
  }
}
