#include "foundation/Money.h"

#include <cmath>

namespace kelvo {
namespace {

// a / b rounded to the nearest integer, exact halves to the even neighbour.
int64_t divRoundHalfEven(__int128 a, __int128 b) {
  if (b < 0) { a = -a; b = -b; }
  __int128 q = a / b;
  __int128 r = a % b;
  if (r < 0) { r += b; q -= 1; }  // floor division
  __int128 twice = 2 * r;
  if (twice > b || (twice == b && (q % 2 != 0))) q += 1;
  return static_cast<int64_t>(q);
}

int64_t pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

Money Money::fromDouble(double v) {
  // Through ten decimals of text, so 2.675 counts as the decimal 2.675 a person typed
  // and not as the binary 2.67499999...
  if (!std::isfinite(v)) return Money();
  // Away from a half unit that text rounds to the nearest unit all the same: taken without
  // it (amounts are read this way for every line shown). Below a million the product is
  // exact to a millionth of a unit.
  if (std::fabs(v) < 1e6) {
    const double scaled = v * double(kScale);
    const double nearest = std::nearbyint(scaled);
    if (std::fabs(scaled - nearest) <= 0.4) return Money(static_cast<int64_t>(nearest));
  }
  return parse(QString::number(v, 'f', 10)).value_or(Money());
}

namespace {
// Full-width forms (U+FF01..U+FF5E) stand for their ASCII characters.
QChar narrow(QChar c) {
  const char16_t u = c.unicode();
  if (u >= 0xFF01 && u <= 0xFF5E) return QChar(char16_t(u - 0xFF01 + 0x21));
  if (u == 0x3000) return QChar(u' ');
  return c;
}
bool asciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
}  // namespace

QString Money::narrowed(const QString& text) {
  QString s = text;
  for (QChar& c : s) c = narrow(c);
  return s;
}

std::optional<Money> Money::parse(const QString& text) {
  const QString s = narrowed(text).trimmed();
  if (s.isEmpty()) return std::nullopt;
  int i = 0;
  bool negative = false;
  if (s[0] == u'-' || s[0] == u'+') {
    negative = s[0] == u'-';
    ++i;
  }
  __int128 whole = 0;
  int digits = 0;
  for (; i < s.size() && asciiDigit(s[i]); ++i, ++digits) {
    whole = whole * 10 + (s[i].unicode() - '0');
    if (whole > __int128(kMaxUnits / kScale)) return std::nullopt;
  }
  __int128 frac = 0;
  int fracDigits = 0;
  if (i < s.size() && s[i] == u'.') {
    ++i;
    for (; i < s.size() && asciiDigit(s[i]); ++i, ++fracDigits) {
      if (fracDigits < 18) frac = frac * 10 + (s[i].unicode() - '0');
    }
  }
  if (i != s.size() || digits + fracDigits == 0) return std::nullopt;
  const int kept = std::min(fracDigits, 18);
  __int128 value = whole * pow10(kept) + frac;  // in 10^-kept
  int64_t units;
  if (kept <= 4) {
    units = static_cast<int64_t>(value * pow10(4 - kept));
  } else {
    units = divRoundHalfEven(value, pow10(kept - 4));
  }
  return Money(negative ? -units : units);
}

Money Money::fromVariant(const QVariant& v) {
  if (v.isNull()) return Money();
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return fromDouble(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return Money(v.toLongLong() * kScale);
    default:
      return parse(v.toString()).value_or(Money());
  }
}

Money Money::rounded(int decimals) const {
  decimals = std::clamp(decimals, 0, 4);
  const int64_t step = pow10(4 - decimals);
  return Money(divRoundHalfEven(units_, step) * step);
}

QString Money::toString(int decimals) const {
  decimals = std::clamp(decimals, 0, 4);
  const Money r = rounded(decimals);
  const int64_t a = r.units_ < 0 ? -r.units_ : r.units_;
  QString out = QString::number(a / kScale);
  if (decimals > 0) {
    const int64_t frac = (a % kScale) / pow10(4 - decimals);
    out += u'.' + QString::number(frac).rightJustified(decimals, u'0');
  }
  return r.units_ < 0 ? u'-' + out : out;
}

Money Money::operator*(Money o) const {
  return Money(divRoundHalfEven(__int128(units_) * o.units_, kScale));
}

std::optional<Money> Money::times(Money o) const {
  const __int128 p = __int128(units_) * o.units_ / kScale;
  if (p > kMaxUnits || p < -__int128(kMaxUnits)) return std::nullopt;
  return *this * o;
}

Money Money::dividedBy(Money o) const {
  if (o.units_ == 0) return Money();
  return Money(divRoundHalfEven(__int128(units_) * kScale, o.units_));
}

}  // namespace kelvo
