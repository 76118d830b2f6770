#include "backoffice/Backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDriver>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/SharedFolder.h"
#include "foundation/schema/Schema.h"

namespace kelvo::backup {
namespace {

void say(const Progress& progress, const QString& text) {
  if (progress) progress(text);
}

// The data reaches the disk before the name points at it: a power cut leaves the old file.
void syncFile(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void replace(const QString& from, const QString& to) {
  syncFile(from);
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
    throw DbError(QStringLiteral("不能写入 %1: %2").arg(to, QString::fromLocal8Bit(std::strerror(errno))));
  QFile::setPermissions(to, privateFilePermissions(to));
  const QString folder = QFileInfo(to).absolutePath();
  syncFile(folder);
}

// An empty file, readable by its owner only, in the folder of `beside`.
std::unique_ptr<QTemporaryFile> scratchBeside(const QString& beside, const QString& stem) {
  const QFileInfo info(beside);
  if (!info.absoluteDir().exists())
    throw DbError(QStringLiteral("文件夹 %1 不存在").arg(info.absolutePath()));
  auto tmp = std::make_unique<QTemporaryFile>(info.absoluteDir().filePath(stem + QStringLiteral("-XXXXXX")));
  if (!tmp->open())
    throw DbError(QStringLiteral("不能在 %1 写入文件: %2").arg(info.absolutePath(), tmp->errorString()));
  tmp->setPermissions(privateFilePermissions(tmp->fileName()));
  tmp->close();
  return tmp;
}

void step(const RestoreStepHook& afterStep, RestoreStep done) {
  if (afterStep) afterStep(done);
}

// Gives the database behind `guard` (locked by it) the second name `kept`: a hard link, or
// where the folder has none a copy read through the lock, on the disk before it gets its name.
// Never a copy through a file handle of our own: closing it would drop the lock.
void keepOld(Db& guard, const QString& live, const QString& kept) {
  if (::link(QFile::encodeName(live).constData(), QFile::encodeName(kept).constData()) == 0) return;
  const int linkError = errno;
  if (linkError != EPERM && linkError != EXDEV && linkError != EMLINK && linkError != ENOTSUP &&
      linkError != EOPNOTSUPP && linkError != ENOSYS)
    throw DbError(QStringLiteral("不能保存原数据库为 %1: %2")
                      .arg(kept, QString::fromLocal8Bit(std::strerror(linkError))));
  const QVariant h = guard.database().driver()->handle();
  sqlite3* source = h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0
                        ? *static_cast<sqlite3* const*>(h.data())
                        : nullptr;
  if (!source) throw DbError(QStringLiteral("不能保存原数据库为 %1").arg(kept));
  auto tmp = scratchBeside(live, QStringLiteral(".kelvo-restore"));
  sqlite3* target = nullptr;
  int rc = sqlite3_open_v2(QFile::encodeName(tmp->fileName()).constData(), &target,
                           SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* b = sqlite3_backup_init(target, "main", source, "main");
    rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(target);
    const int finished = b ? sqlite3_backup_finish(b) : rc;
    if (rc == SQLITE_DONE) rc = finished;
  }
  const QString reason = QString::fromUtf8(sqlite3_errmsg(target));
  sqlite3_close(target);
  if (rc != SQLITE_OK) throw DbError(QStringLiteral("不能保存原数据库为 %1: %2").arg(kept, reason));
  syncFile(tmp->fileName());
  if (::rename(QFile::encodeName(tmp->fileName()).constData(),
               QFile::encodeName(kept).constData()) != 0)
    throw DbError(QStringLiteral("不能保存原数据库为 %1: %2")
                      .arg(kept, QString::fromLocal8Bit(std::strerror(errno))));
  tmp->setAutoRemove(false);
}

void backUpSqlite(Db& db, const QString& target, const Progress& progress) {
  auto tmp = scratchBeside(target, QStringLiteral(".kelvo-backup"));
  say(progress, QStringLiteral("正在复制数据库…"));
  // A read transaction of its own: the copy is the last committed state while others write.
  // The file name is a bound value, never part of the statement.
  db.exec(QStringLiteral("VACUUM INTO :file"), {{"file", tmp->fileName()}});
  replace(tmp->fileName(), target);
  tmp->setAutoRemove(false);
}

void backUpPostgres(Db& db, const QString& target, const Progress& progress) {
  const QString tool = postgresTool(QStringLiteral("pg_dump"));
  if (tool.isEmpty()) throw DbError(QStringLiteral("本机没有安装 pg_dump (postgresql-client)"));
  auto tmp = scratchBeside(target, QStringLiteral(".kelvo-backup"));
  const ConnectionSettings& s = db.settings();
  // Connection values go through the environment only: none of them can become an option or
  // a connection string, and the password never shows in the process list.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& k : env.keys())
    if (k.startsWith(QStringLiteral("PG"))) env.remove(k);
  if (!s.host.isEmpty()) env.insert(QStringLiteral("PGHOST"), s.host);
  if (s.port > 0) env.insert(QStringLiteral("PGPORT"), QString::number(s.port));
  env.insert(QStringLiteral("PGDATABASE"), s.database);
  if (!s.user.isEmpty()) env.insert(QStringLiteral("PGUSER"), s.user);
  if (!s.password.isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), s.password);
  env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProgram(tool);
  p.setArguments({QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                  QStringLiteral("--file=") + tmp->fileName()});
  p.setStandardInputFile(QProcess::nullDevice());
  say(progress, QStringLiteral("正在运行 pg_dump…"));
  p.start();
  if (!p.waitForStarted(10000)) throw DbError(QStringLiteral("pg_dump 不能启动: %1").arg(p.errorString()));
  while (!p.waitForFinished(200)) {
    if (p.state() == QProcess::NotRunning) break;
    say(progress, QString());
  }
  const QString errors = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    qCWarning(logDb).noquote() << "pg_dump failed with" << p.exitCode() << ":" << errors;
    throw DbError(QStringLiteral("pg_dump 失败 (%1): %2").arg(p.exitCode()).arg(errors));
  }
  if (QFileInfo(tmp->fileName()).size() == 0) throw DbError(QStringLiteral("pg_dump 没有写出数据"));
  replace(tmp->fileName(), target);
  tmp->setAutoRemove(false);
}

}  // namespace

QString backupFileName(const QString& chosen) {
  const QString name = chosen.trimmed();
  if (name.isEmpty()) return {};
  return name.endsWith(QStringLiteral(".bak"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".bak");
}

bool isEmbedded(const Db& db) { return db.engine() == Engine::SQLite; }

QString postgresTool(const QString& name) {
  const QString onPath = QStandardPaths::findExecutable(name);
  if (!onPath.isEmpty()) return onPath;
  QDir lib(QStringLiteral("/usr/lib/postgresql"));
  QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  std::sort(versions.begin(), versions.end(),
            [](const QString& a, const QString& b) { return a.toDouble() > b.toDouble(); });
  for (const QString& v : versions) {
    const QString path = lib.filePath(v + QStringLiteral("/bin/") + name);
    if (QFileInfo(path).isExecutable()) return path;
  }
  return {};
}

void backUp(Db& db, const QString& target, const Progress& progress) {
  if (target.trimmed().isEmpty()) throw DbError(QStringLiteral("没有选择备份文件"));
  if (db.transactionDepth() > 0) throw DbError(QStringLiteral("数据库正在处理其他事务，请稍后再备份"));
  const QString path = QFileInfo(target).absoluteFilePath();
  if (isEmbedded(db)) {
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(db.settings().database).canonicalFilePath())
      throw DbError(QStringLiteral("备份文件不能是数据库文件本身"));
    backUpSqlite(db, path, progress);
  } else {
    backUpPostgres(db, path, progress);
  }
  qCInfo(logDb).noquote() << "backup written to" << path;
}

QString restoreSqlite(const QString& live, const QString& file, const Clock& clock,
                      const Progress& progress, const RestoreStepHook& afterStep) {
  const QFileInfo liveInfo(live), fileInfo(file);
  if (!liveInfo.exists()) throw DbError(QStringLiteral("数据库文件 %1 不存在").arg(live));
  if (!fileInfo.isFile()) throw DbError(QStringLiteral("备份文件 %1 不存在").arg(file));
  if (liveInfo.canonicalFilePath() == fileInfo.canonicalFilePath())
    throw DbError(QStringLiteral("备份文件就是正在使用的数据库"));

  // Everything is checked on a copy beside the database; the backup file stays as it was.
  auto copy = scratchBeside(liveInfo.absoluteFilePath(), QStringLiteral(".kelvo-restore"));
  say(progress, QStringLiteral("正在复制备份文件…"));
  {
    QFile in(file), out(copy->fileName());
    if (!in.open(QIODevice::ReadOnly)) throw DbError(QStringLiteral("不能读取 %1: %2").arg(file, in.errorString()));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw DbError(QStringLiteral("不能写入 %1: %2").arg(copy->fileName(), out.errorString()));
    while (!in.atEnd()) {
      const QByteArray chunk = in.read(1 << 20);
      if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
        throw DbError(QStringLiteral("不能读取 %1: %2").arg(file, in.errorString()));
      if (out.write(chunk) != chunk.size())
        throw DbError(QStringLiteral("不能写入 %1: %2").arg(copy->fileName(), out.errorString()));
    }
  }
  say(progress, QStringLiteral("正在检查备份…"));
  const QString notOurs = QStringLiteral("%1 不是本系统的数据库备份").arg(file);
  {
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.database = copy->fileName();
    std::unique_ptr<Db> check;
    try {
      check = Db::open(s, QStringLiteral("restore-check"));
    } catch (const DbError&) {
      throw DbError(notOurs);
    }
    QString integrity;
    try {
      integrity = check->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    } catch (const DbError& e) {
      integrity = e.text();
    }
    if (integrity != u"ok") throw DbError(QStringLiteral("%1 已损坏: %2").arg(file, integrity));
    const schema::Inspection found = schema::inspect(*check);
    switch (found.state) {
      case schema::Inspection::State::Empty:
      case schema::Inspection::State::Foreign:
        throw DbError(notOurs);
      case schema::Inspection::State::Newer:
        throw DbError(QStringLiteral("备份的数据库版本 %1 比本程序 (%2) 新，请先升级程序")
                          .arg(found.version)
                          .arg(schema::kSchemaVersion));
      case schema::Inspection::State::Older:
        say(progress, QStringLiteral("备份的数据库版本 %1，正在升级…").arg(found.version));
        schema::upgrade(*check, schema::upgradeSteps(), progress);
        break;
      case schema::Inspection::State::Current:
        break;
    }
    // One self-contained file; the programs switch it to their journal mode when they open it.
    check->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
  }

  // The copy is whole on the disk before any name points at it.
  syncFile(copy->fileName());
  step(afterStep, RestoreStep::CopyReady);

  say(progress, QStringLiteral("正在检查数据库连接…"));
  ConnectionSettings s;
  s.engine = Engine::SQLite;
  s.database = liveInfo.absoluteFilePath();
  auto guard = Db::open(s, QStringLiteral("restore-live"));
  guard->exec(QStringLiteral("PRAGMA busy_timeout=0"));
  // Leaving WAL needs the only connection to the file: this fails while any program is on it.
  // It also moves what the old database's -wal holds into the file and removes the -wal and
  // -shm, so none is left under the name for the new file to take as its own; the lock then
  // keeps every other program from opening the old database in WAL again.
  QString mode;
  try {
    mode = guard->scalar(QStringLiteral("PRAGMA journal_mode=DELETE")).toString().toLower();
    if (mode == u"delete") guard->exec(QStringLiteral("BEGIN EXCLUSIVE"));
  } catch (const DbError&) {
    mode.clear();
  }
  if (mode != u"delete") {
    guard.reset();
    throw DbError(QStringLiteral("还有其他程序连接着数据库，请先关闭所有前台和后台程序再恢复"));
  }
  step(afterStep, RestoreStep::LiveLocked);

  const QString livePath = liveInfo.absoluteFilePath();
  QString kept = livePath + u'.' + clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (int n = 1; QFileInfo::exists(kept); ++n)
    kept = livePath + u'.' + clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss")) + u'-' +
           QString::number(n);
  try {
    keepOld(*guard, livePath, kept);
  } catch (const DbError&) {
    guard.reset();
    throw;
  }
  step(afterStep, RestoreStep::OldKept);

  // The one change of the name: before it `live` is the old database, after it the new one.
  if (::rename(QFile::encodeName(copy->fileName()).constData(),
               QFile::encodeName(livePath).constData()) != 0) {
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    ::unlink(QFile::encodeName(kept).constData());
    guard.reset();
    throw DbError(QStringLiteral("不能写入 %1: %2").arg(live, reason));
  }
  copy->setAutoRemove(false);
  step(afterStep, RestoreStep::Replaced);
  syncFile(liveInfo.absolutePath());
  step(afterStep, RestoreStep::FolderSynced);

  guard->execQuietly(QStringLiteral("ROLLBACK"));
  guard.reset();
  qCInfo(logDb).noquote() << "database" << live << "restored from" << file << "; the replaced one kept as" << kept;
  say(progress, QStringLiteral("原数据库保存为 %1").arg(kept));
  return kept;
}

}  // namespace kelvo::backup
