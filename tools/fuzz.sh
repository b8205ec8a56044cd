#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang, AddressSanitizer and UBSan (in build-fuzz/)
# and runs each for a given time, starting from the seed corpus in fuzz/corpus/<target>.
#   tools/fuzz.sh [seconds per target] [target ...]     default: 60 s, every target
# New inputs go to build-fuzz/corpus/<target> (the seeds in the repository stay as they are);
# a finding stops the run with the input saved as build-fuzz/findings/<target>/crash-*.
# Exit status: 0 when no target found anything.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_spectrum_file fuzz_wavefunction_file fuzz_number_text fuzz_eps_text)
build="$here/build-fuzz"

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DWAVELORE_FUZZ=ON -DWAVELORE_TESTS=OFF -DWAVELORE_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  max_len=4096
  case "$target" in
    fuzz_spectrum_file | fuzz_wavefunction_file) max_len=200000 ;;  # past the reader's 64 KiB buffer
    fuzz_number_text) max_len=512 ;;
  esac
  echo "== $target: $seconds s"
  log="$build/$target.log"
  set +e
  "$build/fuzz/$target" "$corpus" "$here/fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1
  rc=$?
  set -e
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)|ERROR|SUMMARY|check failed' "$log" || true
  if [ "$rc" != 0 ]; then
    echo "!! $target found a fault (exit $rc); see $log and $findings"
    status=1
  fi
done
exit $status
