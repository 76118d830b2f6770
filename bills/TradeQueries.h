#pragma once
// Read-only queries over posted purchase, wholesale and transfer bills and over the goods
// movement log. Receipts and returns (shipments and returns) are read together: returns carry
// negative quantities and amounts and so reduce the sums. Every typed value is bound.
//
// At a chain's head office (`byShop`) the bills' rows carry their shop (column "shop", the
// summaries per shop and goods) and the value chain::kShopValue selects one shop.
#include "foundation/Query.h"

namespace kelvo {

// "进货汇总": per goods, quantity and amount purchased within the days.
QueryDefinition purchaseSummary(bool byShop = false);
// "采购进出库流水": every line of the posted purchase bills; "供应商号" is the goods' current vendor.
QueryDefinition purchaseStream(bool byShop = false);
// "批发汇总": per goods (bundles under their own code), quantity and wholesale amount.
QueryDefinition wholesaleSummary(bool byShop = false);
// "批发进出库流水": every line of the posted wholesale bills; "客户编号" is the bill's client.
QueryDefinition wholesaleStream(bool byShop = false);

// "商品进出记录": the movement rows of one goods, in time order. Values: kMoveKey ("tm" for
// the barcode, anything else the code), kMoveContent (the key's value, untrimmed, required)
// and kMoveRetail (false: rows of retail sales left out). At the head office (`byShop`) the
// rows carry the shop of their bill's warehouse (movementWarehouse below).
inline const QString kMoveKey = QStringLiteral("key");
inline const QString kMoveContent = QStringLiteral("content");
inline const QString kMoveRetail = QStringLiteral("retail");
inline const QString kRetailRemark = QStringLiteral("零售");
inline const QString kEnterContent = QStringLiteral("请输入内容");
QueryDefinition movementLog(bool byShop = false);
// The warehouse a movement row of `alias` (spjcjl) moved stock in: the log keeps only the
// number of what moved it, a sale or a bill, so the warehouse is that sale's or bill's; for a
// sale still open at its shop (the head office holds only closed sales) the warehouse of the
// till's latest shift, the till's machine number being part of the sale number. NULL when
// none is found (the head office's rows then).
QString movementWarehouse(const QString& alias);

// "商品调拨查询": lines of posted transfers by posting time. Values kOutWarehouse and
// kInWarehouse (empty: any).
inline const QString kOutWarehouse = QStringLiteral("dcckid");
inline const QString kInWarehouse = QStringLiteral("djckid");
QueryDefinition transferQuery(bool byShop = false);

}  // namespace kelvo
