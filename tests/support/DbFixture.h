#pragma once
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "foundation/Clock.h"
#include "foundation/Db.h"
#include "foundation/Session.h"
#include "support/ScriptedPrompt.h"

namespace kelvo::test {

// PostgreSQL test server from KELVO_TEST_PG ("host=... port=... dbname=... user=...
// password=..."); nullopt when not configured.
std::optional<ConnectionSettings> postgresSettings();

// Opens an empty database on the engine: a temporary SQLite file, or a schema of its own
// on the PostgreSQL test server. Skips (GTEST_SKIP in the caller) when the engine is not
// configured: check ok().
class ScratchDatabase {
public:
  explicit ScratchDatabase(Engine engine);
  ~ScratchDatabase();
  bool ok() const { return db_ != nullptr; }
  Db& db() { return *db_; }
  std::unique_ptr<Db> take() { return std::move(db_); }
  // A second connection to the same database (for two machines working at once).
  std::unique_ptr<Db> connectAgain(const QString& name);
  const ConnectionSettings& settings() const { return settings_; }
  const QString& schema() const { return schema_; }  // PostgreSQL: the test's own schema

private:
  Engine engine_;
  QTemporaryDir dir_;
  QString schema_;
  ConnectionSettings settings_;
  std::unique_ptr<Db> db_;
  std::unique_ptr<Db> admin_;  // keeps the right to drop the schema afterwards
};

// The admin hash of the fixture: "123456", hashed once per process.
QString adminHash();
inline const QString kAdminPassword = QStringLiteral("123456");

// Every database test derives from this and runs once per engine:
//   class MyTest : public kelvo::test::DbTest {};
//   TEST_P(MyTest, Something) { ... }
//   KELVO_DB_TEST(MyTest);
class DbTest : public ::testing::TestWithParam<Engine> {
protected:
  void SetUp() override;
  void TearDown() override;
  Db& db() { return session.db(); }

  FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(9, 30, 15))};
  Session session{clock};
  ScriptedPrompt prompt;
  std::unique_ptr<ScratchDatabase> scratch;
  bool withSchema = true;  // set false in a constructor for an empty database
};

std::string engineName(const ::testing::TestParamInfo<Engine>& info);

}  // namespace kelvo::test

#define KELVO_DB_TEST(Suite)                                                                          \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(kelvo::Engine::SQLite, kelvo::Engine::PostgreSQL), \
                           kelvo::test::engineName)
