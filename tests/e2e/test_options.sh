#!/usr/bin/env bash
# The Options dialog from the menu, with the keyboard and the mouse, and what it writes.
source "$(dirname "$0")/lib.sh"
mkdir -p "$E2E_OUT"
trap stop_game EXIT

open_options() { # open_options LAUNCHER -> dialog id
    menu "$1" f o
    wait_window "Options" 10 || die "$build: File > Options opened no dialog"
}

click_du() { # click_du DIALOG X Y : clicks at a position given in dialog units
    local dialog=$1 size w h
    size=$(window_size "$dialog")
    w=${size%x*}
    h=${size#*x}
    # The dialog is 210 x 142 units; its window is its client area (no window manager).
    local px=$(($2 * w / 210)) py=$(($3 * h / 142))
    xdotool mousemove --window "$dialog" "$px" "$py" click 1
}

for build in $(builds); do
    echo "== $build"
    dir=$(make_sandbox "$build" options)
    opt="$dir/media/options.opt"
    le32_file "$opt" 640 1 0 0 0 0

    start_launcher "$build" "$dir" 60 || die "$build: no launcher window"
    launcher=$LAUNCHER

    # Focus starts on "Windowed": Space unchecks it, Enter is OK.
    dialog=$(open_options "$launcher")
    shot "$dialog" "$E2E_OUT/$build-options.png"
    note "dialog $(window_size "$dialog")"
    keys "$dialog" space Return
    wait_file_hex "$opt" "$(le32 640 0 0 0 0 0)" 10 || die "$build: OK wrote $(file_hex "$opt")"
    wait_gone "$dialog" 10 || die "$build: Enter did not close the dialog"
    note "Space + Enter stored windowed 0"

    # Escape is Cancel: the file stays as it was.
    dialog=$(open_options "$launcher")
    keys "$dialog" space Escape
    wait_gone "$dialog" 10 || die "$build: Escape did not close the dialog"
    [ "$(file_hex "$opt")" = "$(le32 640 0 0 0 0 0)" ] || die "$build: Escape changed the file"
    note "Escape leaves the file"

    # "800 x 600" with the mouse, "Windowed" back on, then Start opens an 800 x 600 window.
    dialog=$(open_options "$launcher")
    click_du "$dialog" 30 67
    click_du "$dialog" 30 22
    shot "$dialog" "$E2E_OUT/$build-options-800.png"
    keys "$dialog" Return
    wait_file_hex "$opt" "$(le32 800 1 0 0 0 0)" 10 || die "$build: 800 x 600 wrote $(file_hex "$opt")"
    wait_gone "$dialog" 10 || die "$build: Enter did not close the dialog"
    gamewin=$(start_from_launcher "$launcher" 30) || die "$build: Start opened no window"
    size=$(window_size "$gamewin")
    [ "$size" = 800x600 ] || die "$build: the game window is $size"
    note "800 x 600 chosen in the dialog opens $size"
    quit_with "$gamewin" q "Q"
done
if [ -f "$E2E_OUT/linux-options.png" ] && [ -f "$E2E_OUT/windows-options.png" ]; then
    convert "$E2E_OUT/linux-options.png" "$E2E_OUT/windows-options.png" +append \
        "$E2E_OUT/options-side-by-side.png"
fi
echo "options end-to-end: ok"
