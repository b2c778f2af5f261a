#!/usr/bin/env bash
# A race in the real window on both builds: the start grid with lights on and off, the
# computer vans driving away, the player's van driving off with the mouse at the top centre and
# running into the van ahead, and R putting everything back at the start. On Linux the game's
# sound stream carries the engines, and the crash of that drive is heard in the harness.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/scene_lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"
SOUND_BURSTS=$(e2e_tool sound_bursts) || exit 1
SOUND_LEVELS=$(e2e_tool sound_levels) || exit 1
trap stop_game EXIT

differing() { # differing A B -> share of pixels that differ by more than 10 %
    local ae size w h
    ae=$(pixels_differing "$1" "$2" 10%) || exit 1
    size=$(identify -format '%w %h' "$1")
    w=${size% *}
    h=${size#* }
    awk -v a="$ae" -v n=$((w * h)) 'BEGIN { printf "%.4f", a / n }'
}

# Photographs the window until the picture is lit (its mean brightness over 0.15): the first
# frames drawn show the start grid. Fails after the limit.
lit_shot() { # lit_shot ID FILE SECONDS
    local b
    for _ in $(seq $(($3 * 4))); do
        shot "$1" "$2"
        b=$(brightness "$2")
        awk -v b="$b" 'BEGIN { exit !(b > 0.15) }' && return 0
    done
    die "$build: the grid is dark ($b)"
}

# Photographs the window until its picture differs from REF in more (or less) than a share
# of its pixels; prints that share. Fails after the limit.
shot_until() { # shot_until ID FILE REF more|less SHARE SECONDS [CROP]
    local id=$1 file=$2 ref=$3 way=$4 share=$5 d a="$2" r="$3"
    for _ in $(seq $(($6 * 4))); do
        shot "$id" "$file"
        if [ -n "${7:-}" ]; then
            a="${file%.png}-crop.png"
            r="${ref%.png}-crop.png"
            convert "$file" -crop "$7" +repage "$a"
            convert "$ref" -crop "$7" +repage "$r"
        fi
        d=$(differing "$r" "$a") || exit 1
        awk -v d="$d" -v s="$share" -v w="$way" 'BEGIN { exit !(w == "more" ? d > s : d < s) }' &&
            { echo "$d"; return 0; }
    done
    echo "$d"
    return 1
}

GAMEWIN=""
start_race() { # start_race BUILD DIR LIGHTS : sets GAMEWIN (not in a subshell: it starts the game)
    le32_file "$2/media/options.opt" 640 1 "$3" 0 0 1
    start_launcher "$1" "$2" 60 || die "$1: no launcher"
    GAMEWIN=$(start_from_launcher "$LAUNCHER" 30) || die "$1: no game window"
}

for build in $(builds); do
    echo "== $build"
    dir=$(make_sandbox "$build" race)

    # Lights off: the start grid must still be lit by the scene's own colours.
    start_race "$build" "$dir" 0
    gamewin=$GAMEWIN
    lit_shot "$gamewin" "$E2E_OUT/$build-grid-lights-off.png" 20
    note "lights off: brightness $(brightness "$E2E_OUT/$build-grid-lights-off.png")"
    scene_view_check "$build" "$E2E_OUT/$build-grid-lights-off.png"
    # Mesa's software renderer draws on the game's own thread, or on the player's choice of
    # threads; under Wine too, where the host's Mesa draws for the Windows build. Another
    # driver has no such threads.
    exe=trolvan
    [ "$build" = windows ] && exe=trolvan.exe
    pid=$(ps -o pid=,comm= -s "$GAME_PID" | awk -v exe="$exe" '$2 == exe {print $1; exit}')
    [ -n "$pid" ] && [ -r "/proc/$pid/maps" ] ||
        die "$build: no $exe process in the game's session to count the renderer's threads"
    threads=$(cat /proc/"$pid"/task/*/comm 2>/dev/null | grep -c '^llvmpipe-')
    want=${LP_NUM_THREADS:-0}
    if grep -q 'swrast_dri\|libgallium' /proc/"$pid"/maps; then
        [ "$threads" = "$want" ] || die "$build: the renderer runs $threads threads, not $want"
        note "renderer threads: $threads"
    else
        note "renderer threads: not Mesa's software renderer, not counted"
    fi
    quit_with "$gamewin" q "Q"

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
    grid="$E2E_OUT/$build-grid-lights-on.png"
    lit_shot "$gamewin" "$grid" 20
    scene_view_check "$build" "$grid"
    d=$(shot_until "$gamewin" "$E2E_OUT/$build-drivers-20s.png" "$grid" more 0.02 40) ||
        die "$build: nothing moved in 40 s ($d)"
    scene_view_check "$build" "$E2E_OUT/$build-drivers-20s.png"
    note "computer vans drove away: $d of the picture changed"

    # R puts everything back at the start: the grid looks as it did (until the computer vans
    # drive off again, five seconds later).
    keys "$gamewin" r
    d=$(shot_until "$gamewin" "$E2E_OUT/$build-after-r.png" "$grid" less 0.02 4) ||
        die "$build: R did not restore the grid ($d)"
    scene_view_check "$build" "$E2E_OUT/$build-after-r.png"
    note "R restores the start grid ($d differs)"

    # Full throttle, straight ahead: the van drives off and hits the van ahead. The camera
    # follows the van, so the road below the horizon moves when it drives; the computer vans
    # are far ahead by then.
    xdotool mousemove --window "$gamewin" 320 0
    wait_racing "$gamewin" 30
    shot "$gamewin" "$E2E_OUT/$build-drive-0.png"
    scene_view_check "$build" "$E2E_OUT/$build-drive-0.png" # on the straight, before the crash
    sleep 1.2 # the moment the road is compared from: the computer vans ahead have gone
    shot "$gamewin" "$E2E_OUT/$build-drive-1.png"
    d=$(shot_until "$gamewin" "$E2E_OUT/$build-drive-5.png" "$E2E_OUT/$build-drive-1.png" \
        more 0.05 15 640x180+0+260) || die "$build: the player's van did not drive off ($d)"
    note "full throttle drives off: $d of the road in view changed"
    if [ "$build" = linux ]; then
        # The game's own stream carries the race: the four engines at the camera through the
        # first countdown, clearly heard and never at full scale.
        read -r _ peak _ full _ rms < <("$SOUND_LEVELS" "$dir/sound.raw" 0.3 5)
        note "the game's stream, first countdown: peak ${peak:-none}, RMS ${rms:-none} dBFS"
        [ "${full:-1}" = 0 ] && awk -v r="${rms:--200}" 'BEGIN { exit !(r >= -30 && r <= -12) }' ||
            die "$build: the game's stream does not carry the engines (RMS ${rms:-none} dBFS, ${full:-?} samples at full scale)"
    fi
    quit_with "$gamewin" Escape "Escape"
done

# The crash of that drive, heard where its impact is fixed: the harness drives the same full
# throttle straight ahead on its scripted clock, so that the van ahead is hit alike in every
# run (a real-time race's hit is as hard as its frames' timing makes it, at times too soft to
# hear over the engines). The engines hum evenly; the crash is a burst of noise: after the
# countdown, windows of over three times the median's noise, the loudest well above it.
if [[ " $(builds) " == *" linux "* ]]; then
    build=linux
    hdir=$(harness_sandbox linux race-crash) || exit 1
    run_harness linux "$hdir" 120 sound 4242 30 drive.raw full || die "harness: the drive ended with $?"
    read -r bursts peak < <("$SOUND_BURSTS" "$hdir/drive.raw" 6)
    note "crash heard in the harness's drive: $bursts noise bursts, up to ${peak:-0} x the engines' level"
    [ "${bursts:-0}" -ge 3 ] && awk -v p="${peak:-0}" 'BEGIN { exit !(p >= 6) }' ||
        die "no crash was heard in the harness's drive into the van ahead (${bursts:-0} bursts, peak ${peak:-0} x the median)"
fi
echo "race end-to-end: ok"
