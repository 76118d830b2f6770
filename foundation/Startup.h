#pragma once
#include <QString>
#include <memory>

#include "foundation/AppConfig.h"
#include "foundation/Db.h"

namespace kelvo {
class Prompt;
}

namespace kelvo::startup {

inline const QString kAlreadyRunning = QStringLiteral("系统已运行");
inline const QString kAlreadyRunningCaption = QStringLiteral("Sorry");
inline const QString kBackOfficeConnectFailed = QStringLiteral("连接数据库失败,系统即将关闭");
inline const QString kMainServerFailed = QStringLiteral("连接主服务器失败，程序即将关闭");
inline const QString kLocalServerFailed = QStringLiteral("连接本地服务器失败，程序即将关闭");

// Asked before a new embedded database is made: %1 is the file.
inline const QString kCreateQuestion = QStringLiteral(
    "数据库文件 %1 还不存在。\n要在这里建立一个新的空白数据库（管理员 ADMIN）吗？\n"
    "如果本店已有数据库，请不要新建，而在配置文件中写明它的位置。");
// Asked before an older database is upgraded: %1 the stored version, %2 the program's.
inline const QString kUpgradeQuestion = QStringLiteral(
    "数据库的版本为 %1，本程序需要版本 %2。\n要现在升级数据库吗？升级前请先备份数据库。");

// Why a connection failed, in the shop's words (the raw detail goes to the program's output).
enum class Reason {
  None,
  SettingsUnreadable,  // password or driver in the configuration cannot be read
  ServerUnreachable,
  WrongLogin,
  DatabaseMissing,
  FileUnusable,  // the embedded file cannot be opened or is not a database
  NotKelvo,      // a database of another program
  NoSchema,      // a server database without the tables
  Newer,
  UpgradeDeclined,
  UpgradeFailed,
  Other,
};

struct Connected {
  std::unique_ptr<Db> db;
  QString failure;  // the message to show before ending; empty on success
  QString detail;   // the driver's reason, for the program's output only
  Reason reason = Reason::None;
  bool created = false;  // a new embedded database was set up
};

// Whose database this is: the shop's (created only after asking, with ADMIN) or a till's
// offline copy (created at once, without users: they come with the first download).
enum class Purpose { Shop, TillCache };

// Opens a working connection from one database section of the configuration. Before
// anything is written it checks that the database is this system's and of a version the
// program knows: a newer one is refused, an older one is upgraded after asking. A missing
// embedded file is created only as `purpose` says.
Connected connect(const AppConfig::Database& config, const QString& connectionName,
                  const QString& failureText, const QString& initialPassword, Prompt& prompt,
                  Purpose purpose = Purpose::Shop);

// The reason in words, for the line under the failure text.
QString reasonText(Reason reason, const ConnectionSettings& settings, int storedVersion = 0);
// The reason a driver's error text shows.
Reason classify(const QString& driverText, Engine engine);

}  // namespace kelvo::startup
