#!/usr/bin/env bash
# What a race costs the machine: processor time (user + system of the whole process, every
# renderer thread included) and resident memory over 10 s of a 1024 x 720 windowed race after
# 5 s of settling, for both builds, next to the same figures for the menus of SuperTuxKart,
# Trigger Rally and TORCS when their Debian packages are installed (a missing one is skipped,
# never installed). Needs X: starts its own Xvfb on a free display when there is none, and stops
# only the processes it started, by their ids.
#   bash bench/race_load.sh [linux] [windows]
# PEERS=0 leaves the peers out (they keep several cores busy while they run).
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
E2E_OUT=$ROOT/build/bench
mkdir -p "$E2E_OUT"
source "$ROOT/tests/e2e/lib.sh"

SETTLE=${SETTLE:-5}
# options.opt of the race: 1024 x 720, windowed, lights, music, joystick, high-quality textures
RACE_OPTIONS=${RACE_OPTIONS:-1024 1 1 1 1 1}
WINDOW=${WINDOW:-10}
PEERS=${PEERS:-1}
BUILDS=${*:-linux windows}

PEER_PID=""
cleanup() {
    stop_game
    [ -n "$PEER_PID" ] && kill -9 -- "-$PEER_PID" 2>/dev/null
    stop_xvfb
}
trap cleanup EXIT
[ -n "${DISPLAY:-}" ] || start_xvfb "$E2E_OUT/xvfb.log"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
HZ=$(getconf CLK_TCK)
export PATH="$PATH:/usr/games" # where Debian puts the peers

# user + system ticks of one process (all its threads), and its resident kilobytes
ticks_of() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }
rss_of() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null; }

# The process of a session with that command name (the game under Wine is not the session
# leader). Prints its pid.
session_pid() { # session_pid SID COMM
    ps -o pid=,comm= -s "$1" 2>/dev/null | awk -v c="$2" 'index($2, c) == 1 {print $1; exit}'
}

# Where a process's resident memory lies: the renderer's libraries (LLVM and Mesa's driver),
# the C heap (every library's and the game's), and the rest. Prints "llvm driver heap rest" in MB.
resident_parts() { # resident_parts PID
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = $6 }
         /^Rss:/ { kb = $2
             if (name ~ /libLLVM/) llvm += kb
             else if (name ~ /swrast_dri|libgallium|libGLX_mesa|libglapi/) drv += kb
             else if (name == "[heap]") heap += kb
             else rest += kb }
         END { printf "%.0f %.0f %.0f %.0f", llvm / 1024, drv / 1024, heap / 1024, rest / 1024 }' \
        "/proc/$1/smaps" 2>/dev/null
}

# Samples one process over the window; prints "cores rss_mb" and the resident parts.
measure() { # measure PID
    local a b
    sleep "$SETTLE"
    a=$(ticks_of "$1") || return 1
    sleep "$WINDOW"
    b=$(ticks_of "$1") || return 1
    [ -n "$a" ] && [ -n "$b" ] || return 1
    awk -v a="$a" -v b="$b" -v hz="$HZ" -v w="$WINDOW" -v r="$(rss_of "$1")" \
        -v parts="$(resident_parts "$1")" \
        'BEGIN { printf "%.2f %.0f %s\n", (b - a) / hz / w, r / 1024, parts }'
}

RESULTS=()
row() { # row NAME STATE "cores rss"
    RESULTS+=("$1|$2|$3")
}

game_race() { # game_race BUILD
    local build=$1 dir launcher pid comm figures
    dir=$(make_sandbox "$build" race-load)
    le32_file "$dir/media/options.opt" $RACE_OPTIONS
    start_game "$build" "$dir"
    launcher=$(wait_window "$TITLE" 120) || { echo "$build: no launcher" >&2; stop_game; return; }
    keys "$launcher" Return
    local win
    win=$(wait_window "$TITLE" 30 "$launcher") || { echo "$build: no race" >&2; stop_game; return; }
    # The pointer in the upper middle (moved there: the mouse drives once it moves): the blue
    # van drives on ahead at full throttle.
    xdotool mousemove --window "$win" 512 201 mousemove --window "$win" 512 200
    comm=trolvan
    [ "$build" = windows ] && comm=trolvan.exe
    pid=$(session_pid "$GAME_PID" "$comm")
    [ -n "$pid" ] || { echo "$build: no game process" >&2; stop_game; return; }
    figures=$(measure "$pid") && row "Trolvan Races, $build" "race, 1024 x 720 window" "$figures"
    stop_game
}

game_launcher() { # game_launcher BUILD
    local build=$1 dir pid comm figures
    dir=$(make_sandbox "$build" launcher-load)
    le32_file "$dir/media/options.opt" $RACE_OPTIONS
    start_game "$build" "$dir"
    wait_window "$TITLE" 120 >/dev/null || { echo "$build: no launcher" >&2; stop_game; return; }
    comm=trolvan
    [ "$build" = windows ] && comm=trolvan.exe
    pid=$(session_pid "$GAME_PID" "$comm")
    [ -n "$pid" ] && figures=$(measure "$pid") && row "Trolvan Races, $build" "launcher" "$figures"
    stop_game
}

peer_menu() { # peer_menu NAME COMMAND COMM
    local name=$1 cmd=$2 comm=$3 pid figures
    command -v "$cmd" >/dev/null || { echo "$name: not installed, skipped"; return; }
    (cd "$E2E_OUT" && exec setsid "$cmd" >"$E2E_OUT/$cmd.log" 2>&1) &
    PEER_PID=$!
    for _ in $(seq 100); do
        pid=$(session_pid "$PEER_PID" "$comm")
        [ -n "$pid" ] && break
        sleep 0.1
    done
    # Its first seconds are loading; the settling time covers them.
    [ -n "$pid" ] && figures=$(measure "$pid") && row "$name" "main menu" "$figures"
    kill -9 -- "-$PEER_PID" 2>/dev/null
    PEER_PID=""
}

for b in $BUILDS; do
    game_race "$b"
done
for b in $BUILDS; do
    game_launcher "$b" # what a race adds to the memory is measured against it
done
if [ "$PEERS" != 0 ]; then
    peer_menu "SuperTuxKart" supertuxkart supertuxkart
    peer_menu "Trigger Rally" trigger-rally trigger-rally
    peer_menu "TORCS" torcs torcs-bin
fi

# The first row is the reference of the ratios.
printf '%-28s %-26s %7s %9s %11s %11s\n' program state cores resident "cores/ref" "memory/ref"
ref_cores="" ref_rss=""
for r in "${RESULTS[@]}"; do
    IFS='|' read -r name state figures <<<"$r"
    read -r cores rss _ <<<"$figures"
    [ -z "$ref_cores" ] && ref_cores=$cores ref_rss=$rss
    awk -v n="$name" -v s="$state" -v c="$cores" -v m="$rss" -v rc="$ref_cores" -v rm="$ref_rss" \
        'BEGIN { printf "%-28s %-26s %7.2f %6.0f MB %10.1fx %10.1fx\n", n, s, c, m,
                 (rc > 0 ? c / rc : 0), (rm > 0 ? m / rm : 0) }'
done

# Where the resident memory of each row lies. The C heap holds the renderer's buffers too;
# bench/game_heap.sh measures the game's own share of it.
echo
printf '%-28s %-26s %8s %8s %8s %8s\n' program state LLVM "GL driver" "C heap" rest
for r in "${RESULTS[@]}"; do
    IFS='|' read -r name state figures <<<"$r"
    read -r _ _ llvm drv heap rest <<<"$figures"
    printf '%-28s %-26s %5s MB %6s MB %5s MB %5s MB\n' "$name" "$state" "$llvm" "$drv" "$heap" "$rest"
done
