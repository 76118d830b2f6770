#pragma once
#include "bills/BillType.h"
#include "foundation/Query.h"

namespace kelvo {

// "自用管理": goods consumed by the shop itself.
const BillType& selfUse();
// "报废管理": goods written off.
const BillType& scrap();

// Posting effects (inside the posting transaction): totals at cost and retail, the
// warehouse loses the quantities (missing rows negative at the line's cost), values of the
// goods recomputed in every warehouse, movement rows with `remark` at the creation time.
void postSelfUseOrScrap(Db& db, const BillHeader& bill, const QString& remark);

// "自用报废查询": posted lines summed per goods, of the kind in the value "identify" ("zy"
// or "bf"; anything else reads as "zy"), created within the days.
QueryDefinition selfUseScrapQuery();

}  // namespace kelvo
