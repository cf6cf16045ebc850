#!/usr/bin/env bash
# Usage: run-postgres.sh SOURCE_ROOT
# scripts/postgres: a second start reuses the running server, a pid file left by a killed
# server (its pid since taken by another process) does not stop the next start, stop ends the
# server, and, as root, a folder the server's user cannot reach still gets a server.
set -uo pipefail
postgres=$1/scripts/postgres

top=$(mktemp -d "${TMPDIR:-/tmp}/korvana-pg-test.XXXXXX")
dirs=()
cleanup() {
  for dir in "${dirs[@]}"; do "$postgres" remove "$dir" >/dev/null 2>&1; done
  rm -rf "$top"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
server_pid() { head -1 "$1/server/data/postmaster.pid" 2>/dev/null; }
query() { psql "$("$postgres" url "$1")" -XAtqc "$2" 2>&1; }

dir=$top/pg
dirs+=("$dir")
first=$("$postgres" start "$dir") || fail "start: $first"
[ "$first" = "postgres: url=$("$postgres" url "$dir")" ] || fail "start printed '$first'"
[ "$(query "$dir" 'select current_user')" = postgres ] || fail "no superuser postgres"
[ "$(query "$dir" "select current_setting('listen_addresses')")" = "" ] ||
  fail "the server listens on TCP"
pid=$(server_pid "$dir")
again=$("$postgres" start "$dir") || fail "second start: $again"
[ "$again" = "$first" ] && [ "$(server_pid "$dir")" = "$pid" ] ||
  fail "a second start did not reuse the server ($pid, now $(server_pid "$dir"))"

# Killed without a chance to clean up, its pid now someone else's (this shell's).
query "$dir" 'create table kept (n int); insert into kept values (7)' >/dev/null
kill -KILL "$pid"
for _ in $(seq 50); do [ -e "/proc/$pid" ] || break; sleep 0.1; done
sed -i "1s/.*/$$/" "$dir/server/data/postmaster.pid"
"$postgres" start "$dir" >/dev/null || fail "no start after a stale pid file"
kept=$(query "$dir" 'select n from kept')
[ "$kept" = 7 ] || fail "the data did not survive the restart: $kept"

pid=$(server_pid "$dir")
"$postgres" stop "$dir" || fail "stop"
for _ in $(seq 50); do [ -e "/proc/$pid" ] || break; sleep 0.1; done
[ ! -e "/proc/$pid" ] || fail "the server still runs after stop"
query "$dir" 'select 1' >/dev/null && fail "the server still answers after stop"

# As root: a folder only root may enter. The server's data lives elsewhere, linked from it.
if [ "$(id -u)" -eq 0 ]; then
  mkdir -m 700 "$top/private"
  dir=$top/private/pg
  dirs+=("$dir")
  "$postgres" start "$dir" >/dev/null || fail "no start in a folder the server's user cannot reach"
  [ -L "$dir/server" ] || fail "$dir/server is not a link to a folder the server's user owns"
  [ "$(query "$dir" 'select 1')" = 1 ] || fail "no answer through the link"
  target=$(readlink "$dir/server")
  "$postgres" remove "$dir" || fail "remove"
  [ ! -e "$target" ] && [ ! -e "$dir/server" ] || fail "remove left $target or its link"
fi
echo "PASS: scripts/postgres starts, reuses, recovers from a stale pid file and stops"
