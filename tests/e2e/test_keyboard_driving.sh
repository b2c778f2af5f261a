#!/usr/bin/env bash
# Driving with held keys in the real window on both builds: Up drives the van off the grid, a
# tap of Left turns it left and a tap of D right, while the pointer rests in the middle of the
# window (no throttle, no steering of its own). The turn shows as the far scenery sliding
# sideways: right when the van turns left.
source "$(dirname "$0")/lib.sh"
mkdir -p "$E2E_OUT"
trap stop_game EXIT
PYTHON=/usr/bin/python3 # Debian's, with numpy

differing() { # differing A B -> share of pixels that differ by more than 10 %
    local ae size w h
    ae=$(compare -fuzz 10% -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)
    size=$(identify -format '%w %h' "$1")
    w=${size% *}
    h=${size#* }
    awk -v a="$ae" -v n=$((w * h)) 'BEGIN { printf "%.4f", a / n }'
}

# How far (pixels, right positive) the band of far scenery above the vans moved from A to B.
scenery_shift() { # scenery_shift A B
    "$PYTHON" - "$1" "$2" <<'EOF'
import subprocess, sys
import numpy as np
def grey(path):
    w, h = map(int, subprocess.run(['identify', '-format', '%w %h', path], check=True,
                                   capture_output=True, text=True).stdout.split())
    raw = subprocess.run(['convert', path, '-colorspace', 'Gray', '-depth', '8', 'gray:-'],
                         check=True, capture_output=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(h, w).astype(float)
a, b = grey(sys.argv[1]), grey(sys.argv[2])
h, w = a.shape
band = slice(int(h * 0.08), int(h * 0.24))
A, B = a[band], b[band]
best = None
for s in range(-w // 2, w // 2 + 1):
    d = np.abs(A[:, :w - s] - B[:, s:]).mean() if s >= 0 else np.abs(A[:, -s:] - B[:, :w + s]).mean()
    if best is None or d < best[0]:
        best = (d, s)
print(best[1])
EOF
}

hold_for() { # hold_for SECONDS KEY : presses the key, waits, lets go
    xdotool keydown "$2"
    sleep "$1"
    xdotool keyup "$2"
}

for build in $(builds); do
    echo "== $build"
    dir=$(make_sandbox "$build" keyboard)
    le32_file "$dir/media/options.opt" 640 1 1 0 0 1
    # The scenery's slide is measured across the sky line, where the race information's lap
    # map stands still: without it, only the scenery is compared.
    printf 'race_information = off\n' >"$dir/media/settings.txt"
    start_launcher "$build" "$dir" 60 || die "$build: no launcher"
    launcher=$LAUNCHER
    sleep 0.5
    keys "$launcher" Return
    gamewin=$(wait_window "$TITLE" 30 "$launcher") || die "$build: no game window"
    focus "$gamewin"
    xdotool mousemove --window "$gamewin" 320 240
    sleep 6 # the five-second countdown
    shot "$gamewin" "$E2E_OUT/$build-keys-grid.png"

    xdotool keydown Up
    sleep 3
    shot "$gamewin" "$E2E_OUT/$build-keys-ahead-0.png"
    sleep 0.3
    shot "$gamewin" "$E2E_OUT/$build-keys-ahead-1.png"
    convert "$E2E_OUT/$build-keys-grid.png" -crop 640x180+0+260 +repage "$E2E_OUT/$build-keys-road-0.png"
    convert "$E2E_OUT/$build-keys-ahead-1.png" -crop 640x180+0+260 +repage "$E2E_OUT/$build-keys-road-1.png"
    d=$(differing "$E2E_OUT/$build-keys-road-0.png" "$E2E_OUT/$build-keys-road-1.png")
    awk -v d="$d" 'BEGIN { exit !(d > 0.03) }' || die "$build: Up did not drive the van off ($d)"
    note "Up drives off the grid: $d of the road in view changed"
    straight=$(scenery_shift "$E2E_OUT/$build-keys-ahead-0.png" "$E2E_OUT/$build-keys-ahead-1.png")
    [ "${straight#-}" -le 15 ] || die "$build: driving straight, the scenery slid by $straight px"

    hold_for 0.2 Left
    sleep 0.8 # the wheel back at the centre and the camera behind the van again
    shot "$gamewin" "$E2E_OUT/$build-keys-left.png"
    left=$(scenery_shift "$E2E_OUT/$build-keys-ahead-1.png" "$E2E_OUT/$build-keys-left.png")
    [ "$left" -ge 30 ] || die "$build: a tap of Left slid the scenery by $left px, not to the right"

    hold_for 0.2 d
    sleep 0.8
    shot "$gamewin" "$E2E_OUT/$build-keys-right.png"
    right=$(scenery_shift "$E2E_OUT/$build-keys-left.png" "$E2E_OUT/$build-keys-right.png")
    [ "$right" -le -30 ] || die "$build: a tap of D slid the scenery by $right px, not to the left"
    xdotool keyup Up
    note "straight ahead the scenery holds ($straight px); Left turns left ($left px), D right ($right px)"

    keys "$gamewin" Escape
    expect_exit 20 "Escape"
done
echo "keyboard driving end-to-end: ok"
