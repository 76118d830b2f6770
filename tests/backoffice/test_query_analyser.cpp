/*
 * Exercises QueryAnalyser over a database fixture parameterised by engine. open runs one statement
 * read-only and fills rows() and note(), while execute asks a question through the scripted prompt
 * before it runs a change. Both pass the checks these tests drive one by one: the user's set must
 * carry the cxfxq flag, a run holds one statement, open may only read the shop's tables, and a
 * time limit and a row cap apply. Each run lands in the audit journal, and the analyser works on a
 * connection of its own, apart from the working connection's transaction.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "backoffice/QueryAnalyser.h"
#include "foundation/Audit.h"
#include "foundation/schema/Schema.h"
#include "support/DbFixture.h"

using namespace kelvo;

namespace {

// Counts the logins made by the role test, so that together with the process id each run gets a
// fresh role name.
std::atomic<int> logins{0};

class QueryAnalyserTest : public test::DbTest {
 protected:
  // Every test starts as ADMIN with exactly two parameters, jfbl and sztm. The counts of 2, the
  // value 22 and jfbl sorting first are all assumed below.
  void SetUp() override {
    test::DbTest::SetUp();
    // Returns before seeding when the base setup has already skipped the test.
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    db().exec("INSERT INTO syspara (paraname, parameter, remark) VALUES ('sztm', '22', 'a'), ('jfbl', '10', 'b')");
  }
  // A user in a set of their own; `cxfxq` null: the set has no row of flags.
  void userInSet(const QString& userId, std::optional<int> cxfxq) {
    // The set id is the user id prefixed with S, so 1003 gives S1003; the revocation step below
    // updates the flag by that name.
    const QString set = "S" + userId;
    db().exec("INSERT INTO purview (purviewid, p_name) VALUES (:p, :p)", {{"p", set}});
    // Without a value no qx row is written, which is the case of a set that has no flags at all.
    if (cxfxq) db().exec("INSERT INTO qx (purviewid, cxfxq) VALUES (:p, :f)", {{"p", set}, {"f", *cxfxq}});
    db().exec("INSERT INTO usertable (userid, username, purviewid) VALUES (:u, :u, :p)", {{"u", userId}, {"p", set}});
  }
  // Reads through the working connection, so it shows that connection's view and not what the
  // analyser saw.
  QString parameter(const QString& name) {
    return db().scalar("SELECT parameter FROM syspara WHERE paraname = :n", {{"n", name}}).toString();
  }
};

TEST_P(QueryAnalyserTest, OpenShowsRowsOfTheSelectedLineOnly) {
  QueryAnalyser a(session, prompt);
  const QString text = "SELECT paraname FROM syspara ORDER BY paraname\nSELECT 1 AS one";
  // The second argument picks the statement to run out of a text of several lines. Only its rows
  // come back, sorted so that jfbl is row 0.
  ASSERT_TRUE(a.open(text, "SELECT paraname FROM syspara ORDER BY paraname"));
  ASSERT_EQ(a.rows().rowCount(), 2);
  EXPECT_EQ(a.rows().value(0, 0).toString(), "jfbl");
  EXPECT_EQ(a.note(), "共 2 行");
  // Blank text is refused quietly, with no message, and the rows of the previous open stay in
  // place.
  EXPECT_FALSE(a.open("   \n  "));
  EXPECT_TRUE(prompt.messages.isEmpty());
  EXPECT_EQ(a.rows().rowCount(), 2);
}

TEST_P(QueryAnalyserTest, OpenOfAChangeChangesNothing) {
  QueryAnalyser a(session, prompt);
  // Each kind of write is refused by open as exactly one database error and leaves the seeded rows
  // as they were.
  for (const char* sql : {"UPDATE syspara SET parameter = 'x'", "DELETE FROM syspara",
                          "INSERT INTO syspara (paraname, parameter) VALUES ('z', 'z')", "DROP TABLE syspara"}) {
    prompt.clear();
    EXPECT_FALSE(a.open(sql)) << sql;
    EXPECT_EQ(prompt.dbErrors.size(), 1) << sql;
  }
  EXPECT_EQ(parameter("sztm"), "22");
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM syspara").toInt(), 2);
  // The connection is usable afterwards.
  EXPECT_TRUE(a.open("SELECT COUNT(*) FROM syspara"));
}

TEST_P(QueryAnalyserTest, ExecuteAsksWithTheStatementAndReportsChangedRows) {
  QueryAnalyser a(session, prompt);
  const QString sql = "UPDATE syspara SET remark = 'r'";
  // A declined question runs nothing, and the question must quote the statement so the user sees
  // what would run.
  prompt.answers = {false};
  EXPECT_FALSE(a.execute(sql));
  ASSERT_EQ(prompt.questions.size(), 1);
  EXPECT_TRUE(prompt.questions.first().contains(sql));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM syspara WHERE remark = 'r'").toInt(), 0);

  prompt.answers = {true};
  EXPECT_TRUE(a.execute(sql));
  // Both seeded rows match the update, hence the count of 2 in the success message.
  EXPECT_EQ(prompt.last(), "执行成功，影响 2 行");
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM syspara WHERE remark = 'r'").toInt(), 2);
}

// Every statement run, read or write, failed or not, is in the journal with what came of it.
TEST_P(QueryAnalyserTest, EveryRunIsJournaled) {
  QueryAnalyser a(session, prompt);
  ASSERT_TRUE(a.open("SELECT paraname FROM syspara"));
  EXPECT_FALSE(a.open("SELECT nothing FROM nowhere"));
  prompt.answers = {true};
  ASSERT_TRUE(a.execute("UPDATE syspara SET remark = 'r'"));
  // Three runs give three journal rows in run order. object holds whether it was an open or an
  // execute, newvalue holds the statement, and reason holds its outcome: the open's row-count
  // note, a failure or a success.
  const RowSet j = db().readAll("SELECT userid, action, object, newvalue, reason FROM audit ORDER BY seq");
  ASSERT_EQ(j.rowCount(), 3);
  const QStringList expected[] = {{"打开", "SELECT paraname FROM syspara", "共 2 行"},
                                  {"打开", "SELECT nothing FROM nowhere", "失败"},
                                  {"执行", "UPDATE syspara SET remark = 'r'", "成功"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(j.value(i, "userid").toString(), "ADMIN");
    // Every row carries the QueryRun action and the running user, whatever the outcome.
    EXPECT_EQ(j.value(i, "action").toString(), audit::action::QueryRun);
    EXPECT_EQ(QStringList({j.value(i, "object").toString(), j.value(i, "newvalue").toString(),
                           j.value(i, "reason").toString()}),
              expected[i]);
  }
}

TEST_P(QueryAnalyserTest, OneStatementPerRun) {
  QueryAnalyser a(session, prompt);
  prompt.answers = {true};
  // A semicolon before the end refuses the run even inside a string literal or after a line
  // comment, and nothing is asked or run. Only a trailing semicolon is allowed, as the open below
  // shows.
  for (const char* sql : {"UPDATE syspara SET parameter = '1'; DELETE FROM syspara",
                          "UPDATE syspara SET parameter = ';'", "SELECT 1 -- ;\nDELETE FROM syspara"}) {
    prompt.clear();
    prompt.answers = {true};
    EXPECT_FALSE(a.execute(sql)) << sql;
    EXPECT_EQ(prompt.messages, QStringList{kOneStatementOnly}) << sql;
  }
  // Neither the update nor the delete of any case ran.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM syspara").toInt(), 2);
  EXPECT_EQ(parameter("sztm"), "22");
  // A closing semicolon is one statement.
  EXPECT_TRUE(a.open("SELECT paraname FROM syspara;  \n"));
}

TEST_P(QueryAnalyserTest, RowsAreCappedWithANote) {
  QueryAnalyser a(session, prompt);
  // With a limit of 1 and two matching rows, one row is kept, capped() is set and the note says
  // that more rows exist.
  a.rowLimit = 1;
  ASSERT_TRUE(a.open("SELECT paraname FROM syspara"));
  EXPECT_EQ(a.rows().rowCount(), 1);
  EXPECT_TRUE(a.capped());
  EXPECT_EQ(a.note(), "只显示前 1 行，还有更多行未显示");
}

TEST_P(QueryAnalyserTest, ARunawayQueryIsCancelledByTheTimeLimit) {
  QueryAnalyser a(session, prompt);
  a.timeoutMs = 300;
  QElapsedTimer t;
  t.start();
  // The recursive query never ends. With a 300 ms limit it must fail as one database error, and
  // the 20 s bound only catches a run that was not cancelled.
  EXPECT_FALSE(a.open("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT COUNT(*) FROM r"));
  EXPECT_EQ(prompt.dbErrors.size(), 1);
  EXPECT_LT(t.elapsed(), 20000);
  // After the cancel the same analyser still runs a query.
  EXPECT_TRUE(a.open("SELECT 1 AS one"));
  EXPECT_EQ(a.rows().value(0, 0).toInt(), 1);
}

TEST_P(QueryAnalyserTest, OnlyAUserWhoseSetAllowsItMayOpenOrRun) {
  // 1001 has the flag at 0, 1002 has no flag row, and 1003 has it at 1.
  userInSet("1001", 0);
  userInSet("1002", std::nullopt);
  userInSet("1003", 1);
  for (const char* user : {"1001", "1002"}) {
    session.CurrentUserId = user;
    QueryAnalyser a(session, prompt);
    prompt.clear();
    prompt.answers = {true};
    // Both open and execute are refused with the same message, even with a yes answer waiting, and
    // no rows are opened.
    EXPECT_FALSE(a.open("SELECT * FROM syspara")) << user;
    EXPECT_FALSE(a.execute("DELETE FROM syspara")) << user;
    EXPECT_EQ(prompt.messages, (QStringList{kAnalyserRefused, kAnalyserRefused})) << user;
    EXPECT_FALSE(a.rows().isOpen());
  }
  // The delete asked for by the refused users never ran.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM syspara").toInt(), 2);

  // The right is read again at each run: taken away, the next run is refused.
  session.CurrentUserId = "1003";
  QueryAnalyser a(session, prompt);
  EXPECT_TRUE(a.open("SELECT * FROM syspara"));
  // Clears the flag after a successful open by this same analyser object, which must not keep the
  // earlier answer.
  db().exec("UPDATE qx SET cxfxq = 0 WHERE purviewid = 'S1003'");
  prompt.clear();
  EXPECT_FALSE(a.open("SELECT * FROM syspara"));
  EXPECT_EQ(prompt.messages, QStringList{kAnalyserRefused});
}

TEST_P(QueryAnalyserTest, NeverRunsInsideTheWorkingConnectionsTransaction) {
  QueryAnalyser a(session, prompt);
  // An uncommitted change on the working connection sets sztm to 'open'.
  db().begin();
  db().exec("UPDATE syspara SET parameter = 'open' WHERE paraname = 'sztm'");
  // Its own connection: the open change of the working connection is neither seen nor ended.
  ASSERT_TRUE(a.open("SELECT parameter FROM syspara WHERE paraname = 'sztm'"));
  // The analyser sees the committed 22, not the pending 'open'.
  EXPECT_EQ(a.rows().value(0, 0).toString(), "22");
  // The rollback still succeeds and restores 22, so the analyser run neither committed nor ended
  // the working transaction.
  db().rollback();
  EXPECT_EQ(parameter("sztm"), "22");
}

// "打开" of statements that would write, reach outside the shop's tables or hold on past the
// run: each is refused (or, a lock, ends with the run); the tills' sessions live on.
TEST_P(QueryAnalyserTest, OpenOnlyReadsTheShopsTables) {
  const bool pg = GetParam() == Engine::PostgreSQL;
  QTemporaryDir dir;
  const QString file = dir.filePath("x.db");
  // A second connection stands for a till. Its backend and its view of syspara must outlast every
  // refused statement.
  auto till = scratch->connectAgain("till");
  // Only PostgreSQL has a backend pid for pg_terminate_backend to aim at.
  const QString pid = pg ? till->scalar("SELECT pg_backend_pid()").toString() : QString();
  QStringList refused{"WITH d AS (DELETE FROM syspara RETURNING paraname) SELECT paraname FROM d",
                      "SELECT paraname FROM syspara FOR UPDATE"};
  // The PostgreSQL cases call server functions that end another session, change the role or
  // session settings, read server files or reload the configuration. The SQLite cases attach or
  // write a file, lift query_only, create a table or build a very large string.
  if (pg)
    refused << "SELECT pg_terminate_backend(" + pid + ")"
            << "SELECT set_config('role', session_user, true), pg_terminate_backend(" + pid + ")"
            << "SELECT set_config('session_authorization', session_user, true)"
            << "SELECT pg_read_file('/etc/hostname')"
            << "SELECT pg_ls_dir('.')"
            << "SELECT lo_import('/etc/hostname')"
            << "SELECT pg_reload_conf()";
  else
    refused << "ATTACH '" + file + "' AS x"
            << "VACUUM INTO '" + file + "'"
            << "PRAGMA query_only=0"
            << "CREATE TEMP TABLE t AS SELECT 1 AS one"
            << "SELECT printf('%.*c', 5e8, 'x')";
  QueryAnalyser a(session, prompt);
  for (const QString& sql : refused) {
    prompt.clear();
    // Each statement must fail as exactly one database error.
    EXPECT_FALSE(a.open(sql)) << sql.toStdString();
    EXPECT_EQ(prompt.dbErrors.size(), 1) << sql.toStdString();
  }
  // Neither ATTACH nor VACUUM INTO may have created the file.
  EXPECT_FALSE(QFile::exists(file));
  // The till connection still works and still sees both rows.
  EXPECT_EQ(till->scalar("SELECT COUNT(*) FROM syspara").toInt(), 2);
  if (pg) {
    // An advisory lock can be taken, but it ends with the run, so the till gets the same lock at
    // once.
    EXPECT_TRUE(a.open("SELECT pg_advisory_lock(4242)"));
    EXPECT_TRUE(till->scalar("SELECT pg_try_advisory_lock(4242)").toBool());
  }
  // A query of the shop's tables, of any kind of column, reads as before.
  prompt.clear();
  // A CTE, a cast and a NULL column must all come through. If the open fails, the stream shows the
  // errors and messages.
  ASSERT_TRUE(
      a.open("WITH p AS (SELECT paraname, parameter FROM syspara) "
             "SELECT paraname, CAST(parameter AS integer) * 2 AS twice, NULL AS blank FROM p "
             "ORDER BY paraname"))
      << (prompt.dbErrors + prompt.messages).join(' ').toStdString();
  ASSERT_EQ(a.rows().rowCount(), 2);
  EXPECT_EQ(a.rows().columns(), (QStringList{"paraname", "twice", "blank"}));
  EXPECT_EQ(a.rows().value(1, 0).toString(), "sztm");
  // Row 1 is sztm because of the ORDER BY, and its parameter 22, cast and doubled, gives 44.
  EXPECT_EQ(a.rows().value(1, 1).toInt(), 44);
  EXPECT_TRUE(a.rows().value(1, 2).isNull());
  EXPECT_EQ(parameter("sztm"), "22");
}

TEST_P(QueryAnalyserTest, AnOlderDatabaseGetsTheReadOnlyRunByUpgrade) {
  // On PostgreSQL, dropping kelvo_read(text) and then storing version 13 makes the database look
  // like an older one.
  if (GetParam() == Engine::PostgreSQL) db().exec("DROP FUNCTION kelvo_read(text)");
  db().exec("DELETE FROM schema_version");
  db().exec("INSERT INTO schema_version (version, applied) VALUES (13, :t)", {{"t", clock.now()}});
  QueryAnalyser a(session, prompt);
  if (GetParam() == Engine::PostgreSQL) {
    // Before the upgrade, open on PostgreSQL is refused with kNoReadOnlyRun rather than with a
    // database error.
    EXPECT_FALSE(a.open("SELECT paraname FROM syspara"));
    EXPECT_EQ(prompt.messages, QStringList{kNoReadOnlyRun});
  }
  int later = 0;
  // Counts the steps beyond version 13. upgrade must apply exactly those steps and return that
  // number.
  for (const schema::UpgradeStep& s : schema::upgradeSteps()) later += s.toVersion > 13 ? 1 : 0;
  EXPECT_EQ(schema::upgrade(db(), schema::upgradeSteps(), {}), later);
  EXPECT_EQ(schema::storedVersion(db()), schema::kSchemaVersion);
  // On either engine, the analyser built before the upgrade now opens.
  EXPECT_TRUE(a.open("SELECT paraname FROM syspara"));
  EXPECT_EQ(a.rows().rowCount(), 2);
}

// A login that may not make roles: "打开" says it cannot run, "执行" still runs after its question.
TEST_P(QueryAnalyserTest, WithoutAReadOnlyRoleOpenSaysSoAndExecuteRemains) {
  if (GetParam() == Engine::SQLite) GTEST_SKIP() << "an embedded database has no roles";
  // A unique name built from the process id and the counter, such as plain_4321_0, so repeated or
  // concurrent runs don't collide.
  const QString login =
      QStringLiteral("plain_%1_%2").arg(QCoreApplication::applicationPid()).arg(logins++);
  const QString shop = login + "_shop";
  // Only LOGIN is granted. The schema it owns is where its tables will go.
  db().exec("CREATE ROLE " + login + " LOGIN");
  db().exec("CREATE SCHEMA " + shop + " AUTHORIZATION " + login);
  {
    ConnectionSettings s = scratch->settings();
    s.user = login;
    Session plain(clock);
    plain.con1 = Db::open(s, login);
    // search_path puts the role's own schema first, so createSchema builds the shop tables there
    // and not in public.
    plain.con1->exec("SET search_path TO " + shop + ", public");
    schema::createSchema(*plain.con1, test::adminHash());
    plain.CurrentUserId = "ADMIN";
    plain.con1->exec("INSERT INTO syspara (paraname, parameter) VALUES ('sztm', '22')");
    QueryAnalyser a(plain, prompt);
    // open gives kNoReadOnlyRun, while execute still updates the one row after its yes.
    EXPECT_FALSE(a.open("SELECT paraname FROM syspara"));
    EXPECT_EQ(prompt.messages, QStringList{kNoReadOnlyRun});
    prompt.answers = {true};
    EXPECT_TRUE(a.execute("UPDATE syspara SET remark = 'r'"));
    EXPECT_EQ(plain.con1->scalar("SELECT COUNT(*) FROM syspara WHERE remark = 'r'").toInt(), 1);
  }
  // The inner block has already ended the plain session. The admin connection then drops the
  // schema, with its tables, and the role.
  db().exec("DROP SCHEMA " + shop + " CASCADE");
  db().exec("DROP ROLE " + login);
}

}  // namespace

KELVO_DB_TEST(QueryAnalyserTest);
