/*
 * Tests three number formatters. AmountInWords writes a decimal amount in Chinese capital numerals
 * with 圆, 角 and 分, rounds it to the cent, and returns empty for anything that is not a plain
 * decimal or that needs more than twelve integer digits. FourDigitsInWords writes one group of
 * four digits, turning leading or inner zeros into 零. PriceWithoutPoint rounds a double to cents
 * and drops the point. Each test is a table of input and expected text, and a failure names its
 * input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/NumberText.h"

namespace kelvo {
namespace {

struct WordsCase {
  const char* input;
  const char* expected;  // UTF-8; empty for no result
};

TEST(AmountInWords, Amounts) {
  // When the 角 digit is zero, 零 stands before the 分 ("600000.06"). A zero 分 is simply omitted
  // ("10.10" ends at 壹角), and 整 closes only whole amounts. Rounding can carry upwards: "1.999"
  // becomes 贰圆整, while "999999999999.996" carries into a thirteenth digit and so gives empty.
  const std::vector<WordsCase> cases = {
      {"0", "零圆整"},
      {"0.5", "零圆伍角"},
      {"0.05", "零圆零伍分"},
      {"1234.56", "壹仟贰佰叁拾肆圆伍角陆分"},
      {"100", "壹佰圆整"},
      {"10.10", "壹拾圆壹角"},
      {"10000.5", "壹萬圆伍角"},
      {"600000.06", "陆拾萬圆零陆分"},
      {"3004005.1", "叁佰萬肆仟零伍圆壹角"},
      {"20000000", "贰仟萬圆整"},
      {"100000000", "壹億圆整"},
      {"101000000.07", "壹億零壹佰萬圆零柒分"},
      {"1000000001", "壹拾億零壹圆整"},
      {"1.999", "贰圆整"},
      {"12.345", "壹拾贰圆叁角伍分"},
      {"-5", "负伍圆整"},
      // Half a cent is where rounding turns.
      {"0.004", "零圆整"},
      {"0.005", "零圆零壹分"},
      {"-0.5", "负零圆伍角"},
      {"1.5", "壹圆伍角"},
      {"0010", "壹拾圆整"},
      {".5", "零圆伍角"},
      {"5.", "伍圆整"},
      // Twelve integer digits are the most the three groups hold.
      {"999999999999.99", "玖仟玖佰玖拾玖億玖仟玖佰玖拾玖萬玖仟玖佰玖拾玖圆玖角玖分"},
      {"100000000000", "壹仟億圆整"},
      {"1000000000000", ""},
      {"999999999999.996", ""},
      {"12345678901234567890", ""},
      // Not numbers.
      {"", ""},
      {"abc", ""},
      {"1.2.3", ""},
      {"+", ""},
      {"-", ""},
      {".", ""},
      {"+5", ""},
      {" 5", ""},
      {"1e5", ""},
      {"--5", ""},
      {"５", ""},
  };
  // Each input is read as UTF-8, so the full-width "５" reaches the function as a single character
  // that it refuses.
  for (const WordsCase& c : cases)
    EXPECT_EQ(AmountInWords(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

// The input must be exactly four ASCII digits: three, five or a letter give empty. A leading zero
// writes 零 first, as in "0101" giving 零壹佰零壹, and "0000" gives nothing at all.
TEST(FourDigitsInWords, Groups) {
  const std::vector<WordsCase> cases = {
      {"0000", ""},
      {"1000", "壹仟"},
      {"0001", "零壹"},
      {"0010", "零壹拾"},
      {"0101", "零壹佰零壹"},
      {"1001", "壹仟零壹"},
      {"1010", "壹仟零壹拾"},
      {"1100", "壹仟壹佰"},
      {"9999", "玖仟玖佰玖拾玖"},
      {"123", ""},
      {"12345", ""},
      {"12a4", ""},
  };
  for (const WordsCase& c : cases)
    EXPECT_EQ(FourDigitsInWords(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
        << c.input;
}

// At least three digits are kept (0.3 gives "030"). A result that rounds to zero loses its sign,
// so -0.001 gives "000".
TEST(PriceWithoutPoint, RoundsToCentsThenDropsThePoint) {
  const std::vector<std::pair<double, const char*>> cases = {
      {12.5, "1250"},
      {0.3, "030"},
      {0.126, "013"},
      {0.0, "000"},
      {7.0, "700"},
      // Halves go up on the decimal figure, although 1.005 and 2.675 are stored a bit below.
      {0.125, "013"},
      {1.005, "101"},
      {2.675, "268"},
      {9.995, "1000"},
      {0.124, "012"},
      {-0.125, "-013"},
      {-0.001, "000"},
  };
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(PriceWithoutPoint(value), QString::fromLatin1(expected)) << value;
  // NaN and infinity have no cents to round, and both give an empty string.
  EXPECT_EQ(PriceWithoutPoint(std::numeric_limits<double>::quiet_NaN()), QString());
  EXPECT_EQ(PriceWithoutPoint(std::numeric_limits<double>::infinity()), QString());
}

}  // namespace
}  // namespace kelvo
