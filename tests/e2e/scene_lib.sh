# Helpers for looking at pictures of the 3-D scene: a harness shot against its reference, and
# a shot of the real game (whose clock and seed are its own) for what every race view shows.
# Source it after lib.sh.
SCENE_REFERENCE=${SCENE_REFERENCE:-$E2E_ROOT/tests/e2e/reference}

# The references are a band of the harness's 640 x 480 frames at full size, from the sky over
# the horizon down past the vans' wheels: where the village stands, small enough to keep in the
# repository. The HUD panel and the empty road nearest the camera are left out.
scene_crop() { # scene_crop IN OUT
    convert "$1" -crop 640x240+0+20 +repage -strip "$2"
}

# A pixel passes when one within a pixel of it in the other picture has every channel within
# 40 of it (a one-pixel edge, the rasteriser's rounding); the difference passes while it stays
# scattered. The builds differ in at most a few dozen pixels, in blobs of three; a model gone,
# a texture swapped or the camera moved leaves blobs of dozens to thousands.
SCENE_LIMITS=(--threshold 40 --radius 1 --max-blob 12 --max-differing 200)

# Compares a cropped shot with its reference; prints the figures, writes DIFF (the shot
# darkened, differing pixels red). Returns 0 within the limits, 1 over them, 2 unreadable.
scene_compare() { # scene_compare REFERENCE SHOT DIFF
    local tool tmp rc
    tool=$(e2e_tool scene_diff) || return 2
    tmp=$(mktemp -d "$E2E_OUT/scene-compare-XXXXXX")
    if ! convert "$1" "$tmp/ref.ppm" || ! convert "$2" "$tmp/shot.ppm"; then
        rm -rf "$tmp"
        return 2
    fi
    "$tool" "$tmp/ref.ppm" "$tmp/shot.ppm" "${SCENE_LIMITS[@]}" --out "$tmp/diff.ppm"
    rc=$?
    [ -f "$tmp/diff.ppm" ] && convert "$tmp/diff.ppm" "$3"
    rm -rf "$tmp"
    return $rc
}

# Mean red, green and blue (0..255) of a rectangle given in hundredths of the picture.
mean_rgb() { # mean_rgb IMAGE X% Y% W% H%
    local size w h
    size=$(identify -format '%w %h' "$1") || return 1
    w=${size% *}
    h=${size#* }
    convert "$1" -crop "$((w * $4 / 100))x$((h * $5 / 100))+$((w * $2 / 100))+$((h * $3 / 100))" \
        +repage -format '%[fx:int(255*mean.r+0.5)] %[fx:int(255*mean.g+0.5)] %[fx:int(255*mean.b+0.5)]' \
        info:
}

# What every race view of the game shows at the start and on a straight, whatever the seed or
# the time: the chase camera looks down at the blue van from behind, so the middle of the
# picture is the van's blue body, the top is sky (bright, blue over red) and the bottom is the
# ground (road or grass: not blue, neither black nor white). Prints the figures; returns 1
# with the first region that is wrong.
scene_view_ok() { # scene_view_ok IMAGE
    local colours sky van ground
    colours=$(convert "$1" -format '%k' info:) || return 1
    sky=$(mean_rgb "$1" 0 0 100 12) || return 1
    van=$(mean_rgb "$1" 44 36 6 3) || return 1
    ground=$(mean_rgb "$1" 30 75 70 20) || return 1
    echo "colours $colours sky $sky van $van ground $ground"
    # shellcheck disable=SC2086 # three numbers each
    set -- $sky $van $ground
    if [ "$colours" -lt 1000 ]; then
        echo "the picture is blank or flat"
        return 1
    fi
    if [ "$3" -lt 150 ] || [ "$3" -lt $(($1 + 30)) ]; then
        echo "no sky at the top"
        return 1
    fi
    if [ "$6" -lt $(($4 + 30)) ] || [ "$6" -lt $(($5 + 15)) ]; then
        echo "no blue van in the middle"
        return 1
    fi
    if [ "$9" -gt $(($7 + 25)) ] || [ $(($7 + $8 + $9)) -lt 90 ] || [ $(($7 + $8 + $9)) -gt 600 ]; then
        echo "no ground at the bottom"
        return 1
    fi
}

# The same as a test step: the figures as a note, or the test fails.
scene_view_check() { # scene_view_check BUILD IMAGE
    local figures
    figures=$(scene_view_ok "$2") || die "$1: $(basename "$2") is not a race view: ${figures//$'\n'/: }"
    note "$(basename "$2"): $figures"
}
