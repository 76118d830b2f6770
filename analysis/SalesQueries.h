#pragma once
// The statements of the sales stream and summaries, over the open sales (SaleMaster_temp,
// SaleDetail_temp) or the closed ones (SaleMaster, SaleDetail). Only paid sales (js 1)
// count; held and unfinished ones never do. Every typed value is bound.
#include <QString>
#include <optional>

#include "foundation/Query.h"

namespace kelvo {

class Db;
class Session;

enum class SalesData { Current, History };  // "当前" / "历史"

struct SalesTables {
  QString master;
  QString detail;
};
SalesTables salesTables(SalesData data);

// Values of the windows' own boxes, as QueryInput::values.
inline const QString kCashierValue = QStringLiteral("syyid");   // "收银员", trimmed
inline const QString kWarehouseValue = QStringLiteral("ckid");  // "仓库", trimmed
inline const QString kHistoryValue = QStringLiteral("history");  // true: "历史"

// One definition over either pair of tables: kHistoryValue of the input picks which.
QueryDefinition eitherData(QueryDefinition current, QueryDefinition history);

// Who the till's queries are restricted to: with seeme on, the logged-in cashier whatever
// the cashier box says; otherwise nobody (the box decides).
std::optional<QString> tillCashier(const Session& session);

// "销售流水查询": the headers, with cash = received - change.
QueryDefinition saleStreamHeads(SalesData data, std::optional<QString> forcedCashier = std::nullopt);
// The lines of one sale from the detail table of the same data type as its header. The till
// shows 原价/实际售价 (spsj, sjsj); the back office 售价 and the margin lrl.
RowSet saleStreamLines(Db& db, SalesData data, const QString& dh);

// "收银汇总查询": sums per cashier.
QueryDefinition cashierSummary(SalesData data, std::optional<QString> forcedCashier = std::nullopt);

// "商品销售汇总": sums per goods item, with cost, profit and margin.
QueryDefinition goodsSummary(SalesData data);
// The till's copy: a cashier in place of the warehouse, its own conditions.
QueryDefinition tillGoodsSummary(std::optional<QString> forcedCashier);

// "商品销售明细": every sold line.
inline const QString kSpecialOnly = QStringLiteral("只显示商品资料中为特价的");
QueryDefinition goodsSaleDetail(SalesData data);

}  // namespace kelvo
