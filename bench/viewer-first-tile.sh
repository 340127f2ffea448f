#!/bin/sh
# The viewer's first pictures of a 720 dpi corpus page: the RIP job writes its ripped raster file
# with the real libkelv3nt.so, then the raster-file source opens it and renders it whole at the
# zoom that fits a 1200 x 900 window, quick tile first, then the full one, with the process's PSS
# after opening and once the full tile is shown. One line per run. A FILE ending in .qpm is shown
# as it is (bench/viewer-large-page.sh makes a large one).
#
#   bench/viewer-first-tile.sh [BUILD_DIR] [FILE] [DPI] [RUNS]   (default build/release, tiger.eps, 720, 3)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
case $build in /*) ;; *) build=$root/$build ;; esac
tool=$build/tests/tools/viewerbench/viewer-first-tile-bench
library=$build/riplib/libkelv3nt.so
[ -x "$tool" ] || { echo "missing: $tool (ninja -C $build viewer-first-tile-bench)" >&2; exit 1; }
TESS_CORPUS_DIR=${TESS_CORPUS_DIR:-$root/../shared/corpus} \
    "$tool" "$library" "$(dirname "$library")" "${2:-tiger.eps}" "${3:-720}" "${4:-3}"
