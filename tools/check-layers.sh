#!/usr/bin/env bash
# Checks the layering of the source tree; exits non-zero on the first kind of breach found.
#   tools/check-layers.sh [build-dir]
# 1. No logic folder (a layer without its ui/) includes a QtWidgets or QtPrintSupport header.
# 2. No folder includes a project header from a folder above it. From the bottom up:
#    common <- chart <- audio <- measure <- fit, wavefunction (fit and wavefunction are
#    peers); a layer's ui/ may include its own layer, whatever that layer may include and
#    chart/ui; app may include everything; tests and bench are not checked.
# 3. With a configured build directory: no logic library links Qt6::Widgets or
#    Qt6::PrintSupport, directly or through another library (read from cmake --graphviz).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$here/build}"
cd "$here"

logic_layers=(common chart audio measure fit wavefunction)

# What each folder may include besides itself.
declare -A below=(
  [common]=""
  [chart]="common"
  [audio]="chart common"
  [measure]="audio chart common"
  [fit]="measure audio chart common"
  [wavefunction]="measure audio chart common"
)
allowed_for() {
  local folder=$1
  case "$folder" in
    app) echo "*" ;;
    */ui) local layer=${folder%/ui}; echo "$folder $layer ${below[$layer]} chart/ui" ;;
    *) echo "$folder ${below[$folder]}" ;;
  esac
}

failures=0
fail() { echo "check-layers: $*" >&2; failures=$((failures + 1)); }

# The folders that hold sources: every layer, its ui/, and app.
folders=(app)
for layer in "${logic_layers[@]}"; do
  folders+=("$layer")
  [ -d "$layer/ui" ] && folders+=("$layer/ui")
done

# --- 1. Widgets headers in logic folders -------------------------------------------------
qt_headers=$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || true)
if [ -z "$qt_headers" ] || [ ! -d "$qt_headers/QtWidgets" ]; then
  echo "check-layers: cannot find the Qt 6 headers (qtpaths6 / qmake6)" >&2
  exit 2
fi
for layer in "${logic_layers[@]}"; do
  while IFS=: read -r file line header; do
    [ -n "$file" ] || continue
    name=${header#Qt*/}
    if [[ "$header" == QtWidgets/* || "$header" == QtPrintSupport/* ]] ||
       [ -e "$qt_headers/QtWidgets/$name" ] || [ -e "$qt_headers/QtPrintSupport/$name" ]; then
      fail "$file:$line: logic folder '$layer' includes <$header> (windows belong in $layer/ui or app)"
    fi
  done < <(find "$layer" -path "$layer/ui" -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
             xargs -0 -r grep -HnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q[A-Za-z/]*>' |
             sed -E 's/#[[:space:]]*include[[:space:]]*<([^>]*)>/\1/; s/:[[:space:]]*/:/2')
done

# --- 2. Include order -------------------------------------------------------------------
for folder in "${folders[@]}"; do
  allowed=$(allowed_for "$folder")
  [ "$allowed" = "*" ] && continue
  while IFS=: read -r file line target; do
    [ -n "$file" ] || continue
    case "$target" in */*) ;; *) continue ;; esac # a header beside the file
    target_folder=${target%/*}
    ok=0
    for a in $allowed; do
      [ "$target_folder" = "$a" ] && ok=1
    done
    [ $ok -eq 1 ] || fail "$file:$line: '$folder' includes \"$target\" from '$target_folder', which it may not (allowed: $allowed)"
  done < <(find "$folder" -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) -print0 |
             xargs -0 -r grep -HnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' |
             sed -E 's/#[[:space:]]*include[[:space:]]*"([^"]*)"/\1/; s/:[[:space:]]*/:/2')
done

# --- 3. Link interfaces of the logic libraries -------------------------------------------
if [ -f "$build/CMakeCache.txt" ]; then
  graph=$(mktemp -d -t wavelore-graph.XXXXXX)
  trap 'rm -rf "$graph"' EXIT
  cmake --graphviz="$graph/deps.dot" "$build" >/dev/null
  for layer in "${logic_layers[@]}"; do
    target=wavelore_$layer
    dot="$graph/deps.dot.$target"
    if [ ! -f "$dot" ]; then
      fail "no dependency graph for $target (is it still a target?)"
      continue
    fi
    for qt in Qt6::Widgets Qt6::PrintSupport; do
      if grep -q "label = \"$qt\"" "$dot"; then
        fail "$target links $qt (windows belong in a ui/ library or app)"
      fi
    done
  done
else
  echo "check-layers: no configured build in $build; link check skipped" >&2
fi

if [ $failures -ne 0 ]; then
  echo "check-layers: $failures breach(es) of the layering" >&2
  exit 1
fi
echo "check-layers: layering holds"
