#pragma once
// What a subsystem registers with the two main windows.
//
// Back office: each subsystem keeps its own list of ActionDef (masterdata/ui/Actions.cpp,
// bills/ui/Actions.cpp, members/ui/Actions.cpp, users/ui/Actions.cpp, backoffice/ui/
// ActionTable.cpp); the main window gathers them (backofficeActions in backoffice/ui/
// ActionTable.cpp) and puts each menu in the order of its fixed menu table. Adding a
// function is one line in its subsystem's list:
//   {"actJHHZ", "进货汇总", "进货管理", "jhhz", child([](AppContext& c) { return new TFormJHHZ(c.session, c.prompt); })},
// The qx flag enables it, its toolbar and navigation buttons appear with it.
//
// Till: each subsystem lists the launcher buttons it opens (TillAction), with the back-office
// right of the window a button opens; the launcher gathers them (frontdesk/ui/TillActions.cpp)
// and refuses a button whose right the user lacks before it opens anything. Key, caption,
// picture and the qtqx right of every button are the launcher's fixed table
// (frontdesk/TillShell.cpp); a button shows once something registers what it opens:
//   {"btn_PD", "pdsr", [](TillContext& c) { ... TFormPDSJSR ... }},
#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

class QWidget;
class QDialog;
class QMdiSubWindow;

namespace kelvo {

class Session;
class Prompt;
class AppConfig;

namespace backoffice {
class TFormMain;
}
namespace frontdesk {
class TFormMain;
}

// What a window factory gets to build its window with.
struct AppContext {
  Session& session;
  Prompt& prompt;
  AppConfig& config;
  backoffice::TFormMain& main;
  QWidget* window;  // the main window, as parent of dialogs
  // Another function of the main window by its action's name: what its menu item does, and
  // its child window when one is open. A subsystem's list reaches the main window only so.
  std::function<void(const QString&)> run;
  std::function<QMdiSubWindow*(const QString&)> childWindow;
};

enum class Opens {
  Child,   // one instance inside the frame, created on first use, freed when closed
  Modal,   // a dialog created, shown modally and freed per use
  Command  // a handler of its own
};

struct Opener {
  Opens opens = Opens::Command;
  std::function<QWidget*(AppContext&)> window;   // Child
  std::function<QDialog*(AppContext&)> dialog;   // Modal
  std::function<void(AppContext&)> command;      // Command
};
Opener child(std::function<QWidget*(AppContext&)> make);
Opener modal(std::function<QDialog*(AppContext&)> make);
Opener command(std::function<void(AppContext&)> run);

// One function of the back office: the action, its menu item and the flag of qx that
// enables it (empty: always enabled).
struct ActionDef {
  QString name;     // actXXX or the menu item's name
  QString caption;  // menu item, and the tab of a child window
  QString menu;     // caption of the main menu it sits in
  QString flag;     // qx column
  Opener open;
  bool visible = true;
  QKeySequence shortcut = {};
  bool headOfficeOnly = false;  // shown only at a chain's head office
};

struct TillContext {
  Session& session;
  Prompt& prompt;
  AppConfig& config;
  frontdesk::TFormMain& launcher;
  QWidget* window;  // the launcher, as parent of dialogs
};

// What a launcher button opens; the button is named as in the launcher's table. `right` is
// the qx flag the same window needs in the back office (empty: the launcher's own buttons and
// those its table gates by a till right); it comes before `open` so that no entry leaves it out.
struct TillAction {
  QString button;
  QString right;
  std::function<void(TillContext&)> open;
};

}  // namespace kelvo
