#pragma once
// Small builders shared by the master-data windows.
#include <QString>

#include "foundation/ui/PicButton.h"

class QPushButton;
class QWidget;
class QLineEdit;
class QObject;

namespace kelvo::ui {

// A read-only line edit that shows the current key (the dbedtXXX of the windows).
QLineEdit* keyEdit(QWidget* parent, const char* name, bool visible);

// Cuts the children's signals to `self`: a child destroyed with its window (a line edit
// losing focus) must not call back into the half-destroyed window.
void detachChildren(QObject* self);

}  // namespace kelvo::ui
