/*
 * Tests the log in three ways. A failing database statement must leave its SQL text and the
 * database file name in the log, but none of its bound values. A log that passes its size limit is
 * moved to a ".1" file and a new one is started, with group and others denied reading. The state
 * folder follows XDG_STATE_HOME and otherwise falls back to ~/.local/state. LogToTemp installs a
 * file log in a temporary folder for its lifetime, so each case reads only what it wrote itself.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "foundation/Log.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {

// An unopenable or missing file gives an empty string, so the contains checks fail instead of the
// test stopping.
QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Writes the log into a folder of the test's own while it lives.
struct LogToTemp {
  // The member dir is built before this body runs, so path() already names a folder that exists.
  LogToTemp(qint64 limit = log::kDefaultLimit) { log::installFile(path(), limit); }
  // The destructor body runs before dir is destroyed, so the log is uninstalled while its folder
  // still exists.
  ~LogToTemp() { log::uninstall(); }
  QString path() const { return dir.filePath("kelvo.log"); }
  QTemporaryDir dir;
};

}  // namespace

class DbErrorLogTest : public DbTest {};

TEST_P(DbErrorLogTest, AFailedStatementIsLoggedWithItsTextButNotItsValues) {
  db().exec("CREATE TABLE logt (code VARCHAR(40) PRIMARY KEY, n INTEGER NOT NULL)");
  // This row makes the first case below collide on the primary key.
  db().exec("INSERT INTO logt (code, n) VALUES (:c, 1)", {{"c", "secret-code-4711"}});
  struct Case {
    const char* what;
    QString sql;
    Params params;
  };
  const QList<Case> cases = {
      {"a duplicate key", "INSERT INTO logt (code, n) VALUES (:c, :n)", {{"c", "secret-code-4711"}, {"n", 271828}}},
      {"a missing table", "SELECT n FROM no_such_table WHERE code = :c", {{"c", "pa55word-for-nobody"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new log for each case, so the second case's text holds nothing from the first.
    LogToTemp log;
    EXPECT_THROW(db().exec(c.sql, c.params), DbError);
    const QString text = readAll(log.path());
    EXPECT_TRUE(text.contains(c.sql)) << text.toStdString();
    EXPECT_TRUE(text.contains("kelvo.db")) << text.toStdString();
    // Each bound value, as text (271828 becomes "271828"), must be absent from the whole log.
    for (const auto& [name, value] : c.params)
      EXPECT_FALSE(text.contains(value.toString())) << text.toStdString();
  }
}

KELVO_DB_TEST(DbErrorLogTest);

TEST(LogFile, AFullFileMovesAsideAndANewOneStarts) {
  LogToTemp log(2000);
  // Each line carries 40 x's, so 100 lines run well past 2000 bytes and the file must turn over.
  // The missing ".2" below shows that only one old file is kept.
  for (int i = 0; i < 100; ++i) qCWarning(logStart) << "line" << i << QString(40, u'x');
  const QFileInfo current(log.path()), old(log.path() + ".1");
  ASSERT_TRUE(old.exists());
  EXPECT_LE(current.size(), 2000);
  EXPECT_LE(old.size(), 2000);
  EXPECT_TRUE(readAll(log.path()).contains("line 99"));
  EXPECT_FALSE(QFileInfo::exists(log.path() + ".2"));
  EXPECT_EQ(current.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST(LogFile, LivesInTheUsersStateFolder) {
  // An unset or empty variable is left unset afterwards, because only a non-empty saved value is
  // put back.
  const QByteArray saved = qgetenv("XDG_STATE_HOME");
  qputenv("XDG_STATE_HOME", "/var/tmp/state-of-someone");
  EXPECT_EQ(log::stateFolder(), "/var/tmp/state-of-someone/kelvo");
  qunsetenv("XDG_STATE_HOME");
  EXPECT_EQ(log::stateFolder(), QDir::homePath() + "/.local/state/kelvo");
  if (!saved.isEmpty()) qputenv("XDG_STATE_HOME", saved);
}
