#include "foundation/Dialect.h"

#include "foundation/LikePattern.h"

#include "foundation/Db.h"

#include <sqlite3.h>

#include <QDeadlineTimer>
#include <QHash>
#include <QSqlDriver>

namespace kelvo {
namespace {

// The deadline of the statement running on each embedded connection (none: no limit).
QHash<sqlite3*, QDeadlineTimer>& deadlines() {
  static QHash<sqlite3*, QDeadlineTimer> d;
  return d;
}

int pastDeadline(void* handle) {
  const auto it = deadlines().constFind(static_cast<sqlite3*>(handle));
  return it != deadlines().constEnd() && it->hasExpired() ? 1 : 0;
}

sqlite3* sqliteHandle(Db& db) {
  const QVariant v = db.database().driver()->handle();
  if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(v.data());
}

class SqliteDialect : public Dialect {
public:
  QString name() const override { return QStringLiteral("sqlite"); }
  QString textType() const override { return QStringLiteral("TEXT COLLATE NOCASE"); }
  QString decimalType() const override { return QStringLiteral("REAL"); }
  QString flagType() const override { return QStringLiteral("INTEGER"); }
  QString integerType() const override { return QStringLiteral("INTEGER"); }
  QString dateTimeType() const override { return QStringLiteral("TEXT"); }
  QString blobType() const override { return QStringLiteral("BLOB"); }
  QString identityColumn(const QString& c) const override {
    return c + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
  }
  QStringList prepareSchema() const override { return {}; }
  // Take the write lock at once: a deferred transaction that must upgrade later can fail
  // with "database is locked" regardless of the busy timeout.
  QString beginStatement() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
  // A large page cache keeps a big transaction from spilling pages to the WAL file early.
  // Statement journals in memory: each row's insert would otherwise write the pages it
  // changes to a journal file first.
  QStringList bulkLoadSettings() const override {
    return {QStringLiteral("PRAGMA cache_size = -131072"), QStringLiteral("PRAGMA temp_store = MEMORY")};
  }

  // In WAL mode a commit under NORMAL is not synced; the next commit under FULL syncs the
  // log with every frame before it.
  QStringList relaxCommits(bool on) const override {
    return {on ? QStringLiteral("PRAGMA synchronous=NORMAL") : QStringLiteral("PRAGMA synchronous=FULL")};
  }

  QString timeOfDayText(const QString& e) const override {
    return QStringLiteral("strftime('%H:%M:%S', %1)").arg(e);
  }
  QString hourOf(const QString& e) const override {
    return QStringLiteral("CAST(strftime('%H', %1) AS INTEGER)").arg(e);
  }
  QString dateTimeAsText(const QString& e) const override { return e; }  // stored as that text
  // The engine's LIKE already ignores the case of a-z.
  QString likeWithoutCase(const QString& e, const QString& pattern) const override {
    return QStringLiteral("%1 LIKE %2").arg(e, pattern) + like::kEscape;
  }
  QStringList containsIndex(const QString&, const QString&, const QString&) const override { return {}; }
  QString dateOf(const QString& e) const override {
    return QStringLiteral("(substr(%1, 1, 10) || ' 00:00:00.000')").arg(e);
  }
  QString createEmptyTempTable(const QString& t, const QString& select) const override {
    return QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM (%2) WHERE 1=0").arg(t, select);
  }
  QStringList rowTrigger(const QString& name, const QString& table, const QString& event,
                         const QStringList& statements) const override {
    return {QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW BEGIN\n  %4;\nEND")
                .arg(name, event, table, statements.join(QStringLiteral(";\n  ")))};
  }

  bool tableExists(Db& db, const QString& table) const override {
    return db.first(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                   "AND lower(name) = lower(:t)"),
                    {{"t", table}})
        .has_value();
  }
  QStringList setNotNullDefault(const QString& table, const QStringList& columns, const QString& value,
                                const QStringList& allColumns, const QString& copy, const QString& createCopy,
                                const QStringList& recreate) const override {
    QStringList out;
    for (const QString& c : columns) out << QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 IS NULL").arg(table, c, value);
    // SQLite changes a column only by copying the table under its new definition.
    out << createCopy;
    const QString list = allColumns.join(QStringLiteral(", "));
    out << QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(copy, list, table);
    out << QStringLiteral("DROP TABLE %1").arg(table);
    out << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(copy, table);
    out << recreate;
    return out;
  }
  bool columnExists(Db& db, const QString& table, const QString& column) const override {
    return columns(db, table).contains(column.toLower());
  }
  QStringList tables(Db& db) const override {
    QStringList out;
    auto q = db.exec(QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'table' "
                                    "AND name NOT LIKE 'sqlite_%' ORDER BY 1"));
    while (q.next()) out << q.value(0).toString();
    return out;
  }
  QStringList columns(Db& db, const QString& table) const override {
    QStringList out;
    auto q = db.exec(QStringLiteral("SELECT lower(name) FROM pragma_table_info(:t)"), {{"t", table}});
    while (q.next()) out << q.value(0).toString();
    return out;
  }
  void beginTyped(Db& db, bool readOnly, int timeoutMs) const override {
    sqlite3* h = sqliteHandle(db);
    if (!h) throw DbError(QStringLiteral("no SQLite connection"));
    db.exec(readOnly ? QStringLiteral("PRAGMA query_only=1") : QStringLiteral("PRAGMA query_only=0"));
    // The engine calls back every few thousand steps; past the deadline it stops the statement.
    deadlines().insert(h, QDeadlineTimer(timeoutMs));
    sqlite3_progress_handler(h, 1000, &pastDeadline, h);
    db.exec(QStringLiteral("BEGIN"));
  }
  void endTyped(Db& db, bool commit) const override {
    sqlite3* h = sqliteHandle(db);
    if (h) {
      sqlite3_progress_handler(h, 0, nullptr, nullptr);
      deadlines().remove(h);
    }
    const bool open = h && !sqlite3_get_autocommit(h);
    if (open) {
      if (commit) db.exec(QStringLiteral("COMMIT"));
      else db.execQuietly(QStringLiteral("ROLLBACK"));
    }
    db.execQuietly(QStringLiteral("PRAGMA query_only=0"));
  }
};

class PostgresDialect : public Dialect {
public:
  QString name() const override { return QStringLiteral("postgres"); }
  QString textType() const override { return QStringLiteral("citext"); }
  QString decimalType() const override { return QStringLiteral("numeric(18,4)"); }
  QString lockRowsSuffix() const override { return QStringLiteral(" FOR UPDATE"); }
  // Excludes itself too: two such lockers never both wait to write.
  QStringList lockTableAgainstWriters(const QString& table) const override {
    return {QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table)};
  }
  QStringList leaveRoomForUpdates(const QString& table, int percent, bool existingRows) const override {
    QStringList out{QStringLiteral("ALTER TABLE %1 SET (fillfactor = %2)").arg(table).arg(percent)};
    // Rewritten in key order with the new room; allowed inside a transaction when the table is named.
    if (existingRows) out << QStringLiteral("CLUSTER %1 USING %1_pkey").arg(table);
    return out;
  }
  QString flagType() const override { return QStringLiteral("smallint"); }
  QString integerType() const override { return QStringLiteral("integer"); }
  QString dateTimeType() const override { return QStringLiteral("timestamp(3)"); }
  QString blobType() const override { return QStringLiteral("bytea"); }
  QString identityColumn(const QString& c) const override {
    return c + QStringLiteral(" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
  }
  QStringList prepareSchema() const override {
    return {QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"), QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm")};
  }
  QString beginStatement() const override { return QStringLiteral("BEGIN"); }
  QString createTransactionTable(const QString& table, const QString& columns) const override {
    return QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2) ON COMMIT DELETE ROWS").arg(table, columns);
  }
  QStringList refreshStatistics(const QString& table) const override { return {QStringLiteral("ANALYZE ") + table}; }
  QStringList indexLookupJoins(bool on) const override {
    // One statement for both settings: one round trip.
    return {QStringLiteral("SELECT set_config(name, %1, true) FROM pg_settings "
                           "WHERE name IN ('enable_hashjoin', 'enable_mergejoin')")
                .arg(on ? QStringLiteral("'off'") : QStringLiteral("reset_val"))};
  }

  // Sent with the statement in one request: both run in one implicit transaction, whose
  // commit then does not wait for the log to reach the disk. After the statement, so that
  // the statement's own result (or error) is the one the driver reports.
  QString relaxedStatementSuffix() const override { return QStringLiteral("; SET LOCAL synchronous_commit TO off"); }

  QString timeOfDayText(const QString& e) const override {
    return QStringLiteral("to_char(%1, 'HH24:MI:SS')").arg(e);
  }
  QString hourOf(const QString& e) const override {
    return QStringLiteral("CAST(EXTRACT(HOUR FROM %1) AS integer)").arg(e);
  }
  QString dateTimeAsText(const QString& e) const override {
    return QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS.MS')").arg(e);
  }
  // citext's own LIKE lowers both sides on every row and no index serves it; lower() of
  // the text matches the trigram index of containsIndex().
  QString likeWithoutCase(const QString& e, const QString& pattern) const override {
    return QStringLiteral("lower(CAST(%1 AS text)) LIKE lower(%2)").arg(e, pattern) + like::kEscape;
  }
  QStringList containsIndex(const QString& name, const QString& table, const QString& column) const override {
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 USING gin (lower(CAST(%3 AS text)) gin_trgm_ops)")
                .arg(name, table, column)};
  }
  QString dateOf(const QString& e) const override {
    return QStringLiteral("date_trunc('day', %1)").arg(e);
  }
  QString createEmptyTempTable(const QString& t, const QString& select) const override {
    return QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM (%2) AS src WHERE 1=0").arg(t, select);
  }
  // A function per trigger, created in the current schema beside its table.
  QStringList rowTrigger(const QString& name, const QString& table, const QString& event,
                         const QStringList& statements) const override {
    return {QStringLiteral("CREATE FUNCTION %1_fn() RETURNS trigger LANGUAGE plpgsql AS $body$\nBEGIN\n  %2;\n"
                           "  RETURN NULL;\nEND\n$body$")
                .arg(name, statements.join(QStringLiteral(";\n  "))),
            QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1_fn()")
                .arg(name, event, table)};
  }

  bool tableExists(Db& db, const QString& table) const override {
    return db.first(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE "
                                   "table_schema = current_schema() AND table_name = lower(:t)"),
                    {{"t", table}})
        .has_value();
  }
  QStringList setNotNullDefault(const QString& table, const QStringList& columns, const QString& value,
                                const QStringList&, const QString&, const QString&,
                                const QStringList&) const override {
    QStringList out;
    for (const QString& c : columns) {
      out << QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 IS NULL").arg(table, c, value);
      out << QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT %3, ALTER COLUMN %2 SET NOT NULL")
                 .arg(table, c, value);
    }
    return out;
  }
  bool columnExists(Db& db, const QString& table, const QString& column) const override {
    return columns(db, table).contains(column.toLower());
  }
  QStringList tables(Db& db) const override {
    QStringList out;
    auto q = db.exec(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                    "table_schema = current_schema() AND table_type = 'BASE TABLE' "
                                    "ORDER BY 1"));
    while (q.next()) out << q.value(0).toString();
    return out;
  }
  QStringList columns(Db& db, const QString& table) const override {
    QStringList out;
    auto q = db.exec(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                    "table_schema = current_schema() AND table_name = lower(:t) "
                                    "ORDER BY ordinal_position"),
                     {{"t", table}});
    while (q.next()) out << q.value(0).toString();
    return out;
  }
  void beginTyped(Db& db, bool readOnly, int timeoutMs) const override {
    db.exec(readOnly ? QStringLiteral("BEGIN READ ONLY") : QStringLiteral("BEGIN"));
    db.exec(QStringLiteral("SELECT set_config('statement_timeout', :t, true)"), {{"t", QString::number(timeoutMs)}});
  }
  void endTyped(Db& db, bool commit) const override {
    if (commit) db.exec(QStringLiteral("COMMIT"));
    else db.execQuietly(QStringLiteral("ROLLBACK"));
  }
  void copySession(Db& from, Db& to) const override {
    const QVariant path = from.scalar(QStringLiteral("SELECT current_setting('search_path')"));
    to.exec(QStringLiteral("SELECT set_config('search_path', :p, false)"), {{"p", path.toString()}});
  }
};

}  // namespace

std::unique_ptr<Dialect> makeDialect(int engine) {
  if (engine == static_cast<int>(Engine::PostgreSQL)) return std::make_unique<PostgresDialect>();
  return std::make_unique<SqliteDialect>();
}

}  // namespace kelvo
