#pragma once
// Number boxes typed at the keyboard: no arrows, right-aligned.
class QDoubleSpinBox;
class QSpinBox;
class QWidget;

namespace kelvo::ui {

// Two decimals, thousands separators, signed.
QDoubleSpinBox* moneyBox(QWidget* parent, const char* name);
// Whole numbers, signed.
QSpinBox* wholeBox(QWidget* parent, const char* name);

}  // namespace kelvo::ui
