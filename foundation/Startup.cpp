/*
 * Turns one database section of the configuration into a working connection, or into a failure
 * message made of the caller's text plus one reason line. connect runs three stages in order: it
 * checks the settings, opens the database, then inspects the schema and creates, upgrades or
 * refuses it, asking through Prompt where the purpose calls for it. Every failure leaves through
 * one lambda, so the connection is dropped and reason, detail and message are always set together.
 * classify maps a driver's error text to a Reason by substring, and reasonText turns that Reason
 * into the sentence shown to the shop. A successful connection starts a warm-up that runs between
 * events.
 */
#include "foundation/Startup.h"
#include "foundation/WarmUp.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/Dialect.h"
#include "foundation/PasswordHash.h"
#include "foundation/Prompt.h"
#include "foundation/schema/Schema.h"

namespace kelvo::startup {
namespace {

// An empty host becomes localhost, and the port is appended only when positive: host "" with port
// 5432 gives "localhost:5432", while port 0 gives just "localhost".
QString serverName(const ConnectionSettings& s) {
  QString host = s.host.isEmpty() ? QStringLiteral("localhost") : s.host;
  return s.port > 0 ? QStringLiteral("%1:%2").arg(host).arg(s.port) : host;
}

// True for a path that does not exist or for a zero-byte file; a folder at the path returns false,
// so it goes on to Db::open and fails there.
bool missingOrEmptyFile(const QString& file) {
  const QFileInfo info(file);
  return !info.exists() || (info.isFile() && info.size() == 0);
}

}  // namespace

// Matching is on the lower-cased text, so the case of the driver's message does not matter. A
// missing driver is checked first because it can happen with either engine; after that every
// SQLite error counts as an unusable file, and the tests below only ever see server errors.
Reason classify(const QString& driverText, Engine engine) {
  const QString t = driverText.toLower();
  if (t.contains(u"driver not available")) return Reason::Other;
  if (engine == Engine::SQLite) return Reason::FileUnusable;
  // Login failures are tested before a missing database, so a message that matches both counts as
  // a wrong login.
  if (t.contains(u"password authentication failed") || t.contains(u"no password supplied") ||
      t.contains(u"authentication failed") || t.contains(u"role \""))
    return Reason::WrongLogin;
  // Both fragments are required: the text must name a quoted database and also say it does not
  // exist.
  if (t.contains(u"database \"") && t.contains(u"does not exist")) return Reason::DatabaseMissing;
  if (t.contains(u"could not connect") || t.contains(u"connection refused") ||
      t.contains(u"could not translate host name") || t.contains(u"timeout expired") ||
      t.contains(u"no route to host") || t.contains(u"connection to server"))
    return Reason::ServerUnreachable;
  return Reason::Other;
}

// storedVersion is read only for Newer and UpgradeDeclined. An embedded database is named by its
// file path in native separators, and a server one by host:port from serverName.
QString reasonText(Reason reason, const ConnectionSettings& s, int storedVersion) {
  const bool embedded = s.engine == Engine::SQLite;
  switch (reason) {
    case Reason::None:
      return {};
    case Reason::SettingsUnreadable:
      return QStringLiteral("原因：配置文件中的数据库密码或驱动无法识别。");
    case Reason::ServerUnreachable:
      return QStringLiteral("原因：无法连接数据库服务器 %1，请检查服务器是否已启动、网络是否正常。")
          .arg(serverName(s));
    case Reason::WrongLogin:
      return QStringLiteral("原因：数据库用户名或密码不正确（用户 %1）。").arg(s.user);
    case Reason::DatabaseMissing:
      return embedded ? QStringLiteral("原因：数据库文件 %1 不存在。")
                            .arg(QDir::toNativeSeparators(s.database))
                      : QStringLiteral("原因：服务器 %1 上没有数据库 %2。")
                            .arg(serverName(s), s.database);
    case Reason::FileUnusable:
      return QStringLiteral("原因：数据库文件 %1 无法打开，或者不是数据库文件。")
          .arg(QDir::toNativeSeparators(s.database));
    case Reason::NotKelvo:
      return QStringLiteral("原因：%1 是别的程序的数据库，本程序不会改动它。")
          .arg(embedded ? QDir::toNativeSeparators(s.database) : s.database);
    case Reason::NoSchema:
      return QStringLiteral("原因：数据库 %1 还没有建立本系统的数据表（kelvo-admin init-db）。")
          .arg(s.database);
    case Reason::Newer:
      return QStringLiteral("原因：数据库的版本为 %1，比本程序支持的版本 %2 新，请先升级程序。")
          .arg(storedVersion)
          .arg(schema::kSchemaVersion);
    case Reason::UpgradeDeclined:
      return QStringLiteral("原因：数据库的版本为 %1，需要升级到版本 %2 后才能使用。")
          .arg(storedVersion)
          .arg(schema::kSchemaVersion);
    case Reason::UpgradeFailed:
      return QStringLiteral("原因：数据库升级失败，数据库停留在升级前最后完成的版本。");
    // Other falls through to the generic sentence after the switch, which points the reader to the
    // program's output for the driver's text.
    case Reason::Other:
      break;
  }
  return QStringLiteral("原因：数据库报告了错误，详细信息见程序输出。");
}

Connected connect(const AppConfig::Database& config, const QString& connectionName,
                  const QString& failureText, const QString& initialPassword, Prompt& prompt,
                  Purpose purpose) {
  Connected out;
  const ConnectionSettings& s = config.settings;
  // Every failure returns through this lambda: it releases any open connection, records reason and
  // detail, and joins failureText and the reason line with a newline. It moves out out, so the
  // caller must return its result at once.
  auto fail = [&](Reason reason, const QString& detail, int version = 0) {
    out.db.reset();
    out.reason = reason;
    out.detail = detail;
    out.failure = failureText + u'\n' + reasonText(reason, s, version);
    return std::move(out);
  };
  if (!config.usable)
    return fail(Reason::SettingsUnreadable,
                QStringLiteral("the configured password or driver cannot be read"));

  const bool embedded = s.engine == Engine::SQLite;
  bool mayCreate = false;
  // Only an embedded engine treats a missing or zero-byte file as a new database. The shop's
  // database asks first, while a till cache is allowed without asking. mayCreate records that this
  // case was handled, so an empty file found below is not asked about a second time.
  if (embedded && missingOrEmptyFile(s.database)) {
    if (purpose == Purpose::Shop &&
        !prompt.confirm(kCreateQuestion.arg(QDir::toNativeSeparators(s.database))))
      return fail(Reason::DatabaseMissing,
                  QStringLiteral("no database file and none wanted: ") + s.database);
    mayCreate = true;
    // Only the default data folder is made; a folder named in the configuration must exist.
    const QString folder = QFileInfo(s.database).absolutePath();
    // For example, a database placed directly in the data folder gets that folder made. A file at
    // a configured path elsewhere leaves its folder alone, so a missing folder surfaces as
    // Db::open's error.
    if (folder == QDir(AppConfig::dataFolder()).absolutePath() ||
        folder == QDir(AppConfig::userDataFolder()).absolutePath())
      QDir().mkpath(folder);
  }
  try {
    out.db = Db::open(s, connectionName);
  } catch (const DbError& e) {
    // An open failure is classified from the driver's text; for SQLite this always comes out as
    // FileUnusable unless the driver itself is missing.
    return fail(classify(e.text(), s.engine), e.text());
  }
  try {
    const schema::Inspection found = schema::inspect(*out.db);
    switch (found.state) {
      case schema::Inspection::State::Empty:
        // A server database with no tables is never set up here; only an embedded one is.
        if (!embedded) return fail(Reason::NoSchema, QStringLiteral("no tables"));
        // A file left empty (an interrupted init-db): the same question as for no file.
        if (!mayCreate && purpose == Purpose::Shop &&
            !prompt.confirm(kCreateQuestion.arg(QDir::toNativeSeparators(s.database))))
          return fail(Reason::DatabaseMissing,
                      QStringLiteral("an empty database file and none wanted"));
        // A till cache gets its own schema with no users. The shop's database gets the full
        // schema, seeded with the hash of initialPassword.
        if (purpose == Purpose::TillCache)
          schema::createTillSchema(*out.db);
        else
          schema::createSchema(*out.db, password::hash(initialPassword));
        out.created = true;
        break;
      case schema::Inspection::State::Foreign:
        // Tables without a version mean another program's database, and it is left untouched.
        return fail(Reason::NotKelvo, QStringLiteral("tables without schema_version"));
      case schema::Inspection::State::Newer:
        return fail(Reason::Newer, QStringLiteral("schema version %1").arg(found.version),
                    found.version);
      case schema::Inspection::State::Older:
        // The upgrade runs only after the user agrees. A DbError from the upgrade is always
        // reported as UpgradeFailed with the stored version, never classified from its text.
        if (!prompt.confirm(kUpgradeQuestion.arg(found.version).arg(schema::kSchemaVersion)))
          return fail(Reason::UpgradeDeclined, QStringLiteral("upgrade declined"), found.version);
        try {
          schema::upgrade(*out.db, schema::upgradeSteps(), {});
        } catch (const DbError& e) {
          return fail(Reason::UpgradeFailed, e.text(), found.version);
        }
        break;
      case schema::Inspection::State::Current:
        break;
    }
  } catch (const DbError& e) {
    // Errors raised while inspecting or creating the schema go through the same classification as
    // errors from opening.
    return fail(classify(e.text(), s.engine), e.text());
  }
  // The first search after the machine started need not wait for the disk.
  WarmUp::startBetweenEvents(*out.db);
  return out;
}

}  // namespace kelvo::startup
