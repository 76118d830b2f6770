#pragma once

#include <QList>

class QApplication;
class QWidget;

namespace kelvo::ui {

// Every input box is known by its label, so screen readers and scripted checks find it:
// a label without a buddy becomes the buddy of the box beside it (next grid column or
// next item of its row); a box with no label takes its placeholder or tool tip as its name.
// Boxes that already have a name or a buddy keep them.
void nameInputsByLabels(QWidget* root);

// Names the inputs of every window the first time it is shown.
void nameInputsOfEveryWindow(QApplication& app);

// The input boxes under root that are shown and still have no accessible name.
QList<QWidget*> unnamedInputs(QWidget* root);

}  // namespace kelvo::ui
