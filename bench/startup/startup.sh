#!/usr/bin/env bash
# Start-up of the program against a minimal Qt Widgets window built by the same build
# (bench/startup/StartupFloor.cpp), in one run, on a private Xvfb with the xcb platform.
#
#   bench/startup/startup.sh [--reps N] [--limit R] [--callgrind] [BUILD_DIR]
#
# Per launch, the two programs interleaved:
#   ms        launch until a visible window of the process exists (xdotool, polled every ~2 ms)
#   cpu_ms    user + system CPU of the process at that moment (10 ms ticks)
#   rss_kB    VmRSS 3 s after launch
#   priv_kB   private memory (Private_Clean + Private_Dirty of smaps_rollup) 3 s after launch
#   anon_kB   of that, anonymous memory (heap and mmaps; Anonymous of smaps_rollup)
# Then the medians and the ratios program / floor. With --limit R the exit status is 1 when
# the median time ratio exceeds R. --callgrind adds the instruction count of each program up
# to its visible window (callgrind, dumped when the window appears; slow).
# No sound server is reachable (PULSE_SERVER unset, a fresh XDG_RUNTIME_DIR): the program
# runs on its simulated resonator. KEEP_PROFILE=prefix keeps the callgrind dumps as
# prefix.<program>. Needs Xvfb and xdotool (apt-get install xvfb xdotool).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
reps=11
limit=""
callgrind=0
build="$here/build"
while [ $# -gt 0 ]; do
  case "$1" in
    --reps) reps=$2; shift 2 ;;
    --limit) limit=$2; shift 2 ;;
    --callgrind) callgrind=1; shift ;;
    -h|--help) sed -n "2,18p" "$0"; exit 0 ;;
    *) build=$1; shift ;;
  esac
done
app="$build/wavelore"
floor="$build/bench/startup/startup_floor"
for p in "$app" "$floor"; do
  [ -x "$p" ] || { echo "missing $p (build the targets wavelore and startup_floor)" >&2; exit 2; }
done
for t in Xvfb xdotool; do
  command -v "$t" >/dev/null || { echo "missing $t" >&2; exit 2; }
done

tmp=$(mktemp -d -t wavelore-startup.XXXXXX)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
unset PULSE_SERVER
export XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$tmp/display")"
export QT_QPA_PLATFORM=xcb

now_ns() { date +%s%N; }
has_window() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1; }

# one program -> "us cpu_ms rss_kB priv_kB anon_kB"
launch() {
  local t0 t1 pid wid="" cpu rss priv anon left
  t0=$(now_ns)
  "$1" >/dev/null 2>&1 &
  pid=$!
  while [ $(( $(now_ns) - t0 )) -lt 30000000000 ] && kill -0 "$pid" 2>/dev/null; do
    wid=$(has_window "$pid")
    [ -n "$wid" ] && break
    sleep 0.002
  done
  t1=$(now_ns)
  cpu=$(awk '{print ($14 + $15) * 10}' "/proc/$pid/stat" 2>/dev/null || echo NA)
  left=$(( 3000000000 - (t1 - t0) ))
  [ "$left" -gt 0 ] && sleep "$(awk -v n="$left" 'BEGIN {printf "%.3f", n / 1e9}')"
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo NA)
  priv=$(awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo NA)
  anon=$(awk '/^Anonymous:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo NA)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -n "$wid" ] || { echo "no window from $1" >&2; echo "NA NA NA NA NA"; return; }
  echo "$(( (t1 - t0) / 1000 )) $cpu $rss $priv $anon"
}

echo "# rep program us_to_window cpu_ms rss_kB private_kB anonymous_kB   (load $(cut -d' ' -f1-3 /proc/loadavg))"
for r in $(seq "$reps"); do
  for p in "$app" "$floor"; do
    echo "$r $(basename "$p") $(launch "$p")" | tee -a "$tmp/runs"
  done
done

median() {  # program column -> median of that column
  awk -v p="$1" -v c="$2" '$2 == p && $c != "NA" {print $c}' "$tmp/runs" | sort -n |
    awk '{v[NR] = $1} END {if (NR == 0) print "NA"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
a=$(basename "$app"); f=$(basename "$floor")
printf '\n%-22s %12s %12s %8s\n' "median" "$a" "$f" "ratio"
ratio_ms=""
for c in 3:ms_to_window 4:cpu_ms 5:rss_kB 6:private_kB 7:anonymous_kB; do
  col=${c%%:*}; name=${c#*:}
  va=$(median "$a" "$col"); vf=$(median "$f" "$col")
  [ "$col" = 3 ] && { va=$(awk -v v="$va" 'BEGIN {printf "%.1f", v / 1000}'); vf=$(awk -v v="$vf" 'BEGIN {printf "%.1f", v / 1000}'); }
  ratio=$(awk -v x="$va" -v y="$vf" 'BEGIN {if (y > 0) printf "%.2f", x / y; else print "NA"}')
  [ "$col" = 3 ] && ratio_ms=$ratio
  printf '%-22s %12s %12s %8s\n' "$name" "$va" "$vf" "$ratio"
done
echo "# load $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "$callgrind" = 1 ]; then
  command -v valgrind >/dev/null || { echo "missing valgrind" >&2; exit 2; }
  echo
  for p in "$app" "$floor"; do
    out="$tmp/cg.$(basename "$p")"
    valgrind --tool=callgrind --dump-instr=no --callgrind-out-file="$out" "$p" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1200); do [ -n "$(has_window "$pid")" ] && break; sleep 0.05; done
    callgrind_control -d "$pid" >/dev/null 2>&1 || true
    for _ in $(seq 100); do [ -s "$out.1" ] && break; sleep 0.1; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    printf 'instructions to window %-14s %14s\n' "$(basename "$p")" "$(awk '/^totals:/ {print $2}' "$out.1")"
    [ -n "${KEEP_PROFILE:-}" ] && cp "$out.1" "$KEEP_PROFILE.$(basename "$p")"
  done
fi

if [ -n "$limit" ]; then
  if awk -v r="$ratio_ms" -v l="$limit" 'BEGIN {exit !(r != "NA" && r <= l)}'; then
    echo "time ratio $ratio_ms <= $limit"
  else
    echo "time ratio $ratio_ms exceeds $limit"
    exit 1
  fi
fi
