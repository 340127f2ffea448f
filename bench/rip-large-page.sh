#!/bin/sh
# Peak memory and time of one large page through the host tool: 33 x 80 inches
# at 720 dpi (4 screened plates of 23760 x 57600 pixels), a CMYK image over the
# whole page and fills over it. The host tool keeps none of the plates
# (--discard), so the peak is the library's own: it should stay near the band
# memory and the display list's threshold, far below the size of the plates,
# while the image's rows go to the display list's temporary file.
#
#   bench/rip-large-page.sh [BUILD_DIR] [DPI]     (default build/release, 720)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
dpi=${2:-720}
. "$root/bench/host-tool.sh"
require "$tool" "$lib"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The page: the print-shop set's large image page.
width_in=33 height_in=80
"$root/bench/print-shop-set.sh" "$out" >/dev/null

# Runs a command under GNU time; prints seconds, CPU seconds (user and system)
# and peak resident kilobytes.
measure() {
    /usr/bin/time -f '%e %U %S %M' -o "$out/time" "$@" >/dev/null 2>"$out/log" || { cat "$out/log" >&2; exit 1; }
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$out/time"
}

columns=$(awk -v i="$width_in" -v d="$dpi" 'BEGIN { printf "%d", i * d }')
lines=$(awk -v i="$height_in" -v d="$dpi" 'BEGIN { printf "%d", i * d }')
plates_mib=$(awk -v c="$columns" -v l="$lines" 'BEGIN { printf "%.0f", int((c + 63) / 64) * 8 * l * 4 / 1048576 }')
echo "page ${width_in} x ${height_in} in at $dpi dpi: $columns x $lines pixels, 4 plates of 1 bit = $plates_mib MiB"
printf '%-12s %10s %10s %10s %12s\n' band_bytes seconds cpu peak_mib plates/peak
# The device's default band memory (2 MB bands, 1.5 MB of display list in
# memory), then bands of 16 MB, whose display list keeps 1.5 MB as well.
for band in 0 16000000; do
    set -- $(measure "$tool" --lib "$lib" --libdir "$root/riplib" --dpi "$dpi" --bits 1 --bandsize "$band" \
        --discard "$out/large-image.eps")
    peak_mib=$(awk -v k="$3" 'BEGIN { printf "%.0f", k / 1024 }')
    ratio=$(awk -v p="$plates_mib" -v m="$peak_mib" 'BEGIN { printf "%.1f", (m > 0 ? p / m : 0) }')
    printf '%-12s %10s %10s %10s %12s\n' "$([ "$band" -gt 0 ] && echo "$band" || echo 2000000)" "$1" "$2" "$peak_mib" \
        "$ratio"
done
