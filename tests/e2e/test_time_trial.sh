#!/usr/bin/env bash
# File > Time Trial on both builds. The player, standing still on the grid, races alone: with
# no best race kept nothing on screen moves once the race is on (no computer van drives off);
# with a best race (a harness race, named in records.txt) its ghost drives about in front of
# the camera; the ghost of a race that leaves the grid straight ahead (the autopilot's) shows
# through the player's own van. Quitting keeps the trial's replay, whose header says it was a
# time trial and which the checker runs to its recorded end. A records file with bad lines
# among four villages' good ones (a blank line, a time of 0, the same record twice, a wrong
# date, a NUL, a last line cut short) keeps every good line: the bad ones are moved beside it
# into records-set-aside.txt and named once in a box, which the next start no longer shows.
#   SHOTS=DIR  keeps the pictures of the ghost there as well.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"

SEED=4242
start_xvfb "$E2E_OUT/time-trial-xvfb.log"
trap 'end_game; stop_xvfb' EXIT

echo "== a best race"
h=$(harness_sandbox linux trial-best) || exit 1
# A driver pulling the mouse about leaves the grid sideways: the autopilot would drive off
# straight ahead, hidden behind the player's van.
run_harness linux "$h" 120 race "$SEED" 1 race.txt random --no-draw --replay race.trr ||
    die "the harness ended with $?"
tool=$(copy_of_build linux trial-tool trolvan-replay "replay checker") || exit 1
(cd "$tool" && ./trolvan-replay "$h/race.trr") >"$h/check.txt" || die "the best race does not check"
village=$(awk '$1 == "village" { print $2 }' "$h/check.txt")
[ -n "$village" ] || die "the checker names no village: $(cat "$h/check.txt")"
centiseconds=27120 # the record says so, whoever won the replay's race
note "village $village"
# The autopilot drives off straight down the road ahead of the player's van.
a=$(harness_sandbox linux trial-ahead) || exit 1
run_harness linux "$a" 120 race "$SEED" 1 race.txt autopilot --no-draw --replay race.trr ||
    die "the harness ended with $?"
(cd "$tool" && ./trolvan-replay "$a/race.trr") >"$a/check.txt" || die "the race ahead does not check"

# Where the player's van stands on the screen at the start: the lower middle of the picture.
VAN_BOX=${VAN_BOX:-140x125+250+118}

# The picture above the HUD: the HUD's clock is the only other thing that changes.
scene_differs() { # scene_differs A B -> how many pixels differ
    convert "$1" -crop 640x420+0+0 +repage "$1.scene.png"
    convert "$2" -crop 640x420+0+0 +repage "$2.scene.png"
    compare -metric AE -fuzz 8% "$1.scene.png" "$2.scene.png" null: 2>&1 | cut -d' ' -f1
}

for build in $(builds); do
    for ghost in none best ahead; do
        d=$(make_sandbox "$build" "time-trial-$ghost") || exit 1
        le32_file "$d/media/options.opt" 640 1 0 0 0 0 # windowed: no fullscreen question
        if [ "$ghost" != none ]; then
            mkdir -p "$d/media/replays"
            from=$h
            [ "$ghost" = ahead ] && from=$a
            cp "$from/race.trr" "$d/media/replays/best-race-$village.trr"
            printf 'trolvan records 1\n%s race %s 2026-12-24 best-race-%s.trr\n' "$village" \
                "$centiseconds" "$village" >"$d/media/records.txt"
        fi
        start_game "$build" "$d"
        launcher=$(wait_window "$TITLE" 120) || die "$build: no launcher"
        menu "$launcher" f t
        gamewin=$(wait_window "$TITLE" 60 "$launcher") || die "$build: File > Time Trial opened no race"
        [ "$(window_size "$gamewin")" = 640x480 ] || die "$build: the race window is $(window_size "$gamewin")"
        wait_racing "$gamewin" 60
        shot "$gamewin" "$d/green.png"
        if [ "$ghost" = ahead ]; then
            # The player's van, parked, stands in the same pixels as in the trial alone: there
            # the ghost ahead of it must show, see-through, in the first seconds of the race.
            most=0
            for n in $(seq "${AHEAD_SHOTS:-12}"); do
                shot "$gamewin" "$d/ahead-$n.png"
                convert "$d/ahead-$n.png" -crop "$VAN_BOX" +repage "$d/ahead-van.png"
                convert "$alone/green.png" -crop "$VAN_BOX" +repage "$d/alone-van.png"
                over=$(compare -metric AE -fuzz 8% "$d/ahead-van.png" "$d/alone-van.png" null: 2>&1 |
                    cut -d' ' -f1)
                echo "$n $over" >>"$d/ahead.txt"
                [ "$over" -gt "$most" ] && most=$over && cp "$d/ahead-$n.png" "$d/ahead.png"
            done
            [ "$most" -gt 1500 ] || die "$build: the ghost ahead never showed over the player's van ($most pixels)"
            note "$build: the ghost straight ahead changed $most pixels of the player's van"
            [ -n "${SHOTS:-}" ] && mkdir -p "$SHOTS" && cp "$d/ahead.png" "$SHOTS/ghost-ahead-$build.png"
            quit_with "$gamewin" q "Q"
            continue
        fi
        # The ghost leaves the grid within seconds; alone, nothing moves in 3 s of shots.
        moved=0
        for n in $(seq "$([ "$ghost" = best ] && echo 40 || echo 12)"); do
            shot "$gamewin" "$d/later.png"
            moved=$(scene_differs "$d/green.png" "$d/later.png")
            [ "$ghost" = best ] && [ "$moved" -gt 12000 ] && break
            [ "$ghost" = none ] && [ "$moved" -gt 300 ] && break
        done
        if [ "$ghost" = best ]; then
            [ "$moved" -gt 12000 ] || die "$build: no ghost drove off ($moved pixels changed)"
            note "$build: the ghost changed $moved pixels after $n shots"
            [ -n "${SHOTS:-}" ] && mkdir -p "$SHOTS" && cp "$d/later.png" "$SHOTS/time-trial-$build.png"
        else
            [ "$moved" -le 300 ] || die "$build: something moved in a trial alone ($moved pixels)"
            note "$build: alone, $moved pixels changed in $n shots"
            alone=$d
        fi
        quit_with "$gamewin" q "Q"
        trial="$d/media/replays/replay-000001.trr"
        [ -f "$trial" ] || die "$build: the time trial kept no replay"
        # The race options (bytes 20 to 23): the time trial's bit.
        [ "$(od -An -tx1 -j20 -N4 "$trial" | tr -d ' ')" = 00010000 ] ||
            die "$build: the replay's options do not say time trial"
        (cd "$tool" && ./trolvan-replay "$trial") >"$d/check.txt" ||
            die "$build: the trial's replay does not check: $(cat "$d/check.txt")"
    done
done
echo "== a records file with bad lines"
good="0000000000000001 lap 4000 2026-01-01 -
0000000000000002 race 30000 2026-01-02 -
$village lap 8840 2026-12-25 -
$village race $centiseconds 2026-12-24 -"
for build in $(builds); do
    d=$(make_sandbox "$build" records-bad) || exit 1
    le32_file "$d/media/options.opt" 640 1 0 0 0 0
    {
        echo "trolvan records 1"
        echo "$good" | sed -n 1,2p
        echo
        echo "0000000000000003 race 0 2026-01-01 -"
        echo "$good" | sed -n 3p
        echo "$village lap 9999 2026-12-25 -" # the same record again, slower
        echo "0000000000000004 lap 5000 2026-02-30x -"
        printf '0000000000000005 lap 50\0 2026-01-01 -\n'
        echo "$good" | sed -n 4p
        printf '0000000000000006 race 12'
    } >"$d/media/records.txt"
    for start in first again; do
        start_launcher "$build" "$d" 60 || die "$build: no launcher"
        launcher=$LAUNCHER
        keys "$launcher" Return
        box=""
        gamewin=""
        for _ in $(seq 300); do
            box=$(mapped_windows "Trolvan Races - records" | head -1)
            [ -n "$box" ] && break
            for id in $(mapped_windows "$TITLE"); do
                [ "$id" != "$launcher" ] && [ "$(window_size "$id" 2>/dev/null)" = 640x480 ] && gamewin=$id
            done
            # Once the race runs without a box, none comes.
            [ -n "$gamewin" ] && [ "$start" = again ] && break
            sleep 0.1
        done
        if [ "$start" = first ]; then
            [ -n "$box" ] || die "$build: no box named the bad lines"
            keys "$box" Return
            gamewin=$(wait_window "$TITLE" 60 "$launcher") || die "$build: no race after the box"
        else
            [ -z "$box" ] || die "$build: the box came again"
            [ -n "$gamewin" ] || die "$build: no race the second time"
        fi
        sleep 1
        quit_with "$gamewin" q "Q"
        [ "$start" = first ] && told=$(tr -d '\r' <"$d/stdout.log" | grep -m1 'could not be read')
        kept=$(tr -d '\r' <"$d/media/records.txt" | tail -n +2 | sort)
        [ "$kept" = "$(echo "$good" | sort)" ] ||
            die "$build: records.txt does not hold the four good lines: $(cat -A "$d/media/records.txt")"
    done
    aside=$(tr -d '\r' <"$d/media/records-set-aside.txt" | tr '\0' '@')
    want="0000000000000003 race 0 2026-01-01 -
$village lap 9999 2026-12-25 -
0000000000000004 lap 5000 2026-02-30x -
0000000000000005 lap 50@ 2026-01-01 -
0000000000000006 race 12"
    [ "$aside" = "$want" ] || die "$build: the lines set aside are not the bad ones: $aside"
    [ -n "$told" ] || die "$build: the game did not say which lines it set aside"
    note "$build: 4 good lines kept, 5 set aside; $told"
done
echo "time trial end-to-end: ok"
