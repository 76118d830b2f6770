/*
 * Exercises the audit journal. audit::record appends rows to the audit table, each with a
 * per-chain sequence number, the previous row's hash and its own hash. audit::verify walks every
 * chain and reports the first broken record. AuditTest runs on each engine through DbTest as
 * machine 03 and user 1001; write() appends n records, and tamper() removes the database's
 * protection before running raw SQL. Further tests cover concurrent writers, rollback, a schema
 * upgrade, uploading an offline till chain, the kelvo-admin verify-audit command, the journal and
 * override-summary queries, and the override reason prompt.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <atomic>
#include <thread>

#include "backoffice/AuditLog.h"
#include "foundation/Audit.h"
#include "foundation/Dialect.h"
#include "foundation/SysPara.h"
#include "foundation/Transaction.h"
#include "foundation/schema/Schema.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

class AuditTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.MachineNo = QStringLiteral("03");
    session.CurrentUserId = QStringLiteral("1001");
    session.CurrentUserName = QStringLiteral("收银员");
  }
  // Records get objects X0, X1, … and the reason 找零; the default action is DrawerOpened, and later
  // checks read that reason back from seq 1.
  void write(int n, const QString& action = audit::action::DrawerOpened) {
    for (int i = 0; i < n; ++i)
      audit::record(session, db(), {action, QStringLiteral("X%1").arg(i), {}, {}, QStringLiteral("找零")});
  }
  // Tampering as somebody with the database's file or superuser would: past the triggers.
  void tamper(const QStringList& statements) {
    // On SQLite the two triggers blocking UPDATE and DELETE are dropped. On PostgreSQL user
    // triggers are disabled and update and delete rights are granted, so the raw statements that
    // follow can run.
    if (GetParam() == Engine::SQLite) {
      db().exec("DROP TRIGGER tr_audit_no_update");
      db().exec("DROP TRIGGER tr_audit_no_delete");
    } else {
      db().exec("ALTER TABLE audit DISABLE TRIGGER USER");
      db().exec("GRANT UPDATE, DELETE ON audit TO CURRENT_USER");
    }
    for (const QString& sql : statements) db().exec(sql);
  }
};

TEST_P(AuditTest, ARecordHoldsWhoWhatWhenAndChainsOnThePreviousOne) {
  audit::record(session, db(),
                {audit::action::ReturnPassword, QStringLiteral("100001"), QStringLiteral("3.00"),
                 QStringLiteral("-3.00"), QStringLiteral("顾客退货")});
  write(1);
  const RowSet rows = db().readAll(
      "SELECT chain, seq, machine, userid, username, action, object, oldvalue, newvalue, reason, prevhash, hash, ts "
      "FROM audit ORDER BY seq");
  // The first record opens the chain: its chain name is the machine number 03, its seq is 1 and
  // its prevhash is empty.
  ASSERT_EQ(rows.rowCount(), 2);
  EXPECT_EQ(rows.value(0, "chain").toString(), "03");
  EXPECT_EQ(rows.value(0, "seq").toInt(), 1);
  EXPECT_EQ(rows.value(0, "userid").toString(), "1001");
  EXPECT_EQ(rows.value(0, "username").toString(), "收银员");
  EXPECT_EQ(rows.value(0, "action").toString(), audit::action::ReturnPassword);
  EXPECT_EQ(rows.value(0, "object").toString(), "100001");
  EXPECT_EQ(rows.value(0, "oldvalue").toString(), "3.00");
  EXPECT_EQ(rows.value(0, "newvalue").toString(), "-3.00");
  EXPECT_EQ(rows.value(0, "reason").toString(), "顾客退货");
  EXPECT_TRUE(rows.value(0, "prevhash").toString().isEmpty());
  EXPECT_EQ(rows.value(1, "seq").toInt(), 2);
  // This is the link: record 2's prevhash must equal record 1's hash.
  EXPECT_EQ(rows.value(1, "prevhash").toString(), rows.value(0, "hash").toString());
  const QDateTime ts = Db::toDateTime(rows.value(0, "ts"));
  if (GetParam() == Engine::SQLite)
    EXPECT_EQ(ts, clock.now());  // the machine is the shop's clock
  else
    EXPECT_LT(std::abs(ts.secsTo(QDateTime::currentDateTime())), 120);  // the server's, not the fixed clock
  // Whoever hashed the record (the server, where it can), the program's own formula agrees:
  // a chain uploaded from a till's embedded database verifies the same way.
  for (int i = 0; i < rows.rowCount(); ++i) {
    audit::Row r;
    r.chain = rows.value(i, "chain").toString();
    r.seq = rows.value(i, "seq").toLongLong();
    r.ts = Db::toDateTime(rows.value(i, "ts"));
    r.machine = rows.value(i, "machine").toString();
    // The program field is not read back from the table but set to the application name, so this
    // check passes only if record hashed that same name.
    r.program = QCoreApplication::applicationName();
    r.userId = rows.value(i, "userid").toString();
    r.userName = rows.value(i, "username").toString();
    r.action = rows.value(i, "action").toString();
    r.object = rows.value(i, "object").toString();
    r.oldValue = rows.value(i, "oldvalue").toString();
    r.newValue = rows.value(i, "newvalue").toString();
    r.reason = rows.value(i, "reason").toString();
    r.prevHash = rows.value(i, "prevhash").toString();
    EXPECT_EQ(audit::hashOf(r), rows.value(i, "hash").toString()) << i;
  }
  const audit::Verification v = audit::verify(db());
  EXPECT_TRUE(v.ok) << v.text().toStdString();
  // verify must count both records and find no break.
  EXPECT_EQ(v.records, 2);
}

TEST_P(AuditTest, TheDatabaseRefusesChangingOrRemovingARecord) {
  write(2);
  // Each statement, whether updating one row, deleting one or deleting all, must throw DbError;
  // the count and seq 1's reason then confirm nothing changed.
  for (const char* sql : {"UPDATE audit SET reason = 'x' WHERE seq = 1", "DELETE FROM audit WHERE seq = 2",
                          "DELETE FROM audit"}) {
    EXPECT_THROW(db().exec(QString::fromLatin1(sql)), DbError) << sql;
  }
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM audit").toInt(), 2);
  EXPECT_EQ(db().scalar("SELECT reason FROM audit WHERE seq = 1").toString(), "找零");
  // TRUNCATE is tried only on PostgreSQL, since SQLite has no TRUNCATE statement.
  if (GetParam() == Engine::PostgreSQL) EXPECT_THROW(db().exec("TRUNCATE audit"), DbError);
}

TEST_P(AuditTest, VerifyNamesTheFirstRecordChangedRemovedOrOutOfOrder) {
  struct Case {
    const char* what;
    QStringList sql;
    qint64 badSeq;
    const char* problem;
  };
  // Each case tampers with six records. The swap parks seq 5 at the unused value -5, so no two
  // rows share a seq between the three updates.
  const Case cases[] = {
      {"changed", {"UPDATE audit SET object = 'Y' WHERE seq = 3"}, 3, "内容被修改"},
      {"removed", {"DELETE FROM audit WHERE seq = 4"}, 4, "被删除"},
      {"two swapped",
       {"UPDATE audit SET seq = -5 WHERE seq = 5", "UPDATE audit SET seq = 5 WHERE seq = 6",
        "UPDATE audit SET seq = 6 WHERE seq = -5"},
       5, "不接在前一条之后"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // TearDown followed by SetUp gives each case a fresh fixture with the session fields set
    // again, so one case's tampering doesn't reach the next.
    TearDown();
    SetUp();
    write(6);
    tamper(c.sql);
    const audit::Verification v = audit::verify(db());
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.badChain, "03");
    // The first bad record is named: seq 3 for the change, the missing seq 4 for the removal, and
    // seq 5 for the swap, the first position whose record doesn't follow its predecessor.
    EXPECT_EQ(v.badSeq, c.badSeq);
    EXPECT_TRUE(v.text().contains(QString::fromUtf8(c.problem))) << v.text().toStdString();
  }
}

TEST_P(AuditTest, TwoProgramsOfOneMachineWritingAtOnceKeepOneChain) {
  constexpr int kEach = 60;
  std::atomic<int> failures{0};
  // Each thread uses its own connection and Writer for machine 03, programs P1 and P2, and writes
  // 60 records; any DbError counts as a failure. Afterwards the count and the highest seq must
  // both be 120 and verify must pass, so both writers' records fit one chain.
  auto writer = [&](int n) {
    try {
      auto other = scratch->connectAgain(QStringLiteral("writer%1").arg(n));
      audit::Writer w{QStringLiteral("03"), QStringLiteral("P%1").arg(n), QStringLiteral("u"), {}, clock.now()};
      for (int i = 0; i < kEach; ++i) audit::record(*other, w, {audit::action::DrawerOpened, QString::number(i)});
    } catch (const DbError& e) {
      ADD_FAILURE() << e.text().toStdString();
      ++failures;
    }
  };
  std::thread a(writer, 1), b(writer, 2);
  a.join();
  b.join();
  ASSERT_EQ(failures, 0);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM audit").toInt(), 2 * kEach);
  EXPECT_EQ(db().scalar("SELECT MAX(seq) FROM audit WHERE chain = '03'").toInt(), 2 * kEach);
  const audit::Verification v = audit::verify(db());
  EXPECT_TRUE(v.ok) << v.text().toStdString();
}

// The middle record is written inside a Transaction that the thrown DbError abandons, so it
// disappears; the record written afterwards must link straight to the first, giving 2 rows and a
// valid chain.
TEST_P(AuditTest, ARecordRollsBackWithTheChangeItSpeaksOf) {
  write(1);
  try {
    Transaction t(db());
    write(1, audit::action::SaleVoided);
    throw DbError("stopped");
  } catch (const DbError&) {
  }
  write(1);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM audit").toInt(), 2);
  EXPECT_TRUE(audit::verify(db()).ok);
}

// A shop's journal from before keeps its records and its chain when its text columns change type.
TEST_P(AuditTest, AJournalWrittenBeforeTheUpgradeStillVerifiesAndGoesOn) {
  const Dialect& d = db().dialect();
  QStringList old;
  // Each ExactText column of audit is switched to the dialect's plain text type, the column layout
  // the upgrade starts from; the ALTER runs only where the two types differ.
  for (const schema::Column& c : schema::table(QStringLiteral("audit"))->columns)
    if (c.kind == schema::Kind::ExactText) old << QStringLiteral("ALTER COLUMN %1 TYPE %2").arg(c.name, d.textType());
  if (d.exactTextType() != d.textType()) db().exec(QStringLiteral("ALTER TABLE audit ") + old.join(QStringLiteral(", ")));
  write(3);
  db().exec("DELETE FROM schema_version");
  // With the stored version set to 16, upgrade reruns every step after it over the three existing
  // records; on PostgreSQL the object column must then be of type text.
  db().exec("INSERT INTO schema_version (version) VALUES (16)");
  schema::upgrade(db(), schema::upgradeSteps(), {});
  if (GetParam() == Engine::PostgreSQL)
    EXPECT_EQ(db().scalar("SELECT data_type FROM information_schema.columns WHERE table_name = 'audit' AND "
                          "column_name = 'object' AND table_schema = current_schema()")
                  .toString(),
              "text");
  write(2);
  // Two more records continue the chain at seq 4 and 5 after the upgrade, and the whole chain
  // still verifies.
  EXPECT_EQ(db().scalar("SELECT MAX(seq) FROM audit WHERE chain = '03'").toInt(), 5);
  const audit::Verification v = audit::verify(db());
  EXPECT_TRUE(v.ok) << v.text().toStdString();
}

// The till's local database keeps its chain; the main database takes each record once, and
// the chain goes on unbroken across uploads.
TEST_P(AuditTest, AnOfflineChainUploadedTwiceIsStoredOnceAndStillVerifies) {
  // The till's local database is a separate SQLite database with the full schema, in an offline
  // session of machine 07.
  ScratchDatabase localScratch(Engine::SQLite);
  auto local = localScratch.take();
  schema::createSchema(*local, adminHash());
  Session till(clock);
  till.con1 = std::move(local);
  till.IsOnline = false;
  till.MachineNo = QStringLiteral("07");
  till.CurrentUserId = QStringLiteral("1001");
  write(2);  // the main database's own chain of machine 03
  for (int i = 0; i < 3; ++i) audit::record(till, till.db(), {audit::action::SaleVoided, QString::number(i)});
  // upload returns how many records were new: 3, then 0 for a repeat, then 1 after one more
  // record. In the main database the till's records form the chain 07/脱机, giving 6 records in 2
  // chains together with machine 03's.
  EXPECT_EQ(audit::upload(till.db(), db()), 3);
  EXPECT_EQ(audit::upload(till.db(), db()), 0);
  audit::record(till, till.db(), {audit::action::DrawerOpened});
  EXPECT_EQ(audit::upload(till.db(), db()), 1);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM audit WHERE chain = :c", {{"c", QStringLiteral("07/脱机")}}).toInt(), 4);
  const audit::Verification v = audit::verify(db());
  EXPECT_TRUE(v.ok) << v.text().toStdString();
  EXPECT_EQ(v.records, 6);
  EXPECT_EQ(v.chains, 2);
}

KELVO_DB_TEST(AuditTest);

// The installer's tool names the changed record and fails; an intact journal passes.
TEST(AuditAdminTool, VerifyAuditNamesTheChangedRecord) {
  QTemporaryDir dir;
  const QString dbFile = dir.filePath("kelvo.db");
  const QString config = dir.filePath("KVconfig.ini");
  {
    QFile f(config);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[DataConfig]\ndriver=sqlite\ndatabase=%1\n").arg(dbFile).toUtf8());
  }
  const QString tool = QCoreApplication::applicationDirPath() + "/kelvo-admin";
  // The lambda merges standard output and standard error into one text when asked for it and
  // returns the exit code.
  auto run = [&](const QStringList& args, QString* output = nullptr) {
    QProcess p;
    p.start(tool, QStringList{"--config", config} + args);
    p.waitForFinished(60000);
    if (output) *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode();
  };
  ASSERT_EQ(run({"init-db"}), 0);
  // Each backup appends an audit record, so the intact journal reports 2 records.
  ASSERT_EQ(run({"backup", dir.filePath("b1")}), 0);  // writes a record
  ASSERT_EQ(run({"backup", dir.filePath("b2")}), 0);
  QString text;
  EXPECT_EQ(run({"verify-audit"}, &text), 0) << text.toStdString();
  EXPECT_TRUE(text.contains("共校验 2 条记录")) << text.toStdString();
  // Another program changes the first record behind the triggers' back.
  QProcess sh;
  // The sqlite3 command-line program drops the update trigger and rewrites seq 1's userid;
  // verify-audit must then exit with 3 and name record 1 as changed.
  sh.start("sqlite3", {dbFile, "DROP TRIGGER tr_audit_no_update; UPDATE audit SET userid = 'boss' WHERE seq = 1;"});
  ASSERT_TRUE(sh.waitForFinished(30000));
  ASSERT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
  EXPECT_EQ(run({"verify-audit"}, &text), 3);
  EXPECT_TRUE(text.contains("第 1 条记录的内容被修改")) << text.toStdString();
}

// "操作日志" finds a cashier's records by object; the summary counts each cashier's overrides.
class AuditLogTest : public AuditTest {};

TEST_P(AuditLogTest, TheOwnerFindsEachCashiersOverrides) {
  // Each call switches the session's user before recording, always with the reason 顾客要求.
  auto as = [&](const char* user, const QString& action, const QString& object = {}) {
    session.CurrentUserId = QString::fromLatin1(user);
    audit::record(session, db(), {action, object, {}, {}, QStringLiteral("顾客要求")});
  };
  as("1001", audit::action::SaleVoided, "0300001");
  as("1001", audit::action::DrawerOpened);
  as("1001", audit::action::DrawerOpened);
  as("1001", audit::action::ReturnPassword, "100001");
  as("1002", audit::action::LineDiscount, "100002");
  // BillPosted is not an override, so the summary holds rows for 1001 and 1002 only and leaves
  // ADMIN out.
  as("ADMIN", audit::action::BillPosted, "CG20261212001");  // not an override
  // The period ends a day after the later of the fixed date and today, so records stamped with the
  // server's real time on PostgreSQL still fall inside it.
  const DateRange period{QDate(2026, 12, 1), std::max(QDate(2026, 12, 12), QDate::currentDate()).addDays(1)};

  QueryLogic journal(db(), prompt, auditlog::journal());
  ASSERT_TRUE(journal.refresh(period, 5, "=", "100001"));  // 对象
  ASSERT_EQ(journal.rows().rowCount(), 1);
  EXPECT_EQ(journal.rows().value(0, "action").toString(), audit::action::ReturnPassword);
  EXPECT_EQ(journal.rows().value(0, "reason").toString(), "顾客要求");
  // Column 0 with an empty value filters nothing and returns all six records.
  ASSERT_TRUE(journal.refresh(period, 0, "=", {}));
  EXPECT_EQ(journal.rows().rowCount(), 6);

  QueryLogic summary(db(), prompt, auditlog::overrideSummary());
  ASSERT_TRUE(summary.refresh(period, 0, "=", {}));
  const RowSet& s = summary.rows();
  ASSERT_EQ(s.rowCount(), 2);
  EXPECT_EQ(s.value(0, "userid").toString(), "1001");
  // User 1001's total of 4 is 2 drawer openings, 1 void and 1 return; the second row is 1002 with
  // its single line discount.
  EXPECT_EQ(s.value(0, "total").toInt(), 4);
  EXPECT_EQ(s.value(0, "drawer").toInt(), 2);
  EXPECT_EQ(s.value(0, "voids").toInt(), 1);
  EXPECT_EQ(s.value(0, "returns").toInt(), 1);
  EXPECT_EQ(s.value(1, "discounts").toInt(), 1);
}

KELVO_DB_TEST(AuditLogTest);

// A till override asks for a reason from the shop's list only where the shop wants one.
TEST_P(AuditTest, AnOverrideAsksForAReasonOnlyWhereTheShopWantsOne) {
  // Without the czyy parameter no reason is asked for and an empty string comes back.
  EXPECT_EQ(audit::overrideReason(db(), prompt, audit::action::DrawerOpened), QString());
  EXPECT_TRUE(prompt.reasonQuestions.isEmpty());
  SetSysPara(db(), "czyy", "-1", "收银特殊操作须填原因");
  SetSysPara(db(), "czyylb", "找零\n\n 顾客退货 ", "原因列表");
  prompt.reasons = {QStringLiteral("找零")};
  EXPECT_EQ(audit::overrideReason(db(), prompt, audit::action::DrawerOpened), QStringLiteral("找零"));
  // The list offered is the czyylb text split into lines, with the empty line dropped and the
  // spaces around 顾客退货 trimmed.
  EXPECT_EQ(prompt.offeredReasons, QStringList({"找零", "顾客退货"}));
  // With the one scripted reason already used, this call returns nullopt, the cancelled case, not
  // an empty string.
  EXPECT_EQ(audit::overrideReason(db(), prompt, audit::action::DrawerOpened), std::nullopt);  // cancelled
}
