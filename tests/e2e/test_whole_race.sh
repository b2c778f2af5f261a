#!/usr/bin/env bash
# Whole races on both builds with the race harness: the same seed and the autopilot must give
# the same village, the same winner and the same finish time on Linux and under Wine, and each
# race must run to its winner, show the result line, pause for 10 s and start over.
# One race is drawn in full (with pictures of the HUD); a few more seeds run without drawing.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"

DRAWN_SEED=${DRAWN_SEED:-4242} # the seed whose winner differed while the builds used their C libraries' sin and cos
EXTRA_SEEDS=${EXTRA_SEEDS:-"1000 7 31337"}

declare -A dir
for build in linux windows; do
    dir[$build]=$(harness_sandbox "$build" whole-race) || exit 1
done

# The drawn race on both builds at once, then the undrawn seeds.
for build in linux windows; do
    mkdir -p "${dir[$build]}/shots"
    run_harness "$build" "${dir[$build]}" 280 race "$DRAWN_SEED" 1 "race-$DRAWN_SEED.txt" \
        autopilot shots &
done
wait
for build in linux windows; do
    for seed in $EXTRA_SEEDS; do
        run_harness "$build" "${dir[$build]}" 60 race "$seed" 1 "race-$seed.txt" autopilot \
            --no-draw || die "$build: seed $seed did not finish its race"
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

compare_builds() { # compare_builds SEED -> prints the largest position difference
    local l="${dir[linux]}/race-$1.txt" w="${dir[windows]}/race-$1.txt" k
    check_race linux "$l"
    check_race windows "$w"
    for k in "seed waypoints" "race winner"; do
        # shellcheck disable=SC2086
        [ "$(field "$l" $k)" = "$(field "$w" $k)" ] ||
            die "seed $1: $k differs: linux $(field "$l" $k), windows $(field "$w" $k)"
    done
    [ "$(laps_of "$l")" = "$(laps_of "$w")" ] ||
        die "seed $1: laps differ: linux $(laps_of "$l"), windows $(laps_of "$w")"
    awk -v a="$(field "$l" race time)" -v b="$(field "$w" race time)" \
        'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 0.01) }' ||
        die "seed $1: finish times differ: $(field "$l" race time) and $(field "$w" race time)"
    # Positions at the winning tick and on the last tick of the pause, side by side.
    paste <(tr -d '\r' <"$l" | awk '$1 == "finish" || $1 == "end"') \
        <(tr -d '\r' <"$w" | awk '$1 == "finish" || $1 == "end"') |
        awk '{ for (k = 4; k <= 5; k++) { d = $k - $(k + 7); if (d < 0) d = -d; if (d > m) m = d } }
             END { printf "%.4f", m + 0 }'
}

laps_of() { tr -d '\r' <"$1" | awk '$1 == "race" { print $8 "-" $9 "-" $10 "-" $11; exit }'; }

echo "seed    waypoints winner time     laps     largest-position-difference"
worst=0
for seed in $DRAWN_SEED $EXTRA_SEEDS; do
    diff=$(compare_builds "$seed") || exit 1
    l="${dir[linux]}/race-$seed.txt"
    printf "%-7s %-9s %-6s %-8s %-8s %s\n" "$seed" "$(field "$l" seed waypoints)" \
        "$(field "$l" race winner)" "$(field "$l" race time)" \
        "$(laps_of "$l")" "$diff"
    worst=$(awk -v a="$worst" -v b="$diff" 'BEGIN { print (b > a ? b : a) }')
done
note "largest difference in end positions between the builds: $worst"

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
echo "whole race on both builds: ok"
