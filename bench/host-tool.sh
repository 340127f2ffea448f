# Sourced by the benches after they set $root and $build: the host tool and the
# library of that build (a relative $build is taken from $root), and `require`,
# which ends the bench at the first file that is missing.
case $build in /*) ;; *) build=$root/$build ;; esac
tool=$build/tests/tools/riptool/riptool
lib=$build/riplib/libkelv3nt.so

require() {
    for f in "$@"; do
        [ -e "$f" ] || { echo "missing: $f" >&2; exit 1; }
    done
}
