#!/bin/sh
# What a running queue's host keeps between jobs: the files as jobs of one
# queue (tests/tools/queuebench's --serve), in the order given, N times over.
# Per job: its wall and processor time, the peak PSS of the queue's processes
# while it ran (summed, bench/pss.sh) and the host's own PSS once it has ended
# (Pss of its /proc/PID/smaps_rollup, the host alone; before the first: after
# the queue's two start-up jobs). The load average is printed at the start and
# at the end: the machine may be shared.
#
#   bench/queue-host.sh [-B BUILD_DIR] [-n N] [-b BITS] [-r DPI] FILE...
#
# BUILD_DIR defaults to build/release, N to 3, the bits to 1, the resolution to 300.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release
rounds=3
bits=1
dpi=300
while getopts B:n:b:r: option; do
    case $option in
    B) build=$OPTARG ;;
    n) rounds=$OPTARG ;;
    b) bits=$OPTARG ;;
    r) dpi=$OPTARG ;;
    *) echo "usage: $0 [-B BUILD_DIR] [-n N] [-b BITS] [-r DPI] FILE..." >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "usage: $0 [-B BUILD_DIR] [-n N] [-b BITS] [-r DPI] FILE..." >&2; exit 2; }
. "$root/bench/host-tool.sh"
bench=$build/tests/tools/queuebench/queue-bench
require "$bench" "$lib" "$@"
out=$(mktemp -d)
queue=
trap '[ -z "$queue" ] || kill "$queue" 2>/dev/null; rm -rf "$out"' EXIT
. "$root/bench/pss.sh"
. "$root/bench/queue-serve.sh"

host_pss() { awk '$1 == "Pss:" { print $2 }' "/proc/$host/smaps_rollup"; }
# The fields of the host's answer "job FILE wall_ms cpu_ms start end".
answer_fields() { kind=$1 wall=${3:-} cpu=${4:-} from=${5:-} to=${6:-}; }

start_queue
host=$(cat /proc/"$queue"/task/*/children | tr -d " ")

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "host before the first job: $(host_pss) KiB"
printf '%-20s %5s %4s %8s %8s %10s %10s\n' file dpi bits seconds cpu peak_kib host_kib
round=0
while [ "$round" -lt "$rounds" ]; do
    for input in "$@"; do
        echo "$input" >&3
        read -r answer <&4
        # shellcheck disable=SC2086
        answer_fields $answer
        if [ "$kind" != job ]; then
            echo "the queue's job failed on $input:" >&2
            tail -5 "$out/queue.log" >&2
            exit 1
        fi
        printf '%-20s %5s %4s %8.3f %8.3f %10s %10s\n' "$(basename "$input")" "$dpi" "$bits" \
            "$(awk -v ms="$wall" 'BEGIN { print ms / 1000 }')" "$(awk -v ms="$cpu" 'BEGIN { print ms / 1000 }')" \
            "$(pss_peak "$out/queue.pss" "$from" "$to")" "$(host_pss)"
    done
    round=$((round + 1))
done
stop_queue
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
