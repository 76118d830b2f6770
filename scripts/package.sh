#!/usr/bin/env bash
# Builds the Debian package: build-package/kelvo_<version>_<arch>.deb, installed with
#   sudo apt install ./build-package/kelvo_*.deb
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${KELVO_PACKAGE_DIR:-$ROOT/build-package}"
JOBS="${KELVO_JOBS:-$(nproc)}"
# The same build type as scripts/build.sh shares its compiler cache; CPack strips the programs.
# The package's maintainer ("Name <address>"): KELVO_MAINTAINER, else the git identity of
# whoever builds it.
MAINTAINER="${KELVO_MAINTAINER:-}"
if [ -z "$MAINTAINER" ] && git -C "$ROOT" config user.email >/dev/null 2>&1; then
  MAINTAINER="$(git -C "$ROOT" config user.name) <$(git -C "$ROOT" config user.email)>"
fi
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DKELVO_BUILD_TESTS=OFF -DKELVO_BUILD_BENCH=OFF "-DKELVO_MAINTAINER=$MAINTAINER"
cmake --build "$BUILD" -j "$JOBS"
(cd "$BUILD" && cpack -G DEB)
ls -1 "$BUILD"/kelvo_*.deb
# Debian's checks, where lintian is installed.
if command -v lintian >/dev/null; then lintian "$BUILD"/kelvo_*.deb || true; fi
