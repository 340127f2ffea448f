#!/bin/sh
# The image pane's zoom steps over a ripped raster file: ROUNDS rounds, each on the file opened
# anew, from the fit in to 2:1 a step at a time and out again, each step from the command to its
# tile (median and most, and the processor time of a step), in a hidden pane. FILE is a corpus
# file or a path, ripped at DPI by the RIP job with the real libkelv3nt.so, or a .qpm shown as it
# is (bench/viewer-large-page.sh makes a large one). VIEWER_BENCH_STEPS=1 prints every step.
#
#   bench/viewer-zoom.sh [BUILD_DIR] [FILE] [DPI] [ROUNDS]   (default build/release, tiger.eps, 720, 3)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
case $build in /*) ;; *) build=$root/$build ;; esac
tool=$build/tests/tools/viewerpanbench/viewer-pan-bench
library=$build/riplib/libkelv3nt.so
[ -x "$tool" ] || { echo "missing: $tool (ninja -C $build viewer-pan-bench)" >&2; exit 1; }
TESS_CORPUS_DIR=${TESS_CORPUS_DIR:-$root/../shared/corpus} QT_QPA_PLATFORM=offscreen \
    "$tool" "$library" "$(dirname "$library")" "${2:-tiger.eps}" "${3:-720}" "${4:-3}" zoom
