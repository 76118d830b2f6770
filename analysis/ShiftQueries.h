#pragma once
// "班次查询" and the summary of handover differences by cashier.
#include "foundation/Query.h"

namespace kelvo::shiftquery {

// Shifts opened in the days: open ones first, then the latest; the sum of each one's
// differences (diff), its status text. Search by till, cashier or shift number.
QueryDefinition shifts();
// Closed shifts opened in the days, per cashier: shifts, how many came out short and by how
// much in all, how much over. The cashiers most short first.
QueryDefinition cashierSummary();

}  // namespace kelvo::shiftquery
