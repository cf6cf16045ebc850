#!/usr/bin/env bash
# Usage: run-under-wayland.sh CLIENT SERVICE
# Starts a headless Wayland compositor, korvana-service with its demo data, and the client on
# Qt's Wayland platform with no X display to fall back to; passes once the client's task hall has
# loaded the demo tasks. Skipped (77) where no compositor is installed.
set -uo pipefail
client=$1 service=$2
command -v weston >/dev/null || { echo "weston is not installed"; exit 77; }

work=$(mktemp -d)
chmod 700 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$work
weston --backend=headless-backend.so --socket=korvana-test --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/korvana-test" ] && break; sleep 0.1; done
[ -S "$work/korvana-test" ] || { cat "$work/weston.log"; echo "FAIL: no compositor"; exit 1; }

. "$(dirname "$0")/demo-service.sh"
start_demo_service "$service" "$work"

mkdir -p "$work/home"
env -u DISPLAY HOME="$work/home" WAYLAND_DISPLAY=korvana-test QT_QPA_PLATFORM=wayland \
  "$client" --api-url="http://$api" --update-url="http://$update" --print-when-ready \
  >"$work/client.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do grep -q '^korvana: task hall' "$work/client.log" && break; sleep 0.1; done
if grep -Eq '^korvana: task hall shows [1-9][0-9]* tasks$' "$work/client.log"; then
  exit 0
fi
cat "$work/client.log"
echo "FAIL: the client did not show the demo tasks under Wayland"
exit 1
