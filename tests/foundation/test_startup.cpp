/*
 * Tests the program's start: the single-instance locks, reading the configuration file, and
 * startup::connect. That call opens the shop or till database the configuration names, or reports
 * why it could not. Each connect gets a ScriptedPrompt, which lists the questions asked and takes
 * its answers from a prepared list, and a connection name of its own. A result carries db,
 * created, reason, a two-line failure text and a detail. The cases cover missing, foreign, newer
 * and older files, a new embedded file only after a question, a till's file made without one, and
 * a PostgreSQL server when one is configured.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "foundation/ConfigPassword.h"
#include "foundation/Dialect.h"
#include "foundation/SingleInstance.h"
#include "foundation/Startup.h"
#include "foundation/schema/Schema.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Writes text as KVconfig.ini in dir, replacing any earlier one, and reads it back; tests call it
// again with new text to change the configuration in the same folder.
AppConfig configWith(const QTemporaryDir& dir, const QString& text) {
  const QString path = dir.filePath("KVconfig.ini");
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(text.toUtf8());
  f.close();
  return AppConfig(path);
}

}  // namespace

TEST(SingleInstance, SecondCopyIsRefusedOtherProgramRuns) {
  QTemporaryDir dir;
  // The lock lasts as long as the returned handle; a second call for the same name and folder
  // fails, while another name succeeds.
  auto first = acquireSingleInstance("Kelvo", dir.path());
  ASSERT_TRUE(first);
  EXPECT_FALSE(acquireSingleInstance("Kelvo", dir.path()));
  EXPECT_TRUE(acquireSingleInstance("Kelvo_sale", dir.path()));
  // Dropping the handle frees the lock at once.
  first.reset();
  EXPECT_TRUE(acquireSingleInstance("Kelvo", dir.path()));
}

TEST(SingleInstance, OneCopyPerMachineWhoeverStartsIt) {
  QTemporaryDir dir;
  auto first = acquireSingleInstance("Kelvo_sale", dir.path());
  ASSERT_TRUE(first);
  // Another login name on the same machine.
  const QByteArray user = qgetenv("USER");
  // Changing USER must not win a second lock: the lock is per machine and folder, not per login.
  qputenv("USER", "someone-else");
  EXPECT_FALSE(acquireSingleInstance("Kelvo_sale", dir.path()));
  qputenv("USER", user);
  // Another process, as another user's copy would be.
  const QString lockFile = QDir(dir.path()).filePath("kelvo-Kelvo_sale.lock");
  if (!QStandardPaths::findExecutable("flock").isEmpty()) {
    QProcess other;
    // flock -n exits non-zero when it cannot take the lock at once, which shows the lock is held
    // against other processes too.
    other.start("flock", {"-n", lockFile, "true"});
    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_NE(other.exitCode(), 0);
  }
  // Others may read the lock file (to take the same lock) but not change it.
  const auto perms = QFile::permissions(lockFile);
  EXPECT_TRUE(perms & QFileDevice::ReadOther);
  EXPECT_FALSE(perms & QFileDevice::WriteOther);
  EXPECT_FALSE(perms & QFileDevice::WriteGroup);
  // The default place is the same for every user.
  EXPECT_FALSE(machineLockFolder().startsWith(QDir::homePath()));
}

TEST(SingleInstance, TheTillsOfflineDatabaseServesOneTill) {
  QTemporaryDir dir;
  const QString file = dir.filePath("kelvo_local.db");
  // The lock sits beside the database file, so it is per file: another file in the same folder is
  // locked on its own.
  auto first = lockBeside(file);
  ASSERT_TRUE(first);
  EXPECT_FALSE(lockBeside(file));
  EXPECT_TRUE(lockBeside(dir.filePath("other.db")));
  first.reset();
  EXPECT_TRUE(lockBeside(file));
}

TEST(Startup, FailuresEndWithTheProgramsMessageAndTheReason) {
  QTemporaryDir dir;
  struct Case {
    const char* config;
    const QString& message;  // what the program passes
    // Written out apart from the constant, so a changed constant is caught instead of being
    // compared with itself.
    const char* shown;       // the program's own text, written out
    startup::Reason reason;
  };
  const Case cases[] = {
      // An embedded file in a missing folder: the question is answered No.
      {"[DataConfig]\ndatabase=/nonexistent/folder/kelvo.db\n", startup::kBackOfficeConnectFailed,
       "连接数据库失败,系统即将关闭", startup::Reason::DatabaseMissing},
      {"[DataConfig]\nip=/nonexistent-socket-dir\ndatabase=shop\nusr=u\n", startup::kMainServerFailed,
       "连接主服务器失败，程序即将关闭", startup::Reason::ServerUnreachable},
      {"[DataConfig]\nip=db\npwd=QQ\n", startup::kBackOfficeConnectFailed, "连接数据库失败,系统即将关闭",
       startup::Reason::SettingsUnreadable},  // unreadable password
      {"[DataConfig]\ndriver=mssql\n", startup::kMainServerFailed, "连接主服务器失败，程序即将关闭",
       startup::Reason::SettingsUnreadable},
      {"[LocalDataConfig]\nLocalDatabase=/nonexistent/x.db\n", startup::kLocalServerFailed,
       "连接本地服务器失败，程序即将关闭",
       startup::Reason::FileUnusable},  // a till's own file is made without asking, here it cannot be
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    AppConfig cfg = configWith(dir, QString::fromLatin1(c.config));
    // A till's file is read from [LocalDataConfig] and connected with the TillCache purpose; the
    // other cases go through mainDatabase as the shop.
    const bool local = QByteArray(c.config).startsWith("[Local");
    test::ScriptedPrompt prompt;
    // Each case gets its own connection name, s0, s1 and so on, so no case reuses a connection
    // left by the one before.
    auto r = startup::connect(local ? cfg.localDatabase() : cfg.mainDatabase(), QStringLiteral("s%1").arg(n++),
                              c.message, "123456", prompt,
                              local ? startup::Purpose::TillCache : startup::Purpose::Shop);
    EXPECT_FALSE(r.db);
    EXPECT_EQ(r.reason, c.reason);
    // The failure is exactly two lines: the program's message, then a line that starts with the
    // reason prefix.
    const QStringList lines = r.failure.split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString::fromUtf8(c.shown));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("原因：")));
    // Every failure also fills detail.
    EXPECT_FALSE(r.detail.isEmpty());
  }
}

TEST(Startup, ConfigurationThatCannotBeReadStopsNamingTheFile) {
  QTemporaryDir dir;
  // Missing: every key has its default.
  EXPECT_TRUE(AppConfig(dir.filePath("none.ini")).problem().isEmpty());
  // A folder where the file should be: it cannot be read.
  QDir(dir.path()).mkdir("folder.ini");
  // A folder in place of the file is a problem rather than defaults, and the text names the path.
  const QString unreadable = AppConfig(dir.filePath("folder.ini")).problem();
  EXPECT_TRUE(unreadable.contains(dir.filePath("folder.ini"))) << unreadable.toStdString();
  // Garbage, and a file of another kind.
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // The second case is the start of a SQLite file, given with its length because it holds a NUL
  // byte; the third has a line with no '=' in it.
  const Case cases[] = {
      {"garbage.ini", QByteArray("[DataConfig]\nmachine=01\n") + QByteArray("\x00\x01\x02\xff\xfe", 5)},
      {"foreign.ini", QByteArray("SQLite format 3\0\x10\x00\x01\x01", 21)},
      {"words.ini", QByteArray("[DataConfig]\nthis is not a setting\n")},
  };
  for (const Case& c : cases) {
    QFile f(dir.filePath(c.name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    // Each bad file yields a problem text that names the file.
    const QString problem = AppConfig(f.fileName()).problem();
    EXPECT_TRUE(problem.contains(f.fileName())) << c.name << problem.toStdString();
  }
  // Comments, blank lines and quoted values read.
  EXPECT_TRUE(configWith(dir, "; made by hand\r\n\r\n[DataConfig]\r\nmachine = \"01\"\r\n# end\r\n").problem().isEmpty());
}

TEST(Startup, NewEmbeddedDatabaseOnlyAfterTheQuestion) {
  QTemporaryDir dir;
  // A relative database name is resolved beside the configuration file, as the later checks on
  // dir's shop.db show.
  AppConfig cfg = configWith(dir, "[DataConfig]\nmachine=01\ndatabase=shop.db\n");
  const QString file = dir.filePath("shop.db");
  {
    test::ScriptedPrompt prompt;
    // Answering No to the single question must leave no file behind.
    prompt.answers = {false};
    auto r = startup::connect(cfg.mainDatabase(), "declined", startup::kBackOfficeConnectFailed, "123456", prompt);
    EXPECT_FALSE(r.db);
    ASSERT_EQ(prompt.questions.size(), 1);
    EXPECT_TRUE(prompt.questions[0].contains(file));
    EXPECT_FALSE(QFile::exists(file));
  }
  {
    test::ScriptedPrompt prompt;
    prompt.answers = {true};
    // Accepted: the file is made and set up with the current schema and an ADMIN user.
    auto r = startup::connect(cfg.mainDatabase(), "first", startup::kBackOfficeConnectFailed, "123456", prompt);
    ASSERT_TRUE(r.db) << r.detail.toStdString();
    EXPECT_TRUE(r.created);
    EXPECT_EQ(schema::storedVersion(*r.db), schema::kSchemaVersion);
    EXPECT_TRUE(r.db->first("SELECT userid FROM usertable WHERE userid = 'ADMIN'"));
    // A marker row for the third connect to find, showing that it opened this same file instead of
    // making another.
    r.db->exec("INSERT INTO ckzl (ckid) VALUES ('K')");
    // Password digests and members' data: the owner's only, journal files too.
    for (const QString& f : {file, file + "-wal", file + "-shm"}) {
      SCOPED_TRACE(f.toStdString());
      ASSERT_TRUE(QFile::exists(f));
      // Qt's permission flags put owner bits in 0x7000, Qt's user bits in 0x0700, group in 0x0070
      // and other in 0x0007. This mask drops the user bits, so the check requires owner read and
      // write and nothing else for owner, group or others.
      const int ownerGroupOther = 0x7077;
      EXPECT_EQ(int(QFile::permissions(f)) & ownerGroupOther, int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
  }
  test::ScriptedPrompt prompt;
  // A third connect to the existing file asks nothing and reports created as false.
  auto again = startup::connect(cfg.mainDatabase(), "second", startup::kBackOfficeConnectFailed, "123456", prompt);
  ASSERT_TRUE(again.db);
  EXPECT_FALSE(again.created);
  EXPECT_TRUE(prompt.questions.isEmpty());
  EXPECT_TRUE(again.db->first("SELECT ckid FROM ckzl WHERE ckid = 'K'"));
}

TEST(Startup, NoConfiguredFileMeansTheUsersDataFolder) {
  QTemporaryDir dir;
  // With no database key and no kelvo.db beside the configuration, the file goes in the user's
  // data folder, outside dir.
  const QString dataFile = QDir(AppConfig::dataFolder()).filePath("kelvo.db");
  EXPECT_EQ(configWith(dir, "[DataConfig]\nmachine=01\n").mainDatabase().settings.database, dataFile);
  EXPECT_FALSE(dataFile.startsWith(dir.path()));
  // An installation that already has its file beside the configuration keeps it.
  QFile beside(dir.filePath("kelvo.db"));
  ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
  beside.close();
  // An existing kelvo.db beside the configuration is kept in place of the data folder.
  EXPECT_EQ(configWith(dir, "[DataConfig]\nmachine=01\n").mainDatabase().settings.database, dir.filePath("kelvo.db"));
  // A relative name is taken relative to the configuration's folder.
  EXPECT_EQ(configWith(dir, "[DataConfig]\ndatabase=my.db\n").mainDatabase().settings.database, dir.filePath("my.db"));
}

TEST(Startup, OtherFilesAreRefusedUnchanged) {
  QTemporaryDir dir;
  auto fileBytes = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  // Another program's SQLite database, in the classic journal mode.
  const QString foreign = dir.filePath("other.db");
  {
    // Made through plain QSqlDatabase in SQLite's default rollback journal, so any switch to WAL
    // would show in its bytes or as a -wal file.
    QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "maker");
    d.setDatabaseName(foreign);
    ASSERT_TRUE(d.open());
    QSqlQuery(d).exec("CREATE TABLE notes (t TEXT)");
    QSqlQuery(d).exec("INSERT INTO notes VALUES ('keep me')");
    d.close();
  }
  // Removed only after the block has destroyed d, as Qt requires, so the connection name is no
  // longer in use.
  QSqlDatabase::removeDatabase("maker");
  QFile junk(dir.filePath("junk.db"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(4096, 'x'));
  junk.close();

  struct Case {
    const char* file;
    startup::Reason reason;
  };
  for (const Case& c : {Case{"other.db", startup::Reason::NotKelvo}, Case{"junk.db", startup::Reason::FileUnusable}}) {
    SCOPED_TRACE(c.file);
    const QString path = dir.filePath(c.file);
    const QByteArray before = fileBytes(path);
    test::ScriptedPrompt prompt;
    // Two Yes answers are ready, so a question to create or upgrade would go through; the test
    // then checks that nothing was asked.
    prompt.answers = {true, true};
    auto r = startup::connect(configWith(dir, QStringLiteral("[DataConfig]\ndatabase=%1\n").arg(c.file)).mainDatabase(),
                              c.file, startup::kBackOfficeConnectFailed, "1", prompt);
    EXPECT_FALSE(r.db);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_TRUE(r.failure.contains(path)) << r.failure.toStdString();
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_EQ(fileBytes(path), before);  // not switched to another journal, not written
    EXPECT_FALSE(QFile::exists(path + "-wal"));
  }
}

TEST(Startup, VersionsTheProgramDoesNotKnow) {
  QTemporaryDir dir;
  AppConfig cfg = configWith(dir, "[DataConfig]\ndatabase=shop.db\n");
  {
    test::ScriptedPrompt prompt;
    prompt.answers = {true};
    // Makes shop.db with the current schema, answering Yes to creation.
    ASSERT_TRUE(startup::connect(cfg.mainDatabase(), "make", startup::kBackOfficeConnectFailed, "1", prompt).db);
  }
  // Rewrites schema_version through a separate connection so that the next connect meets any
  // version wanted.
  auto setVersion = [&](int version) {
    ConnectionSettings s = cfg.mainDatabase().settings;
    auto db = Db::open(s, "edit");
    db->exec("DELETE FROM schema_version");
    db->exec("INSERT INTO schema_version (version) VALUES (:v)", {{"v", version}});
  };
  // Newer: refused, nothing written.
  setVersion(schema::kSchemaVersion + 1);
  {
    test::ScriptedPrompt prompt;
    prompt.answers = {true};
    // A newer file is refused before any question, with text asking to upgrade the program first.
    auto r = startup::connect(cfg.mainDatabase(), "newer", startup::kBackOfficeConnectFailed, "1", prompt);
    EXPECT_FALSE(r.db);
    EXPECT_EQ(r.reason, startup::Reason::Newer);
    EXPECT_TRUE(r.failure.contains(QStringLiteral("请先升级程序")));
    EXPECT_TRUE(prompt.questions.isEmpty());
  }
  // Older: the upgrade is offered; declined, the program ends; accepted, it goes on.
  setVersion(1);
  {
    test::ScriptedPrompt prompt;
    // No answers are prepared, so the single upgrade question is declined.
    auto r = startup::connect(cfg.mainDatabase(), "older1", startup::kBackOfficeConnectFailed, "1", prompt);
    EXPECT_FALSE(r.db);
    EXPECT_EQ(r.reason, startup::Reason::UpgradeDeclined);
    ASSERT_EQ(prompt.questions.size(), 1);
  }
  test::ScriptedPrompt prompt;
  prompt.answers = {true};
  // With Yes the file is upgraded to kSchemaVersion and opened.
  auto r = startup::connect(cfg.mainDatabase(), "older2", startup::kBackOfficeConnectFailed, "1", prompt);
  ASSERT_TRUE(r.db) << r.failure.toStdString();
  EXPECT_EQ(schema::storedVersion(*r.db), schema::kSchemaVersion);
}

TEST(Startup, TillsOfflineDatabaseIsMadeWithoutUsers) {
  QTemporaryDir dir;
  AppConfig cfg = configWith(dir, "[LocalDataConfig]\nLocalDatabase=local.db\n");
  test::ScriptedPrompt prompt;
  // TillCache purpose: the file is made without asking.
  auto r = startup::connect(cfg.localDatabase(), "till", startup::kLocalServerFailed, "123456", prompt,
                            startup::Purpose::TillCache);
  ASSERT_TRUE(r.db) << r.failure.toStdString();
  EXPECT_TRUE(r.created);
  EXPECT_TRUE(prompt.questions.isEmpty());
  // No users are put into a till's offline file.
  EXPECT_EQ(r.db->scalar("SELECT COUNT(*) FROM usertable").toInt(), 0);
  EXPECT_EQ(r.db->scalar("SELECT COUNT(*) FROM qtqx").toInt(), 4);  // the preset sets stay
}

TEST(Startup, PostgresServerFromConfiguration) {
  auto pg = postgresSettings();
  // Runs only when postgresSettings finds a test server, set through KELVO_TEST_PG.
  if (!pg) GTEST_SKIP() << "PostgreSQL test server not configured (KELVO_TEST_PG)";
  QTemporaryDir dir;
  // pwd holds the password in the form EncodeConfigPassword gives, as the configuration file
  // stores it.
  const QString ok = QStringLiteral("[DataConfig]\nip=%1:%2\ndatabase=%3\nusr=%4\npwd=%5\n")
                         .arg(pg->host)
                         .arg(pg->port)
                         .arg(pg->database, pg->user, EncodeConfigPassword(pg->password));
  test::ScriptedPrompt prompt;
  auto r = startup::connect(configWith(dir, ok).mainDatabase(), "pgok", startup::kMainServerFailed, "1", prompt);
  // The test server's database holds no tables of this system (each test works in a schema
  // of its own): reached, and refused without setting anything up behind the installer's back.
  EXPECT_FALSE(r.db);
  EXPECT_EQ(r.reason, startup::Reason::NoSchema) << r.detail.toStdString();
  EXPECT_FALSE(r.created);
  // The failure points the installer to init-db.
  EXPECT_TRUE(r.failure.contains("init-db"));
  // Same server, a database that does not exist, and no password.
  const QString wrongDb = QStringLiteral("[DataConfig]\nip=%1:%2\ndatabase=no_such_db\nusr=%3\n")
                              .arg(pg->host)
                              .arg(pg->port)
                              .arg(pg->user);
  auto bad = startup::connect(configWith(dir, wrongDb).mainDatabase(), "pgbad", startup::kMainServerFailed, "1", prompt);
  EXPECT_FALSE(bad.db);
  EXPECT_EQ(bad.reason, startup::Reason::DatabaseMissing);
  // The failure starts with the program's own message on a line of its own.
  EXPECT_TRUE(bad.failure.startsWith(startup::kMainServerFailed + u'\n'));
  EXPECT_TRUE(bad.failure.contains("no_such_db"));
  // Nothing listens on the port.
  auto away = startup::connect(configWith(dir, QStringLiteral("[DataConfig]\nip=127.0.0.1:1\ndatabase=x\nusr=u\n")).mainDatabase(),
                               "pgaway", startup::kMainServerFailed, "1", prompt);
  // Port 1 on loopback has nothing listening, so the server counts as unreachable and the failure
  // names host and port.
  EXPECT_EQ(away.reason, startup::Reason::ServerUnreachable);
  EXPECT_TRUE(away.failure.contains("127.0.0.1:1"));
  // The prompt was shared by all three connects, and none of them asked anything.
  EXPECT_TRUE(prompt.questions.isEmpty());
}
