#!/usr/bin/env bash
# Checks the formatting, builds both executables and runs every test of both builds: the unit
# suite natively, under Wine, with ASan + UBSan and (the audio thread's tests) with TSan; the
# fuzz targets for a bounded time; the end-to-end tests of both executables under Xvfb.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}
LOG_DIR=$ROOT/build/test-logs
mkdir -p "$LOG_DIR"

passed=0
failed=0
failures=()

step() { # step NAME COMMAND... : runs it, logs it, counts it
    local name=$1
    shift
    local log="$LOG_DIR/$name.log"
    local start=$SECONDS
    if "$@" >"$log" 2>&1; then
        passed=$((passed + 1))
        echo "PASS $name ($((SECONDS - start)) s)"
    else
        failed=$((failed + 1))
        failures+=("$name")
        echo "FAIL $name ($((SECONDS - start)) s) -- last lines of $log:"
        tail -n 40 "$log" | sed 's/^/    /'
    fi
}

# A display for the GL tests and the end-to-end tests.
if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 120); do
        [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { DISPLAY_NUM=$n; break; }
    done
    Xvfb :$DISPLAY_NUM -screen 0 1280x1024x24 -nolisten tcp >"$LOG_DIR/xvfb.log" 2>&1 &
    XVFB_PID=$!
    trap 'kill $XVFB_PID 2>/dev/null' EXIT
    export DISPLAY=:$DISPLAY_NUM
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$DISPLAY_NUM ] && break; sleep 0.1; done
fi
# No sound card here: SDL writes nowhere, Wine plays to nothing.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# Every source file as .clang-format lays it out.
step format bash -c "find src tools tests bench \\( -name '*.cpp' -o -name '*.h' -o -name '*.c' \\) \
    -print0 | xargs -0 clang-format --dry-run -Werror"
step build-linux make --no-print-directory linux
step build-windows make --no-print-directory windows

step unit-linux bash -c "cd build/linux && ctest --output-on-failure"
step unit-windows bash -c "cd build/windows/tests && bash $ROOT/tests/e2e/wine-env.sh wine trolvan_tests.exe \
    && bash $ROOT/tests/e2e/wine-env.sh wine trolvan_null_tests.exe"

step build-asan bash -c "cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTROLVAN_BENCH=OFF \
    -DTROLVAN_SANITIZE=address,undefined >/dev/null && cmake --build build/asan -j $JOBS --target trolvan_tests trolvan_null_tests"
step unit-asan-ubsan env ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$ROOT/tests/lsan.supp \
    UBSAN_OPTIONS=print_stacktrace=1 \
    bash -c "cd build/asan/tests && ./trolvan_tests && ./trolvan_null_tests"

step build-tsan bash -c "cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DTROLVAN_BENCH=OFF \
    -DTROLVAN_SANITIZE=thread >/dev/null && cmake --build build/tsan -j $JOBS --target trolvan_tests trolvan_null_tests"
step unit-tsan-audio bash -c "cd build/tsan/tests && for suite in trolvan_tests trolvan_null_tests; do \
    ./\$suite --gtest_filter='*Audio*:*Sound*:*Mixer*:*Wav*:*Positional*:*Joystick*' || exit 1; done"

step build-fuzz bash -c "cmake -S . -B build/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROLVAN_FUZZ=ON -DTROLVAN_SANITIZE=address,undefined \
    -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null && cmake --build build/fuzz -j $JOBS"
for target in build/fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus=tests/fuzz/corpus/${name#fuzz_}
    work=build/fuzz/work-${name#fuzz_}
    mkdir -p "$work"
    step "$name" "$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 "$work" "$corpus"
done

for test in tests/e2e/test_*.sh; do
    [ -e "$test" ] || continue
    step "e2e-$(basename "$test" .sh)" bash "$test"
done

echo
if [ ${#failures[@]} -gt 0 ]; then
    echo "Failed steps: ${failures[*]}"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
