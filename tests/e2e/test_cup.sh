#!/usr/bin/env bash
# A whole cup in the race harness on both builds: one race round each of the three shipped
# villages in turn, the table after each race as its points add up, the winner the last
# table's first, a replay of every race that the replay checker runs, and the cup's points
# in the records. Both builds race the same cup to the same figures. The window at each finish
# shows the result board with the table in rows of its own (the race information off, as the
# harness has it).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"

SEED=${SEED:-7}
start_xvfb "$E2E_OUT/cup-xvfb.log"
trap 'stop_xvfb' EXIT

tool=$(copy_of_build linux cup-tool trolvan-replay "replay checker") || exit 1

# The board in the middle of the 640 x 480 window, 136 pixels high with its table: how many
# of its pixels are black (in per cent) between rows TOP and BOTTOM, and how many are lit by
# the table's white text.
board_black() { # board_black BMP TOP BOTTOM
    convert "$1" -crop 200x$(($3 - $2))+220+$2 +repage -fx 'r < 0.05 && g < 0.05 && b < 0.05' \
        -format '%[fx:int(100 * mean + 0.5)]' info:
}
board_lit() { # board_lit BMP TOP BOTTOM
    convert "$1" -crop 200x$(($3 - $2))+220+$2 +repage -fx 'r > 0.6 && g > 0.6 && b > 0.6' \
        -format '%[fx:int(w * h * mean + 0.5)]' info:
}
for build in $(builds); do
    d=$(harness_sandbox "$build" cup) || exit 1
    mkdir -p "$d/shots"
    run_harness "$build" "$d" 600 cup "$SEED" cup.txt autopilot shots --no-draw --records ||
        die "$build: the harness ended with $? ($(tail -3 "$d/harness.log"))"
    tr -d '\r' <"$d/cup.txt" >"$d/cup.unix.txt"
    # The villages in their order, each with a result and a table of four after it.
    villages=$(awk '$1 == "race" { printf "%s ", $4 }' "$d/cup.unix.txt")
    [ "$villages" = "Lowland Riverside Market " ] || die "$build: the cup raced: $villages"
    # Points recounted from each race's order: 10, 6, 3, 1 for first to fourth; each table
    # must hold them, highest first.
    awk -v build="$build" '
        BEGIN { split("10 6 3 1", award, " ") }
        $1 == "result" {
            if ($11 != "order") { print build ": no order in " $0; bad = 1 }
            for (p = 1; p <= 4; p++) points[$(11 + p)] += award[p]
            if ($12 != $3) { print build ": the winner " $3 " is not first in " $0; bad = 1 }
            rows = 0; last = 1000
        }
        $1 == "table" {
            rows++
            if ($2 != rows || points[$3] != $4 || $4 > last) {
                print build ": table row " $0 " (recounted " points[$3] ")"; bad = 1
            }
            last = $4; if (rows == 1) { first = $3; firstPoints = $4 }
        }
        $1 == "cup" && $2 == "winner" {
            if ($3 != first || $4 != firstPoints) { print build ": " $0 " but the table led by " first; bad = 1 }
            won = 1
        }
        END {
            if (!won) { print build ": no cup winner line"; bad = 1 }
            exit bad
        }' "$d/cup.unix.txt" || die "$build: the cup's figures do not add up"
    [ "$(grep -c '^  table ' "$d/cup.unix.txt")" = 12 ] || die "$build: not a table of four after each race"
    # Every race kept as a replay, of its own village, that the checker runs to its end.
    for n in 1 2 3; do
        digest=$(awk -v n="$n" '$1 == "race" && $2 == n { print $6 }' "$d/cup.unix.txt")
        [ -f "$d/cup.txt-$n.trr" ] || die "$build: race $n kept no replay"
        (cd "$tool" && ./trolvan-replay "$d/cup.txt-$n.trr") >"$d/check-$n.txt" ||
            die "$build: the replay of race $n does not check: $(tail -2 "$d/check-$n.txt")"
        [ "$(awk '$1 == "village" { print $2 }' "$d/check-$n.txt")" = "$digest" ] ||
            die "$build: the replay of race $n is not of its village $digest"
    done
    # Each finish's board: black down to its last rows, and a lit line of the table in each of
    # the three rows that hold vans of it however many records stand above it.
    for n in 1 2 3; do
        shot="$d/shots/cup-board-$n.bmp"
        [ -f "$shot" ] || die "$build: no picture of the board after race $n"
        [ "$(board_black "$shot" 172 308)" -gt 60 ] && [ "$(board_black "$shot" 290 306)" -gt 75 ] ||
            die "$build: no cup board after race $n ($(board_black "$shot" 172 308) % black)"
        for top in 247 257 267; do
            [ "$(board_lit "$shot" "$top" $((top + 10)))" -gt 20 ] ||
                die "$build: the table after race $n has no line at $top"
        done
    done
    # The player's points are the records' cup of this list of villages.
    blue=$(awk '$1 == "table" && $3 == "blue" { p = $4 } END { print p }' "$d/cup.unix.txt")
    key=$(awk '$1 == "cup" && $2 == "record" { print $3 }' "$d/cup.unix.txt")
    tr -d '\r' <"$d/media/records.txt" | grep -qx "$key cup $blue [0-9-]* 3" ||
        die "$build: the records keep no cup of $blue points: $(cat "$d/media/records.txt")"
    note "$build: $(grep '^cup winner' "$d/cup.unix.txt"), blue $blue points, a board of $(board_lit "$d/shots/cup-board-1.bmp" 172 308) lit pixels after race 1"
    [ -n "${SHOTS:-}" ] && mkdir -p "$SHOTS" && for n in 1 2 3; do
        convert "$d/shots/cup-board-$n.bmp" "$SHOTS/cup-board-$n-$build.png"
    done
    grep -E '^(race|  result|  table)' "$d/cup.unix.txt" | sed 's/^/    /'
done
if [ "$(builds)" = "linux windows" ]; then
    cmp -s "$E2E_OUT/cup-linux/cup.unix.txt" "$E2E_OUT/cup-windows/cup.unix.txt" ||
        die "the builds raced different cups: $(diff "$E2E_OUT/cup-linux/cup.unix.txt" \
            "$E2E_OUT/cup-windows/cup.unix.txt" | head -5)"
fi
echo "cup end-to-end: ok"
