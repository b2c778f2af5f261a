#!/usr/bin/env bash
# Two players on one screen on both builds: --players 2 opens the race at once in a window split
# top and bottom, each half with its own HUD panel in its lower left corner. Held arrows drive
# only the top view's (blue) van, held W only the bottom one's (green); the replay kept at Q
# names both players to trolvan-replay.
# Then a whole four-player race from the race harness (seed 4242, undrawn but for its shots):
# at the finish every view's panel names the winner, and every view's race information shows
# its own van's place, which agrees with the race's laps. The shots' panels are compared with
# references written by the Linux build:
#   UPDATE_REFERENCE=1 bash tests/e2e/test_split_screen.sh
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
source "$(dirname "$0")/scene_lib.sh"
mkdir -p "$E2E_OUT"
trap stop_game EXIT

# A quarter's panel (panel) or its race information (info) in a 640 x 480 shot.
quarter_crop() { # quarter_crop SHOT VIEW panel|info OUT
    local x=$((320 * ($2 % 2))) y=$((240 * ($2 / 2) + 210))
    [ "$3" = info ] && x=$((x + 160))
    convert "$1" -crop "160x30+$x+$y" +repage -strip "$4"
}

whole_split_race() { # whole_split_race BUILD
    local build=$1 dir out v van place laps winner
    dir=$(harness_sandbox "$build" split-race)
    mkdir -p "$dir/shots"
    run_harness "$build" "$dir" 120 race 4242 1 race.txt autopilot shots --players 4 \
        --race-information --no-draw || die "$build: the four-player harness race failed"
    out="$dir/race.txt"
    read -r winner laps < <(tr -d '\r' <"$out" | awk '$1 == "race" { print $4, $8 " " $9 " " $10 " " $11; exit }')
    read -r -a laps <<<"$laps"
    read -r -a places < <(tr -d '\r' <"$out" | awk '$1 == "places" { print $2, $3, $4, $5; exit }')
    [ "${#places[@]}" = 4 ] || die "$build: no places line in $out"
    [ "${places[$winner]}" = 1 ] || die "$build: the winner, van $winner, is placed ${places[$winner]}"
    for a in 0 1 2 3; do
        for b in 0 1 2 3; do
            if [ "${laps[$a]}" -gt "${laps[$b]}" ] && [ "${places[$a]}" -gt "${places[$b]}" ]; then
                die "$build: van $a has ${laps[$a]} laps but is placed behind van $b with ${laps[$b]}"
            fi
        done
    done
    for v in 0 1 2 3; do
        read -r van place < <(tr -d '\r' <"$out" | awk -v v="$v" '$1 == "view" && $2 == v { print $4, $6; exit }')
        [ "$van" = "$v" ] || die "$build: view $v follows van ${van:-none}"
        [ "$place" = "${places[$van]}" ] ||
            die "$build: view $v shows place ${place:-none}, its van is placed ${places[$van]}"
    done
    note "$build: van $winner won; places ${places[*]} for laps ${laps[*]}, each view its own"

    convert "$dir/shots/result.bmp" "$dir/result.png"
    cp "$dir/result.png" "$E2E_OUT/$build-split-result.png"
    local failed=0 name shot ref figures
    for v in 0 1 2 3; do
        quarter_crop "$dir/result.png" "$v" panel "$dir/panel-$v.png"
        quarter_crop "$dir/result.png" "$v" info "$dir/info-$v.png"
        [ "$(compare -metric AE "$dir/panel-0.png" "$dir/panel-$v.png" null: 2>&1)" = 0 ] ||
            die "$build: view $v's panel does not name the winner as view 0's does"
    done
    for name in panel-0 info-0 info-1 info-2 info-3; do
        ref="$SCENE_REFERENCE/split-result-$name.png"
        if [ "${UPDATE_REFERENCE:-0}" = 1 ] && [ "$build" = linux ]; then
            cp "$dir/$name.png" "$ref"
        fi
        [ -f "$ref" ] || die "no reference $ref (UPDATE_REFERENCE=1 writes it)"
        shot="$dir/$name.png"
        figures=$(scene_compare "$ref" "$shot" "${shot%.png}-diff.png") || {
            echo "FAIL: $build: $name of the four-player result differs from its reference (${shot%.png}-diff.png)" >&2
            failed=1
        }
        note "$build $name: $figures"
    done
    [ "$failed" = 0 ] || exit 1
}

for build in $(builds); do
    whole_split_race "$build"
done

# The gauge's cyan frame at the panel's left edge, 4 pixels above the bottom of a view.
gauge_at() { # gauge_at FILE Y
    local rgb
    rgb=$(convert "$1" -format "%[fx:int(255*p{1,$2}.r)] %[fx:int(255*p{1,$2}.g)] %[fx:int(255*p{1,$2}.b)]" info:)
    awk -v c="$rgb" 'BEGIN { split(c, v, " "); exit !(v[1] < 40 && v[2] > 215 && v[3] > 215) }'
}

# The road just ahead of the view's van, right of its panel: it slides by as soon as the van
# moves; the other vans are further up the view.
road() { # road FILE top|bottom OUT
    local g=480x100+160+130
    [ "$2" = bottom ] && g=480x100+160+370
    convert "$1" -crop "$g" +repage "$3"
}

# Share of that road's pixels that changed by more than 10 % from BEFORE to AFTER.
moved() { # moved BEFORE AFTER top|bottom
    road "$1" "$3" "$E2E_OUT/split-a.png"
    road "$2" "$3" "$E2E_OUT/split-b.png"
    awk -v a="$(pixels_differing "$E2E_OUT/split-a.png" "$E2E_OUT/split-b.png" 10)" \
        'BEGIN { printf "%.3f", a / (480 * 100) }'
}

# A shot once the view's van has rolled to a stop: its road is the same in two shots in a row.
rested_shot() { # rested_shot ID FILE top|bottom
    local previous="$2.previous.png" d
    shot "$1" "$previous"
    for _ in $(seq 40); do
        sleep 0.25
        shot "$1" "$2"
        d=$(moved "$previous" "$2" "$3")
        awk -v d="$d" 'BEGIN { exit !(d < 0.005) }' && { rm -f "$previous"; return 0; }
        mv "$2" "$previous"
    done
    die "$build: the $3 view's van never came to rest"
}

hold_for() { # hold_for SECONDS KEY
    xdotool keydown "$2"
    sleep "$1"
    xdotool keyup "$2"
}

for build in $(builds); do
    echo "== $build"
    dir=$(make_sandbox "$build" split)
    le32_file "$dir/media/options.opt" 640 1 1 0 0 1
    start_game "$build" "$dir" --players 2
    gamewin=$(wait_sized_window "$TITLE" 640x480 60) || die "$build: no game window"
    focus "$gamewin"
    wait_racing "$gamewin" 30
    out="$E2E_OUT/$build-split"
    shot "$gamewin" "$out-start.png"
    gauge_at "$out-start.png" 236 || die "$build: the top view has no HUD panel at its lower left"
    gauge_at "$out-start.png" 476 || die "$build: the bottom view has no HUD panel"
    note "two views, a panel in each"

    hold_for 1.5 Up
    sleep 0.5
    shot "$gamewin" "$out-up.png"
    top=$(moved "$out-start.png" "$out-up.png" top)
    bottom=$(moved "$out-start.png" "$out-up.png" bottom)
    awk -v t="$top" -v b="$bottom" 'BEGIN { exit !(t > 0.04 && b < t / 4) }' ||
        die "$build: Up should move only the top view (top $top, bottom $bottom changed)"
    note "Up: the top view changed $top, the bottom $bottom"

    rested_shot "$gamewin" "$out-rest.png" top
    hold_for 1.5 w
    sleep 0.5
    shot "$gamewin" "$out-w.png"
    top=$(moved "$out-rest.png" "$out-w.png" top)
    bottom=$(moved "$out-rest.png" "$out-w.png" bottom)
    awk -v t="$top" -v b="$bottom" 'BEGIN { exit !(b > 0.04 && t < b / 4) }' ||
        die "$build: W should move only the bottom view (top $top, bottom $bottom changed)"
    note "W: the bottom view changed $bottom, the top $top"

    keys "$gamewin" q
    expect_exit 20 "Q"
    replay="$dir/media/replays/replay-000001.trr"
    [ -f "$replay" ] || die "$build: Q kept no replay"
    # The checker beside the game, with the same media.
    if [ "$build" = linux ]; then
        cp "$E2E_ROOT/build/linux/trolvan-replay" "$dir/"
        (cd "$dir" && timeout -k 5 120 ./trolvan-replay "$replay") >"$out-replay.txt" ||
            die "$build: trolvan-replay refused the race: $(cat "$out-replay.txt")"
    else
        cp "$E2E_ROOT/build/windows/trolvan-replay.exe" "$dir/"
        (cd "$dir" && timeout -k 5 120 bash "$E2E_ROOT/tests/e2e/wine-env.sh" wine trolvan-replay.exe \
                "Z:${replay//\//\\}") >"$out-replay.raw" ||
            die "$build: trolvan-replay refused the race: $(cat "$out-replay.raw")"
        tr -d '\r' <"$out-replay.raw" >"$out-replay.txt"
    fi
    grep -qx "players blue green" "$out-replay.txt" ||
        die "$build: the replay does not name both players: $(cat "$out-replay.txt")"
    note "trolvan-replay: $(grep players "$out-replay.txt")"
done
echo "split screen end-to-end: ok"
