// One shop per machine: an installed program keeps the configuration and the embedded
// databases in the machine's folder for every user; a build run from its folder keeps them in
// the user's own folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "foundation/AppConfig.h"
#include "foundation/Db.h"
#include "foundation/IniFile.h"

using namespace kelvo;

namespace {

// XDG folders of a user of its own for the test's duration.
struct UserFolders {
  UserFolders() : oldConfig(qgetenv("XDG_CONFIG_HOME")), oldData(qgetenv("XDG_DATA_HOME")) {
    qunsetenv("KELVO_CONFIG");
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toUtf8());
  }
  ~UserFolders() {
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("XDG_DATA_HOME", oldData);
  }
  QString config() const { return QDir(home.path()).filePath("config/kelvo/KVconfig.ini"); }
  QString data() const { return QDir(home.path()).filePath("data/kelvo"); }
  QTemporaryDir home;
  QByteArray oldConfig, oldData;
};

// The package's folder: set-group-ID, so what is made in it belongs to its group.
void makeShared(const QString& folder) {
  QDir().mkpath(folder);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
}

void touch(const QString& file) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[DataConfig]\n");
}

mode_t modeOf(const QString& file) {
  struct stat st {};
  ::stat(QFile::encodeName(file).constData(), &st);
  return st.st_mode & 07777;
}

}  // namespace

TEST(MachineFolder, WhereTheShopLives) {
  enum Where { Machine, User };
  struct Case {
    const char* situation;
    const char* programDir;  // "" = a build tree (a folder of the test's own)
    bool machineFolder;      // the package made it
    bool machineConfig;      // a configuration is already in it
    bool userConfig;         // a user kept one from before
    Where config;            // which configuration is read
    Where database;          // where the embedded database goes by default
  };
  const QList<Case> cases{
      {"installed from the package, first start", "/usr/bin", true, false, false, Machine, Machine},
      {"installed, the shop already set up by another user", "/usr/bin", true, true, false, Machine,
       Machine},
      {"installed, both (the machine's wins)", "/usr/bin", true, true, true, Machine, Machine},
      {"installed, a user's shop from before the machine folder", "/usr/bin", true, false, true,
       User, User},
      {"installed without the package's folder", "/usr/local/bin", false, false, false, User, User},
      {"a build run from its folder on a machine with the package", "", true, false, false, User,
       User},
      {"a build run from its folder", "", false, false, false, User, User},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    UserFolders user;
    QTemporaryDir root, build;
    const QString machine = QDir(root.path()).filePath("var/lib/kelvo");
    if (c.machineFolder) makeShared(machine);
    if (c.machineConfig) touch(QDir(machine).filePath("KVconfig.ini"));
    if (c.userConfig) touch(user.config());
    const QString programDir = *c.programDir ? QString::fromLatin1(c.programDir) : build.path();

    EXPECT_EQ(AppConfig::machineWide(programDir, machine), c.machineFolder && *c.programDir);
    const QString path = AppConfig::locate({"Kelvo"}, programDir, machine);
    EXPECT_EQ(path, c.config == Machine ? QDir(machine).filePath("KVconfig.ini") : user.config());
    const AppConfig config(path);
    EXPECT_TRUE(config.problem().isEmpty()) << config.problem().toStdString();
    const QString home = c.database == Machine ? machine : user.data();
    EXPECT_EQ(config.mainDatabase().settings.database, QDir(home).filePath("kelvo.db"));
    EXPECT_EQ(config.localDatabase().settings.database, QDir(home).filePath("kelvo_local.db"));
    if (c.config == Machine) EXPECT_EQ(AppConfig::dataFolder(programDir, machine), machine);
  }
}

TEST(MachineFolder, FilesMadeInTheSharedFolderAreTheGroupsToo) {
  QTemporaryDir root;
  const QString shared = QDir(root.path()).filePath("shared");
  const QString own = QDir(root.path()).filePath("own");
  makeShared(shared);
  QDir().mkpath(own);
  for (const QString& folder : {shared, own}) {
    SCOPED_TRACE(folder.toStdString());
    const mode_t expected = folder == shared ? 0660 : 0600;
    // The configuration as the programs write it.
    IniFile ini(QDir(folder).filePath("KVconfig.ini"));
    ini.setValue("DataConfig", "machine", "01");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(modeOf(ini.path()), expected);
    // A new embedded database, made by the connection (the only opener of the file).
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.database = QDir(folder).filePath("kelvo.db");
    {
      auto db = Db::open(s, QStringLiteral("shared-folder-test"));
      db->exec("CREATE TABLE t (a INTEGER)");
    }
    EXPECT_EQ(modeOf(s.database), expected);
  }
}
