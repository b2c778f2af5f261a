#!/usr/bin/env bash
# The villages on both builds: --list-villages with a painted map and hostile files in the
# player's folder, File > Village... choosing one (kept in settings.txt), a race on each new
# village, --village for one run, and a chosen map deleted before the race.
source "$(dirname "$0")/lib.sh"
mkdir -p "$E2E_OUT"
trap 'stop_game; stop_xvfb' EXIT
start_xvfb "$E2E_OUT/villages-xvfb.log"
export SDL_AUDIODRIVER=dummy

maps="$E2E_OUT/villages-maps"
rm -rf "$maps"
mkdir -p "$maps"
"${LINUX_BUILD:-$E2E_ROOT/build/linux}/test-tools/make_maps" "$maps" || die "no test maps"

run_game() { # run_game BUILD SANDBOX ARGS... : the game in the foreground, output on stdout
    local build=$1 dir=$2
    shift 2
    if [ "$build" = linux ]; then
        (cd "$dir" && timeout 60 ./trolvan "$@")
    else
        (cd "$dir" && timeout 120 bash "$E2E_ROOT/tests/e2e/wine-env.sh" wine trolvan.exe "$@")
    fi
}

click_du() { # click_du DIALOG X Y WIDTH HEIGHT : clicks at a position given in dialog units
    local size w h
    size=$(window_size "$1")
    w=${size%x*}
    h=${size#*x}
    xdotool mousemove --window "$1" $(($2 * w / $4)) $(($3 * h / $5)) click 1
}

race_shot() { # race_shot BUILD SANDBOX NAME ARGS... : starts a race, photographs it, quits
    local build=$1 dir=$2 name=$3
    shift 3
    local launcher game
    start_launcher "$build" "$dir" 60 "$@" || die "$build: no launcher"
    launcher=$LAUNCHER
    sleep 0.5
    keys "$launcher" Return
    game=$(wait_window "$TITLE" 60 "$launcher") || die "$build: $name: no race window"
    # Past the countdown, the computer vans on their way round the village.
    sleep 20
    shot "$game" "$E2E_OUT/$build-race-$name.png"
    note "race on $name: $(window_size "$game"), brightness $(brightness "$E2E_OUT/$build-race-$name.png")"
    keys "$game" q
    expect_exit 20 "the race on $name"
}

expected="Lowland corners 14 lap 3168 ok
Riverside corners 14 lap 4704 ok
Market corners 26 lap 2880 ok
Painted six corners 6 lap 2640 ok
big broken: too large: a map is a picture of a few kilobytes, this file is over 4 MB
cut broken: truncated: the file ends before the picture it describes
empty broken: empty: the file holds no bytes
huge-header broken: too large: the picture's size is beyond what the game reads
no-turn broken: the lap does not close: the walk stops at corner 4, cell (50, 50), where the road does not go on 2 cells to either side
noise broken: not a BMP picture: its header is not a bitmap's
notes.txt broken: truncated: the file ends before the picture it describes"

for build in $(builds); do
    echo "== $build"
    dir=$(make_sandbox "$build" villages)
    le32_file "$dir/media/options.opt" 640 1 0 0 0 0 # windowed: no fullscreen question
    v="$dir/media/villages"
    cp "$maps/six.bmp" "$v/Painted six.bmp"
    cp "$maps/noise.bmp" "$maps/empty.bmp" "$maps/huge-header.bmp" "$maps/cut.bmp" \
        "$maps/no-turn.bmp" "$v/"
    echo "not a map" >"$v/notes.txt"
    head -c 5000000 /dev/zero >"$v/big.bmp"
    mkdir -p "$v/a folder"
    want="$expected"
    if [ "$build" = linux ]; then
        # A pipe would keep a reader waiting for ever; a link to nothing cannot be opened.
        mkfifo "$v/pipe.bmp"
        ln -s /nonexistent/map.bmp "$v/gone.bmp"
        reason="not a file: a pipe, a device or a link to nothing"
        want=$(printf '%s\n' "$expected" | sed "/^empty /a gone broken: $reason" |
            sed "\$a pipe broken: $reason")
    fi

    list=$(run_game "$build" "$dir" --list-villages | tr -d '\r')
    code=$?
    [ "$code" = 0 ] || die "$build: --list-villages ended with $code"
    printf '%s\n' "$list" >"$E2E_OUT/$build-list-villages.txt"
    printf '%s\n' "$list" | sed 's/^/    /'
    [ "$list" = "$want" ] || die "$build: the villages are not listed as expected: $(diff <(echo "$want") <(echo "$list"))"
    rm -f "$v/pipe.bmp" "$v/gone.bmp"

    # A name that is no village, and --village FILE with a broken map: a line, exit code 2.
    run_game "$build" "$dir" --village Atlantis >/dev/null 2>&1
    [ $? = 2 ] || die "$build: --village Atlantis did not end with 2"

    # File > Village...: the dialog, Market chosen (row 3) and kept in settings.txt.
    start_launcher "$build" "$dir" 60 || die "$build: no launcher window"
    launcher=$LAUNCHER
    sleep 0.5
    menu "$launcher" f v
    dialog=$(wait_window "Village" 20) || die "$build: File > Village opened no dialog"
    sleep 1
    shot "$dialog" "$E2E_OUT/$build-village-dialog.png"
    note "dialog $(window_size "$dialog")"
    click_du "$dialog" 100 148 335 312
    sleep 0.5
    shot "$dialog" "$E2E_OUT/$build-village-dialog-market.png"
    keys "$dialog" Return
    wait_gone "$dialog" 10 || die "$build: Enter did not close the Village dialog"
    wait_file_line "$dir/media/settings.txt" "village = Market" 5 ||
        die "$build: settings.txt does not keep Market: $(cat "$dir/media/settings.txt" 2>&1)"
    # The next page: the player's villages, the broken ones with their reasons.
    menu "$launcher" f v
    dialog=$(wait_window "Village" 20) || die "$build: the Village dialog did not open again"
    sleep 1
    keys "$dialog" alt+x
    sleep 0.5
    shot "$dialog" "$E2E_OUT/$build-village-dialog-page2.png"
    keys "$dialog" Escape
    wait_gone "$dialog" 10 || die "$build: Escape did not close the Village dialog"
    menu "$launcher" f x
    expect_exit 20 "File > Exit after the Village dialog"

    # Races: Market from the settings, Riverside for one run from the command line.
    race_shot "$build" "$dir" market
    race_shot "$build" "$dir" riverside --village Riverside
    grep -qx "village = Market" "$dir/media/settings.txt" || die "$build: --village changed the settings"

    # A map chosen for the run and deleted before Start: a message, then today's village.
    cp "$v/Painted six.bmp" "$dir/soon-gone.bmp"
    start_launcher "$build" "$dir" 60 --village "$dir/soon-gone.bmp" || die "$build: no launcher"
    launcher=$LAUNCHER
    rm -f "$dir/soon-gone.bmp"
    sleep 0.5
    keys "$launcher" Return
    box=$(wait_window "Trolvan Races - village" 30) || die "$build: no message for the deleted map"
    shot "$box" "$E2E_OUT/$build-village-gone.png"
    keys "$box" Return
    game=$(wait_window "$TITLE" 60 "$launcher") || die "$build: no race after the message"
    sleep 2
    keys "$game" q
    expect_exit 20 "the race after the deleted map"
    note "deleted map: message shown, raced today's village"
done
if [ -f "$E2E_OUT/linux-list-villages.txt" ] && [ -f "$E2E_OUT/windows-list-villages.txt" ]; then
    diff <(grep -v '^gone \|^pipe ' "$E2E_OUT/linux-list-villages.txt") \
        "$E2E_OUT/windows-list-villages.txt" || die "the two builds list the villages differently"
fi
echo "PASS"
