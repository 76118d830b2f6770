#pragma once
// What the windows remember of each Kelvo user between runs: the place and size of the
// program's own windows, the column widths and order of each list, the last search of each
// list and the last folder of each file dialog.
//
// One file per machine beside the configuration (KVremember.ini), one section per program
// and Kelvo user: several cashiers share one system account, and in the machine-wide folder
// several system accounts share one shop. Sizes depend on this machine's screens, so the
// shop database is not the place. Nothing in the file is trusted: a value that does not
// read, a place off every screen, columns other than the list's or a folder that is gone
// leave the window as it opens by default.
#include <QDateTime>
#include <QString>
#include <functional>

#include "foundation/IniFile.h"

class QApplication;
class QComboBox;
class QLineEdit;
class QObject;
class QWidget;

namespace kelvo::ui {

class WindowMemory {
public:
  static inline const QString kFileName = QStringLiteral("KVremember.ini");

  // The program's one memory; remembers nothing until started.
  static WindowMemory& shared();
  // The file beside the configuration in `configFolder`, or in the user's own configuration
  // folder when that one cannot be written (a configuration kept in /etc/xdg).
  static QString fileBeside(const QString& configFolder);

  // From the login on: what `userId` sees and leaves behind, in `file`. An empty user or
  // file remembers nothing.
  void start(const QString& file, const QString& userId);
  void stop();
  bool active() const { return !section_.isEmpty(); }
  const QString& file() const { return file_; }

  // Values of the current user in this program; empty when none (or not started).
  QString value(const QString& key) const;
  // Written to the file at once; false when not started or the file cannot be written.
  bool setValue(const QString& key, const QString& value);

private:
  bool refresh() const;  // reads the file again when it changed; false: leave it alone

  QString file_;
  QString section_;
  mutable IniFile ini_;
  mutable QDateTime readStamp_;
  mutable qint64 readSize_ = -1;
  mutable bool usable_ = false;
};

// Places and sizes of the program's top-level windows (object name TForm…), from one
// application-wide filter each program installs at its start: restored when a window is
// first shown, if the remembered place lies on one of the screens; saved when it is hidden
// (closed) and when the program quits. Child windows of the back office open maximised in
// its frame and are left alone, as are full-screen windows. Returns the filter.
QObject* rememberWindows(QApplication& app);
// A window whose place is its code's (the till's sale screens): never restored or saved.
void keepPlace(QWidget* window);

// The search bar of a list (condition, operator, content): restores the last search the
// user left in `list` now (call it before the list is first read, so a list that opens
// filled opens with it) and saves it when the list's window closes. `acceptable` (when
// given) checks a search as the list would; one it refuses is neither restored nor saved.
// It may run while the list is being destroyed: it must not reach the list's members.
using SearchCheck = std::function<bool(const QString& condition, const QString& op, const QString& content)>;
void rememberSearch(QWidget* list, QComboBox* condition, QComboBox* op, QLineEdit* content,
                    SearchCheck acceptable = {});

}  // namespace kelvo::ui
