/*
 * Scrambles configuration passwords by XOR-ing their UTF-8 bytes with an 8-byte key that repeats
 * every eight bytes, and writes each result byte as two upper-case hex digits. Decoding reverses
 * both steps with the same key. The key comes from KELVO_CONFIG_KEY when that variable holds
 * exactly 16 hex digits, otherwise from the built-in table.
 */
#include "foundation/ConfigPassword.h"

#include <QByteArray>

namespace kelvo {
namespace {
int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}
}  // namespace

ConfigKey defaultConfigKeyTable() { return {0x5A, 0x3C, 0x71, 0x0E, 0x9B, 0x46, 0xD2, 0x27}; }

ConfigKey ConfigKeyTable() {
  const QByteArray env = qgetenv("KELVO_CONFIG_KEY").trimmed();
  // Any other length, or any non-hex character, keeps the default key without reporting an error.
  if (env.size() == 16) {
    const QByteArray raw = QByteArray::fromHex(env);
    bool allHex = true;
    for (char c : env) allHex = allHex && std::isxdigit(static_cast<unsigned char>(c));
    if (allHex && raw.size() == 8) {
      ConfigKey k{};
      for (int i = 0; i < 8; ++i) k[i] = static_cast<unsigned char>(raw[i]);
      return k;
    }
  }
  return defaultConfigKeyTable();
}

QString EncodeConfigPassword(const QString& text, const ConfigKey& key) {
  const QByteArray bytes = text.toUtf8();
  QString out;
  out.reserve(bytes.size() * 2);
  for (int i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]) ^ key[i % 8];
    out += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
  }
  return out;
}

QString DecodeConfigPassword(const QString& text, bool* ok, const ConfigKey& key) {
  if (ok) *ok = true;
  QByteArray bytes;
  // The pair at i and i+1 is byte i/2, so it is XOR-ed with key[(i/2) % 8], the same index the
  // encoder used.
  for (int i = 0; i + 1 < text.size(); i += 2) {
    const int hi = hexDigit(text[i]);
    const int lo = hexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) {
      if (ok) *ok = false;
      return {};
    }
    bytes.append(static_cast<char>(((hi << 4) | lo) ^ key[(i / 2) % 8]));
  }
  return QString::fromUtf8(bytes);
}

}  // namespace kelvo
