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

// Where a dialog for `purpose` (its caption) starts: the folder the user last chose a file
// in with it, else `folder`, else the documents folder; never one that is gone or holds the
// embedded database.
QString firstFolder(const QString& purpose, const QString& folder = {});

// A dialog set up as above, starting as firstFolder() says, for callers that configure it
// further themselves. The folder of the file chosen is remembered for the user.
std::unique_ptr<QFileDialog> create(QWidget* parent, const QString& caption,
                                    const QString& folder = {}, const QString& filter = {});

// A file to write: starts where firstFolder() says (`folder`: next to the file it comes
// from), with `suggestedName` filled in. Empty when cancelled.
QString saveFileName(QWidget* parent, const QString& caption, const QString& suggestedName = {},
                     const QString& filter = {}, const QString& folder = {});
// An existing file to read: starts where firstFolder() says (`folder`: the program's own
// skins and pictures).
QString openFileName(QWidget* parent, const QString& caption, const QString& filter = {},
                     const QString& folder = {});

}  // namespace kelvo::files
