#pragma once
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>

namespace kelvo {

// Fixed point with four decimals. Our own arithmetic rounds half to even; amounts the
// database computes keep the database's rounding.
class Money {
public:
  static constexpr int64_t kScale = 10000;

  constexpr Money() = default;
  static constexpr Money fromUnits(int64_t units) { return Money(units); }
  static Money fromDouble(double v);                   // nearest 1/10000, halves to even
  // "-12.3456", at most 4 decimals kept (rest rounded). Full-width digits, point and signs (an
  // input method in full-width mode) read as their ASCII forms; other digits, separators and
  // amounts beyond the range are refused.
  static std::optional<Money> parse(const QString& s);
  static QString narrowed(const QString& s);  // full-width forms as ASCII
  static Money fromVariant(const QVariant& v);         // double, integer or decimal text

  constexpr int64_t units() const { return units_; }
  double toDouble() const { return double(units_) / kScale; }
  QString toString(int decimals = 2) const;  // rounded half to even for display

  Money rounded(int decimals) const;  // half to even, decimals 0..4
  Money operator+(Money o) const { return Money(units_ + o.units_); }
  Money operator-(Money o) const { return Money(units_ - o.units_); }
  Money operator-() const { return Money(-units_); }
  Money& operator+=(Money o) { units_ += o.units_; return *this; }
  Money& operator-=(Money o) { units_ -= o.units_; return *this; }
  Money operator*(Money o) const;           // product rounded to 4 decimals, half to even
  // The product, or nothing when it leaves the range amounts may take.
  std::optional<Money> times(Money o) const;
  static constexpr int64_t kMaxUnits = INT64_MAX / 2;
  Money operator*(int64_t n) const { return Money(units_ * n); }
  Money dividedBy(Money o) const;           // quotient rounded to 4 decimals, half to even
  bool isZero() const { return units_ == 0; }
  auto operator<=>(const Money&) const = default;

private:
  constexpr explicit Money(int64_t u) : units_(u) {}
  int64_t units_ = 0;
};

}  // namespace kelvo
