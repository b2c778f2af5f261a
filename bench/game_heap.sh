#!/usr/bin/env bash
# The game's own heap, apart from the libraries': 20 s of a drawn race in the race harness
# (the real game with a scripted clock) under heaptrack, then what the game's own code held,
# directly or through the C++ allocator, when the whole process's heap peaked (heaptrack's
# peaks are taken at that moment): what a race holds throughout, not a block freed before it.
# Skipped when heaptrack is not installed (it is never installed from here). Needs X: starts
# its own Xvfb when there is none.
#   bash bench/game_heap.sh
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
E2E_OUT=$ROOT/build/bench
mkdir -p "$E2E_OUT"
source "$ROOT/tests/e2e/lib.sh"
source "$ROOT/tests/e2e/harness_lib.sh"

if ! command -v heaptrack >/dev/null || ! command -v heaptrack_print >/dev/null; then
    echo "game's own heap: heaptrack not installed, skipped"
    exit 0
fi
trap stop_xvfb EXIT
[ -n "${DISPLAY:-}" ] || start_xvfb "$E2E_OUT/xvfb-heap.log"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

dir=$(harness_sandbox linux game-heap) || exit 1
rm -f "$dir"/heap.*
(cd "$dir" && timeout -k 5 300 heaptrack -o "$dir/heap" ./trolvan_harness run 7 20 facts.txt \
    autopilot) >"$dir/heaptrack.log" 2>&1 || { echo "game's own heap: the harness failed" >&2; exit 1; }
data=$(ls "$dir"/heap.* 2>/dev/null | head -1)
[ -n "$data" ] || { echo "game's own heap: heaptrack wrote nothing" >&2; exit 1; }

heaptrack_print -f "$data" --print-peaks 1 --print-allocators 0 --print-temporary 0 \
    --print-leaks 0 --peak-limit 1000 --sub-peak-limit 1000 >"$dir/peaks.txt" 2>/dev/null
total=$(heaptrack_print -f "$data" 2>/dev/null | awk -F': ' '/^peak heap memory consumption/ {print $2}')

# A place's bytes: "268.47K" and the like.
awk -v exe="$dir/trolvan_harness" -v total="$total" '
function bytes(s,   n, u) {
    n = s + 0; u = substr(s, length(s))
    return u == "K" ? n * 1e3 : u == "M" ? n * 1e6 : u == "G" ? n * 1e9 : n
}
# A top-level place: the allocating function and its library.
/ peak memory consumed over / { top = bytes($1); state = "site"; next }
state == "site" && /^  in / { site = $2; state = "";
    if (site == exe) own += top
    allocator = (site ~ /libstdc\+\+/); next }
# A caller of an allocator function: its first frame says whose allocation it is.
/^[0-9.]+[KMG]? consumed over / { sub_bytes = bytes($1); state = "caller"; next }
state == "caller" && /^      in / { if (allocator && $2 == exe) own += sub_bytes; state = ""; next }
END {
    printf "game'"'"'s own heap at its peak: %.0f kB of %s for the whole process (20 s of a drawn race)\n",
        own / 1e3, total
}' "$dir/peaks.txt"
