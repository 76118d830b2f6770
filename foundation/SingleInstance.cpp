/*
 * Allows one running copy of a program per machine, or one user of a file, by taking an exclusive
 * non-blocking flock on a lock file. The lock is held through the descriptor kept by ProgramLock
 * and is released when the ProgramLock is destroyed.
 */
#include "foundation/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kelvo {
namespace {

std::unique_ptr<ProgramLock> lockFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  // Readable by all so another user's copy can take the same lock; writable by its maker
  // only. A lock needs no write access.
  int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  // Falls back to read-only when the file exists but is not writable for this user; O_NOFOLLOW
  // refuses a symlink at the path.
  if (fd < 0) fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return nullptr;
  // LOCK_NB returns at once when another process holds the lock; both that and an unopenable file
  // give nullptr.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<ProgramLock>(fd);
}

}  // namespace

ProgramLock::~ProgramLock() {
  if (fd_ >= 0) ::close(fd_);
}

QString machineLockFolder() {
  for (const char* folder : {"/run/lock", "/var/lock"})
    if (QFileInfo(QString::fromLatin1(folder)).isDir() && ::access(folder, W_OK) == 0)
      return QString::fromLatin1(folder);
  return QDir::tempPath();
}

std::unique_ptr<ProgramLock> acquireSingleInstance(const QString& program, const QString& folder) {
  const QString dir = folder.isEmpty() ? machineLockFolder() : folder;
  // With program "frontdesk" the file is kelvo-frontdesk.lock in the folder.
  return lockFile(QDir(dir).filePath(QStringLiteral("kelvo-%1.lock").arg(program)));
}

std::unique_ptr<ProgramLock> lockBeside(const QString& file) {
  return lockFile(file + QStringLiteral(".lock"));
}

}  // namespace kelvo
