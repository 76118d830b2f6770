#pragma once
#include <QString>

class QPushButton;
class QWidget;

namespace kelvo::ui {

// A button with its objectName and, when the file exists, its picture from pic/.
QPushButton* picButton(QWidget* parent, const QString& text, const char* name,
                       const QString& pic = {});

}  // namespace kelvo::ui
