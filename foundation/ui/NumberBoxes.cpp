/*
 * Creates the keyboard-typed number boxes: each function makes a spin box owned by the parent,
 * names it for lookup by objectName, drops the arrow buttons and right-aligns it.
 */
#include "foundation/ui/NumberBoxes.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

namespace kelvo::ui {

QDoubleSpinBox* moneyBox(QWidget* parent, const char* name) {
  auto* b = new QDoubleSpinBox(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setDecimals(2);
  // The range of plus or minus 1e12 lets signed amounts through, so with two decimals the largest
  // amount shown is 1,000,000,000,000.00.
  b->setRange(-1e12, 1e12);
  b->setButtonSymbols(QAbstractSpinBox::NoButtons);
  b->setGroupSeparatorShown(true);
  b->setAlignment(Qt::AlignRight);
  return b;
}

QSpinBox* wholeBox(QWidget* parent, const char* name) {
  auto* b = new QSpinBox(parent);
  b->setObjectName(QString::fromLatin1(name));
  // Eight digits either way: 99999999 is the largest whole number that can be typed.
  b->setRange(-99999999, 99999999);
  b->setButtonSymbols(QAbstractSpinBox::NoButtons);
  b->setAlignment(Qt::AlignRight);
  return b;
}

}  // namespace kelvo::ui
