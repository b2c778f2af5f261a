#!/usr/bin/env bash
# Runs a command in the project's own Wine prefix (made once, inside build/windows), quietly.
#   bash tests/e2e/wine-env.sh wine build/windows/trolvan.exe
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export WINEPREFIX="$root/build/windows/wine-prefix"
export WINEDEBUG=-all
# No desktop integration: no menu entries or file associations written outside the prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$root/build/windows"
    # Several test runs may start at once: only one makes the prefix.
    exec 9>"$root/build/windows/wine-prefix.lock"
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
    flock -u 9
    exec 9>&-
fi
exec "$@"
