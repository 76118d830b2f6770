#pragma once
// "门店汇总" at a chain's head office: per shop the paid sales of the days (open and closed
// tables together: before and after the shop's daily closing), their count and amount, and
// the stock value now at cost (the stored subtotals, as the stock reminder sums them). The
// head office's own warehouses are the row chain::kHeadOfficeRows. Columns shop, ds, shishou,
// kcje; the grid's footer sums them to the chain's total.
#include "foundation/Query.h"

namespace kelvo {

QueryDefinition chainSummary();

}  // namespace kelvo
