#pragma once
#include <QString>

#include "foundation/Db.h"

namespace kelvo {

// Everything that changes stock rows first locks the goods rows (spzl) of the goods it
// touches, in code order, inside its transaction. Two postings that share goods then run
// one after the other instead of losing an update or deadlocking, and a new stock row is
// never inserted by two of them at once. `bmQuery` selects the goods codes; on an engine
// whose write transaction already excludes other writers nothing is run.
void lockGoodsForStock(Db& db, const QString& bmQuery, const Params& params);

}  // namespace kelvo
