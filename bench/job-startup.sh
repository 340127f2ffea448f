#!/bin/sh
# A job's fixed time: a one-line PostScript page at 18 dpi through the host tool,
# keeping nothing (loading the library, starting the interpreter and its init
# file, the page, ending), beside Ghostscript alone starting, running the same
# page on its null device and ending. The host tool runs one job per process: its
# job's interpreter is started on its own, and the spawner that a host's later
# jobs are forked from makes its start-up only once that job is done; the time
# per job of a queue, whose later jobs are forked from it, is bench/job-queue.sh's.
# Runs are interleaved; the best and the
# median of N are printed (a busy machine moves single runs by a tenth of a second).
#
#   bench/job-startup.sh [-B BUILD_DIR] [-n N]      (build/release, 15)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release
rounds=15
while getopts B:n: option; do
    case $option in
    B) build=$OPTARG ;;
    n) rounds=$OPTARG ;;
    *) echo "usage: $0 [-B BUILD_DIR] [-n N]" >&2; exit 2 ;;
    esac
done
. "$root/bench/host-tool.sh"
require "$tool" "$lib"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%%!PS\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (Hello) show showpage\n' >"$out/page.ps"

# Runs a command under GNU time; appends "name seconds cpu_seconds".
measure() {
    name=$1
    shift
    /usr/bin/time -f '%e %U %S' -o "$out/time" "$@" >/dev/null 2>"$out/log" || { cat "$out/log" >&2; exit 1; }
    awk -v n="$name" '{ printf "%s %s %.2f\n", n, $1, $2 + $3 }' "$out/time" >>"$out/runs"
}

: >"$out/runs"
round=0
while [ "$round" -lt "$rounds" ]; do
    measure kelv3nt "$tool" --lib "$lib" --libdir "$root/riplib" --dpi 18 --discard "$out/page.ps"
    measure gs-nullpage gs -q -dBATCH -dNOPAUSE -dSAFER -r18 -sDEVICE=nullpage "$out/page.ps"
    round=$((round + 1))
done
printf '%-12s %9s %9s %9s %9s\n' renderer best_s median_s best_cpu median_cpu
for name in kelv3nt gs-nullpage; do
    for column in 2 3; do
        awk -v n="$name" '$1 == n { print $'"$column"' }' "$out/runs" | sort -n |
            awk '{ v[NR] = $1 } END { printf "%s %s ", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
    done | awk -v n="$name" '{ printf "%-12s %9s %9s %9s %9s\n", n, $1, $2, $3, $4 }'
done
