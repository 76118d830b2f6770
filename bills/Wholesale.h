#pragma once
#include "bills/BillType.h"

namespace kelvo {

// "批发出货": goods shipped to a client at wholesale prices.
const BillType& wholesaleShipment();
// "批发退货": goods taken back from a client, negative quantities.
const BillType& wholesaleReturn();

}  // namespace kelvo
