#!/usr/bin/env bash
# What needs no X server and no desktop: the device-free unit suite on the null back end,
# run with no display on both builds, and the programs that link none of GTK, SDL, cairo,
# X11 or GL (that suite, the fuzzers and, once the race needs no GL, the map checker).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
FUZZ_BUILD=${FUZZ_BUILD:-$E2E_ROOT/build/fuzz}
mkdir -p "$E2E_OUT"

# The map checker and its fuzzer race with code that still draws: 1 once the race links
# without GL.
RACE_WITHOUT_GL=1

TOOLKITS='libgtk-|libgdk-|libgdk_pixbuf|libSDL2|libcairo'
X_AND_GL='libX|libxcb|libGL|libOpenGL|libEGL|libwayland'

linked() { # linked FILE PATTERN -> the libraries ldd names that match, on one line
    ldd "$1" | awk '{ print $1 }' | grep -E "^($2)" | tr '\n' ' '
}
links_none() { # links_none FILE PATTERN...
    local file=$1 pattern found
    shift
    [ -x "$file" ] || die "no $file (build it first)"
    for pattern in "$@"; do
        found=$(linked "$file" "$pattern")
        [ -z "$found" ] || die "$(basename "$file") links $found"
    done
}
# A Windows program that needs no device imports only the C runtime and KERNEL32.
imports_only_kernel() { # imports_only_kernel FILE
    [ -f "$1" ] || die "no $1 (build it first)"
    local dlls
    dlls=$(x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ { print $3 }' | sort | tr '\n' ' ')
    [ "$dlls" = "KERNEL32.dll msvcrt.dll " ] || die "$(basename "$1") imports $dlls"
}
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_AUDIODRIVER "$@"; }

for build in $(builds); do
    dir=$(build_dir "$build")/tests
    if [ "$build" = linux ]; then
        links_none "$dir/trolvan_null_tests" "$TOOLKITS" "$X_AND_GL"
        out=$(cd "$dir" && no_display ./trolvan_null_tests 2>&1)
    else
        imports_only_kernel "$dir/trolvan_null_tests.exe"
        out=$(cd "$dir" && no_display bash "$E2E_ROOT/tests/e2e/wine-env.sh" wine \
            trolvan_null_tests.exe 2>&1 | tr -d '\r')
    fi
    passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' <<<"$out")
    [ -n "$passed" ] && [ "$passed" -gt 0 ] && ! grep -q '^\[  FAILED  \]' <<<"$out" ||
        die "$build: the null suite with no display:
$(tail -n 30 <<<"$out")"
    note "$build: null suite, no display: $passed tests passed"
done

# Every fuzz target, each over its corpus once with no display.
count=0
for source in "$E2E_ROOT"/tests/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    target=$FUZZ_BUILD/fuzz/$name
    if [ "$name" = fuzz_mapcheck ] && [ "$RACE_WITHOUT_GL" = 0 ]; then
        links_none "$target" "$TOOLKITS"
        note "$name: no toolkit; still links $(linked "$target" "$X_AND_GL")"
    else
        links_none "$target" "$TOOLKITS" "$X_AND_GL"
    fi
    corpus=$E2E_ROOT/tests/fuzz/corpus/${name#fuzz_}
    no_display timeout -k 5 300 "$target" -runs=0 "$corpus" >"$E2E_OUT/no-x-$name.log" 2>&1 ||
        die "$name over its corpus with no display failed (see $E2E_OUT/no-x-$name.log)"
    count=$((count + 1))
done
[ "$count" -gt 0 ] || die "no fuzz targets in tests/fuzz"
note "$count fuzz targets link no toolkit and run with no display"

mapcheck=$LINUX_BUILD/trolvan-mapcheck
if [ "$RACE_WITHOUT_GL" = 0 ]; then
    note "trolvan-mapcheck still links $(linked "$mapcheck" "$TOOLKITS|$X_AND_GL")"
    exit 0
fi
links_none "$mapcheck" "$TOOLKITS" "$X_AND_GL"
for build in $(builds); do
    dir=$(build_dir "$build")
    if [ "$build" = linux ]; then
        out=$(cd "$dir" && no_display ./trolvan-mapcheck media/map.bmp --race 1 2>&1)
    else
        imports_only_kernel "$dir/trolvan-mapcheck.exe"
        out=$(cd "$dir" && no_display bash "$E2E_ROOT/tests/e2e/wine-env.sh" wine \
            trolvan-mapcheck.exe 'media\map.bmp' --race 1 2>&1 | tr -d '\r')
    fi
    code=$?
    [ "$code" = 0 ] && grep -q '^race ' <<<"$out" ||
        die "$build: trolvan-mapcheck with no display ended with $code:
$out"
    note "$build: trolvan-mapcheck raced with no display: $(grep '^race ' <<<"$out")"
done
