#!/usr/bin/env bash
# Starts a PostgreSQL server of this machine (socket only, durable: fsync and
# synchronous_commit on, as a shop runs it), runs bin/kelvo_bench_load against it with the
# arguments given, then stops the server and removes it.
#   KELVO_JOBS=2 scripts/bench-load.sh [--tills=1,10,25,50,100] [--seconds=120] ...
# KELVO_BENCH_PG_DIR keeps the server's files in that folder between runs (with --keep the
# data is then made only once); KELVO_BENCH_PG_SETTINGS adds server settings ("-c name=value ...").
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${KELVO_BUILD_DIR:-$ROOT/build}"
if ! grep -q 'KELVO_BUILD_BENCH:BOOL=ON' "$BUILD/CMakeCache.txt" 2>/dev/null; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$BUILD" -j "${KELVO_JOBS:-2}" --target kelvo_bench_load

PGBIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
[ -x "$PGBIN/initdb" ] || { echo "PostgreSQL server binaries not found"; exit 1; }
KEEP_DIR="${KELVO_BENCH_PG_DIR:-}"
PGDIR="${KEEP_DIR:-$(mktemp -d /tmp/kelvo-load-pg.XXXXXX)}"
mkdir -p "$PGDIR"
PGPORT="${KELVO_PG_PORT:-$(( 20000 + RANDOM % 20000 ))}"
RUN=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$PGDIR"
  RUN=(runuser -u postgres --)
fi
stop_pg() {
  "${RUN[@]}" "$PGBIN/pg_ctl" -D "$PGDIR/data" -m fast stop >/dev/null 2>&1 || true
  [ -n "$KEEP_DIR" ] || rm -rf "$PGDIR"
}
trap stop_pg EXIT
if [ ! -f "$PGDIR/data/PG_VERSION" ]; then
  "${RUN[@]}" "$PGBIN/initdb" -D "$PGDIR/data" -A trust -U kelvo -E UTF8 --locale=C.UTF-8 >"$PGDIR/initdb.log" 2>&1 \
    || { cat "$PGDIR/initdb.log"; exit 1; }
  FRESH=1
fi
# No TCP port: the bench's traffic stays on this machine. Room for several hundred tills;
# statement statistics for the list of where the server's time goes.
# shellcheck disable=SC2086
"${RUN[@]}" "$PGBIN/pg_ctl" -D "$PGDIR/data" -l "$PGDIR/server.log" -w -o \
  "-k $PGDIR -p $PGPORT -c listen_addresses= -c max_connections=450 -c shared_buffers=256MB -c shared_preload_libraries=pg_stat_statements ${KELVO_BENCH_PG_SETTINGS:-}" \
  start >/dev/null || { cat "$PGDIR/server.log"; exit 1; }
if [ -n "${FRESH:-}" ]; then
  "$PGBIN/psql" -h "$PGDIR" -p "$PGPORT" -U kelvo -d postgres -qc "CREATE DATABASE kelvo_load" >/dev/null
fi
"$PGBIN/psql" -h "$PGDIR" -p "$PGPORT" -U kelvo -d kelvo_load -qc "CREATE EXTENSION IF NOT EXISTS citext;
  CREATE EXTENSION IF NOT EXISTS pg_trgm; CREATE EXTENSION IF NOT EXISTS pg_stat_statements" >/dev/null
"$PGBIN/psql" -h "$PGDIR" -p "$PGPORT" -U kelvo -d kelvo_load -Atc \
  "SELECT 'server: PostgreSQL ' || current_setting('server_version') || ', fsync ' || current_setting('fsync') ||
   ', synchronous_commit ' || current_setting('synchronous_commit') || ', shared_buffers ' ||
   current_setting('shared_buffers') || ', max_connections ' || current_setting('max_connections')"
echo "machine: $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), $(free -g | awk '/Mem:/ {print $2}') GB memory"
ulimit -u unlimited 2>/dev/null || true
KELVO_BENCH_PG="host=$PGDIR port=$PGPORT dbname=kelvo_load user=kelvo" "$BUILD/bin/kelvo_bench_load" "$@"
