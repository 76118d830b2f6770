#include <gtest/gtest.h>

#include <QFile>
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
  auto first = acquireSingleInstance("Kelvo", dir.path());
  ASSERT_TRUE(first);
  EXPECT_FALSE(acquireSingleInstance("Kelvo", dir.path()));
  EXPECT_TRUE(acquireSingleInstance("Kelvo_sale", dir.path()));
  first.reset();
  EXPECT_TRUE(acquireSingleInstance("Kelvo", dir.path()));
}

TEST(Startup, FailuresEndWithTheProgramsMessage) {
  QTemporaryDir dir;
  struct Case {
    const char* config;
    const QString& message;
  };
  const Case cases[] = {
      // No DataConfig at all on a PostgreSQL-less machine: an embedded file that cannot be
      // created in a missing folder.
      {"[DataConfig]\ndatabase=/nonexistent/folder/kelvo.db\n", startup::kBackOfficeConnectFailed},
      {"[DataConfig]\nip=/nonexistent-socket-dir\ndatabase=shop\nusr=u\n", startup::kMainServerFailed},
      {"[DataConfig]\nip=db\npwd=QQ\n", startup::kBackOfficeConnectFailed},       // unreadable password
      {"[DataConfig]\ndriver=mssql\n", startup::kMainServerFailed},               // unknown driver
      {"[LocalDataConfig]\nLocalDatabase=/nonexistent/x.db\n", startup::kLocalServerFailed},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    AppConfig cfg = configWith(dir, QString::fromLatin1(c.config));
    const bool local = QByteArray(c.config).startsWith("[Local");
    auto r = startup::connect(local ? cfg.localDatabase() : cfg.mainDatabase(), QStringLiteral("s%1").arg(n++),
                              c.message, "123456");
    EXPECT_FALSE(r.db);
    EXPECT_EQ(r.failure, c.message);
  }
  // A file that is not a database.
  QFile junk(dir.filePath("junk.db"));
  junk.open(QIODevice::WriteOnly);
  junk.write(QByteArray(4096, 'x'));
  junk.close();
  AppConfig cfg = configWith(dir, "[DataConfig]\ndatabase=junk.db\n");
  EXPECT_EQ(startup::connect(cfg.mainDatabase(), "junk", startup::kBackOfficeConnectFailed, "1").failure,
            startup::kBackOfficeConnectFailed);
}

TEST(Startup, NewEmbeddedDatabaseGetsTheSchemaOnce) {
  QTemporaryDir dir;
  AppConfig cfg = configWith(dir, "[DataConfig]\nmachine=01\n");
  {
    auto r = startup::connect(cfg.mainDatabase(), "first", startup::kBackOfficeConnectFailed, "123456");
    ASSERT_TRUE(r.db) << r.detail.toStdString();
    EXPECT_TRUE(r.created);
    EXPECT_EQ(schema::storedVersion(*r.db), schema::kSchemaVersion);
    r.db->exec("INSERT INTO ckzl (ckid) VALUES ('K')");
  }
  auto again = startup::connect(cfg.mainDatabase(), "second", startup::kBackOfficeConnectFailed, "123456");
  ASSERT_TRUE(again.db);
  EXPECT_FALSE(again.created);
  EXPECT_TRUE(again.db->first("SELECT ckid FROM ckzl WHERE ckid = 'K'"));
}

TEST(Startup, PostgresServerFromConfiguration) {
  auto pg = postgresSettings();
  if (!pg) GTEST_SKIP() << "PostgreSQL test server not configured (KELVO_TEST_PG)";
  QTemporaryDir dir;
  const QString ok = QStringLiteral("[DataConfig]\nip=%1:%2\ndatabase=%3\nusr=%4\npwd=%5\n")
                         .arg(pg->host)
                         .arg(pg->port)
                         .arg(pg->database, pg->user, EncodeConfigPassword(pg->password));
  auto r = startup::connect(configWith(dir, ok).mainDatabase(), "pgok", startup::kMainServerFailed, "1");
  ASSERT_TRUE(r.db) << r.detail.toStdString();
  EXPECT_FALSE(r.created);  // a server database is never set up behind the installer's back
  const QString wrongDb = QStringLiteral("[DataConfig]\nip=%1:%2\ndatabase=no_such_db\nusr=%3\n")
                              .arg(pg->host)
                              .arg(pg->port)
                              .arg(pg->user);
  auto bad = startup::connect(configWith(dir, wrongDb).mainDatabase(), "pgbad", startup::kMainServerFailed, "1");
  EXPECT_FALSE(bad.db);
  EXPECT_EQ(bad.failure, startup::kMainServerFailed);
}
