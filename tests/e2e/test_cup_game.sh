#!/usr/bin/env bash
# The cup in the game. On both builds the Village dialog's "In the cup" boxes choose the cup's
# villages (Lowland unticked: Riverside then Market, kept in settings.txt), File > Cup races
# the first of them, and Q leaves the cup for the launcher, the race so far kept as a replay.
# On Linux trolvan --cup Short,Short races a cup of two short laps in real time with the
# player parked on the grid: after each race the result board shows the table, the second
# race follows in the same window, and after it the launcher opens again, each race kept as
# one replay (no replay of a restart) and the player's points in the records; File > Cup then
# races the ticked villages again.
#   SHOTS=DIR  keeps the boards' pictures there as well.
source "$(dirname "$0")/lib.sh"
mkdir -p "$E2E_OUT"
start_xvfb "$E2E_OUT/cup-game-xvfb.log"
trap 'stop_game; stop_xvfb' EXIT
export SDL_AUDIODRIVER=dummy

maps="$E2E_OUT/cup-game-maps"
rm -rf "$maps"
mkdir -p "$maps"
"${LINUX_BUILD:-$E2E_ROOT/build/linux}/test-tools/make_maps" "$maps" || die "no test maps"

click_du() { # click_du DIALOG X Y WIDTH HEIGHT : clicks at a position given in dialog units
    local size w h
    size=$(window_size "$1")
    w=${size%x*}
    h=${size#*x}
    xdotool mousemove --window "$1" $(($2 * w / $4)) $(($3 * h / $5)) click 1
}

# The result board stands in the middle of a 640 x 480 window: mostly black, which the
# village never is there.
board_shown() { # board_shown PNG
    local black
    black=$(convert "$1" -crop 200x130+220+175 +repage -fx 'r < 0.05 && g < 0.05 && b < 0.05' \
        -format '%[fx:int(100 * mean + 0.5)]' info:) || return 1
    [ "$black" -gt 60 ]
}
wait_board() { # wait_board ID FILE SECONDS : until the board shows, its picture in FILE
    for _ in $(seq $(($3 * 2))); do
        shot "$1" "$2" 2>/dev/null && board_shown "$2" && return 0
        sleep 0.5
    done
    return 1
}

for build in $(builds); do
    d=$(make_sandbox "$build" cup-game) || exit 1
    le32_file "$d/media/options.opt" 640 1 0 0 0 0 # windowed: no fullscreen question

    start_launcher "$build" "$d" 120 || die "$build: no launcher"
    launcher=$LAUNCHER
    sleep 0.5
    menu "$launcher" f v
    dialog=$(wait_window "Village" 20) || die "$build: File > Village opened no dialog"
    sleep 1
    click_du "$dialog" 290 13 335 312 # Lowland's "In the cup"
    sleep 0.5
    shot "$dialog" "$d/village-cup.png"
    keys "$dialog" Return
    wait_gone "$dialog" 10 || die "$build: Enter did not close the Village dialog"
    wait_file_line "$d/media/settings.txt" "cup_villages = Riverside,Market" 5 ||
        die "$build: settings.txt keeps no cup of Riverside and Market: $(cat "$d/media/settings.txt" 2>&1)"

    menu "$launcher" f u
    gamewin=$(wait_window "$TITLE" 60 "$launcher") || die "$build: File > Cup opened no race"
    wait_racing "$gamewin" 60
    tr -d '\r' <"$d/stdout.log" | grep -qx "trolvan: the cup: Riverside, Market" ||
        die "$build: the cup is not the villages ticked: $(grep cup "$d/stdout.log")"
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
    note "$build: Riverside and Market ticked for the cup, File > Cup raced Riverside, Q went back to the launcher"
    rm -rf "$d/media/replays"
    [ -n "${SHOTS:-}" ] && mkdir -p "$SHOTS" && cp "$d/village-cup.png" "$SHOTS/cup-village-dialog-$build.png"

    # Whole races in real time take minutes: the Windows build's cup is the same session, whose
    # races, tables, boards and records test_cup.sh holds alike on both builds.
    [ "$build" = linux ] || continue
    cp "$maps/short.bmp" "$d/media/villages/Short.bmp"
    start_game "$build" "$d" --cup Short,Short
    gamewin=$(wait_window "$TITLE" 120) || die "$build: --cup opened no race"
    wait_racing "$gamewin" 60
    for n in 1 2; do
        wait_board "$gamewin" "$d/board-$n.png" 300 || die "$build: no result board after race $n"
        note "$build: the board after race $n"
        [ "$n" = 2 ] && break
        # The pause over, the second race in the same window: the only one of the game's.
        wait_racing "$gamewin" 60
        [ "$(mapped_windows "$TITLE" | wc -l)" = 1 ] || die "$build: another window for race 2"
    done
    tr -d '\r' <"$d/stdout.log" | grep -q "^trolvan: Cup 1 of 2: .*Next: Short$" ||
        die "$build: no table after race 1: $(cat "$d/stdout.log")"
    # The second pause over, the cup ends: the launcher in the race window's place.
    wait_gone "$gamewin" 60 || die "$build: the race window stayed after the cup"
    launcher=$(wait_window "$TITLE" 60) || die "$build: no launcher after the cup"
    kill -0 "$GAME_PID" 2>/dev/null || die "$build: the program ended with the cup"
    winner=$(tr -d '\r' <"$d/stdout.log" | sed -n 's/^trolvan: Cup winner \([a-z]*\) .*blue \([0-9]*\).*/\1 \2/p')
    [ -n "$winner" ] || die "$build: no cup winner: $(cat "$d/stdout.log")"
    blue=${winner#* }
    grep -Eq "^[0-9a-f]{16} cup $blue [0-9]{4}-[0-9]{2}-[0-9]{2} 2"$'\r''?$' "$d/media/records.txt" ||
        die "$build: the records keep no cup of $blue points: $(cat "$d/media/records.txt" 2>&1)"
    kept=$(ls "$d/media/replays" | grep -c '^replay-')
    [ "$kept" = 2 ] || die "$build: the cup kept $kept replays: $(ls "$d/media/replays")"
    # The command line's list was that cup's: File > Cup now races the ticked villages.
    menu "$launcher" f u
    gamewin=$(wait_window "$TITLE" 60 "$launcher") || die "$build: File > Cup opened no race after --cup"
    wait_racing "$gamewin" 60
    tr -d '\r' <"$d/stdout.log" | grep -qx "trolvan: the cup: Riverside, Market" ||
        die "$build: File > Cup after --cup raced: $(grep 'the cup:' "$d/stdout.log" | tail -1)"
    launcher=$(key_to_next_window "$gamewin" q 30) || die "$build: Q did not leave the second cup"
    menu "$launcher" f x
    expect_exit 30 "File > Exit after the cup"
    [ -n "${SHOTS:-}" ] && cp "$d/board-1.png" "$SHOTS/cup-board-1-$build.png" &&
        cp "$d/board-2.png" "$SHOTS/cup-board-2-$build.png"
    note "$build: --cup Short,Short raced to its end in one window, winner ${winner% *}, blue $blue points"
done
echo "cup in the game end-to-end: ok"
