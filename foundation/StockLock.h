#pragma once
#include <QString>

#include "foundation/Db.h"

namespace kelvo {

class Dialect;

// Everything that changes stock rows first locks the goods rows (spzl) of the goods it
// touches, in code order, inside its transaction. Two postings that share goods then run
// one after the other instead of losing an update or deadlocking, and a new stock row is
// never inserted by two of them at once. `bmQuery` selects the goods codes; on an engine
// whose write transaction already excludes other writers nothing is run.
void lockGoodsForStock(Db& db, const QString& bmQuery, const Params& params);
// The statement that takes those locks, for a caller that runs it inside a statement of its
// own; empty where nothing is to be locked.
QString goodsLockQuery(const Dialect& dialect, const QString& bmQuery);

// A change of a great many goods at once (a stocktake's review) locks the stock table against
// every other writer instead: one lock in place of a row lock per goods. It must be taken
// holding no goods lock; the others then wait for it as for a goods they share, and readers
// go on.
void lockAllStock(Db& db);

}  // namespace kelvo
