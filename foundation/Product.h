#pragma once
#include <QString>

namespace kelvo::product {

// The one name and the one version every caption, banner, About box and status bar shows.
inline const QString kName = QStringLiteral("Kelvo");
// The project version of CMakeLists.txt (its only home).
QString version();
// "Kelvo 0.1"
QString nameAndVersion();

}  // namespace kelvo::product
