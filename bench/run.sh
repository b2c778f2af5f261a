#!/usr/bin/env bash
# The benchmarks. The message loop's cost: processor time of the process over 10 s in the launcher, and over
# 10 s of frames with how late each frame starts after its due time (median, 99th percentile),
# for both builds. Needs an X display (it starts Xvfb when there is none).
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=$ROOT/build/bench
mkdir -p "$OUT"
if [ -z "${DISPLAY:-}" ]; then
    Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    trap 'kill $!' EXIT
    export DISPLAY=:97
    sleep 1
fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

cpu_of() { # cpu_of PID -> user+system seconds so far
    awk -v hz="$(getconf CLK_TCK)" '{print ($14 + $15) / hz}' "/proc/$1/stat"
}

launcher_cpu() { # launcher_cpu BUILD
    local pid
    if [ "$1" = linux ]; then
        (cd build/linux && exec ./trolvan >/dev/null 2>&1) &
        sleep 3
        pid=$(pgrep -n -f '^./trolvan$')
    else
        (cd build/windows && exec bash ../../tests/e2e/wine-env.sh wine trolvan.exe >/dev/null 2>&1) &
        sleep 10
        pid=$(pgrep -n -f 'trolvan.exe' | head -1)
    fi
    local a b
    a=$(cpu_of "$pid")
    sleep 10
    b=$(cpu_of "$pid")
    kill "$pid" 2>/dev/null
    pkill -f trolvan.exe 2>/dev/null
    awk -v a="$a" -v b="$b" -v build="$1" \
        'BEGIN { printf "%s launcher: %.2f s of processor time in 10 s (%.1f %% of a core)\n", build, b - a, (b - a) * 10 }'
}

launcher_cpu linux
(cd build/linux && ./trolvan_harness loop 10 "$OUT/loop-linux.txt") && echo "linux frames: $(cat "$OUT/loop-linux.txt")"
launcher_cpu windows
(cd build/windows && bash ../../tests/e2e/wine-env.sh wine trolvan_harness.exe loop 10 loop-windows.txt) &&
    echo "windows frames: $(cat build/windows/loop-windows.txt)"

# One frame at 1024 x 720 and the track build, both builds.
printf "linux: "; (cd build/linux && ./trolvan_frame_bench 200 2>/dev/null)
printf "windows: "; (cd build/windows && bash ../../tests/e2e/wine-env.sh wine trolvan_frame_bench.exe 200 2>/dev/null)

# The micro-benchmarks of the readers, the texture upload and the mixer.
if [ -x build/linux/bench/trolvan_bench ]; then
    build/linux/bench/trolvan_bench
elif [ -x build/linux/trolvan_bench ]; then
    build/linux/trolvan_bench
fi

# A race's processor time and memory next to the peers' menus.
bash bench/race_load.sh
