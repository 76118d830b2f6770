#pragma once
#include "foundation/ui/QueryWindow.h"

namespace kelvo {

// "门店汇总" (analysis/ChainSummary.h): only at a chain's head office; elsewhere the reason is
// told and nullptr returned.
QueryWindow* newChainSummaryWindow(Session& session, Prompt& prompt);

}  // namespace kelvo
