#!/usr/bin/env bash
# A race in the real window on both builds: the start grid with lights on and off, the
# computer vans driving away, the player's van driving off with the mouse at the top centre and
# running into the van ahead, and R putting everything back at the start.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/scene_lib.sh"
mkdir -p "$E2E_OUT"
SOUND_BURSTS=$(e2e_tool sound_bursts) || exit 1
trap stop_game EXIT

differing() { # differing A B -> share of pixels that differ by more than 10 %
    local ae size w h
    ae=$(compare -fuzz 10% -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)
    size=$(identify -format '%w %h' "$1")
    w=${size% *}
    h=${size#* }
    awk -v a="$ae" -v n=$((w * h)) 'BEGIN { printf "%.4f", a / n }'
}

GAMEWIN=""
start_race() { # start_race BUILD DIR LIGHTS : sets GAMEWIN (not in a subshell: it starts the game)
    le32_file "$2/media/options.opt" 640 1 "$3" 0 0 1
    start_game "$1" "$2"
    local launcher
    launcher=$(wait_window "$TITLE" 120) || die "$1: no launcher"
    sleep 0.5
    keys "$launcher" Return
    GAMEWIN=$(wait_window "$TITLE" 30 "$launcher") || die "$1: no game window"
}

for build in $(builds); do
    echo "== $build"
    dir=$(make_sandbox "$build" race)

    # Lights off: the start grid must still be lit by the scene's own colours.
    start_race "$build" "$dir" 0
    gamewin=$GAMEWIN
    sleep 2
    shot "$gamewin" "$E2E_OUT/$build-grid-lights-off.png"
    scene_view_check "$build" "$E2E_OUT/$build-grid-lights-off.png"
    b=$(brightness "$E2E_OUT/$build-grid-lights-off.png")
    awk -v b="$b" 'BEGIN { exit !(b > 0.15) }' || die "$build: the grid is dark with lights off ($b)"
    note "lights off: brightness $b"
    if [ "$build" = linux ]; then
        # Mesa's software renderer draws on the number of threads the game asks for, or on the
        # player's own choice; another driver has no such threads.
        pid=$(ps -o pid=,comm= -s "$GAME_PID" | awk '$2 == "trolvan" {print $1; exit}')
        threads=$(cat /proc/"$pid"/task/*/comm 2>/dev/null | grep -c '^llvmpipe-')
        want=${LP_NUM_THREADS:-2}
        if grep -q 'swrast_dri\|libgallium' /proc/"$pid"/maps; then
            [ "$threads" = "$want" ] || die "linux: the renderer runs $threads threads, not $want"
            note "renderer threads: $threads"
        else
            note "renderer threads: not Mesa's software renderer, not counted"
        fi
    fi
    keys "$gamewin" q
    expect_exit 20 "Q"

    # Lights on, the player standing still: the computer vans drive away. On Linux the mixed
    # sound goes to a file through SDL's disk driver, to hear the crash later.
    if [ "$build" = linux ]; then
        export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/sound.raw"
    fi
    start_race "$build" "$dir" 1
    export SDL_AUDIODRIVER=dummy
    unset SDL_DISKAUDIOFILE
    gamewin=$GAMEWIN
    xdotool mousemove --window "$gamewin" 320 240
    sleep 2
    shot "$gamewin" "$E2E_OUT/$build-grid-lights-on.png"
    scene_view_check "$build" "$E2E_OUT/$build-grid-lights-on.png"
    sleep 20
    shot "$gamewin" "$E2E_OUT/$build-drivers-20s.png"
    scene_view_check "$build" "$E2E_OUT/$build-drivers-20s.png"
    d=$(differing "$E2E_OUT/$build-grid-lights-on.png" "$E2E_OUT/$build-drivers-20s.png")
    awk -v d="$d" 'BEGIN { exit !(d > 0.02) }' || die "$build: nothing moved in 20 s ($d)"
    note "computer vans drove away: $d of the picture changed"

    # R puts everything back at the start: the grid looks as it did.
    keys "$gamewin" r
    sleep 1.5
    shot "$gamewin" "$E2E_OUT/$build-after-r.png"
    scene_view_check "$build" "$E2E_OUT/$build-after-r.png"
    d=$(differing "$E2E_OUT/$build-grid-lights-on.png" "$E2E_OUT/$build-after-r.png")
    awk -v d="$d" 'BEGIN { exit !(d < 0.02) }' || die "$build: R did not restore the grid ($d)"
    note "R restores the start grid ($d differs)"

    # Full throttle, straight ahead: the van drives off and hits the van ahead.
    xdotool mousemove --window "$gamewin" 320 0
    sleep 5.5
    shot "$gamewin" "$E2E_OUT/$build-drive-0.png"
    sleep 1.2
    shot "$gamewin" "$E2E_OUT/$build-drive-1.png"
    sleep 1.2
    shot "$gamewin" "$E2E_OUT/$build-drive-2.png"
    sleep 3
    shot "$gamewin" "$E2E_OUT/$build-drive-5.png"
    # The camera follows the van, so the road below the horizon moves when it drives; the
    # computer vans are far ahead by now.
    convert "$E2E_OUT/$build-drive-1.png" -crop 640x180+0+260 +repage "$E2E_OUT/$build-road-1.png"
    convert "$E2E_OUT/$build-drive-5.png" -crop 640x180+0+260 +repage "$E2E_OUT/$build-road-5.png"
    d=$(differing "$E2E_OUT/$build-road-1.png" "$E2E_OUT/$build-road-5.png")
    awk -v d="$d" 'BEGIN { exit !(d > 0.05) }' || die "$build: the player's van did not drive off ($d)"
    note "full throttle drives off: $d of the road in view changed"
    scene_view_check "$build" "$E2E_OUT/$build-drive-0.png" # still on the straight, before the crash
    keys "$gamewin" Escape
    expect_exit 20 "Escape"
    if [ "$build" = linux ]; then
        # The engines hum evenly; the crash is a burst of noise (skip the start-up).
        read -r bursts peak < <("$SOUND_BURSTS" "$dir/sound.raw" 2)
        [ "${bursts:-0}" -gt 0 ] || die "$build: no crash was heard (peak ${peak:-0} x the median)"
        note "crash heard: $bursts noise bursts, up to $peak x the engines' level"
    fi
done
echo "race end-to-end: ok"
