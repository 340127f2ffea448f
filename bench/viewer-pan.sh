#!/bin/sh
# The image pane over a 720 dpi corpus page that the RIP job wrote with the real libkelv3nt.so:
# panning across it at 1:1 (tiles per second) and the time from a zoom to its tile, and from a
# fit to its tile (and its full-quality tile, when the pane asks for one). Headless. A FILE ending
# in .qpm is shown as it is. Zoom steps: bench/viewer-zoom.sh.
#
#   bench/viewer-pan.sh [BUILD_DIR] [FILE] [DPI] [STEPS]   (default build/release, tiger.eps, 720, 60)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
case $build in /*) ;; *) build=$root/$build ;; esac
tool=$build/tests/tools/viewerpanbench/viewer-pan-bench
library=$build/riplib/libkelv3nt.so
[ -x "$tool" ] || { echo "missing: $tool (ninja -C $build viewer-pan-bench)" >&2; exit 1; }
TESS_CORPUS_DIR=${TESS_CORPUS_DIR:-$root/../shared/corpus} QT_QPA_PLATFORM=offscreen \
    "$tool" "$library" "$(dirname "$library")" "${2:-tiger.eps}" "${3:-720}" "${4:-60}"
