#pragma once
#include "foundation/Report.h"

namespace kelvo::report {

// Data made up from the fields a template names, so that a layout shows something before
// there is real data.
ReportData sampleData(const Template& t, int rows = 8);

}  // namespace kelvo::report
