#!/usr/bin/env bash
# Usage: check-install.sh BUILD PREFIX SYSCONFDIR BINDIR DATADIR MANDIR EXPECT_MANUAL_PAGES
# BINDIR, DATADIR and MANDIR are relative to PREFIX; SYSCONFDIR is absolute.
# Every problem is reported before the test fails, so one run names them all.
set -uo pipefail
build=$1 prefix=$2 sysconfdir=$3 bindir=$4 datadir=$5 mandir=$6 expect_manual_pages=$7

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! DESTDIR=$root cmake --install "$build" >"$root.log" 2>&1; then
  cat "$root.log" >&2
  rm -f "$root.log"
  echo "FAIL: cmake --install did not complete" >&2
  exit 1
fi
rm -f "$root.log"
top=$root$prefix
bin=$top/$bindir
share=$top/$datadir

# Nothing lands outside the prefix and the configuration folder.
stray=$(find "$root" -type f ! -path "$top/*" ! -path "$root$sysconfdir/*")
[ -z "$stray" ] || fail "installed outside $prefix and $sysconfdir: $stray"

# The programs, the Updater beside the client: the client starts it from its own folder.
for program in korvana korvana-updater korvana-service korvana-sign; do
  [ -x "$bin/$program" ] || fail "$bindir/$program is missing or not executable"
done

# The launcher entry, and what it points at: the program on the search path and the icon by name.
desktop=$share/applications/korvana.desktop
if [ -f "$desktop" ]; then
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" >&2 || fail "desktop-file-validate rejects korvana.desktop"
  else
    echo "note: desktop-file-validate not installed, desktop entry not validated" >&2
  fi
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$bin/$exec_program" ] || fail "Exec=$exec_program is not an installed program"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ "$icon" = korvana ] || fail "Icon=$icon, expected korvana"
  grep -q '^Name\[zh_CN\]=' "$desktop" || fail "desktop entry has no Chinese name"
  grep -q '^Comment\[zh_CN\]=' "$desktop" || fail "desktop entry has no Chinese comment"
else
  fail "$datadir/applications/korvana.desktop is missing"
fi

# Each size of the icon under its own size, and really that size: a theme trusts the folder name.
for size in 16 20 24 32 40 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/korvana.png
  if [ -f "$png" ]; then
    what=$(file -b "$png")
    [[ $what == "PNG image data, $size x $size,"* ]] || fail "${size}x${size} icon is: $what"
  else
    fail "hicolor ${size}x${size} icon is missing"
  fi
done
extra=$(find "$share/icons" -type f ! -path '*/apps/korvana.png' 2>/dev/null)
[ -z "$extra" ] || fail "unexpected icon files: $extra"

# AppStream: valid, and its launchable is the installed desktop entry.
metainfo=$(find "$share/metainfo" -name '*.metainfo.xml' 2>/dev/null)
if [ "$(wc -w <<<"$metainfo")" -eq 1 ]; then
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" >&2 || fail "appstreamcli rejects $metainfo"
  else
    echo "note: appstreamcli not installed, AppStream metadata not validated" >&2
  fi
  launchable=$(sed -n 's/.*<launchable type="desktop-id">\(.*\)<\/launchable>.*/\1/p' "$metainfo")
  [ -f "$share/applications/$launchable" ] || fail "AppStream launchable '$launchable' is not installed"
else
  fail "expected one AppStream file under $datadir/metainfo, found: ${metainfo:-none}"
fi

# A manual page per program, compressed, naming its program.
if [ "$expect_manual_pages" = 1 ]; then
  for program in korvana korvana-updater korvana-service korvana-sign; do
    page=$top/$mandir/man1/$program.1.gz
    if [ -f "$page" ]; then
      zcat "$page" | grep -q "^$program \\\\- " || fail "manual page of $program does not name it"
    else
      fail "$mandir/man1/$program.1.gz is missing"
    fi
  done
else
  echo "note: help2man not installed, manual pages not built" >&2
fi

# The service's unit: it starts the installed program with the installed options file, and
# systemd accepts it. systemd-analyze checks that the program exists, so it reads a copy that
# names the program inside the temporary root.
unit=$top/lib/systemd/system/korvana-service.service
options=$root$sysconfdir/default/korvana-service
[ -f "$options" ] || fail "$sysconfdir/default/korvana-service is missing"
if [ -f "$unit" ]; then
  grep -qx "ExecStart=$prefix/$bindir/korvana-service .*" "$unit" ||
    fail "unit does not start $prefix/$bindir/korvana-service"
  grep -qx "EnvironmentFile=-$sysconfdir/default/korvana-service" "$unit" ||
    fail "unit does not read $sysconfdir/default/korvana-service"
  grep -q '^KORVANA_SERVICE_OPTIONS=' "$options" || fail "options file sets no KORVANA_SERVICE_OPTIONS"
  if command -v systemd-analyze >/dev/null; then
    mkdir -p "$root/verify"
    sed "s#^ExecStart=$prefix/$bindir/#ExecStart=$bin/#" "$unit" >"$root/verify/korvana-service.service"
    # It only warns about a setting it ignores, so any word from it is a failure.
    said=$(systemd-analyze verify --man=no "$root/verify/korvana-service.service" 2>&1)
    status=$?
    [ "$status" -eq 0 ] && [ -z "$said" ] || fail "systemd-analyze verify: $said"
  else
    echo "note: systemd-analyze not installed, unit not verified" >&2
  fi
else
  fail "lib/systemd/system/korvana-service.service is missing"
fi

# The sample nginx configuration is one nginx accepts, its rules read from where it says to
# copy them (here: where they are installed).
examples=$share/doc/korvana-service/examples/nginx
if [ -f "$examples/korvana.conf" ]; then
  if command -v nginx >/dev/null; then
    mkdir -p "$root/nginx"
    sed "s#/etc/nginx/korvana/#$examples/#" "$examples/korvana.conf" >"$root/nginx/korvana.conf"
    printf 'pid %s;\nevents {}\nhttp { include %s; }\n' "$root/nginx/nginx.pid" \
      "$root/nginx/korvana.conf" >"$root/nginx/nginx.conf"
    nginx -t -q -e "$root/nginx/error.log" -p "$root/nginx" -c "$root/nginx/nginx.conf" 2>&1 ||
      fail "nginx refuses the sample configuration: $(cat "$root/nginx/error.log")"
  else
    echo "note: nginx not installed, the sample configuration not checked" >&2
  fi
else
  fail "doc/korvana-service/examples/nginx/korvana.conf is missing"
fi

[ "$failures" -eq 0 ] || exit 1
echo "install tree under $root checked"
