/*
 * Sends Qt messages of information level and above to a size-capped log file, and passes every
 * message on to the handler installed before. One process-wide State, guarded by its mutex, holds
 * the path, the limit and that earlier handler. installFile fills it and installs the handler only
 * on its first call. uninstall only clears the path, so the handler stays in place but stops
 * writing. Each message reopens the file and appends one line.
 */
#include "foundation/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

Q_LOGGING_CATEGORY(logDb, "kelvo.db")
Q_LOGGING_CATEGORY(logUi, "kelvo.ui")
Q_LOGGING_CATEGORY(logExport, "kelvo.export")
Q_LOGGING_CATEGORY(logStart, "kelvo.start")

namespace kelvo::log {
namespace {

struct State {
  QMutex mutex;
  QString path;
  qint64 limit = kDefaultLimit;
  QtMessageHandler previous = nullptr;
  bool installed = false;
};

State& state() {
  static State s;
  return s;
}

char levelLetter(QtMsgType type) {
  switch (type) {
    case QtDebugMsg: return 'D';
    case QtInfoMsg: return 'I';
    case QtWarningMsg: return 'W';
    case QtCriticalMsg: return 'E';
    case QtFatalMsg: return 'F';
  }
  return '?';
}

void writeLine(State& s, const QByteArray& line) {
  QFileInfo info(s.path);
  // Rotation example: with the 1 MiB limit, a 1,048,500-byte file and a 100-byte line, the file
  // becomes path.1. The older path.1 is removed first because QFile::rename does not overwrite.
  if (info.exists() && info.size() + line.size() > s.limit) {
    const QString old = s.path + QStringLiteral(".1");
    QFile::remove(old);
    QFile::rename(s.path, old);
  }
  QFile f(s.path);
  const bool created = !f.exists();
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  // It names users and machines: for the person's own eyes.
  if (created) f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write(line);
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  State& s = state();
  QtMessageHandler previous = nullptr;
  {
    QMutexLocker lock(&s.mutex);
    previous = s.previous;
    if (type != QtDebugMsg && !s.path.isEmpty()) {
      const QString category = context.category ? QString::fromLatin1(context.category) : QString();
      QString text = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u' ' +
                     QLatin1Char(levelLetter(type)) + u' ' + category + QStringLiteral(": ") + message;
      // Continuation lines are indented, so only the first line of an entry starts with a
      // timestamp.
      text.replace(u'\n', QStringLiteral("\n    "));
      writeLine(s, (text + u'\n').toUtf8());
    }
  }
  // Runs after the lock is released, so the earlier handler never runs while the mutex is held.
  if (previous) previous(type, context, message);
}

}  // namespace

QString stateFolder() {
  QString base = qEnvironmentVariable("XDG_STATE_HOME");
  if (base.isEmpty() || QFileInfo(base).isRelative()) base = QDir::homePath() + QStringLiteral("/.local/state");
  return QDir(base).filePath(QStringLiteral("kelvo"));
}

void installFile(const QString& path, qint64 limit) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  State& s = state();
  QMutexLocker lock(&s.mutex);
  s.path = path;
  s.limit = limit;
  // A second call only changes path and limit, so previous never ends up pointing at handler
  // itself.
  if (!s.installed) {
    s.installed = true;
    s.previous = qInstallMessageHandler(handler);
  }
}

void uninstall() {
  State& s = state();
  QMutexLocker lock(&s.mutex);
  s.path.clear();
}

QString currentFile() {
  State& s = state();
  QMutexLocker lock(&s.mutex);
  return s.path;
}

}  // namespace kelvo::log
