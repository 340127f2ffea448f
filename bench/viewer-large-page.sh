#!/bin/sh
# The viewer over a shop-sized page: the print-shop set's large image page (33 x 80 in, a CMYK
# image over the whole page) ripped once by the RIP job with the real libkelv3nt.so into a .qpm
# (at 720 dpi 23760 x 57600 pixels, four 1-bit plates, 684 MB), then shown by the viewer
# benches: the first pictures with the PSS of viewing it (viewer-first-tile.sh), zoom steps
# (viewer-zoom.sh) and panning (viewer-pan.sh). The file goes when the bench ends; KEEP=PATH
# keeps it there (and a file already there is shown without ripping).
#
#   bench/viewer-large-page.sh [BUILD_DIR] [DPI] [RUNS]   (default build/release, 720, 3)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
case $build in /*) ;; *) build=$root/$build ;; esac
dpi=${2:-720}
runs=${3:-3}
rip=$build/tests/tools/viewerbench/viewer-rip-qpm
library=$build/riplib/libkelv3nt.so
[ -x "$rip" ] || { echo "missing: $rip (ninja -C $build viewer-rip-qpm)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
qpm=${KEEP:-$out/large-image.qpm}
if [ ! -f "$qpm" ]; then
    "$root/bench/print-shop-set.sh" "$out" >/dev/null
    "$rip" "$library" "$(dirname "$library")" "$out/large-image.eps" "$dpi" "$qpm" >"$out/rip.log" 2>&1 ||
        { cat "$out/rip.log" >&2; exit 1; }
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$root/bench/viewer-first-tile.sh" "$build" "$qpm" "$dpi" "$runs" 2>&1 | grep -v 'RIP lock'
"$root/bench/viewer-zoom.sh" "$build" "$qpm" "$dpi" "$runs" 2>&1 | grep -v 'RIP lock\|XDG_RUNTIME'
"$root/bench/viewer-pan.sh" "$build" "$qpm" "$dpi" 20 2>&1 | grep -v 'RIP lock\|XDG_RUNTIME'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
