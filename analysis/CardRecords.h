#pragma once
// What member cards ("优惠卡") were used for: three reports over the closed sales only (what
// the daily closing has moved). The log of points converted: members/ConversionLog.h.
#include "foundation/Query.h"

namespace kelvo {

// The card condition of the detail and summary reports: always applied, compared with "=",
// the value bound (an empty value matches cards whose field is empty).
SearchBar cardCondition();

QueryDefinition cardSpendingDetail();   // "优惠卡消费明细查询"
QueryDefinition cardSpendingSummary();  // "优惠卡消费汇总"
QueryDefinition cardSpendingRanking();  // "优惠卡消费排行"

}  // namespace kelvo
