# Sourced by the benches that time repeated runs, after they set $out (a scratch
# folder) and empty $out/runs.
#
# run_timed NAME COMMAND...: runs the command under GNU time and appends
# "NAME seconds cpu_seconds peak_kib" to $out/runs, or "NAME failed" (the
# command's last lines go to standard error) when it fails.
run_timed() {
    name=$1
    shift
    if /usr/bin/time -f '%e %U %S %M' -o "$out/time" "$@" >/dev/null 2>"$out/log"; then
        awk -v n="$name" '{ printf "%s %s %.2f %s\n", n, $1, $2 + $3, $4 }' "$out/time" >>"$out/runs"
    else
        echo "$name failed:" >&2
        tail -5 "$out/log" >&2
        echo "$name failed" >>"$out/runs"
    fi
}

# median NAME COLUMN: the median of one column of NAME's runs (2 seconds, 3 CPU
# seconds, 4 peak kilobytes); "failed" when any run failed.
median() {
    awk -v n="$1" '$1 == n { print ($2 == "failed" ? "failed" : $'"$2"') }' "$out/runs" | sort -n |
        awk '$1 == "failed" { failed = 1 } { v[NR] = $1 }
             END { if (failed || NR == 0) print "failed"; else print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# ratio A B: A over B to two places; "-" when either failed or B is 0.
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (a == "failed" || b == "failed" || b <= 0) print "-"; else printf "%.2f", a / b }'
}
