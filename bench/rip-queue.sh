#!/bin/sh
# A small file's time as a job in the running program's queue: every corpus
# file as a job of one running host (tests/tools/queuebench's --serve: each job
# loads the library, rips the file keeping nothing and unloads it, the
# interpreter made ahead by the spawner serving it, as the program's queue runs
# jobs), beside Ghostscript's whole run of the file (bitcmyk to a null output,
# one rendering thread and one per core) and a one-shot run of the host tool
# (riptool, which starts its interpreter on its own). Per file: medians of
# interleaved rounds (each round the file's job in the queue, then the one-shot
# run, then Ghostscript's two runs) of wall and CPU time and of peak PSS, and
# the ratio of the job's wall time to Ghostscript's faster setting
# ("bitcmyk-best"). The one-shot run's wall time and its fixed time (the
# one-shot over the job) are printed beside the ratio, not in it.
#
# A job's time runs from its load of the library to its unload; its CPU time is
# the host's and its interpreter's, to the interpreter's collection. Its PSS is
# the peak of the samples taken during the job of the queue's processes (the
# host, the spawner, the job's interpreter and the one made ahead for the next
# job), summed (bench/pss.sh); a job that no sample fell in is left out of the
# median, and the count of the jobs that had one is printed. Ghostscript's PSS
# is that of its one process. 1-bit and 8-bit jobs go through queues of their
# own (an interpreter is made ahead for a job of the same set-up). The load
# average is printed at the start and at the end: the machine may be shared.
#
#   bench/rip-queue.sh [-B BUILD_DIR] [-c CORPUS_DIR] [-n N] [-f FILE]... [-b BITS] [DPI]
#
# BUILD_DIR defaults to build/release, CORPUS_DIR to $TESS_CORPUS_DIR or the
# shared corpus, N to 3, the files to the whole corpus, the bits to 1 and 8 and
# the resolution to 300.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${TESS_CORPUS_DIR:-$root/../shared/corpus}
build=$root/build/release
rounds=3
files=
depths="1 8"
while getopts B:c:n:f:b: option; do
    case $option in
    B) build=$OPTARG ;;
    c) corpus=$OPTARG ;;
    n) rounds=$OPTARG ;;
    f) files="$files $OPTARG" ;;
    b) depths=$OPTARG ;;
    *) echo "usage: $0 [-B BUILD_DIR] [-c CORPUS_DIR] [-n N] [-f FILE]... [-b BITS] [DPI]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
dpi=${1:-300}
. "$root/bench/host-tool.sh"
bench=$build/tests/tools/queuebench/queue-bench
[ -n "$files" ] || files=$(ls "$corpus"/*.ps "$corpus"/*.eps "$corpus"/*.pdf 2>/dev/null || true)
[ -n "$files" ] || { echo "no corpus files in $corpus" >&2; exit 1; }
require "$bench" "$tool" "$lib" $files
cores=$(nproc)
out=$(mktemp -d)
queue=
trap '[ -z "$queue" ] || kill "$queue" 2>/dev/null; rm -rf "$out"' EXIT
. "$root/bench/runs.sh"
. "$root/bench/pss.sh"
. "$root/bench/queue-serve.sh"

# One job of $input in the queue: appends "queue@FILE seconds cpu_seconds start end"
# to $out/jobs.list (the PSS is taken from the samples once the queue has ended).
queue_job() {
    echo "$input" >&3
    read -r answer <&4
    set -- $answer
    if [ "$1" = job ]; then
        echo "queue@$name $3 $4 $5 $6" | awk '{ printf "%s %.3f %.3f %s %s\n", $1, $2 / 1000, $3 / 1000, $4, $5 }' \
            >>"$out/jobs.list"
    else
        echo "the queue's job failed on $name at $dpi dpi, $bits-bit:" >&2
        tail -5 "$out/queue.log" >&2
        echo "queue@$name failed" >>"$out/jobs.list"
    fi
}

# The median PSS of NAME's runs that had a sample; "-" when none had.
sampled_pss() {
    awk -v n="$1" '$1 == n && $4 > 0 { print $4 }' "$out/runs" | sort -n |
        awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-24s %5s %4s %-12s %8s %8s %10s %7s\n' file dpi bits renderer seconds cpu pss_kib ratio
for bits in $depths; do
    if [ "$bits" = 1 ]; then levels=2; else levels=256; fi
    : >"$out/runs"
    : >"$out/jobs.list"
    start_queue
    round=0
    while [ "$round" -lt "$rounds" ]; do
        for input in $files; do
            name=$(basename "$input")
            gs_options="-q -dBATCH -dNOPAUSE -dSAFER"
            case $input in *.eps) gs_options="$gs_options -dEPSCrop" ;; esac
            context="$name at $dpi dpi, $bits-bit"
            queue_job
            run_sampled "one-shot@$name" "$tool" --lib "$lib" --libdir "$root/riplib" --dpi "$dpi" --bits "$bits" \
                --workers "$cores" --discard "$input"
            # shellcheck disable=SC2086
            run_sampled "bitcmyk@$name" gs $gs_options -r"$dpi" -sDEVICE=bitcmyk -dGrayValues="$levels" \
                -sOutputFile=/dev/null "$input"
            # shellcheck disable=SC2086
            run_sampled "bitcmyk-mt@$name" gs $gs_options -r"$dpi" -sDEVICE=bitcmyk -dGrayValues="$levels" \
                -dNumRenderingThreads="$cores" -sOutputFile=/dev/null "$input"
        done
        round=$((round + 1))
    done
    stop_queue
    # Each job's peak PSS from the samples taken while it ran.
    while read -r job seconds cpu start end; do
        if [ "$seconds" = failed ]; then echo "$job failed"; else echo "$job $seconds $cpu $(pss_peak "$out/queue.pss" "$start" "$end")"; fi
    done <"$out/jobs.list" >>"$out/runs"
    for input in $files; do
        name=$(basename "$input")
        best=bitcmyk
        if awk -v a="$(median "bitcmyk-mt@$name" 2)" -v b="$(median "bitcmyk@$name" 2)" \
            'BEGIN { exit !(a != "failed" && (b == "failed" || a + 0 < b + 0)) }'; then best=bitcmyk-mt; fi
        job=$(median "queue@$name" 2)
        for renderer in queue one-shot $best; do
            label=$renderer ratio=-
            case $renderer in
            one-shot) ratio=$(awk -v a="$(median "one-shot@$name" 2)" -v b="$job" \
                'BEGIN { if (a == "failed" || b == "failed") print "-"; else printf "+%.3f", a - b }') ;;
            bitcmyk*) label=bitcmyk-best ratio=$(ratio "$job" "$(median "$renderer@$name" 2)") ;;
            esac
            pss=$(median "$renderer@$name" 4)
            [ "$renderer" != queue ] || pss=$(sampled_pss "queue@$name")
            printf '%-24s %5s %4s %-12s %8s %8s %10s %7s\n' "$name" "$dpi" "$bits" "$label" \
                "$(median "$renderer@$name" 2)" "$(median "$renderer@$name" 3)" "$pss" "$ratio"
        done
        threads=1
        [ "$best" = bitcmyk ] || threads=$cores
        echo "  ($name, $bits-bit: Ghostscript's faster setting renders on $threads thread(s);" \
            "$(awk -v n="queue@$name" '$1 == n && $4 > 0' "$out/runs" | wc -l) of $rounds jobs had a PSS sample)"
    done
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
