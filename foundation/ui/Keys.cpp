/*
 * Tests Qt key events: Return and keypad Enter count as one key, and anything other than a key
 * press tests false.
 */
#include "foundation/ui/Keys.h"

#include <QKeyEvent>

namespace kelvo::ui {

bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

bool isEnter(QEvent* e) {
  return e->type() == QEvent::KeyPress && isEnterKey(static_cast<QKeyEvent*>(e)->key());
}

bool isKeyPress(QEvent* e, int key) {
  return e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == key;
}

}  // namespace kelvo::ui
