#!/usr/bin/env bash
# A network guest races on the host's village, whichever village it has chosen. The real game
# hosts on Lowland (Linux); a guest of each build joins it over loopback with Market chosen,
# both driven by the autopilot. In the countdown the guest looks down the start: the ground
# under the vans must be the host's street, not the bare grass that lies there in Market.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"

# Loopback ports of this run only.
port=$((41000 + ($$ % 90) * 10))
start_xvfb "$E2E_OUT/net-village-xvfb.log"
HOST_PID=""
trap '[ -n "$HOST_PID" ] && kill -9 -- "-$HOST_PID" 2>/dev/null; stop_game; stop_xvfb' EXIT

# A game window of 640 x 480 other than EXCLUDE, once one is shown.
game_window() { # game_window SECONDS [EXCLUDE]
    local id
    for _ in $(seq $(($1 * 10))); do
        for id in $(mapped_windows "$TITLE"); do
            [ "$id" != "${2:-}" ] && [ "$(window_size "$id" 2>/dev/null)" = 640x480 ] &&
                { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# The share of a picture's lower scene (the 200 rows above the HUD panel) that is the bare
# grass's colour, in percent.
grass_below() { # grass_below PICTURE
    convert "$1" -crop 640x200+0+240 +repage \
        -fx 'abs(r-0.3266)<0.03 && abs(g-0.381)<0.03 && abs(b-0.2625)<0.03' \
        -format '%[fx:int(100 * mean + 0.5)]' info:
}

host=$(game_sandbox linux net-village-host) || exit 1
le32_file "$host/media/options.opt" 640 1 0 0 0 0
for build in $(builds); do
    d=$(game_sandbox "$build" net-village-guest) || exit 1
    le32_file "$d/media/options.opt" 640 1 0 0 0 0
    (cd "$host" && exec setsid ./trolvan --village Lowland --host "$port" --start-when 2 \
        --net-autopilot --name host >"$host/stdout.log" 2>&1) &
    HOST_PID=$!
    hostwin=$(game_window 30) || die "no window for the host"
    start_game "$build" "$d" --village Market --join "127.0.0.1:$port" --net-autopilot \
        --name guest
    gamewin=$(game_window 60 "$hostwin") || die "$build: no window for the guest"
    # Beside the host's window, so that nothing covers it.
    xdotool windowmove "$gamewin" 640 0
    for _ in $(seq 600); do
        tr -d '\r' <"$d/stdout.log" | grep -q "network race starts" && break
        sleep 0.1
    done
    tr -d '\r' <"$d/stdout.log" | grep -q "network race starts" ||
        die "$build: the network race did not start: $(cat "$d/stdout.log")"
    sleep 2 # the first frames place the camera behind the grid
    shot "$gamewin" "$d/countdown.png"
    # The gauge's cyan frame in the panel: the countdown was already over.
    cyan=$(convert "$d/countdown.png" -gravity SouthWest -crop 160x30+0+0 +repage \
        -fx 'r < 0.16 && g > 0.84 && b > 0.84' -format '%[fx:int(mean * w * h + 0.5)]' info:)
    [ "$cyan" = 0 ] || die "$build: the picture was taken after the countdown"
    grass=$(grass_below "$d/countdown.png")
    guest=$GAME_PID
    stop_game
    wait "$guest" 2>/dev/null
    kill -9 -- "-$HOST_PID" 2>/dev/null
    wait "$HOST_PID" 2>/dev/null
    HOST_PID=""
    [ "$grass" -lt 50 ] ||
        die "$build: with Market chosen the guest's start is $grass % bare grass, not the host's street"
    note "$build: the guest with Market chosen starts on the host's street ($grass % bare grass below)"
    port=$((port + 1))
done
echo "a network guest on the host's village: ok"
