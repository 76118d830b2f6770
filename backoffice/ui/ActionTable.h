#pragma once
#include <QList>
#include <QString>
#include <functional>

class QWidget;
class QDialog;

namespace kelvo {
class Session;
class Prompt;
class AppConfig;
}  // namespace kelvo

namespace kelvo::backoffice {

class TFormMain;

// What a window factory gets to build its window with.
struct AppContext {
  Session& session;
  Prompt& prompt;
  AppConfig& config;
  TFormMain& main;
};

enum class Opens {
  Child,   // one instance inside the frame, created on first use, freed when closed
  Modal,   // a dialog created, shown modally and freed per use
  Command  // a handler of the main window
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
};

// Every function whose window exists, in menu order. A new window is one line here.
const QList<ActionDef>& actionTable();
// The main menus in order; a menu without any action is not shown.
const QStringList& menuOrder();

// The stock reminder shown at start when the parameter kctx is on (TFormKctx).
std::function<QWidget*(AppContext&)> stockReminder();

}  // namespace kelvo::backoffice
