#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo {

// Encodes to the GBK code page; characters outside GBK become '?' unless lossless is given,
// which is set false then.
QByteArray toGbk(const QString& text, bool* lossless = nullptr);

// Like toGbk, but a character outside GBK becomes `substitute` (which must be GBK bytes).
// PinyinCode uses it so that such a character still occupies a double-byte position.
QByteArray toGbk(const QString& text, const QByteArray& substitute, bool* lossless = nullptr);

// Decodes GBK; a byte that starts no valid character becomes U+FFFD.
QString fromGbk(const QByteArray& bytes);

}  // namespace kelvo
