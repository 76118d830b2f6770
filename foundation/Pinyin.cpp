#include "foundation/Pinyin.h"

#include "foundation/Gbk.h"

#include <array>

namespace kelvo {

namespace {

#include "foundation/PinyinTable.inc"

constexpr int kTrails = 0xFE - 0x40 + 1;
static_assert(sizeof(kReadings) == 2 * (0xFE - 0x81 + 1) * kTrails + 1,
              "PinyinTable.inc must hold two characters for each of the 24,066 codes");

constexpr int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 36;
  return c == '-' ? 62 : 63;
}

// 0 when the code has no reading or lies outside the table (lead or trail 0xFF).
int syllableNumber(int lead, int trail) {
  if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE) return 0;
  const int at = 2 * ((lead - 0x81) * kTrails + (trail - 0x40));
  return digitValue(kReadings[at]) * 64 + digitValue(kReadings[at + 1]);
}

// Row 0xA2: the number a numbered symbol stands for, 0 for the other codes from 0xA1.
int numberedSymbol(int trail) {
  struct Run {
    int first, last;
  };
  static constexpr std::array<Run, 6> runs{{
      {0xA1, 0xAA},  // small roman numerals, 1 to 10
      {0xB1, 0xC4},  // digits with a full stop, 1 to 20
      {0xC5, 0xD8},  // parenthesised digits, 1 to 20
      {0xD9, 0xE2},  // circled digits, 1 to 10
      {0xE5, 0xEE},  // parenthesised ideographs, 1 to 10
      {0xF1, 0xFC},  // capital roman numerals, 1 to 12
  }};
  for (const Run& run : runs) {
    if (trail >= run.first && trail <= run.last) return trail - run.first + 1;
  }
  return 0;
}

// Row 0xA6: Greek letters spelled in Latin capitals, in alphabet order.
const char* greekLetter(int trail) {
  static constexpr std::array<const char*, 24> names{"A", "B", "G", "D", "E",  "Z",  "E",  "TH",
                                                     "I", "K", "L", "M", "N",  "X",  "O",  "P",
                                                     "R", "S", "T", "U", "PH", "KH", "PS", "O"};
  if (trail >= 0xA1 && trail <= 0xB8) return names[trail - 0xA1];
  if (trail >= 0xC1 && trail <= 0xD8) return names[trail - 0xC1];
  return nullptr;
}

bool isAsciiAlnum(int c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void appendSingleByte(QString& out, int c, bool keepAll, bool toUpper) {
  if (!keepAll && !isAsciiAlnum(c)) return;
  if (c < 0x80) {
    out += QChar(toUpper && c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return;
  }
  // 0x80 is the euro sign in GBK; a lone lead byte is no character and shows as U+FFFD.
  out += fromGbk(QByteArray(1, static_cast<char>(c)));
}

}  // namespace

QString PinyinCode(const QByteArray& gbk, int flags, int maxLength) {
  if (flags < 0 || maxLength <= 0) return {};
  const bool wholeSyllable = flags & PinyinWholeSyllable;
  const bool markUnread = flags & PinyinMarkUnread;
  const bool keepAll = flags & PinyinKeepAllSingle;

  QString out;
  const int size = gbk.size();
  for (int i = 0; i < size;) {
    const int c = static_cast<unsigned char>(gbk[i]);
    const int d = i + 1 < size ? static_cast<unsigned char>(gbk[i + 1]) : 0;
    if (c < 0x81 || d < 0x40) {
      appendSingleByte(out, c, keepAll, true);
      i += 1;
      continue;
    }
    bool unread = false;
    if (c == 0xA2) {
      if (d <= 0xA0)
        unread = true;
      else if (const int n = numberedSymbol(d))
        out += QString::number(n);
    } else if (c == 0xA3) {
      // Full-width forms mirror ASCII 0x21..0x7E; the codes below 0xA1 (and 0xFF)
      // mirror nothing printable, so they count as without reading.
      if (d >= 0xA1 && d <= 0xFE)
        appendSingleByte(out, d - 0x80, keepAll, false);
      else
        unread = true;
    } else if (c == 0xA6) {
      if (const char* letter = greekLetter(d))
        out += QLatin1String(letter);
      else
        unread = true;
    } else if (const int n = syllableNumber(c, d)) {
      const QString syllable = QString::fromLatin1(kSyllables[n]).toUpper();
      out += wholeSyllable ? syllable : syllable.left(1);
    } else {
      unread = true;
    }
    if (unread && markUnread) out += QLatin1Char('?');
    i += 2;
  }
  return out.left(maxLength);
}

QString PinyinCode(const QString& text, int flags, int maxLength) {
  // 0xA1A1 (the ideographic space) is a double-byte code without reading: a character
  // GBK lacks then still counts as one unread character, never as a single-byte '?'.
  return PinyinCode(toGbk(text, QByteArrayLiteral("\xA1\xA1")), flags, maxLength);
}

}  // namespace kelvo
