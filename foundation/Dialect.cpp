#include "foundation/Dialect.h"

#include "foundation/LikePattern.h"

#include "foundation/Db.h"
#include "foundation/WarmUp.h"
#include "foundation/DialectSearch.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include <QDeadlineTimer>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>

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

// The longest value a person's read-only query may make on an embedded connection, and the
// bound each such connection had before.
constexpr int kTypedValueBytes = 32 * 1024 * 1024;
QHash<sqlite3*, int>& lengthLimits() {
  static QHash<sqlite3*, int> l;
  return l;
}

const QString kNoReader = QStringLiteral("数据库没有查询分析器的只读角色");
const QString kOnlyAQuery = QStringLiteral("“打开”只运行一条查询语句 (SELECT 或 WITH ... SELECT)");

// A person's read-only query: reading tables and calling functions, nothing else (no
// change, no ATTACH or DETACH, no PRAGMA, no transaction of its own). Without printf and
// format: a repeated character ('%.*c') runs for seconds to minutes in one step of the
// engine, out of reach of the time limit, even when its text is refused as too long.
int onlyReading(void*, int action, const char*, const char* function, const char*, const char*) {
  switch (action) {
    case SQLITE_FUNCTION:
      return function && (sqlite3_stricmp(function, "printf") == 0 ||
                          sqlite3_stricmp(function, "format") == 0)
                 ? SQLITE_DENY
                 : SQLITE_OK;
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    default:
      return SQLITE_DENY;
  }
}

// Runs of one digit ("88888"): their trigrams are one ("888"), which thousands of barcodes
// hold, so a text of such a run would read them all. The text indexes also hold a part for
// each run of kRunLeast digits or more, one per length up to kRunMost (a row with a run holds
// the parts of every shorter one), and a search asks for its runs' parts beside its trigrams.
constexpr int kRunLeast = 4;
constexpr int kRunMost = 6;

struct DigitRun {
  QChar digit;
  int length;  // up to kRunMost
};

// The longest runs of one digit in `text` of kRunLeast digits or more, each once.
QList<DigitRun> digitRuns(const QString& text) {
  QList<DigitRun> out;
  for (qsizetype i = 0; i < text.size();) {
    qsizetype j = i + 1;
    while (j < text.size() && text[j] == text[i]) ++j;
    const int length = int(std::min<qsizetype>(j - i, kRunMost));
    if (text[i] >= u'0' && text[i] <= u'9' && length >= kRunLeast) {
      const bool known = std::any_of(out.begin(), out.end(), [&](const DigitRun& r) {
        return r.digit == text[i] && r.length == length;
      });
      if (!known) out << DigitRun{text[i], length};
    }
    i = j;
  }
  return out;
}

// SQLite: the part of a run as the trigram tables hold it, a trigram no text typed holds.
QString sqliteRunTerm(QChar digit, int length) {
  return QString(QChar(2)) + digit + QChar(char16_t(length));
}

// A PartIndex on SQLite: one trigram table (FTS5) per group, holding no copy of the texts,
// whose rows are numbered by <name>_key: the table's own rowids may change (VACUUM copies a
// table without an integer key). A group's columns go in as one text, each followed by
// char(1) and the last by one more, so every part of one or two letters begins a trigram,
// which the term list (fts5vocab) finds by its first letters; after them the parts of its
// runs of one digit. Triggers keep all of it.
QString sqlitePartText(const QStringList& columns, const QString& row) {
  QStringList parts;
  for (const QString& c : columns) parts << QStringLiteral("COALESCE(%1.%2, '')").arg(row, c);
  const QString text = parts.join(QStringLiteral(" || char(1) || ")) + QStringLiteral(" || char(1, 1)");
  // The text is made once (x); the separators keep a run within a column. Most names hold
  // no four digits together: one look for those, then one per digit for its run.
  QStringList runs;
  for (char16_t d = u'0'; d <= u'9'; ++d) {
    auto termsUpTo = [d](int longest) {
      QStringList terms;
      for (int n = kRunLeast; n <= longest; ++n) terms << QStringLiteral("char(2, %1, %2)").arg(int(d)).arg(n);
      return terms.join(QStringLiteral(" || "));
    };
    QString c = QStringLiteral("CASE WHEN instr(x, '%1') = 0 THEN ''").arg(QString(kRunLeast, QChar(d)));
    for (int longest = kRunMost; longest > kRunLeast; --longest)
      c += QStringLiteral(" WHEN instr(x, '%1') > 0 THEN %2").arg(QString(longest, QChar(d)), termsUpTo(longest));
    runs << c + QStringLiteral(" ELSE %1 END").arg(termsUpTo(kRunLeast));
  }
  QString anyDigits = QStringLiteral("*");
  for (int n = 0; n < kRunLeast; ++n) anyDigits += QStringLiteral("[0-9]");
  return QStringLiteral("(SELECT x || CASE WHEN x GLOB '%1*' THEN %2 ELSE '' END FROM (SELECT %3 AS x))")
      .arg(anyDigits, runs.join(QStringLiteral(" || ")), text);
}

// A letter as the trigram tables hold it (their folding), or nothing for a letter whose
// folding there may differ from Qt's: ASCII in lower case, letters without case as they are.
std::optional<char32_t> sqliteFolded(char32_t c) {
  if (c < 128) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (QChar::toLower(c) == c && QChar::toUpper(c) == c && QChar::toTitleCase(c) == c && QChar::toCaseFolded(c) == c)
    return c;
  return std::nullopt;
}

// The parts of one, two and three letters of a text in lower case, for the GIN index of a
// PartIndex on PostgreSQL: every such part of the text looked for is among a row's (three
// letters keep barcode digits apart). Costly per row to the planner, so it takes the index
// over reading the table; not so costly that the estimate of reading the rows an index
// search finds (some 15,000 at most) reaches the point where the server compiles the
// statement (jit_above_cost; tens to hundreds of milliseconds for a search that takes one). No search through it starts parallel workers, which cost more than the
// search. A run of one digit adds a part per length from kRunLeast to kRunMost ("8888",
// "88888", "888888"; longer than any other part).
const char* kPostgresPartGrams =
    "CREATE OR REPLACE FUNCTION part_grams(t text) RETURNS text[] LANGUAGE plpgsql IMMUTABLE STRICT "
    "PARALLEL UNSAFE COST 250 AS $body$\n"
    "DECLARE\n  l text := lower(t);\n  n integer := length(l);\n  r text[] := '{}';\n"
    "  c text;\n  p text := '';\n  k integer := 0;\n"
    "BEGIN\n  FOR i IN 1..n LOOP\n    c := substr(l, i, 1);\n    r := r || c;\n"
    "    IF i < n THEN\n      r := r || substr(l, i, 2);\n    END IF;\n"
    "    IF i + 1 < n THEN\n      r := r || substr(l, i, 3);\n    END IF;\n"
    "    IF c = p THEN\n      k := k + 1;\n    ELSE\n      p := c;\n      k := 1;\n    END IF;\n"
    "    IF k BETWEEN 4 AND 6 AND ascii(c) BETWEEN 48 AND 57 THEN\n      r := r || repeat(c, k);\n    END IF;\n"
    "  END LOOP;\n  RETURN r;\nEND\n$body$";
// The parts a row's part_grams() must hold for the row to contain the text: its parts of
// three letters, or the text itself when shorter (a row holding those holds every shorter
// part too), and the part of each of its runs of one digit. Fewer keys to look up than all
// of part_grams(), the frequent single letters above all.
const char* kPostgresSoughtGrams =
    "CREATE OR REPLACE FUNCTION part_grams_sought(t text) RETURNS text[] LANGUAGE plpgsql IMMUTABLE STRICT "
    "PARALLEL UNSAFE AS $body$\n"
    "DECLARE\n  l text := lower(t);\n  n integer := length(l);\n  r text[] := '{}';\n"
    "  c text;\n  k integer := 0;\n"
    "BEGIN\n  IF n < 3 THEN\n    RETURN ARRAY[l];\n  END IF;\n"
    "  FOR i IN 1..n - 2 LOOP\n    IF NOT substr(l, i, 3) = ANY(r) THEN\n      r := r || substr(l, i, 3);\n"
    "    END IF;\n  END LOOP;\n"
    "  FOR i IN 1..n LOOP\n    c := substr(l, i, 1);\n"
    "    IF i > 1 AND c = substr(l, i - 1, 1) THEN\n      k := k + 1;\n    ELSE\n      k := 1;\n    END IF;\n"
    "    IF k >= 4 AND ascii(c) BETWEEN 48 AND 57 AND (i = n OR substr(l, i + 1, 1) <> c)\n"
    "       AND NOT repeat(c, least(k, 6)) = ANY(r) THEN\n      r := r || repeat(c, least(k, 6));\n    END IF;\n"
    "  END LOOP;\n  RETURN r;\nEND\n$body$";

QString postgresPartGrams(const QStringList& columns, const QString& alias) {
  QStringList parts;
  const QString prefix = alias.isEmpty() ? QString() : alias + u'.';
  for (const QString& c : columns) parts << QStringLiteral("part_grams(CAST(%1%2 AS text))").arg(prefix, c);
  return u'(' + parts.join(QStringLiteral(" || ")) + u')';
}

const QStringList* partGroup(const PartIndex& ix, const QString& group) {
  for (const auto& g : ix.groups)
    if (g.first == group) return &g.second;
  return nullptr;
}

sqlite3* sqliteHandle(Db& db) {
  const QVariant v = db.database().driver()->handle();
  if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(v.data());
}

// One value of the statement's current row, as the driver would give it.
QVariant sqliteValue(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
      return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                                 sqlite3_column_bytes(stmt, column)));
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    }
  }
}

QStringList columnNames(const QSqlQuery& q) {
  const QSqlRecord rec = q.record();
  QStringList cols;
  cols.reserve(rec.count());
  for (int i = 0; i < rec.count(); ++i) cols << rec.fieldName(i).toLower();
  return cols;
}

class SqliteDialect : public Dialect {
public:
  RowSet readAll(QSqlQuery& q) const override {
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0) return Dialect::readAll(q);
    sqlite3_stmt* stmt = *static_cast<sqlite3_stmt* const*>(h.constData());
    if (!stmt || !q.isSelect()) return Dialect::readAll(q);
    QStringList cols = columnNames(q);
    const int n = cols.size();
    QList<QVariantList> rows;
    // The driver has stepped onto the first row when it ran the statement and holds that
    // row's values: they come from it, the rest straight from the statement. After its end
    // the statement is not stepped again (that would run it anew).
    if (!q.next()) {
      if (q.lastError().isValid()) throw DbError(q.lastError().text(), q.lastQuery());
      return RowSet(std::move(cols), std::move(rows));
    }
    QVariantList first;
    first.reserve(n);
    for (int i = 0; i < n; ++i) first.append(q.value(i));
    rows.append(std::move(first));
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt)));
        sqlite3_reset(stmt);
        throw DbError(text, q.lastQuery());
      }
      QVariantList r;
      r.reserve(n);
      for (int i = 0; i < n; ++i) r.append(sqliteValue(stmt, i));
      rows.append(std::move(r));
    }
    sqlite3_reset(stmt);
    return RowSet(std::move(cols), std::move(rows));
  }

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
  // log with every frame before it. No commit of this connection copies the log into the
  // database any more (the automatic checkpoint, which syncs the file, would fall on a line
  // or on the checkout): Db::checkpointIfIdle does, when the till is idle.
  QStringList relaxCommits(bool on) const override {
    if (on) return {QStringLiteral("PRAGMA synchronous=NORMAL"), QStringLiteral("PRAGMA wal_autocheckpoint=0")};
    return {QStringLiteral("PRAGMA synchronous=FULL")};
  }
  QString idleCheckpoint() const override { return QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"); }
  bool keptStatementsForwardOnly() const override { return true; }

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
  QStringList createPartIndex(const PartIndex& ix) const override {
    const QString keys = ix.name + QStringLiteral("_key");
    QStringList out;
    out << QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, %2 %3 NOT NULL UNIQUE)").arg(keys, ix.key, textType());
    QStringList columns{ix.key};
    for (const auto& [group, cols] : ix.groups) {
      const QString ft = ix.name + u'_' + group;
      out << QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(t, tokenize='trigram', detail=none, content='', "
                            "columnsize=0)")
                 .arg(ft);
      out << QStringLiteral("CREATE VIRTUAL TABLE %1_terms USING fts5vocab(%1, instance)").arg(ft);
      for (const QString& c : cols)
        if (!columns.contains(c)) columns << c;
    }
    out << QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY %2").arg(keys, ix.key, ix.table);
    for (const auto& [group, cols] : ix.groups)
      out << QStringLiteral("INSERT INTO %1 (rowid, t) SELECT k.id, %2 FROM %3 AS s JOIN %4 AS k ON k.%5 = s.%5")
                 .arg(ix.name + u'_' + group, sqlitePartText(cols, QStringLiteral("s")), ix.table, keys, ix.key);

    auto add = [&](const QString& group, const QStringList& cols, const QString& when) {
      return QStringLiteral("INSERT INTO %1 (rowid, t) SELECT id, %2 FROM %3 WHERE %4 = NEW.%4%5")
          .arg(ix.name + u'_' + group, sqlitePartText(cols, QStringLiteral("NEW")), keys, ix.key, when);
    };
    auto drop = [&](const QString& group, const QStringList& cols, const QString& when) {
      const QString ft = ix.name + u'_' + group;
      return QStringLiteral("INSERT INTO %1 (%1, rowid, t) SELECT 'delete', id, %2 FROM %3 WHERE %4 = OLD.%4%5")
          .arg(ft, sqlitePartText(cols, QStringLiteral("OLD")), keys, ix.key, when);
    };
    // Only a group whose texts changed (in any letter: the comparison is binary).
    auto changed = [](const QStringList& cols) {
      QStringList c;
      for (const QString& col : cols) c << QStringLiteral("OLD.%1 IS NOT NEW.%1 COLLATE BINARY").arg(col);
      return QStringLiteral(" AND (") + c.join(QStringLiteral(" OR ")) + u')';
    };
    QStringList ins{QStringLiteral("INSERT INTO %1 (%2) VALUES (NEW.%2)").arg(keys, ix.key)};
    QStringList del, upd;
    for (const auto& [group, cols] : ix.groups) {
      ins << add(group, cols, {});
      del << drop(group, cols, {});
      upd << drop(group, cols, changed(cols));
    }
    del << QStringLiteral("DELETE FROM %1 WHERE %2 = OLD.%2").arg(keys, ix.key);
    upd << QStringLiteral("UPDATE %1 SET %2 = NEW.%2 WHERE %2 = OLD.%2").arg(keys, ix.key);
    for (const auto& [group, cols] : ix.groups) upd << add(group, cols, changed(cols));
    out << rowTrigger(QStringLiteral("tr_%1_ins").arg(ix.name), ix.table, QStringLiteral("INSERT"), ins);
    out << rowTrigger(QStringLiteral("tr_%1_upd").arg(ix.name), ix.table,
                      QStringLiteral("UPDATE OF ") + columns.join(QStringLiteral(", ")), upd);
    out << rowTrigger(QStringLiteral("tr_%1_del").arg(ix.name), ix.table, QStringLiteral("DELETE"), del);
    return out;
  }
  QStringList dropPartIndex(const PartIndex& ix) const override {
    QStringList out;
    for (const char* t : {"ins", "upd", "del"}) out << QStringLiteral("DROP TRIGGER IF EXISTS tr_%1_%2").arg(ix.name, QLatin1String(t));
    for (const auto& g : ix.groups) {
      out << QStringLiteral("DROP TABLE IF EXISTS %1_%2_terms").arg(ix.name, g.first);
      out << QStringLiteral("DROP TABLE IF EXISTS %1_%2").arg(ix.name, g.first);
    }
    out << QStringLiteral("DROP TABLE IF EXISTS %1_key").arg(ix.name);
    return out;
  }
  std::optional<PartSearch> partSearch(const PartIndex& ix, const QStringList& groups, const QString& alias,
                                       const QString& text, const QString& prefix, int cap) const override {
    const QList<uint> letters = text.toUcs4();
    if (letters.isEmpty()) return std::nullopt;
    for (uint c : letters)
      if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    PartSearch out;
    QStringList rows;
    if (letters.size() <= 2) {
      // Parts of one or two letters: the terms beginning with them.
      QString folded;
      for (uint c : letters) {
        const auto f = sqliteFolded(c);
        if (!f) return std::nullopt;
        const char32_t one = *f;
        folded += QString::fromUcs4(&one, 1);
      }
      const char32_t last = 0x10FFFF;
      for (int i = 0; i < groups.size(); ++i) {
        if (!partGroup(ix, groups[i])) return std::nullopt;
        const QString lo = prefix + QStringLiteral("lo%1").arg(i), hi = prefix + QStringLiteral("hi%1").arg(i);
        rows << QStringLiteral("SELECT doc FROM %1_%2_terms WHERE term >= :%3 AND term < :%4").arg(ix.name, groups[i], lo, hi);
        out.params << qMakePair(lo, QVariant(folded)) << qMakePair(hi, QVariant(folded + QString::fromUcs4(&last, 1)));
      }
    } else {
      // Longer ones: the rows holding each of their trigrams (the table folds the query).
      QStringList trigrams;
      for (int i = 0; i + 3 <= letters.size(); ++i) {
        QString t = QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData()) + i, 3);
        t.replace(u'"', QStringLiteral("\"\""));
        t = u'"' + t + u'"';
        if (!trigrams.contains(t)) trigrams << t;
      }
      for (const DigitRun& r : digitRuns(text)) trigrams << u'"' + sqliteRunTerm(r.digit, r.length) + u'"';
      for (int i = 0; i < groups.size(); ++i) {
        if (!partGroup(ix, groups[i])) return std::nullopt;
        const QString q = prefix + QStringLiteral("q%1").arg(i), ft = ix.name + u'_' + groups[i];
        rows << QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH :%2").arg(ft, q);
        out.params << qMakePair(q, QVariant(trigrams.join(QStringLiteral(" AND "))));
      }
    }
    const QString all = rows.join(QStringLiteral(" UNION ALL "));
    out.condition = QStringLiteral("%1.%2 IN (SELECT k.%2 FROM %3_key AS k WHERE k.id IN (%4))").arg(alias, ix.key, ix.name, all);
    out.count = QStringLiteral("SELECT COUNT(*) FROM (%1 LIMIT %2)").arg(all).arg(cap + 1);
    out.direct = true;
    out.hits = all;
    out.hitsTable = prefix + QStringLiteral("hits");
    out.hitsCondition = QStringLiteral("%1.%2 IN (SELECT k.%2 FROM %3_key AS k WHERE k.id IN (SELECT * FROM %4))")
                            .arg(alias, ix.key, ix.name, out.hitsTable);
    return out;
  }
  // Bounded by the window's last key: the planner merges it into the query, which reads the
  // key index in order and stops at its LIMIT.
  QString keyWindow(const QString& table, const QString& key, const QString& columns, bool afterKey,
                    int rows) const override {
    return QStringLiteral("(SELECT %1 FROM %2 WHERE %3%4 <= (SELECT MAX(w.%4) FROM (SELECT %4 FROM %2 %5ORDER BY %4 "
                          "LIMIT %6) AS w))")
        .arg(columns, table, afterKey ? key + QStringLiteral(" > :after AND ") : QString(), key,
             afterKey ? QStringLiteral("WHERE %1 > :after2 ").arg(key) : QString())
        .arg(rows);
  }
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
  QStringList appendOnly(const QString& table, const QString& message) const override {
    QStringList out;
    for (const char* event : {"UPDATE", "DELETE"})
      out << QStringLiteral("CREATE TRIGGER IF NOT EXISTS tr_%1_no_%2 BEFORE %3 ON %1 BEGIN SELECT RAISE(ABORT, '%4'); END")
                 .arg(table, QString::fromLatin1(event).toLower(), QLatin1String(event), message);
    return out;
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
    if (readOnly) {
      // One value may not grow past the bound: a single step of the engine can fill memory
      // long before the next call of the progress handler.
      lengthLimits().insert(h, sqlite3_limit(h, SQLITE_LIMIT_LENGTH, kTypedValueBytes));
      sqlite3_set_authorizer(h, &onlyReading, nullptr);
    }
  }
  void endTyped(Db& db, bool commit) const override {
    sqlite3* h = sqliteHandle(db);
    if (h) {
      sqlite3_set_authorizer(h, nullptr, nullptr);
      if (const auto it = lengthLimits().constFind(h); it != lengthLimits().constEnd()) {
        sqlite3_limit(h, SQLITE_LIMIT_LENGTH, *it);
        lengthLimits().erase(it);
      }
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
  void prepareTypedQuery(Db& db, QSqlQuery& q, const QString& statement,
                         QStringList& columns) const override {
    Q_UNUSED(db);
    columns.clear();
    if (!q.prepare(statement)) throw DbError(q.lastError().text(), statement);
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    sqlite3_stmt* stmt = h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0
                             ? *static_cast<sqlite3_stmt* const*>(h.constData())
                             : nullptr;
    // ATTACH, DETACH and VACUUM INTO leave the authorizer's codes of a query; none has rows.
    if (!stmt || !sqlite3_stmt_readonly(stmt) || sqlite3_column_count(stmt) == 0)
      throw DbError(kOnlyAQuery, statement);
  }
};

// The value the driver makes of one text of a result, for the kinds it makes plainly; nullopt
// for the others (dates, bytes) and for a text it would read otherwise.
std::optional<QVariant> plainPgValue(int type, const char* text, int length) {
  switch (type) {
    case QMetaType::QString: return QVariant(QString::fromUtf8(text, length));
    case QMetaType::Bool: return QVariant(text[0] == 't');
    case QMetaType::Int: {
      int v = 0;
      const auto r = std::from_chars(text, text + length, v);
      if (r.ec != std::errc() || r.ptr != text + length) return std::nullopt;
      return QVariant(v);
    }
    case QMetaType::LongLong: {
      // The driver gives a big integer that is not negative as unsigned.
      if (length > 0 && text[0] == '-') {
        qlonglong v = 0;
        const auto r = std::from_chars(text, text + length, v);
        if (r.ec != std::errc() || r.ptr != text + length) return std::nullopt;
        return QVariant(v);
      }
      qulonglong v = 0;
      const auto r = std::from_chars(text, text + length, v);
      if (r.ec != std::errc() || r.ptr != text + length) return std::nullopt;
      return QVariant(v);
    }
    case QMetaType::Double: {
      double v = 0;
      const auto r = std::from_chars(text, text + length, v);
      if (r.ec != std::errc() || r.ptr != text + length || !std::isfinite(v)) return std::nullopt;
      return QVariant(v);
    }
    default: return std::nullopt;
  }
}

// The kind the driver makes of a column of type `oid` where plainPgValue reads it as the
// driver does; nullopt for the others (dates, times, bytes, system numbers).
std::optional<QMetaType> plainPgType(Oid oid) {
  switch (oid) {
    case 16: return QMetaType(QMetaType::Bool);
    case 20: return QMetaType(QMetaType::LongLong);
    case 21:
    case 23: return QMetaType(QMetaType::Int);
    case 700:
    case 701:
    case 1700: return QMetaType(QMetaType::Double);
    case 17: case 24: case 26: case 28: case 29: case 702: case 703: case 1082: case 1083: case 1114: case 1184:
    case 1266: case 2278:
      return std::nullopt;
    default: return QMetaType(QMetaType::QString);
  }
}

// The rows of a result as values of `types`. A value with the same text as the one above it
// shares it: units, categories, suppliers and dates repeat down a list, and each is made
// once. `other(row, column)` reads a value plainPgValue does not (nullopt: it cannot, and
// then neither can this); `afterRow(row)` runs after each row.
template <class Other, class AfterRow>
std::optional<QList<QVariantList>> pgRows(const PGresult* res, const QList<QMetaType>& types, Other other,
                                          AfterRow afterRow) {
  const int n = types.size();
  const int count = PQntuples(res);
  QList<QVariantList> rows;
  rows.reserve(count);
  std::vector<const char*> aboveText(n, nullptr);
  std::vector<int> aboveLength(n, 0);
  for (int r = 0; r < count; ++r) {
    QVariantList row;
    row.reserve(n);
    for (int c = 0; c < n; ++c) {
      if (PQgetisnull(res, r, c)) {
        row.append(QVariant(types[c], nullptr));
        aboveText[c] = nullptr;
        continue;
      }
      const char* text = PQgetvalue(res, r, c);
      const int length = PQgetlength(res, r, c);
      if (aboveText[c] && aboveLength[c] == length && std::memcmp(aboveText[c], text, length) == 0) {
        row.append(std::as_const(rows).last().at(c));
        continue;
      }
      std::optional<QVariant> v = plainPgValue(types[c].id(), text, length);
      if (!v) v = other(r, c);
      if (!v) return std::nullopt;
      row.append(std::move(*v));
      aboveText[c] = text;
      aboveLength[c] = length;
    }
    rows.append(std::move(row));
    afterRow(r);
  }
  return rows;
}

// The reader role of the database (kelvo_reader_<database>) where this login may take it and
// this schema's kelvo_read runs as it: its name, or no row.
const char* kReaderName =
    "CASE WHEN octet_length('kelvo_reader_' || current_database()) <= 63 "
    "THEN 'kelvo_reader_' || current_database() ELSE 'kelvo_reader_' || md5(current_database()) END";
QString readerQuery() {
  return QStringLiteral(
             "SELECT a.rolname FROM pg_roles a JOIN pg_proc p ON p.proowner = a.oid "
             "WHERE a.rolname = %1 AND p.oid = to_regprocedure('kelvo_read(text)') AND p.prosecdef "
             "AND NOT a.rolsuper AND NOT a.rolbypassrls AND pg_has_role(a.oid, 'MEMBER')")
      .arg(QString::fromLatin1(kReaderName));
}

// The connection under the driver's, or null.
PGconn* pgConnection(Db& db) {
  const QSqlDatabase d = db.database();
  const QVariant h = d.driver() ? d.driver()->handle() : QVariant();
  if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)) return nullptr;
  return *static_cast<PGconn* const*>(h.constData());
}

// The end of a pipelined request: its results up to the sync (when one was sent), then out of
// pipeline mode.
void endPipeline(PGconn* conn, bool synced) {
  while (synced) {
    PGresult* r = PQgetResult(conn);
    if (!r) {
      if (PQstatus(conn) != CONNECTION_OK) break;
      continue;
    }
    const ExecStatusType st = PQresultStatus(r);
    PQclear(r);
    if (st == PGRES_PIPELINE_SYNC) break;
  }
  PQexitPipelineMode(conn);
}

// A value as text for a statement sent with its values apart (as the driver formats it in a
// literal, without the quotes); nullopt for a kind not sent so.
std::optional<QByteArray> pgValueText(const QVariant& v) {
  if (!v.isValid()) return QByteArray();
  switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->toUtf8();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return v.toString().toLatin1();
    case QMetaType::Double: {
      const double d = v.toDouble();
      if (!std::isfinite(d)) return std::nullopt;
      return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    }
    default: return std::nullopt;
  }
}

using PgResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Statements sent on the driver's connection by us, the driver not knowing: whatever is
// still owed when this ends is read and dropped, so the driver finds the connection idle.
class PgRequests {
public:
  explicit PgRequests(PGconn* conn) : conn_(conn) {}
  ~PgRequests() { drain(); }
  PgRequests(const PgRequests&) = delete;
  PgRequests& operator=(const PgRequests&) = delete;

  bool send(Db& db, const QString& sql, const Params& params) {
    const auto [text, values] = db.positional(sql, params);
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    texts.reserve(values.size());
    for (const QVariant& v : values) {
      std::optional<QByteArray> t = pgValueText(v);
      if (!t) return false;
      texts.push_back(std::move(*t));
    }
    for (qsizetype i = 0; i < values.size(); ++i)
      pointers.push_back(values[i].isValid() ? texts[i].constData() : nullptr);
    const QByteArray utf8 = text.toUtf8();
    if (!PQsendQueryParams(conn_, utf8.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr,
                           0))
      return false;
    db.countRequestSent();
    sql_ = sql;
    ++owed_;
    return true;
  }
  // The next statement's result.
  PgResultPtr receive() {
    PgResultPtr res(PQgetResult(conn_), &PQclear);
    // The end of the statement's results.
    while (PGresult* more = PQgetResult(conn_)) PQclear(more);
    --owed_;
    return res;
  }
  // Lets the server go on sending while we work.
  void take() {
    if (owed_ > 0) PQconsumeInput(conn_);
  }
  void drain() {
    for (; owed_ > 0; --owed_)
      while (PGresult* res = PQgetResult(conn_)) PQclear(res);
  }
  const QString& lastSql() const { return sql_; }

private:
  PGconn* conn_;
  int owed_ = 0;
  QString sql_;
};

// A command without values and rows, sent on the driver's connection by us and counted.
bool simpleCommand(Db& db, PGconn* conn, const char* sql) {
  db.countRequestSent();
  PgResultPtr res(PQexec(conn, sql), &PQclear);
  return res && PQresultStatus(res.get()) == PGRES_COMMAND_OK;
}

class PostgresDialect : public Dialect {
public:
  // A query that is not forward-only holds its whole result: its texts are read straight
  // from it where the driver's own reading is plain (texts, numbers, flags), through the
  // driver for the rest.
  RowSet readAll(QSqlQuery& q) const override {
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    // The driver's result handle; its type is named by the struct behind the typedef.
    const bool pgResult =
        h.isValid() && (qstrcmp(h.typeName(), "PGresult*") == 0 || qstrcmp(h.typeName(), "pg_result*") == 0);
    if (q.isForwardOnly() || !q.isSelect() || !pgResult) return Dialect::readAll(q);
    PGresult* res = *static_cast<PGresult* const*>(h.constData());
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    if (!res || PQresultStatus(res) != PGRES_TUPLES_OK || PQnfields(res) != n ||
        q.numericalPrecisionPolicy() != QSql::LowPrecisionDouble)
      return Dialect::readAll(q);
    QList<QMetaType> types;
    for (int c = 0; c < n; ++c) types << rec.field(c).metaType();
    int positioned = -1;
    auto throughDriver = [&](int r, int c) -> std::optional<QVariant> {
      if (positioned != r && !q.seek(r)) throw DbError(q.lastError().text(), q.lastQuery());
      positioned = r;
      return q.value(c);
    };
    std::optional<QList<QVariantList>> rows = pgRows(res, types, throughDriver, [](int) {});
    return RowSet(columnNames(q), std::move(*rows));
  }

  // The parts are read from one cursor of the list's statement (its LIMIT taken off), so the
  // server plans and starts it once; the next part is asked for as soon as one has come, and
  // the server reads it while this part's rows are converted. Outside a transaction the
  // cursor has a read-only one of its own, which Db ends before any other statement; a later
  // call going on where this one stopped reads on from it. The cursor is declared and its
  // first part read in one request, as a statement of its own would be; a list read from its
  // first row is read without a bound on the key (comparing each key with one doubles the
  // cost of a citext key). Only where every column is of a kind read plainly:
  // otherwise, and on anything unexpected, nullopt before any rows are given, and Db reads
  // through the driver.
  std::optional<PagedRows::Page> readKeyed(Db& db, const KeyedStatement& statement, const QVariant& after,
                                           int maxRows, const QString& key) const override {
    // The first part small, so that the second is on its way early.
    constexpr int kFirstPart = 250;
    constexpr int kPart = 2000;
    if (maxRows == 0) return std::nullopt;
    const QPair<QString, Params> whole = statement(after, Db::kCursorMarkerLimit);
    KeyedCursor* open = db.keyedCursor();
    const bool goesOn = open && open->next == whole.first && open->nextParams == whole.second;
    if (!goesOn) db.endKeyedCursor();
    PGconn* conn = pgConnection(db);
    if (!conn || PQstatus(conn) != CONNECTION_OK || PQisBusy(conn)) return std::nullopt;
    const PGTransactionStatusType state = PQtransactionStatus(conn);

    KeyedCursor cursor;
    PgRequests requests(conn);
    int read = 0;
    int asked = 0;
    auto fetchText = [&] {
      asked = read == 0 ? kFirstPart : kPart;
      if (maxRows >= 0) asked = std::min(asked, maxRows - read);
      return QStringLiteral("FETCH %1 FROM %2").arg(asked).arg(cursor.name);
    };
    auto fetch = [&] { return requests.send(db, fetchText(), {}); };
    // What went wrong before any rows were given: outside the caller's transaction Db reads
    // as it would without the cursor and reports as it does.
    auto giveUp = [&](PGresult* res) -> std::optional<PagedRows::Page> {
      requests.drain();
      if (cursor.ownTransaction || PQtransactionStatus(conn) != PQTRANS_INERROR) {
        db.endKeyedCursor();
        return std::nullopt;
      }
      throw DbError(QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(conn)).trimmed(), whole.first);
    };
    PgResultPtr first(nullptr, &PQclear);
    if (goesOn) {
      if (state != PQTRANS_INTRANS) {
        db.endKeyedCursor();
        return std::nullopt;
      }
      cursor = *open;
      // Reading on only: not ended by the statements run meanwhile.
      cursor.next.clear();
      cursor.nextParams.clear();
      if (!fetch()) return giveUp(nullptr);
    } else {
      if (state != PQTRANS_IDLE && state != PQTRANS_INTRANS) return std::nullopt;
      cursor.name = db.nextCursorName();
      cursor.ownTransaction = state == PQTRANS_IDLE;
      cursor.transaction = db.transactionSerial();
      static const QRegularExpression markerLimit(
          QStringLiteral("\\s+LIMIT\\s+%1\\s*$").arg(Db::kCursorMarkerLimit), QRegularExpression::CaseInsensitiveOption);
      QString sql = whole.first;
      sql.remove(markerLimit);
      // The transaction, the cursor and its first part in one request: a first screen costs
      // what a statement of its own would.
      if (!PQenterPipelineMode(conn)) return std::nullopt;
      // Read at the person's pace, part by part: compiling the statement for the whole (a
      // long list's cost passes the point where the server would) only delays the first.
      bool sent = !cursor.ownTransaction || (requests.send(db, QStringLiteral("BEGIN READ ONLY"), {}) &&
                                             requests.send(db, QStringLiteral("SET LOCAL jit = off"), {}));
      sent = sent &&
             requests.send(db, QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR ").arg(cursor.name) + sql, whole.second);
      sent = sent && requests.send(db, fetchText(), {});
      bool declared = false;
      PgResultPtr failed(nullptr, &PQclear);
      const bool synced = PQpipelineSync(conn) == 1;
      if (sent && synced) {
        declared = true;
        for (int i = 0; cursor.ownTransaction && i < 2; ++i) {
          PgResultPtr begun = requests.receive();
          declared = declared && begun && PQresultStatus(begun.get()) == PGRES_COMMAND_OK;
        }
        PgResultPtr res = requests.receive();
        if (declared && !(res && PQresultStatus(res.get()) == PGRES_COMMAND_OK)) {
          declared = false;
          failed = std::move(res);
        }
        first = requests.receive();
      } else {
        requests.drain();
      }
      endPipeline(conn, synced);
      if (!declared) {
        // Nothing read yet: Db runs the statement as it would and reports as it does; the
        // caller's transaction, though, has failed.
        if (cursor.ownTransaction) simpleCommand(db, conn, "ROLLBACK");
        else if (PQtransactionStatus(conn) == PQTRANS_INERROR)
          throw DbError(
              QString::fromUtf8(failed ? PQresultErrorMessage(failed.get()) : PQerrorMessage(conn)).trimmed(),
              whole.first);
        return std::nullopt;
      }
      // Kept at once: whatever happens next, Db ends it.
      db.keepKeyedCursor(cursor);
    }

    PagedRows::Page page;
    QList<QMetaType> types;
    QStringList columns;
    int keyColumn = -1;
    for (;;) {
      const int partAsked = asked;
      PgResultPtr res = first ? std::move(first) : requests.receive();
      if (!res || PQresultStatus(res.get()) != PGRES_TUPLES_OK) return giveUp(res.get());
      if (types.isEmpty()) {
        const int n = PQnfields(res.get());
        for (int c = 0; c < n; ++c) {
          const std::optional<QMetaType> t = plainPgType(PQftype(res.get(), c));
          if (!t) return giveUp(nullptr);
          types << *t;
          columns << QString::fromUtf8(PQfname(res.get(), c)).toLower();
          if (columns.last().compare(key, Qt::CaseInsensitive) == 0) keyColumn = c;
        }
        if (keyColumn < 0) return giveUp(nullptr);
      }
      const int count = PQntuples(res.get());
      read += count;
      page.end = count < partAsked;
      QVariant last;
      if (count > 0) {
        const int r = count - 1;
        if (PQgetisnull(res.get(), r, keyColumn)) return giveUp(nullptr);
        const std::optional<QVariant> k = plainPgValue(types[keyColumn].id(), PQgetvalue(res.get(), r, keyColumn),
                                                       PQgetlength(res.get(), r, keyColumn));
        if (!k) return giveUp(nullptr);
        last = *k;
      }
      const bool more = !page.end && (maxRows < 0 || read < maxRows);
      if (more && !fetch()) return giveUp(nullptr);
      std::optional<QList<QVariantList>> rows =
          pgRows(res.get(), types, [](int, int) { return std::optional<QVariant>(); }, [&](int r) {
            if (r % 256 == 255) requests.take();
          });
      if (!rows) return giveUp(nullptr);
      if (page.rows.columnCount() == 0) page.rows = RowSet(columns, std::move(*rows));
      else page.rows.append(std::move(*rows));
      if (!last.isNull()) page.last = last;
      if (!more) break;
    }
    if (page.end) {
      // The list is read to its end: so is its cursor.
      db.endKeyedCursor();
    } else {
      // The part after this one's last row is this cursor's next.
      const QPair<QString, Params> next = statement(page.last, Db::kCursorMarkerLimit);
      cursor.next = next.first;
      cursor.nextParams = next.second;
      db.keepKeyedCursor(cursor);
    }
    return page;
  }

  // The cursor declared and the steps asked for in one request; MOVE says how many rows it
  // passed, so the walk also counts the rows.
  std::optional<RowWalk> walkRows(Db& db, const QString& sql, const Params& params, const QString& from,
                                  const QString& leaveAs, const QList<int>& skips) const override {
    if (skips.isEmpty()) return RowWalk{};
    KeyedCursor* open = db.keyedCursor();
    const bool goesOn = open && open->ownTransaction && !from.isEmpty() && open->next == from;
    if (!goesOn) db.endKeyedCursor();
    PGconn* conn = pgConnection(db);
    if (!conn || PQstatus(conn) != CONNECTION_OK || PQisBusy(conn)) return std::nullopt;
    if (PQtransactionStatus(conn) != (goesOn ? PQTRANS_INTRANS : PQTRANS_IDLE)) {
      db.endKeyedCursor();
      return std::nullopt;
    }
    KeyedCursor cursor;
    if (goesOn) {
      cursor = *open;
    } else {
      cursor.name = db.nextCursorName();
      cursor.ownTransaction = true;
      cursor.transaction = db.transactionSerial();
    }
    if (!PQenterPipelineMode(conn)) return std::nullopt;
    PgRequests requests(conn);
    bool sent = goesOn || (requests.send(db, QStringLiteral("BEGIN READ ONLY"), {}) &&
                           requests.send(db, QStringLiteral("SET LOCAL jit = off"), {}) &&
                           requests.send(db, QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR ").arg(cursor.name) + sql,
                                         params));
    for (int skip : skips) {
      if (skip > 0) sent = sent && requests.send(db, QStringLiteral("MOVE FORWARD %1 FROM %2").arg(skip).arg(cursor.name), {});
      sent = sent && requests.send(db, QStringLiteral("FETCH NEXT FROM %1").arg(cursor.name), {});
    }
    const bool synced = sent && PQpipelineSync(conn) == 1;
    RowWalk walk;
    bool ok = synced;
    if (synced) {
      for (int i = 0; ok && !goesOn && i < 3; ++i) {
        PgResultPtr res = requests.receive();
        ok = res && PQresultStatus(res.get()) == PGRES_COMMAND_OK;
      }
      QList<QMetaType> types;
      for (int skip : skips) {
        if (!ok) break;
        if (skip > 0) {
          PgResultPtr moved = requests.receive();
          ok = moved && PQresultStatus(moved.get()) == PGRES_COMMAND_OK;
          if (!ok) break;
          const int n = QByteArray(PQcmdTuples(moved.get())).toInt();
          if (!walk.end) walk.walked += n;
          if (n < skip) walk.end = true;
        }
        PgResultPtr res = requests.receive();
        ok = res && PQresultStatus(res.get()) == PGRES_TUPLES_OK;
        if (!ok || walk.end) continue;
        if (PQntuples(res.get()) == 0) {
          walk.end = true;
          continue;
        }
        if (types.isEmpty()) {
          for (int c = 0; ok && c < PQnfields(res.get()); ++c) {
            const std::optional<QMetaType> t = plainPgType(PQftype(res.get(), c));
            ok = t.has_value();
            if (ok) types << *t;
          }
          if (!ok) continue;
        }
        std::optional<QList<QVariantList>> rows =
            pgRows(res.get(), types, [](int, int) { return std::optional<QVariant>(); }, [](int) {});
        ok = rows.has_value();
        if (!ok) continue;
        walk.walked += 1;
        walk.rows.append(std::move(rows->first()));
      }
    }
    requests.drain();
    endPipeline(conn, synced);
    if (!ok) {
      if (goesOn) db.endKeyedCursor();
      else if (PQtransactionStatus(conn) != PQTRANS_IDLE) simpleCommand(db, conn, "ROLLBACK");
      return std::nullopt;
    }
    if (walk.end) {
      if (goesOn) db.endKeyedCursor();
      else simpleCommand(db, conn, "COMMIT");
    } else {
      cursor.next = leaveAs;
      cursor.nextParams.clear();
      db.keepKeyedCursor(cursor);
    }
    return walk;
  }

  QString name() const override { return QStringLiteral("postgres"); }
  QString textType() const override { return QStringLiteral("citext"); }
  // citext lowers both sides of every comparison: three times the journal's cost a record.
  QString exactTextType() const override { return QStringLiteral("text"); }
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
  QString emptyTransactionTable(const QString&) const override { return {}; }
  QStringList refreshStatistics(const QString& table) const override { return {QStringLiteral("ANALYZE ") + table}; }
  bool lateralJoins() const override { return true; }
  // 200,000 stock rows hash in about 13 MB; the default 4 MB splits the join into batches
  // on disk. Bounded, as each sort or hash of a statement may take as much.
  QStringList memoryForLargeSets() const override { return {QStringLiteral("SET LOCAL work_mem = '64MB'")}; }
  QString firstOfGroup(const QString& table, const QString& outer, const QString& inner, const QString& same,
                       const QString& column) const override {
    // "<=" is "=" here (the outer row is in its group) but estimated to keep a third of the
    // rows, not one in two hundred: a block's read then costs little enough to the planner
    // that the server does not compile it first (jit_above_cost).
    return QStringLiteral("%2.%5 <= (SELECT MIN(%3.%5) FROM %1 %3 WHERE %4)").arg(table, outer, inner, same, column);
  }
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
  QString planOnceForAllValues() const override { return QStringLiteral("SET LOCAL plan_cache_mode TO force_generic_plan"); }
  // The rows are worked out once (MATERIALIZED); every write runs to its end within the
  // statement, each in the order its own statement gives.
  QString writesFromRows(const QString& name, const QString& rows, const QStringList& writes) const override {
    if (writes.isEmpty()) return {};
    QString out = QStringLiteral("WITH %1 AS MATERIALIZED %2").arg(name, rows);
    for (int i = 0; i + 1 < writes.size(); ++i) out += QStringLiteral(", %1_w%2 AS (%3)").arg(name).arg(i).arg(writes[i]);
    return out + u' ' + writes.last();
  }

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
  // lower() of the text under the same collation is the order citext compares in.
  QString sortKeyWithoutCase(const QString& e) const override { return QStringLiteral("lower(CAST(%1 AS text))").arg(e); }
  QString indexColumns(const QStringList& key, const QStringList& carried) const override {
    const QString k = u'(' + key.join(QStringLiteral(", ")) + u')';
    return carried.isEmpty() ? k : k + QStringLiteral(" INCLUDE (") + carried.join(QStringLiteral(", ")) + u')';
  }
  QString textValue(const QString& param) const override { return QStringLiteral("CAST(%1 AS citext)").arg(param); }
  QStringList containsIndex(const QString& name, const QString& table, const QString& column) const override {
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 USING gin (lower(CAST(%3 AS text)) gin_trgm_ops)")
                .arg(name, table, column)};
  }
  QString serverDate(int days) const override {
    return days == 0 ? QStringLiteral("CURRENT_DATE") : QStringLiteral("(CURRENT_DATE + %1)").arg(days);
  }
  QString dateOf(const QString& e) const override {
    return QStringLiteral("date_trunc('day', %1)").arg(e);
  }
  // The rows in key order with a LIMIT: the planner keeps their order, reads the key index
  // without comparing each key with a bound (costly for citext) and plans for a few rows
  // (a bound the planner cannot see is a third of the table to it: parallel workers).
  QString keyWindow(const QString& table, const QString& key, const QString& columns, bool afterKey,
                    int rows) const override {
    return QStringLiteral("(SELECT %1 FROM %2 %3ORDER BY %4 LIMIT %5)")
        .arg(columns, table, afterKey ? QStringLiteral("WHERE %1 > :after ").arg(key) : QString(), key)
        .arg(rows);
  }
  // A GIN index per group on the short parts of its columns in lower case.
  QStringList createPartIndex(const PartIndex& ix) const override {
    QStringList out = refreshPartIndex(ix);
    for (const auto& [group, cols] : ix.groups)
      out << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_%2 ON %3 USING gin (%4)")
                 .arg(ix.name, group, ix.table, postgresPartGrams(cols, {}));
    return out;
  }
  QStringList dropPartIndex(const PartIndex& ix) const override {
    QStringList out;
    for (const auto& g : ix.groups) out << QStringLiteral("DROP INDEX IF EXISTS ix_%1_%2").arg(ix.name, g.first);
    return out;
  }
  QStringList refreshPartIndex(const PartIndex&) const override {
    return {QString::fromLatin1(kPostgresPartGrams), QString::fromLatin1(kPostgresSoughtGrams)};
  }
  std::optional<PartSearch> partSearch(const PartIndex& ix, const QStringList& groups, const QString& alias,
                                       const QString& text, const QString& prefix, int cap) const override {
    if (text.isEmpty()) return std::nullopt;
    PartSearch out;
    QStringList any;
    for (int i = 0; i < groups.size(); ++i) {
      const QStringList* cols = partGroup(ix, groups[i]);
      if (!cols) return std::nullopt;
      const QString p = prefix + QStringLiteral("t%1").arg(i);
      any << QStringLiteral("%1 @> part_grams_sought(:%2)").arg(postgresPartGrams(*cols, alias), p);
      out.params << qMakePair(p, QVariant(text));
    }
    out.condition = u'(' + any.join(QStringLiteral(" OR ")) + u')';
    out.count = QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 AS %2 WHERE %3 LIMIT %4) AS c")
                    .arg(ix.table, alias, out.condition)
                    .arg(cap + 1);
    return out;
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
  QStringList appendOnly(const QString& table, const QString& message) const override {
    return {QStringLiteral("CREATE OR REPLACE FUNCTION tr_%1_append_only_fn() RETURNS trigger LANGUAGE plpgsql AS "
                           "$body$\nBEGIN\n  RAISE EXCEPTION '%2';\nEND\n$body$")
                .arg(table, message),
            QStringLiteral("DROP TRIGGER IF EXISTS tr_%1_append_only ON %1").arg(table),
            QStringLiteral("CREATE TRIGGER tr_%1_append_only BEFORE UPDATE OR DELETE ON %1 FOR EACH ROW "
                           "EXECUTE FUNCTION tr_%1_append_only_fn()")
                .arg(table),
            QStringLiteral("DROP TRIGGER IF EXISTS tr_%1_no_truncate ON %1").arg(table),
            QStringLiteral("CREATE TRIGGER tr_%1_no_truncate BEFORE TRUNCATE ON %1 FOR EACH STATEMENT "
                           "EXECUTE FUNCTION tr_%1_append_only_fn()")
                .arg(table),
            // The shop's own login keeps only reading and adding (a superuser passes by rights,
            // not by the triggers).
            QStringLiteral("REVOKE UPDATE, DELETE, TRUNCATE ON %1 FROM PUBLIC, CURRENT_USER").arg(table)};
  }
  std::optional<QDateTime> serverNow(Db& db) const override {
    return Db::toDateTime(db.scalar(QStringLiteral("SELECT LOCALTIMESTAMP")));
  }
  QString sha256Hex(const QString& e) const override {
    return QStringLiteral("encode(sha256(convert_to(%1, 'UTF8')), 'hex')").arg(e);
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
  // Roles are the server's, shared by its databases: one reader per database, and in each
  // schema of a shop its own function kelvo_read, which runs a query as that reader. Its
  // owner is the reader and it runs as its owner, so that the query cannot set another role
  // for itself (set_config of role is refused there), as it could under SET ROLE alone.
  QStringList readOnlyRole() const override {
    return {QStringLiteral(R"(DO $do$
DECLARE r text := %1;
BEGIN
  BEGIN
    BEGIN
      IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
        EXECUTE format('CREATE ROLE %I NOLOGIN', r);
      END IF;
    EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
    END;
    IF NOT pg_has_role(current_user, r, 'MEMBER') THEN
      EXECUTE format('GRANT %I TO %I', r, current_user);
    END IF;
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO %I', current_schema(), r);
    EXECUTE format('GRANT SELECT ON ALL TABLES IN SCHEMA %I TO %I', current_schema(), r);
    EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT SELECT ON TABLES TO %I', current_schema(), r);
    CREATE OR REPLACE FUNCTION kelvo_read(q text) RETURNS SETOF record LANGUAGE plpgsql SECURITY DEFINER
      AS $f$ BEGIN RETURN QUERY EXECUTE q; END $f$;
    REVOKE ALL ON FUNCTION kelvo_read(text) FROM PUBLIC;
    -- A new owner needs the right to create in the schema, for that moment only.
    EXECUTE format('GRANT CREATE ON SCHEMA %I TO %I', current_schema(), r);
    EXECUTE format('ALTER FUNCTION kelvo_read(text) OWNER TO %I', r);
    EXECUTE format('REVOKE CREATE ON SCHEMA %I FROM %I', current_schema(), r);
  EXCEPTION WHEN insufficient_privilege OR invalid_grant_operation THEN
    RAISE NOTICE 'no read-only role for the query analyser: %', SQLERRM;
  END;
END
$do$)")
                .arg(QString::fromLatin1(kReaderName))};
  }
  bool canRunReadOnly(Db& db) const override { return db.first(readerQuery()).has_value(); }
  void beginTyped(Db& db, bool readOnly, int timeoutMs) const override {
    db.exec(readOnly ? QStringLiteral("BEGIN READ ONLY") : QStringLiteral("BEGIN"));
    db.exec(QStringLiteral("SELECT set_config('statement_timeout', :t, true)"), {{"t", QString::number(timeoutMs)}});
    if (!readOnly) return;
    // Checked in the transaction that takes the role.
    if (!db.first(QStringLiteral("SELECT set_config('role', r.rolname, true) FROM (%1) AS r")
                      .arg(readerQuery())))
      throw DbError(kNoReader);
  }
  void endTyped(Db& db, bool commit) const override {
    if (commit) db.exec(QStringLiteral("COMMIT"));
    else db.execQuietly(QStringLiteral("ROLLBACK"));
    // Advisory locks taken for the session outlive the transaction; none of a person's
    // statement outlives its run.
    db.execQuietly(QStringLiteral("SELECT pg_advisory_unlock_all()"));
  }
  // The query runs in kelvo_read as `SELECT c1, ... FROM (statement) AS kelvo_q(c1, ...)`:
  // only a query can stand there. Its columns are read from the server first (parsed, not
  // run), as the call must name their types.
  void prepareTypedQuery(Db& db, QSqlQuery& q, const QString& statement,
                         QStringList& columns) const override {
    columns.clear();
    PGconn* conn = pgConnection(db);
    if (!conn) throw DbError(QStringLiteral("no PostgreSQL connection"));
    const QString inner = QStringLiteral("(\n%1\n) AS kelvo_q").arg(statement);
    PgResultPtr prepared(
        PQprepare(conn, "", ("SELECT * FROM " + inner).toUtf8().constData(), 0, nullptr), &PQclear);
    if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
      throw DbError(
          QString::fromUtf8(prepared ? PQresultErrorMessage(prepared.get()) : PQerrorMessage(conn))
              .trimmed(),
          statement);
    PgResultPtr described(PQdescribePrepared(conn, ""), &PQclear);
    if (!described || PQresultStatus(described.get()) != PGRES_COMMAND_OK)
      throw DbError(QString::fromUtf8(described ? PQresultErrorMessage(described.get())
                                                : PQerrorMessage(conn))
                        .trimmed(),
                    statement);
    const int n = PQnfields(described.get());
    if (n == 0) throw DbError(kOnlyAQuery, statement);
    QStringList oids, mods;
    for (int i = 0; i < n; ++i) {
      columns << QString::fromUtf8(PQfname(described.get(), i));
      oids << QString::number(PQftype(described.get(), i));
      mods << QString::number(PQfmod(described.get(), i));
    }
    // A column of a pseudo-type (void, record) comes as its text.
    QSqlQuery types = db.exec(
        QStringLiteral("SELECT format_type(u.o, u.m), t.typtype = 'p' "
                       "FROM unnest(CAST(:o AS oid[]), CAST(:m AS integer[])) "
                       "WITH ORDINALITY AS u(o, m, n) JOIN pg_type t ON t.oid = u.o ORDER BY u.n"),
        {{"o", u'{' + oids.join(u',') + u'}'}, {"m", u'{' + mods.join(u',') + u'}'}});
    QStringList selected, defined, aliases;
    while (types.next()) {
      const QString c = QStringLiteral("c%1").arg(aliases.size() + 1);
      const bool pseudo = types.value(1).toBool();
      aliases << c;
      selected << (pseudo ? QStringLiteral("CAST(%1 AS text)").arg(c) : c);
      defined << c + u' ' + (pseudo ? QStringLiteral("text") : types.value(0).toString());
    }
    types.finish();
    if (aliases.size() != n)
      throw DbError(QStringLiteral("cannot read the types of the columns"), statement);
    const QString run = QStringLiteral("SELECT %1 FROM (\n%2\n) AS kelvo_q(%3)")
                            .arg(selected.join(QStringLiteral(", ")), statement,
                                 aliases.join(QStringLiteral(", ")));
    if (!q.prepare(QStringLiteral("SELECT * FROM kelvo_read(:q) AS kelvo_r(%1)")
                       .arg(defined.join(QStringLiteral(", ")))))
      throw DbError(q.lastError().text(), statement);
    q.bindValue(QStringLiteral(":q"), run);
  }
  void copySession(Db& from, Db& to) const override {
    const QVariant path = from.scalar(QStringLiteral("SELECT current_setting('search_path')"));
    to.exec(QStringLiteral("SELECT set_config('search_path', :p, false)"), {{"p", path.toString()}});
  }
};

}  // namespace

QStringList partIndexWarmReads(const Dialect& d, const PartIndex& ix) {
  // The server keeps its own cache, warm across the program's starts.
  if (!dynamic_cast<const SqliteDialect*>(&d)) return {};
  // The text index's pages (each block read to its end: a long one spans pages), its term
  // lists, then the key table and the key indexes a search looks goods up by.
  QStringList out;
  for (const auto& g : ix.groups) {
    const QString ft = ix.name + u'_' + g.first;
    out << QStringLiteral("SELECT max(id), count(substr(block, -1)) FROM (SELECT id, block FROM %1_data "
                          "WHERE id > COALESCE(:after, -9223372036854775807) ORDER BY id LIMIT 256)")
               .arg(ft);
    out << QStringLiteral("SELECT max(segid), count(*) FROM (SELECT segid FROM %1_idx "
                          "WHERE segid > COALESCE(:after, -9223372036854775807) ORDER BY segid LIMIT 20000)")
               .arg(ft);
  }
  const QString keys = ix.name + QStringLiteral("_key");
  out << QStringLiteral("SELECT max(id), count(%1) FROM (SELECT id, %1 FROM %2 WHERE id > COALESCE(:after, -1) "
                        "ORDER BY id LIMIT 5000)")
             .arg(ix.key, keys);
  for (const QString& t : {keys, ix.table})
    out << QStringLiteral("SELECT max(%1), count(*) FROM (SELECT %1 FROM %2 WHERE %1 > COALESCE(:after, '') "
                          "ORDER BY %1 LIMIT 5000)")
               .arg(ix.key, t);
  return out;
}

namespace {
// The parts (nearly) every row of a PartIndex group holds, as a PostgreSQL array's text, from
// the index's statistics: once a session (empty when there are none yet).
QString frequentParts(Db& db, const QString& indexName) {
  // Kept with the connection's driver: a connection of its own (another schema) asks anew.
  QSqlDriver* driver = db.database().driver();
  const QByteArray key = QStringLiteral("kelvo_frequent_%1_%2").arg(db.generation()).arg(indexName).toUtf8();
  const QVariant kept = driver ? driver->property(key.constData()) : QVariant();
  if (kept.isValid()) return kept.toString();
  QString parts;
  try {
    parts = db.scalar(QStringLiteral("SELECT CAST(array_agg(f.elem) AS text) FROM pg_stats AS s, "
                                     "unnest(CAST(CAST(s.most_common_elems AS text) AS text[]), s.most_common_elem_freqs) "
                                     "AS f(elem, freq) WHERE s.schemaname = current_schema() AND s.tablename = :ix "
                                     "AND f.elem IS NOT NULL AND f.freq >= 0.5"),
                      {{"ix", indexName}})
                .toString();
  } catch (const DbError&) {
    // No statistics to read: every part is asked for.
  }
  if (driver) driver->setProperty(key.constData(), parts);
  return parts;
}

// SQLite: the trigrams of `text` as the trigram tables hold them, each once, and the parts of
// its runs of one digit; none when a letter may fold otherwise there.
QStringList sqliteTerms(const QString& text) {
  const QList<uint> letters = text.toUcs4();
  QList<char32_t> folded;
  for (uint c : letters) {
    const auto f = sqliteFolded(c);
    if (!f) return {};
    folded << *f;
  }
  QStringList out;
  for (int i = 0; i + 3 <= folded.size(); ++i) {
    const QString t = QString::fromUcs4(folded.constData() + i, 3);
    if (!out.contains(t)) out << t;
  }
  if (!out.isEmpty())
    for (const DigitRun& r : digitRuns(text)) out << sqliteRunTerm(r.digit, r.length);
  return out;
}

// SQLite: whether more than kFrequentTerm rows of a trigram table hold `term`, counted up to
// there once a session. Such a term's row list is long and rules out little (the same first
// digits of every barcode): the search reads the lists of the others only.
constexpr int kFrequentTerm = 20000;
bool frequentTerm(Db& db, const QString& table, const QString& term) {
  QSqlDriver* driver = db.database().driver();
  const QByteArray key = QStringLiteral("kelvo_terms_%1_%2").arg(db.generation()).arg(table).toUtf8();
  QVariantMap known = driver ? driver->property(key.constData()).toMap() : QVariantMap();
  const auto it = known.constFind(term);
  if (it != known.constEnd()) return it->toBool();
  bool frequent = false;
  try {
    frequent = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1_terms WHERE term = :t LIMIT %2)")
                             .arg(table)
                             .arg(kFrequentTerm + 1),
                         {{"t", term}})
                   .toInt() > kFrequentTerm;
  } catch (const DbError&) {
    return false;  // no term list to read: the term is asked for
  }
  known.insert(term, frequent);
  if (driver) driver->setProperty(key.constData(), known);
  return frequent;
}

std::optional<PartSearch> sqliteWithoutFrequentTerms(Db& db, const PartIndex& ix, const QStringList& groups,
                                                     const QString& text, const QString& prefix,
                                                     std::optional<PartSearch> out) {
  const QStringList trigrams = sqliteTerms(text);
  if (trigrams.size() < 2) return out;
  for (int i = 0; i < groups.size(); ++i) {
    const QString table = ix.name + u'_' + groups[i];
    QStringList kept;
    for (const QString& t : trigrams)
      if (!frequentTerm(db, table, t)) kept << t;
    // When every one is frequent, all of them rule out the most.
    if (kept.isEmpty() || kept.size() == trigrams.size()) continue;
    for (QString& t : kept) t = u'"' + QString(t).replace(u'"', QStringLiteral("\"\"")) + u'"';
    const QString q = prefix + QStringLiteral("q%1").arg(i);
    for (auto& [name, value] : out->params)
      if (name == q) value = kept.join(QStringLiteral(" AND "));
  }
  return out;
}

}  // namespace

std::optional<PartSearch> partSearchOn(Db& db, const PartIndex& ix, const QStringList& groups, const QString& alias,
                                       const QString& text, const QString& prefix, int cap) {
  std::optional<PartSearch> out = db.dialect().partSearch(ix, groups, alias, text, prefix, cap);
  if (out && dynamic_cast<const SqliteDialect*>(&db.dialect()))
    return sqliteWithoutFrequentTerms(db, ix, groups, text, prefix, std::move(out));
  if (!out || !dynamic_cast<const PostgresDialect*>(&db.dialect())) return out;
  for (int i = 0; i < groups.size(); ++i) {
    const QString frequent = frequentParts(db, QStringLiteral("ix_%1_%2").arg(ix.name, groups[i]));
    if (frequent.isEmpty()) continue;
    const QString p = prefix + QStringLiteral("t%1").arg(i), f = prefix + QStringLiteral("f%1").arg(i);
    const QString sought = QStringLiteral("part_grams_sought(:%1)").arg(p);
    // A row holding the rest may lack those (the search's own condition then rules it out);
    // when nothing is left, every part is asked for.
    const QString rest = QStringLiteral("COALESCE(NULLIF(ARRAY(SELECT g FROM unnest(part_grams_sought(:%1)) AS g "
                                        "WHERE g <> ALL (CAST(:%2 AS text[]))), '{}'), part_grams_sought(:%1))")
                             .arg(p, f);
    if (!out->condition.contains(sought)) continue;
    out->condition.replace(sought, rest);
    out->count.replace(sought, rest);
    out->params << qMakePair(f, QVariant(frequent));
  }
  return out;
}

RowSet Dialect::readAll(QSqlQuery& q) const {
  RowSet rows = RowSet::fromQuery(q);
  // A row that could not be read ends the rows early: not a shorter list.
  if (q.lastError().isValid()) throw DbError(q.lastError().text(), q.lastQuery());
  return rows;
}

std::unique_ptr<Dialect> makeDialect(int engine) {
  if (engine == static_cast<int>(Engine::PostgreSQL)) return std::make_unique<PostgresDialect>();
  return std::make_unique<SqliteDialect>();
}

}  // namespace kelvo
