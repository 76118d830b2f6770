#include "foundation/Db.h"

#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>

#include "foundation/Dialect.h"
#include "foundation/Log.h"

namespace kelvo {

namespace {
// The driver's reason for the log, without the values it quotes back (a server's DETAIL
// lines and "...: "value"" endings may hold what was bound, a password among them).
QString reasonForLog(const QSqlError& e) {
  QString text = e.text();
  const qsizetype detail = text.indexOf(QStringLiteral("DETAIL:"));
  if (detail >= 0) text.truncate(detail);
  static const QRegularExpression quotedValue(QStringLiteral(R"(:\s*"[^"]*")"));
  text.replace(quotedValue, QStringLiteral(": \"…\""));
  text = text.simplified();
  const QString code = e.nativeErrorCode();
  return code.isEmpty() ? text : QStringLiteral("[%1] %2").arg(code, text);
}
}  // namespace

Db::Db(ConnectionSettings settings, QString name)
    : settings_(std::move(settings)),
      name_(std::move(name)),
      dialect_(makeDialect(static_cast<int>(settings_.engine))) {}

Db::~Db() {
  {
    QSqlDatabase d = QSqlDatabase::database(name_, false);
    if (d.isOpen()) d.close();
  }
  QSqlDatabase::removeDatabase(name_);
}

std::unique_ptr<Db> Db::open(const ConnectionSettings& s, const QString& connectionName) {
  std::unique_ptr<Db> db(new Db(s, connectionName));
  {
    if (QSqlDatabase::contains(connectionName)) QSqlDatabase::removeDatabase(connectionName);
    const bool pg = s.engine == Engine::PostgreSQL;
    QSqlDatabase d = QSqlDatabase::addDatabase(pg ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
                                               connectionName);
    if (!d.isValid()) throw DbError(QStringLiteral("database driver not available"));
    if (pg) {
      // Separate fields: nothing typed in the configuration can change the connection string.
      d.setHostName(s.host);
      if (s.port > 0) d.setPort(s.port);
      d.setDatabaseName(s.database);
      d.setUserName(s.user);
      d.setPassword(s.password);
      d.setConnectOptions(QStringLiteral("connect_timeout=10"));
    } else {
      if (s.database.trimmed().isEmpty()) throw DbError(QStringLiteral("no database file configured"));
      if (!QFileInfo::exists(s.database)) {
        // Password digests and members' data: readable by the owner only. The engine gives
        // its journal files the mode of the database file.
        QFile f(s.database);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
          f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      }
      d.setDatabaseName(s.database);
      d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!d.open()) {
      // Where it tried to connect, never the password.
      qCWarning(logDb).noquote() << "cannot open" << connectionName << (pg ? "PostgreSQL" : "SQLite")
                                 << (pg ? s.user + u'@' + s.host + u':' + QString::number(s.port) + u'/' : QString())
                                        + s.database
                                 << ":" << reasonForLog(d.lastError());
      throw DbError(d.lastError().text());
    }
  }
  db->setUpSession();
  return db;
}

void Db::setUpSession() {
  if (settings_.engine == Engine::SQLite) {
    exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    // A file that is not a database fails here rather than at the first window.
    QSqlQuery q = exec(QStringLiteral("SELECT count(*), count(CASE WHEN name = 'schema_version' THEN 1 END) "
                                      "FROM sqlite_master WHERE type = 'table'"));
    const bool ours = q.next() && (q.value(0).toInt() == 0 || q.value(1).toInt() > 0);
    q.finish();
    // A paid sale must survive a power cut once the screen says it is done. Another
    // program's file is left as it is: switching the journal writes to it.
    if (ours) exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(QStringLiteral("PRAGMA synchronous=FULL"));
  } else {
    exec(QStringLiteral("SET client_min_messages TO warning"));
  }
}

void Db::reopen() {
  // The new session keeps the schema search path the old one had (as last set, when the
  // old session is gone already).
  const bool wasReopening = reopening_;
  reopening_ = true;
  struct Reset {
    bool& flag;
    bool value;
    ~Reset() { flag = value; }
  } reset{reopening_, wasReopening};
  QVariant searchPath = searchPath_;
  if (settings_.engine == Engine::PostgreSQL) {
    QSqlQuery q(database());
    if (q.exec(QStringLiteral("SELECT current_setting('search_path')")) && q.next()) searchPath = q.value(0);
  }
  QSqlDatabase d = database();
  if (d.isOpen()) d.close();
  depth_ = 0;
  rollbackOnly_ = false;
  ++generation_;
  if (!d.open()) {
    qCWarning(logDb).noquote() << "cannot reopen" << name_ << ":" << reasonForLog(d.lastError());
    throw DbError(d.lastError().text(), {}, true);
  }
  setUpSession();
  if (!searchPath.isNull()) {
    exec(QStringLiteral("SELECT set_config('search_path', :p, false)"), {{"p", searchPath.toString()}});
    searchPath_ = searchPath;
  }
}

QString Db::dateTimeText(const QDateTime& dt) {
  return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QDateTime Db::toDateTime(const QVariant& v) {
  if (v.isNull()) return {};
  if (v.typeId() == QMetaType::QDateTime) {
    const QDateTime dt = v.toDateTime();
    // Take the wall-clock fields as stored, whatever zone the driver attached.
    return QDateTime(dt.date(), dt.time());
  }
  if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
  const QString s = v.toString().trimmed();
  for (const char* f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
    const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
    if (dt.isValid()) return dt;
  }
  const QDateTime iso = QDateTime::fromString(s, Qt::ISODateWithMs);
  return iso.isValid() ? QDateTime(iso.date(), iso.time()) : QDateTime();
}

QVariant Db::toDb(const QVariant& v) const {
  if (v.isNull()) return v;
  switch (v.typeId()) {
    case QMetaType::QDateTime:
      return dateTimeText(v.toDateTime());
    case QMetaType::QDate:
      return dateTimeText(QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::Bool:
      return v.toBool() ? 1 : 0;
    default:
      return v;
  }
}

QVariant Db::money(Money m) const {
  if (engine() == Engine::PostgreSQL) return m.toString(4);
  return m.toDouble();
}

void Db::bindAll(QSqlQuery& q, const Params& params) const {
  for (const auto& [name, value] : params) {
    const QString key = name.startsWith(u':') ? name : u':' + name;
    q.bindValue(key, toDb(value));
  }
}

void Db::rememberSearchPath() {
  QSqlQuery q(database());
  if (q.exec(QStringLiteral("SELECT current_setting('search_path')")) && q.next()) searchPath_ = q.value(0);
}

bool Db::alive() {
  if (!database().isOpen()) return false;
  QSqlQuery q(database());
  return q.exec(QStringLiteral("SELECT 1"));
}

bool Db::recovered(bool& lost) {
  lost = false;
  // Inside a transaction the session's state is the transaction's: it is not replaced.
  if (reopening_ || depth_ > 0 || engine() != Engine::PostgreSQL || alive()) return false;
  lost = true;
  try {
    reopen();
    return true;
  } catch (const DbError&) {
    return false;
  }
}

void Db::fail(const QSqlQuery& q, const QString& sql, std::optional<bool> knownLost) {
  // Bound values stay out of the text: they may hold a password.
  QString text = q.lastError().text().trimmed();
  if (text.isEmpty()) text = QStringLiteral("statement failed");
  bool lost = false;
  // A caller that already tried to recover says how it went: a second reconnect would wait
  // for a dead server once more.
  if (knownLost) lost = *knownLost;
  else recovered(lost);
  qCWarning(logDb).noquote() << name_ << (lost ? "connection lost:" : "statement failed:")
                             << reasonForLog(q.lastError()) << "\n" << sql.trimmed();
  throw DbError(text, sql, lost);
}

namespace {
bool isRead(const QString& sql) {
  const QString t = sql.trimmed();
  return t.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) ||
         t.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive);
}
}  // namespace

QSqlQuery Db::exec(const QString& sql, const Params& params) {
  for (int attempt = 0;; ++attempt) {
    QSqlQuery q(database());
    bool ok;
    if (params.isEmpty()) {
      ok = q.exec(sql);
    } else {
      ok = q.prepare(sql);
      if (ok) {
        bindAll(q, params);
        ok = q.exec();
      }
    }
    if (ok) {
      if (sql.startsWith(QLatin1String("SET search_path"), Qt::CaseInsensitive)) rememberSearchPath();
      return q;
    }
    bool lost = false;
    // A read after a server restart runs once more on the new session.
    const bool retry = attempt == 0 && isRead(sql);
    if (retry && recovered(lost)) continue;
    fail(q, sql, retry ? std::optional<bool>(lost) : std::nullopt);
  }
}

QSqlQuery Db::stream(const QString& sql, const Params& params) {
  for (int attempt = 0;; ++attempt) {
    QSqlQuery q(database());
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
      bindAll(q, params);
      ok = q.exec();
    }
    if (ok) return q;
    bool lost = false;
    const bool retry = attempt == 0 && isRead(sql);
    if (retry && recovered(lost)) continue;
    fail(q, sql, retry ? std::optional<bool>(lost) : std::nullopt);
  }
}

std::optional<QSqlRecord> Db::first(const QString& sql, const Params& params) {
  QSqlQuery q = exec(sql, params);
  if (!q.next()) return std::nullopt;
  return q.record();
}

QVariant Db::scalar(const QString& sql, const Params& params) {
  QSqlQuery q = exec(sql, params);
  if (!q.next()) return {};
  return q.value(0);
}

int Db::execAffected(const QString& sql, const Params& params) {
  return exec(sql, params).numRowsAffected();
}

bool Db::execQuietly(const QString& sql) {
  QSqlQuery q(database());
  return q.exec(sql);
}

void Db::begin() {
  if (depth_ == 0) {
    rollbackOnly_ = false;
    exec(dialect_->beginStatement());
  }
  ++depth_;
}

void Db::commit() {
  if (depth_ <= 0) throw DbError(QStringLiteral("commit without a transaction"));
  if (depth_ > 1) {
    --depth_;
    return;
  }
  depth_ = 0;
  if (rollbackOnly_) {
    rollbackOnly_ = false;
    execQuietly(QStringLiteral("ROLLBACK"));
    throw DbError(QStringLiteral("transaction rolled back by an inner step"));
  }
  QSqlQuery q(database());
  if (!q.exec(QStringLiteral("COMMIT"))) {
    const QString text = q.lastError().text();
    qCWarning(logDb).noquote() << name_ << "COMMIT failed:" << reasonForLog(q.lastError());
    execQuietly(QStringLiteral("ROLLBACK"));
    throw DbError(text, QStringLiteral("COMMIT"));
  }
}

void Db::rollback() {
  if (depth_ <= 0) return;
  if (depth_ > 1) {
    --depth_;
    rollbackOnly_ = true;
    return;
  }
  depth_ = 0;
  rollbackOnly_ = false;
  execQuietly(QStringLiteral("ROLLBACK"));
}

Prepared::Prepared(Db& db, const QString& sql) : db_(&db), sql_(sql) { prepare(); }

void Prepared::prepare() {
  q_ = QSqlQuery(db_->database());
  generation_ = db_->generation();
  if (!q_.prepare(sql_)) db_->fail(q_, sql_);
}

QSqlQuery& Prepared::query() {
  // A statement of a session closed by a reopen is prepared again on the new one.
  if (generation_ != db_->generation()) prepare();
  return q_;
}

QSqlQuery& Prepared::run(const Params& params) {
  query();
  db_->bindAll(q_, params);
  if (q_.exec()) return q_;
  bool lost = false;
  const bool retry = isRead(sql_);
  if (retry && db_->recovered(lost)) {
    prepare();
    db_->bindAll(q_, params);
    if (q_.exec()) return q_;
  }
  db_->fail(q_, sql_, retry ? std::optional<bool>(lost) : std::nullopt);
}

}  // namespace kelvo
