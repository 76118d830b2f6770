/*
 * Checks backup::backUp and backup::restoreSqlite against a real database made for each test: an
 * SQLite file, or a PostgreSQL database when a test server and its tools are configured.
 * ShopDatabase builds one database with the schema, hands out further connections, and opens a
 * finished backup as a database so its rows can be read. sell and sales write and list SaleMaster
 * numbers, and leftovers finds hidden work files left in the folder. BackupTest is parameterized
 * by engine. RestoreTest works only on an embedded file and runs a helper program that stops after
 * a chosen restore step, to show that a kill leaves either the old or the restored database.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>

#include "backoffice/Backup.h"
#include "foundation/Clock.h"
#include "foundation/Db.h"
#include "foundation/schema/Schema.h"
#include "support/DbFixture.h"

using namespace kelvo;

namespace {

// Joined with the process id into each database's tag, so every ShopDatabase gets its own names.
std::atomic<int> serial{0};
// Mask applied to a written file's permissions; the masked result must equal kOwnerReadWrite, so
// owner read and write are set and the other masked bits are clear.
const int kOwnerGroupOther = 0x7077;
const int kOwnerReadWrite = int(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

// A whole database of its own (a backup takes a whole database): a file, or a database on
// the PostgreSQL test server, dropped afterwards.
class ShopDatabase {
 public:
  // For SQLite the database is a file in the temporary folder; for PostgreSQL a new database is
  // created on the test server under the tag's name.
  explicit ShopDatabase(Engine engine) : engine_(engine) {
    const QString tag = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(serial++);
    if (engine == Engine::SQLite) {
      settings_.engine = Engine::SQLite;
      settings_.database = dir_.filePath("shop.db");
    } else {
      auto pg = test::postgresSettings();
      // Without server settings db_ stays null, so ok() is false and the fixture skips the test.
      if (!pg) return;
      settings_ = *pg;
      admin_ = Db::open(settings_, "bk_admin_" + tag);
      name_ = "kelvo_bk_" + tag;
      // The name is not quoted; the tag is only digits and an underscore, so it stays a plain
      // identifier.
      admin_->exec("CREATE DATABASE " + name_);
      settings_.database = name_;
    }
    db_ = connect("bk_" + tag);
    // Every test starts from a freshly created schema, so no test sees another test's rows.
    schema::createSchema(*db_, test::adminHash());
  }
  ~ShopDatabase() {
    // Closes the shop's own connection before its database is dropped; WITH (FORCE) also ends any
    // connection still open elsewhere.
    db_.reset();
    // extras_ is filled only by openBackup's PostgreSQL branch, where admin_ has been set.
    for (const QString& extra : extras_) admin_->execQuietly("DROP DATABASE IF EXISTS " + extra + " WITH (FORCE)");
    if (admin_) admin_->execQuietly("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  }
  bool ok() const { return db_ != nullptr; }
  Db& db() { return *db_; }
  // Each call opens one more connection under a new name, for example a second till.
  std::unique_ptr<Db> connect(const QString& name) { return Db::open(settings_, name); }
  QString folder() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }
  Db* admin() { return admin_.get(); }
  const ConnectionSettings& settings() const { return settings_; }
  void dropLater(const QString& database) { extras_ << database; }

  // The backup opened as a database: SQLite reads the file; PostgreSQL restores it with
  // pg_restore into a scratch database.
  std::unique_ptr<Db> openBackup(const QString& backupFile, const QString& name) {
    // A copy of the settings, so the shop's own keep pointing at the live database.
    ConnectionSettings s = settings_;
    if (engine_ == Engine::SQLite) {
      const QString copy = dir_.filePath(name + ".db");
      // The backup is opened through a copy, so the file the tests inspect is left as it was
      // written.
      QFile::copy(backupFile, copy);
      s.database = copy;
      return Db::open(s, name);
    }
    // Scratch database named after the shop's plus name, registered so the destructor drops it.
    const QString target = name_ + "_" + name;
    admin_->exec("CREATE DATABASE " + target);
    dropLater(target);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // pg_restore takes its server from libpq's environment variables; --no-password makes it fail
    // instead of prompting.
    env.insert("PGHOST", s.host);
    if (s.port) env.insert("PGPORT", QString::number(s.port));
    env.insert("PGUSER", s.user);
    p.setProcessEnvironment(env);
    p.start(backup::postgresTool("pg_restore"), {"--no-password", "--exit-on-error", "--dbname=" + target, backupFile});
    p.waitForFinished(120000);
    // A failed restore is reported with pg_restore's error output, but the test goes on and opens
    // the target anyway.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    s.database = target;
    return Db::open(s, name);
  }

 private:
  Engine engine_;
  // Declared before db_, so the folder and its database file outlive the connection.
  QTemporaryDir dir_;
  ConnectionSettings settings_;
  QString name_;
  QStringList extras_;
  std::unique_ptr<Db> admin_;
  std::unique_ptr<Db> db_;
};

// One sale with number dh, a fixed date and a fixed amount.
void sell(Db& db, const QString& dh) {
  db.exec("INSERT INTO SaleMaster (dh, xsdate, syyid, yingshou, shishou) VALUES (:dh, :d, '1001', 12.5, 12.5)",
          {{"dh", dh}, {"d", QDateTime(QDate(2026, 12, 12), QTime(10, 0))}});
}

// Sorted by number, so tests compare lists without caring in which order rows were written.
QStringList sales(Db& db) {
  QStringList out;
  QSqlQuery q = db.exec("SELECT dh FROM SaleMaster ORDER BY dh");
  while (q.next()) out << q.value(0).toString();
  return out;
}

// Hidden files named ".kelvo-*"; an empty list means no work file was left behind.
QStringList leftovers(const QString& folder) {
  return QDir(folder).entryList({".kelvo-*"}, QDir::Files | QDir::Hidden);
}

}  // namespace

class BackupTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    shop = std::make_unique<ShopDatabase>(GetParam());
    // Skips when the constructor found no PostgreSQL settings.
    if (!shop->ok()) GTEST_SKIP() << "PostgreSQL test server not configured (KELVO_TEST_PG)";
    if (GetParam() == Engine::PostgreSQL && backup::postgresTool("pg_dump").isEmpty())
      GTEST_SKIP() << "pg_dump not installed";
  }
  std::unique_ptr<ShopDatabase> shop;
};

// S1 is committed and S2 is still uncommitted on another connection while the backup runs, so the
// backup must hold S1 alone, while the live database holds both once the till commits.
TEST_P(BackupTest, TakenWhileAnotherTillSellsHoldsEveryCommittedSaleAndOnlyThose) {
  sell(shop->db(), "S1");
  auto till = shop->connect("till");
  till->begin();
  sell(*till, "S2");  // still open while the backup runs

  const QString file = backup::backupFileName(shop->file("shop"));
  // The name comes from the database path: "shop" in the folder gives "shop.bak" beside it.
  EXPECT_EQ(file, shop->file("shop.bak"));
  backup::backUp(shop->db(), file);
  till->commit();

  EXPECT_EQ(int(QFile::permissions(file)) & kOwnerGroupOther, kOwnerReadWrite);
  EXPECT_TRUE(leftovers(shop->folder()).isEmpty());
  auto copy = shop->openBackup(file, "copy");
  if (GetParam() == Engine::SQLite) {
    EXPECT_EQ(copy->scalar("PRAGMA integrity_check").toString(), "ok");
  }
  EXPECT_EQ(sales(*copy), QStringList{"S1"});
  EXPECT_EQ(schema::inspect(*copy).state, schema::Inspection::State::Current);
  EXPECT_EQ(sales(shop->db()), (QStringList{"S1", "S2"}));
}

TEST_P(BackupTest, SecondBackupReplacesTheFileAndAFailedOneLeavesItWhole) {
  const QString file = shop->file("daily.bak");
  sell(shop->db(), "S1");
  backup::backUp(shop->db(), file);
  sell(shop->db(), "S2");
  backup::backUp(shop->db(), file);
  // Bytes of the second backup, holding S1 and S2, to compare with after the failed third one.
  const QByteArray good = [&] {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  ASSERT_FALSE(good.isEmpty());

  sell(shop->db(), "S3");
  if (GetParam() == Engine::SQLite) {
    // A list still being read on the same connection makes the copy fail.
    QSqlQuery reading = shop->db().stream("SELECT dh FROM SaleMaster");
    ASSERT_TRUE(reading.next());
    EXPECT_THROW(backup::backUp(shop->db(), file), DbError);
  } else {
    // pg_dump ends with an error: the database is gone.
    auto doomed = shop->connect("doomed");
    // The database is dropped with its connections ended, so pg_dump through doomed cannot reach
    // it.
    shop->admin()->exec("DROP DATABASE " + shop->settings().database + " WITH (FORCE)");
    try {
      backup::backUp(*doomed, file);
      ADD_FAILURE() << "a failed pg_dump was reported as success";
    } catch (const DbError& e) {
      EXPECT_TRUE(e.text().contains("pg_dump")) << e.text().toStdString();
    }
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // A failed backup must leave the earlier file byte for byte, and no work file in the folder.
  EXPECT_EQ(f.readAll(), good);
  EXPECT_TRUE(leftovers(shop->folder()).isEmpty());
  auto copy = shop->openBackup(file, "copy");
  // S3 is absent, confirming that the file is still the second backup.
  EXPECT_EQ(sales(*copy), (QStringList{"S1", "S2"}));
}

TEST_P(BackupTest, RefusedInsideATransaction) {
  shop->db().begin();
  // A backup asked for inside an open transaction throws, and no file is created.
  EXPECT_THROW(backup::backUp(shop->db(), shop->file("x.bak")), DbError);
  shop->db().rollback();
  EXPECT_FALSE(QFile::exists(shop->file("x.bak")));
}

KELVO_DB_TEST(BackupTest);

// Restore replaces the embedded database file; a PostgreSQL shop restores with pg_restore.
class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override { newShop(); }
  // A shop with sale S1 in its backup and S2 after it.
  void newShop() {
    // Each call replaces shop, and the earlier ShopDatabase is destroyed with its temporary
    // folder.
    shop = std::make_unique<ShopDatabase>(Engine::SQLite);
    live = shop->settings().database;
    sell(shop->db(), "S1");
    backupFile = shop->file("before.bak");
    backup::backUp(shop->db(), backupFile);
    sell(shop->db(), "S2");
  }
  // The programs have ended: no connection to the shop database is left.
  void closeShop() { shop->db().database().close(); }
  QByteArray liveBytes() {
    QFile f(live);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }
  std::unique_ptr<Db> openLive(const QString& name) {
    ConnectionSettings s;
    s.database = live;
    return Db::open(s, name);
  }

  // A fixed time, so the name of the kept database is predictable.
  FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(18, 5, 0))};
  std::unique_ptr<ShopDatabase> shop;
  QString live, backupFile;
};

TEST_F(RestoreTest, ReplacesTheDatabaseAndKeepsTheReplacedOneBesideIt) {
  closeShop();
  // restoreSqlite returns the path where the replaced database was kept: the live path plus a
  // suffix built from the clock's time.
  const QString kept = backup::restoreSqlite(live, backupFile, clock);
  EXPECT_EQ(kept, live + ".20261212-180500");
  auto restored = openLive("restored");
  EXPECT_EQ(sales(*restored), QStringList{"S1"});
  EXPECT_EQ(restored->scalar("PRAGMA integrity_check").toString(), "ok");
  EXPECT_EQ(int(QFile::permissions(live)) & kOwnerGroupOther, kOwnerReadWrite);
  ConnectionSettings s;
  s.database = kept;
  auto old = Db::open(s, "kept");
  // The kept file is the database as it was before the restore, with S2 still in it.
  EXPECT_EQ(sales(*old), (QStringList{"S1", "S2"}));
  // Restoring leaves the backup file in place.
  EXPECT_TRUE(QFile::exists(backupFile));
  EXPECT_TRUE(leftovers(shop->folder()).isEmpty());
}

TEST_F(RestoreTest, RefusedWhileAnotherProgramIsConnected) {
  // shop->db() stays open, as a till would.
  try {
    // shop->db() is still open, so the restore must refuse and leave the live database untouched.
    backup::restoreSqlite(live, backupFile, clock);
    ADD_FAILURE() << "restored under an open connection";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.text().contains("其他程序")) << e.text().toStdString();
  }
  EXPECT_EQ(sales(shop->db()), (QStringList{"S1", "S2"}));
  EXPECT_TRUE(leftovers(shop->folder()).isEmpty());
  // No kept copy named like the one the previous test expects may appear after a refusal.
  EXPECT_EQ(QDir(shop->folder()).entryList({"shop.db.2*"}).size(), 0);
}

// Four inputs are refused: a text file whose first bytes look like an SQLite file, an SQLite
// database without this schema, a backup with a schema version above the program's, and a missing
// file.
TEST_F(RestoreTest, RefusesFilesThatAreNotAKelvoDatabaseOrAreNewer) {
  {
    QFile text(shop->file("notes.bak"));
    text.open(QIODevice::WriteOnly);
    text.write("SQLite format 3 but not really, just a note about the shop\n");
  }
  {
    ConnectionSettings s;
    s.database = shop->file("other.bak");
    auto other = Db::open(s, "other");
    other->exec("CREATE TABLE invoices (id INTEGER)");
  }
  {
    QFile::copy(backupFile, shop->file("newer.bak"));
    ConnectionSettings s;
    s.database = shop->file("newer.bak");
    auto newer = Db::open(s, "newer");
    newer->exec("INSERT INTO schema_version (version, applied) VALUES (99, '2030-01-01 00:00:00.000')");
    // Leaving WAL mode writes the change into the file itself, so the copied file alone holds the
    // newer version.
    newer->exec("PRAGMA journal_mode=DELETE");
  }
  closeShop();
  const QByteArray before = liveBytes();
  struct Case {
    const char* file;
    const char* says;
  };
  for (const Case& c : {Case{"notes.bak", "不是本系统"}, Case{"other.bak", "不是本系统"},
                        Case{"newer.bak", "请先升级程序"}, Case{"missing.bak", "不存在"}}) {
    try {
      backup::restoreSqlite(live, shop->file(c.file), clock);
      ADD_FAILURE() << c.file << " was restored";
    } catch (const DbError& e) {
      EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << c.file << ": " << e.text().toStdString();
    }
  }
  // After all four refusals the live database is unchanged byte for byte.
  EXPECT_EQ(liveBytes(), before);
  EXPECT_TRUE(leftovers(shop->folder()).isEmpty());
}

TEST_F(RestoreTest, AnOlderBackupIsUpgradedOnRestore) {
  {
    ConnectionSettings s;
    s.database = backupFile;
    auto older = Db::open(s, "older");
    // Only version 1 stays in schema_version, so the backup looks older than the program; the
    // restore must bring it up to date.
    older->exec("DELETE FROM schema_version WHERE version > 1");
    older->exec("PRAGMA journal_mode=DELETE");
  }
  closeShop();
  backup::restoreSqlite(live, backupFile, clock);
  auto restored = openLive("restored");
  EXPECT_EQ(schema::inspect(*restored).state, schema::Inspection::State::Current);
  EXPECT_EQ(sales(*restored), QStringList{"S1"});
}

// kelvo_test_child: ends where it is told, as a kill would (exit code 42 where it stopped).
int runChild(const QStringList& args) {
  QProcess p;
  // The helper program is looked for beside the test executable.
  p.start(QDir(QCoreApplication::applicationDirPath()).filePath("kelvo_test_child"), args);
  p.waitForFinished(120000);
  // A crash counts as -1, so only a normal exit with the expected code 42 passes.
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST_F(RestoreTest,
       KilledAfterAnyStepTheDatabaseIsTheOldOrTheRestoredOneAndARestoreAgainCompletes) {
  using backup::RestoreStep;
  struct Case {
    RestoreStep stop;
    QStringList found;
  };
  // old includes S3, written only into the live -wal by the helper; restored holds only the
  // backup's S1.
  const QStringList old{"S1", "S2", "S3"}, restored{"S1"};
  for (const Case& c : {Case{RestoreStep::CopyReady, old}, Case{RestoreStep::LiveLocked, old},
                        Case{RestoreStep::OldKept, old}, Case{RestoreStep::Replaced, restored},
                        Case{RestoreStep::FolderSynced, restored}}) {
    SCOPED_TRACE(int(c.stop));
    newShop();
    closeShop();
    // The last sale of a program that ended without closing the database is still in its -wal:
    // it belongs to the old database only.
    ASSERT_EQ(runChild({"write", live,
                        "INSERT INTO SaleMaster (dh, xsdate, syyid, yingshou, shishou) "
                        "VALUES ('S3', '2026-12-12 10:00:00.000', '1001', 1, 1)"}),
              42);
    ASSERT_TRUE(QFile::exists(live + "-wal"));
    // The helper restores and stops with 42 right after step c.stop: before Replaced the old
    // database must be found, and from Replaced on the restored one.
    ASSERT_EQ(runChild({"restore", live, backupFile, QString::number(int(c.stop))}), 42);
    {
      auto db = openLive("after_kill");
      EXPECT_EQ(db->scalar("PRAGMA integrity_check").toString(), "ok");
      EXPECT_EQ(sales(*db), c.found);
    }
    // A second restore after the kill must complete, and the database it keeps is whatever the
    // killed run left.
    const QString kept = backup::restoreSqlite(live, backupFile, clock);
    auto db = openLive("restored_again");
    EXPECT_EQ(sales(*db), restored);
    ConnectionSettings s;
    s.database = kept;
    auto keptDb = Db::open(s, "kept");
    // Killed after the copy was in place, the database kept by the second restore is that copy.
    EXPECT_EQ(sales(*keptDb), c.found);
  }
}
