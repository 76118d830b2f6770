#pragma once
#include <QStringList>

namespace kelvo {

class Db;
class Dialect;
struct PartIndex;

// Brings the pages a program's first searches read (the goods picker's text index, the goods'
// key index) into the file cache through the program's own connection, a piece at a time so
// that the windows stay responsive meanwhile: after a cold start the first search then waits
// for no disk. Nothing where a server keeps its own cache.
class WarmUp {
public:
  // Each read, with :after the key it read up to (null at first), reads a piece of rows
  // after it in key order and gives the last key read (null when none were left) and a count.
  static QStringList reads(const Dialect& dialect);
  // Runs every piece now; the number of pieces run.
  static int runAll(Db& db);
  // Runs the pieces one at a time from the event loop (none without one), until they are
  // done or the connection ends.
  static void startBetweenEvents(Db& db);
};

// The connection `db` ends: a warm-up running on it stops.
void stopWarmUp(const Db* db);

// The engine's reads bringing in `index` and the key index of its table (Dialect.cpp).
QStringList partIndexWarmReads(const Dialect& dialect, const PartIndex& index);

}  // namespace kelvo
