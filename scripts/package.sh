#!/usr/bin/env bash
# Builds the Debian package: build-package/kelvo_<version>_<arch>.deb, installed with
#   sudo apt install ./build-package/kelvo_*.deb
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${KELVO_PACKAGE_DIR:-$ROOT/build-package}"
JOBS="${KELVO_JOBS:-$(nproc)}"
# The same build type as scripts/build.sh shares its compiler cache; CPack strips the programs.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DKELVO_BUILD_TESTS=OFF -DKELVO_BUILD_BENCH=OFF
cmake --build "$BUILD" -j "$JOBS"
(cd "$BUILD" && cpack -G DEB)
ls -1 "$BUILD"/kelvo_*.deb
