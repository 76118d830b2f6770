/*
 * Runs throwaway PostgreSQL servers for tests. The constructor takes the highest version under
 * /usr/lib/postgresql, then for each server runs initdb in its own folder of a fresh temporary
 * directory and starts the server on its own port. It stops at the first failure and records the
 * reason in why_. The servers listen only on a Unix socket in their data folder and have logical
 * replication enabled. start and stop reuse the saved options, createDatabase returns settings for
 * a new database, and run executes each program, through runuser as postgres when the tests run as
 * root.
 */
#include "support/PgClusters.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

namespace kelvo::test {

PgClusters::PgClusters(int count, const QString& extraOptions) {
  QDir lib(QStringLiteral("/usr/lib/postgresql"));
  QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // Numeric order puts "9" before "16", where text order would pick "9" as the highest.
  std::sort(versions.begin(), versions.end(),
            [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
  // Only the highest version is checked for initdb.
  if (versions.isEmpty() ||
      !QFile::exists(lib.filePath(versions.last() + QStringLiteral("/bin/initdb")))) {
    why_ = QStringLiteral(
        "PostgreSQL server programs (initdb, pg_ctl) not found under /usr/lib/postgresql");
    return;
  }
  bin_ = lib.filePath(versions.last() + QStringLiteral("/bin/"));
  root_user_ = ::getuid() == 0;
  QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/kelvo-chain-XXXXXX"));
  // The folder outlives tmp; the destructor decides whether to remove it.
  tmp.setAutoRemove(false);
  root_ = tmp.path();
  // The server refuses to run as root: the postgres account runs it then.
  if (root_user_) run({QStringLiteral("chown"), QStringLiteral("postgres"), root_}, false);
  // Ports are consecutive from a random start in 40000–59999, e.g. 51234, 51235 and 51236 for
  // three servers. They are not checked for being free.
  const int firstPort = 40000 + QRandomGenerator::global()->bounded(20000);
  for (int i = 0; i < count && ok(); ++i) {
    const QString dir = root_ + QStringLiteral("/s%1").arg(i);
    const int port = firstPort + i;
    // Trust authentication with superuser kelvo means connections need no password; --no-sync
    // skips flushing to disk.
    if (!run({bin_ + QStringLiteral("initdb"), QStringLiteral("-D"), dir, QStringLiteral("-A"),
              QStringLiteral("trust"), QStringLiteral("-U"), QStringLiteral("kelvo"),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
              QStringLiteral("--no-sync")},
             true)) {
      why_ = QStringLiteral("initdb failed for a test server");
      break;
    }
    // -k puts the socket in the data folder and an empty listen_addresses turns off TCP, which is
    // why createDatabase passes the folder as the host.
    const QString options =
        QStringLiteral(
            "-k %1 -p %2 -c listen_addresses= -c wal_level=logical -c fsync=off -c "
            "synchronous_commit=off "
            "-c full_page_writes=off -c shared_buffers=16MB -c max_connections=40 -c "
            "max_wal_senders=10 "
            "-c max_replication_slots=10 -c max_logical_replication_workers=6 -c "
            "max_worker_processes=12 "
            "-c wal_retrieve_retry_interval=200ms -c logging_collector=on -c log_directory=log "
            "-c log_filename=server.log")
            .arg(dir)
            .arg(port);
    dirs_ << dir;
    ports_ << port;
    options_ << (extraOptions.isEmpty() ? options : options + u' ' + extraOptions);
    if (!start(i)) {
      why_ = QStringLiteral("a test server did not start (see %1.log)").arg(dir);
      // The failed server is removed from dirs_, so the destructor does not try to stop it.
      dirs_.removeLast();
      break;
    }
  }
}

PgClusters::~PgClusters() {
  for (const QString& dir : dirs_)
    run({bin_ + QStringLiteral("pg_ctl"), QStringLiteral("-D"), dir, QStringLiteral("-m"),
         QStringLiteral("immediate"), QStringLiteral("stop")},
        true);
  // After a failure the folder stays, so the server logs can still be read.
  if (!root_.isEmpty() && why_.isEmpty()) QDir(root_).removeRecursively();
}

bool PgClusters::start(int i) {
  return run({bin_ + QStringLiteral("pg_ctl"), QStringLiteral("-D"), dirs_.at(i), QStringLiteral("-w"),
              QStringLiteral("-l"), dirs_.at(i) + QStringLiteral(".log"), QStringLiteral("-o"),
              options_.at(i), QStringLiteral("start")},
             true);
}

bool PgClusters::stop(int i) {
  return run({bin_ + QStringLiteral("pg_ctl"), QStringLiteral("-D"), dirs_.at(i), QStringLiteral("-m"),
              QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")},
             true);
}

bool PgClusters::run(const QStringList& command, bool asServerUser) {
  QStringList args = command;
  QString program = args.takeFirst();
  // As root, the command becomes "runuser -u postgres -- program args".
  if (asServerUser && root_user_) {
    args = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                       program} +
           args;
    program = QStringLiteral("runuser");
  }
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  // Gives up after 120 seconds and reports failure.
  if (!p.waitForFinished(120000)) return false;
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

ConnectionSettings PgClusters::createDatabase(int i, const QString& name) {
  ConnectionSettings s;
  s.engine = Engine::PostgreSQL;
  s.host = dirs_.at(i);
  s.port = ports_.at(i);
  s.user = QStringLiteral("kelvo");
  s.database = QStringLiteral("postgres");
  {
    auto admin = Db::open(s, QStringLiteral("cluster_admin_%1_%2").arg(i).arg(name));
    // The name is inserted unquoted, so it must be a plain identifier.
    admin->exec(QStringLiteral("CREATE DATABASE ") + name);
  }
  s.database = name;
  return s;
}

bool eventually(const std::function<bool()>& done, int boundMs, int everyMs) {
  QDeadlineTimer deadline(boundMs);
  while (!deadline.hasExpired()) {
    if (done()) return true;
    QThread::msleep(everyMs);
  }
  // One last check after the deadline means a condition met during the final sleep still counts.
  // With boundMs 1000 and everyMs 100 this gives about ten checks plus this one.
  return done();
}

}  // namespace kelvo::test
