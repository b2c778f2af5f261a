#!/usr/bin/env bash
# The launcher, About, Start with the fallback question, the game window's size, the pause,
# and every way out, on both builds.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/scene_lib.sh"
mkdir -p "$E2E_OUT"
WM_CLOSE=$(e2e_tool wm_close) || exit 1
trap stop_game EXIT

for build in $(builds); do
    echo "== $build"
    dir=$(make_sandbox "$build" foundation)

    # First start without options.opt: fullscreen 640 x 480, which Xvfb cannot show.
    start_game "$build" "$dir"
    launcher=$(wait_window "$TITLE" 120) || die "$build: no launcher window"
    sleep 1
    shot "$launcher" "$E2E_OUT/$build-launcher.png"
    [ "$(colours "$E2E_OUT/$build-launcher.png")" -gt 50 ] || die "$build: the launcher shows no picture"
    note "launcher $(window_size "$launcher"), $(colours "$E2E_OUT/$build-launcher.png") colours"

    keys "$launcher" alt+question
    about=$(wait_window "About" 10) || die "$build: Alt+? opened no About box"
    sleep 0.5
    shot "$about" "$E2E_OUT/$build-about.png"
    keys "$about" Return
    wait_gone "$about" 10 || die "$build: OK did not close About"
    menu "$launcher" h a
    about=$(wait_window "About" 10) || die "$build: Help > About opened no About box"
    keys "$about" Escape
    wait_gone "$about" 10 || die "$build: Escape did not close About"

    keys "$launcher" Return
    answer_fallback 20
    gamewin=$(wait_window "$TITLE" 30 "$launcher") || die "$build: Enter opened no game window"
    size=$(window_size "$gamewin")
    [ "$size" = 640x480 ] || die "$build: game window is $size, not 640x480"
    note "game window $size"
    sleep 7
    shot "$gamewin" "$E2E_OUT/$build-race.png"
    scene_view_check "$build" "$E2E_OUT/$build-race.png"

    keys "$gamewin" p
    sleep 0.5
    shot "$gamewin" "$E2E_OUT/$build-paused-a.png"
    sleep 1.5
    shot "$gamewin" "$E2E_OUT/$build-paused-b.png"
    diff=$(compare -metric AE "$E2E_OUT/$build-paused-a.png" "$E2E_OUT/$build-paused-b.png" null: 2>&1)
    [ "$diff" = 0 ] || die "$build: the picture changed while paused ($diff pixels)"
    keys "$gamewin" p
    sleep 1.5
    shot "$gamewin" "$E2E_OUT/$build-resumed.png"
    diff=$(compare -metric AE "$E2E_OUT/$build-paused-b.png" "$E2E_OUT/$build-resumed.png" null: 2>&1)
    [ "$diff" != 0 ] || die "$build: the race did not resume after the second P"
    note "P pauses and resumes"

    keys "$gamewin" q
    expect_exit 20 "Q"
    note "Q quits with 0"

    # Exit from the menu, and the launcher's close box.
    start_game "$build" "$dir"
    launcher=$(wait_window "$TITLE" 120) || die "$build: no launcher window"
    sleep 0.5
    menu "$launcher" f x
    expect_exit 20 "File > Exit"
    start_game "$build" "$dir"
    launcher=$(wait_window "$TITLE" 120) || die "$build: no launcher window"
    sleep 0.5
    "$WM_CLOSE" "$launcher"
    expect_exit 20 "the close box"
    note "Exit and the close box quit with 0"

    # A saved width of 800, windowed, opens an 800 x 600 client area without the question.
    le32_file "$dir/media/options.opt" 800 1 1 0 0 0
    start_game "$build" "$dir"
    launcher=$(wait_window "$TITLE" 120) || die "$build: no launcher window"
    sleep 0.5
    keys "$launcher" Return
    gamewin=$(wait_window "$TITLE" 30 "$launcher") || die "$build: no 800 x 600 game window"
    size=$(window_size "$gamewin")
    [ "$size" = 800x600 ] || die "$build: game window is $size, not 800x600"
    sleep 6
    shot "$gamewin" "$E2E_OUT/$build-race-800.png"
    scene_view_check "$build" "$E2E_OUT/$build-race-800.png"
    note "options.opt 800 windowed gives $size"
    keys "$gamewin" Escape
    expect_exit 20 "Escape"
done
echo "foundation end-to-end: ok"
