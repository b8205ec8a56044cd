#!/usr/bin/env bash
# Builds Wavelore with its tests and runs them all. A private PulseAudio server with null
# devices is started for the sound-server tests and stopped afterwards.
#   tools/run-tests.sh              build in build/, run every test
#   tools/run-tests.sh --sanitize   the same with AddressSanitizer + UBSan, in build-asan/,
#                                   without the tests labelled "realtime"
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
extra=()
ctest_extra=()
if [ "${1:-}" = "--sanitize" ]; then
  # Instrumented code cannot keep a sound server's pace: real-time tests are left out.
  ctest_extra=(-LE realtime)
  build="$here/build-asan"
  extra=(-DWAVELORE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
# Logic without windows, and no folder reaching above itself.
"$here/tools/check-layers.sh" "$build"

server_dir=""
cleanup() {
  if [ -n "$server_dir" ] && [ -f "$server_dir/pid" ]; then
    kill "$(cat "$server_dir/pid")" 2>/dev/null || true
  fi
  [ -n "$server_dir" ] && rm -rf "$server_dir"
}
trap cleanup EXIT
if [ -x "$here/tools/start-test-sound-server" ] && command -v pulseaudio >/dev/null; then
  server_dir=$(mktemp -d -t wavelore-pulse.XXXXXX)
  PULSE_SERVER=$("$here/tools/start-test-sound-server" "$server_dir")
  export PULSE_SERVER
  echo "test sound server: $PULSE_SERVER"
fi

export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --timeout 300 -j2 "${ctest_extra[@]}"
