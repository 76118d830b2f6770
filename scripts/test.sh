#!/usr/bin/env bash
# Builds and runs the whole test suite: every database test on SQLite and on a throwaway
# PostgreSQL server started here and removed afterwards.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${KELVO_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh"

PGBIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
[ -x "$PGBIN/initdb" ] || { echo "PostgreSQL server binaries not found"; exit 1; }
PGDIR="$(mktemp -d /tmp/kelvo-pg.XXXXXX)"
PGPORT="${KELVO_PG_PORT:-$(( 20000 + RANDOM % 20000 ))}"
# The server refuses to run as root: use the postgres account then.
RUN=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$PGDIR"
  RUN=(runuser -u postgres --)
fi
stop_pg() {
  "${RUN[@]}" "$PGBIN/pg_ctl" -D "$PGDIR/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$PGDIR"
}
trap stop_pg EXIT
"${RUN[@]}" "$PGBIN/initdb" -D "$PGDIR/data" -A trust -U kelvo -E UTF8 --locale=C.UTF-8 >"$PGDIR/initdb.log" 2>&1 \
  || { cat "$PGDIR/initdb.log"; exit 1; }
# A scratch server: durability settings off for speed, socket only, no TCP port opened.
"${RUN[@]}" "$PGBIN/pg_ctl" -D "$PGDIR/data" -l "$PGDIR/server.log" -w -o \
  "-k $PGDIR -p $PGPORT -c listen_addresses= -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
  start >/dev/null || { cat "$PGDIR/server.log"; exit 1; }
"$PGBIN/psql" -h "$PGDIR" -p "$PGPORT" -U kelvo -d postgres -qc "CREATE DATABASE kelvo_test" >/dev/null
"$PGBIN/psql" -h "$PGDIR" -p "$PGPORT" -U kelvo -d kelvo_test -qc "CREATE EXTENSION citext; CREATE EXTENSION pg_trgm" >/dev/null
export KELVO_TEST_PG="host=$PGDIR port=$PGPORT dbname=kelvo_test user=kelvo"
export QT_QPA_PLATFORM=offscreen

ctest --test-dir "$BUILD" --output-on-failure -j "${KELVO_JOBS:-$(nproc)}" "$@"
