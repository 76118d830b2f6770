#pragma once
#include <QString>

namespace kelvo::password {

// Login passwords are stored as argon2id strings. Databases from before keep MD5 digests
// (32 lower-case hex digits of the text in the GBK code page); those still verify, and
// the login re-stores them in the new form.
QString hash(const QString& plain);
bool verify(const QString& stored, const QString& plain);
bool isLegacyDigest(const QString& stored);
bool needsRehash(const QString& stored);
QString md5Hex(const QString& plain);

// The return password: stored hashed, but a value written before (plain text) still compares
// as text.
bool verifyReturnPassword(const QString& stored, const QString& typed);

}  // namespace kelvo::password
