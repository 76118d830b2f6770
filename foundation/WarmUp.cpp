/*
 * Runs the dialect's warm-up reads a piece at a time and keeps each connection's place in a static
 * table keyed by its address. runAll loops over step directly. startBetweenEvents stores a
 * Progress and schedules next through zero-delay timers, so each piece runs after pending events,
 * and next schedules the following piece only while pieces remain. stopWarmUp removes the entry,
 * and next returns at once when its connection is no longer in the table, so a timer already
 * scheduled for an ended connection does nothing.
 */
#include "foundation/WarmUp.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QHash>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>

#include "foundation/Db.h"
#include "foundation/Log.h"
#include "foundation/schema/Schema.h"

namespace kelvo {

namespace {

// Where a warm-up stands on one connection.
struct Progress {
  QStringList reads;
  int read = 0;
  QVariant after;
};

QHash<const Db*, Progress>& running() {
  static QHash<const Db*, Progress> r;
  return r;
}

// One piece; false when every read is done.
bool step(Db& db, Progress& p) {
  // Each read is repeated with the last key as :after until it yields a null key; then the next
  // read starts again from null. For example, two reads of three pieces each give six true
  // returns, then false.
  while (p.read < p.reads.size()) {
    const std::optional<QSqlRecord> row = db.first(p.reads[p.read], {{"after", p.after}});
    const QVariant last = row ? row->value(0) : QVariant();
    if (!last.isNull()) {
      p.after = last;
      return true;
    }
    ++p.read;
    p.after = QVariant();
  }
  return false;
}

void next(Db* db) {
  auto it = running().find(db);
  if (it == running().end()) return;
  bool more = false;
  try {
    more = step(*db, *it);
  } catch (const DbError&) {
    // Only a cache warmed less: the search reads what it needs itself.
  }
  if (!more) {
    running().erase(it);
    return;
  }
  QTimer::singleShot(0, QCoreApplication::instance(), [db] { next(db); });
}

}  // namespace

QStringList WarmUp::reads(const Dialect& dialect) { return partIndexWarmReads(dialect, schema::goodsTextIndex()); }

int WarmUp::runAll(Db& db) {
  Progress p{reads(db.dialect()), 0, {}};
  int pieces = 0;
  while (step(db, p)) ++pieces;
  return pieces;
}

void WarmUp::startBetweenEvents(Db& db) {
  // Without an application or an event dispatcher in this thread no timer would fire, so nothing
  // is started.
  if (!QCoreApplication::instance() || !QThread::currentThread()->eventDispatcher()) return;
  const QStringList r = reads(db.dialect());
  if (r.isEmpty()) return;
  // insert replaces any Progress already stored for this connection, so the warm-up starts again
  // from the first read.
  running().insert(&db, Progress{r, 0, {}});
  Db* p = &db;
  QTimer::singleShot(0, QCoreApplication::instance(), [p] { next(p); });
}

void stopWarmUp(const Db* db) { running().remove(db); }

}  // namespace kelvo
