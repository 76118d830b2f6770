#pragma once
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "foundation/Money.h"
#include "foundation/RowSet.h"

class QTimer;

namespace kelvo {

enum class Engine { SQLite, PostgreSQL };

struct ConnectionSettings {
  Engine engine = Engine::SQLite;
  QString host;      // PostgreSQL: host name, address or socket folder
  int port = 0;      // 0: the driver's default
  QString database;  // SQLite: the file
  QString user;
  QString password;
};

class DbError : public std::runtime_error {
public:
  DbError(const QString& text, const QString& sql = {}, bool connectionLost = false)
      : std::runtime_error(text.toStdString()), text_(text), sql_(sql), connectionLost_(connectionLost) {}
  const QString& text() const { return text_; }
  const QString& sql() const { return sql_; }
  // The statement failed because the server went away (not because of the statement).
  bool connectionLost() const { return connectionLost_; }

private:
  QString text_;
  QString sql_;
  bool connectionLost_ = false;
};

// Named values for a statement: {{"dh", dh}, {"bm", bm}}; the leading colon is optional.
using Params = QList<QPair<QString, QVariant>>;
// The statement of at most `limit` rows of a list in key order after the key `after` (null:
// from the first row): its text and values.
using KeyedStatement = std::function<QPair<QString, Params>(const QVariant& after, int limit)>;

class Dialect;
class Db;

// PostgreSQL: a server-side cursor a list read in parts goes on with (see Db::readKeyed):
// the list's statement run once and read in pieces. One at a time per connection.
struct KeyedCursor {
  QString name;
  // The statement the list's next part would be without the cursor (asked with the
  // marker limit) and its values: a later part of the same list asks for the same.
  QString next;
  Params nextParams;
  // The cursor's transaction was begun for it (read only, ended before anything else runs
  // on the connection); otherwise it lives in the caller's transaction number `transaction`.
  bool ownTransaction = false;
  int transaction = 0;
  int generation = 0;
};

// A statement prepared once and run many times (hot paths keep one for the window's life).
class Prepared {
public:
  Prepared(Db& db, const QString& sql);
  QSqlQuery& run(const Params& params = {});
  QSqlQuery& query();

private:
  void prepare();
  Db* db_;
  QString sql_;
  QSqlQuery q_;
  QSqlQuery once_;  // a run that had to go as a statement of its own
  int generation_ = 0;
  bool reopening_ = false;
  QVariant searchPath_;  // PostgreSQL: as last set, for a session replaced after it was lost
};

// The working connection (con1, con_local). Every statement goes through here with bound
// values; errors become DbError so a posting sequence can roll back in one place.
class Db {
public:
  // Opens the connection; throws DbError with the driver's text when it cannot.
  static std::unique_ptr<Db> open(const ConnectionSettings& settings, const QString& connectionName);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  Engine engine() const { return settings_.engine; }
  const ConnectionSettings& settings() const { return settings_; }
  const Dialect& dialect() const { return *dialect_; }
  QSqlDatabase database() const { return QSqlDatabase::database(name_, false); }
  const QString& connectionName() const { return name_; }
  // Closes and opens the same connection again (the till's reconnect). Statements prepared
  // before are invalid afterwards. Throws DbError when it cannot open.
  void reopen();
  // Counts the reopens: statements prepared under an older count belong to a closed session.
  int generation() const { return generation_; }
  // Outside a transaction: whether the server still answers. A lost connection found by a
  // failing statement outside a transaction is reopened at once when the server is back, so
  // the next action works again; reads are then run once more.
  bool alive();

  QSqlQuery exec(const QString& sql, const Params& params = {});
  // For reading many rows once, front to back: the driver keeps no copy of rows passed.
  QSqlQuery stream(const QString& sql, const Params& params = {});
  // Every row of a read at once (a whole list, a page of one), the fastest way the engine
  // allows; values as QSqlQuery::value() gives them.
  RowSet readAll(const QString& sql, const Params& params = {});
  // Up to maxRows rows (all that are left when negative) of a list in key order after the
  // key `after` (null: from the first row), as a page keyed by the column `key`; `statement`
  // gives the statement of a part. A long read goes in parts, no result holding it all; on
  // PostgreSQL the next part is asked for before the rows of the one before are converted,
  // so the server's work and ours overlap, and the parts are read from one cursor of the
  // list's statement: a later call going on where the last one stopped (same statement,
  // `after` its last key) reads on from it. The cursor ends when the list does, when
  // another list is read, before any other statement outside a transaction, and after a
  // moment without a further part.
  PagedRows::Page readKeyed(const KeyedStatement& statement, const QVariant& after, int maxRows, const QString& key);
  // The limit a KeyedStatement is asked for to get the statement of every row after a key
  // (a trailing "LIMIT" of this number is taken off).
  static constexpr int kCursorMarkerLimit = 1999999999;
  // For the engine's dialect: the open cursor of a list read in parts (null when none or
  // when the statements run since have ended it), keeping one, and ending it.
  KeyedCursor* keyedCursor();
  void keepKeyedCursor(KeyedCursor cursor);
  void endKeyedCursor();
  QString nextCursorName() { return QStringLiteral("kelvo_list%1").arg(++cursorSerial_); }
  // Counts the outermost transactions begun.
  int transactionSerial() const { return transactions_; }
  void setCursorIdleDelay(int ms) { cursorIdleMs_ = ms; }
  std::optional<QSqlRecord> first(const QString& sql, const Params& params = {});
  QVariant scalar(const QString& sql, const Params& params = {});
  int execAffected(const QString& sql, const Params& params = {});
  // Runs a statement and ignores its failure (dropping a work table that may not exist).
  bool execQuietly(const QString& sql);
  // Runs a statement once per session (creating a connection's work table): again only
  // after a reopen, or when the transaction it ran in did not commit.
  void execOnce(const QString& sql);

  // PostgreSQL: statements with values are prepared once per session and executed by name
  // afterwards (one round trip instead of prepare, execute and deallocate). Off: each call
  // prepares anew, as the driver does by itself (kept for comparing in the benches).
  void setStatementCache(bool on);
  // Requests sent to the server so far (PostgreSQL; counted by this class).
  qint64 serverRequests() const { return serverRequests_; }
  // Counts a request the engine's dialect sent on the connection itself.
  void countRequestSent() { ++serverRequests_; }
  // For a dialect that sends a statement itself: `sql` with each :name as $1, $2... and the
  // values in that order, each as the engine stores it (a null one invalid).
  QPair<QString, QVariantList> positional(const QString& sql, const Params& params) const;
  // Under a RelaxedCommits guard: statements committing on their own do not wait for the disk.
  bool relaxedCommits() const { return relaxed_ > 0; }
  // Off: the guard changes nothing, every commit waits for the disk (for comparing in the
  // benches).
  void allowRelaxedCommits(bool on) { relaxAllowed_ = on; }
  // After relaxed commits the embedded database's log is copied into the file only here:
  // a moment after the last line or checkout (a timer, where the thread has an event loop)
  // and never inside a transaction, so no checkout pays for it. True when it ran.
  bool checkpointIfIdle();
  int idleCheckpoints() const { return idleCheckpoints_; }
  void setIdleCheckpointDelay(int ms) { idleDelayMs_ = ms; }

  // Values as the engine stores them: date-times as fixed text, flags as integers, money
  // as exact text for PostgreSQL.
  QVariant toDb(const QVariant& v) const;
  QVariant money(Money m) const;
  static QString dateTimeText(const QDateTime& dt);
  static QDateTime toDateTime(const QVariant& v);  // reads either engine's form

  // Transactions: used through Transaction (nested guards join the outer one). `setting`
  // (a statement that cannot fail, such as SET LOCAL) holds for the rest of the transaction
  // begun here, sent in the same request as the beginning; a joined transaction ignores it.
  void begin(const QString& setting = {});
  void commit();
  void rollback();
  int transactionDepth() const { return depth_; }

private:
  friend class Transaction;
  friend class Prepared;
  friend class RelaxedCommits;
  // Back to commits that wait for the disk, outside the guard (before a transaction or a
  // write of its own).
  void restoreDurableCommits();
  Db(ConnectionSettings settings, QString name);
  void setUpSession();
  void bindAll(QSqlQuery& q, const Params& params) const;
  // Logs and throws; `knownLost` when the caller already tried to recover the connection.
  [[noreturn]] void fail(const QSqlQuery& q, const QString& sql, std::optional<bool> knownLost = std::nullopt);
  // After a failure outside a transaction: true when the connection was lost and is open again.
  bool recovered(bool& lost);
  void rememberSearchPath();
  // PostgreSQL with the cache: runs `sql` with `params` through this session's prepared
  // statement, preparing it first when needed. False with the error in `q`.
  bool execCached(QSqlQuery& q, const QString& sql, const Params& params, const QString& suffix, bool firstTry = true);
  bool usesCache(const Params& params) const;
  void forgetStatements(bool deallocate);
  void countRequests(const QString& sql, bool prepared);

  struct CachedStatement {
    QString name;
    QStringList holders;  // the parameter name of each $n, in order
  };

  ConnectionSettings settings_;
  QString name_;
  std::unique_ptr<Dialect> dialect_;
  int depth_ = 0;
  bool rollbackOnly_ = false;
  int generation_ = 0;
  bool reopening_ = false;
  QVariant searchPath_;  // PostgreSQL: as last set, for a session replaced after it was lost
  bool statementCache_ = true;
  QHash<QString, CachedStatement> statements_;  // this session's, by text
  int statementSerial_ = 0;
  QSet<QString> doneOnce_;     // execOnce statements of this session
  QStringList pendingOnce_;    // ... run in the open transaction
  qint64 serverRequests_ = 0;
  int relaxed_ = 0;  // guards open; counted only while relaxing is allowed
  bool relaxAllowed_ = true;
  bool relaxedNow_ = false;  // the session's own setting is relaxed (SQLite)
  void scheduleIdleCheckpoint();
  bool checkpointOwed_ = false;  // this session's commits no longer checkpoint by themselves
  int idleCheckpoints_ = 0;
  int idleDelayMs_ = 1000;
  std::unique_ptr<QTimer> idleTimer_;
  // Ends a cursor of a list that may not stay beside the statement about to run.
  void settleCursor() {
    if (cursor_) settleCursorNow();
  }
  void settleCursorNow();
  std::optional<KeyedCursor> cursor_;
  int cursorSerial_ = 0;
  int transactions_ = 0;
  int cursorIdleMs_ = 2000;
  std::unique_ptr<QTimer> cursorTimer_;
};

// The lines of an open sale: each statement written under this guard (outside a transaction)
// commits without waiting for the disk. A power cut may lose the last such commits; every
// transaction (a checkout, a posting) and every other write waits for the disk again, and
// with it makes the earlier ones durable too.
class RelaxedCommits {
public:
  explicit RelaxedCommits(Db& db);
  ~RelaxedCommits();
  RelaxedCommits(const RelaxedCommits&) = delete;
  RelaxedCommits& operator=(const RelaxedCommits&) = delete;

private:
  Db& db_;
  bool counted_;
};

}  // namespace kelvo
