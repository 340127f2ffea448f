#!/bin/sh
# Time and peak memory per page of tiger.eps through the host tool (1-bit
# screened plates) against Ghostscript's own 1-bit separation device (tiffsep1),
# at 300 and 720 dpi, on this machine in one run.
#
#   bench/rip-tiger.sh [BUILD_DIR]      (default build/release)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
. "$root/bench/host-tool.sh"
input=$root/../shared/corpus/tiger.eps
require "$tool" "$lib" "$input"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Runs a command under GNU time; prints seconds and peak resident kilobytes.
measure() {
    /usr/bin/time -f '%e %M' -o "$out/time" "$@" >/dev/null 2>"$out/log" || { cat "$out/log" >&2; exit 1; }
    cat "$out/time"
}

printf '%-6s %-10s %10s %12s %8s\n' dpi renderer seconds peak_kib ratio
for dpi in 300 720; do
    set -- $(measure "$tool" --lib "$lib" --libdir "$root/riplib" --dpi "$dpi" --bits 1 --out "$out/ours.tif" "$input")
    ours_s=$1 ours_m=$2
    set -- $(measure gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=tiffsep1 -r"$dpi" -dEPSCrop \
        -sOutputFile="$out/ref.tif" "$input")
    ref_s=$1 ref_m=$2
    ratio=$(awk -v a="$ours_s" -v b="$ref_s" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    printf '%-6s %-10s %10s %12s %8s\n' "$dpi" kelv3nt "$ours_s" "$ours_m" "$ratio"
    printf '%-6s %-10s %10s %12s %8s\n' "$dpi" tiffsep1 "$ref_s" "$ref_m" 1.00
done
