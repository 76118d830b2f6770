#pragma once
// What member cards ("优惠卡") were used for: the log of points converted to stored value,
// and three reports over the closed sales only (what the daily closing has moved).
#include "foundation/Query.h"

namespace kelvo {

// "积分转金额记录查询": every conversion, the log's own card number shown as vipid.
QueryDefinition conversionLog();

// The card condition of the detail and summary reports: always applied, compared with "=",
// the value bound (an empty value matches cards whose field is empty).
SearchBar cardCondition();

QueryDefinition cardSpendingDetail();   // "优惠卡消费明细查询"
QueryDefinition cardSpendingSummary();  // "优惠卡消费汇总"
QueryDefinition cardSpendingRanking();  // "优惠卡消费排行"

}  // namespace kelvo
