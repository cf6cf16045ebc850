#!/usr/bin/env bash
# Usage: run-accessibility.sh CLIENT SERVICE CHECK_SCRIPT
# Reads the client's windows as a screen reader does: a private D-Bus session with the desktop's
# accessibility bus and registry, an X server without a screen, korvana-service with its demo
# data, and the client; the check script then walks the accessibility tree over AT-SPI.
# Skipped (77) only where the accessibility bus cannot start; under CI (CI set) that fails too.
set -uo pipefail
client=$1 service=$2 check=$3

skip() {
  echo "SKIP: $*"
  if [ -n "${CI:-}" ]; then
    echo "FAIL: CI needs the accessibility test to run"
    exit 1
  fi
  exit 77
}

command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || skip "at-spi2-core is not installed"
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"

work=$(mktemp -d)
chmod 700 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"

# The session bus, ours alone; the accessibility bus is started on it by its launcher.
bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>"$work/dbus.log") ||
  skip "the session bus did not start: $(cat "$work/dbus.log")"
DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
DBUS_SESSION_BUS_PID=$(sed -n 2p <<<"$bus")
export DBUS_SESSION_BUS_ADDRESS DBUS_SESSION_BUS_PID
"$launcher" --launch-immediately >"$work/atspi.log" 2>&1 &
pids+=($!)
a11y=""
for _ in $(seq 100); do
  a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ')
  [ -n "$a11y" ] && break
  sleep 0.1
done
[ -n "$a11y" ] || skip "the accessibility bus did not start: $(cat "$work/atspi.log")"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "FAIL: no X server"; exit 1; }
export DISPLAY=:$(head -1 "$work/display")

. "$(dirname "$0")/demo-service.sh"
start_demo_service "$service" "$work"

# The toolkit speaks to the accessibility bus whether or not a screen reader runs.
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
  "$client" --api-url="http://$api" --update-url="http://$update" --print-when-ready \
  >"$work/client.log" 2>&1 &
client_pid=$!
pids+=($client_pid)
for _ in $(seq 300); do grep -q '^korvana: task hall' "$work/client.log" && break; sleep 0.1; done
grep -Eq '^korvana: task hall shows [1-9][0-9]* tasks$' "$work/client.log" ||
  { cat "$work/client.log"; echo "FAIL: the client did not show the demo tasks"; exit 1; }

"$python" "$check" --pid "$client_pid"
status=$?
[ $status -eq 0 ] || { echo "--- client log"; cat "$work/client.log"; }
exit $status
