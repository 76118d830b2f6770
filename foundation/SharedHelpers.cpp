/*
 * Schema helpers that splice only identifiers passing a strict pattern into DDL. There are also
 * two small lookups, one over goods rows and one over warehouse ids.
 */
#include "foundation/SharedHelpers.h"

#include <QRegularExpression>
#include <stdexcept>

#include "foundation/Db.h"
#include "foundation/Dialect.h"

namespace kelvo {

bool isPlainIdentifier(const QString& name) {
  // The name is ASCII only and 1 to 63 characters long in all. "kc_1" passes, while "1kc", "a-b"
  // and an empty name fail.
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
  return re.match(name).hasMatch();
}

bool AddColumnIfMissing(Db& db, const QString& column, const QString& table, const QString& alterStatement,
                        const QString& note, const std::function<void(const QString&)>& log) {
  // Names are checked before the database is touched. Only column and table are checked;
  // alterStatement is run exactly as given.
  if (!isPlainIdentifier(column) || !isPlainIdentifier(table))
    throw std::invalid_argument("AddColumnIfMissing: not a plain identifier");
  // The catalogue answers without a failing statement, which would spoil an open
  // transaction on PostgreSQL.
  if (db.dialect().columnExists(db, table, column)) return false;
  db.exec(alterStatement);
  if (log) log(QStringLiteral("在") + table + QStringLiteral("增加") + column + QStringLiteral("列,") + note);
  return true;
}

void DropTableQuietly(Db& db, const QString& table) {
  // A name that fails the check returns without running anything, so no DROP statement is ever
  // built from it.
  if (!isPlainIdentifier(table)) return;
  db.execQuietly(QStringLiteral("DROP TABLE IF EXISTS ") + table);
}

int locateGoodsRow(const RowSet& rows, const QString& bm, const QString& tm) {
  const QString wantTm = tm.trimmed();
  // A non-empty trimmed barcode wins, and the code is consulted only when the barcode is blank.
  // Matching ignores case, and a rows set without the chosen column gives -1.
  const QString field = wantTm.isEmpty() ? QStringLiteral("bm") : QStringLiteral("tm");
  const QString want = wantTm.isEmpty() ? bm.trimmed() : wantTm;
  const int col = rows.columnIndex(field);
  if (col < 0) return -1;
  for (int r = 0; r < rows.rowCount(); ++r)
    if (rows.value(r, col).toString().compare(want, Qt::CaseInsensitive) == 0) return r;
  return -1;
}

QStringList warehouseCodes(Db& db) {
  QStringList out;
  // The ids come back in the order of the statement's ORDER BY, read as text.
  auto q = db.exec(QStringLiteral("SELECT ckid FROM ckzl ORDER BY ckid"));
  while (q.next()) out << q.value(0).toString();
  return out;
}

}  // namespace kelvo
