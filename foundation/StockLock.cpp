/*
 * Builds and runs the locks that serialise stock changes: goodsLockQuery wraps the caller's code
 * query in an ordered SELECT with the dialect's row-lock suffix, and lockAllStock runs the
 * dialect's table-lock statements instead.
 */
#include "foundation/StockLock.h"

#include "foundation/Dialect.h"

namespace kelvo {

QString goodsLockQuery(const Dialect& dialect, const QString& bmQuery) {
  const QString suffix = dialect.lockRowsSuffix();
  // An empty suffix means the engine needs no row lock, so the query is empty and
  // lockGoodsForStock runs nothing.
  if (suffix.isEmpty()) return {};
  return QStringLiteral("SELECT bm FROM spzl WHERE bm IN (%1) ORDER BY bm").arg(bmQuery) + suffix;
}

void lockGoodsForStock(Db& db, const QString& bmQuery, const Params& params) {
  const QString sql = goodsLockQuery(db.dialect(), bmQuery);
  if (!sql.isEmpty()) db.exec(sql, params);
}

void lockAllStock(Db& db) {
  for (const QString& sql : db.dialect().lockTableAgainstWriters(QStringLiteral("stock"))) db.exec(sql);
}

}  // namespace kelvo
