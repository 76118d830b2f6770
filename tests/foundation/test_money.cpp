#include <gtest/gtest.h>

#include <QList>

#include "foundation/Money.h"

using kelvo::Money;

TEST(Money, ParseAndPrint) {
  struct Case {
    const char* in;
    int64_t units;
    const char* two;
  };
  const Case cases[] = {
      {"0", 0, "0.00"},           {"12.5", 125000, "12.50"},   {"-3.0001", -30001, "-3.00"},
      {"0.00005", 0, "0.00"},     {"0.00015", 2, "0.00"},      {"1.23456", 12346, "1.23"},
      {"+7", 70000, "7.00"},      {".5", 5000, "0.50"},        {"2.675", 26750, "2.68"},
      {"2.665", 26650, "2.66"},   {"-2.665", -26650, "-2.66"}, {"99999999.9999", 999999999999, "100000000.00"},
  };
  for (const Case& c : cases) {
    auto m = Money::parse(QString::fromLatin1(c.in));
    ASSERT_TRUE(m.has_value()) << c.in;
    EXPECT_EQ(m->units(), c.units) << c.in;
    EXPECT_EQ(m->toString(2), QString::fromLatin1(c.two)) << c.in;
  }
  for (const char* bad : {"", "-", "1.2.3", "abc", "1e5", "12,5"}) EXPECT_FALSE(Money::parse(bad)) << bad;
}

TEST(Money, RoundsHalfToEven) {
  struct Case {
    const char* in;
    int decimals;
    const char* out;
  };
  const Case cases[] = {{"0.125", 2, "0.12"}, {"0.135", 2, "0.14"}, {"0.25", 1, "0.2"}, {"0.35", 1, "0.4"},
                        {"-0.25", 1, "-0.2"}, {"2.5", 0, "2"},      {"3.5", 0, "4"},    {"0.26", 1, "0.3"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Money::parse(c.in)->rounded(c.decimals).toString(c.decimals), QString::fromLatin1(c.out)) << c.in;
  }
}

TEST(Money, Arithmetic) {
  const Money price = *Money::parse("3.35");
  const Money qty = *Money::parse("1.235");
  EXPECT_EQ((price * qty).toString(4), "4.1372");  // 4.13725 -> even
  EXPECT_EQ((price + qty).toString(4), "4.5850");
  EXPECT_EQ((price - qty).toString(4), "2.1150");
  EXPECT_EQ((price * 3).toString(2), "10.05");
  EXPECT_EQ(Money::parse("10")->dividedBy(*Money::parse("3")).toString(4), "3.3333");
  EXPECT_TRUE(Money::parse("1")->dividedBy(Money()).isZero());
  EXPECT_LT(*Money::parse("-1"), Money());
}

TEST(Money, FromNumbersOfTheDatabase) {
  EXPECT_EQ(Money::fromDouble(0.1).units(), 1000);
  EXPECT_EQ(Money::fromDouble(2.675).toString(2), "2.68");  // the decimal typed, not its binary neighbour
  EXPECT_EQ(Money::fromDouble(-19.99).units(), -199900);
  EXPECT_EQ(Money::fromVariant(QVariant("12.3400")).units(), 123400);
  EXPECT_EQ(Money::fromVariant(QVariant(7)).units(), 70000);
  EXPECT_EQ(Money::fromVariant(QVariant()).units(), 0);
}

// A number the database hands back counts as the decimal it prints as (ten decimals, then to
// the nearest unit, halves to even), whichever way it is worked out: sums and products of
// prices, halves and near-halves of a unit, large and negative amounts.
TEST(Money, NumbersCountAsTheirTenDecimalText) {
  QList<double> values{0.00005, 0.00015, 0.00025, -0.00005, 2.67495, 0.1 + 0.2, 1.1 * 3, 19.99 * 7,
                       123456.78905, 999999.99995, 1000000.00005, -4567.12345, 1e-12, 0.49999999};
  for (int i = 0; i < 20000; ++i) values << (i * 7919 % 200003 - 100000) / 7.0 + i * 0.00001 << i * 0.00005;
  for (double v : values)
    EXPECT_EQ(Money::fromDouble(v).units(), Money::parse(QString::number(v, 'f', 10))->units()) << qPrintable(QString::number(v, 'g', 17));
}

TEST(Money, DigitsAsTyped) {
  // A Chinese input method in full-width mode gives full-width digits, point and signs.
  struct Case {
    const char* in;
    const char* out;  // nullptr: refused
  };
  const Case cases[] = {
      {"\xef\xbc\x92", "2.0000"},                                    // ２
      {"\xef\xbc\x91\xef\xbc\x92\xef\xbc\x8e\xef\xbc\x95", "12.5000"},  // １２．５
      {"\xef\xbc\x8d\xef\xbc\x93", "-3.0000"},                    // －３
      {"\xd9\xa1", nullptr},                                          // Arabic-Indic one
      {"\xdb\xb5", nullptr},                                          // extended Arabic-Indic five
      {"\xe0\xa5\xa7", nullptr},                                     // Devanagari one
      {"1,5", nullptr},
      {"922337203685477", nullptr},  // beyond the range amounts may take
  };
  for (const Case& c : cases) {
    const auto v = Money::parse(QString::fromUtf8(c.in));
    if (c.out) {
      ASSERT_TRUE(v.has_value()) << c.in;
      EXPECT_EQ(v->toString(4), QString::fromLatin1(c.out)) << c.in;
    } else {
      EXPECT_FALSE(v.has_value()) << c.in;
    }
  }
  const Money big = *Money::parse("400000000000");
  EXPECT_FALSE(big.times(big).has_value());
  EXPECT_EQ(Money::parse("3")->times(*Money::parse("2.5")), Money::parse("7.5"));
}
