/*
 * Fills and reads the search bar's operator combo box: each item shows operatorWord's word and
 * keeps the operator as its data, and reading and choosing go by that data.
 */
#include "foundation/ui/OperatorBox.h"

#include <QComboBox>

#include "foundation/SearchBar.h"

namespace kelvo::ui {

void setOperators(QComboBox* box, const QStringList& operators) {
  box->clear();
  for (const QString& op : operators) box->addItem(operatorWord(op), op);
}

QString chosenOperator(const QComboBox* box) {
  const int i = box->currentIndex();
  return i < 0 ? QString() : box->itemData(i).toString();
}

bool chooseOperator(QComboBox* box, const QString& op) {
  // findData compares item data, so the raw operator must be passed, not its word.
  const int i = box->findData(op);
  if (i < 0) return false;
  box->setCurrentIndex(i);
  return true;
}

}  // namespace kelvo::ui
