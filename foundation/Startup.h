#pragma once
#include <QString>
#include <memory>

#include "foundation/AppConfig.h"
#include "foundation/Db.h"

namespace kelvo::startup {

inline const QString kAlreadyRunning = QStringLiteral("系统已运行");
inline const QString kAlreadyRunningCaption = QStringLiteral("Sorry");
inline const QString kBackOfficeConnectFailed = QStringLiteral("连接数据库失败,系统即将关闭");
inline const QString kMainServerFailed = QStringLiteral("连接主服务器失败，程序即将关闭");
inline const QString kLocalServerFailed = QStringLiteral("连接本地服务器失败，程序即将关闭");

struct Connected {
  std::unique_ptr<Db> db;
  QString failure;       // the message to show before ending; empty on success
  QString detail;        // the driver's reason, for the console only
  bool created = false;  // a new embedded database was set up
};

// Opens a working connection from one database section of the configuration. An empty
// embedded file gets the schema and its seed rows, so a new shop starts at once.
Connected connect(const AppConfig::Database& config, const QString& connectionName,
                  const QString& failureText, const QString& initialPassword);

}  // namespace kelvo::startup
