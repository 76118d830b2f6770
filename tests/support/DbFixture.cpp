/*
 * Sets up a fresh database for each test. ScratchDatabase opens a SQLite file in its own temporary
 * directory, or on PostgreSQL creates a schema through a kept admin connection and points the
 * test's connection at it. DbTest hands that connection to the session and loads the schema before
 * each test.
 */
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <atomic>

#include "foundation/PasswordHash.h"
#include "foundation/schema/Schema.h"

namespace kelvo::test {
namespace {
// Each ScratchDatabase takes the next number, so connection names ("test0", "test1", …) stay
// distinct within the process.
std::atomic<int> counter{0};
}

std::optional<ConnectionSettings> postgresSettings() {
  const QString conn = qEnvironmentVariable("KELVO_TEST_PG");
  if (conn.isEmpty()) return std::nullopt;
  ConnectionSettings s;
  s.engine = Engine::PostgreSQL;
  // The string is split on spaces, so no value may contain one. Parts without '=' and unknown keys
  // are skipped, and a repeated key keeps its last value; e.g. "host=/tmp port=5433" gives host
  // "/tmp" and port 5433.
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
  return s;
}

ScratchDatabase::ScratchDatabase(Engine engine) : engine_(engine) {
  const QString name = QStringLiteral("test%1").arg(counter++);
  if (engine == Engine::SQLite) {
    settings_.engine = Engine::SQLite;
    settings_.database = dir_.filePath(QStringLiteral("kelvo.db"));
    db_ = Db::open(settings_, name);
    return;
  }
  auto pg = postgresSettings();
  // db_ stays null, so ok() is false and DbTest skips the test.
  if (!pg) return;
  settings_ = *pg;
  // The process id keeps parallel test runs apart; e.g. pid 4242 and "test3" give "t_4242_test3".
  schema_ = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(name);
  admin_ = Db::open(settings_, name + QStringLiteral("_admin"));
  admin_->exec(QStringLiteral("CREATE SCHEMA ") + schema_);
  db_ = connectAgain(name);
}

std::unique_ptr<Db> ScratchDatabase::connectAgain(const QString& name) {
  auto db = Db::open(settings_, name);
  if (engine_ == Engine::PostgreSQL) db->exec(QStringLiteral("SET search_path TO %1, public").arg(schema_));
  return db;
}

ScratchDatabase::~ScratchDatabase() {
  // The test connection is closed first; CASCADE then drops the schema with every table in it.
  db_.reset();
  if (admin_) admin_->execQuietly(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema_));
}

QString adminHash() {
  static const QString h = password::hash(kAdminPassword);
  return h;
}

void DbTest::SetUp() {
  scratch = std::make_unique<ScratchDatabase>(GetParam());
  if (!scratch->ok()) GTEST_SKIP() << "PostgreSQL test server not configured (KELVO_TEST_PG)";
  session.con1 = scratch->take();
  if (withSchema) schema::createSchema(*session.con1, adminHash());
  session.MachineNo = QStringLiteral("01");
}

void DbTest::TearDown() {
  // The session's connections are released before scratch, so the schema is dropped after they
  // close.
  session.con1.reset();
  session.con_local.reset();
  scratch.reset();
}

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

}  // namespace kelvo::test
