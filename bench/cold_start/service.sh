# Sourced by bench/cold_start/run and bench/cold_start/profile: starts korvana-service with its
# demo data in a fresh work folder, publishing the built client's own version so that the version
# check lets the client start. Needs $build; sets $work, $api, $update and stops the service and
# removes the work folder on exit.

service="$build/service/korvana-service"
client="$build/app/korvana"
work=$(mktemp -d "${TMPDIR:-/tmp}/korvana-cold.XXXXXX")
service_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill -TERM "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/release"
printf '<?xml version="1.0" encoding="utf-8"?>\n<Version>%s</Version>\n' \
  "$("$client" --version | awk '{print $2}')" >"$work/release/version.xml"
"$service" --demo --cheap-password-hashes --release "$work/release" \
  --api 127.0.0.1:0 --update 127.0.0.1:0 "$work/demo.db" >"$work/service.out" 2>"$work/service.err" &
service_pid=$!
ready=""
for _ in $(seq 1 200); do
  ready=$(grep -m1 '^korvana-service api=' "$work/service.out" || true)
  [ -n "$ready" ] && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$ready" ]; then
  echo "cold_start: korvana-service did not start:" >&2
  cat "$work/service.err" >&2
  exit 1
fi
api=http://$(sed -E 's/.*api=([^ ]+).*/\1/' <<<"$ready")
update=http://$(sed -E 's/.*update=([^ ]+).*/\1/' <<<"$ready")

# The client keeps its settings and data in the work folder.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
