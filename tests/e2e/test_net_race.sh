#!/usr/bin/env bash
# Network races on this machine's loopback addresses, a frame due every 5 ms so that a whole
# race takes under a minute:
#   direct: a Linux host and a Windows guest under Wine (IPv4) race to the finish with the same
#           winner, time and final digest and the same places, which agree with the laps, and
#           each build's trolvan-replay prints the same lines for both players' replays;
#   relay:  the same through a relay that drops 10 % and delays 60 +- 20 ms (IPv6), while it
#           sends the host a damaged copy of every datagram and random bytes from a stranger's
#           address: the host drops them all and the race still agrees;
#   vanish: of a host and two Linux guests, one quits without a word; the computer takes its
#           van over and the others race on to the same finish, both saying who left;
#   village: a Linux host races a village its Windows guest does not have: the guest gets the
#           map from the host and both race it to the same finish;
#   code:   a host with a race code: a guest without it is refused and does not start the race
#           (--start-when 2); a Windows guest with it joins, and both race alike;
#   killed: a host and two guests at the race's own 30 ms a frame through a relay that
#           watches the frames go by: one guest is killed, and the host's frames to the other
#           never stand still for more than 0.3 s.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"

FRAME_MS=5
# Ports of this run only: other runs may race on this machine at the same time.
base=$((42000 + ($$ % 90) * 10))

declare -A dir
for build in linux windows; do
    if [ "$build" = linux ]; then exe=trolvan_netrace; replay=trolvan-replay; else
        exe=trolvan_netrace.exe; replay=trolvan-replay.exe; fi
    dir[$build]=$(copy_of_build "$build" net-race "$exe" "network race player") || exit 1
    cp "$(build_dir "$build")/$replay" "${dir[$build]}/" || die "$build: no $replay"
done
# A Windows player without the market village.
bare=$(copy_of_build windows net-race-bare trolvan_netrace.exe "network race player") || exit 1
rm -f "$bare/media/villages/market.bmp"
relay=$LINUX_BUILD/trolvan_netrelay
[ -x "$relay" ] || die "no $relay (build the native build first)"

player() { # player BUILD NAME ARGS...: one player in the build's folder, its output in NAME.out
    local build=$1 name=$2
    shift 2
    if [ "$build" = linux ]; then
        (cd "${dir[$build]}" && timeout -k 5 100 ./trolvan_netrace "$@") >"${dir[$build]}/$name.out" 2>&1
    else
        (cd "${dir[$build]}" && timeout -k 5 100 bash "$E2E_ROOT/tests/e2e/wine-env.sh" \
            wine trolvan_netrace.exe "$@") >"${dir[$build]}/$name.out" 2>&1
    fi
}

start=$SECONDS
pids=()
# direct
player linux host-direct --host $((base)) --frame-ms $FRAME_MS --replay host-direct.trr &
pids+=($!)
player windows guest-direct --join 127.0.0.1:$((base)) --frame-ms $FRAME_MS \
    --replay guest-direct.trr &
pids+=($!)
# relay, with fuzz into the host
player linux host-relay --host $((base + 1)) --frame-ms $FRAME_MS &
pids+=($!)
"$relay" $((base + 2)) "[::1]:$((base + 1))" --drop 10 --delay 60 --jitter 20 --fuzz \
    --seconds 100 >"${dir[linux]}/relay.out" 2>&1 &
relay_pid=$!
player windows guest-relay --join "[::1]:$((base + 2))" --frame-ms $FRAME_MS &
pids+=($!)
# vanish
player linux host-vanish --host $((base + 3)) --start-when 3 --frame-ms $FRAME_MS &
pids+=($!)
player linux guest-stays --join 127.0.0.1:$((base + 3)) --frame-ms $FRAME_MS &
pids+=($!)
player linux guest-vanishes --join 127.0.0.1:$((base + 3)) --frame-ms $FRAME_MS --vanish-at 600 &
pids+=($!)
# killed
player linux host-killed --host $((base + 4)) --start-when 3 --frames 600 &
pids+=($!)
"$relay" $((base + 5)) "127.0.0.1:$((base + 4))" --seconds 100 >"${dir[linux]}/relay-killed.out" 2>&1 &
watch_pid=$!
player linux guest-lives --join "127.0.0.1:$((base + 5))" --frames 600 &
pids+=($!)
(cd "${dir[linux]}" && exec ./trolvan_netrace --join "127.0.0.1:$((base + 5))" --say-at 120 \
    --limit 100) >"${dir[linux]}/guest-killed.out" 2>&1 &
killed_pid=$!
for _ in $(seq 600); do
    grep -q '^at frame' "${dir[linux]}/guest-killed.out" && break
    kill -0 $killed_pid 2>/dev/null || break
    sleep 0.1
done
grep -q '^at frame' "${dir[linux]}/guest-killed.out" || die "killed: the guest never raced"
kill -KILL $killed_pid

# village
player linux host-village --host $((base + 6)) --frame-ms $FRAME_MS --map media/villages/market.bmp &
pids+=($!)
(cd "$bare" && timeout -k 5 100 bash "$E2E_ROOT/tests/e2e/wine-env.sh" wine trolvan_netrace.exe \
    --join 127.0.0.1:$((base + 6)) --frame-ms $FRAME_MS) >"$bare/guest-village.out" 2>&1 &
pids+=($!)

# code: the guest without the code tries first, the friend once it was refused
player linux host-code --host $((base + 7)) --start-when 2 --code kaffe --frame-ms $FRAME_MS \
    --frames 300 &
pids+=($!)
player linux guest-nocode --join 127.0.0.1:$((base + 7)) --frame-ms $FRAME_MS --limit 20
nocode=$?
player windows guest-code --join 127.0.0.1:$((base + 7)) --code kaffe --frame-ms $FRAME_MS \
    --frames 300 &
pids+=($!)

failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
wait "$relay_pid"
wait "$watch_pid"
note "the three races took $((SECONDS - start)) s"
if [ "$failed" = 1 ]; then
    for f in "${dir[linux]}"/*.out "${dir[windows]}"/*.out "$bare"/*.out; do
        echo "--- $f"
        tail -5 "$f"
    done
    die "a player did not finish its race"
fi

result_of() { tr -d '\r' <"$1" | grep '^result '; }
same_result() { # same_result WHAT FILE FILE
    local a b
    a=$(result_of "$2")
    b=$(result_of "$3")
    [ -n "$a" ] || die "$1: no result in $2"
    case "$a" in "result none"*) die "$1: nobody won in $2" ;; esac
    [ "$a" = "$b" ] || die "$1: the players' races differ: '$a' against '$b'"
    note "$1: both players: $a"
}

L=${dir[linux]}
W=${dir[windows]}
same_result "direct, Linux host and Windows guest" "$L/host-direct.out" "$W/guest-direct.out"
tr -d '\r' <"$L/host-direct.out" | grep -q '^players 3 ' || die "direct: the guest drove no van"
# Each player's place, as both machines' race information shows it: the same on both, the
# winner first, never a van with more laps behind one with fewer.
places_of() { tr -d '\r' <"$1" | grep '^places '; }
p=$(places_of "$L/host-direct.out")
[ -n "$p" ] && [ "$p" = "$(places_of "$W/guest-direct.out")" ] ||
    die "direct: the players' places differ: '$p' against '$(places_of "$W/guest-direct.out")'"
read -r _ p0 p1 p2 p3 _ l0 l1 l2 l3 <<<"$p"
places=("$p0" "$p1" "$p2" "$p3")
laps=("$l0" "$l1" "$l2" "$l3")
winner=$(result_of "$L/host-direct.out" | awk '{ print $2 }')
for v in 0 1 2 3; do
    colour=$(echo blue green yellow purple | cut -d' ' -f$((v + 1)))
    if [ "$colour" = "$winner" ] && [ "${places[$v]}" != 1 ]; then
        die "direct: the winner is placed ${places[$v]}"
    fi
    for b in 0 1 2 3; do
        if [ "${laps[$v]}" -gt "${laps[$b]}" ] && [ "${places[$v]}" -gt "${places[$b]}" ]; then
            die "direct: van $v has ${laps[$v]} laps but is placed behind van $b"
        fi
    done
done
[ "$(printf '%s\n' "${places[@]}" | sort -n | tr '\n' ' ')" = "1 2 3 4 " ] ||
    die "direct: the places are not 1 to 4: ${places[*]}"
note "direct, both players: $p"
same_result "relay, Linux host and Windows guest" "$L/host-relay.out" "$W/guest-relay.out"
same_result "vanish, the host and the guest that stayed" "$L/host-vanish.out" "$L/guest-stays.out"

same_result "village, a Linux host and a Windows guest without it" "$L/host-village.out" \
    "$bare/guest-village.out"
tr -d '\r' <"$bare/guest-village.out" | grep -q '^village received' ||
    die "village: the guest did not get the map from the host"
[ ! -e "$bare/media/villages/market.bmp" ] || die "village: the guest had the map all along"

[ "$nocode" = 3 ] && grep -q "The host's race asks for a code." "${dir[linux]}/guest-nocode.out" ||
    die "code: the guest without it was not refused ($nocode): $(cat "${dir[linux]}/guest-nocode.out")"
grep -q '^van ' "${dir[linux]}/guest-nocode.out" && die "code: the guest without it raced"
a=$(result_of "$L/host-code.out")
[ -n "$a" ] && [ "$a" = "$(result_of "$W/guest-code.out")" ] ||
    die "code: the friend with the code did not race the host's race: '$a'"
tr -d '\r' <"$L/host-code.out" | grep -q '^players 3 ' || die "code: the friend drove no van"
note "code: refused without it; with it: $a"

# The relay's damage: every datagram of its stranger dropped by the host, none of them used.
fuzz=$(awk '$1 == "relay" { print $7 }' "$L/relay.out")
lost=$(awk '$1 == "relay" { print $5 }' "$L/relay.out")
dropped=$(awk '$1 == "sent" { print $NF }' "$L/host-relay.out")
note "relay: $lost datagrams dropped on the way, $fuzz sent as fuzz, the host dropped $dropped"
[ "${fuzz:-0}" -gt 1000 ] || die "relay: only ${fuzz:-no} fuzz datagrams sent"
[ "$dropped" -le "$fuzz" ] && [ $((dropped * 100)) -ge $((fuzz * 95)) ] ||
    die "relay: the host dropped $dropped of $fuzz fuzz datagrams"
[ "${lost:-0}" -gt 100 ] || die "relay: it lost only ${lost:-no} datagrams"

# The vanished guest: taken over, and the race went on with the computer in its van.
grep -q '^vanished at frame' "$L/guest-vanishes.out" || die "vanish: the guest did not vanish"
grep -q '^notice .*the computer drives van' "$L/host-vanish.out" ||
    die "vanish: the host took no van over: $(cat "$L/host-vanish.out")"
note "vanish: $(grep '^notice .*drives van' "$L/host-vanish.out")"
grep -q '^notice .*left; the computer drives van' "$L/guest-stays.out" ||
    die "vanish: the guest that stayed was not told: $(cat "$L/guest-stays.out")"

# The killed guest: the others raced on, never waiting for it.
a=$(result_of "$L/host-killed.out")
[ -n "$a" ] && [ "$a" = "$(result_of "$L/guest-lives.out")" ] ||
    die "killed: the races differ: '$a' against '$(result_of "$L/guest-lives.out")'"
note "killed, the host and the guest that lives: both $a"
grep -q '^notice .*left; the computer drives van' "$L/guest-lives.out" ||
    die "killed: the guest that lives was not told: $(cat "$L/guest-lives.out")"
gap=$(awk '$1 == "frames" && $6 > 500 { print $9 }' "$L/relay-killed.out" | sort -n | tail -1)
[ -n "$gap" ] || die "killed: the relay saw no race: $(cat "$L/relay-killed.out")"
note "killed: the longest the host's frames stood still on the way to a guest: $gap ms"
[ "$gap" -le 300 ] || die "killed: the frames stood still for $gap ms"

# Both players' replays, checked by each build's trolvan-replay: the same lines.
cp "$L/host-direct.trr" "$W/"
cp "$W/guest-direct.trr" "$L/"
lines=""
for build in linux windows; do
    for file in host-direct.trr guest-direct.trr; do
        if [ "$build" = linux ]; then
            out=$(cd "$L" && ./trolvan-replay "$file") || die "linux: trolvan-replay $file failed"
        else
            out=$(cd "$W" && bash "$E2E_ROOT/tests/e2e/wine-env.sh" wine trolvan-replay.exe \
                "$file" | tr -d '\r') || die "windows: trolvan-replay $file failed"
        fi
        if [ -z "$lines" ]; then
            lines=$out
            echo "$out" | sed 's/^/  trolvan-replay: /'
        fi
        [ "$out" = "$lines" ] || die "$build: trolvan-replay $file prints other lines: $out"
    done
done
echo "$lines" | grep -q '^players blue green$' || die "the replays name no second player"
echo "network races on both builds: ok ($((SECONDS - start)) s)"
