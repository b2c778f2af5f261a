#!/usr/bin/env bash
# Draws the HUD's reference panels with both builds' hudpanels (the Windows one under Wine)
# and compares them: shapes must agree in at least 99 % of the panel's pixels, text in at
# least 90 %, and both must have drawn the text with the same font faces. Each build's panels
# must also be the reference pictures (tests/e2e/reference/hud-panels, written by the Linux
# build), every pixel within 8 levels of the reference's in each channel, so that a change to
# the HUD code both builds share fails as well.
#   bash tests/e2e/test_hud_panels.sh [LINUX_TOOLS_DIR [WINDOWS_TOOLS_DIR]]
# The folders default to build/linux/tools and build/windows/tools. A change meant to change
# the panels writes the references again, after a look at build/e2e/hud-panels/*.png:
#   UPDATE_REFERENCE=1 bash tests/e2e/test_hud_panels.sh
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
linux_tools=${1:-$root/build/linux/tools}
windows_tools=${2:-$root/build/windows/tools}
out=${E2E_OUT:-$root/build/e2e}/hud-panels
[ -x "$linux_tools/hudpanels" ] || { echo "FAIL: no $linux_tools/hudpanels" >&2; exit 1; }
[ -f "$windows_tools/hudpanels.exe" ] || { echo "FAIL: no $windows_tools/hudpanels.exe" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out/linux" "$out/windows"
"$linux_tools/hudpanels" "$out/linux" || { echo "FAIL: the Linux panels" >&2; exit 1; }
# Wine wants the folder in its own spelling; Z: is the root of the Linux file system.
bash "$root/tests/e2e/wine-env.sh" wine "$windows_tools/hudpanels.exe" "Z:$out/windows" \
    </dev/null || { echo "FAIL: the Windows panels" >&2; exit 1; }

"$linux_tools/hudpanels" --compare "$out/linux" "$out/windows"
status=$?

reference=$root/tests/e2e/reference/hud-panels
if [ "${UPDATE_REFERENCE:-}" = 1 ]; then
    rm -rf "$reference"
    mkdir -p "$reference"
    for f in "$out/linux"/*.bmp; do
        convert "$f" -define png:exclude-chunks=date,time "$reference/$(basename "$f" .bmp).png" || { echo "FAIL: cannot write $reference" >&2; exit 1; }
    done
    tr -d '\r' <"$out/linux/faces.txt" >"$reference/faces.txt"
    echo "  wrote the reference panels in $reference"
fi
# The references as the BMPs hudpanels reads.
mkdir -p "$out/reference"
for f in "$reference"/*.png; do
    [ -e "$f" ] || { echo "FAIL: no reference panels in $reference (UPDATE_REFERENCE=1 writes them)" >&2; exit 1; }
    convert "$f" -type TrueColor "BMP3:$out/reference/$(basename "$f" .png).bmp" ||
        { echo "FAIL: cannot read $f" >&2; exit 1; }
done
cp "$reference/faces.txt" "$out/reference/"
for build in linux windows; do
    echo "$build against the reference panels:"
    "$linux_tools/hudpanels" --reference "$out/reference" "$out/$build" ||
        { echo "FAIL: the $build panels are not the reference panels"; status=1; }
done
# Side-by-side pictures of every panel (Linux left, Windows right) for a look.
if command -v convert >/dev/null; then
    for f in "$out/linux"/*.bmp; do
        name=$(basename "$f" .bmp)
        convert "$f" "$out/windows/$name.bmp" +append -scale 400% "$out/$name.png" 2>/dev/null
    done
fi
[ $status -eq 0 ] && echo "PASS: the HUD panels agree" || echo "FAIL: the HUD panels differ"
exit $status
