#include "foundation/ui/WindowKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "foundation/ui/Help.h"
#include "foundation/ui/Keys.h"

namespace kelvo::ui {
namespace {

const char* const kOwnKeys = "kelvoOwnKeys";

bool ownsKeys(const QWidget* w) {
  for (; w; w = w->parentWidget())
    if (w->property(kOwnKeys).toBool()) return true;
  return false;
}

bool insideDialog(const QWidget* w) { return qobject_cast<const QDialog*>(w->window()) != nullptr; }

// Enter on a button that would otherwise ignore it: a push button outside a dialog (inside
// one it is an auto-default button and answers Enter itself) or a tool button.
QAbstractButton* buttonForEnter(QWidget* focus) {
  if (insideDialog(focus)) return nullptr;
  if (auto* push = qobject_cast<QPushButton*>(focus)) return push->autoDefault() || push->isDefault() ? nullptr : push;
  return qobject_cast<QToolButton*>(focus);
}

// The child window Esc closes: the frame of the focus widget, or the active one of the area
// when the area itself has the focus. A cell being edited takes Esc to cancel the edit.
QMdiSubWindow* childWindowForEsc(QWidget* focus) {
  for (QWidget* w = focus; w; w = w->parentWidget()) {
    if (w != focus && qobject_cast<QAbstractItemView*>(w)) return nullptr;  // the focus is a cell's editor
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub;
    if (auto* area = qobject_cast<QMdiArea*>(w)) return area->activeSubWindow();
    // A dialog over a child window has Esc to itself (its parent is the child window's).
    if (w->isWindow()) return nullptr;
  }
  return nullptr;
}

class WindowKeyFilter : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    QWidget* focus = QApplication::focusWidget();
    if (!focus) focus = QApplication::activeWindow();  // a window without a focusable control
    // One key press is offered to the focus widget and then to its parents: act once, on the first.
    if (!focus || watched != focus || QApplication::activePopupWidget()) return false;
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_F1 && mods == Qt::ShiftModifier) return showHelpFor(focus);
    if (ownsKeys(focus)) return false;
    if (mods != Qt::NoModifier) return false;
    if (key->key() == Qt::Key_F1) return showHelpFor(focus);
    if (isEnterKey(key->key())) {
      QAbstractButton* b = buttonForEnter(focus);
      if (!b || !b->isEnabled()) return false;
      b->click();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      QPointer<QMdiSubWindow> sub = childWindowForEsc(focus);
      if (!sub) return false;
      sub->close();
      return true;
    }
    return false;
  }

private:
  static bool showHelpFor(QWidget* focus) {
    showHelp(focus);
    return true;
  }
};

}  // namespace

QObject* installWindowKeys(QApplication& app) {
  static QPointer<WindowKeyFilter> filter;
  if (!filter) {
    filter = new WindowKeyFilter(&app);
    app.installEventFilter(filter);
  }
  return filter;
}

void keepOwnKeys(QWidget* window) { window->setProperty(kOwnKeys, true); }

QString helpWindowName(const QWidget* w) {
  for (; w; w = w->parentWidget())
    if (w->objectName().startsWith(QLatin1String("TForm"))) return w->objectName();
  return {};
}

}  // namespace kelvo::ui
