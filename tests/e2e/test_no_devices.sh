#!/usr/bin/env bash
# The race with no sound device and no joystick, the joystick option on, on both builds:
# Linux with SDL's dummy audio driver, Windows under Wine (no sound card here). SDL's disk
# driver then shows the mixer's stream reaching the device at 11025 frames of 16-bit stereo,
# about 44,100 bytes a second, and not silent while the engines run.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"
trap end_game EXIT

GAME_SECONDS=10 # the countdown and 5 s of racing

for build in $(builds); do
    # The harness: the real Game with the joystick option read from options.opt.
    d=$(harness_sandbox "$build" no-devices) || exit 1
    le32_file "$d/media/options.opt" 640 1 1 0 1 1
    SDL_AUDIODRIVER=dummy run_harness "$build" "$d" 120 run 777 "$GAME_SECONDS" facts.txt \
        autopilot --options || die "$build: the harness exited with $?"
    tr -d '\r' <"$d/facts.txt" >"$d/facts.unix"
    f="$d/facts.unix"
    [ "$(field "$f" options options | cut -c1-3)" = 640 ] || die "$build: no options line"
    [ "$(tr -d '\r' <"$f" | awk '$1 == "options" { print $6 }')" = 1 ] ||
        die "$build: the joystick option did not reach the game"
    grep -q '^ran .* finite 1' "$f" || die "$build: the race did not run its $GAME_SECONDS s"
    # No joystick on these machines: the option on, the game reads none and races on.
    [ "$(field "$f" options joystick)" = 0 ] ||
        die "$build: a joystick was read where there is none ($(field "$f" options joystick))"
    moved=$(awk '$1 == "moved" { print $2 }' "$f")
    awk -v m="$moved" 'BEGIN { exit !(m > 10) }' || die "$build: the player's van did not drive ($moved)"
    note "$build: joystick option on, no joystick read; sounds: \
$(awk '$1 == "sounds"' "$f"); player's van drove $moved units in $GAME_SECONDS s"

    # The real executable with the same options: launcher, Start, race, Q.
    g=$(game_sandbox "$build" no-devices-game) || exit 1
    le32_file "$g/media/options.opt" 640 1 1 0 1 1
    o=$(SDL_AUDIODRIVER=dummy real_game_race "$build" "$g" 4)
    [ "$o" = raced ] || die "$build: the game with the joystick option on: $o"
    note "$build: the game raced with the joystick option on and quit with 0"
done

# SDL's disk driver: the bytes that reach the device per second of real time, measured from
# the file's growth while the frame loop runs on the real clock: the time the stream takes to
# grow from one second's worth of bytes to five, however late the loop starts.
d=$(harness_sandbox linux no-devices-disk) || exit 1
le32_file "$d/media/options.opt" 640 1 1 0 1 1
raw="$d/audio.raw"
(cd "$d" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw" exec timeout -k 5 60 ./trolvan_harness \
    loop 8 loop.txt --options >harness.log 2>&1) &
GAME_PID=$!
grown_at() { # grown_at BYTES SECONDS -> the time the file first held that many bytes
    for _ in $(seq $(($2 * 50))); do
        if [ "$(stat -c %s "$raw" 2>/dev/null || echo 0)" -ge "$1" ]; then
            date +%s.%N
            return 0
        fi
        sleep 0.02
    done
    return 1
}
s0=44100
s1=$((5 * 44100))
t0=$(grown_at "$s0" 30) || die "the device received less than $s0 bytes in 30 s"
t1=$(grown_at "$s1" 30) || die "the device received less than $s1 bytes"
wait "$GAME_PID" || die "the loop with the disk driver exited with $?"
GAME_PID=""
rate=$(awk -v a="$s0" -v b="$s1" -v t="$t0" -v u="$t1" 'BEGIN { printf "%.0f", (b - a) / (u - t) }')
awk -v r="$rate" 'BEGIN { exit !(r > 39000 && r < 49000) }' ||
    die "the device received $rate bytes a second, not about 44100"
# With four engines looping the stream is not silence.
nonzero=$(od -An -v -td2 -w2 "$raw" | awk '$1 != 0 { n++ } END { print n + 0 }')
total=$(($(stat -c %s "$raw") / 2))
awk -v n="$nonzero" -v t="$total" 'BEGIN { exit !(n > t / 2) }' ||
    die "only $nonzero of $total samples on the device are not zero"
note "disk driver: $rate bytes a second reached the device; $nonzero of $total samples not zero"
echo "no devices on both builds: ok"
