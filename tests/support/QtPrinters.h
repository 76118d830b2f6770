#pragma once
#include <QString>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

#include "foundation/Money.h"

namespace kelvo {
// Amounts in failure messages as numbers, not as bytes.
inline void PrintTo(const Money& m, std::ostream* os) { *os << m.toString(4).toStdString(); }
}  // namespace kelvo
