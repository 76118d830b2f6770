#!/usr/bin/env bash
# First start on a new machine: install what is missing, build, create the embedded
# database with the demo shop (once) and open the back office.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
# The programs and their resources only: the test suites are not needed to try the shop.
"$ROOT/scripts/build.sh" Kelvo Kelvo_sale kelvo-admin
BIN="${KELVO_BUILD_DIR:-$ROOT/build}/bin"
CONFIG="$BIN/KVconfig.ini"
if [ ! -f "$CONFIG" ]; then
  printf '[DataConfig]\ndriver=sqlite\ndatabase=kelvo.db\nmachine=01\n\n[Set]\nmachine=01\nckid=02\n' > "$CONFIG"
  chmod 600 "$CONFIG"
fi
# Also after an interrupted first run: init-db leaves an empty database then.
if ! "$BIN/kelvo-admin" --config "$CONFIG" init-db --demo 2>"$BIN/init-db.err"; then
  grep -q "already holds tables" "$BIN/init-db.err" || { cat "$BIN/init-db.err" >&2; exit 1; }
fi
echo "Log in as ADMIN with password 123456; the first start then asks for a new ADMIN password."
exec "$BIN/Kelvo" --config "$CONFIG" "$@"
