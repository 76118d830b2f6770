#pragma once
#include <QString>
#include <memory>

#include "foundation/RowSet.h"

namespace kelvo {

class Db;
class Prompt;
class Session;

inline const QString kAnalyserRefused = QStringLiteral("您没有使用查询分析器的权限");
inline const QString kNoReadOnlyRun = QStringLiteral(
    "数据库没有查询分析器的只读角色（须由能建立角色的登录名建立或升级数据库），不能“打开”；语句只能"
    "用“执行”运行");
inline const QString kOneStatementOnly = QStringLiteral("一次只能运行一条语句：语句中间不能有分号");

// Free SQL for the shop's administrator. Every run re-reads the user's right (cxfxq; a set
// without a row of flags does not have it), runs one statement on a connection of its own in
// its own transaction with a time limit: "打开" one query (SELECT or WITH ... SELECT) that can
// only read, whatever it calls (on a server as a role that may only read the shop's tables),
// "执行" after a confirmation that shows the statement.
class QueryAnalyser {
 public:
  QueryAnalyser(Session& session, Prompt& prompt);
  ~QueryAnalyser();

  // The selected text when there is one, else the whole text; trimmed, closing semicolons
  // taken off (empty: nothing to run).
  static QString statementOf(const QString& text, const QString& selection);
  // One statement: no semicolon left anywhere, not even in a literal or a comment. The server
  // driver sends a prepared text with whatever follows a semicolon, so nothing finer is
  // trusted.
  static bool isOneStatement(const QString& statement);

  // Whether the logged-in user may use the analyser; says so when not.
  bool allowed();
  // "打开": the rows of a query, at most rowLimit of them. False when refused or failed (the
  // error shown); the rows shown before stay then.
  bool open(const QString& text, const QString& selection = {});
  // "执行": a statement without rows; reports the rows it changed.
  bool execute(const QString& text, const QString& selection = {});

  const RowSet& rows() const { return rows_; }
  bool capped() const { return capped_; }
  // Under the grid: how many rows, and whether more were left out.
  QString note() const;
  void close();

  int rowLimit = 5000;
  int timeoutMs = 60000;
  qint64 resultBytesLimit = qint64(256) << 20;  // texts of the rows shown

 private:
  Db& connection();
  // Writes the run into the journal (操作日志).
  void journal(const QString& how, const QString& statement, const QString& outcome);
  bool run(const QString& statement, bool readOnly);

  Session& session_;
  Prompt& prompt_;
  std::unique_ptr<Db> db_;
  RowSet rows_;
  bool capped_ = false;
};

}  // namespace kelvo
