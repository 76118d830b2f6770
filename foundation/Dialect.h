#pragma once
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/RowSet.h"

namespace kelvo {

class Db;
using Params = QList<QPair<QString, QVariant>>;  // as in Db.h
using KeyedStatement = std::function<QPair<QString, Params>(const QVariant& after, int limit)>;  // as in Db.h

// An index for parts of texts of any length, one letter too, over groups of text columns
// of `table`, whose key is the text column `key`. A search looks for a text in every
// column of the groups it names.
struct PartIndex {
  QString name;   // prefix of what the index is made of
  QString table;
  QString key;
  QList<QPair<QString, QStringList>> groups;  // group name, its text columns
};

// What a search of a PartIndex runs: `condition` on rows of the table (named as the caller
// says) holds for every row where a column of the groups contains the text as
// likeWithoutCase() finds it, and for a few others; `count` is a statement giving the
// number of such rows, or a larger one, counting at most to the cap asked for.
struct PartSearch {
  QString condition;
  QString count;
  Params params;
  // Whether `condition` may stand beside others in a query ordered by the key with a LIMIT:
  // the engine then collects the keys it names, reads the rows in key order and stops at
  // the LIMIT, and `count` costs little next to reading the rows. Otherwise the rows it
  // names are best read alone first, and counting them costs as much as reading them.
  bool direct = false;
  // Where direct: a statement giving the index's hits, and `condition` with the hits read
  // from a table of them named `hitsTable` (a query's own WITH), so that a query may count
  // them and read the rows from one lookup.
  QString hits;
  QString hitsTable;
  QString hitsCondition;
};

// The few places where SQLite and PostgreSQL really differ. No other file branches on the
// engine.
class Dialect {
public:
  virtual ~Dialect() = default;
  virtual QString name() const = 0;
  // Column types of the schema.
  virtual QString textType() const = 0;      // compared without case
  // Text kept and compared as written, where nobody searches it by hand and each write
  // must stay cheap (the journal): the engine's plain text where that is cheaper.
  virtual QString exactTextType() const { return textType(); }
  virtual QString decimalType() const = 0;
  virtual QString flagType() const = 0;
  virtual QString integerType() const = 0;
  virtual QString dateTimeType() const = 0;
  virtual QString blobType() const = 0;
  virtual QString identityColumn(const QString& column) const = 0;  // line-order key
  virtual QStringList prepareSchema() const = 0;  // statements before the tables
  virtual QString beginStatement() const = 0;
  // Settings for a connection about to write a great many rows in one transaction.
  virtual QStringList bulkLoadSettings() const { return {}; }
  // Creates, once per connection, a local table for rows that serve one transaction only;
  // callers empty it before use. PostgreSQL drops its rows at commit: deleted rows of a
  // temporary table would stay until a VACUUM, which never reaches such tables.
  virtual QString createTransactionTable(const QString& table, const QString& columns) const {
    return QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2)").arg(table, columns);
  }
  // Empties such a table at the end of its use, so that its rows do not stay with the
  // connection; empty where the commit drops them anyway (deleting them first costs a pass).
  virtual QString emptyTransactionTable(const QString& table) const {
    return QStringLiteral("DELETE FROM %1").arg(table);
  }
  // Commits of the lines of an open sale that need not wait for the disk: settings of the
  // connection switching that on and off (outside a transaction), or text put after each
  // statement that commits on its own.
  // Copies the log of commits into the database file without waiting for readers; empty
  // where the engine does it by itself.
  virtual QString idleCheckpoint() const { return {}; }
  virtual QStringList relaxCommits(bool on) const {
    Q_UNUSED(on);
    return {};
  }
  virtual QString relaxedStatementSuffix() const { return {}; }
  // Whether statements kept prepared (read front to back) are best run forward-only: the
  // SQLite driver otherwise makes and clears room for 128 rows of values at every run, while
  // the PostgreSQL driver would fetch a row at a time and drop rows left unread when another
  // statement runs.
  virtual bool keptStatementsForwardOnly() const { return false; }
  // A setting for the rest of a transaction whose statements are the same at every run with
  // other values (a checkout): PostgreSQL then plans each prepared statement once for all
  // values, where planning the checkout's stock statements for each sale's values took longer
  // than running them. Empty where there is nothing to set.
  virtual QString planOnceForAllValues() const { return {}; }
  // One statement that reads the rows of `rows` (a parenthesised query) once, under the name
  // `name`, and makes every write of `writes` from them (each an INSERT reading `name`); empty
  // where the engine cannot write from one statement's rows twice (the writes then run one by
  // one, reading the rows each time).
  virtual QString writesFromRows(const QString& name, const QString& rows, const QStringList& writes) const {
    Q_UNUSED(name);
    Q_UNUSED(rows);
    Q_UNUSED(writes);
    return {};
  }
  // Settings for the rest of a transaction that sorts and joins a whole warehouse's rows at
  // once (a stocktake's review): room for them in memory. Empty where the engine has no such
  // limit per statement.
  virtual QStringList memoryForLargeSets() const { return {}; }
  // Statements bringing the planner's figures for `table` up to date, run after a great many
  // rows were written at once and committed. Until the server's own pass reaches the table,
  // PostgreSQL plans with its figures from before (those of an empty table) and may choose
  // a plan that runs for minutes.
  virtual QStringList refreshStatistics(const QString& table) const {
    Q_UNUSED(table);
    return {};
  }
  // Whether FROM may name a subquery made per row of the table before it (LATERAL).
  virtual bool lateralJoins() const { return false; }
  // True for one row `outer` of each group of rows of `table` that agree on `same` (which
  // compares `inner` with `outer`): the one with the least `column`. A list reading the
  // groups a block at a time tests it row by row (an index probe each); SQLite plans NOT
  // EXISTS that way, PostgreSQL only a subquery's value (its NOT EXISTS becomes a join that
  // reads the table from its start).
  virtual QString firstOfGroup(const QString& table, const QString& outer, const QString& inner,
                               const QString& same, const QString& column) const {
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 %3 WHERE %4 AND %3.%5 < %2.%5)")
        .arg(table, outer, inner, same, column);
  }
  // Statements making the rest of the transaction join by index look-ups (on) or as usual
  // (off). PostgreSQL's planner would rather hash a whole big table against a few hundred
  // rows, which costs far more with citext keys than it estimates.
  virtual QStringList indexLookupJoins(bool on) const {
    Q_UNUSED(on);
    return {};
  }

  // Expressions.
  virtual QString timeOfDayText(const QString& expr) const = 0;  // "hh:mm:ss"
  virtual QString hourOf(const QString& expr) const = 0;         // integer 0..23
  virtual QString dateOf(const QString& expr) const = 0;         // the day at 00:00
  // The database server's date `days` later, as an expression; empty where the database
  // has no server of its own (embedded): there the machine's date is the shop's date.
  virtual QString serverDate(int days = 0) const {
    Q_UNUSED(days);
    return {};
  }
  // A date-time as the text "yyyy-MM-dd HH:mm:ss.zzz": for long lists, where converting
  // each value to a QDateTime costs more than the rest of the row.
  virtual QString dateTimeAsText(const QString& expr) const = 0;
  // `expr` LIKE `pattern` without regard to case, in the form containsIndex() can serve
  // for patterns such as '%text%'. A backslash escapes the next character (like::kEscape).
  virtual QString likeWithoutCase(const QString& expr, const QString& pattern) const = 0;
  // The parameter `param` (":name") as a value of textType(), for a range on such a column:
  // PostgreSQL takes the column's index for the range only with bounds of its own type.
  virtual QString textValue(const QString& param) const { return param; }
  // A key putting a case-blind text column's values in the column's own order, equal exactly
  // where the column's values are equal: for a big sort, and as the key of an index that takes
  // many rows at once (schema::Index::foldedColumns; a look-up through it compares this key of
  // both sides). citext compares by lowering both values each time, a key lowered once per row
  // sorts and is indexed many times faster. The column itself where its own comparison is cheap.
  virtual QString sortKeyWithoutCase(const QString& expr) const { return expr; }
  // A connection-local work table with the columns of a query and no rows.
  virtual QString createEmptyTempTable(const QString& table, const QString& select) const = 0;
  // A trigger running `statements` after each row of `event` ("INSERT", "DELETE",
  // "UPDATE OF col") on `table`; the statements refer to NEW.col / OLD.col. An error in
  // them fails the changing statement.
  virtual QStringList rowTrigger(const QString& name, const QString& table, const QString& event,
                                 const QStringList& statements) const = 0;
  // Makes `table` refuse every update and delete (an append-only journal) with `message`.
  virtual QStringList appendOnly(const QString& table, const QString& message) const = 0;
  // The database server's own date and time; none for the embedded database, whose machine's
  // clock is the shop's.
  virtual std::optional<QDateTime> serverNow(Db&) const { return std::nullopt; }
  // The SHA-256 of a text's UTF-8 bytes as lower-case hex, computed by the server; empty
  // where the engine has none (the embedded database: this process hashes as fast).
  virtual QString sha256Hex(const QString& textExpr) const {
    Q_UNUSED(textExpr);
    return {};
  }

  // Appended to a SELECT to lock its rows for the rest of the transaction; empty where the
  // write transaction already excludes every other writer.
  virtual QString lockRowsSuffix() const { return {}; }
  // Locks `table` against every other writer (readers go on) for the rest of the
  // transaction; none where the write transaction already excludes every other writer.
  virtual QStringList lockTableAgainstWriters(const QString& table) const {
    Q_UNUSED(table);
    return {};
  }
  // Leaves `percent` of each page of `table` free, so that a row whose changed columns are in
  // no index is rewritten in its own page without touching any index; `existingRows` also
  // rewrites the pages already written. None where the engine rewrites rows in place anyway.
  virtual QStringList leaveRoomForUpdates(const QString& table, int percent, bool existingRows) const {
    Q_UNUSED(table);
    Q_UNUSED(percent);
    Q_UNUSED(existingRows);
    return {};
  }

  // The columns of an index on `key` that also carries `carried`, so that a read needing
  // only those columns never visits the table: "(key) INCLUDE (carried)" where the engine
  // has that, else all of them as the key.
  virtual QString indexColumns(const QStringList& key, const QStringList& carried) const {
    return u'(' + (key + carried).join(QStringLiteral(", ")) + u')';
  }

  // An index for likeWithoutCase() on a text column (a trigram index); none where the
  // engine has no such index.
  virtual QStringList containsIndex(const QString& name, const QString& table, const QString& column) const = 0;

  // Statements creating a PartIndex and filling it from the rows already there; the engine
  // then keeps it in step with every change of the table. And statements removing it.
  virtual QStringList createPartIndex(const PartIndex& index) const = 0;
  virtual QStringList dropPartIndex(const PartIndex& index) const = 0;
  // Statements bringing what an existing PartIndex is searched with up to date, keeping
  // what it holds (run again, they change nothing).
  virtual QStringList refreshPartIndex(const PartIndex& index) const {
    Q_UNUSED(index);
    return {};
  }
  // The search of `text` in the groups named, on the table under the name `alias`; its
  // parameters are named from `prefix`. nullopt when the index cannot serve the text.
  virtual std::optional<PartSearch> partSearch(const PartIndex& index, const QStringList& groups,
                                               const QString& alias, const QString& text, const QString& prefix,
                                               int countCap) const = 0;

  // A table expression of the `columns` of the first `rows` rows of `table` in the order of
  // its unique text column `key`, after the key bound to :after and :after2 (both, for the
  // engine's sake) when `afterKey`, else from the first; a query ordering it by `key` with a
  // LIMIT stops reading at its last row.
  virtual QString keyWindow(const QString& table, const QString& key, const QString& columns, bool afterKey,
                            int rows) const = 0;

  // Makes columns NOT NULL with a default, old NULLs set to it. `createCopy` creates the
  // table's new definition under the name `copy` and `recreate` its indexes, for an engine
  // that can only change a column by copying the table.
  virtual QStringList setNotNullDefault(const QString& table, const QStringList& columns, const QString& value,
                                        const QStringList& allColumns, const QString& copy,
                                        const QString& createCopy, const QStringList& recreate) const = 0;

  // Statements a person types (the query analyser), on a connection of their own: begins a
  // transaction in which every change is refused when `readOnly`, and in which a statement
  // running longer than `timeoutMs` is cancelled with an error.
  virtual void beginTyped(Db& db, bool readOnly, int timeoutMs) const = 0;
  // Ends it, committing or rolling back, and undoes what beginTyped set on the connection.
  virtual void endTyped(Db& db, bool commit) const = 0;
  // Statements giving the database what a person's query needs to run read-only in effect:
  // PostgreSQL a role that may only read the shop's tables, where the login may make it
  // (otherwise they change nothing and fail nothing). None where nothing is needed.
  virtual QStringList readOnlyRole() const { return {}; }
  // Whether a person's query can run read-only in effect here (beginTyped read-only fails
  // otherwise).
  virtual bool canRunReadOnly(Db& db) const {
    Q_UNUSED(db);
    return true;
  }
  // Prepares on `query` a person's `statement` inside beginTyped(readOnly): one query (SELECT
  // or WITH ... SELECT) that reads and writes nothing else. `columns` gets its columns' names
  // where the prepared query's own differ. Throws DbError saying why not.
  virtual void prepareTypedQuery(Db& db, QSqlQuery& query, const QString& statement,
                                 QStringList& columns) const = 0;
  // Gives a second connection the session settings of the first that decide which tables a
  // name means.
  virtual void copySession(Db& from, Db& to) const {
    Q_UNUSED(from);
    Q_UNUSED(to);
  }

  // Every row of a query that Db::stream has just run, front to back, each value as
  // QSqlQuery::value() gives it; the query is used up. SQLite reads the engine's own UTF-8
  // text at once instead of through the driver's UTF-16 copy and row cache. Throws DbError
  // when a row cannot be read.
  virtual RowSet readAll(QSqlQuery& query) const;
  // Up to maxRows rows (all that are left when negative) of a list in key order after
  // `after`, read part after part with `statement`, the engine's own faster way; nullopt
  // when it has none for these statements or this state of the connection (nothing was
  // read then, Db reads part after part itself). Throws DbError.
  virtual std::optional<PagedRows::Page> readKeyed(Db& db, const KeyedStatement& statement, const QVariant& after,
                                                   int maxRows, const QString& key) const {
    Q_UNUSED(db);
    Q_UNUSED(statement);
    Q_UNUSED(after);
    Q_UNUSED(maxRows);
    Q_UNUSED(key);
    return std::nullopt;
  }

  // A walk along the rows of an ordered statement, from one cursor: for each number of
  // `skips`, that many rows passed over and the next one read. The rows read, the rows
  // walked in all, and whether the statement ended. A call whose `from` is the `leaveAs` of
  // the call before goes on where that one stopped (its statement then unused), while
  // nothing else has run on the connection meanwhile. The server walks without comparing a row with a bound
  // or sending it; the cursor keeps a read-only transaction of its own, which Db ends
  // before any other statement. nullopt where the engine has no such walk, inside a
  // transaction, for a column it does not read plainly or on any failure: nothing is given
  // then and the caller reads its own way (which reports the error).
  struct RowWalk {
    QList<QVariantList> rows;
    qint64 walked = 0;
    bool end = false;
  };
  virtual std::optional<RowWalk> walkRows(Db& db, const QString& sql, const Params& params, const QString& from,
                                          const QString& leaveAs, const QList<int>& skips) const {
    Q_UNUSED(db);
    Q_UNUSED(sql);
    Q_UNUSED(params);
    Q_UNUSED(from);
    Q_UNUSED(leaveAs);
    Q_UNUSED(skips);
    return std::nullopt;
  }

  // Catalogue look-ups.
  virtual bool tableExists(Db& db, const QString& table) const = 0;
  virtual bool columnExists(Db& db, const QString& table, const QString& column) const = 0;
  virtual QStringList tables(Db& db) const = 0;  // lower case
  virtual QStringList columns(Db& db, const QString& table) const = 0;  // lower case
};

std::unique_ptr<Dialect> makeDialect(int engine);  // Engine as int keeps this header light

}  // namespace kelvo
