#!/usr/bin/env bash
# The cup in the game. On both builds File > Cup races Lowland first, and Q leaves the cup for
# the launcher, the race so far kept as a replay. On Linux trolvan --cup Market races a cup of one
# village with the player parked on the grid: after the race the panel's result line
# carries the cup's line, the pause over the launcher opens again, the race is kept as one
# replay (no replay of a restart), and the records keep the cup's points (blue fourth: 1).
#   SHOTS=DIR  keeps the result line's picture there as well.
source "$(dirname "$0")/lib.sh"
mkdir -p "$E2E_OUT"
start_xvfb "$E2E_OUT/cup-game-xvfb.log"
trap 'stop_game; stop_xvfb' EXIT
export SDL_AUDIODRIVER=dummy

# How many pixels of the HUD's panel (the lower-left 160 x 30) an fx expression holds for:
# the result line's red, and the gauge's cyan frame that shows while the race runs (its
# labels are red too).
in_panel() { # in_panel PNG EXPRESSION
    convert "$1" -gravity SouthWest -crop 160x30+0+0 +repage -fx "$2" \
        -format '%[fx:int(mean * w * h + 0.5)]' info:
}
red_in_panel() { in_panel "$1" 'r > 0.7 && g < 0.3 && b < 0.3'; }
gauge_in_panel() { in_panel "$1" 'r < 0.16 && g > 0.84 && b > 0.84'; }

for build in $(builds); do
    d=$(make_sandbox "$build" cup-game) || exit 1
    le32_file "$d/media/options.opt" 640 1 0 0 0 0 # windowed: no fullscreen question

    start_launcher "$build" "$d" 120 || die "$build: no launcher"
    launcher=$LAUNCHER
    menu "$launcher" f u
    gamewin=$(wait_window "$TITLE" 60 "$launcher") || die "$build: File > Cup opened no race"
    wait_racing "$gamewin" 60
    launcher=$(key_to_next_window "$gamewin" q 30) || die "$build: Q did not leave the cup for the launcher"
    wait_gone "$gamewin" 30 || die "$build: the race window stayed after Q"
    kill -0 "$GAME_PID" 2>/dev/null || die "$build: Q ended the program, not the cup"
    for _ in $(seq 100); do
        [ -f "$d/media/replays/replay-000001.trr" ] && break
        sleep 0.1
    done
    [ -f "$d/media/replays/replay-000001.trr" ] || die "$build: the cup's race so far was not kept"
    menu "$launcher" f x
    expect_exit 30 "File > Exit after leaving the cup"
    note "$build: File > Cup raced, Q went back to the launcher"
    rm -rf "$d/media/replays"

    # A whole race in real time takes minutes: the Windows build's cup is the same code, whose
    # races, tables and records test_cup.sh holds alike on both builds, so only Linux races on.
    [ "$build" = linux ] || continue
    start_game "$build" "$d" --cup Market
    gamewin=$(wait_window "$TITLE" 120) || die "$build: --cup opened no race"
    wait_racing "$gamewin" 60
    # Market takes the computer vans about four and a half minutes.
    red=0
    for _ in $(seq 1200); do
        shot "$gamewin" "$d/panel.png" 2>/dev/null || break
        r=$(red_in_panel "$d/panel.png" 2>/dev/null || echo 0)
        if [ "$r" -gt 150 ] && [ "$(gauge_in_panel "$d/panel.png")" = 0 ]; then
            red=$r
            cp "$d/panel.png" "$d/result.png"
            break
        fi
        sleep 0.5
    done
    [ "$red" -gt 150 ] || die "$build: no result line on the panel"
    # Near the pause's end the line has scrolled on to the cup's table.
    sleep 8
    shot "$gamewin" "$d/table.png" 2>/dev/null
    # The result pause (10 s) over, the cup ends: the launcher in the race window's place.
    wait_gone "$gamewin" 60 || die "$build: the race window stayed after the cup"
    launcher=$(wait_window "$TITLE" 60) || die "$build: no launcher after the cup"
    kill -0 "$GAME_PID" 2>/dev/null || die "$build: the program ended with the cup"
    grep -Eq '^[0-9a-f]{16} cup 1 [0-9]{4}-[0-9]{2}-[0-9]{2} 1'$'\r''?$' "$d/media/records.txt" ||
        die "$build: the records keep no cup of 1 point: $(cat "$d/media/records.txt" 2>&1)"
    kept=$(ls "$d/media/replays" | grep -c '^replay-')
    [ "$kept" = 1 ] || die "$build: the cup kept $kept replays: $(ls "$d/media/replays")"
    menu "$launcher" f x
    expect_exit 30 "File > Exit after the cup"
    [ -n "${SHOTS:-}" ] && mkdir -p "$SHOTS" && cp "$d/result.png" "$SHOTS/cup-result-$build.png" &&
        cp "$d/table.png" "$SHOTS/cup-table-$build.png"
    note "$build: --cup Market raced to its end ($red red pixels on the result line)"
done
echo "cup in the game end-to-end: ok"
