#include "foundation/StockLock.h"

#include "foundation/Dialect.h"

namespace kelvo {

void lockGoodsForStock(Db& db, const QString& bmQuery, const Params& params) {
  const QString suffix = db.dialect().lockRowsSuffix();
  if (suffix.isEmpty()) return;
  db.exec(QStringLiteral("SELECT bm FROM spzl WHERE bm IN (%1) ORDER BY bm").arg(bmQuery) + suffix, params);
}

void lockAllStock(Db& db) {
  for (const QString& sql : db.dialect().lockTableAgainstWriters(QStringLiteral("stock"))) db.exec(sql);
}

}  // namespace kelvo
