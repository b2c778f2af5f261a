#!/usr/bin/env bash
# Races back to back with a random player on both builds (20 on each),
# ticking without drawing so that the run takes seconds rather than an hour: no NaN or
# infinity in any vehicle, camera or voice value, no growth of resident memory after the
# first race, no computer van stuck in one place for more than 30 s of racing, and every race
# as the race record says (tests/e2e/race_record; RECORD=1 rewrites it).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"

LINUX_RACES=${LINUX_RACES:-20}
WINDOWS_RACES=${WINDOWS_RACES:-20}
SEED=${SEED:-20261222}
MEMORY_SLACK_KB=${MEMORY_SLACK_KB:-1024} # page-level jitter of the resident set
# A drawn race also holds the renderer's own heap (llvmpipe's scenes and vertex buffers),
# which settles at a different size from one race to the next: four drawn races measured
# 125,956 / 127,012 / 127,012 / 130,484 kB with every object drawn in every frame. 4 MB
# over 17,578 frames still catches anything the game keeps per frame (a quarter of a
# kilobyte a frame).
DRAWN_SLACK_KB=${DRAWN_SLACK_KB:-4096}

# Two drawn races on Linux meanwhile, for the memory of the drawing paths.
DRAWN_RACES=${DRAWN_RACES:-2}
drawn_dir=""
if [ "$DRAWN_RACES" -gt 0 ]; then
    drawn_dir=$(harness_sandbox linux soak-drawn) || exit 1
    run_harness linux "$drawn_dir" 290 race "$SEED" "$DRAWN_RACES" soak.txt random &
    drawn_pid=$!
fi

echo "build    races ticks   game-hours computer-stuck-max player-stuck-max memory-kb(first..last race)"
for build in $(builds); do
    races=$LINUX_RACES
    [ "$build" = windows ] && races=$WINDOWS_RACES
    dir=$(harness_sandbox "$build" soak) || exit 1
    start=$SECONDS
    run_harness "$build" "$dir" 280 race "$SEED" "$races" soak.txt random --no-draw
    rc=$?
    out="$dir/soak.txt"
    [ -s "$out" ] || die "$build: the harness wrote nothing (exit $rc)"
    if grep -q '^nonfinite' "$out"; then
        die "$build: $(grep '^nonfinite' "$out")"
    fi
    [ "$(field "$out" races races)" = "$races" ] ||
        die "$build: only $(field "$out" races races) of $races races finished (exit $rc)"
    [ "$rc" = 0 ] || die "$build: the harness exited with $rc"
    ticks=$(field "$out" races ticks)
    stuck=$(field "$out" races stuck-max)
    player=$(field "$out" races player-stuck-max)
    series=$(tr -d '\r' <"$out" | awk '$1 == "restart" { printf "%s%s", sep, $6; sep = " " }')
    first=$(echo "$series" | awk '{ print $1 }')
    last=$(echo "$series" | awk '{ print $NF }')
    printf "%-8s %-5s %-7s %-10s %-18s %-16s %s\n" "$build" "$races" "$ticks" \
        "$(awk -v t="$ticks" 'BEGIN { printf "%.2f", t * 0.033 / 3600 }')" "$stuck" "$player" \
        "$first..$last"
    note "$build: memory after each race (kB): $series; $((SECONDS - start)) s of real time"
    awk -v s="$stuck" 'BEGIN { exit !(s <= 30) }' ||
        die "$build: a computer van stood within 5 units of one place for $stuck s"
    [ "$first" -gt 0 ] || die "$build: no memory figure"
    [ $((last - first)) -le "$MEMORY_SLACK_KB" ] ||
        die "$build: resident memory grew by $((last - first)) kB after the first race"
    # A shorter run (LINUX_RACES, WINDOWS_RACES) races the record's first races.
    check_record "soak-$SEED-random" "$build, $races races of seed $SEED" "$out" --prefix
    winners=$(tr -d '\r' <"$out" | awk '$1 == "race" { printf "%s", $4 }')
    note "$build: winners race by race: $winners"
done
if [ -n "$drawn_dir" ]; then
    wait "$drawn_pid" || die "linux, drawn: the harness exited with $?"
    out="$drawn_dir/soak.txt"
    grep -q '^nonfinite' "$out" && die "linux, drawn: $(grep '^nonfinite' "$out")"
    series=$(awk '$1 == "restart" { printf "%s%s", sep, $6; sep = " " }' "$out")
    first=${series%% *}
    last=${series##* }
    note "linux, drawn: $DRAWN_RACES races, $(field "$out" races ticks) frames, memory after each race (kB): $series"
    [ $((last - first)) -le "$DRAWN_SLACK_KB" ] ||
        die "linux, drawn: resident memory grew by $((last - first)) kB after the first race"
fi
echo "soak: ok"
