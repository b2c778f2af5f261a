#!/usr/bin/env bash
# A weak machine: the game pinned to one core whose time a cgroup-v1 CPU quota caps at 100, 50,
# 30 and 20 % of that core, racing at 1024 x 720 with lights and high-quality textures. Mesa
# counts the frames from outside the game (GALLIUM_HUD, one figure each frame): frames a
# second, and how late each frame comes after the game's 30 ms step (median and 99th
# percentile), for both builds (Wine uses the host's Mesa). Needs root for the cgroup; starts
# its own Xvfb when there is none and stops only what it started.
#   bash bench/weak_machine.sh [linux] [windows]
#   CAPS="100 30" CORE=3 WINDOW=10 bash bench/weak_machine.sh linux
#   PLAYERS=2 bash bench/weak_machine.sh linux   (split screen: both vans driven)
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
E2E_OUT=$ROOT/build/bench
mkdir -p "$E2E_OUT"
source "$ROOT/tests/e2e/lib.sh"

CAPS=${CAPS:-100 50 30 20}
CORE=${CORE:-$(($(nproc) - 1))}
SETTLE=${SETTLE:-6}
WINDOW=${WINDOW:-10}
RACE_OPTIONS=${RACE_OPTIONS:-1024 1 1 1 1 1}
PLAYERS=${PLAYERS:-1}
BUILDS=${*:-linux windows}
CGROUP=/sys/fs/cgroup/cpu/trolvan-bench-$$

[ -d /sys/fs/cgroup/cpu ] && [ -w /sys/fs/cgroup/cpu ] ||
    { echo "weak machine: no writable cgroup-v1 CPU controller, skipped"; exit 0; }
cleanup() {
    stop_game
    # The group can go once its last member has ended.
    local _
    for _ in $(seq 50); do
        [ -s "$CGROUP/cgroup.procs" ] || break
        sleep 0.1
    done
    [ -d "$CGROUP" ] && rmdir "$CGROUP" 2>/dev/null
    stop_xvfb
}
trap cleanup EXIT
[ -n "${DISPLAY:-}" ] || start_xvfb "$E2E_OUT/xvfb-weak.log"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
mkdir -p "$CGROUP" || exit 1
echo 100000 >"$CGROUP/cpu.cfs_period_us"

# The game in the cgroup, on its one core, with Mesa dumping one frame rate a frame.
start_capped() { # start_capped BUILD SANDBOX HUD-DIR
    local build=$1 dir=$2 hud=$3 run=./trolvan
    [ "$build" = windows ] && run="bash $ROOT/tests/e2e/wine-env.sh wine trolvan.exe"
    [ "$PLAYERS" -gt 1 ] && run="$run --players $PLAYERS"
    (cd "$dir" && GALLIUM_HUD=fps GALLIUM_HUD_PERIOD=0 GALLIUM_HUD_DUMP_DIR="$hud" \
        exec setsid taskset -c "$CORE" sh -c "echo \$\$ >$CGROUP/cgroup.procs; exec $run" \
        >"$dir/stdout.log" 2>&1) &
    GAME_PID=$!
}

capped_race() { # capped_race BUILD PERCENT
    local build=$1 cap=$2 dir hud launcher win
    echo $((cap * 1000)) >"$CGROUP/cpu.cfs_quota_us"
    dir=$(make_sandbox "$build" "weak-$cap-$$")
    le32_file "$dir/media/options.opt" $RACE_OPTIONS
    hud="$dir/hud"
    mkdir -p "$hud"
    start_capped "$build" "$dir" "$hud"
    launcher=none # with players the race opens at once
    if [ "$PLAYERS" = 1 ]; then
        launcher=$(wait_window "$TITLE" 120) || { echo "$build $cap %: no launcher" >&2; stop_game; return; }
        keys "$launcher" Return
        win=$(wait_window "$TITLE" 60 "$launcher") || { echo "$build $cap %: no race" >&2; stop_game; return; }
    fi
    # The race has begun when Mesa writes its first figure; a Return the launcher missed is
    # sent again.
    local tries
    for tries in $(seq 300); do
        [ -s "$hud/fps" ] && break
        [ "$tries" = 100 ] && [ "$launcher" != none ] && keys "$launcher" Return 2>/dev/null
        sleep 0.1
    done
    [ -s "$hud/fps" ] || { echo "$build $cap %: no frames drawn" >&2; stop_game; return; }
    win=$(wait_window "$TITLE" 10 "$launcher") || { stop_game; return; }
    # Full throttle ahead (the mouse drives once it has moved in the window).
    xdotool mousemove --window "$win" 512 201 mousemove --window "$win" 512 200
    if [ "$PLAYERS" -gt 1 ]; then
        focus "$win"
        xdotool keydown w # player 2 drives too
    fi
    sleep "$SETTLE"
    local from
    from=$(wc -l <"$hud/fps" 2>/dev/null || echo 0)
    sleep "$WINDOW" # the measured span
    [ "$PLAYERS" -gt 1 ] && xdotool keyup w
    stop_game
    wait_gone "$win" 10 # the next run must not find this window
    # Each line is one frame's rate: its interval is the reciprocal, its lateness that less
    # 30 ms (frames sorted by interval, so the percentiles are read off in place).
    tail -n +"$((from + 1))" "$hud/fps" 2>/dev/null | awk '$1 > 0 { print 1000 / $1 }' | sort -n |
        awk -v b="$build" -v c="$cap" '
        { ms[n++] = $1; total += $1 }
        END {
            if (n < 2) { printf "%-8s %4d %%   no frames counted\n", b, c; exit }
            printf "%-8s %4d %%  %6.1f fps  lateness p50 %5.1f ms  p99 %5.1f ms  (%d frames)\n",
                b, c, n * 1000 / total, ms[int(n * 0.5)] - 30, ms[int(n * 0.99)] - 30, n
        }'
}

echo "players: $PLAYERS"
printf '%-8s %6s  %10s  %s\n' build cap "frame rate" "frame lateness after 30 ms"
for b in $BUILDS; do
    for cap in $CAPS; do
        capped_race "$b" "$cap"
    done
done
