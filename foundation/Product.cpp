/*
 * Reads the version from the build's generated header and puts the product name before it.
 */
#include "foundation/Product.h"

#include "KelvoVersion.h"

namespace kelvo::product {

QString version() {
  return QStringLiteral(KELVO_PROJECT_VERSION);
}

QString nameAndVersion() {
  return kName + u' ' + version();
}

}  // namespace kelvo::product
