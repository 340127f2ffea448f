#!/bin/sh
# Pages that test scale, through the host tool (1-bit screened plates at 300
# dpi, its plates written) beside Ghostscript's tiffsep1 on the same file: wall
# time and peak memory (of the largest single process), medians of N rounds
# that run each renderer in turn, and kelv3nt's over Ghostscript's.
#
#   fills  a letter page of a million small fills (2 x 2.8 pt boxes in 77 CMYK
#          colours, one Flate content stream)
#   image  a letter page holding one 100000 x 100000 gray image with every row
#          present (a Flate stream of about 88 MB)
#
#   bench/rip-scale.sh [-B BUILD_DIR] [-n N] [-p PAGE]...      (build/release, 3, both pages)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release
rounds=3
pages=
while getopts B:n:p: option; do
    case $option in
    B) build=$OPTARG ;;
    n) rounds=$OPTARG ;;
    p) pages="$pages $OPTARG" ;;
    *) echo "usage: $0 [-B BUILD_DIR] [-n N] [-p fills|image]..." >&2; exit 2 ;;
    esac
done
[ -n "$pages" ] || pages="fills image"
. "$root/bench/host-tool.sh"
require "$tool" "$lib"
command -v python3 >/dev/null || { echo "python3 makes the pages: it is missing" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
. "$root/bench/runs.sh"

# make_page KIND FILE: writes the page.
make_page() {
    python3 - "$1" "$2" <<'PY'
import sys, zlib

def pdf(objects):
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)

def page(content, resources, more=()):
    return pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources " + resources + b" >>",
                b"<< /Filter /FlateDecode /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"] + list(more))

kind, path = sys.argv[1], sys.argv[2]
if kind == "fills":
    ops = b"".join(b"%.3f %.3f 0.2 0 k %.1f %.1f 2 2.8 re f\n" %
                   (i % 7 / 7, i % 11 / 11, i % 250 * 2.4 + 6, i // 250 % 250 * 3.1 + 6) for i in range(1000000))
    data = page(zlib.compress(ops, 6), b"<< >>")
else:
    # 64 different rows in runs of 7, each run compressed after a full flush,
    # so that equal runs compress to equal bytes: the stream is put together
    # from 64 pieces instead of compressing ten thousand million samples.
    w = h = 100000
    noise = bytes((i * 2654435761 >> 13) & 255 for i in range(4096))
    pieces = []
    for k in range(64):
        block = bytearray(((x * 3 + k * 17) >> 2) & 255 for x in range(4096))
        for i in range(0, 4096, 512):
            block[i:i + 24] = noise[(k * 24 + i) % 4000:(k * 24 + i) % 4000 + 24]
        run = (bytes(block) * (w // 4096 + 1))[:w] * 7
        c = zlib.compressobj(6)
        pieces.append((c.compress(run) + c.flush(zlib.Z_FULL_FLUSH), run))
    runs, rest = divmod(h, 7)
    # The zlib header once, then the raw blocks of each run, then the last rows with the checksum.
    stream = bytearray(pieces[0][0][:2])
    check = 1
    for r in range(runs):
        stream += pieces[r % 64][0][2:]
        check = zlib.adler32(pieces[r % 64][1], check)
    last = bytes(w) * rest
    c = zlib.compressobj(6)
    tail = c.compress(last) + c.flush(zlib.Z_FINISH)
    stream += tail[2:-4] + zlib.adler32(last, check).to_bytes(4, "big")
    image = (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8"
             b" /Filter /FlateDecode /Length %d >>\nstream\n" % (w, h, len(stream)) + bytes(stream) + b"\nendstream")
    data = page(zlib.compress(b"q 612 0 0 792 0 0 cm /Im Do Q"), b"<< /XObject << /Im 5 0 R >> >>", [image])
open(path, "wb").write(data)
PY
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '| page | kelv3nt | tiffsep1 | ratio | peak kelv3nt | peak tiffsep1 | ratio |\n|---|---|---|---|---|---|---|\n'
for kind in $pages; do
    pdf=$out/$kind.pdf
    make_page "$kind" "$pdf"
    : >"$out/runs"
    round=0
    while [ "$round" -lt "$rounds" ]; do
        run_timed kelv3nt "$tool" --lib "$lib" --libdir "$root/riplib" --dpi 300 --bits 1 --out "$out/ours.tif" "$pdf"
        run_timed tiffsep1 gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=tiffsep1 -r300 -sOutputFile="$out/ref%d.tif" "$pdf"
        round=$((round + 1))
    done
    ours_s=$(median kelv3nt 2) ref_s=$(median tiffsep1 2)
    ours_m=$(median kelv3nt 4) ref_m=$(median tiffsep1 4)
    mb() { awk -v k="$1" 'BEGIN { if (k == "failed") print k; else printf "%.0f MB", k / 1024 }'; }
    printf '| %s (%s MB of PDF) | %s s | %s s | %s | %s | %s | %s |\n' "$kind" \
        "$(awk -v b="$(wc -c <"$pdf")" 'BEGIN { printf "%.1f", b / 1e6 }')" "$ours_s" "$ref_s" \
        "$(ratio "$ours_s" "$ref_s")" "$(mb "$ours_m")" "$(mb "$ref_m")" "$(ratio "$ours_m" "$ref_m")"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
