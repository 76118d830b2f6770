#include "masterdata/ChainShops.h"

#include "masterdata/ChainRole.h"

namespace kelvo::chain {

bool showsShops(Db& db) { return role(db) == u"head"; }

QStringList shopChoices(Db& db) {
  QStringList out;
  QSqlQuery q = db.exec(QStringLiteral("SELECT paraname FROM syspara WHERE paraname LIKE :p ORDER BY paraname"),
                        {{"p", kShopPara + QStringLiteral(".%")}});
  while (q.next()) out << q.value(0).toString().mid(kShopPara.size() + 1).toUpper();
  out.sort();
  if (db.first(QStringLiteral("SELECT 1 FROM ckzl WHERE shop = '' LIMIT 1"))) out << kHeadOfficeRows;
  return out;
}

QString shopJoin(const QString& alias, const QString& warehouseColumn) {
  return QStringLiteral(" LEFT OUTER JOIN ckzl %1 ON %1.ckid = %2").arg(alias, warehouseColumn);
}

QString shopOf(const QString& alias) {
  // Rows of a warehouse not (or no longer) in the list are the head office's, as below.
  // Plain text, not text without case: grouping and sorting by it then compare bytes (a
  // third of a chain's goods summary went into comparing it without case on PostgreSQL).
  return QStringLiteral("CAST(COALESCE(NULLIF(%1.shop, ''), '%2') AS TEXT)").arg(alias, kHeadOfficeRows);
}

QString shopOfRow(const QString& warehouseColumn) {
  return QStringLiteral(
             "CAST(COALESCE((SELECT NULLIF(shop_r.shop, '') FROM ckzl shop_r WHERE shop_r.ckid = %1), '%2') AS TEXT)")
      .arg(warehouseColumn, kHeadOfficeRows);
}

ShopCondition shopCondition(const QString& warehouseColumn, const QString& shop) {
  const QString code = shop.trimmed();
  if (code.isEmpty()) return {};
  if (code == kHeadOfficeRows)
    return {QStringLiteral("NOT EXISTS (SELECT 1 FROM ckzl shop_w WHERE shop_w.ckid = %1 AND shop_w.shop <> '')")
                .arg(warehouseColumn),
            {}};
  return {QStringLiteral("%1 IN (SELECT shop_w.ckid FROM ckzl shop_w WHERE shop_w.shop = :chainshop)").arg(warehouseColumn),
          {{QStringLiteral("chainshop"), code}}};
}

QString newWarehouseShop(Db& db) {
  const QString code = shopCode(db);
  // An empty text, not a null one: the column takes no NULL.
  return code.isEmpty() ? QStringLiteral("") : code;
}

}  // namespace kelvo::chain
