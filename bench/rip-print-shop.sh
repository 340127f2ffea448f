#!/bin/sh
# The print-shop set (bench/print-shop-set.sh: the 33 x 80 in image page, the
# 1.3 x 2 m page of 54 tigers, 20 pages of PostScript and of PDF) through the
# host tool keeping nothing, beside Ghostscript's bitcmyk to a null output with
# one rendering thread and with one per core: wall and CPU time and peak PSS
# (the host tool's and its interpreters' together, bench/pss.sh), medians of
# interleaved rounds, and the ratio to Ghostscript's faster setting per file
# (the "bitcmyk-best" rows), with the load average at the start and the end.
# Options as bench/rip-corpus.sh's.
#
#   bench/rip-print-shop.sh [-B BUILD_DIR] [-n N] [-f FILE]... [-b BITS] [DPI...]   (default 1-bit, 720 dpi)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
set_dir=$(mktemp -d)
trap 'rm -rf "$set_dir"' EXIT
"$root/bench/print-shop-set.sh" "$set_dir"
depths=1
options=
while getopts B:n:f:b: option; do
    case $option in
    B | n) options="$options -$option $OPTARG" ;;
    f) options="$options -f $set_dir/$OPTARG" ;;
    b) depths=$OPTARG ;;
    *) echo "usage: $0 [-B BUILD_DIR] [-n N] [-f FILE]... [-b BITS] [DPI...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || set -- 720
# shellcheck disable=SC2086
"$root/bench/rip-corpus.sh" -c "$set_dir" -b "$depths" -N $options "$@"
