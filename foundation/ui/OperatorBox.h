#pragma once
// The operator box of the search bars: each operator shown as its word (foundation/SearchBar.h's
// operatorWord), the operator itself kept as the item's data and handed on to the search.
#include <QString>
#include <QStringList>

class QComboBox;

namespace kelvo::ui {

// Replaces the box's items with these operators.
void setOperators(QComboBox* box, const QStringList& operators);
// The operator chosen (not its word); empty when none is.
QString chosenOperator(const QComboBox* box);
// Makes `op` the chosen one; false (the choice unchanged) when the box does not list it.
bool chooseOperator(QComboBox* box, const QString& op);

}  // namespace kelvo::ui
