#!/bin/sh
# Cancel latency at 720 dpi: the host tool answers the first poll from a given
# moment of the input call on with an abort, as the program's cancel does, and
# reports the time from that answer to the return of kelv_input ("latency")
# and from the moment of the cancel to the poll that took it ("asked after").
# On tiger.eps, the largest corpus file and escher.ps and colorcir.ps (whose
# bands held a cancel longest), for cancels at several moments, with the band
# workers the library takes (KELV_BAND_WORKERS=N in the environment asks for N).
# Then a job's own time limit while its page renders: four hundred page-sized fills
# at 600 dpi under a limit of one second, from the job's start to its return.
#
#   bench/cancel-latency.sh [BUILD_DIR]      (default build/release; TESS_CORPUS_DIR names the corpus)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
. "$root/bench/host-tool.sh"
corpus=${TESS_CORPUS_DIR:-$root/../shared/corpus}
largest=$(ls -S "$corpus"/*.ps "$corpus"/*.eps "$corpus"/*.pdf 2>/dev/null | head -n 1)
require "$tool" "$lib" "$corpus/tiger.eps" "$largest" "$corpus/escher.ps" "$corpus/colorcir.ps"

echo "band workers: ${KELV_BAND_WORKERS:-one per core}; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-24s %10s %12s %14s\n' file cancel_ms latency_s asked_after_s
for input in "$corpus/tiger.eps" "$largest" "$corpus/escher.ps" "$corpus/colorcir.ps"; do
    for ms in 0 50 100 150 200 300 400; do
        line=$("$tool" --lib "$lib" --libdir "$root/riplib" --dpi 720 --discard --abort-after "$ms" "$input" 2>/dev/null |
               sed -n 's/^abort latency: \([0-9.]*\) s (asked \([-0-9.]*\) s.*/\1 \2/p')
        [ -n "$line" ] || line="finished -"
        set -- $line
        printf '%-24s %10s %12s %14s\n' "$(basename "$input")" "$ms" "$1" "$2"
    done
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
{
    echo '%!PS'
    echo '<< /PageSize [1440 1440] >> setpagedevice statusdict begin 1 setjobtimeout end'
    i=0
    while [ $i -lt 400 ]; do
        echo "$((i % 4)) 4 div 0.5 0.3 0.1 setcmykcolor 0 0 1440 1440 rectfill"
        i=$((i + 1))
    done
    echo showpage
} >"$tmp/limit.ps"
start=$(date +%s.%N)
"$tool" --lib "$lib" --libdir "$root/riplib" --dpi 600 --discard "$tmp/limit.ps" >/dev/null 2>&1 || true
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "time limit 1 s, a page of 400 fills at 600 dpi: the job returned after %.2f s\n", e - s }'
