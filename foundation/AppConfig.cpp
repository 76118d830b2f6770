/*
 * Finds and reads the machine's configuration file and turns its database sections into connection
 * settings. locate() picks the file, the constructor loads it through IniFile and records in
 * problem_ why it cannot be used, and mainDatabase and localDatabase read their sections through
 * readDatabase. Folder choices depend on whether the program runs installed under /usr with the
 * machine folder present.
 */
#include "foundation/AppConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "foundation/ConfigPassword.h"
#include "foundation/SharedFolder.h"

namespace kelvo {

// The cleaned absolute path must start with "/usr/": "/usr/bin" counts, while "/usr" itself and
// "/usr2/bin" do not.
bool AppConfig::installed(const QString& programDir) {
  const QString dir = QDir::cleanPath(QFileInfo(programDir).absoluteFilePath());
  return dir.startsWith(QStringLiteral("/usr/"));
}

bool AppConfig::machineWide(const QString& programDir, const QString& machineFolder) {
  return installed(programDir) && QFileInfo(machineFolder).isDir();
}

QString AppConfig::locate(const QStringList& arguments, const QString& programDir, const QString& machineFolder) {
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    // A trailing --config with no value is passed over and the search goes on.
    if (a == u"--config" && i + 1 < arguments.size()) return QFileInfo(arguments[i + 1]).absoluteFilePath();
    // 9 is the length of "--config=".
    if (a.startsWith(QStringLiteral("--config="))) return QFileInfo(a.mid(9)).absoluteFilePath();
  }
  const QString env = qEnvironmentVariable("KELVO_CONFIG");
  if (!env.isEmpty()) return QFileInfo(env).absoluteFilePath();
  // A file beside the program wins (the build tree, a copy run from a stick); an installed
  // program keeps its configuration where the desktop keeps them.
  const QString beside = QDir(programDir).filePath(kFileName);
  if (QFileInfo::exists(beside)) return beside;
  const QString relative = QStringLiteral("kelvo/") + kFileName;
  // Computed for both layouts but used only when wide.
  const QString shared = QDir(machineFolder).filePath(kFileName);
  const bool wide = machineWide(programDir, machineFolder);
  if (wide && QFileInfo::exists(shared)) return shared;
  // Searches the user's configuration folder first, then the system ones.
  const QString found = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, relative);
  if (!found.isEmpty()) return found;
  if (wide) return shared;
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(relative);
}

AppConfig::AppConfig(const QString& path) : ini_(path) {
  // Checked before load(), so a missing file can be told apart from an unreadable one.
  const bool exists = QFileInfo(path).exists();
  // A staff account not (yet) in the shared folder's group: say so before anything fails.
  problem_ = sharedFolderProblem(QFileInfo(path).absolutePath());
  // A shared-folder problem stops here, before the file is loaded.
  if (!problem_.isEmpty()) return;
  if (!ini_.load()) {
    if (exists) problem_ = QStringLiteral("配置文件 %1 无法读取，请检查文件的权限。").arg(path);
    return;
  }
  // firstUnreadableLine counts from 0 and the message counts from 1.
  const int bad = ini_.firstUnreadableLine();
  if (bad >= 0)
    problem_ = QStringLiteral("配置文件 %1 第 %2 行无法识别，文件可能已损坏。请改正或换回正确的配置文件。")
                   .arg(path)
                   .arg(bad + 1);
}

QString AppConfig::dataFolder() {
  // Without an application object the program folder is empty, and dataFolder then gives the
  // user's folder.
  return dataFolder(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString());
}

QString AppConfig::dataFolder(const QString& programDir, const QString& machineFolder) {
  // An empty programDir never counts as machine-wide.
  if (!programDir.isEmpty() && machineWide(programDir, machineFolder)) return machineFolder;
  return userDataFolder();
}

QString AppConfig::userDataFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("kelvo"));
}

QString AppConfig::defaultDataFolder() const {
  const QString here = folder();
  // A configuration a user kept from before the machine folder keeps its database in the
  // user's folder too; one in the machine folder keeps the shop's files together there.
  if (here == QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("kelvo")))
    return userDataFolder();
  // A configuration kept in a shared folder keeps its databases beside it; any other falls back to
  // dataFolder().
  if (isSharedFolder(here)) return here;
  return dataFolder();
}

QString AppConfig::folder() const { return QFileInfo(ini_.path()).absolutePath(); }

AppConfig::Database AppConfig::readDatabase(const char* section, const char* driverKey, const char* ipKey,
                                            const char* pwdKey, const char* dbKey, const char* usrKey,
                                            const QString& defaultFile) const {
  const QString sec = QString::fromLatin1(section);
  Database out;
  const QString ip = ini_.value(sec, QString::fromLatin1(ipKey)).trimmed();
  const QString driver = ini_.value(sec, QString::fromLatin1(driverKey)).trimmed().toLower();
  bool decoded = true;
  // A password that does not decode marks the result unusable, but the other settings are still
  // filled in.
  const QString password = DecodeConfigPassword(ini_.value(sec, QString::fromLatin1(pwdKey)), &decoded);
  out.usable = decoded;
  ConnectionSettings& s = out.settings;
  s.database = ini_.value(sec, QString::fromLatin1(dbKey)).trimmed();
  s.user = ini_.value(sec, QString::fromLatin1(usrKey)).trimmed();
  s.password = password;
  // With no driver named, an ip means PostgreSQL and no ip means SQLite.
  const bool postgres = driver.isEmpty() ? !ip.isEmpty()
                                         : (driver == u"postgres" || driver == u"postgresql" || driver == u"psql");
  // An unknown driver marks the result unusable and falls through to the SQLite settings.
  if (!driver.isEmpty() && !postgres && driver != u"sqlite") out.usable = false;
  if (postgres) {
    s.engine = Engine::PostgreSQL;
    // "host", "host:port" or the "host,port" form installers know from other servers.
    QString host = ip;
    // For example, "db,5433" and "db:5433" give host db and port 5433; "::1" has two colons and
    // keeps no port; "[::1]:5433" splits at its last colon.
    int sep = host.lastIndexOf(u',');
    // A colon separates the port unless the host is a bare IPv6 address.
    if (sep < 0 && host.count(u':') == 1) sep = host.lastIndexOf(u':');
    if (sep < 0 && host.startsWith(u'[') && host.contains(QStringLiteral("]:"))) sep = host.lastIndexOf(u':');
    // A separator at position 0, as in ",5433", leaves the whole text as the host.
    if (sep > 0) {
      bool ok = false;
      const int port = host.mid(sep + 1).toInt(&ok);
      // A port that is not a number leaves the host and the default port untouched; brackets are
      // stripped only after a port was taken.
      if (ok) {
        s.port = port;
        host = host.left(sep);
        if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
      }
    }
    s.host = host;
  } else {
    s.engine = Engine::SQLite;
    if (!s.database.isEmpty()) {
      // A relative name is resolved against the configuration's folder; an absolute one stays as
      // it is.
      s.database = QDir(folder()).absoluteFilePath(s.database);
    } else {
      // Installations from before the data folder keep the file beside the configuration.
      const QString beside = QDir(folder()).absoluteFilePath(defaultFile);
      // Without a named file, one beside the configuration wins over the default data folder.
      s.database = QFileInfo::exists(beside) ? beside : QDir(defaultDataFolder()).absoluteFilePath(defaultFile);
    }
  }
  return out;
}

AppConfig::Database AppConfig::mainDatabase() const {
  return readDatabase("DataConfig", "driver", "ip", "pwd", "database", "usr", QStringLiteral("kelvo.db"));
}

AppConfig::Database AppConfig::localDatabase() const {
  return readDatabase("LocalDataConfig", "LocalDriver", "LocalIp", "LocalPwd", "LocalDatabase", "LocalUsr",
                      QStringLiteral("kelvo_local.db"));
}

}  // namespace kelvo
