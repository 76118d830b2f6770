#pragma once
#include "bills/BillType.h"

namespace kelvo {

// "售价调整": new retail, member and wholesale prices.
const BillType& priceAdjustment();
// "促销调价": promotional prices for a period.
const BillType& promotion();

}  // namespace kelvo
