#!/bin/bash
# Builds PeerChartProject.cpp (the project's chart against QPainter and QCustomPlot in one
# process) from an existing build of this checkout, with the peers' flags (-O2).
#   bench/chart/build-peer-chart.sh [BUILD_DIR] [OUT]   needs /work/shared/peers (resonance.h) and libqcustomplot-dev
set -euo pipefail
SRC=$(cd "$(dirname "$0")/../.." && pwd)
WL_BUILD=${1:-$SRC/build}
OUT=${2:-/tmp/pp-project}
PEERS=${PEERS:-/work/shared/peers}
mkdir -p "$OUT"
g++ -O2 -g -std=c++17 -Wall -Wextra -fPIC -Wno-deprecated-declarations -I"$SRC" -I"$PEERS" \
    -o "$OUT/chart_project" "$SRC/bench/chart/PeerChartProject.cpp" \
    "$WL_BUILD/chart/ui/libwavelore_chart_ui.a" "$WL_BUILD/chart/libwavelore_chart.a" \
    "$WL_BUILD/common/libwavelore_common.a" \
    $(pkg-config --cflags --libs Qt6Widgets Qt6PrintSupport Qt6Gui Qt6Core) -lQCustomPlotQt6 -ljpeg
echo "built $OUT/chart_project"
