#!/usr/bin/env bash
# Replays on both builds. The harness races a whole race and writes its replay on Linux and
# under Wine; the two files must be the same bytes, and trolvan-replay of either build must
# print the same lines for both, ending on the harness's own "digest end". Damaged files are
# refused with the exit codes the manual page gives. The real game, raced and restarted with
# R, then quit with Q, keeps a replay of each race in its replays folder that both checkers
# accept. In the harness, jumps in a paused replay land on exactly the frame they aim at. Each
# build watches the other's replay (--replay): the race shows, a jump to the end stays on the
# result line and says it played back as recorded, Q goes back to the launcher, File > Watch
# Replay... plays it too; a replay of another village, one whose start was changed and a FIFO
# are refused at once with one line and a message box. A twenty-minute time trial of a hand
# that never leaves the mouse and a four-player network race (two Linux players, two under
# Wine) are kept whole, every frame.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"

SEED=${SEED:-4242}
start_xvfb "$E2E_OUT/replay-xvfb.log"
trap 'end_game; stop_xvfb' EXIT

tool_exe() { [ "$1" = linux ] && echo trolvan-replay || echo trolvan-replay.exe; }
declare -A tooldir
for build in linux windows; do
    tooldir[$build]=$(copy_of_build "$build" replay-tool "$(tool_exe "$build")" "replay checker") ||
        exit 1
done

# check_replay BUILD FILE OUT : runs BUILD's checker on FILE; the lines go to OUT (without
# CRs), standard error to OUT.err; prints the exit code.
check_replay() {
    local build=$1 file=$2 out=$3 rc
    if [ "$build" = linux ]; then
        (cd "${tooldir[linux]}" && timeout -k 5 120 ./trolvan-replay "$file") >"$out.raw" 2>"$out.err"
    else
        (cd "${tooldir[windows]}" && timeout -k 5 120 bash "$E2E_ROOT/tests/e2e/wine-env.sh" \
            wine trolvan-replay.exe "Z:${file//\//\\}") >"$out.raw" 2>"$out.err"
    fi
    rc=$?
    tr -d '\r' <"$out.raw" >"$out"
    echo "$rc"
}

echo "== a harness race recorded on each build"
declare -A dir
for build in linux windows; do
    dir[$build]=$(harness_sandbox "$build" replay) || exit 1
    run_harness "$build" "${dir[$build]}" 240 race "$SEED" 1 race.txt autopilot --no-draw \
        --replay race.trr || die "$build: the harness ended with $?"
    [ -s "${dir[$build]}/race.trr" ] || die "$build: the harness wrote no replay"
    want=$(field "${dir[$build]}/race.txt" digest end)
    [ -n "$want" ] || die "$build: the harness printed no digest end"
    note "$build: $(stat -c %s "${dir[$build]}/race.trr") bytes, digest end $want"
done
cmp "${dir[linux]}/race.trr" "${dir[windows]}/race.trr" ||
    die "the two builds recorded the same race into different files"

echo "== jumps in a watched replay land exactly"
# The harness watches the replay as the game does, pauses it and jumps: each jump must land on
# the last frame at or before its target, with no frame played after it to hide a short one.
for build in linux windows; do
    rc=0
    run_harness "$build" "${dir[$build]}" 120 watch race.trr watch.txt --no-draw || rc=$?
    f="${dir[$build]}/watch.txt"
    [ "$rc" = 0 ] || die "$build: watching with jumps ended with $rc: $(tr -d '\r' <"$f" 2>/dev/null |
        grep -m 1 -E '^a jump|^the jump' || tail -n 3 "${dir[$build]}/harness.log")"
    note "$build: $(tr -d '\r' <"$f" | grep -c '^jump ') jumps while paused, each on its frame"
done

echo "== each replay checked by both builds"
want=$(field "${dir[linux]}/race.txt" digest end)
seconds=$(tr -d '\r' <"${dir[linux]}/race.txt" | awk '$1 == "race" && $2 == 0 { print $6 }')
for recorded in linux windows; do
    for checker in linux windows; do
        out="$E2E_OUT/replay-$recorded-by-$checker.txt"
        rc=$(check_replay "$checker" "${dir[$recorded]}/race.trr" "$out")
        [ "$rc" = 0 ] || die "$checker's checker on the $recorded replay: exit $rc ($(cat "$out.err"))"
        [ "$(awk '$1 == "digest" { print $2 }' "$out")" = "$want" ] ||
            die "$checker's checker on the $recorded replay: not the harness's digest end $want"
        grep -qx "result [a-z]* $seconds" "$out" ||
            die "$checker's checker on the $recorded replay: not the harness's result ($seconds)"
        [ "$(awk '{ print $1 }' "$out" | tr '\n' ' ')" = "village frames seconds result digest " ] ||
            die "$checker's checker: not the five lines: $(cat "$out")"
        cmp -s "$out" "$E2E_OUT/replay-linux-by-linux.txt" ||
            die "$checker's checker on the $recorded replay prints otherwise than Linux's on Linux's"
        note "$recorded replay, $checker checker: $(tr '\n' ' ' <"$out")"
    done
done

echo "== damaged replays refused"
bad="$E2E_OUT/replay-bad"
rm -rf "$bad"
mkdir -p "$bad"
good="${dir[linux]}/race.trr"
: >"$bad/empty.trr"
head -c 1000 "$good" >"$bad/cut.trr"
head -c 5000 /dev/urandom >"$bad/random.trr"
# patch FILE OFFSET HEX : the bytes at OFFSET replaced
patch() { cp "$good" "$1"; printf "$(echo "$3" | sed 's/../\\x&/g')" |
    dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
patch "$bad/future.trr" 4 0900           # a newer format
patch "$bad/simulation.trr" 6 0900       # another simulation version
patch "$bad/village.trr" 8 0102030405060708 # a village nobody has
patch "$bad/digest.trr" 40 0102030405060708 # an end the replay does not reach
patch "$bad/marked-cut.trr" 22 01            # the recording stopped before the race did
mkfifo "$bad/fifo.trr"                       # nobody ever writes into it
mkdir "$bad/folder.trr"
ln -s /dev/zero "$bad/zero.trr"
for case in empty:2 cut:2 random:2 future:2 simulation:1 village:1 digest:1 marked-cut:1 \
    fifo:2 folder:2 zero:2; do
    name=${case%:*}
    for checker in linux windows; do
        out="$bad/$name-$checker.txt"
        began=$SECONDS
        rc=$(check_replay "$checker" "$bad/$name.trr" "$out")
        [ "$rc" = "${case#*:}" ] || die "$checker: the $name replay ended with $rc, not ${case#*:}"
        [ "$(tr -d '\r' <"$out.err" | wc -l)" = 1 ] ||
            die "$checker: the $name replay is refused with other than one line: $(cat "$out.err")"
        # Wine alone takes a few seconds to start.
        [ $((SECONDS - began)) -le 15 ] || die "$checker: the $name replay took $((SECONDS - began)) s"
    done
    why_linux=$(tr -d '\r' <"$bad/$name-linux.txt.err" | sed 's/^trolvan-replay: .*\.trr: //')
    why_windows=$(tr -d '\r' <"$bad/$name-windows.txt.err" | sed 's/^trolvan-replay: .*\.trr: //')
    [ "$why_linux" = "$why_windows" ] ||
        die "$name: the builds say otherwise: '$why_linux' against '$why_windows'"
    note "$name: exit ${case#*:}, $why_linux"
done

echo "== each build watches the other's replay"
# in_panel SHOT FX : how many pixels of the HUD panel (the lower-left 160 x 30) FX holds for
in_panel() {
    convert "$1" -gravity SouthWest -crop 160x30+0+0 +repage -fx "$2" \
        -format '%[fx:int(mean * w * h + 0.5)]' info:
}
# The result line's red; the gauge's cyan frame, which the panel shows for as long as the
# race runs (its labels are red too, so red alone does not tell the end).
red_in_panel() { in_panel "$1" 'r > 0.7 && g < 0.3 && b < 0.3'; }
gauge_in_panel() { in_panel "$1" 'r < 0.16 && g > 0.84 && b > 0.84'; }
for build in $(builds); do
    other=windows
    [ "$build" = windows ] && other=linux
    d=$(make_sandbox "$build" replay-watch) || exit 1
    le32_file "$d/media/options.opt" 640 1 0 0 0 0
    cp "${dir[$other]}/race.trr" "$d/watched.trr"
    start_game "$build" "$d" --replay watched.trr
    gamewin=$(wait_sized_window "$TITLE" 640x480 60) || die "$build: no window for the replay"
    wait_racing "$gamewin" 30
    shot "$gamewin" "$d/racing.png"
    # Thirty jumps of 10 s pass the end of the race: the replay stays on its last frame.
    ended=""
    for i in $(seq 40); do
        # Keys typed before the window has taken in its focus are lost: they go again every
        # ten looks (more jumps past the end change nothing).
        [ $((i % 10)) = 1 ] && keys "$gamewin" $(printf 'Right %.0s' $(seq 30))
        shot "$gamewin" "$d/end-a.png"
        sleep 0.3
        shot "$gamewin" "$d/end-b.png"
        # The scene stands still and the panel shows the result line, not the gauge.
        convert "$d/end-a.png" -crop 640x440+0+0 +repage "$d/scene-a.png"
        convert "$d/end-b.png" -crop 640x440+0+0 +repage "$d/scene-b.png"
        if [ "$(pixels_differing "$d/scene-a.png" "$d/scene-b.png")" = 0 ] &&
            [ "$(gauge_in_panel "$d/end-b.png")" = 0 ] &&
            [ "$(red_in_panel "$d/end-b.png")" -gt 150 ]; then
            ended=1
            break
        fi
    done
    [ -n "$ended" ] || die "$build: the $other replay did not end on the result line"
    grep -q "^trolvan: the replay's end: Played back as recorded" <(tr -d '\r' <"$d/stdout.log") ||
        die "$build: the end of the $other replay was not told as recorded: $(cat "$d/stdout.log")"
    note "$build watched the $other replay to its result line ($(red_in_panel "$d/end-b.png") red pixels in the panel)"
    launcher=$(key_to_next_window "$gamewin" q 30) || die "$build: Q did not go back to the launcher"
    [ -e "$d/media/replays" ] && die "$build: watching a replay recorded one: $(ls -A "$d/media/replays")"
    # File > Watch Replay... opens the system's chooser in the replays folder.
    mkdir -p "$d/media/replays"
    cp "$d/watched.trr" "$d/media/replays/"
    menu "$launcher" f w
    chooser=$(wait_window "Watch Replay" 30) || die "$build: File > Watch Replay... showed no chooser"
    focus "$chooser"
    # GTK's chooser takes a typed name as a search unless it starts as a path; Windows'
    # takes it in its folder.
    typed=watched.trr
    [ "$build" = linux ] && typed=./watched.trr
    xdotool type --delay 40 "$typed"
    xdotool key Return
    gamewin=$(wait_window "$TITLE" 30 "$launcher") || die "$build: the chosen replay showed no window"
    launcher=$(key_to_next_window "$gamewin" q 30) || die "$build: Q did not go back to the launcher"
    note "$build: File > Watch Replay... watched it too"
    menu "$launcher" f x
    expect_exit 30 "the launcher after the replay"

    # A replay of another village, one whose start was moved (van 0 a hair to the side: the
    # start digest disagrees), and a FIFO: one line and a message box at once, then the end.
    patch "$d/village.trr" 8 0102030405060708
    patch "$d/start.trr" 72 01
    rm -f "$d/fifo.trr"
    mkfifo "$d/fifo.trr"
    for refused in village start fifo; do
        start_game "$build" "$d" --replay "$refused.trr"
        box=$(wait_window "Trolvan Races - replay" 60) || die "$build: no message box for $refused"
        keys "$box" Return
        wait_exit 30
        [ "$EXIT_CODE" = 1 ] || die "$build: the refused $refused replay ended with $EXIT_CODE, not 1"
        lines=$(tr -d '\r' <"$d/stdout.log" | grep -c '^trolvan: ')
        [ "$lines" = 1 ] || die "$build: the refused $refused replay said $lines lines: $(cat "$d/stdout.log")"
        note "$build refused: $(tr -d '\r' <"$d/stdout.log" | grep '^trolvan: ')"
    done
    tr -d '\r' <"$d/stdout.log" | grep -q 'not a file' || die "$build: the FIFO was not named as no file"
done

echo "== a twenty-minute time trial kept whole"
declare -A trial
for build in linux windows; do
    trial[$build]=$(harness_sandbox "$build" replay-trial) || exit 1
    run_harness "$build" "${trial[$build]}" 300 run "$SEED" 1200 trial.txt mouse --no-draw \
        --time-trial --replay trial.trr || die "$build: the harness ended with $?"
    ticks=$(field "${trial[$build]}/trial.txt" ran ticks)
    out="${trial[$build]}/check.txt"
    rc=$(check_replay "$build" "${trial[$build]}/trial.trr" "$out")
    [ "$rc" = 0 ] || die "$build: the trial's replay: exit $rc ($(cat "$out.err"))"
    [ "$(awk '$1 == "frames" { print $2 }' "$out")" = "$ticks" ] ||
        die "$build: the trial ran $ticks frames, its replay holds $(grep frames "$out")"
    size=$(stat -c %s "${trial[$build]}/trial.trr")
    # More than the recorder's first 160 kB: it grew, and nothing was cut.
    [ "$size" -gt 163840 ] || die "$build: a twenty-minute trial of the mouse in only $size bytes"
    note "$build: $(awk '$1 == "seconds" { print $2 }' "$out") s, $ticks frames, $size bytes"
done
cmp "${trial[linux]}/trial.trr" "${trial[windows]}/trial.trr" ||
    die "the builds recorded the same trial into different files"

echo "== the harness records the skill it races"
for build in linux windows; do
    run_harness "$build" "${trial[$build]}" 120 run "$SEED" 20 hard.txt autopilot --no-draw \
        --skill hard --replay hard.trr || die "$build: the harness ended with $?"
    # The race options (bytes 20 to 23): Hard drivers are 2.
    [ "$(od -An -tx1 -j20 -N4 "${trial[$build]}/hard.trr" | tr -d ' ')" = 02000000 ] ||
        die "$build: the replay of a --skill hard race does not say Hard"
    rc=$(check_replay "$build" "${trial[$build]}/hard.trr" "${trial[$build]}/hard-check.txt")
    [ "$rc" = 0 ] || die "$build: the --skill hard replay: exit $rc"
done

echo "== a four-player network race kept whole"
declare -A net
for build in linux windows; do
    exe=trolvan_netrace
    [ "$build" = windows ] && exe=trolvan_netrace.exe
    net[$build]=$(copy_of_build "$build" replay-net "$exe" "network race player") || exit 1
done
netplayer() { # netplayer BUILD NAME ARGS...
    local build=$1 name=$2
    shift 2
    if [ "$build" = linux ]; then
        (cd "${net[$build]}" && timeout -k 5 200 ./trolvan_netrace "$@") >"${net[$build]}/$name.out" 2>&1
    else
        (cd "${net[$build]}" && timeout -k 5 200 bash "$E2E_ROOT/tests/e2e/wine-env.sh" \
            wine trolvan_netrace.exe "$@") >"${net[$build]}/$name.out" 2>&1
    fi
}
port=$((41000 + ($$ % 2000) * 10))
common=(--mouse --frame-ms 3 --limit 180)
pids=()
netplayer linux host --host "$port" --start-when 4 "${common[@]}" --replay host.trr &
pids+=($!)
for g in 1 2 3; do
    build=windows
    [ "$g" = 1 ] && build=linux
    netplayer "$build" "guest$g" --join "127.0.0.1:$port" "${common[@]}" --replay "guest$g.trr" &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid" || die "a player did not finish the four-player race"
done
files=("${net[linux]}/host.trr" "${net[linux]}/guest1.trr" "${net[windows]}/guest2.trr"
    "${net[windows]}/guest3.trr")
for f in "${files[@]}"; do
    cmp "$f" "${files[0]}" || die "the players kept different replays: $f"
done
for checker in linux windows; do
    out="$E2E_OUT/replay-net-$checker.txt"
    rc=$(check_replay "$checker" "${files[0]}" "$out")
    [ "$rc" = 0 ] || die "$checker: the network race's replay: exit $rc ($(cat "$out.err"))"
    grep -qx "players blue green yellow purple" "$out" || die "$checker: not four players: $(cat "$out")"
    frame=$(tr -d '\r' <"${net[linux]}/host.out" | awk '$1 == "result" { print $5 }')
    [ "$(awk '$1 == "frames" { print $2 }' "$out")" = "$frame" ] ||
        die "$checker: the race ran $frame frames, its replay holds $(grep frames "$out")"
done
note "four players: $(stat -c %s "${files[0]}") bytes each, $(tr '\n' ' ' <"$out")"

echo "== the real game keeps its races"
for build in $(builds); do
    d=$(make_sandbox "$build" replay-game) || exit 1
    le32_file "$d/media/options.opt" 640 1 0 0 0 0 # windowed: no fullscreen question
    start_launcher "$build" "$d" 60 || die "$build: no launcher"
    launcher=$LAUNCHER
    gamewin=$(start_from_launcher "$launcher" 60) || die "$build: no game window"
    wait_racing "$gamewin" 60
    # R held for a moment restarts the race: the race so far is written.
    focus "$gamewin"
    xdotool keydown r
    sleep 0.3
    xdotool keyup r
    for _ in $(seq 100); do
        [ -f "$d/media/replays/replay-000001.trr" ] && break
        sleep 0.1
    done
    [ -f "$d/media/replays/replay-000001.trr" ] || die "$build: R kept no replay"
    sleep 2
    quit_with "$gamewin" q "Q"
    [ -f "$d/media/replays/replay-000002.trr" ] || die "$build: Q kept no replay"
    ls -A "$d/media/replays" | grep -qv '^replay-00000[12]\.trr$' &&
        die "$build: the replays folder holds more: $(ls -A "$d/media/replays")"
    for n in 1 2; do
        for checker in linux windows; do
            out="$d/check-$n-$checker.txt"
            rc=$(check_replay "$checker" "$d/media/replays/replay-00000$n.trr" "$out")
            [ "$rc" = 0 ] || die "$build's replay $n, $checker checker: exit $rc ($(cat "$out.err"))"
        done
        cmp -s "$d/check-$n-linux.txt" "$d/check-$n-windows.txt" ||
            die "$build's replay $n: the checkers print otherwise"
        note "$build game, replay $n: $(tr '\n' ' ' <"$d/check-$n-linux.txt")"
    done
done
echo "replays end-to-end: ok"
