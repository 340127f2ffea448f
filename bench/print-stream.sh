#!/bin/sh
# The printer command stream of a 1.5 m long page of four 1-bit plates at 12 dots per millimetre
# (1275 mm wide, a cutting model, PackBits on), written to a print file, against a plain copy of as
# many bytes into the same folder. Runs the tool several times; each line is one run.
#
#   bench/print-stream.sh [BUILD_DIR] [RUNS]      (default build/release, 3)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-3}
case $build in /*) ;; *) build=$root/$build ;; esac
tool=$build/tests/tools/printbench/print-stream-bench
[ -x "$tool" ] || { echo "missing: $tool (ninja -C $build print-stream-bench)" >&2; exit 1; }
i=0
while [ "$i" -lt "$runs" ]; do
    "$tool"
    i=$((i + 1))
done
