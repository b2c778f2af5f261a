#!/usr/bin/env bash
# A replay shows the village it was raced on, whichever village is chosen. The harness races
# on Lowland and keeps the replay; each build watches it twice, once with Lowland chosen and
# once with Market, and pauses it in the countdown. The two scenes must be the same picture:
# Market's streets and huts never stand in the replay's village.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"

SEED=${SEED:-4242}
start_xvfb "$E2E_OUT/replay-village-xvfb.log"
trap 'end_game; stop_xvfb' EXIT

echo "== a race on Lowland, recorded"
rec=$(harness_sandbox linux replay-village-race) || exit 1
run_harness linux "$rec" 240 race "$SEED" 1 race.txt autopilot --no-draw --replay race.trr ||
    die "the harness ended with $?"
[ -s "$rec/race.trr" ] || die "the harness wrote no replay"

# watched_scene BUILD SANDBOX VILLAGE OUT : the replay watched with VILLAGE chosen, paused in
# its countdown; OUT is the scene above the HUD panel once it stands still.
watched_scene() {
    local build=$1 d=$2 village=$3 out=$4 gamewin="" id paused="" cyan launcher
    start_game "$build" "$d" --village "$village" --replay watched.trr
    gamewin=$(wait_sized_window "$TITLE" 640x480 60) ||
        die "$build, $village chosen: no window for the replay"
    # P until the picture stands still: a key typed before the window has its focus is lost.
    for i in $(seq 20); do
        [ $((i % 5)) = 1 ] && keys "$gamewin" p
        shot "$gamewin" "$d/a.png"
        sleep 0.4
        shot "$gamewin" "$d/b.png"
        if [ "$(pixels_differing "$d/a.png" "$d/b.png")" = 0 ]; then
            paused=1
            break
        fi
    done
    [ -n "$paused" ] || die "$build, $village chosen: the replay did not pause"
    # The gauge's cyan frame in the panel: the countdown was over before the pause.
    cyan=$(convert "$d/b.png" -gravity SouthWest -crop 160x30+0+0 +repage \
        -fx 'r < 0.16 && g > 0.84 && b > 0.84' -format '%[fx:int(mean * w * h + 0.5)]' info:)
    [ "$cyan" = 0 ] || die "$build, $village chosen: the replay was paused after its countdown"
    convert "$d/b.png" -crop 640x440+0+0 +repage "$out"
    launcher=$(key_to_next_window "$gamewin" q 30) || die "$build: Q did not go back to the launcher"
    menu "$launcher" f x
    expect_exit 30 "the launcher after the replay"
}

for build in $(builds); do
    d=$(make_sandbox "$build" replay-village) || exit 1
    le32_file "$d/media/options.opt" 640 1 0 0 0 0
    cp "$rec/race.trr" "$d/watched.trr"
    watched_scene "$build" "$d" Lowland "$d/lowland.png"
    watched_scene "$build" "$d" Market "$d/market.png"
    # The countdown's first frames settle the vans; a few pixels may still tell the moment
    # the pause fell, a village's streets and huts are many thousands.
    differ=$(pixels_differing "$d/lowland.png" "$d/market.png" 2) || exit 1
    [ "$differ" -lt 200 ] ||
        die "$build: with Market chosen the Lowland replay shows another scene ($differ pixels differ)"
    note "$build: the Lowland replay looks the same with Market chosen ($differ pixels differ)"
done
echo "a replay's own village: ok"
