# Sourced by the scripts beside it. start_demo_service SERVICE WORK starts korvana-service with
# the demo data on free ports of 127.0.0.1 and a database in WORK, adds its pid to pids, and sets
# api and update to the addresses it reports; it fails the test when the service does not start.
start_demo_service() {
  "$1" --api 127.0.0.1:0 --update 127.0.0.1:0 --demo --cheap-password-hashes \
    "$2/service.db" >"$2/service.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q 'api=' "$2/service.log" && break; sleep 0.1; done
  api=$(sed -n 's/.*api=\([^ ]*\).*/\1/p' "$2/service.log")
  update=$(sed -n 's/.*update=\([^ ]*\).*/\1/p' "$2/service.log")
  [ -n "$api" ] || { cat "$2/service.log"; echo "FAIL: the service did not start"; exit 1; }
}
