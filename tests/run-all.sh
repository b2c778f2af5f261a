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

# What /dev holds now: no test may remove, rename or replace anything there.
DEVICES_BEFORE=$(ls -1 /dev | sort)

passed=0
failed=0
failures=()

# Every step has a time limit: a step that hangs fails and the run goes on. STEP_LIMIT (in
# seconds) is the default; a step may name its own with -t.
STEP_LIMIT=${STEP_LIMIT:-900}
step() { # step [-t SECONDS] NAME COMMAND... : runs it, logs it, counts it
    local limit=$STEP_LIMIT
    if [ "$1" = -t ]; then
        limit=$2
        shift 2
    fi
    local name=$1
    shift
    local log="$LOG_DIR/$name.log"
    local start=$SECONDS rc=0
    timeout -k 30 "$limit" "$@" >"$log" 2>&1 || rc=$?
    if [ "$rc" = 0 ]; then
        passed=$((passed + 1))
        echo "PASS $name ($((SECONDS - start)) s)"
    else
        failed=$((failed + 1))
        failures+=("$name")
        [ "$rc" = 124 ] || [ "$rc" = 137 ] && echo "    (stopped at its limit of $limit s)" >>"$log"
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
# What the libraries write on their own (Mesa's shader cache, fontconfig's, Wine's PulseAudio
# cookie) goes to a home of the run's own, not to the user's (tests/e2e/lib.sh does the same).
export TEST_HOME=${TEST_HOME:-$ROOT/build/test-home}
mkdir -p "$TEST_HOME"
export HOME=$TEST_HOME XDG_CACHE_HOME=$TEST_HOME/.cache XDG_CONFIG_HOME=$TEST_HOME/.config \
    XDG_DATA_HOME=$TEST_HOME/.local/share

# Every source file as .clang-format lays it out.
step format bash -c "find src tools tests bench \\( -name '*.cpp' -o -name '*.h' -o -name '*.c' \\) \
    -print0 | xargs -0 clang-format --dry-run -Werror"
step -t 2400 build-linux make --no-print-directory linux
step -t 2400 build-windows make --no-print-directory windows
# The page: tests/e2e/test_web_page.sh opens it in headless Chromium.
step -t 2400 build-web make --no-print-directory web

step unit-linux bash -c "cd build/linux && ctest --output-on-failure"
step unit-windows bash -c "cd build/windows/tests && bash $ROOT/tests/e2e/wine-env.sh wine trolvan_tests.exe \
    && bash $ROOT/tests/e2e/wine-env.sh wine trolvan_null_tests.exe \
    && cd .. && bash $ROOT/tests/e2e/wine-env.sh wine trolvan_null_game_tests.exe"

step -t 2400 build-asan bash -c "cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTROLVAN_BENCH=OFF \
    -DTROLVAN_SANITIZE=address,undefined >/dev/null && cmake --build build/asan -j $JOBS --target trolvan_tests trolvan_null_tests"
# tests/lsan.supp names the libraries' own allocating functions, which only whole stacks show:
# the suite runs with the slow unwinder, except the tests with a GL context (the slow unwinder
# deadlocks against llvmpipe's compiler), which run with short stacks and without GTK's
# accessibility bridge.
GL_SUITES='CameraGL.*:CupRaceGL.*:GameInstallGL.*:HudFrameCopy.*:LapMapGL.*:TimeTrialGL.*:MatrixGL.*:ModelTest.*:ParticleTest.*:Particles.*:SceneTest.*:SceneryTest.*:TextureCacheTest.*:LinuxGL.*'
step unit-asan-ubsan env LSAN_OPTIONS=suppressions=$ROOT/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
    bash -c "cd build/asan/tests &&
        ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 ./trolvan_tests --gtest_filter='-$GL_SUITES' &&
        NO_AT_BRIDGE=1 ASAN_OPTIONS=detect_leaks=1 ./trolvan_tests --gtest_filter='$GL_SUITES' &&
        ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 ./trolvan_null_tests"

step -t 2400 build-tsan bash -c "cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DTROLVAN_BENCH=OFF \
    -DTROLVAN_SANITIZE=thread >/dev/null && cmake --build build/tsan -j $JOBS --target trolvan_tests trolvan_null_tests"
# Every test of the sound, mixer and joystick files, chosen by their suites' names as the files
# declare them; the run must count as many tests as the files hold.
tsan_audio() {
    local files filter declared ran
    files=$(ls tests/unit/test_audio_*.cpp tests/unit/test_joystick.cpp tests/unit/test_linux_devices.cpp)
    # shellcheck disable=SC2086
    filter=$(grep -ohE '^TEST(_F)?\([A-Za-z0-9_]+,' $files | sed -E 's/^TEST(_F)?\(//; s/,$/.*/' |
        sort -u | paste -sd: -)
    # shellcheck disable=SC2086
    declared=$(cat $files | grep -cE '^TEST(_F)?\(')
    echo "suites: $filter; $declared tests declared"
    # The files' tests live in the two suites: on the null back end and on this system's.
    ran=0
    for suite in trolvan_null_tests trolvan_tests; do
        (cd build/tsan/tests && ./$suite --gtest_filter="$filter") | tee "$LOG_DIR/unit-tsan-audio.out"
        [ "${PIPESTATUS[0]}" = 0 ] || return 1
        ran=$((ran + $(sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' \
            "$LOG_DIR/unit-tsan-audio.out")))
    done
    [ "$ran" = "$declared" ] || { echo "FAIL: $ran tests ran, the files declare $declared"; return 1; }
}
export -f tsan_audio
export LOG_DIR
step unit-tsan-audio bash -c tsan_audio

step -t 2400 build-fuzz env JOBS="$JOBS" bash tests/fuzz/run.sh --build
for target in build/fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    step -t $((FUZZ_SECONDS + 300)) "$name" env FUZZ_SECONDS="$FUZZ_SECONDS" bash tests/fuzz/run.sh "$name"
done

for test in tests/e2e/test_*.sh; do
    [ -e "$test" ] || continue
    step "e2e-$(basename "$test" .sh)" bash "$test"
done

# The devices the run found are all still there.
devices_kept() {
    local gone
    gone=$(comm -23 <(echo "$DEVICES_BEFORE") <(ls -1 /dev | sort))
    [ -z "$gone" ] || { echo "FAIL: the run removed from /dev: $gone"; return 1; }
    echo "/dev holds everything it held before the run"
}
export -f devices_kept
export DEVICES_BEFORE
step devices-kept bash -c devices_kept

echo
if [ ${#failures[@]} -gt 0 ]; then
    echo "Failed steps: ${failures[*]}"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
