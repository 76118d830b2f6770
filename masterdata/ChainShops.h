#pragma once
// The head office's view of its shops' rows. Every sale, bill and stock row has its
// warehouse, warehouse codes are the chain's, and each warehouse belongs to one shop
// (ckzl.shop: the shop's code, "" for the head office's own): which shop a row belongs to is
// a join on the small warehouse table, and a shop's rows are those of its warehouses.
#include <QString>
#include <QStringList>

#include "foundation/Db.h"

namespace kelvo::chain {

// The value of the windows' "门店" box (QueryInput::values): a shop's code, kHeadOfficeRows,
// or empty for every row. Windows put it there only at the head office; a statement that
// finds it there shows the shop column (and sums per shop).
inline const QString kShopValue = QStringLiteral("shop");
inline const QString kShopCaption = QStringLiteral("门店");
// The head office's own rows, in the shop column and the box (no shop code can be this:
// codes are letters and digits).
inline const QString kHeadOfficeRows = QStringLiteral("总部");

// Whether this database shows its rows by shop: it is a chain's head office.
bool showsShops(Db& db);
// The head office's shops, by code; kHeadOfficeRows last when it has warehouses of its own.
QStringList shopChoices(Db& db);

// The statements' pieces, around a warehouse column the caller names (a fixed name):
// the join bringing the warehouse row under `alias`,
QString shopJoin(const QString& alias, const QString& warehouseColumn);
// the shop of the row after that join (kHeadOfficeRows for the head office's own),
QString shopOf(const QString& alias);
// or, without a join, the shop of one row looked up (for lists of rows, not for sums),
QString shopOfRow(const QString& warehouseColumn);
// and the rows of one shop (`shop` trimmed; empty: no condition, sql empty). The shop's
// warehouses are a set the row's warehouse is looked up in, so an index on the warehouse
// column (or the days) still selects the rows.
struct ShopCondition {
  QString sql;
  Params params;
};
ShopCondition shopCondition(const QString& warehouseColumn, const QString& shop);

// The shop a warehouse made now belongs to: this shop's code in a chain shop, "" elsewhere.
QString newWarehouseShop(Db& db);

}  // namespace kelvo::chain
