#!/bin/sh
# The pathological pages (bench/pathological-set.sh: 100000 x 100000 1-bit
# procedure images of long runs and of varied rows, a million small fills in
# 256 grays and a million each in a colour of its own, 10000
# strings in the 35 base fonts, a 100000 x 100000 image of a PDF file, one path
# of a million points, 50000 clipped images) through the host tool keeping
# nothing, beside Ghostscript's bitcmyk to a null output with one rendering
# thread and with one per core. Per file: medians of interleaved rounds (each
# round runs every renderer once) of wall and CPU time and of peak PSS, and the
# ratio of our wall time to Ghostscript's faster setting ("bitcmyk-best").
#
# PSS is sampled through the run from /proc/PID/smaps_rollup of every process
# the run started (the host tool and its interpreter together, summed:
# bench/pss.sh); CPU time is GNU time's, the interpreter processes' included. The load average at the start
# and at the end is printed: the machine may be shared.
#
#   bench/rip-pathological.sh [-B BUILD_DIR] [-L LIBDIR] [-n N] [-f FILE]... [-b BITS] [DPI...]
#
# BUILD_DIR defaults to build/release, LIBDIR (the library folder the host tool
# gives the library) to riplib, N to 3, the files to the whole set, the bits to 1
# and the resolution to 720.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release
libdir=$root/riplib
rounds=3
files=
bits=1
while getopts B:L:n:f:b: option; do
    case $option in
    B) build=$OPTARG ;;
    L) libdir=$OPTARG ;;
    n) rounds=$OPTARG ;;
    f) files="$files $OPTARG" ;;
    b) bits=$OPTARG ;;
    *) echo "usage: $0 [-B BUILD_DIR] [-L LIBDIR] [-n N] [-f FILE]... [-b BITS] [DPI...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || set -- 720
. "$root/bench/host-tool.sh"
require "$tool" "$lib" "$libdir"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$root/bench/pathological-set.sh" "$out/set"
[ -n "$files" ] || files="image-runs.ps image-varied.ps fills.ps fills-colours.ps text.ps image.pdf path.ps clipped-images.ps"
cores=$(nproc)
if [ "$bits" = 1 ]; then levels=2; else levels=256; fi

# measure NAME COMMAND...: wall, CPU and peak PSS of the command (bench/pss.sh).
measure() {
    context="$input at $dpi dpi"
    run_sampled "$@"
}

run() {
    case $1 in
    kelv3nt-null) measure "$1" "$tool" --lib "$lib" --libdir "$libdir" --dpi "$dpi" --bits "$bits" \
        --workers "$cores" --discard "$input" ;;
    bitcmyk) measure "$1" gs -q -dBATCH -dNOPAUSE -dSAFER -r"$dpi" -sDEVICE=bitcmyk -dGrayValues="$levels" \
        -sOutputFile=/dev/null "$input" ;;
    bitcmyk-mt) measure "$1" gs -q -dBATCH -dNOPAUSE -dSAFER -r"$dpi" -sDEVICE=bitcmyk -dGrayValues="$levels" \
        -dNumRenderingThreads="$cores" -sOutputFile=/dev/null "$input" ;;
    esac
}

. "$root/bench/runs.sh"
. "$root/bench/pss.sh"

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-18s %5s %4s %-12s %8s %8s %10s %7s\n' file dpi bits renderer seconds cpu pss_kib ratio
for file in $files; do
    input=$out/set/$file
    for dpi in "$@"; do
        : >"$out/runs"
        round=0
        while [ "$round" -lt "$rounds" ]; do
            for renderer in kelv3nt-null bitcmyk bitcmyk-mt; do run "$renderer"; done
            round=$((round + 1))
        done
        best=bitcmyk
        if awk -v a="$(median bitcmyk-mt 2)" -v b="$(median bitcmyk 2)" \
            'BEGIN { exit !(a != "failed" && (b == "failed" || a + 0 < b + 0)) }'; then best=bitcmyk-mt; fi
        for renderer in kelv3nt-null $best; do
            label=$renderer
            [ "$renderer" = kelv3nt-null ] || label=bitcmyk-best
            ratio=-
            [ "$renderer" = kelv3nt-null ] || ratio=$(ratio "$(median kelv3nt-null 2)" "$(median "$renderer" 2)")
            printf '%-18s %5s %4s %-12s %8s %8s %10s %7s\n' "$file" "$dpi" "$bits" "$label" \
                "$(median "$renderer" 2)" "$(median "$renderer" 3)" "$(median "$renderer" 4)" "$ratio"
        done
    done
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
