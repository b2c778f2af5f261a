#!/usr/bin/env bash
# Runs a command in the project's own Wine prefix (made once, inside build/windows), quietly.
#   bash tests/e2e/wine-env.sh wine build/windows/trolvan.exe
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# One prefix for each X display: the programs of one prefix share one Wine server, which keeps
# one keyboard focus for all of them, so that keys typed at a window on one display could reach
# a window on another when tests run side by side.
display=${DISPLAY:-none}
display=${display//[^0-9A-Za-z]/_}
export WINEPREFIX="$root/build/windows/wine-prefix$display"
export WINEDEBUG=-all
# No desktop integration: no menu entries or file associations written outside the prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d}"
# The HUD asks for Verdana, which Wine does not have: it would take whatever face it finds
# first. The Linux build draws with DejaVu Sans, so the prefix substitutes the same face and
# both builds draw the same glyphs. (A real Windows keeps its own Verdana.) A prefix made
# before this setting gets it too.
has_settings() { grep -qF '"Verdana"="DejaVu Sans"' "$WINEPREFIX/system.reg" 2>/dev/null; }
if ! has_settings; then
    mkdir -p "$root/build/windows"
    # Several test runs may start at once: only one makes the prefix.
    exec 9>"$WINEPREFIX.lock"
    flock 9
    made=""
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >/dev/null 2>&1
        wineserver -w
        made=1
    fi
    if ! has_settings; then
        # The running server has the value at once, and writes it to system.reg within half a
        # minute or when it ends (until then a later run adds it once more, harmlessly).
        wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
            /v Verdana /t REG_SZ /d 'DejaVu Sans' /f >/dev/null 2>&1
        # A new prefix has no other programs running: let its server end and write it now.
        [ -z "$made" ] || wineserver -w
    fi
    flock -u 9
    exec 9>&-
fi
exec "$@"
