#!/usr/bin/env bash
# Usage: run-cluster.sh SOURCE_ROOT KORVANA_SERVICE
# scripts/cluster with two nodes: its first line names the balancer, requests through the
# balancer reach both nodes, both nodes serve one database (a session opened through one is
# good on the other), the update port is balanced too, reads go on when a node is killed, and
# SIGTERM stops every process it started.
set -uo pipefail
root=$1 service=$2

# A short folder: the database server's socket path must fit in 108 bytes.
work=$(mktemp -d "${TMPDIR:-/tmp}/korvana-cluster.XXXXXX")
cluster=
cleanup() {
  [ -n "$cluster" ] && kill -TERM "$cluster" 2>/dev/null && wait "$cluster"
  "$root/scripts/postgres" remove "$work/postgres" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/node*.log "$work/nginx/error.log"; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -20 "$log" >&2; }
  done
  exit 1
}

"$root/scripts/cluster" --nodes 2 --work "$work" --service "$service" \
  -- --cheap-password-hashes >"$work/cluster.out" 2>&1 &
cluster=$!
for _ in $(seq 600); do
  grep -q '^cluster: logs in' "$work/cluster.out" && break
  kill -0 "$cluster" 2>/dev/null || break
  sleep 0.1
done
first=$(head -1 "$work/cluster.out")
[[ $first =~ ^cluster:\ api=127\.0\.0\.1:([0-9]+)\ update=127\.0\.0\.1:([0-9]+)$ ]] ||
  { cat "$work/cluster.out" >&2; fail "first line: '$first'"; }
api=127.0.0.1:${BASH_REMATCH[1]}
update=127.0.0.1:${BASH_REMATCH[2]}
mapfile -t node_api < <(sed -n 's/^cluster: node [0-9]* api=\([^ ]*\) .*/\1/p' "$work/cluster.out")
mapfile -t node_update < <(sed -n 's/^cluster: node [0-9]* .*update=\([^ ]*\) .*/\1/p' "$work/cluster.out")
mapfile -t node_pid < <(sed -n 's/^cluster: node [0-9]* .*pid=\([0-9]*\).*/\1/p' "$work/cluster.out")
[ ${#node_api[@]} -eq 2 ] && [ ${#node_update[@]} -eq 2 ] && [ ${#node_pid[@]} -eq 2 ] ||
  fail "expected two node lines: $(cat "$work/cluster.out")"

# GET URL: the status, the node that answered and the body, one per line.
get() {
  curl -s -m 10 -D "$work/header" -o "$work/body" "$1" || { echo "no answer"; return; }
  sed -n '1s/^HTTP\/[0-9.]* \([0-9]*\).*/\1/p' "$work/header"
  sed -n 's/^X-Korvana-Node: \([^\r]*\).*/\1/ip' "$work/header"
  cat "$work/body"
  echo
}
# The distinct words given, sorted, on one line.
distinct() { printf '%s\n' "$@" | sort -u | paste -sd' '; }

# Four reads of the online count: round robin takes two to each node.
answered=()
for _ in 1 2 3 4; do
  mapfile -t answer < <(get "http://$api/user/online")
  [ "${answer[0]}" = 200 ] || fail "GET /user/online through the balancer: ${answer[*]}"
  answered+=("${answer[1]}")
done
[ "$(distinct "${answered[@]}")" = "$(distinct "${node_api[@]}")" ] ||
  fail "the API answers came from ${answered[*]}, the nodes are ${node_api[*]}"

# A demo member logs in through one node; the session is good on both.
mapfile -t answer < <(get "http://$api/user?username=13800138001&password=demo1234")
[ "${answer[0]}" = 200 ] || fail "log-in through the balancer: ${answer[*]}"
token=$(sed -n 's/.*<View_Token>\([0-9a-f]*\)<.*/\1/p' <<<"${answer[2]}")
[ -n "$token" ] || fail "no token in ${answer[2]}"
answered=()
for _ in 1 2; do
  mapfile -t answer < <(get "http://$api/user?token=$token")
  [ "${answer[0]}" = 200 ] || fail "the session on node ${answer[1]}: ${answer[*]}"
  grep -q 13800138001 <<<"${answer[2]}" || fail "the profile on node ${answer[1]}: ${answer[2]}"
  answered+=("${answer[1]}")
done
[ "${answered[0]}" != "${answered[1]}" ] || fail "both profile reads went to ${answered[0]}"

# The update port, balanced over the nodes' update servers.
answered=()
for _ in 1 2; do
  mapfile -t answer < <(get "http://$update/version.xml")
  [ "${answer[0]}" = 200 ] || fail "GET /version.xml through the balancer: ${answer[*]}"
  grep -q '<version>' <<<"${answer[2]}" || fail "version.xml: ${answer[2]}"
  answered+=("${answer[1]}")
done
[ "$(distinct "${answered[@]}")" = "$(distinct "${node_update[@]}")" ] ||
  fail "the update answers came from ${answered[*]}, the nodes are ${node_update[*]}"

# A node goes away: the balancer sends reads on to the other one, so none of them fails.
kill -KILL "${node_pid[0]}"
for _ in 1 2 3 4; do
  mapfile -t answer < <(get "http://$api/tasks")
  [ "${answer[0]}" = 200 ] || fail "GET /tasks with node 1 gone: ${answer[*]}"
  # The nodes tried, in order: the last one answered.
  [ "${answer[1]##*, }" = "${node_api[1]}" ] || fail "GET /tasks with node 1 gone came from ${answer[1]}"
done

# SIGTERM: the script ends, and so do the nodes, nginx and the database server.
nginx_pid=$(cat "$work/nginx/nginx.pid")
postgres_pid=$(head -1 "$work/postgres/server/data/postmaster.pid")
kill -TERM "$cluster"
wait "$cluster"
cluster=
# The database server may still be on its way out when its pid file is gone: a few seconds.
alive() { [ -e "/proc/$1" ] && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]; }
for pid in "${node_pid[@]}" "$nginx_pid" "$postgres_pid"; do
  for _ in $(seq 50); do alive "$pid" || break; sleep 0.1; done
  if alive "$pid"; then
    fail "process $pid ($(tr '\0' ' ' <"/proc/$pid/cmdline")) outlived scripts/cluster"
  fi
done
echo "PASS: two nodes behind the balancer, one database, all stopped on SIGTERM"
