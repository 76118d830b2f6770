#include "foundation/ui/InputNames.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kelvo::ui {
namespace {

bool isInput(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
         qobject_cast<const QTextEdit*>(w);
}

// The box an item stands for: its widget, or the first box of a nested row.
QWidget* firstInput(QLayoutItem* item) {
  if (!item) return nullptr;
  if (QWidget* w = item->widget()) return isInput(w) ? w : nullptr;
  if (QLayout* l = item->layout())
    for (int i = 0; i < l->count(); ++i)
      if (QWidget* w = l->itemAt(i)->widget()) return isInput(w) ? w : nullptr;
  return nullptr;
}

// Named as a screen reader finds it: its own name, or a label beside it naming it as buddy.
bool hasName(QWidget* w) {
  if (!w->accessibleName().trimmed().isEmpty()) return true;
  if (QWidget* parent = w->parentWidget())
    for (QObject* o : parent->children())
      if (auto* l = qobject_cast<QLabel*>(o); l && l->buddy() == w && !l->text().trimmed().isEmpty()) return true;
  return false;
}

QString nameOf(QWidget* w) {
  if (!w->accessibleName().trimmed().isEmpty()) return w->accessibleName();
  if (QWidget* parent = w->parentWidget())
    for (QObject* o : parent->children())
      if (auto* l = qobject_cast<QLabel*>(o); l && l->buddy() == w) return l->text().remove(u'&').trimmed();
  return {};
}

// What stands before a box in its row names it: a label becomes its buddy; a check box or a
// named box (a code box before its name box, a field before its operator) lends its text.
void pair(QLayoutItem* before, QLayoutItem* boxItem) {
  QWidget* box = firstInput(boxItem);
  if (!before || !box || hasName(box)) return;
  QWidget* w = before->widget();
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (!label->buddy() && !label->text().trimmed().isEmpty()) label->setBuddy(box);
  } else if (auto* check = qobject_cast<QAbstractButton*>(w)) {
    if (!check->text().trimmed().isEmpty()) box->setAccessibleName(check->text().remove(u'&').simplified());
  } else if (w && isInput(w)) {
    if (const QString name = nameOf(w); !name.isEmpty()) box->setAccessibleName(name);
  }
}

void nameInLayout(QLayout* layout) {
  if (!layout) return;
  if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
    for (int r = 0; r < grid->rowCount(); ++r)
      for (int c = 0; c + 1 < grid->columnCount(); ++c) {
        QLayoutItem* here = grid->itemAtPosition(r, c);
        if (!here) continue;
        // The next item to the right (a label may span columns).
        for (int n = c + 1; n < grid->columnCount(); ++n)
          if (QLayoutItem* next = grid->itemAtPosition(r, n); next && next != here) {
            pair(here, next);
            break;
          }
      }
  } else if (qobject_cast<QBoxLayout*>(layout)) {
    for (int i = 0; i + 1 < layout->count(); ++i) pair(layout->itemAt(i), layout->itemAt(i + 1));
  }
  for (int i = 0; i < layout->count(); ++i)
    if (QLayout* inner = layout->itemAt(i)->layout()) nameInLayout(inner);
}

}  // namespace

void nameInputsByLabels(QWidget* root) {
  if (!root) return;
  QList<QWidget*> all = root->findChildren<QWidget*>();
  all.prepend(root);
  // Twice: a box named in the first pass lends its name to the box after it in the second.
  for (int pass = 0; pass < 2; ++pass)
    for (QWidget* w : all) nameInLayout(w->layout());
  for (QWidget* w : all) {
    if (!isInput(w) || hasName(w)) continue;
    // A spin box's or combo box's own line edit is named with its box.
    if (w->parentWidget() && isInput(w->parentWidget()) && qobject_cast<QLineEdit*>(w)) continue;
    QString name;
    if (auto* e = qobject_cast<QLineEdit*>(w)) name = e->placeholderText();
    if (name.isEmpty()) name = w->toolTip();
    if (!name.isEmpty()) w->setAccessibleName(name);
  }
}

void nameInputsOfEveryWindow(QApplication& app) {
  class Namer : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && o->isWidgetType()) {
        auto* w = static_cast<QWidget*>(o);
        // Windows, and the back office's child windows inside its frame.
        if ((w->isWindow() || w->inherits("QMdiSubWindow")) && !w->property("kelvoInputsNamed").toBool()) {
          w->setProperty("kelvoInputsNamed", true);
          nameInputsByLabels(w);
        }
      }
      return false;
    }
  };
  app.installEventFilter(new Namer(&app));
}

QList<QWidget*> unnamedInputs(QWidget* root) {
  QList<QWidget*> out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!isInput(w) || !w->isVisibleTo(root) || hasName(w)) continue;
    if (w->parentWidget() && isInput(w->parentWidget())) continue;
    out << w;
  }
  return out;
}

}  // namespace kelvo::ui
