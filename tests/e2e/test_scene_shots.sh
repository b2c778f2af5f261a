#!/usr/bin/env bash
# The 3-D scene against its reference pictures, on both builds: the race harness (scripted
# clock, fixed seed) photographs the first race at fixed race times; a band of each picture
# must match tests/e2e/reference/DRIVER-NAME.png within a pixel and a little colour
# (scene_lib.sh). A model missing, a wrong texture or a moved camera fails.
#
# After a change that is meant to change the picture, write the references again from the
# Linux build, look at them, and commit them with the change:
#   UPDATE_REFERENCE=1 bash tests/e2e/test_scene_shots.sh
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
source "$(dirname "$0")/scene_lib.sh"
mkdir -p "$E2E_OUT"

SEED=4242
# The autopilot: the start grid with every van, huts, palms, fences and a shelter beside the
# road, a wall, the carabao. The random driver ends up in the field looking back at the
# water tower, the store and the house. The burst is the dust of the first crash (two vans
# at the start), a few frames after it rose: its points come from the seed alone.
declare -A SHOTS=([autopilot]="countdown-red burst view-22 view-40 view-50" [random]="view-22")
BMP_BYTES=$((54 + 640 * 480 * 3))

# The harness would go on to the end of the race; it is stopped once the last picture a driver
# needs is written whole.
declare -A dir pid
for build in $(builds); do
    for driver in "${!SHOTS[@]}"; do
        d=$(harness_sandbox "$build" "scene-$driver") || exit 1
        dir[$build-$driver]=$d
        mkdir -p "$d/shots"
        if [ "$build" = linux ]; then
            (cd "$d" && exec timeout -k 5 120 ./trolvan_harness race "$SEED" 1 race.txt \
                "$driver" shots >>harness.log 2>&1) &
        else
            (cd "$d" && exec timeout -k 5 120 bash "$E2E_ROOT/tests/e2e/wine-env.sh" \
                wine trolvan_harness.exe race "$SEED" 1 race.txt "$driver" shots \
                >>harness.log 2>&1) &
        fi
        pid[$build-$driver]=$!
    done
done
for run in "${!pid[@]}"; do
    last="${dir[$run]}/shots/${SHOTS[${run#*-}]##* }.bmp"
    for _ in $(seq 1200); do
        [ "$(stat -c %s "$last" 2>/dev/null)" = "$BMP_BYTES" ] && break
        kill -0 "${pid[$run]}" 2>/dev/null || break
        sleep 0.1
    done
    kill "${pid[$run]}" 2>/dev/null
    wait "${pid[$run]}" 2>/dev/null
    [ "$(stat -c %s "$last" 2>/dev/null)" = "$BMP_BYTES" ] ||
        die "$run: the harness wrote no $(basename "$last") (see ${dir[$run]}/harness.log)"
done

if [ "${UPDATE_REFERENCE:-0}" = 1 ]; then
    [ -n "${dir[linux-autopilot]:-}" ] || die "the references are written from the Linux build"
    mkdir -p "$SCENE_REFERENCE"
    for driver in "${!SHOTS[@]}"; do
        for name in ${SHOTS[$driver]}; do
            scene_crop "${dir[linux-$driver]}/shots/$name.bmp" "$SCENE_REFERENCE/$driver-$name.png"
        done
    done
    note "references written to $SCENE_REFERENCE: $(du -cb "$SCENE_REFERENCE"/*.png | tail -1 | cut -f1) bytes"
fi

# The tolerance itself, on a reference: the picture moved by a pixel passes, by two it fails.
tolerance() { # tolerance REFERENCE DX DY -> the figures; the comparison's exit code
    local part="$E2E_OUT/scene-tolerance"
    convert "$1" -crop 630x230+5+5 +repage "$part-a.png" &&
        convert "$1" -crop "630x230+$((5 + $2))+$((5 + $3))" +repage "$part-b.png" &&
        scene_compare "$part-a.png" "$part-b.png" "$part-diff.png"
}
ref="$SCENE_REFERENCE/autopilot-view-22.png"
if [ "${UPDATE_REFERENCE:-0}" != 1 ] || [ -f "$ref" ]; then
    # shellcheck disable=SC2086 # two numbers each
    for shift in "1 0" "0 1" "1 1"; do
        one=$(tolerance "$ref" $shift) || die "the reference moved by ($shift) fails: $one"
    done
    # shellcheck disable=SC2086
    for shift in "2 0" "0 2"; do
        two=$(tolerance "$ref" $shift)
        rc=$?
        [ "$rc" = 1 ] || die "the reference moved by ($shift) gives exit code $rc, not 1: $two"
    done
    note "the reference moved by one pixel: ${one#size * * }; by two: ${two#size * * }"
fi

failed=0
for build in $(builds); do
    for driver in autopilot random; do
        for name in ${SHOTS[$driver]}; do
            ref="$SCENE_REFERENCE/$driver-$name.png"
            [ -f "$ref" ] || die "no reference $ref (UPDATE_REFERENCE=1 writes it)"
            shot="$E2E_OUT/scene-$build-$driver-$name.png"
            scene_crop "${dir[$build-$driver]}/shots/$name.bmp" "$shot"
            figures=$(scene_compare "$ref" "$shot" "${shot%.png}-diff.png")
            rc=$?
            note "$build $driver $name: $figures"
            if [ "$rc" != 0 ]; then
                echo "FAIL: $build: $driver $name differs from its reference (${shot%.png}-diff.png)" >&2
                failed=1
            fi
        done
    done
done
[ "$failed" = 0 ] || exit 1
echo "the scene matches its references on $(builds | wc -w) build(s): ok"
