#pragma once
// Front-desk sales grouped further: totals per salesperson, warehouse, category or buyer with
// the goods of one group, totals per sale date, and sales per hour of the day. Only paid
// sales (js 1) count; the data type (kHistoryValue) picks the open or the closed tables.
#include <QList>

#include "analysis/SalesQueries.h"
#include "foundation/Money.h"

namespace kelvo {

class Db;

// "按营业员" ... "按采购"; "按门店" only at a chain's head office (masterdata/ChainShops.h).
enum class SalesGroup { Salesperson, Warehouse, Category, Buyer, Shop };
const QStringList& salesGroupCaptions();

inline const QString kGroupKindValue = QStringLiteral("lx");  // int of SalesGroup
inline const QString kGroupIdValue = QStringLiteral("id");    // the group's key, untrimmed

// "前台销售分组报表": id, name, sumsl, sumjj, sumsjxj, sumlr, lrl (a fraction; an empty sales
// amount divides by 0.01).
QueryDefinition salesGroups();
// "销售分组明细": the goods of the group kGroupIdValue, per goods and warehouse. An empty
// key is the group of lines without one (no salesperson, no buyer).
QueryDefinition salesGroupDetail();
// "前台销售日报表": the payment amounts summed per sale date; kWarehouseValue (trimmed,
// empty: all warehouses). At the head office (chain::kShopValue given) per date and shop.
QueryDefinition salesDailyReport();

// "前台时段销售图": per hour with sales, how many and for how much.
struct HourSales {
  int hour = 0;
  int count = 0;
  Money amount;
};
// `branch` a warehouse code (trimmed, empty: all), `shop` a shop of the head office (empty:
// all). Throws DbError.
QList<HourSales> hourlySales(Db& db, SalesData data, const DateRange& range, const QString& branch,
                             const QString& shop = {});

}  // namespace kelvo
