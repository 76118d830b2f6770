#include <gtest/gtest.h>

#include "foundation/Gbk.h"
#include "foundation/Pinyin.h"

namespace kelvo {
namespace {

struct TextCase {
  const char* text;  // UTF-8
  int flags;
  int maxLength;
  const char* expected;  // UTF-8
};

TEST(PinyinCode, Texts) {
  const std::vector<TextCase> cases = {
      {"可口可乐", 4, 255, "KKKL"},
      {"中国", 4, 255, "ZG"},
      {"①号", 4, 255, "1H"},
      {"", 4, 255, ""},
      {"", 7, 255, ""},
      // One text through every flag: 、 has no reading, ! is neither letter nor digit.
      {"可口可乐、500ml!", 0, 255, "KKKL500ML"},
      {"可口可乐、500ml!", 1, 255, "KEKOUKELE500ML"},
      {"可口可乐、500ml!", 2, 255, "KKKL?500ML"},
      {"可口可乐、500ml!", 4, 255, "KKKL500ML!"},
      {"可口可乐、500ml!", 5, 255, "KEKOUKELE500ML!"},
      {"可口可乐、500ml!", 7, 255, "KEKOUKELE?500ML!"},
      {"可口可乐 500ml", 0, 255, "KKKL500ML"},
      {"可口可乐 500ml", 4, 255, "KKKL 500ML"},
      {"可口可乐 500ml", 5, 255, "KEKOUKELE 500ML"},
      // Bits above the three known ones change nothing; any negative value empties.
      {"可口可乐 500ml", 4 | 8, 255, "KKKL 500ML"},
      {"可口可乐 500ml", -1, 255, ""},
      {"可口可乐 500ml", -4, 255, ""},
      // The cut counts characters of the code, not of the text.
      {"中国", 5, 3, "ZHO"},
      {"中国", 5, 0, ""},
      {"中国", 5, -1, ""},
      // Full-width letters keep their case, Greek letters are always capitals.
      {"ＡａＺ９", 0, 255, "AaZ9"},
      {"（Ａ）", 0, 255, "A"},
      {"（Ａ）", 4, 255, "(A)"},
      {"αβγΘΦΧΨΩ", 0, 255, "ABGTHPHKHPSO"},
      // A character GBK lacks counts as one without reading, never as a single-byte '?'.
      {"😀a", 4, 255, "A"},
      {"😀a", 6, 255, "?A"},
      {"€", 4, 255, "€"},
      {"€", 0, 255, ""},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(PinyinCode(QString::fromUtf8(c.text), c.flags, c.maxLength),
              QString::fromUtf8(c.expected))
        << c.text << " flags " << c.flags << " maxLength " << c.maxLength;
  }
}

TEST(PinyinCode, DefaultsAreInitialsWithEverySingleByteKept) {
  EXPECT_EQ(PinyinCode(QStringLiteral("银行卡-1")), QStringLiteral("YHK-1"));
}

TEST(PinyinCode, TellingRows) {
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"啊", "A"},  {"中", "ZHONG"}, {"国", "GUO"}, {"长", "ZHANG"}, {"行", "HANG"},
      {"乐", "LE"}, {"重", "ZHONG"}, {"的", "DE"},  {"了", "LE"},    {"银", "YIN"},
      {"绿", "LV"}, {"女", "NV"},    {"略", "LVE"},
  };
  for (const auto& [character, syllable] : rows) {
    const QString text = QString::fromUtf8(character);
    const QString whole = QString::fromLatin1(syllable);
    EXPECT_EQ(PinyinCode(text, 1, 255), whole) << character;
    EXPECT_EQ(PinyinCode(text, 0, 255), whole.left(1)) << character;
  }
}

TEST(PinyinCode, LongTextIsCutTo255) {
  QString letters;
  for (int i = 0; i < 300; ++i) letters += QChar(u'a' + i % 26);
  EXPECT_EQ(PinyinCode(letters, 4, 255), letters.left(255).toUpper());
}

struct ByteCase {
  QByteArray gbk;
  int flags;
  QString expected;
  const char* what;
};

TEST(PinyinCode, Bytes) {
  const QString replacement(QChar::ReplacementCharacter);
  const std::vector<ByteCase> cases = {
      // A lead byte at the very end, or before a byte below 0x40, is a single byte.
      {"ab\xD6", 0, "AB", "broken lead dropped by the filter"},
      {"ab\xD6", 2, "AB", "broken lead is no double-byte character"},
      {"ab\xD6", 4, "AB" + replacement, "broken lead kept"},
      {"\xD6"
       "1",
       0, "1", "lead before a digit"},
      // Codes outside the reading table.
      {"\xFF\xA1", 2, "?", "lead 0xFF"},
      {"\xFF\xA1", 0, "", "lead 0xFF without mark"},
      {"\xB0\xFF", 2, "?", "trail 0xFF"},
      {"\x81\x7F", 2, "?", "trail 0x7F"},
      {"\xB0\xA1\x83\xBE\x81\x40", 2, "A?K", "啊, an extended code without reading, one with"},
      // Row 0xA1: punctuation, no reading.
      {"\xA1\xA2\xA1\xA3", 2, "??", "、。"},
      {"\xA1\xA2\xA1\xA3", 4, "", "、。 unmarked"},
      // Row 0xA2: numbered symbols give their numbers.
      {"\xA2\xA1\xA2\xAA", 0, "110", "small roman i, x"},
      {"\xA2\xB1\xA2\xC4", 0, "120", "digit with stop 1, 20"},
      {"\xA2\xC5\xA2\xD8", 0, "120", "parenthesised 1, 20"},
      {"\xA2\xD9\xA2\xE2", 0, "110", "circled 1, 10"},
      {"\xA2\xE5\xA2\xEE", 0, "110", "parenthesised ideograph 1, 10"},
      {"\xA2\xF1\xA2\xFC", 0, "112", "roman I, XII"},
      {"\xA2\xAB\xA2\xE3\xA2\xEF\xA2\xFD", 2, "", "gaps of the row give nothing"},
      {"\xA2\xA0\xA2\x40", 2, "??", "trail up to 0xA0 is without reading"},
      // Row 0xA3: full-width forms pass the single-byte filter, keeping their case.
      {"\xA3\xC1\xA3\xE1\xA3\xB5", 0, "Aa5", "Ａａ５"},
      {"\xA3\xA1\xA3\xA4", 2, "", "！￥ dropped, not marked"},
      {"\xA3\xA1\xA3\xA4", 4, "!$", "！￥ kept"},
      {"\xA3\xA0\xA3\x40", 2, "??", "0xA3 codes that mirror nothing printable"},
      // Row 0xA6: Greek letters; the rest of the row is without reading.
      {"\xA6\xA1\xA6\xA8\xA6\xB8", 0, "ATHO", "Α Θ Ω"},
      {"\xA6\xC1\xA6\xD5\xA6\xD7", 0, "APHPS", "α φ ψ"},
      {"\xA6\xB9\xA6\xD9\xA6\x40", 2, "???", "outside the Greek letters"},
      // The euro sign is the one single byte above 0x7F in GBK.
      {"\x80", 4, QStringLiteral("€"), "euro kept"},
      {"\x80", 0, "", "euro dropped"},
  };
  for (const ByteCase& c : cases) {
    EXPECT_EQ(PinyinCode(c.gbk, c.flags, 255), c.expected) << c.what << " flags " << c.flags;
  }
}

TEST(PinyinCode, EveryGb2312CharacterHasAReading) {
  for (int lead = 0xB0; lead <= 0xF7; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      if (lead == 0xD7 && trail >= 0xFA) continue;  // the five empty codes of the row
      const QByteArray code = QByteArray().append(char(lead)).append(char(trail));
      const QString initial = PinyinCode(code, 2, 255);
      ASSERT_TRUE(initial.size() == 1 && initial[0] >= u'A' && initial[0] <= u'Z')
          << std::hex << lead << trail << " gives " << initial.toStdString();
    }
  }
}

TEST(Gbk, RoundTripAndLoss) {
  const QString text = QStringLiteral("可口可乐 500ml €");
  bool lossless = false;
  EXPECT_EQ(fromGbk(toGbk(text, &lossless)), text);
  EXPECT_TRUE(lossless);
  EXPECT_EQ(toGbk(QStringLiteral("中"), &lossless), QByteArray("\xD6\xD0"));

  EXPECT_EQ(toGbk(QStringLiteral("a😀b한"), &lossless), QByteArray("a?b?"));
  EXPECT_FALSE(lossless);
  EXPECT_EQ(fromGbk(QByteArray("a\xD6")), QStringLiteral("a\uFFFD"));
}

}  // namespace
}  // namespace kelvo
