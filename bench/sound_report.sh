#!/usr/bin/env bash
# The sound report: what a player hears, measured.
#   - the mixer in isolation (trolvan_sound_probe): the engine loop's images, band and
#     fundamental at each rate, and the stereo image of a van passing 20 units ahead;
#   - the four engines: each one's idle fundamental and band, and how far apart they lie;
#   - harness races (seed 4321, mixed in step with the scripted clock) with every block's
#     voices logged: the player's van pinned against the hut nearest the start and against
#     the van ahead (crashes per 30 s), the engines' largest pitch steps at the green light,
#     at a restart and as a van passes; a pause from 20 to 30 s (the engines' level while
#     paused, with the music off and on); the Windows build mixes the same races to the same
#     bytes;
#   - a harness race (34 s, driver "full"), with the music off and on: per second peak, RMS,
#     dB(A) and stereo difference, crash onsets, the first sound, and the music against the
#     engines;
#   - the real game through SDL's disk driver: the pointer resting at the window's top left
#     from the start (the van must stand: the game's replay shows its inputs), then moved (it
#     drives), a tap of P shorter than a frame and another (silence between), and a tap of R
#     (the countdown's revving again);
#     then a real race with the pointer at the top: the same figures as the harness race;
#   - the first sound after the game window's first frame, over a few starts of the Linux
#     build (a preloaded shim notes both moments, bench/sound_onset_shim.c).
# LINUX_BUILD picks the build (default build/linux), WINDOWS_BUILD the Windows one (compared
# when it is there). Needs an X server (DISPLAY) for the real game; numpy in /usr/bin/python3.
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

echo "== the four engines"
$REPORT engines "$LINUX_BUILD"/media/trol.wav "$LINUX_BUILD"/media/trol1.wav \
    "$LINUX_BUILD"/media/trol2.wav "$LINUX_BUILD"/media/trol3.wav

echo "== harness races with their voices, 300 s: pinned against a hut, then straight ahead"
vdir=$(harness_sandbox linux sound-voices)
run_harness linux "$vdir" 300 sound 4321 300 hut.raw hut --no-draw --voices hut.txt ||
    die "harness: no race into the hut"
$REPORT voices "$vdir/hut.txt"
run_harness linux "$vdir" 300 sound 4321 300 full.raw full --no-draw --voices full.txt ||
    die "harness: no race straight ahead"
$REPORT voices "$vdir/full.txt" "$vdir/full.raw" | grep -v "pinned against an object"
echo "== harness race paused from 20 to 30 s, music off and on"
run_harness linux "$vdir" 120 sound 4321 40 pause.raw full --no-draw --voices pause.txt \
    --pause 20 30 || die "harness: no paused race"
$REPORT pause "$vdir/pause.txt" "$vdir/pause.raw"
le32_file "$vdir/media/options.opt" 640 1 1 1 0 1
run_harness linux "$vdir" 120 sound 4321 40 pause-music.raw full --no-draw --options \
    --voices pause-music.txt --pause 20 30 || die "harness: no paused race with music"
$REPORT pause "$vdir/pause-music.txt" "$vdir/pause-music.raw" --without "$vdir/pause.raw"
if [ -x "$WINDOWS_BUILD/trolvan_harness.exe" ]; then
    wvdir=$(harness_sandbox windows sound-voices)
    for race in "hut.raw hut" "full.raw full" "pause.raw full --pause 20 30"; do
        set -- $race
        seconds=300
        [ "$1" = pause.raw ] && seconds=40
        run_harness windows "$wvdir" 600 sound 4321 $seconds "$@" --no-draw ||
            die "windows harness: no race for $1"
        if cmp -s "$vdir/$1" "$wvdir/$1"; then
            note "windows mixes $1 to the same bytes as linux ($(stat -c %s "$wvdir/$1") bytes)"
        else
            note "windows mixes $1 DIFFERENTLY from linux"
        fi
    done
fi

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

    echo "== the real game through SDL's disk driver, music off: the mouse and the keys"
    # Stream seconds: the pointer rests at the window's top left from the start; at 12 s it
    # moves to the top (and drives); at 20 s and 24 s a tap of P; at 28 s a tap of R.
    dir=$(make_sandbox linux sound-report-hand)
    le32_file "$dir/media/options.opt" 640 1 1 0 0 1
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/sound.raw"
    start_game linux "$dir"
    export SDL_AUDIODRIVER=dummy
    unset SDL_DISKAUDIOFILE
    launcher=$(wait_window "$TITLE" 120) || die "no launcher"
    sleep 0.5
    # The pointer at the launcher's top left, where File is: the race window opens under it.
    xdotool mousemove --window "$launcher" 4 4
    keys "$launcher" Return
    gamewin=$(wait_window "$TITLE" 30 "$launcher") || die "no game window"
    stream_at() { # stream_at SECONDS : waits until the stream holds that many seconds
        local bytes=$(($1 * 11025 * 4))
        for _ in $(seq $(($1 * 20 + 200))); do
            [ "$(stat -c %s "$dir/sound.raw" 2>/dev/null || echo 0)" -ge "$bytes" ] && return 0
            sleep 0.05
        done
        die "the stream stopped before $1 s"
    }
    tap() { # tap KEY : down and up at once, well within one frame
        focus "$gamewin"
        xdotool keydown "$1" keyup "$1"
    }
    stream_at 12
    xdotool mousemove --window "$gamewin" 320 1 mousemove --window "$gamewin" 320 0
    stream_at 20
    tap p
    stream_at 24
    tap p
    stream_at 28
    tap r
    stream_at 34
    keys "$gamewin" Escape
    expect_exit 20 "Escape"
    # The game's own replays of the two races say what the player's van was given.
    note "the player's inputs by second (the largest throttle and steer, frames paused, frames"
    note "restarting), from the replays; the pointer rests at the top left until 12 s:"
    for replay in "$dir"/media/replays/*.trr; do
        "$LINUX_BUILD/bench/trolvan_replay_inputs" "$replay" |
            awk -v r="$(basename "$replay")" '{ line = line sprintf(" %s:%+.2f/%+.2f%s%s", $1, $2, $3,
                ($4 > 0 ? "/P" : ""), ($5 > 0 ? "/R" : "")) } END { print "   " r ":" line }'
    done
    note "P tapped at 20 s and again at 24 s, R at 28 s (revving at full throttle: 120 Hz)"
    $REPORT stream "$dir/sound.raw" | awk '$1 ~ /^[0-9]+$/ && $1 >= 18 && $1 <= 27'
    $REPORT note "$dir/sound.raw" 26 34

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
