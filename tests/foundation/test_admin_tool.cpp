/*
 * Runs the separately built kelvo-admin executable as a child process and checks its exit codes,
 * its output, and the files and databases it leaves behind. adminTool locates the executable.
 * admin runs it to completion, feeding it optional standard input. writeConfig writes the INI file
 * that each test passes with --config. The fixture skips every test when the executable is absent,
 * and the tests then open the resulting database files directly through Db::open to inspect what
 * the tool did.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "foundation/ConfigPassword.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/schema/Schema.h"

using namespace kelvo;

namespace {

// The path comes from the running test binary's own directory, so the tool must sit in the same
// build output folder; SetUp checks for it before any test runs.
QString adminTool() {
  return QDir(QCoreApplication::applicationDirPath()).filePath("kelvo-admin");
}

struct ToolRun {
  int exitCode = -1;
  QString out, err;
};

// Closing the write channel after writing the input gives the tool end of file, so a command that
// reads standard input does not block. A crash or kill reports -1 instead of whatever exitCode
// holds, so a tool that dies never reads as 0. Output is collected only after the wait.
ToolRun admin(const QStringList& args, const QByteArray& input = {}) {
  QProcess p;
  p.start(adminTool(), args);
  p.write(input);
  p.closeWriteChannel();
  p.waitForFinished(120000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

// The name is always KVconfig.ini and the file is truncated, so a second call in the same
// directory replaces the earlier configuration at the same path instead of appending to it.
QString writeConfig(const QTemporaryDir& dir, const QString& text) {
  const QString path = dir.filePath("KVconfig.ini");
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(text.toUtf8());
  return path;
}

}  // namespace

class AdminTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFile::exists(adminTool())) GTEST_SKIP() << "kelvo-admin is not built beside the tests";
  }
};

TEST_F(AdminTool, EncodePasswordReadsStandardInput) {
  // The expected value has no newline even though the input ends with one, and the space is kept:
  // the tool must take the whole line without its line break.
  const ToolRun fromInput = admin({"encode-password"}, "s3cret pass\n");
  EXPECT_EQ(fromInput.exitCode, 0);
  EXPECT_EQ(fromInput.out.trimmed(), EncodeConfigPassword("s3cret pass"));
  // The argument stays for scripts.
  EXPECT_EQ(admin({"encode-password", "s3cret"}).out.trimmed(), EncodeConfigPassword("s3cret"));
}

TEST_F(AdminTool, InitDbMakesOwnerOnlyFilesAndATillDatabaseWithoutUsers) {
  QTemporaryDir dir;
  const QString config = writeConfig(
      dir, "[DataConfig]\ndatabase=shop.db\n[LocalDataConfig]\nLocalDatabase=till.db\n");
  ASSERT_EQ(admin({"--config", config, "init-db"}).exitCode, 0);
  // The second run with --local initialises the database named by LocalDatabase (till.db) instead
  // of the one under DataConfig.
  ASSERT_EQ(admin({"--config", config, "--local", "init-db"}).exitCode, 0);
  // In Qt's permission flags, 0x7077 keeps the owner, group and other bits and drops the
  // current-user bits (0x0700). The comparison therefore demands owner read and write, and nothing
  // for group or others.
  const int ownerGroupOther = 0x7077;
  for (const char* f : {"shop.db", "till.db"})
    EXPECT_EQ(int(QFile::permissions(dir.filePath(f))) & ownerGroupOther,
              int(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        << f;
  ConnectionSettings s;
  s.database = dir.filePath("till.db");
  auto till = Db::open(s, "till");
  // The local database is created with an empty usertable, while the main database gets exactly
  // one ADMIN row.
  EXPECT_EQ(till->scalar("SELECT COUNT(*) FROM usertable").toInt(), 0);
  s.database = dir.filePath("shop.db");
  auto shop = Db::open(s, "shop");
  EXPECT_EQ(shop->scalar("SELECT COUNT(*) FROM usertable WHERE userid = 'ADMIN'").toInt(), 1);
  // Other commands never make a database.
  const QString other = writeConfig(dir, "[DataConfig]\ndatabase=none.db\n");
  EXPECT_NE(admin({"--config", other, "upgrade-db"}).exitCode, 0);
  EXPECT_FALSE(QFile::exists(dir.filePath("none.db")));
}

TEST_F(AdminTool, DemoKilledHalfwayLeavesNoHalfShopAndRunsAgain) {
  QTemporaryDir dir;
  const QString config = writeConfig(dir, "[DataConfig]\ndatabase=demo.db\n");
  {
    QProcess p;
    p.start(adminTool(), {"--config", config, "init-db", "--demo"});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray seen;
    // Progress arrives line by line, while the work goes on.
    while (!seen.contains("demo shop...") && p.state() == QProcess::Running) {
      p.waitForReadyRead(20000);
      seen += p.readAllStandardOutput();
    }
    p.kill();
    p.waitForFinished();
    EXPECT_TRUE(seen.contains("demo shop...")) << seen.toStdString();
  }
  {
    ConnectionSettings s;
    s.database = dir.filePath("demo.db");
    auto db = Db::open(s, "killed");
    const bool empty = db->dialect().tables(*db).isEmpty();
    // Either no tables at all or more than 100 goods rows pass; a schema holding 100 or fewer
    // goods rows fails.
    const bool complete = !empty && db->scalar("SELECT COUNT(*) FROM spzl").toInt() > 100;
    EXPECT_TRUE(empty || complete);  // never the schema without the shop
  }
  // A second run on the file left by the killed one must finish with the current schema version
  // and the full goods list; its standard error is shown if the count check fails.
  const ToolRun again = admin({"--config", config, "init-db", "--demo"});
  ConnectionSettings s;
  s.database = dir.filePath("demo.db");
  auto db = Db::open(s, "again");
  EXPECT_EQ(schema::storedVersion(*db), schema::kSchemaVersion);
  EXPECT_GT(db->scalar("SELECT COUNT(*) FROM spzl").toInt(), 100) << again.err.toStdString();
}

TEST_F(AdminTool, UnreadableConfigurationAndNewerDatabaseAreRefused) {
  QTemporaryDir dir;
  // A directory with an .ini name exists but can't be read as a file; the tool must exit non-zero
  // and name that path on standard error.
  QDir(dir.path()).mkdir("folder.ini");
  const ToolRun unreadable = admin({"--config", dir.filePath("folder.ini"), "init-db"});
  EXPECT_NE(unreadable.exitCode, 0);
  EXPECT_TRUE(unreadable.err.contains(dir.filePath("folder.ini")));
  const QString config = writeConfig(dir, "[DataConfig]\ndatabase=shop.db\n");
  ASSERT_EQ(admin({"--config", config, "init-db"}).exitCode, 0);
  {
    ConnectionSettings s;
    s.database = dir.filePath("shop.db");
    auto db = Db::open(s, "bump");
    // Storing kSchemaVersion + 1 makes the database newer than the program knows; upgrade-db must
    // refuse with a message about upgrading the program.
    db->exec("INSERT INTO schema_version (version) VALUES (:v)",
             {{"v", schema::kSchemaVersion + 1}});
  }
  const ToolRun newer = admin({"--config", config, "upgrade-db"});
  EXPECT_NE(newer.exitCode, 0);
  EXPECT_TRUE(newer.err.contains("upgrade the program")) << newer.err.toStdString();
}

// A chain shop's goods are the head office's, their spelling codes too: rebuilt there, not here.
TEST_F(AdminTool, ReindexPinyinLeavesAChainShopsGoodsAlone) {
  QTemporaryDir dir;
  const QString config = writeConfig(dir, "[DataConfig]\ndatabase=shop.db\n");
  ASSERT_EQ(admin({"--config", config, "init-db"}).exitCode, 0);
  ConnectionSettings s;
  s.database = dir.filePath("shop.db");
  // Each call opens its own connection and reads G1's py column as the tool left it.
  auto py = [&] {
    auto db = Db::open(s, "reindex_check");
    return db->scalar("SELECT py FROM spzl WHERE bm = 'G1'").toString();
  };
  {
    auto db = Db::open(s, "reindex_setup");
    db->exec("INSERT INTO spzl (bm, pm, py) VALUES ('G1', '矿泉水', 'OLD')");
    // With ChainRole set to 'shop', reindex-pinyin must exit non-zero, mention the head office and
    // keep 'OLD'; once the row is deleted, the same command succeeds and rewrites py.
    db->exec("INSERT INTO syspara (paraname, parameter) VALUES ('ChainRole', 'shop')");
  }
  const ToolRun inShop = admin({"--config", config, "reindex-pinyin"});
  EXPECT_NE(inShop.exitCode, 0);
  EXPECT_TRUE(inShop.err.contains("head office")) << inShop.err.toStdString();
  EXPECT_EQ(py(), "OLD");
  {
    auto db = Db::open(s, "reindex_alone");
    db->exec("DELETE FROM syspara WHERE paraname = 'ChainRole'");
  }
  EXPECT_EQ(admin({"--config", config, "reindex-pinyin"}).exitCode, 0);
  EXPECT_NE(py(), "OLD");
}

TEST_F(AdminTool, BackupAndRestoreFromTheCommandLine) {
  QTemporaryDir dir;
  const QString config = writeConfig(dir, "[DataConfig]\ndatabase=shop.db\n");
  ASSERT_EQ(admin({"--config", config, "init-db"}).exitCode, 0);
  ConnectionSettings s;
  s.database = dir.filePath("shop.db");
  {
    auto shop = Db::open(s, "cli_shop");
    shop->exec("INSERT INTO SaleMaster (dh) VALUES ('S1')");
  }
  // The target is given without an extension and the file checked is nightly.bak; it must carry
  // the same owner-only permissions as the databases from init-db.
  const ToolRun backup = admin({"--config", config, "backup", dir.filePath("nightly")});
  ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
  EXPECT_EQ(int(QFile::permissions(dir.filePath("nightly.bak"))) & 0x7077,
            int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  {
    auto shop = Db::open(s, "cli_shop");
    shop->exec("INSERT INTO SaleMaster (dh) VALUES ('S2')");
    // A program still connected: refused, nothing changed.
    const ToolRun busy = admin({"--config", config, "restore", dir.filePath("nightly.bak")});
    EXPECT_NE(busy.exitCode, 0);
    EXPECT_EQ(shop->scalar("SELECT COUNT(*) FROM SaleMaster").toInt(), 2);
  }
  // With the connection closed, restore puts back the backup's single row S1 and leaves exactly
  // one extra file whose name starts with shop.db.2 beside the database.
  const ToolRun restore = admin({"--config", config, "restore", dir.filePath("nightly.bak")});
  ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString();
  auto shop = Db::open(s, "cli_shop");
  EXPECT_EQ(shop->scalar("SELECT COUNT(*) FROM SaleMaster").toInt(), 1);
  EXPECT_EQ(QDir(dir.path()).entryList({"shop.db.2*"}).size(), 1);
  // Not a backup at all.
  QFile junk(dir.filePath("junk.bak"));
  junk.open(QIODevice::WriteOnly);
  junk.write("hello");
  junk.close();
  // The connection is released first, so the refusal of junk.bak comes from its content and not
  // from a connected program; the message must contain 不是本系统.
  shop.reset();
  const ToolRun refused = admin({"--config", config, "restore", dir.filePath("junk.bak")});
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_TRUE(refused.err.contains("不是本系统")) << refused.err.toStdString();
}
