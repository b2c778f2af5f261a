#!/usr/bin/env bash
# The benchmarks. The message loop's cost: processor time of the process over 10 s in the
# launcher, and over 10 s of frames with how late each frame starts after its due time
# (median, 99th percentile), for both builds. Runs on an X server of its own, on a free
# display, and ends only the processes it started.
source "$(dirname "$0")/../tests/e2e/lib.sh"
source "$(dirname "$0")/../tests/e2e/harness_lib.sh"
OUT=$E2E_ROOT/build/bench
E2E_OUT=$OUT
mkdir -p "$OUT"
start_xvfb "$OUT/xvfb.log"
trap 'stop_game; stop_xvfb' EXIT

cpu_of() { # cpu_of PID -> user+system seconds so far
    awk -v hz="$(getconf CLK_TCK)" '{print ($14 + $15) / hz}' "/proc/$1/stat"
}

# The game's own process in the session start_game made: the executable itself on Linux, the
# Windows program's process under Wine (the session also holds the shell and Wine's loader).
game_process() { # game_process BUILD
    local pattern='^\./trolvan$'
    [ "$1" = windows ] && pattern='trolvan\.exe'
    ps -o pid=,args= -s "$GAME_PID" 2>/dev/null | awk -v p="$pattern" \
        '{ pid = $1; sub(/^ *[0-9]+ /, "") } $0 ~ p && !/wine-env/ { last = pid } END { print last }'
}

launcher_cpu() { # launcher_cpu BUILD
    local build=$1 dir pid="" a b
    dir=$(make_sandbox "$build" bench-launcher)
    start_game "$build" "$dir"
    wait_window "$TITLE" 60 >/dev/null || { stop_game; die "$build: no launcher window"; }
    pid=$(game_process "$build")
    [ -n "$pid" ] || { stop_game; die "$build: the launcher's process was not found"; }
    a=$(cpu_of "$pid")
    sleep 10 # the measured span
    b=$(cpu_of "$pid")
    stop_game
    awk -v a="$a" -v b="$b" -v build="$build" \
        'BEGIN { printf "%s launcher: %.2f s of processor time in 10 s (%.1f %% of a core)\n", build, b - a, (b - a) * 10 }'
}

frame_loop() { # frame_loop BUILD
    local build=$1 dir
    dir=$(harness_sandbox "$build" bench-loop) || exit 1
    run_harness "$build" "$dir" 60 loop 10 "loop-$build.txt" &&
        echo "$build frames: $(cat "$dir/loop-$build.txt")"
}

for build in linux windows; do
    launcher_cpu "$build"
    frame_loop "$build"
done

# One frame at 1024 x 720 and the track build, both builds.
printf "linux: "; (cd "$LINUX_BUILD" && ./trolvan_frame_bench 200 2>/dev/null)
printf "windows: "; (cd "$WINDOWS_BUILD" && bash "$E2E_ROOT/tests/e2e/wine-env.sh" wine trolvan_frame_bench.exe 200 2>/dev/null)

# The micro-benchmarks of the readers, the texture upload and the mixer.
if [ -x "$LINUX_BUILD/bench/trolvan_bench" ]; then
    "$LINUX_BUILD/bench/trolvan_bench"
elif [ -x "$LINUX_BUILD/trolvan_bench" ]; then
    "$LINUX_BUILD/trolvan_bench"
fi

# A race's processor time and memory next to the peers' menus, and the game's own heap.
bash bench/race_load.sh
bash bench/game_heap.sh

# A weak machine: one core capped at 100, 50, 30 and 20 % (needs root for the cgroup).
bash bench/weak_machine.sh

# What a player hears: the mixer alone, a harness race and a real race (bench/sound_report.sh).
bash bench/sound_report.sh
