#pragma once
#include <QString>
#include <functional>

#include "foundation/Db.h"

namespace kelvo {
class Clock;
}

namespace kelvo::backup {

using Progress = std::function<void(const QString&)>;

// The name a backup is written to: the chosen name with ".bak" appended once.
QString backupFileName(const QString& chosen);

// Writes a full copy of the database behind `db` to `target`. SQLite: an online copy of the
// last committed state (other programs keep working). PostgreSQL: pg_dump in its custom
// format, run on this machine. The copy is written under a temporary name in the target's
// folder and renamed over `target` only when complete, readable by its owner only; a failure
// leaves an existing `target` as it was. Throws DbError saying why.
void backUp(Db& db, const QString& target, const Progress& progress = {});

// Whether the database is an embedded file (restored here) or a server's (restored with
// pg_restore).
bool isEmbedded(const Db& db);

// The pg_dump / pg_restore program of this machine (empty when none is installed).
QString postgresTool(const QString& name);

// The points of a restore after which `live` may be left by a process that ends there.
enum class RestoreStep {
  CopyReady,     // the checked copy is on the disk beside `live`
  LiveLocked,    // no other connection, none can start, the old database has no -wal
  OldKept,       // the old database also has its dated name
  Replaced,      // the copy has the name `live`
  FolderSynced,  // the new names are on the disk
};
using RestoreStepHook = std::function<void(RestoreStep)>;

// Replaces the embedded database `live` with the backup `file`:
// - the backup is copied beside `live`, checked (integrity, a database of this system, not
//   newer than the program) and an older one upgraded, all on the copy;
// - refused while any other connection has `live` open;
// - the replaced database is kept beside it as `<live>.<yyyyMMdd-HHmmss>` (returned).
// `live` always names a whole database, the old or the new: the old one gets its dated name
// as a second name first, then one rename puts the copy over `live`.
// Throws DbError saying why; `live` is unchanged then. `afterStep` hears each step done.
QString restoreSqlite(const QString& live, const QString& file, const Clock& clock,
                      const Progress& progress = {}, const RestoreStepHook& afterStep = {});

}  // namespace kelvo::backup
