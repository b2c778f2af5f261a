#!/usr/bin/env bash
# Whole races on both builds with the race harness: each race must run to its winner, show
# the result line, pause for 10 s and start over, and race exactly as the race record says
# (tests/e2e/race_record: winner, time, laps, every finish and end position and heading), the
# same on Linux and under Wine. One race is drawn in full (with pictures of the HUD); a few more
# seeds and drivers run without drawing, one of them with a key held on the harness's display.
#   RECORD=1 bash tests/e2e/test_whole_race.sh  rewrites the records (a change meant to change
#   the races commits them with it)
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"

DRAWN_SEED=${DRAWN_SEED:-4242} # the seed whose winner differed while the builds used their C libraries' sin and cos
# More races without drawing: SEED-DRIVER each.
EXTRA_RACES=${EXTRA_RACES:-"1000-autopilot 7-autopilot 31337-autopilot 4242-random 7-still"}

declare -A dir
for build in linux windows; do
    dir[$build]=$(harness_sandbox "$build" whole-race) || exit 1
done

# The drawn race on both builds at once, then the undrawn ones.
declare -A pid
for build in linux windows; do
    mkdir -p "${dir[$build]}/shots"
    run_harness "$build" "${dir[$build]}" 280 race "$DRAWN_SEED" 1 "race-$DRAWN_SEED-autopilot.txt" \
        autopilot shots &
    pid[$build]=$!
done
for build in linux windows; do
    wait "${pid[$build]}" || die "$build: the drawn race of seed $DRAWN_SEED ended with $?"
done
for build in linux windows; do
    for race in $EXTRA_RACES; do
        seed=${race%-*}
        driver=${race#*-}
        run_harness "$build" "${dir[$build]}" 60 race "$seed" 1 "race-$race.txt" "$driver" \
            --no-draw || die "$build: seed $seed, $driver: the harness ended with $?"
    done
done

check_race() { # check_race BUILD FILE: one whole race with its pause and restart
    local build=$1 file=$2 pause
    [ -s "$file" ] || die "$build: no result in $file"
    [ "$(field "$file" races races)" = 1 ] || die "$build: $file: the race did not end and restart"
    [ "$(field "$file" races finite)" = 1 ] || die "$build: $file: a value went NaN or infinite"
    [ "$(field "$file" seed waypoints)" -gt 1 ] || die "$build: $file: no track"
    pause=$(field "$file" restart after)
    awk -v p="$pause" 'BEGIN { exit !(p >= 9.99 && p <= 10.07) }' ||
        die "$build: $file: the result pause lasted $pause s, not 10"
}

laps_of() { tr -d '\r' <"$1" | awk '$1 == "race" { print $8 "-" $9 "-" $10 "-" $11; exit }'; }

echo "seed    driver    waypoints winner time     laps     both builds"
for race in "$DRAWN_SEED-autopilot" $EXTRA_RACES; do
    for build in linux windows; do
        f="${dir[$build]}/race-$race.txt"
        check_race "$build" "$f"
        check_record "$race" "$build, seed ${race%-*}, ${race#*-}" "$f"
    done
    l="${dir[linux]}/race-$race.txt"
    printf "%-7s %-9s %-9s %-6s %-8s %-8s %s\n" "${race%-*}" "${race#*-}" \
        "$(field "$l" seed waypoints)" "$(field "$l" race winner)" "$(field "$l" race time)" \
        "$(laps_of "$l")" "as the record"
done

# The drawn race: the HUD panel (bottom left, 160 x 30) changes from the racing figures to
# the result line, and the result line looks alike on both builds.
for build in linux windows; do
    shots="${dir[$build]}/shots"
    for name in countdown-red racing result; do
        [ -s "$shots/$name.bmp" ] || die "$build: no picture $name.bmp of the drawn race"
    done
    convert "$shots/racing.bmp" -crop 160x30+0+450 +repage "$shots/racing-panel.png"
    convert "$shots/result.bmp" -crop 160x30+0+450 +repage "$shots/result-panel.png"
    ae=$(compare -fuzz 10% -metric AE "$shots/racing-panel.png" "$shots/result-panel.png" null: 2>&1 |
        cut -d' ' -f1)
    [ "${ae%.*}" -gt 200 ] || die "$build: the HUD panel did not change to the result line ($ae px)"
    note "$build: result line on the HUD panel: $ae of 4800 panel pixels changed from racing"
done
ae=$(compare -fuzz 20% -metric AE "${dir[linux]}/shots/result-panel.png" \
    "${dir[windows]}/shots/result-panel.png" null: 2>&1 | cut -d' ' -f1)
note "result panels of the two builds differ in $ae of 4800 pixels (fuzz 20 %)"
[ "${ae%.*}" -lt 960 ] || die "the result panels of the two builds differ in $ae pixels"
# A key held and the pointer moving on the harness's display change nothing: a harness race
# reads only its script.
for build in linux windows; do
    run_harness "$build" "${dir[$build]}" 120 race 4242 1 race-live-input.txt random --no-draw &
    harness=$!
    win=""
    for _ in $(seq 300); do
        win=$(mapped_windows "$TITLE" | head -n 1)
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || die "$build: no harness window to hold a key in"
    focus "$win"
    moves=0
    while kill -0 "$harness" 2>/dev/null; do
        xdotool keydown Left mousemove --window "$win" $((moves * 97 % 640)) $((moves * 61 % 480))
        moves=$((moves + 1))
        sleep 0.1
    done
    xdotool keyup Left
    wait "$harness" || die "$build: the race with a key held ended with $?"
    check_record 4242-random "$build, seed 4242, random, with Left held and the pointer moving on its display" \
        "${dir[$build]}/race-live-input.txt"
    note "$build: Left held and the pointer moved $moves times: the race as the record"
done
echo "whole race on both builds: ok"
