#!/bin/sh
# The fixed time per job of a queue: N small jobs (a one-line page at 18 dpi,
# keeping nothing) through libkelv3nt.so as the program's queue runs them, each
# loading and unloading the library (tests/tools/queuebench). Each round prints
# the first job (which starts the interpreter's spawner), the later ones (median
# wall time, mean processor time) and the means of all, processor time being the
# host's and the interpreter processes', and the peak memory of host and
# interpreter, with the load average; the medians over the rounds close the table.
# With -L, each round runs the queue through that copy of the library too (an
# earlier build's, its init files beside it: lib/), right after the built one.
#
#   bench/job-queue.sh [-B BUILD_DIR] [-n ROUNDS] [-j JOBS] [-L LIBRARY]      (build/release, 3, 20)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release
rounds=3
jobs=20
other=
while getopts B:n:j:L: option; do
    case $option in
    B) build=$OPTARG ;;
    n) rounds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    L) other=$OPTARG ;;
    *) echo "usage: $0 [-B BUILD_DIR] [-n ROUNDS] [-j JOBS] [-L LIBRARY]" >&2; exit 2 ;;
    esac
done
case $build in /*) ;; *) build=$root/$build ;; esac
bench=$build/tests/tools/queuebench/queue-bench
[ -x "$bench" ] || { echo "missing: $bench" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# run NAME [queue-bench options]: one round of the queue, its figures kept under NAME.
run() {
    name=$1
    shift
    "$bench" --jobs "$jobs" "$@" >"$out/round" || { echo "round $round ($name) failed" >&2; exit 1; }
    echo "round $round, $name (load $(cut -d' ' -f1 /proc/loadavg)):"
    grep -v -e '^ *[0-9]' -e 'wall_ms' "$out/round" | sed 's/^/  /'
    grep '^jobs 2' "$out/round" | awk '{ print $5, $9, $13 }' >>"$out/later.$name"
    grep '^all' "$out/round" | awk '{ print $5, $9 }' >>"$out/all.$name"
}
median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
summary() {
    printf '%s, medians of %s rounds: later jobs %s ms wall (best %s), %s ms cpu; all jobs %s ms wall, %s ms cpu\n' \
        "$1" "$rounds" "$(cut -d' ' -f1 "$out/later.$1" | median)" "$(cut -d' ' -f3 "$out/later.$1" | median)" \
        "$(cut -d' ' -f2 "$out/later.$1" | median)" \
        "$(cut -d' ' -f1 "$out/all.$1" | median)" "$(cut -d' ' -f2 "$out/all.$1" | median)"
}

round=0
while [ "$round" -lt "$rounds" ]; do
    round=$((round + 1))
    run built
    [ -z "$other" ] || run other --library "$other"
done
summary built
[ -z "$other" ] || summary other
