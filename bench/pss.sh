# Sourced by the benches that measure memory as a machine spends it: the
# proportional set size (Pss of /proc/PID/smaps_rollup) of every process below
# a command's, summed (a host and its interpreters together, each shared page
# counted once over them), sampled through the run with a pause of
# $pss_interval seconds (0.03) between samples, which a sample's own reading
# stretches to about 0.05 to 0.1 s. Each sample carries the boot-time clock of /proc/uptime.
#
# pss_watch ROOT LOG       appends a sample "CLOCK KIB" to LOG every interval
#                          while ROOT lives.
# pss_peak LOG [FROM TO]   the largest sample in LOG (taken between the clock
#                          readings FROM and TO), 0 when there is none.
# run_sampled NAME CMD...  runs CMD under GNU time with its PSS sampled and
#                          appends "NAME seconds cpu_seconds peak_pss_kib" to
#                          $out/runs, or "NAME failed" (the command's last lines
#                          go to standard error, after $context if it is set);
#                          CPU is user and system time, the processes the
#                          command collected included.
pss_interval=${pss_interval:-0.03}

# The processes below $1 (through each one's threads' children lists, which
# read only the tree's files), one a line.
pss_tree() {
    pss_level=$1
    while [ -n "$pss_level" ]; do
        set --
        for pss_pid in $pss_level; do set -- "$@" /proc/"$pss_pid"/task/*/children; done
        pss_level=$(cat "$@" 2>/dev/null || true)
        for pss_pid in $pss_level; do echo "$pss_pid"; done
    done
}

pss_watch() {
    pss_root=$1 pss_log=$2
    while kill -0 "$pss_root" 2>/dev/null; do
        pss_tree_pids=$(pss_tree "$pss_root")
        set --
        for pss_pid in $pss_tree_pids; do set -- "$@" /proc/"$pss_pid"/smaps_rollup; done
        cat /proc/uptime "$@" 2>/dev/null |
            awk 'NR == 1 { clock = $1 } $1 == "Pss:" { kib += $2 } END { printf "%s %d\n", clock, kib }' >>"$pss_log"
        sleep "$pss_interval"
    done
}

pss_peak() {
    awk -v from="${2:-}" -v to="${3:-}" '
        (from == "" || $1 + 0 >= from + 0) && (to == "" || $1 + 0 <= to + 0) && $2 + 0 > peak { peak = $2 + 0 }
        END { print peak + 0 }' "$1"
}

run_sampled() {
    pss_name=$1
    shift
    : >"$out/pss"
    /usr/bin/time -f '%e %U %S' -o "$out/time" "$@" >/dev/null 2>"$out/log" &
    pss_timed=$!
    pss_watch "$pss_timed" "$out/pss"
    if wait "$pss_timed"; then
        awk -v n="$pss_name" -v peak="$(pss_peak "$out/pss")" '{ printf "%s %s %.2f %s\n", n, $1, $2 + $3, peak }' \
            "$out/time" >>"$out/runs"
    else
        echo "$pss_name failed${context:+ on $context}:" >&2
        tail -5 "$out/log" >&2
        echo "$pss_name failed" >>"$out/runs"
    fi
}
