#!/bin/sh
# Wall time, CPU time and peak PSS of every corpus file through the host
# tool (kelv3nt), beside Ghostscript's separation devices (tiffsep1 for 1-bit,
# tiffsep for 8-bit) and its bitcmyk device to a null output, single-threaded
# and with one rendering thread per core. Repetitions are interleaved (each
# round runs every renderer once) and the median of N rounds is printed.
#
#   bench/rip-corpus.sh [-B BUILD_DIR] [-c CORPUS_DIR] [-n N] [-f FILE]... [-b BITS] [-N] [DPI...]
#
# BUILD_DIR defaults to build/release, CORPUS_DIR to $TESS_CORPUS_DIR or the
# shared corpus, N to 3, the files to the whole corpus, the bits to 1 and 8 and
# the resolutions to 300, 720, 1200 and 2400. -N runs only the renderers that
# keep nothing (kelv3nt-null, bitcmyk, bitcmyk-mt).
#
# The row "bitcmyk-best" is Ghostscript's faster setting for the file (one
# rendering thread or one per core, whichever median is lower), the figure the
# project's table compares with.
#
# kelv3nt runs twice: writing its plates into a TIFF file ("kelv3nt", beside the
# separation devices, which write theirs) and keeping nothing ("kelv3nt-null",
# beside bitcmyk's null output). ratio is the wall time of the kelv3nt run of
# the same kind over that renderer's. CPU time is GNU time's, the interpreter
# processes' included (the host tool collects them at its end). Memory is the
# peak of the PSS of every process of the run summed (the host tool and its
# interpreters together; Ghostscript's one process), sampled through the run
# (bench/pss.sh); the host tool writes its file strip by strip as the bands
# come, so both kelv3nt runs show about the library's own. The load average at
# the start and at the end is printed: the machine may be shared.
# A run that fails is reported on standard error and its row says "failed".
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${TESS_CORPUS_DIR:-$root/../shared/corpus}
build=$root/build/release
rounds=3
files=
depths="1 8"
null_only=
while getopts B:c:n:f:b:N option; do
    case $option in
    B) build=$OPTARG ;;
    c) corpus=$OPTARG ;;
    n) rounds=$OPTARG ;;
    f) files="$files $OPTARG" ;;
    b) depths=$OPTARG ;;
    N) null_only=1 ;;
    *) echo "usage: $0 [-B BUILD_DIR] [-c CORPUS_DIR] [-n N] [-f FILE]... [-b BITS] [-N] [DPI...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || set -- 300 720 1200 2400
. "$root/bench/host-tool.sh"
[ -n "$files" ] || files=$(ls "$corpus"/*.ps "$corpus"/*.eps "$corpus"/*.pdf 2>/dev/null || true)
[ -n "$files" ] || { echo "no corpus files in $corpus" >&2; exit 1; }
cores=$(nproc)
require "$tool" "$lib" $files
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# measure NAME COMMAND...: wall, CPU and peak PSS of the command (bench/pss.sh).
measure() {
    rm -f "$out"/page*
    context="$(basename "$input") at $dpi dpi, $bits-bit"
    run_sampled "$@"
}

# Runs one renderer of the page set up by the loop below.
run() {
    case $1 in
    kelv3nt) measure "$1" "$tool" --lib "$lib" --libdir "$root/riplib" --dpi "$dpi" --bits "$bits" \
        --workers "$cores" --out "$out/page.tif" "$input" ;;
    kelv3nt-null) measure "$1" "$tool" --lib "$lib" --libdir "$root/riplib" --dpi "$dpi" --bits "$bits" \
        --workers "$cores" --discard "$input" ;;
    tiffsep*) measure "$1" gs $gs_options -r"$dpi" -sDEVICE="$1" -sOutputFile="$out/page%d.tif" "$input" ;;
    bitcmyk) measure "$1" gs $gs_options -r"$dpi" -sDEVICE=bitcmyk -dGrayValues="$levels" -sOutputFile=/dev/null "$input" ;;
    bitcmyk-mt) measure "$1" gs $gs_options -r"$dpi" -sDEVICE=bitcmyk -dGrayValues="$levels" \
        -dNumRenderingThreads="$cores" -sOutputFile=/dev/null "$input" ;;
    esac
}

# median (the median of one column of a renderer's runs) and ratio; run_sampled.
. "$root/bench/runs.sh"
. "$root/bench/pss.sh"

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-24s %5s %4s %-12s %8s %8s %10s %7s\n' file dpi bits renderer seconds cpu pss_kib ratio
for input in $files; do
    gs_options="-q -dBATCH -dNOPAUSE -dSAFER"
    case $input in *.eps) gs_options="$gs_options -dEPSCrop" ;; esac
    for dpi in "$@"; do
        for bits in $depths; do
            if [ "$bits" = 1 ]; then separations=tiffsep1 levels=2; else separations=tiffsep levels=256; fi
            renderers="kelv3nt kelv3nt-null $separations bitcmyk bitcmyk-mt"
            [ -z "$null_only" ] || renderers="kelv3nt-null bitcmyk bitcmyk-mt"
            : >"$out/runs"
            round=0
            while [ "$round" -lt "$rounds" ]; do
                for renderer in $renderers; do
                    run "$renderer"
                done
                round=$((round + 1))
            done
            for renderer in $renderers; do
                case $renderer in bitcmyk* | *-null) ours=$(median kelv3nt-null 2) ;; *) ours=$(median kelv3nt 2) ;; esac
                seconds=$(median "$renderer" 2)
                ratio=$(ratio "$ours" "$seconds")
                printf '%-24s %5s %4s %-12s %8s %8s %10s %7s\n' "$(basename "$input")" "$dpi" "$bits" "$renderer" \
                    "$seconds" "$(median "$renderer" 3)" "$(median "$renderer" 4)" "$ratio"
            done
            best=bitcmyk
            if awk -v a="$(median bitcmyk-mt 2)" -v b="$(median bitcmyk 2)" \
                'BEGIN { exit !(a != "failed" && (b == "failed" || a + 0 < b + 0)) }'; then best=bitcmyk-mt; fi
            printf '%-24s %5s %4s %-12s %8s %8s %10s %7s\n' "$(basename "$input")" "$dpi" "$bits" "bitcmyk-best" \
                "$(median $best 2)" "$(median $best 3)" "$(median $best 4)" \
                "$(ratio "$(median kelv3nt-null 2)" "$(median $best 2)")"
        done
    done
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
