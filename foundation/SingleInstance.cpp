#include "foundation/SingleInstance.h"

#include <QDir>

namespace kelvo {

std::unique_ptr<QLockFile> acquireSingleInstance(const QString& program, const QString& folder) {
  const QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
  QString user = qEnvironmentVariable("USER");
  if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
  auto lock = std::make_unique<QLockFile>(QDir(dir).filePath(QStringLiteral("%1-%2.lock").arg(program, user)));
  lock->setStaleLockTime(0);  // only a dead owner makes it stale
  if (!lock->tryLock(0)) return nullptr;
  return lock;
}

}  // namespace kelvo
