# Sourced by the queue benches after bench/pss.sh, with $bench (queuebench),
# $dpi, $bits and $out set. start_queue starts a queue of $bits-bit jobs at $dpi:
# its host reads file names on fd 3 and answers on fd 4, and its processes' PSS
# is sampled into $out/queue.pss meanwhile ($queue, $watcher). stop_queue ends it.
start_queue() {
    rm -f "$out/jobs" "$out/done" "$out/queue.pss"
    mkfifo "$out/jobs" "$out/done"
    # Under GNU time, so that the host is among the processes below the one watched.
    /usr/bin/time -o "$out/queue.time" "$bench" --serve --dpi "$dpi" --bits "$bits" <"$out/jobs" >"$out/done" \
        2>"$out/queue.log" &
    queue=$!
    exec 3>"$out/jobs" 4<"$out/done"
    (exec 3>&- 4<&-; pss_watch "$queue" "$out/queue.pss") &
    watcher=$!
    while read -r answer <&4; do [ "$answer" != ready ] || return 0; done
    echo "the queue did not start:" >&2
    tail -5 "$out/queue.log" >&2
    exit 1
}

stop_queue() {
    exec 3>&-
    wait "$queue" || { echo "the queue ended with an error:" >&2; tail -5 "$out/queue.log" >&2; }
    queue=
    wait "$watcher" || true
    exec 4<&-
}
