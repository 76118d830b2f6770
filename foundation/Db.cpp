#include "foundation/Db.h"

#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <utility>
#include <QSqlError>
#include <QSqlField>

#include "foundation/Dialect.h"
#include "foundation/EmbeddedFiles.h"
#include "foundation/Log.h"
#include "foundation/SharedFolder.h"
#include "foundation/WarmUp.h"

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
  stopWarmUp(this);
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
          f.setPermissions(privateFilePermissions(s.database));
      }
      d.setDatabaseName(s.database);
      d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
      noteEmbeddedFile(s.database);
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
  cursor_.reset();  // closed with its session
  depth_ = 0;
  rollbackOnly_ = false;
  ++generation_;
  // The new session has none of the old one's statements and work tables.
  forgetStatements(false);
  relaxedNow_ = false;  // a new session starts with the durable setting
  checkpointOwed_ = false;
  doneOnce_.clear();
  pendingOnce_.clear();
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
  settleCursor();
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

// A statement after which prepared statements may describe tables that changed shape.
bool changesTables(const QString& sql) {
  const QString t = sql.trimmed();
  return t.startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive) ||
         t.startsWith(QLatin1String("DROP"), Qt::CaseInsensitive);
}

bool isPlaceholderChar(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// `sql` with each :name replaced by $1, $2, ... in order of appearance (a name used twice
// takes two numbers, as the driver does); `holders` gets the names. Text in quotes and
// casts (::) are left alone.
QString positionalText(const QString& sql, QStringList& holders) {
  QString out;
  out.reserve(sql.size() + 8);
  QChar quote;
  const qsizetype n = sql.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = sql.at(i);
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      out += c;
      ++i;
    } else if (c == u'\'' || c == u'"') {
      quote = c;
      out += c;
      ++i;
    } else if (c == u':' && (i == 0 || sql.at(i - 1) != u':') && i + 1 < n && isPlaceholderChar(sql.at(i + 1))) {
      qsizetype end = i + 2;
      while (end < n && isPlaceholderChar(sql.at(end))) ++end;
      holders << sql.mid(i + 1, end - i - 1);
      out += u'$' + QString::number(holders.size());
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// The value named `holder` (the leading colon optional in `params`); null when none is.
QVariant valueOf(const Params& params, const QString& holder) {
  for (const auto& [name, v] : params)
    if (name == holder || (name.startsWith(u':') && QStringView(name).mid(1) == holder)) return v;
  return {};
}

bool isNullValue(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return true;
  switch (v.typeId()) {
    case QMetaType::QString:
      return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
      return static_cast<const QByteArray*>(v.constData())->isNull();
    default:
      return false;
  }
}
}  // namespace

bool Db::usesCache(const Params& params) const {
  return statementCache_ && !params.isEmpty() && settings_.engine == Engine::PostgreSQL;
}

void Db::setStatementCache(bool on) {
  if (!on) forgetStatements(true);
  statementCache_ = on;
}

void Db::forgetStatements(bool deallocate) {
  if (deallocate && database().isOpen())
    for (const CachedStatement& s : std::as_const(statements_)) {
      ++serverRequests_;
      execQuietly(QStringLiteral("DEALLOCATE ") + s.name);
    }
  statements_.clear();
}

void Db::countRequests(const QString& sql, bool prepared) {
  Q_UNUSED(sql);
  // The driver prepares a statement with values, executes it and deallocates it.
  serverRequests_ += prepared && settings_.engine == Engine::PostgreSQL ? 3 : 1;
}

bool Db::execCached(QSqlQuery& q, const QString& sql, const Params& params, const QString& suffix, bool firstTry) {
  const bool forwardOnly = q.isForwardOnly();
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    // Texts made from a changing number of values (IN lists) are many: the session keeps a
    // bounded number of statements.
    if (statements_.size() >= 500) forgetStatements(true);
    CachedStatement s;
    s.name = QStringLiteral("kelvo_s%1").arg(++statementSerial_);
    const QString text = positionalText(sql, s.holders);
    ++serverRequests_;
    if (!q.exec(QStringLiteral("PREPARE %1 AS %2").arg(s.name, text))) return false;
    it = statements_.insert(sql, s);
  }
  // The values go as the driver sends them to a statement it prepared itself: each formatted
  // by the driver as a quoted literal of its type.
  QString call = QStringLiteral("EXECUTE ") + it->name;
  if (!it->holders.isEmpty()) {
    call += QStringLiteral(" (");
    QSqlDriver* driver = database().driver();
    for (qsizetype i = 0; i < it->holders.size(); ++i) {
      const QVariant value = toDb(valueOf(params, it->holders[i]));
      QSqlField f(QString(), value.metaType());
      if (isNullValue(value)) f.clear();
      else f.setValue(value);
      if (i > 0) call += QStringLiteral(", ");
      call += driver->formatValue(f);
    }
    call += u')';
  }
  call += suffix;
  ++serverRequests_;
  if (q.exec(call)) return true;
  // Another session changed a table this statement reads the whole row of ("cached plan
  // must not change result type"): it is prepared anew next time.
  if (q.lastError().nativeErrorCode() == QLatin1String("0A000")) {
    execQuietly(QStringLiteral("DEALLOCATE ") + it->name);
    statements_.erase(it);
    // Outside a transaction nothing was spoilt: run it again at once.
    if (depth_ == 0 && firstTry) {
      q = QSqlQuery(database());
      q.setForwardOnly(forwardOnly);
      return execCached(q, sql, params, suffix, false);
    }
  }
  return false;
}

void Db::restoreDurableCommits() {
  if (!relaxedNow_) return;
  relaxedNow_ = false;
  for (const QString& s : dialect_->relaxCommits(false)) execQuietly(s);
}

RelaxedCommits::RelaxedCommits(Db& db) : db_(db), counted_(db.relaxAllowed_) {
  if (!counted_) return;
  if (db_.relaxed_++ > 0 || db_.depth_ > 0 || db_.relaxedNow_) return;
  const QStringList on = db_.dialect().relaxCommits(true);
  if (on.isEmpty()) return;
  for (const QString& s : on) db_.exec(s);
  db_.relaxedNow_ = true;
  db_.checkpointOwed_ = !db_.dialect().idleCheckpoint().isEmpty();
}

// The connection stays relaxed until the next write outside a guard or transaction: the
// reads between two lines cost nothing.
RelaxedCommits::~RelaxedCommits() {
  if (!counted_) return;
  --db_.relaxed_;
  db_.scheduleIdleCheckpoint();
}

bool Db::checkpointIfIdle() {
  if (depth_ > 0 || !checkpointOwed_) return false;
  if (!execQuietly(dialect_->idleCheckpoint())) return false;
  ++idleCheckpoints_;
  return true;
}

void Db::scheduleIdleCheckpoint() {
  if (!checkpointOwed_ || !QThread::currentThread()->eventDispatcher()) return;
  if (!idleTimer_) {
    idleTimer_ = std::make_unique<QTimer>();
    idleTimer_->setSingleShot(true);
    QObject::connect(idleTimer_.get(), &QTimer::timeout, [this] {
      // Still in a transaction (a checkout waiting for the cashier): after it instead.
      if (depth_ > 0) idleTimer_->start(idleDelayMs_);
      else checkpointIfIdle();
    });
  }
  if (idleTimer_->thread() == QThread::currentThread()) idleTimer_->start(idleDelayMs_);
}

QSqlQuery Db::exec(const QString& sql, const Params& params) {
  settleCursor();
  if (depth_ == 0 && relaxed_ == 0 && relaxedNow_ && !isRead(sql)) restoreDurableCommits();
  // A write of the lines of an open sale carries the setting that lets its commit not wait
  // for the disk: one request, one implicit transaction.
  const QString suffix = depth_ == 0 && relaxed_ > 0 && !isRead(sql) ? dialect_->relaxedStatementSuffix() : QString();
  for (int attempt = 0;; ++attempt) {
    QSqlQuery q(database());
    bool ok;
    if (usesCache(params)) {
      ok = execCached(q, sql, params, suffix);
    } else if (params.isEmpty()) {
      countRequests(sql, false);
      ok = q.exec(sql + suffix);
    } else {
      countRequests(sql, true);
      ok = q.prepare(sql);
      if (ok) {
        bindAll(q, params);
        ok = q.exec();
      }
    }
    if (ok) {
      if (sql.startsWith(QLatin1String("SET search_path"), Qt::CaseInsensitive)) rememberSearchPath();
      if (!statements_.isEmpty() && changesTables(sql)) forgetStatements(true);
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
  settleCursor();
  for (int attempt = 0;; ++attempt) {
    QSqlQuery q(database());
    q.setForwardOnly(true);
    bool ok;
    if (usesCache(params)) {
      ok = execCached(q, sql, params, {});
    } else {
      countRequests(sql, true);
      ok = q.prepare(sql);
      if (ok) {
        bindAll(q, params);
        ok = q.exec();
      }
    }
    if (ok) return q;
    bool lost = false;
    const bool retry = attempt == 0 && isRead(sql);
    if (retry && recovered(lost)) continue;
    fail(q, sql, retry ? std::optional<bool>(lost) : std::nullopt);
  }
}

RowSet Db::readAll(const QString& sql, const Params& params) {
  // Not forward-only: PostgreSQL's driver then takes the result in one piece instead of a
  // piece per row (a page of a long list is read whole anyway).
  QSqlQuery q = exec(sql, params);
  return dialect_->readAll(q);
}

PagedRows::Page Db::readKeyed(const KeyedStatement& statement, const QVariant& after, int maxRows,
                              const QString& key) {
  if (auto page = dialect_->readKeyed(*this, statement, after, maxRows, key)) return std::move(*page);
  // No result holds more than a part.
  constexpr int kPart = 5000;
  PagedRows::Page page;
  QVariant from = after;
  int read = 0;
  for (bool first = true;; first = false) {
    const int limit = maxRows < 0 ? kPart : std::min(kPart, maxRows - read);
    const auto [sql, params] = statement(from, limit);
    PagedRows::Page part = PagedRows::Page::of(readAll(sql, params), limit, key);
    read += part.rows.rowCount();
    if (first) page.rows = std::move(part.rows);
    else page.rows.append(part.rows.takeRows());
    if (!part.last.isNull()) from = page.last = part.last;
    page.end = part.end;
    if (page.end || (maxRows >= 0 && read >= maxRows)) return page;
  }
}

KeyedCursor* Db::keyedCursor() {
  if (!cursor_) return nullptr;
  // Its own transaction still open, or still the caller's transaction.
  const bool open = cursor_->generation == generation_ &&
                    (cursor_->ownTransaction ? depth_ == 0 : depth_ > 0 && cursor_->transaction == transactions_);
  if (open) return &*cursor_;
  endKeyedCursor();
  return nullptr;
}

void Db::keepKeyedCursor(KeyedCursor cursor) {
  if (cursor_ && cursor_->name != cursor.name) endKeyedCursor();
  cursor.generation = generation_;
  cursor_ = std::move(cursor);
  // A list left open on the screen keeps no transaction open for long: read on later, it
  // goes on from its last key with a cursor of its own.
  if (!cursor_->ownTransaction || !QThread::currentThread()->eventDispatcher()) return;
  if (!cursorTimer_) {
    cursorTimer_ = std::make_unique<QTimer>();
    cursorTimer_->setSingleShot(true);
    QObject::connect(cursorTimer_.get(), &QTimer::timeout, [this] {
      if (cursor_ && cursor_->ownTransaction) endKeyedCursor();
    });
  }
  if (cursorTimer_->thread() == QThread::currentThread()) cursorTimer_->start(cursorIdleMs_);
}

void Db::settleCursorNow() {
  // Beside the caller's statements in the caller's transaction it stays; a transaction of
  // its own ends before any other statement, which then runs as it would without it.
  if (!cursor_->ownTransaction && cursor_->generation == generation_ && depth_ > 0 &&
      cursor_->transaction == transactions_)
    return;
  endKeyedCursor();
}

void Db::endKeyedCursor() {
  if (!cursor_) return;
  const KeyedCursor c = *std::exchange(cursor_, std::nullopt);
  if (cursorTimer_) cursorTimer_->stop();
  if (c.generation != generation_ || !database().isOpen()) return;
  QSqlQuery q(database());
  if (c.ownTransaction) {
    // Read only: nothing to keep but the end of its snapshot and locks.
    ++serverRequests_;
    q.exec(QStringLiteral("COMMIT"));
  } else if (depth_ > 0 && c.transaction == transactions_) {
    ++serverRequests_;
    q.exec(QStringLiteral("CLOSE ") + c.name);
  }
}

QPair<QString, QVariantList> Db::positional(const QString& sql, const Params& params) const {
  QStringList holders;
  QPair<QString, QVariantList> out(positionalText(sql, holders), {});
  // A null text is NULL, as the driver and the kept statements send it.
  for (const QString& holder : std::as_const(holders)) {
    const QVariant v = toDb(valueOf(params, holder));
    out.second << (isNullValue(v) ? QVariant() : v);
  }
  return out;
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
  settleCursor();
  ++serverRequests_;
  QSqlQuery q(database());
  return q.exec(sql);
}

void Db::execOnce(const QString& sql) {
  if (doneOnce_.contains(sql) || pendingOnce_.contains(sql)) return;
  exec(sql);
  // What a transaction created goes with its rollback.
  if (depth_ > 0) pendingOnce_ << sql;
  else doneOnce_.insert(sql);
}

void Db::begin(const QString& setting) {
  if (depth_ == 0) {
    settleCursor();
    ++transactions_;
    // A checkout or posting waits for the disk, and with it the relaxed commits before it.
    restoreDurableCommits();
    rollbackOnly_ = false;
    exec(setting.isEmpty() ? dialect_->beginStatement() : dialect_->beginStatement() + QStringLiteral("; ") + setting);
  }
  // Joining an outer transaction: its statements were not written for the setting.
  ++depth_;
}

void Db::commit() {
  if (depth_ <= 0) throw DbError(QStringLiteral("commit without a transaction"));
  if (depth_ > 1) {
    --depth_;
    return;
  }
  depth_ = 0;
  const QStringList once = std::exchange(pendingOnce_, {});
  if (rollbackOnly_) {
    rollbackOnly_ = false;
    execQuietly(QStringLiteral("ROLLBACK"));
    throw DbError(QStringLiteral("transaction rolled back by an inner step"));
  }
  ++serverRequests_;
  QSqlQuery q(database());
  if (!q.exec(QStringLiteral("COMMIT"))) {
    const QString text = q.lastError().text();
    qCWarning(logDb).noquote() << name_ << "COMMIT failed:" << reasonForLog(q.lastError());
    execQuietly(QStringLiteral("ROLLBACK"));
    throw DbError(text, QStringLiteral("COMMIT"));
  }
  for (const QString& sql : once) doneOnce_.insert(sql);
  scheduleIdleCheckpoint();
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
  pendingOnce_.clear();
  execQuietly(QStringLiteral("ROLLBACK"));
}

Prepared::Prepared(Db& db, const QString& sql) : db_(&db), sql_(sql) { prepare(); }

void Prepared::prepare() {
  q_ = QSqlQuery(db_->database());
  q_.setForwardOnly(db_->dialect().keptStatementsForwardOnly());
  generation_ = db_->generation();
  if (!q_.prepare(sql_)) db_->fail(q_, sql_);
}

QSqlQuery& Prepared::query() {
  // A statement of a session closed by a reopen is prepared again on the new one.
  if (generation_ != db_->generation()) prepare();
  return q_;
}

QSqlQuery& Prepared::run(const Params& params) {
  // A write that must carry the relaxed setting goes as a statement of its own.
  if (db_->depth_ == 0 && db_->relaxed_ > 0 && !db_->dialect().relaxedStatementSuffix().isEmpty() && !isRead(sql_)) {
    once_ = db_->exec(sql_, params);
    return once_;
  }
  db_->settleCursor();
  if (db_->depth_ == 0 && db_->relaxed_ == 0 && db_->relaxedNow_ && !isRead(sql_)) db_->restoreDurableCommits();
  query();
  ++db_->serverRequests_;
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
