/*
 * Builds LIKE patterns. literal puts a backslash before each backslash, % and _. contains wraps
 * that in %. userPattern doubles only backslashes.
 */
#include "foundation/LikePattern.h"

namespace kelvo::like {

QString literal(const QString& text) {
  QString out;
  out.reserve(text.size() + 4);
  for (const QChar c : text) {
    if (c == u'\\' || c == u'%' || c == u'_') out += u'\\';
    out += c;
  }
  return out;
}

QString contains(const QString& text) {
  return u'%' + literal(text) + u'%';
}

QString userPattern(const QString& pattern) {
  QString out = pattern;
  out.replace(u'\\', QStringLiteral("\\\\"));
  return out;
}

}  // namespace kelvo::like
