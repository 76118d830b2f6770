#pragma once
#include <QString>

class QApplication;
class QObject;
class QWidget;

namespace kelvo::ui {

// The keys every window answers the same way, from one application-wide filter that each
// program installs at its start:
// - Enter presses the focused button (outside a dialog a push button answers only Space);
// - Esc closes the child window that has the focus, as it closes a dialog (the window's own
//   question on close, if it has one, is asked as for its close button);
// - F1 (and Shift+F1) opens the help page of the window that has the focus.
// Keys a widget binds as shortcuts are its own and never reach the filter.
// Returns the filter (deleting it removes it).
QObject* installWindowKeys(QApplication& app);

// A window that answers Enter, Esc and F1 itself (the till's sale screens): the filter leaves
// them to it; Shift+F1 still opens its help page.
void keepOwnKeys(QWidget* window);

// The window a help page is about: the nearest of w and its ancestors whose object name
// starts with "TForm"; empty when none.
QString helpWindowName(const QWidget* w);

}  // namespace kelvo::ui
