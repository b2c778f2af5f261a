#!/usr/bin/env bash
# The race information beside the HUD panel in real frames of both builds, from the race
# harness (seed 4242, autopilot): nothing on the grid, the place while racing, the lap times
# once laps are in and after the finish; the whole result on a board that stands still
# through the pause; a lap map with the route and a dot of each van; the places at the finish agree with the race's laps;
# the race itself is the one the record holds. The panel's pictures are compared with
# references written by the Linux build:
#   UPDATE_REFERENCE=1 bash tests/e2e/test_race_information.sh
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
source "$(dirname "$0")/scene_lib.sh"
mkdir -p "$E2E_OUT"

# The pictures kept as references: the information's own part of the window, right of the
# 160 x 30 panel, the result board in the middle and the lap map in the top right corner.
SHOTS="racing laps result board map"
info_crop() { # info_crop NAME SHOTS-DIR OUT
    if [ "$1" = board ]; then
        convert "$2/result.bmp" -crop 200x72+220+204 +repage -strip "$3"
    elif [ "$1" = map ]; then
        convert "$2/laps.bmp" -crop 96x96+538+6 +repage -strip "$3"
    else
        convert "$2/$1.bmp" -crop 160x30+160+450 +repage -strip "$3"
    fi
}
white_pixels() { # white_pixels FILE X Y W H -> how many bright grey pixels the area holds
    convert "$1" -crop "$4x$5+$2+$3" +repage -fx 'r > 0.6 && g > 0.6 && b > 0.6' \
        -format '%[fx:int(mean*w*h)]' info:
}

failed=0
for build in $(builds); do
    echo "== $build"
    out="$E2E_OUT/information-$build"
    rm -rf "$out"
    mkdir -p "$out"
    if [ "$build" = linux ]; then
        (cd "$E2E_ROOT/build/linux" && timeout -k 5 280 ./trolvan_harness race 4242 1 \
            "$out/race.txt" autopilot "$out" --race-information) || die "$build: the harness race failed"
    else
        (cd "$E2E_ROOT/build/windows" && timeout -k 5 280 bash "$E2E_ROOT/tests/e2e/wine-env.sh" \
            wine trolvan_harness.exe race 4242 1 "Z:$out/race.txt" autopilot "Z:$out" \
            --race-information) || die "$build: the harness race failed"
    fi
    check_record 4242-autopilot "$build race with the information" "$out/race.txt" --prefix
    note "the race is the recorded one"

    # The places at the finish: the winner first, and never a van with fewer laps ahead of one
    # with more.
    read -r winner laps0 laps1 laps2 laps3 < <(tr -d '\r' <"$out/race.txt" |
        awk '$1 == "race" { print $4, $8, $9, $10, $11; exit }')
    read -r p0 p1 p2 p3 < <(tr -d '\r' <"$out/race.txt" | awk '$1 == "places" { print $2, $3, $4, $5; exit }')
    [ -n "${p3:-}" ] || die "$build: no places line in $out/race.txt"
    places=("$p0" "$p1" "$p2" "$p3")
    laps=("$laps0" "$laps1" "$laps2" "$laps3")
    [ "${places[$winner]}" = 1 ] || die "$build: the winner, van $winner, is placed ${places[$winner]}"
    [ "$(printf '%s\n' "${places[@]}" | sort -n | tr '\n' ' ')" = "1 2 3 4 " ] ||
        die "$build: the places are not 1 to 4: ${places[*]}"
    for a in 0 1 2 3; do
        for b in 0 1 2 3; do
            if [ "${laps[$a]}" -gt "${laps[$b]}" ] && [ "${places[$a]}" -gt "${places[$b]}" ]; then
                die "$build: van $a has ${laps[$a]} laps but is placed behind van $b with ${laps[$b]}"
            fi
        done
    done
    note "places at the finish ${places[*]} for laps ${laps[*]}, van $winner won"

    for f in "$out"/*.bmp; do convert "$f" "${f%.bmp}.png"; done
    n=$(white_pixels "$out/countdown-red.png" 160 450 160 30)
    [ "$n" = 0 ] || die "$build: the information shows on the grid ($n white pixels)"
    n=$(white_pixels "$out/racing.png" 160 450 160 10)
    [ "$n" -gt 20 ] || die "$build: no place while racing ($n white pixels)"
    for shot in laps result; do
        for row in 0 1 2; do
            n=$(white_pixels "$out/$shot.png" 160 $((450 + 10 * row)) 100 10)
            [ "$n" -gt 20 ] || die "$build: $shot: line $row of the information is empty ($n white pixels)"
        done
    done
    note "the grid's information is empty; the place, last and best lap are written"

    # The result board in the middle of the window: the winner, four places, still through
    # the pause.
    convert "$out/result.png" -crop 200x72+220+204 +repage -strip "$out/board.png"
    convert "$out/result-late.png" -crop 200x72+220+204 +repage -strip "$out/board-late.png"
    for row in 0 1 2 3 4; do
        n=$(white_pixels "$out/result.png" 220 $((205 + 10 * row)) 200 10)
        [ "$n" -gt 20 ] || die "$build: line $row of the result board is empty ($n white pixels)"
    done
    [ "$(compare -metric AE "$out/board.png" "$out/board-late.png" null: 2>&1)" = 0 ] ||
        die "$build: the result board moved between 9 s and 2 s before the restart"
    note "the result board: five lines, the same 9 s and 2 s before the restart"

    # The lap map in the top right corner: the route, and a dot of each van's colour (blue,
    # green, yellow, purple) in a picture where no two of them lie on each other.
    mapped=""
    for shot in view-22 view-30 view-40 view-50 laps; do
        colours=()
        for fx in 'b>0.8&&r<0.2&&g<0.4' 'g>0.75&&r<0.2&&b<0.2' 'r>0.8&&g>0.75&&b<0.2' \
            'r>0.6&&r<0.9&&g<0.2&&b>0.8'; do
            colours+=("$(convert "$out/$shot.png" -crop 96x96+538+6 +repage -fx "$fx" \
                -format '%[fx:int(mean*w*h+0.5)]' info:)")
        done
        n=$(white_pixels "$out/$shot.png" 538 6 96 96)
        [ "$n" -gt 100 ] || die "$build: $shot: no route on the lap map ($n grey pixels)"
        if [ "${colours[0]}" -ge 5 ] && [ "${colours[1]}" -ge 5 ] && [ "${colours[2]}" -ge 5 ] &&
            [ "${colours[3]}" -ge 5 ]; then
            mapped=$shot
            break
        fi
    done
    [ -n "$mapped" ] || die "$build: no picture shows four dots on the lap map"
    note "the lap map in $mapped: the route ($n pixels) and four dots (${colours[*]} pixels)"
    convert "$out/racing.png" "$out/laps.png" "$out/result.png" -crop 320x30+0+450 +repage \
        -append -scale 300% "$E2E_OUT/$build-race-information.png"

    if [ "${UPDATE_REFERENCE:-0}" = 1 ] && [ "$build" = linux ]; then
        mkdir -p "$SCENE_REFERENCE"
        for name in $SHOTS; do
            info_crop "$name" "$out" "$SCENE_REFERENCE/information-$name.png"
        done
        note "references written to $SCENE_REFERENCE"
    fi
    for name in $SHOTS; do
        ref="$SCENE_REFERENCE/information-$name.png"
        [ -f "$ref" ] || die "no reference $ref (UPDATE_REFERENCE=1 writes it)"
        shot="$out/information-$name.png"
        info_crop "$name" "$out" "$shot"
        figures=$(scene_compare "$ref" "$shot" "${shot%.png}-diff.png")
        rc=$?
        note "$build $name: $figures"
        if [ "$rc" != 0 ]; then
            echo "FAIL: $build: the information in $name differs from its reference (${shot%.png}-diff.png)" >&2
            failed=1
        fi
    done
done
[ "$failed" = 0 ] || exit 1
echo "race information end-to-end: ok"
