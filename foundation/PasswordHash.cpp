/*
 * Creates and checks stored passwords. New ones become libsodium argon2 strings. Any other stored
 * value is read as a GBK MD5 hex digest or, for the return password, as plain text. The $argon2
 * prefix selects the scheme. needsRehash is true for every non-argon value and for argon strings
 * made with other limits, so a caller can store hash(plain) once verify has succeeded.
 */
#include "foundation/PasswordHash.h"

#include <sodium.h>

#include <QCryptographicHash>
#include <QRegularExpression>

#include "foundation/Gbk.h"

namespace kelvo::password {
namespace {

bool sodiumReady() {
  // The static makes sodium_init run once. When it fails, hash returns an empty text and argon
  // checks return false.
  static const bool ok = sodium_init() >= 0;
  return ok;
}

bool isArgon(const QString& stored) { return stored.startsWith(QStringLiteral("$argon2")); }

}  // namespace

QString md5Hex(const QString& plain) {
  return QString::fromLatin1(QCryptographicHash::hash(toGbk(plain), QCryptographicHash::Md5).toHex());
}

bool isLegacyDigest(const QString& stored) {
  static const QRegularExpression re(QStringLiteral("^[0-9a-f]{32}$"));
  return re.match(stored).hasMatch();
}

QString hash(const QString& plain) {
  if (!sodiumReady()) return {};
  const QByteArray pw = plain.toUtf8();
  // crypto_pwhash_str writes a zero-terminated string, which fromLatin1 reads up to the
  // terminator.
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, pw.constData(), pw.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return {};
  }
  return QString::fromLatin1(out);
}

bool verify(const QString& stored, const QString& plain) {
  if (isArgon(stored)) {
    if (!sodiumReady()) return false;
    const QByteArray s = stored.toLatin1();
    const QByteArray pw = plain.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), pw.constData(), pw.size()) == 0;
  }
  // Old digests are compared exactly, as they always were: lower case only.
  return isLegacyDigest(stored) && md5Hex(plain) == stored;
}

bool needsRehash(const QString& stored) {
  if (!isArgon(stored)) return true;
  const QByteArray s = stored.toLatin1();
  return crypto_pwhash_str_needs_rehash(s.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
}

bool verifyReturnPassword(const QString& stored, const QString& typed) {
  if (isArgon(stored)) return verify(stored, typed);
  return stored == typed;
}

}  // namespace kelvo::password
