#pragma once
#include <QLoggingCategory>
#include <QString>

// What the program writes to its log file, by area.
Q_DECLARE_LOGGING_CATEGORY(logDb)
Q_DECLARE_LOGGING_CATEGORY(logUi)
Q_DECLARE_LOGGING_CATEGORY(logExport)
Q_DECLARE_LOGGING_CATEGORY(logStart)

namespace kelvo::log {

inline constexpr qint64 kDefaultLimit = 1024 * 1024;

// The user's state folder for the program's logs: $XDG_STATE_HOME/kelvo, or
// ~/.local/state/kelvo.
QString stateFolder();

// Sends Qt's messages (information and above) to `path` as well as to the console. When the
// file would pass `limit` bytes it becomes `path`.1 (replacing an older one) and a new one starts.
void installFile(const QString& path, qint64 limit = kDefaultLimit);
// Stops writing to the file; messages go to the console only.
void uninstall();
// The file being written, empty when none.
QString currentFile();

}  // namespace kelvo::log
