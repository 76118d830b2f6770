#!/usr/bin/env bash
# Configures (once) and builds into build/: everything, or only the targets named
# (build.sh Kelvo Kelvo_sale).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${KELVO_BUILD_DIR:-$ROOT/build}"
JOBS="${KELVO_JOBS:-$(nproc)}"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
TARGETS=()
for t in "$@"; do TARGETS+=(--target "$t"); done
cmake --build "$BUILD" -j "$JOBS" "${TARGETS[@]}"
