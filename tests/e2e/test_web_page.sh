#!/usr/bin/env bash
# The page (make web) in headless Chromium. It downloads at most 1 MB compressed and makes its
# media at start: the native build's media folder, the same bytes (the sounds within one step
# of a sample). Check mode: a harness race recorded by the Linux
# build and the same race recorded under Wine by the Windows build, each checked through
# index.html?check=FILE, print to the console exactly the lines trolvan-replay prints for the
# file, then "check done"; a cut file and a file the server does not have are refused as
# trolvan-replay refuses them (no lines, its exit code and its one line as an error). A race:
# index.html?start=1 draws the race within 10 s, the keys and a game pad drive it, a replay it
# keeps outlasts the visit, downloads and plays when picked (tests/web/race.py). A map picked
# on the page is checked as trolvan-mapcheck --add checks it, added, listed and chosen; the
# launcher shows the title picture, and the Options and Controls and Sound settings changed on
# the page outlast the visit.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"
PAGE=${WEB_BUILD:-$E2E_ROOT/build/web}
PYTHON=/usr/bin/python3 # Debian's, with Debian's Selenium
[ -f "$PAGE/index.html" ] && [ -f "$PAGE/trolvan.wasm" ] || die "no page in $PAGE (make web first)"

start_xvfb "$E2E_OUT/web-xvfb.log"
trap 'stop_xvfb' EXIT
WORK=$E2E_OUT/web-page
rm -rf "$WORK"
mkdir -p "$WORK"

echo "== the page makes the media"
# A fresh folder of the native mediagen's: a played build's media folder holds the player's files.
"$LINUX_BUILD/tools/mediagen" "$WORK/native-media" || die "the native mediagen ended with $?"
"$PYTHON" "$E2E_ROOT/tests/web/media.py" "$PAGE" "$WORK/media-check" "$WORK/native-media" ||
    die "the page's media"

echo "== a harness race recorded on each build"
declare -A dir
for build in linux windows; do
    dir[$build]=$(harness_sandbox "$build" web-replay) || exit 1
    run_harness "$build" "${dir[$build]}" 240 race 4242 1 race.txt autopilot --no-draw \
        --replay race.trr || die "$build: the harness ended with $?"
    [ -s "${dir[$build]}/race.trr" ] || die "$build: the harness wrote no replay"
done
tools=$(copy_of_build linux web-replay-tool trolvan-replay "replay checker") || exit 1
head -c 500 "${dir[linux]}/race.trr" >"$WORK/cut.trr"

# trolvan-replay's lines and exit code for each file the page checks.
cases=()
for name in linux windows cut missing; do
    case $name in
    linux | windows) file=${dir[$name]}/race.trr ;;
    *) file=$WORK/$name.trr ;;
    esac
    rc=0
    (cd "$tools" && ./trolvan-replay "$file") >"$WORK/$name.lines" 2>/dev/null || rc=$?
    note "$name: trolvan-replay exit $rc, $(wc -l <"$WORK/$name.lines") lines"
    if [ "$name" = missing ]; then
        cases+=("$name.trr=:$WORK/$name.lines:$rc") # not served: the page fetches a 404
    else
        cases+=("$name.trr=$file:$WORK/$name.lines:$rc")
    fi
done
grep -q '^digest ' "$WORK/linux.lines" || die "trolvan-replay printed no digest for the Linux replay"

echo "== the page checks them"
"$PYTHON" "$E2E_ROOT/tests/web/check_replays.py" "$PAGE" "$WORK" "${cases[@]}" ||
    die "the page's check mode"

echo "== a race in the page"
"$PYTHON" "$E2E_ROOT/tests/web/race.py" "$PAGE" "$WORK/race" "$LINUX_BUILD/trolvan-replay" ||
    die "the race in the page"
echo "== villages in the page"
"$PYTHON" "$E2E_ROOT/tests/web/villages.py" "$PAGE" "$WORK/villages" "$LINUX_BUILD/trolvan-mapcheck" \
    "$WORK/native-media/villages/market.bmp" || die "the page's villages"
echo "== the launcher, its options and controls in the page"
"$PYTHON" "$E2E_ROOT/tests/web/settings.py" "$PAGE" "$WORK/settings" "$WORK/native-media/main.bmp" ||
    die "the page's launcher and settings"
echo "PASS"
