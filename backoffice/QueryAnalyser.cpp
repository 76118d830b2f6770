/*
 * Runs one SQL statement typed by a user who holds the cxfxq right, on a connection of its own
 * opened lazily and kept until close(). open() and execute() reduce the text with statementOf,
 * refuse anything with a semicolon left, check the right, and hand the statement to run(). run()
 * opens a typed transaction through the server's Dialect and reads rows into rows_ within a row
 * and byte limit, or executes and commits. Every attempt that reaches run() is journaled with its
 * outcome.
 */
#include "backoffice/QueryAnalyser.h"

#include <QSqlError>
#include <QSqlRecord>
#include <atomic>

#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/Log.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "users/Permissions.h"

namespace kelvo {
namespace {
// Gives each analyser's connection a distinct name (cxfxq0, cxfxq1, ...) across threads.
std::atomic<int> serial{0};

// Counts only text: a QString as two bytes per QChar and a byte array by its length; numbers and
// dates count 0 toward resultBytesLimit.
qint64 textBytes(const QVariant& v) {
  if (v.typeId() == QMetaType::QString) return v.toString().size() * qint64(sizeof(QChar));
  if (v.typeId() == QMetaType::QByteArray) return v.toByteArray().size();
  return 0;
}
}

QueryAnalyser::QueryAnalyser(Session& session, Prompt& prompt) : session_(session), prompt_(prompt) {}

QueryAnalyser::~QueryAnalyser() = default;

// "select 1 ;;  " becomes "select 1", so a statement that only ends in semicolons passes
// isOneStatement.
QString QueryAnalyser::statementOf(const QString& text, const QString& selection) {
  // A selection from a text edit separates lines with U+2029.
  QString s = selection.trimmed().isEmpty() ? text : selection;
  s.replace(QChar(0x2029), u'\n');
  s = s.trimmed();
  while (s.endsWith(u';')) {
    s.chop(1);
    s = s.trimmed();
  }
  return s;
}

bool QueryAnalyser::isOneStatement(const QString& statement) { return !statement.contains(u';'); }

bool QueryAnalyser::allowed() {
  // Read from the database on every call, so a right taken away counts at once.
  const Access access = Access::backOffice(session_.db(), session_.CurrentUserId);
  if (access.allows(QStringLiteral("cxfxq"))) return true;
  prompt_.inform(kAnalyserRefused);
  return false;
}

Db& QueryAnalyser::connection() {
  // Opened on first use and reused until close() drops it.
  if (db_) return *db_;
  Db& main = session_.db();
  auto db = Db::open(main.settings(), QStringLiteral("cxfxq%1").arg(serial++));
  // The same tables as the working connection (a server may keep them in another schema).
  main.dialect().copySession(main, *db);
  db_ = std::move(db);
  return *db_;
}

bool QueryAnalyser::run(const QString& statement, bool readOnly) {
  Db& db = connection();
  const Dialect& d = db.dialect();
  if (readOnly && !d.canRunReadOnly(db)) {
    prompt_.inform(kNoReadOnlyRun);
    return false;
  }
  // Begun before the try; every way out ends it exactly once, committing only after a write
  // statement succeeded.
  d.beginTyped(db, readOnly, timeoutMs);
  bool committed = false;
  try {
    QSqlQuery q(db.database());
    q.setForwardOnly(true);
    // Prepared: both drivers refuse a text of more than one statement.
    QStringList columns;
    if (readOnly)
      d.prepareTypedQuery(db, q, statement, columns);
    else if (!q.prepare(statement))
      throw DbError(q.lastError().text(), statement);
    if (!q.exec()) throw DbError(q.lastError().text(), statement);
    if (readOnly) {
      if (columns.isEmpty()) {
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) columns << r.fieldName(i);
      }
      QList<QVariantList> rows;
      bool more = false;
      qint64 bytes = 0;
      while (q.next()) {
        // One row past the limit is fetched only to learn that there are more: with rowLimit 5000,
        // the 5001st row sets `more` and is not kept.
        if (rows.size() >= rowLimit) {
          more = true;
          break;
        }
        QVariantList row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
          row << q.value(i);
          bytes += textBytes(row.last());
        }
        // Checked after each row; passing the limit fails the whole run, and the rows shown before
        // stay in rows_.
        if (bytes > resultBytesLimit)
          throw DbError(
              QStringLiteral("查询结果超过 %1 MB，请缩小查询的范围").arg(resultBytesLimit >> 20),
              statement);
        rows << row;
      }
      // Catches an error that ended the fetch loop early, which q.next() returns as false.
      if (q.lastError().isValid()) throw DbError(q.lastError().text(), statement);
      q.finish();
      rows_ = RowSet(columns, rows);
      capped_ = more;
      d.endTyped(db, false);
    } else {
      // -1 for a statement that returns rows, which makes the message below leave out a count.
      const int affected = q.isSelect() ? -1 : q.numRowsAffected();
      q.finish();
      d.endTyped(db, true);
      // Set so that a failure after the commit does not end the transaction a second time in the
      // catch.
      committed = true;
      qCInfo(logDb).noquote() << "query analyser: user" << session_.CurrentUserId << "executed a statement,"
                              << affected << "rows";
      prompt_.inform(affected >= 0 ? QStringLiteral("执行成功，影响 %1 行").arg(affected)
                                   : QStringLiteral("执行成功"));
    }
    return true;
  } catch (const DbError& e) {
    if (!committed) d.endTyped(db, false);
    prompt_.dbError(e.text());
    return false;
  }
}

bool QueryAnalyser::open(const QString& text, const QString& selection) {
  const QString statement = statementOf(text, selection);
  // Returns false without a journal entry, for an empty statement silently and for a refused user
  // after allowed()'s message.
  if (statement.isEmpty() || !allowed()) return false;
  if (!isOneStatement(statement)) {
    prompt_.inform(kOneStatementOnly);
    return false;
  }
  bool done = false;
  try {
    // run() handles its own DbError; this catch takes what connection() or beginTyped throws
    // outside run's try.
    done = run(statement, true);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
  journal(QStringLiteral("打开"), statement, done ? note() : QStringLiteral("失败"));
  return done;
}

bool QueryAnalyser::execute(const QString& text, const QString& selection) {
  const QString statement = statementOf(text, selection);
  if (statement.isEmpty() || !allowed()) return false;
  if (!isOneStatement(statement)) {
    prompt_.inform(kOneStatementOnly);
    return false;
  }
  if (!prompt_.confirm(QStringLiteral("确定要执行下面的语句吗？\n\n%1").arg(statement))) return false;
  // The right may have been taken away while the question was open.
  if (!allowed()) return false;
  bool done = false;
  try {
    done = run(statement, false);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
  journal(QStringLiteral("执行"), statement, done ? QStringLiteral("成功") : QStringLiteral("失败"));
  return done;
}

void QueryAnalyser::journal(const QString& how, const QString& statement, const QString& outcome) {
  // Every statement run, read or write, with what came of it; a very long text is kept in part.
  constexpr int kKept = 8000;
  try {
    audit::record(session_, session_.db(),
                  {audit::action::QueryRun, how, {},
                   statement.size() > kKept ? statement.left(kKept) + QStringLiteral("…") : statement, outcome});
  } catch (const DbError& e) {
    // A journal failure is shown but leaves the run's result as it was.
    prompt_.dbError(e.text());
  }
}

QString QueryAnalyser::note() const {
  if (!rows_.isOpen()) return {};
  if (capped_) return QStringLiteral("只显示前 %1 行，还有更多行未显示").arg(rowLimit);
  return QStringLiteral("共 %1 行").arg(rows_.rowCount());
}

void QueryAnalyser::close() {
  rows_.close();
  capped_ = false;
  // Dropping the connection makes the next run open a fresh one with a new serial name.
  db_.reset();
}

}  // namespace kelvo
