#!/usr/bin/env bash
# A game pad driving the real game on Linux: SDL's virtual joystick with a mapping in the
# player's gamecontrollerdb.txt, in the real window on a scripted clock (tests/e2e/pad_drive).
# With two players a second virtual pad drives the green van.
# Windows reads pads through XInput, which has no virtual pad: its back end is checked by the
# unit suite under Wine.
source "$(dirname "$0")/lib.sh"
mkdir -p "$E2E_OUT"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
PAD_DRIVE=$(e2e_tool pad_drive) || exit 1

dir="$E2E_OUT/gamepad-linux"
rm -rf "$dir"
mkdir -p "$dir"
cp "$PAD_DRIVE" "$dir/"
cp -r "$E2E_ROOT/build/linux/media" "$dir/"
(cd "$dir" && timeout -k 5 120 ./pad_drive) >"$dir/pad_drive.log" 2>&1
code=$?
sed 's/^/  /' "$dir/pad_drive.log"
[ "$code" = 0 ] || die "linux: the virtual pad did not drive the van (exit $code)"
grep -q "^trolvan: " "$dir/pad_drive.log" && die "linux: the game complained about the mappings"

# Two players: the second pad drives the green van, pauses for all, and leaves it to the
# computer; the first pad pulled out leaves the blue van to it. The race kept at the end plays
# back exactly, the computer's driving of the blue van as player 1's controls.
rm -rf "$dir/media/replays"
(cd "$dir" && timeout -k 5 120 ./pad_drive --second) >"$dir/pad_second.log" 2>&1
code=$?
sed 's/^/  /' "$dir/pad_second.log"
[ "$code" = 0 ] || die "linux: the second virtual pad did not drive player 2's van (exit $code)"
replay=$(ls "$dir"/media/replays/replay-*.trr 2>/dev/null | tail -1)
[ -n "$replay" ] || die "linux: the two-pad race kept no replay"
cp "$E2E_ROOT/build/linux/trolvan-replay" "$dir/"
(cd "$dir" && timeout -k 5 120 ./trolvan-replay "$replay") >"$dir/pad_second_replay.txt" ||
    die "linux: trolvan-replay refused the two-pad race: $(cat "$dir/pad_second_replay.txt")"
note "the two-pad race plays back: $(grep -E '^(players|digest)' "$dir/pad_second_replay.txt" | tr '\n' ' ')"

# A mappings file that is not one: both builds skip it with one line and race on.
trap stop_game EXIT
for build in $(builds); do
    dir=$(make_sandbox "$build" bad-mappings)
    le32_file "$dir/media/options.opt" 640 1 0 0 0 0
    printf '# mine\n03000000aa00000011110000000000000,broken pad\n\x89PNG\x00\x01\n' \
        >"$dir/media/gamecontrollerdb.txt"
    start_launcher "$build" "$dir" 60 || die "$build: no launcher"
    launcher=$LAUNCHER
    sleep 0.5
    keys "$launcher" Return
    gamewin=$(wait_window "$TITLE" 30 "$launcher") || die "$build: no game window"
    sleep 1
    keys "$gamewin" Escape
    expect_exit 20 "Escape"
    said=$(tr -d '\r' <"$dir/stdout.log" | grep -c "gamecontrollerdb.txt")
    [ "$said" = 1 ] || die "$build: $said lines about the bad mappings file, not one"
    note "$build: $(tr -d '\r' <"$dir/stdout.log" | grep "gamecontrollerdb.txt")"
done
echo "game pad end-to-end: ok"
