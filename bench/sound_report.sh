#!/usr/bin/env bash
# The sound report: what a player hears, measured.
#   - the mixer in isolation (trolvan_sound_probe): the engine loop's images, band and
#     fundamental at each rate, and the stereo image of a van passing 20 units ahead;
#   - a harness race (34 s, driver "full", seed 4321), which mixes in step with its scripted
#     clock, with the music off and on: per second peak, RMS, dB(A) and stereo difference,
#     crash onsets, the first sound, and the music against the engines;
#   - a real race through SDL's disk driver (the pointer at the top: full throttle into the van
#     ahead): the same figures, and where in the stream the first sound comes.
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
$REPORT stream "$hdir/on.raw" | head -1
$REPORT stream "$hdir/off.raw" --music "$hdir/on.raw" | tail -1

if [ -n "${DISPLAY:-}" ]; then
    echo "== real race through SDL's disk driver, $RECORD_SECONDS s, music on"
    trap stop_game EXIT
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
    # Where the stream stands when the game window is there (it opens just before the first
    # frame): the first sound should follow within 50 ms.
    at_window=$(stat -c %s "$dir/sound.raw" 2>/dev/null || echo 0)
    xdotool mousemove --window "$gamewin" 320 0
    bytes=$((RECORD_SECONDS * 11025 * 4))
    for _ in $(seq $((RECORD_SECONDS * 20 + 200))); do
        [ "$(stat -c %s "$dir/sound.raw" 2>/dev/null || echo 0)" -ge "$bytes" ] && break
        sleep 0.1
    done
    keys "$gamewin" Escape
    expect_exit 20 "Escape"
    echo "stream at the game window's appearance: $((at_window / 44)) ms"
    $REPORT stream "$dir/sound.raw"
fi
