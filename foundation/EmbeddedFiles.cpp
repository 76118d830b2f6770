/*
 * Keeps a list of absolute file paths for the whole process, each path once, behind a mutex so any
 * thread can add a path or read a copy.
 */
#include "foundation/EmbeddedFiles.h"

#include <QFileInfo>
#include <QMutex>

namespace kelvo {
namespace {
QMutex mutex;
QStringList& files() {
  static QStringList list;
  return list;
}
}  // namespace

void noteEmbeddedFile(const QString& file) {
  const QString path = QFileInfo(file).absoluteFilePath();
  QMutexLocker lock(&mutex);
  if (!files().contains(path)) files() << path;
}

QStringList embeddedFiles() {
  QMutexLocker lock(&mutex);
  return files();
}

}  // namespace kelvo
