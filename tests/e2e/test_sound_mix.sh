#!/usr/bin/env bash
# The race as a player hears it, on Linux through SDL's disk driver: a windowed race at
# 640 x 480 with the pointer at the top from the start, so that all four engines stand at the
# camera through the countdown and the player's van then runs into the van ahead. Recorded
# with the background music off and on:
#   - no sample reaches full scale during the countdown and the start, and the engines stay
#     clearly audible (RMS between -27 and -12 dBFS: their energy lies between 100 Hz and
#     2 kHz, where the ear weighs it fully, so they need less of it than a low drone would);
#   - the crash is heard as a burst of noise over the engines (how loud follows the impact,
#     which a real-time race does not fix: the loudness is checked in the harness below);
#   - with music the countdown has the music in it (its loop is found by correlation), without
#     music it has none of it.
#     (Two real-time races do not start their engines in the same phase, so their levels are
#     compared in the harness below, where the engines play the same in both.)
# Then the same race in the harness, mixed in step with its scripted clock so that a seed
# gives the same bytes, longer than one turn of the music's loop: with the option off the
# stream is bit for bit the stream of a race whose music file is missing, and with it on
# every frame differs from it by exactly the music's next sample at one gain a block, the
# same in both ears, a gain that moves by 2 % a block at most and keeps the music 6 +- 3 dB
# under the rest of the mix over the race; the Windows build (under Wine) mixes that race to
# the same bytes. At half volume the same race is a quarter as loud (-12 dB), frame by frame.
# Prints the figures as a table.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"
SOUND_LEVELS=$(e2e_tool sound_levels) || exit 1
SOUND_BURSTS=$(e2e_tool sound_bursts) || exit 1
trap stop_game EXIT
RECORD_SECONDS=${RECORD_SECONDS:-16}
HARNESS_SECONDS=${HARNESS_SECONDS:-115} # past the end of the music's 110 s loop
VOLUME_SECONDS=${VOLUME_SECONDS:-30}    # the countdown, the crash and the engines alone

record() { # record DIR MUSIC : the race's sound in DIR/sound.raw
    local dir=$1 launcher gamewin
    le32_file "$dir/media/options.opt" 640 1 1 "$2" 0 1
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/sound.raw"
    start_game linux "$dir"
    export SDL_AUDIODRIVER=dummy
    unset SDL_DISKAUDIOFILE
    launcher=$(wait_window "$TITLE" 120) || die "no launcher"
    gamewin=$(start_from_launcher "$launcher" 30) || die "no game window"
    # The mouse drives once it has moved in the window: from just below the top to the top.
    xdotool mousemove --window "$gamewin" 320 1 mousemove --window "$gamewin" 320 0
    # The stream grows in real time: wait for the seconds wanted to be in the file.
    local bytes=$((RECORD_SECONDS * 11025 * 4))
    for _ in $(seq $((RECORD_SECONDS * 20 + 200))); do
        [ "$(stat -c %s "$dir/sound.raw" 2>/dev/null || echo 0)" -ge "$bytes" ] && break
        sleep 0.1
    done
    quit_with "$gamewin" Escape "Escape"
}

levels() { "$SOUND_LEVELS" "$@"; }
value() { # value KEY WORDS... -> the word after KEY
    local key=$1
    shift
    while [ $# -gt 1 ]; do
        [ "$1" = "$key" ] && { echo "$2"; return; }
        shift
    done
}

build=linux
declare -A peak full rms rise corr bursts
for music in 0 1; do
    dir=$(make_sandbox linux "sound-mix-$music")
    record "$dir" "$music"
    # The countdown and the first three seconds of the race, the crash included; the RMS of
    # the countdown alone, the four engines at the camera.
    start=$(levels "$dir/sound.raw" 0.3 8)
    countdown=$(levels "$dir/sound.raw" 0.3 5)
    crash=$(levels "$dir/sound.raw" --crash 5)
    found=$(levels "$dir/sound.raw" --music "$dir/media/music.wav" 1 5)
    # shellcheck disable=SC2086
    {
        peak[$music]=$(value peak $start)
        full[$music]=$(value fullscale $start)
        rms[$music]=$(value rms $countdown)
        rise[$music]=$(value rise $crash)
        read -r bursts[$music] _ < <("$SOUND_BURSTS" "$dir/sound.raw" 5)
        corr[$music]=$(value correlation $found)
    }
    note "music $music: start $start; countdown $countdown; $crash; $found"
done

printf "  %-6s %-7s %-10s %-14s %-9s %-11s\n" music peak fullscale "countdown rms" \
    "crash dB" "music corr"
for music in 0 1; do
    printf "  %-6s %-7s %-10s %-14s %-9s %-11s\n" "$music" "${peak[$music]}" \
        "${full[$music]}" "${rms[$music]}" "${rise[$music]:-none}" "${corr[$music]}"
done
for music in 0 1; do
    [ "${full[$music]}" = 0 ] || die "music $music: ${full[$music]} samples at full scale"
    awk -v r="${rms[$music]}" 'BEGIN { exit !(r >= -27 && r <= -12) }' ||
        die "music $music: RMS ${rms[$music]} dBFS at the start"
    [ "${bursts[$music]:-0}" -gt 0 ] || die "music $music: no crash was heard"
done
# The music sits under the engines now (it follows them), so it correlates less than alone.
awk -v on="${corr[1]}" -v off="${corr[0]}" 'BEGIN { exit !(on >= 0.15 && off < 0.1) }' ||
    die "the music's loop is not in the mix (correlation ${corr[1]} with, ${corr[0]} without)"

hdir=$(harness_sandbox linux sound-exact)
run_harness linux "$hdir" 400 sound 4321 "$HARNESS_SECONDS" off.raw full || die "harness: no race without music"
le32_file "$hdir/media/options.opt" 640 1 1 1 0 1
run_harness linux "$hdir" 400 sound 4321 "$HARNESS_SECONDS" on.raw full --options || die "harness: no race with music"
grep -q 'music 5 playing 1' "$hdir/facts.txt" || die "harness: the music is not playing"
mv "$hdir/media/music.wav" "$hdir/music.wav"
run_harness linux "$hdir" 400 sound 4321 "$HARNESS_SECONDS" nofile.raw full --options ||
    die "harness: no race without a music file"
cmp -s "$hdir/off.raw" "$hdir/nofile.raw" ||
    die "a race with the music off differs from one without a music file"
read -r _ frames _ first _ exact _ gainstep _ musicdb < <(levels --exact "$hdir/on.raw" "$hdir/off.raw" "$hdir/music.wav")
note "harness, $HARNESS_SECONDS s: music off = no music file, bit for bit; with music $exact of $((frames - first)) frames from frame $first differ by exactly the music at its block's gain; the gain changes by at most $gainstep % a block; the music at $musicdb dB against the rest"
[ "$first" -ge 0 ] && [ "$first" -le 2048 ] || die "the music does not start with the race (frame $first)"
[ "$exact" = $((frames - first)) ] || die "only $exact of $((frames - first)) frames carry the music exactly"
awk -v g="$gainstep" 'BEGIN { exit !(g <= 2.1) }' || die "the music's gain jumps by $gainstep % in a block"
awk -v d="$musicdb" 'BEGIN { exit !(d >= -9 && d <= -3) }' ||
    die "the music is at $musicdb dB against the engines over the race, not 6 dB under"
printf "  harness %-7s %-10s %-14s %-9s\n" peak fullscale "countdown rms" "crash dB"
declare -A hrms
for f in off on; do
    start=$(levels "$hdir/$f.raw" 0.3 8)
    countdown=$(levels "$hdir/$f.raw" 0.3 5)
    # The median of the race's first half minute. The player's van bumps the van ahead soon
    # after the start, slowly: even so gentle a crash rises 6 dB over the engines (5 over the
    # engines and the music, which follows them 6 dB(A) under and adds to their peaks).
    crash=$(levels "$hdir/$f.raw" --crash 5 30)
    # shellcheck disable=SC2086
    {
        hrms[$f]=$(value rms $countdown)
        printf "  %-7s %-7s %-10s %-14s %-9s\n" "$f" "$(value peak $start)" \
            "$(value fullscale $start)" "${hrms[$f]}" "$(value rise $crash)"
        [ "$(value fullscale $start)" = 0 ] || die "harness $f: samples at full scale"
        least=6
        [ "$f" = on ] && least=5
        awk -v r="$(value rise $crash)" -v least=$least 'BEGIN { exit !(r >= least) }' ||
            die "harness $f: crash too quiet"
    }
done
awk -v on="${hrms[on]}" -v off="${hrms[off]}" 'BEGIN { exit !(on > off) }' ||
    die "music on does not raise the countdown's RMS (${hrms[on]} against ${hrms[off]})"
# The Windows build mixes the same race with music to the same bytes.
if [[ " $(builds) " == *" windows "* ]]; then
    wdir=$(harness_sandbox windows sound-exact)
    le32_file "$wdir/media/options.opt" 640 1 1 1 0 1
    run_harness windows "$wdir" 600 sound 4321 "$HARNESS_SECONDS" on.raw full --options ||
        die "windows harness: no race with music"
    cmp -s "$hdir/on.raw" "$wdir/on.raw" || die "the builds mix the race with music differently"
    note "windows: the race with music mixes to the same bytes as on linux"
fi
# The effects at half volume (settings.txt's effects_volume, the music off): the same race a
# quarter as loud, -12 dB, every frame within a step and a half of a quarter of the full-volume
# mix (two roundings), and the same bytes on Windows.
vdir=$(harness_sandbox linux sound-volume)
le32_file "$vdir/media/options.opt" 640 1 1 0 0 1
for volume in 100 50; do
    echo "effects_volume = $volume" >"$vdir/media/settings.txt"
    run_harness linux "$vdir" 200 sound 4321 "$VOLUME_SECONDS" "volume-$volume.raw" full --options ||
        die "harness: no race at $volume % volume"
done
read -r _ frames _ within _ worst _ level < <(levels --gain "$vdir/volume-100.raw" "$vdir/volume-50.raw" 0.25)
note "harness, $VOLUME_SECONDS s at 50 % volume: $within of $frames frames within 1.5 of a quarter of the 100 % mix (worst $worst), level $level dB"
[ -n "${frames:-}" ] && [ "$within" = "$frames" ] ||
    die "at 50 % volume only ${within:-none} of ${frames:-no} frames are a quarter of the 100 % mix (worst by ${worst:-?})"
awk -v l="$level" 'BEGIN { exit !(l >= -12.2 && l <= -11.8) }' ||
    die "50 % volume plays at $level dB against 100 %, not -12 dB"
if [[ " $(builds) " == *" windows "* ]]; then
    wdir=$(harness_sandbox windows sound-volume)
    le32_file "$wdir/media/options.opt" 640 1 1 0 0 1
    echo "effects_volume = 50" >"$wdir/media/settings.txt"
    run_harness windows "$wdir" 600 sound 4321 "$VOLUME_SECONDS" volume-50.raw full --options ||
        die "windows harness: no race at 50 % volume"
    cmp -s "$vdir/volume-50.raw" "$wdir/volume-50.raw" || die "the builds mix the race at 50 % volume differently"
    note "windows: the race at 50 % volume mixes to the same bytes as on linux"
fi
echo "sound mix: ok"
