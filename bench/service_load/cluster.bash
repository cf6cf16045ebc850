# shellcheck shell=bash disable=SC2034,SC2154  # sourced by run, whose variables it uses
# The cluster part of bench/service_load/run, sourced by it after the single node's loads: the
# same loads through nginx as a balancer (scripts/cluster) in front of
#   sqlite+nginx   the one node on SQLite, so that what the balancer costs shows on its own;
#   pg xN          N nodes on one PostgreSQL database, for each N of CLUSTER_NODES.
# Each configuration starts from a database of its own, seeded alike (100 tasks), so that no
# load sees what an earlier one published. For each load: requests per second; CPU time per
# request of the nodes together, of the PostgreSQL server (the postmaster, its backends and
# helpers) and of nginx, from /proc/<pid>/stat over the measured window; database transactions
# per request (pg_stat_database: every statement outside a transaction is one, so this counts
# round trips; the server's statistics are flushed about once a second, hence the pauses around
# the window); the nodes' context switches per request (a worker waiting in epoll_wait is woken
# once for all the requests that arrived meanwhile: the fewer per request, the more requests
# each wake-up serves); and the highest peak resident memory (VmHWM) of a node. Ratios are
# against the single SQLite node measured before (the median of its rounds).
#
# Two goals are judged here: an empty GetMessages through the balancer on PostgreSQL costs the
# nodes no more CPU per request than the single SQLite node, and ListTasks without the hall
# cache reaches half of nginx serving the same bytes on PostgreSQL too (one node, asked
# directly, in turns with nginx as for SQLite above).

cluster_work=$work/cluster
mkdir -p "$cluster_work"
# The nodes' options for every load: as many workers as the single node, and the mixed load's
# quotas lifted as they were for it.
cluster_node_options=(--threads "$service_threads" --chats-per-minute 100000
  --chats-per-receiver 100000 --tasks-per-day 100000)
cluster_api=""
cluster_node_pids=()
cluster_node_apis=()
cluster_postmaster=""
cluster_database=""
cluster_admin_url=""

# Starts scripts/cluster with these options (before its --) and waits until it is up.
start_cluster() {
  local out=$cluster_work/cluster.out
  "$root/scripts/cluster" --work "$cluster_work" --service "$service" --no-access-log --no-demo \
    "$@" -- "${cluster_node_options[@]}" "${cluster_extra_options[@]}" >"$out" 2>&1 &
  cluster_pid=$!
  for _ in $(seq 600); do
    grep -q '^cluster: logs in' "$out" && break
    kill -0 "$cluster_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q '^cluster: logs in' "$out"; then
    echo "service_load: scripts/cluster did not start:" >&2
    cat "$out" >&2
    exit 1
  fi
  cluster_api=$(sed -n '1s/^cluster: api=\([^ ]*\) .*/\1/p' "$out")
  mapfile -t cluster_node_pids < <(sed -n 's/^cluster: node [0-9]* .*pid=\([0-9]*\).*/\1/p' "$out")
  mapfile -t cluster_node_apis < <(sed -n 's/^cluster: node [0-9]* api=\([^ ]*\) .*/\1/p' "$out")
  cluster_postmaster=$(head -1 "$cluster_work/postgres/server/data/postmaster.pid" 2>/dev/null || true)
}

stop_cluster() {
  kill -TERM "$cluster_pid" 2>/dev/null && wait "$cluster_pid" 2>/dev/null || true
  cluster_pid=""
}

ticks_of() {  # pids...: their CPU time so far (user and system), in clock ticks
  local pid total=0
  for pid in "$@"; do
    total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)))
  done
  echo "$total"
}

# The PostgreSQL server's CPU time so far: the postmaster's own and that of the children it
# reaped (cutime, cstime), plus that of its children still running. A backend that ends in the
# window is counted whole once reaped, less what it had used before the window: the difference
# of two readings is exact.
postgres_ticks() {
  [ -n "$cluster_postmaster" ] || { echo 0; return; }
  local own children
  own=$(awk '{print $14 + $15 + $16 + $17}' "/proc/$cluster_postmaster/stat" 2>/dev/null || echo 0)
  # shellcheck disable=SC2046
  children=$(ticks_of $(pgrep -P "$cluster_postmaster"))
  echo $((own + children))
}

nginx_ticks() {
  local master
  master=$(cat "$cluster_work/nginx/nginx.pid" 2>/dev/null || true)
  [ -n "$master" ] || { echo 0; return; }
  # shellcheck disable=SC2046
  ticks_of "$master" $(pgrep -P "$master")
}

# Transactions of the cluster's database so far, as the server's statistics have them.
database_transactions() {
  [ -n "$cluster_database" ] || { echo 0; return; }
  psql "$cluster_admin_url" -XAtqc "select xact_commit + xact_rollback from pg_stat_database
    where datname = '$cluster_database'"
}

per_request() {  # ticks, requests: microseconds of CPU per request
  awk -v t="$1" -v hz="$(getconf CLK_TCK)" -v n="$2" 'BEGIN { printf "%.1f", (n > 0 ? t * 1e6 / hz / n : 0) }'
}

ratio_of() {  # a, b: a / b with two decimals, or - without b
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'
}

median_of() { sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] }'; }

# One load through the balancer of the running cluster: configuration, load name, the single
# SQLite node's load to compare with, URL, then wrk's extra arguments. One line of the table;
# the figures also go to $work/cluster-<field>-<configuration>-<load>.
cluster_load() {
  local config=$1 name=$2 single=$3 url=$4
  shift 4
  wrk -t"$threads" -c"$connections" -d2s "$url" "$@" >/dev/null  # warm-up
  local pid
  for pid in "${cluster_node_pids[@]}"; do echo 5 >"/proc/$pid/clear_refs" 2>/dev/null || true; done
  [ -n "$cluster_database" ] && sleep 1.5  # the warm-up's statistics reach the server
  local nodes_before postgres_before nginx_before xact_before switches_before out
  xact_before=$(database_transactions)
  switches_before=$(switches_of "${cluster_node_pids[@]}")
  nodes_before=$(ticks_of "${cluster_node_pids[@]}")
  postgres_before=$(postgres_ticks)
  nginx_before=$(nginx_ticks)
  out=$(wrk -t"$threads" -c"$connections" -d"${duration}s" "$url" "$@")
  local nodes_ticks=$(($(ticks_of "${cluster_node_pids[@]}") - nodes_before))
  local switches=$(($(switches_of "${cluster_node_pids[@]}") - switches_before))
  local postgres_cpu=$(($(postgres_ticks) - postgres_before))
  local nginx_cpu=$(($(nginx_ticks) - nginx_before))
  [ -n "$cluster_database" ] && sleep 1.5
  local xact=$(($(database_transactions) - xact_before))
  local rps requests errors peak
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  requests=$(awk '/ requests in / {print $1}' <<<"$out")
  errors=$(grep -E 'Non-2xx|Socket errors' <<<"$out" | tr -s ' ' | paste -sd';' || true)
  peak=$(for pid in "${cluster_node_pids[@]}"; do
    awk '/^VmHWM:/ {print $2 / 1024}' "/proc/$pid/status"
  done | sort -n | tail -1)
  local cpu single_rps single_cpu
  cpu=$(per_request "$nodes_ticks" "$requests")
  single_rps=$(median_of "$work/single-rps-$single")
  single_cpu=$(median_of "$work/single-cpu-$single")
  local xact_per="-"
  [ -n "$cluster_database" ] && xact_per=$(awk -v x="$xact" -v n="$requests" 'BEGIN { printf "%.2f", (n > 0 ? x / n : 0) }')
  local switches_per
  switches_per=$(awk -v c="$switches" -v n="$requests" 'BEGIN { printf "%.2f", (n > 0 ? c / n : 0) }')
  printf '%-13s %-22s %9s %6s %8s %6s %6s %8s %6s %8s %7.1f  %s\n' "$config" "$name" "$rps" \
    "$(ratio_of "$rps" "$single_rps")" "$cpu" "$(ratio_of "$cpu" "$single_cpu")" "$switches_per" \
    "$(per_request "$postgres_cpu" "$requests")" "$xact_per" \
    "$(per_request "$nginx_cpu" "$requests")" "$peak" "$errors"
  echo "$rps" >"$work/cluster-rps-$config-$name"
  echo "$cpu" >"$work/cluster-cpu-$config-$name"
  echo "$switches_per" >"$work/cluster-switches-$config-$name"
}

# The mixed load through the balancer, with log-ins beside it as for the single node; a failure
# of either fails the benchmark.
cluster_mixed() {  # configuration, then the seed's four values
  local config=$1
  rm -f "$work/logins" "$work/mixed-unexpected"
  api=$cluster_api logins &
  local logins_pid=$!
  cluster_load "$config" "mixed" "korvana mixed" "http://$cluster_api" \
    -s "$(dirname "$0")/mixed.lua" -- "$2" "$3" "$4" "$5" "$work/mixed-unexpected"
  kill "$logins_pid" 2>/dev/null && wait "$logins_pid" 2>/dev/null || true
  local login_other
  login_other=$(grep -cvx 200 "$work/logins" 2>/dev/null || true)
  if [ -s "$work/mixed-unexpected" ] || [ "${login_other:-0}" -ne 0 ] || [ ! -s "$work/logins" ]; then
    cluster_failed=1
    echo "  $config mixed load: answers it did not ask for, or log-ins not answered 200:"
    sed 's/^/    /' "$work/mixed-unexpected" 2>/dev/null || true
    grep -vx 200 "$work/logins" 2>/dev/null | sort | uniq -c | sed 's/^/    log-in /' || true
  fi
}

# Every load of one configuration: GetMessages, ListTasks and the mixed load on nodes with the
# hall cache, then ListTasks on nodes without it. Options for scripts/cluster follow the seed's
# four values.
measure_configuration() {  # configuration, token, publisher token, poller id, task id, options...
  local config=$1 poller_token=$2 publisher=$3 poller=$4 task=$5
  shift 5
  cluster_extra_options=()
  start_cluster "$@"
  cluster_load "$config" "GetMessages(empty)" "korvana GetMessages(empty)" \
    "http://$cluster_api/get-message?token=$poller_token"
  cluster_load "$config" "ListTasks(100)" "korvana ListTasks(100)" "http://$cluster_api/tasks?price="
  stop_cluster
  cluster_extra_options=(--no-hall-cache)
  start_cluster "$@"
  cluster_load "$config" "ListTasks(100) no cache" "korvana ListTasks(100) no cache" \
    "http://$cluster_api/tasks?price="
  # One node on PostgreSQL, asked directly, in turns with nginx: the goal's measure on this engine.
  if [ "$config" = "pg x1" ]; then
    local round
    for round in $(seq "$rounds"); do
      service_pid=""
      load "nginx static ListTasks bytes" "$static_url" >>"$work/pg-rounds"
      service_pid=${cluster_node_pids[0]}
      load "pg node ListTasks(100) no cache" "http://${cluster_node_apis[0]}/tasks?price=" \
        >>"$work/pg-rounds"
      ratio "pg node ListTasks(100) no cache" >>"$work/ratios-pg-uncached"
      echo >>"$work/ratios-pg-uncached"
    done
  fi
  stop_cluster
  # The mixed load last: it publishes and chats, which the other loads must not see.
  cluster_extra_options=()
  start_cluster "$@"
  cluster_mixed "$config" "$poller_token" "$publisher" "$poller" "$task"
  stop_cluster
}

echo
echo "The cluster through nginx (CPU in µs per request; × is the ratio to the single SQLite node):"
printf '%-13s %-22s %9s %6s %8s %6s %6s %8s %6s %8s %7s\n' "configuration" "load" "req/s" "×" \
  "nodes" "×" "cs/req" "postgres" "xact" "nginx" "MiB/node"

# The one SQLite node behind the balancer, on a database seeded alike.
cluster_database=""
read -r s_token s_publisher s_poller s_task < <("$seed" "$cluster_work/sqlite.db" 100)
measure_configuration "sqlite+nginx" "$s_token" "$s_publisher" "$s_poller" "$s_task" \
  --nodes 1 --sqlite "$cluster_work/sqlite.db"
rm -f "$cluster_work"/sqlite.db*

# PostgreSQL: the server that scripts/cluster runs in the same folder, started here first to seed
# one database, which each configuration then copies afresh.
pg_started=$("$root/scripts/postgres" start "$cluster_work/postgres")
cluster_admin_url=${pg_started#postgres: url=}
psql "$cluster_admin_url" -Xqc 'create database load_seed' >/dev/null
read -r p_token p_publisher p_poller p_task < <("$seed" "${cluster_admin_url/\/postgres\?//load_seed?}" 100)
for n in $cluster_nodes; do
  "$root/scripts/postgres" start "$cluster_work/postgres" >/dev/null
  cluster_database=load_$n
  psql "$cluster_admin_url" -Xq -c "set client_min_messages = warning" \
    -c "drop database if exists $cluster_database" \
    -c "create database $cluster_database template load_seed" >/dev/null
  measure_configuration "pg x$n" "$p_token" "$p_publisher" "$p_poller" "$p_task" \
    --nodes "$n" --database "$cluster_database"
done
cluster_database=""

# The goals.
echo
# "No more service CPU per request than on the single SQLite node", read two ways: strictly,
# against the SQLite node as it runs alone, without a balancer; and against the same node behind
# the same balancer, so that what the balancer adds to a node's work (its requests come in
# smaller batches from one nginx worker than from wrk's connections) is not taken for what
# PostgreSQL costs. Each is judged on its own. Context switches per request beside them: on this
# two-core machine the nodes, nginx and wrk share the cores, so each node's workers are woken
# for fewer requests at a time the more nodes there are.
single_empty=$(median_of "$work/single-cpu-korvana GetMessages(empty)")
single_switches=$(tail -1 "$work/single-switches-korvana GetMessages(empty)")
behind_empty=$(cat "$work/cluster-cpu-sqlite+nginx-GetMessages(empty)")
behind_switches=$(cat "$work/cluster-switches-sqlite+nginx-GetMessages(empty)")
judge() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b ? "met" : "missed") }'; }
echo "GetMessages(empty), the nodes' CPU µs per request (context switches per request):" \
  "the SQLite node alone $single_empty ($single_switches), behind the balancer $behind_empty" \
  "($behind_switches)"
for n in $cluster_nodes; do
  cpu=$(cat "$work/cluster-cpu-pg x$n-GetMessages(empty)")
  switches=$(cat "$work/cluster-switches-pg x$n-GetMessages(empty)")
  echo "GetMessages(empty) through the balancer on PostgreSQL, $n node(s): $cpu ($switches);" \
    "goal against the SQLite node alone, $single_empty: $(judge "$cpu" "$single_empty");" \
    "against the SQLite node behind the same balancer, $behind_empty: $(judge "$cpu" "$behind_empty")"
done
if [ -s "$work/ratios-pg-uncached" ]; then
  echo "One node on PostgreSQL without the hall cache, asked directly, in turns with nginx:"
  sed 's/^/  /' "$work/pg-rounds"
  pg_ratio=$(median "$work/ratios-pg-uncached")
  echo "ListTasks without the hall cache / nginx, one node on PostgreSQL asked directly, median of" \
    "$rounds rounds: $pg_ratio (goal: at least 0.50):" \
    "$(awk -v r="$pg_ratio" 'BEGIN { print (r >= 0.5 ? "met" : "missed") }');" \
    "on SQLite: $(median "$work/ratios-uncached")" \
    "($(awk -v r="$(median "$work/ratios-uncached")" 'BEGIN { print (r >= 0.5 ? "met" : "missed") }'))"
fi
echo "mixed load through the balancer: only the answers it asked for (goal):" \
  "$([ "$cluster_failed" -eq 0 ] && echo met || echo NOT met)"
"$root/scripts/postgres" remove "$cluster_work/postgres" >/dev/null
