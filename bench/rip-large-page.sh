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

# The page: an image of 3000 x 7200 CMYK samples (86 MB of rows; sixteen
# different rows in turn, so the file stays small), then 400 tinted boxes.
width_in=33 height_in=80
cat >"$out/large.eps" <<EOF
%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 $((width_in * 72)) $((height_in * 72))
%%EndComments
/w 3000 def /h 7200 def
/rows 16 array def
0 1 15 {
    /r exch def
    /s w 4 mul string def
    0 1 w 1 sub {
        /x exch def
        s x 4 mul x r 16 mul add 255 and put
        s x 4 mul 1 add x 3 idiv r 8 mul add 255 and put
        s x 4 mul 2 add 255 x 5 idiv r add 255 and sub put
        s x 4 mul 3 add r 16 mul put
    } for
    rows r s put
} for
/n 0 def
gsave
$((width_in * 72)) $((height_in * 72)) scale
w h 8 [w 0 0 h neg 0 h] { rows n 16 mod get /n n 1 add def } false 4 colorimage
grestore
0 1 399 {
    /i exch def
    i 20 mod 100 div i 7 mod 10 div 0.3 i 3 mod 3 div setcmykcolor
    i 20 mod 118 mul 10 add i 20 idiv 288 mul 10 add 100 250 rectfill
} for
showpage
%%EOF
EOF

# Runs a command under GNU time; prints seconds and peak resident kilobytes.
measure() {
    /usr/bin/time -f '%e %M' -o "$out/time" "$@" >/dev/null 2>"$out/log" || { cat "$out/log" >&2; exit 1; }
    cat "$out/time"
}

columns=$(awk -v i="$width_in" -v d="$dpi" 'BEGIN { printf "%d", i * d }')
lines=$(awk -v i="$height_in" -v d="$dpi" 'BEGIN { printf "%d", i * d }')
plates_mib=$(awk -v c="$columns" -v l="$lines" 'BEGIN { printf "%.0f", int((c + 63) / 64) * 8 * l * 4 / 1048576 }')
echo "page ${width_in} x ${height_in} in at $dpi dpi: $columns x $lines pixels, 4 plates of 1 bit = $plates_mib MiB"
printf '%-12s %10s %10s %12s\n' band_bytes seconds peak_mib plates/peak
# The device's default band memory (2 MB bands, 1.5 MB of display list in
# memory), then bands of 16 MB, whose display list keeps 1.5 MB as well.
for band in 0 16000000; do
    set -- $(measure "$tool" --lib "$lib" --libdir "$root/riplib" --dpi "$dpi" --bits 1 --bandsize "$band" \
        --discard "$out/large.eps")
    peak_mib=$(awk -v k="$2" 'BEGIN { printf "%.0f", k / 1024 }')
    ratio=$(awk -v p="$plates_mib" -v m="$peak_mib" 'BEGIN { printf "%.1f", (m > 0 ? p / m : 0) }')
    printf '%-12s %10s %10s %12s\n' "$([ "$band" -gt 0 ] && echo "$band" || echo 2000000)" "$1" "$peak_mib" "$ratio"
done
