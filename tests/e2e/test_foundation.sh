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
    start_launcher "$build" "$dir" 60 || die "$build: no launcher window"
    launcher=$LAUNCHER
    settled_shot "$launcher" "$E2E_OUT/$build-launcher.png" 20
    [ "$(colours "$E2E_OUT/$build-launcher.png")" -gt 50 ] || die "$build: the launcher shows no picture"
    note "launcher $(window_size "$launcher"), $(colours "$E2E_OUT/$build-launcher.png") colours"

    keys "$launcher" alt+question
    about=$(wait_window "About" 10) || die "$build: Alt+? opened no About box"
    settled_shot "$about" "$E2E_OUT/$build-about.png" 10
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
    wait_racing "$gamewin" 60
    shot "$gamewin" "$E2E_OUT/$build-race.png"
    scene_view_check "$build" "$E2E_OUT/$build-race.png"

    # Racing, the picture changes from one moment to the next; P freezes it (two pictures a
    # second apart the same, once the key has arrived), and it then stays frozen for 1.5 s
    # more; the second P lets it move again.
    a="$E2E_OUT/$build-paused-a.png"
    b="$E2E_OUT/$build-paused-b.png"
    shot "$gamewin" "$a"
    shot "$gamewin" "$b"
    d=$(pixels_differing "$E2E_OUT/$build-race.png" "$b") || exit 1
    [ "$d" -gt 0 ] || die "$build: the race's picture stood still before P"
    keys "$gamewin" p
    paused=""
    for _ in $(seq 15); do
        shot "$gamewin" "$a"
        sleep 1
        shot "$gamewin" "$b"
        d=$(pixels_differing "$a" "$b") || exit 1
        [ "$d" = 0 ] && { paused=1; break; }
    done
    [ -n "$paused" ] || die "$build: the picture kept changing after P ($d pixels)"
    sleep 1.5 # how long the pause must hold
    shot "$gamewin" "$b"
    d=$(pixels_differing "$a" "$b") || exit 1
    [ "$d" = 0 ] || die "$build: the picture changed while paused ($d pixels)"
    keys "$gamewin" p
    resumed=""
    for _ in $(seq 40); do
        shot "$gamewin" "$E2E_OUT/$build-resumed.png"
        d=$(pixels_differing "$b" "$E2E_OUT/$build-resumed.png") || exit 1
        [ "$d" -gt 0 ] && { resumed=1; break; }
    done
    [ -n "$resumed" ] || die "$build: the race did not resume after the second P"
    note "P pauses and resumes"

    quit_with "$gamewin" q "Q"
    note "Q quits with 0"

    # Exit from the menu, and the launcher's close box.
    start_launcher "$build" "$dir" 60 || die "$build: no launcher window"
    launcher=$LAUNCHER
    menu "$launcher" f x
    expect_exit 20 "File > Exit"
    start_launcher "$build" "$dir" 60 || die "$build: no launcher window"
    launcher=$LAUNCHER
    "$WM_CLOSE" "$launcher"
    expect_exit 20 "the close box"
    note "Exit and the close box quit with 0"

    # A saved width of 800, windowed, opens an 800 x 600 client area without the question.
    le32_file "$dir/media/options.opt" 800 1 1 0 0 0
    start_launcher "$build" "$dir" 60 || die "$build: no launcher window"
    launcher=$LAUNCHER
    gamewin=$(start_from_launcher "$launcher" 30) || die "$build: no 800 x 600 game window"
    size=$(window_size "$gamewin")
    [ "$size" = 800x600 ] || die "$build: game window is $size, not 800x600"
    wait_racing "$gamewin" 60
    shot "$gamewin" "$E2E_OUT/$build-race-800.png"
    scene_view_check "$build" "$E2E_OUT/$build-race-800.png"
    note "options.opt 800 windowed gives $size"
    quit_with "$gamewin" Escape "Escape"
done
echo "foundation end-to-end: ok"
