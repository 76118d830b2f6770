#include "foundation/NumberText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

const QString kDigitNames[10] = {QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("贰"),
                                 QStringLiteral("叁"), QStringLiteral("肆"), QStringLiteral("伍"),
                                 QStringLiteral("陆"), QStringLiteral("柒"), QStringLiteral("捌"),
                                 QStringLiteral("玖")};

const QChar kZero(u'零');
const QChar kYuan(u'圆');

bool isAsciiDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

// An optional "-", then digits with at most one point, at least one digit in all.
bool isPlainNumber(QStringView text) {
  if (text.startsWith(u'-')) text = text.mid(1);
  int digits = 0;
  bool point = false;
  for (QChar c : text) {
    if (isAsciiDigit(c))
      ++digits;
    else if (c == u'.' && !point)
      point = true;
    else
      return false;
  }
  return digits > 0;
}

QString digitName(QChar digit) {
  return kDigitNames[digit.unicode() - u'0'];
}

// One left-to-right pass; QString::replace never re-examines the text it put in.
void collapseZeros(QString& text) {
  text.replace(QStringLiteral("零零"), QStringLiteral("零"));
}

}  // namespace

QString FourDigitsInWords(const QString& fourDigits) {
  if (fourDigits.size() != 4 || !std::all_of(fourDigits.begin(), fourDigits.end(), isAsciiDigit))
    return {};
  static const QString places[3] = {QStringLiteral("仟"), QStringLiteral("佰"),
                                    QStringLiteral("拾")};
  QString text;
  for (int i = 0; i < 3; ++i)
    text += fourDigits[i] == u'0' ? QString(kZero) : digitName(fourDigits[i]) + places[i];
  if (fourDigits[3] != u'0') text += digitName(fourDigits[3]);

  collapseZeros(text);
  collapseZeros(text);
  if (text == kZero) return {};
  if (text.endsWith(kZero)) text.chop(1);
  return text;
}

QString AmountInWords(const QString& amount) {
  if (!isPlainNumber(amount)) return {};
  const bool negative = amount.startsWith(u'-');
  bool ok = false;
  const double magnitude = QStringView(amount).mid(negative ? 1 : 0).toDouble(&ok);
  if (!ok) return {};
  // Adding half a cent and then ignoring everything after the cents rounds half up; the
  // 15 significant digits absorb the binary error of the sum (12.345 + 0.005 -> "12.35").
  const QString value = QString::number(magnitude + 0.005, 'g', 15);
  const qsizetype point = value.indexOf(u'.');
  const QString integerPart = point < 0 ? value : value.left(point);
  // From one trillion on the three groups cannot hold the integer part (and 'g' would
  // switch to exponent form from 1e15): outside the range of the conversion.
  if (value.contains(u'e') || integerPart.size() > 12 ||
      !std::all_of(integerPart.begin(), integerPart.end(), isAsciiDigit))
    return {};
  const QChar tenths = point >= 0 && point + 1 < value.size() ? value[point + 1] : QChar(u'0');
  const QChar hundredths = point >= 0 && point + 2 < value.size() ? value[point + 2] : QChar(u'0');

  const QString padded = integerPart.rightJustified(12, u'0');
  const QString g1 = padded.mid(0, 4), g2 = padded.mid(4, 4), g3 = padded.mid(8, 4);
  const QString zeros = QStringLiteral("0000");

  const QString part1 = g1 != zeros ? FourDigitsInWords(g1) + QStringLiteral("億") : QString();
  QString part2;
  if (g2 != zeros)
    part2 = FourDigitsInWords(g2) + QStringLiteral("萬");
  else if (!part1.isEmpty())
    part2 = kZero;
  QString text = part1 + part2 + FourDigitsInWords(g3) + kYuan;
  collapseZeros(text);
  if (text.size() >= 2 && text[text.size() - 2] == kZero) text.remove(text.size() - 2, 1);

  text += tenths != u'0' ? digitName(tenths) + QStringLiteral("角") : QString(kZero);
  if (hundredths != u'0') text += digitName(hundredths) + QStringLiteral("分");

  if (text.endsWith(kZero)) text.back() = u'整';
  if (text.size() >= 2 && text[0] == kZero && text[1] != kYuan) text.remove(0, 1);
  if (text.startsWith(kYuan)) text.prepend(kZero);
  return negative ? QStringLiteral("负") + text : text;
}

QString PriceWithoutPoint(double value) {
  if (!std::isfinite(value)) return {};
  // Round half up on the shortest decimal that gives back the double (the figure the user
  // typed or the database holds), not on its binary value: 1.005 gives "101", not "100".
  QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
  const bool negative = text.startsWith(u'-');
  if (negative) text.remove(0, 1);
  const qsizetype point = text.indexOf(u'.');
  const QString decimals = point < 0 ? QString() : text.mid(point + 1);
  QString digits = (point < 0 ? text : text.left(point)) + decimals.left(2).leftJustified(2, u'0');

  if (decimals.size() > 2 && decimals[2] >= u'5') {
    qsizetype i = digits.size() - 1;
    for (; i >= 0 && digits[i] == u'9'; --i) digits[i] = u'0';
    if (i < 0)
      digits.prepend(u'1');
    else
      digits[i] = QChar(digits[i].unicode() + 1);
  }
  const bool zero = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0'; });
  return negative && !zero ? QStringLiteral("-") + digits : digits;
}

}  // namespace kelvo
