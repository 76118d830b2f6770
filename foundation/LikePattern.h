#pragma once
#include <QString>

namespace kelvo::like {

// Every LIKE on typed text is followed by this clause: both engines then read a backslash
// in the pattern as the escape character (PostgreSQL would otherwise fail on a trailing one,
// SQLite has no escape character at all).
inline const QString kEscape = QStringLiteral(" ESCAPE '\\'");

// Typed text that is looked for as it stands: %, _ and \ match only themselves.
QString literal(const QString& text);
// '%' + literal(text) + '%': the text anywhere in the value.
QString contains(const QString& text);
// A pattern the user wrote for LIKE: % and _ stay wildcards, a backslash matches itself.
QString userPattern(const QString& pattern);

}  // namespace kelvo::like
