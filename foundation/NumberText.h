#pragma once

#include <QString>

namespace kelvo {

// The words of one group of four digits ("1010" -> 壹仟零壹拾); empty for "0000" and for a
// text that is not exactly four digits.
QString FourDigitsInWords(const QString& fourDigits);

// An amount in the capital numerals of financial documents: "1234.56" -> 壹仟贰佰叁拾肆圆伍角陆分.
// Takes an optional "-", digits, an optional point and decimals. Amounts of one trillion or
// more and texts that are not such numbers give an empty text.
QString AmountInWords(const QString& amount);

// The value with two decimals, rounded half up, without its point: 12.5 -> "1250", 0.3 -> "030".
// Empty for NaN and infinities.
QString PriceWithoutPoint(double value);

}  // namespace kelvo
