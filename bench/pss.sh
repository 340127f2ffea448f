# Sourced by the benches that measure memory as a machine spends it: the
# proportional set size (Pss of /proc/PID/smaps_rollup) of every process below
# a command's, summed (a host and its interpreters together, each shared page
# counted once over them), sampled through the run by bench/pss-watch with a
# pause of $pss_interval seconds (0.01) between samples. Each sample carries the
# boot-time clock of /proc/uptime. Needs $root, the source tree.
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
pss_interval=${pss_interval:-0.01}

pss_watch() {
    "$root/bench/pss-watch" "$1" "$2" "$pss_interval"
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
