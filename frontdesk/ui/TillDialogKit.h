#pragma once
// Builders shared by the till's dialogs: big touchable buttons, amount boxes, fonts.
#include <QString>

#include "foundation/Money.h"

class QLineEdit;
class QPushButton;
class QWidget;

namespace kelvo::frontdesk::dialogkit {

inline const QString kOffline = QStringLiteral("你现在是脱机模式，不能使用此功能");

// A button that never takes the focus from the typed amount.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text);
QLineEdit* makeEdit(QWidget* parent, const char* name, bool readOnly = false, int points = 0);
void enlarge(QWidget* w, int points, bool bold = false);
QString amountText(Money m);
void selectAll(QLineEdit* e);

}  // namespace kelvo::frontdesk::dialogkit
