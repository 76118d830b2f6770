#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo {

// Bits of PinyinCode's flags.
enum PinyinFlag : int {
  PinyinWholeSyllable = 1,  // a Chinese character gives its whole syllable, not its initial
  PinyinMarkUnread = 2,     // a double-byte character without a reading gives "?"
  PinyinKeepAllSingle = 4,  // keep every single-byte character, not only 0-9 A-Z a-z
};

// The pinyin code of a GBK text: walks the bytes, turning Chinese characters into the
// initials (or syllables) of their readings and single-byte letters into upper case.
// Negative flags give an empty code; the code is cut to maxLength characters.
QString PinyinCode(const QByteArray& gbk, int flags, int maxLength);

// Encodes text to GBK first; a character outside GBK counts as one without a reading.
QString PinyinCode(const QString& text, int flags = PinyinKeepAllSingle, int maxLength = 255);

}  // namespace kelvo
