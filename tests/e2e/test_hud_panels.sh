#!/usr/bin/env bash
# Draws the HUD's reference panels with both builds' hudpanels (the Windows one under Wine)
# and compares them: shapes must agree in at least 99 % of the panel's pixels, text in at
# least 90 %, and both must have drawn the text with the same font faces.
#   bash tests/e2e/test_hud_panels.sh [LINUX_TOOLS_DIR [WINDOWS_TOOLS_DIR]]
# The folders default to build/linux/tools and build/windows/tools.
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
# Side-by-side pictures of every panel (Linux left, Windows right) for a look.
if command -v convert >/dev/null; then
    for f in "$out/linux"/*.bmp; do
        name=$(basename "$f" .bmp)
        convert "$f" "$out/windows/$name.bmp" +append -scale 400% "$out/$name.png" 2>/dev/null
    done
fi
[ $status -eq 0 ] && echo "PASS: the HUD panels agree" || echo "FAIL: the HUD panels differ"
exit $status
