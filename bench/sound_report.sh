#!/usr/bin/env bash
# The sound report: what a player hears, measured.
#   - the mixer in isolation (trolvan_sound_probe): the engine loop's images, band and
#     fundamental at each rate, and the stereo image of a van passing 20 units ahead;
#   - a harness race (34 s, driver "full", seed 4321), which mixes in step with its scripted
#     clock, with the music off and on: per second peak, RMS, dB(A) and stereo difference,
#     crash onsets, the first sound, and the music against the engines;
#   - a real race through SDL's disk driver (the pointer at the top: full throttle into the van
#     ahead): the same figures;
#   - the first sound after the game window's first frame, over a few starts of the Linux
#     build (a preloaded shim notes both moments, bench/sound_onset_shim.c).
# LINUX_BUILD picks the build (default build/linux). Needs an X server (DISPLAY) for the real
# race; numpy in /usr/bin/python3.
source "$(dirname "$0")/../tests/e2e/lib.sh"
source "$(dirname "$0")/../tests/e2e/harness_lib.sh"
E2E_OUT=${E2E_OUT:-$E2E_ROOT/build/bench-sound}
mkdir -p "$E2E_OUT"
REPORT="/usr/bin/python3 $E2E_ROOT/bench/sound_report.py"
RECORD_SECONDS=${RECORD_SECONDS:-30}

echo "== the mixer alone"
probe="$E2E_OUT/probe"
mkdir -p "$probe"
"$LINUX_BUILD/bench/trolvan_sound_probe" "$LINUX_BUILD/media/trol.wav" "$probe" || die "probe"
$REPORT probe "$probe" "$LINUX_BUILD/media/trol.wav"

echo "== harness race, 34 s"
hdir=$(harness_sandbox linux sound-report)
run_harness linux "$hdir" 180 sound 4321 34 off.raw full || die "harness: no race"
le32_file "$hdir/media/options.opt" 640 1 1 1 0 1
run_harness linux "$hdir" 180 sound 4321 34 on.raw full --options || die "harness: no race"
$REPORT stream "$hdir/off.raw"
$REPORT stream "$hdir/on.raw" | sed -n 1p
$REPORT stream "$hdir/off.raw" --music "$hdir/on.raw" | tail -n 2

if [ -n "${DISPLAY:-}" ]; then
    trap stop_game EXIT
    echo "== the first sound after the first frame (SDL's disk driver), ${ONSET_RUNS:-5} starts"
    shim="$E2E_OUT/sound_onset_shim.so"
    cc -shared -fPIC -O2 -o "$shim" "$E2E_ROOT/bench/sound_onset_shim.c" -ldl || die "shim"
    for run in $(seq "${ONSET_RUNS:-5}"); do
        dir=$(make_sandbox linux "sound-onset-$run")
        le32_file "$dir/media/options.opt" 640 1 1 1 0 1
        export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/sound.raw"
        export LD_PRELOAD="$shim" SOUND_ONSET_LOG="$dir/onset.txt"
        start_game linux "$dir"
        unset LD_PRELOAD SOUND_ONSET_LOG SDL_DISKAUDIOFILE
        export SDL_AUDIODRIVER=dummy
        launcher=$(wait_window "$TITLE" 120) || die "no launcher"
        sleep 0.5
        keys "$launcher" Return
        gamewin=$(wait_window "$TITLE" 30 "$launcher") || die "no game window"
        for _ in $(seq 100); do
            lines=$(grep -c . "$dir/onset.txt" 2>/dev/null)
            [ "${lines:-0}" -ge 2 ] && break
            sleep 0.1
        done
        keys "$gamewin" Escape
        expect_exit 20 "Escape"
        awk -v run="$run" '$1 == "frame" { f = $2 } $1 == "sound" { s = $2 + $3 / 11025 }
            END { printf "  start %d: first sound %+.0f ms after the first frame\n", run, (s - f) * 1000 }' \
            "$dir/onset.txt"
    done

    echo "== real race through SDL's disk driver, $RECORD_SECONDS s, music on"
    dir=$(make_sandbox linux sound-report-real)
    le32_file "$dir/media/options.opt" 640 1 1 1 0 1
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/sound.raw"
    start_game linux "$dir"
    export SDL_AUDIODRIVER=dummy
    unset SDL_DISKAUDIOFILE
    launcher=$(wait_window "$TITLE" 120) || die "no launcher"
    sleep 0.5
    keys "$launcher" Return
    gamewin=$(wait_window "$TITLE" 30 "$launcher") || die "no game window"
    # The mouse drives once it has moved in the window: from just below the top to the top.
    xdotool mousemove --window "$gamewin" 320 1 mousemove --window "$gamewin" 320 0
    bytes=$((RECORD_SECONDS * 11025 * 4))
    for _ in $(seq $((RECORD_SECONDS * 20 + 200))); do
        [ "$(stat -c %s "$dir/sound.raw" 2>/dev/null || echo 0)" -ge "$bytes" ] && break
        sleep 0.1
    done
    keys "$gamewin" Escape
    expect_exit 20 "Escape"
    $REPORT stream "$dir/sound.raw"
fi
