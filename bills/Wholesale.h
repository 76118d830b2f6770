#pragma once
#include "bills/BillType.h"

namespace kelvo {

class Db;

// "批发出货": goods shipped to a client at wholesale prices.
const BillType& wholesaleShipment();
// "批发退货": goods taken back from a client, negative quantities.
const BillType& wholesaleReturn();

// Posting effects (inside the posting transaction): the bill's goods lines and the
// components of its bundle lines, summed per goods, leave the bill's warehouse (a return's
// negative quantities enter it); missing rows are created at the line's cost; stock values
// of every goods moved recomputed; cost total and sales total; movement log.
void postWholesaleShipment(Db& db, const BillHeader& bill);
void postWholesaleReturn(Db& db, const BillHeader& bill);

}  // namespace kelvo
