#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "foundation/Db.h"

namespace kelvo::test {

// Small throwaway PostgreSQL servers with wal_level = logical, each on a socket in a temporary
// folder of its own (no TCP port), for tests of replication between servers. Durability is
// off and memory small: they only live for a test suite.
class PgClusters {
 public:
  // Starts `count` servers; ok() is false (with why()) when the server programs are missing
  // or a server does not start. `extraOptions` ("-c name=value ...") go to every server.
  explicit PgClusters(int count, const QString& extraOptions = QString());
  ~PgClusters();
  PgClusters(const PgClusters&) = delete;
  PgClusters& operator=(const PgClusters&) = delete;

  bool ok() const { return why_.isEmpty(); }
  const QString& why() const { return why_; }
  // A new empty database on server i (citext and pg_trgm ready), as the superuser "kelvo".
  ConnectionSettings createDatabase(int i, const QString& name);
  // Server i shut down (its clients cut off) and started again with its settings.
  bool stop(int i);
  bool start(int i);

 private:
  bool run(const QStringList& command, bool asServerUser);
  QString bin_;
  QString root_;
  QStringList dirs_;
  QList<int> ports_;
  QStringList options_;
  bool root_user_ = false;
  QString why_;
};

// Waits until `done` holds, asking every `everyMs`, up to `boundMs` (a bound for a stuck
// replication, not a measured time); whether it held.
bool eventually(const std::function<bool()>& done, int boundMs = 60000, int everyMs = 100);

}  // namespace kelvo::test
