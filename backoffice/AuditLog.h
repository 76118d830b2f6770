#pragma once
// "操作日志": the journal by period, user, machine, action and object; the overrides of each
// cashier over a period; the check of every machine's chain.
#include "foundation/Query.h"

namespace kelvo::auditlog {

QueryDefinition journal();
// Per cashier over the period: returns, voids, drawer openings, discounts and every override.
QueryDefinition overrideSummary();

}  // namespace kelvo::auditlog
