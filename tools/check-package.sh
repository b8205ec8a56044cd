#!/usr/bin/env bash
# Checks what a desktop system gets: validates the menu entry, the AppStream metainfo and the
# man page, builds the Debian package, checks its dependencies and file list, installs it
# with apt, starts the installed `wavelore` (offscreen) until its main window shows, and
# removes the package again.
#   tools/check-package.sh [build-dir]      (default: build-package)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$here/build-package}"
cd "$here"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
fail() { echo "check-package: $*" >&2; exit 1; }
step() { echo "== check-package: $*"; }

# --- validators -----------------------------------------------------------------------------
step "desktop-file-validate, appstreamcli validate, man --warnings"
desktop-file-validate dist/org.wavelore.Wavelore.desktop
appstreamcli validate --no-net dist/org.wavelore.Wavelore.metainfo.xml
man_warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z dist/wavelore.1 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "man page warnings: $man_warnings"

# --- package --------------------------------------------------------------------------------
step "build and cpack -G DEB in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DWAVELORE_TESTS=OFF -DWAVELORE_BENCH=OFF -DWAVELORE_SANITIZE=OFF
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/wavelore_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/wavelore_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one wavelore_*.deb in $build"
deb=$(cd "$(dirname "${debs[0]}")" && pwd)/$(basename "${debs[0]}")

step "dpkg-deb -I / -c"
info=$(dpkg-deb -I "$deb")
echo "$info"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6gui6 libqt6printsupport6 libqt6svg6 libpulse0 libjpeg62-turbo libfftw3-single3; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = wavelore ] || fail "package name"
contents=$(dpkg-deb -c "$deb")
echo "$contents"
for path in ./usr/bin/wavelore ./usr/share/applications/org.wavelore.Wavelore.desktop \
            ./usr/share/icons/hicolor/scalable/apps/wavelore.svg \
            ./usr/share/metainfo/org.wavelore.Wavelore.metainfo.xml ./usr/share/man/man1/wavelore.1.gz; do
  grep -q " $path\$" <<<"$contents" || fail "package lacks $path"
done
# Nothing but the program's own files (no tests, benchmarks or headers).
extra=$(awk '{print $6}' <<<"$contents" | grep -v '/$' | grep -vE '^\./usr/(bin/wavelore|share/(applications|icons|metainfo|man)/)' || true)
[ -z "$extra" ] || fail "unexpected files in the package: $extra"
unpacked=$(mktemp -d)
run_home=$(mktemp -d)
log=$(mktemp)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  rm -rf "$unpacked" "$run_home" "$log"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$unpacked"
file "$unpacked/usr/bin/wavelore" | grep -q 'ELF 64-bit.*, stripped' || fail "binary: $(file "$unpacked/usr/bin/wavelore")"

# --- install, start, remove -----------------------------------------------------------------
step "apt install $deb"
DEBIAN_FRONTEND=noninteractive $sudo apt install -y -q "$deb"
[ "$(command -v wavelore)" = /usr/bin/wavelore ] || fail "wavelore is not on the PATH after installing"
desktop-file-validate /usr/share/applications/org.wavelore.Wavelore.desktop

step "start the installed wavelore offscreen"
# With Qt's accessibility cache log on, Qt logs every widget it describes, with its state;
# the main window is listed without "invisible" once it shows. A fresh HOME shows that the
# run writes nothing there.
HOME="$run_home" XDG_CONFIG_HOME= QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="qt.accessibility.cache.debug=true" \
  /usr/bin/wavelore >"$log" 2>&1 &
app_pid=$!
shown=0
for _ in $(seq 300); do
  if grep 'name="Orvelle controlled by Wavelore  8.1 " role=Window' "$log" | grep -vq invisible; then
    shown=1
    break
  fi
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
fi
app_pid=""
[ $shown -eq 1 ] || { cat "$log" >&2; fail "the installed wavelore did not show its main window within 30 s"; }
! grep -qi 'ambiguous' "$log" || fail "Qt reported an ambiguous shortcut: $(grep -i ambiguous "$log")"
left=$(find "$run_home" -type f)
[ -z "$left" ] || fail "the run left files in its HOME: $left"
echo "main window shown"

step "apt remove wavelore"
DEBIAN_FRONTEND=noninteractive $sudo apt remove -y -q wavelore
[ ! -e /usr/bin/wavelore ] || fail "/usr/bin/wavelore is still there after apt remove"
! dpkg-query -W -f='${Status}' wavelore 2>/dev/null | grep -q 'install ok installed' || fail "still installed"
echo "check-package: all checks passed"
