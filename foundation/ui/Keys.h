#pragma once
// Key tests used by the windows' event filters.
class QEvent;

namespace kelvo::ui {

// Return and the keypad's Enter do the same everywhere.
bool isEnterKey(int key);
// A key press of Return or Enter.
bool isEnter(QEvent* e);
// A key press of `key`.
bool isKeyPress(QEvent* e, int key);

}  // namespace kelvo::ui
