#pragma once
#include <QString>
#include <memory>

class QFileDialog;
class QWidget;

namespace kelvo::files {

// Every file the programs ask for goes through here. The dialog never reads the files it
// lists: a process that opens and closes the embedded database file (as type and icon
// look-ups do) drops every lock SQLite holds on it, and another program can then delete the
// journal under the open connection.

// The user's documents folder (home when there is none).
QString startFolder();

// A dialog set up as above, starting in `folder` (the documents folder when it is empty or
// missing), for callers that configure it further themselves.
std::unique_ptr<QFileDialog> create(QWidget* parent, const QString& caption,
                                    const QString& folder = {}, const QString& filter = {});

// A file to write: starts in `folder` when it exists (next to the file it comes from), else
// the documents folder, with `suggestedName` filled in. Empty when cancelled.
QString saveFileName(QWidget* parent, const QString& caption, const QString& suggestedName = {},
                     const QString& filter = {}, const QString& folder = {});
// An existing file to read: starts in `folder` when it exists (the program's own skins and
// pictures), else the documents folder.
QString openFileName(QWidget* parent, const QString& caption, const QString& filter = {},
                     const QString& folder = {});

}  // namespace kelvo::files
