#!/bin/sh
# Time and peak memory of a 1 KB PDF whose letter page holds one 100000 x 100000
# gray image (its data ends after a few bytes; the rest of its rows are zero)
# through the host tool (1-bit screened plates) against Ghostscript's tiffsep1
# on the same file, at 300 dpi, each run RUNS times (default 3) alternately;
# prints every run and the medians.
#
#   bench/rip-huge-image.sh [BUILD_DIR]      (default build/release)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
. "$root/bench/host-tool.sh"
runs=${RUNS:-3}
require "$tool" "$lib"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pdf=$out/huge-image.pdf

# The PDF, objects 1 to 5 with their cross-reference table.
content='q 612 0 0 792 0 0 cm /Im Do Q'
{
    printf '%%PDF-1.4\n'
    printf '1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n'
    printf '2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n'
    printf '3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R'
    printf ' /Resources << /XObject << /Im 5 0 R >> >> >>\nendobj\n'
    printf '4 0 obj\n<< /Length %d >>\nstream\n%s\nendstream\nendobj\n' "${#content}" "$content"
    printf '5 0 obj\n<< /Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ColorSpace /DeviceGray'
    printf ' /BitsPerComponent 8 /Length 3 >>\nstream\nabc\nendstream\nendobj\n'
} >"$pdf.body"
offsets=$(awk 'BEGIN { at = 0 } /^[0-9]+ 0 obj$/ { print at } { at += length($0) + 1 }' "$pdf.body")
xref=$(wc -c <"$pdf.body")
{
    cat "$pdf.body"
    printf 'xref\n0 6\n0000000000 65535 f \n'
    for offset in $offsets; do printf '%010d 00000 n \n' "$offset"; done
    printf 'trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' "$xref"
} >"$pdf"

# Runs a command under GNU time; prints seconds and peak resident kilobytes.
measure() {
    /usr/bin/time -f '%e %M' -o "$out/time" "$@" >/dev/null 2>"$out/log" || { cat "$out/log" >&2; exit 1; }
    cat "$out/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-4s %-10s %10s %12s\n' run renderer seconds peak_kib
: >"$out/ours" && : >"$out/ref"
i=1
while [ "$i" -le "$runs" ]; do
    set -- $(measure "$tool" --lib "$lib" --libdir "$root/riplib" --dpi 300 --bits 1 --out "$out/ours.tif" "$pdf")
    echo "$1" >>"$out/ours"
    printf '%-4s %-10s %10s %12s\n' "$i" kelv3nt "$1" "$2"
    set -- $(measure gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=tiffsep1 -r300 -sOutputFile="$out/ref.tif" "$pdf")
    echo "$1" >>"$out/ref"
    printf '%-4s %-10s %10s %12s\n' "$i" tiffsep1 "$1" "$2"
    i=$((i + 1))
done
ours=$(median <"$out/ours")
ref=$(median <"$out/ref")
ratio=$(awk -v a="$ours" -v b="$ref" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
printf 'median: kelv3nt %s s, tiffsep1 %s s, ratio %s (%s bytes of PDF)\n' "$ours" "$ref" "$ratio" "$(wc -c <"$pdf")"
