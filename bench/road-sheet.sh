#!/bin/sh
# The window thread's time from a file that reaches the program (a drop, a later start's
# hand-over, the command line) to its print-option sheet: the drop road with the program's
# plug-ins on the built libkelv3nt.so, the sheet cancelled at once. Prints each round and the
# median and best of all but the first (which makes the plug-ins' first-use state).
#
#   bench/road-sheet.sh [-B BUILD_DIR] [-n N] [FILE]      (build/release, 10, corpus golfer.eps)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release
rounds=10
while getopts B:n: option; do
    case $option in
    B) build=$OPTARG ;;
    n) rounds=$OPTARG ;;
    *) echo "usage: $0 [-B BUILD_DIR] [-n N] [FILE]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
cmake --build "$build" --target road-bench >/dev/null
TESS_CORPUS_DIR=${TESS_CORPUS_DIR:-$root/../shared/corpus} QT_QPA_PLATFORM=offscreen \
    "$build/tests/tools/roadbench/road-bench" --rounds "$rounds" "$@"
