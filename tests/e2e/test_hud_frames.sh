#!/usr/bin/env bash
# The HUD in real frames of both builds, from the race harness (scripted clock, fixed seed,
# autopilot): the red, yellow and green lamps of the countdown, the gauge and texts while
# racing, and the result line after the finish. With the HUD size "Window width" (the
# settings file's, undrawn but for the shots) the panel spans the window, drawn at that size:
# its letters are not blocks of a magnified small panel.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"

pixel() { # pixel FILE X Y -> "R G B" (0..255)
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}
expect_pixel() { # expect_pixel FILE X Y R G B WHAT : each channel within 40
    local got
    got=$(pixel "$1" "$2" "$3")
    awk -v g="$got" -v r="$4" -v gg="$5" -v b="$6" 'BEGIN { split(g, c, " ");
        d1 = c[1] - r; d2 = c[2] - gg; d3 = c[3] - b;
        exit !(d1 * d1 < 1600 && d2 * d2 < 1600 && d3 * d3 < 1600) }' ||
        die "$build: $7 at ($2, $3) is ($got), expected ($4 $5 $6)"
}
red_pixels() { # red_pixels FILE X Y W H -> how many strongly red pixels the area holds
    convert "$1" -crop "$4x$5+$2+$3" +repage -fx 'r > 0.6 && g < 0.3 && b < 0.3' -format '%[fx:int(mean*w*h)]' info:
}

for build in $(builds); do
    echo "== $build"
    out="$E2E_OUT/hud-$build"
    rm -rf "$out"
    mkdir -p "$out"
    if [ "$build" = linux ]; then
        (cd "$E2E_ROOT/build/linux" && timeout -k 5 280 ./trolvan_harness race 4242 1 \
            "$out/race.txt" autopilot "$out") || die "$build: the harness race failed"
    else
        (cd "$E2E_ROOT/build/windows" && timeout -k 5 280 bash "$E2E_ROOT/tests/e2e/wine-env.sh" \
            wine trolvan_harness.exe race 4242 1 "Z:$out/race.txt" autopilot "Z:$out") ||
            die "$build: the harness race failed"
    fi
    cat "$out/race.txt" | head -2 | sed 's/^/  /'
    for f in "$out"/*.bmp; do convert "$f" "${f%.bmp}.png"; done

    # Lamp centres: the panel is the window's lower-left 160 x 30 pixels.
    expect_pixel "$out/countdown-red.png" 30 465 255 0 0 "the lit red lamp"
    expect_pixel "$out/countdown-red.png" 80 465 32 32 0 "the unlit yellow lamp"
    expect_pixel "$out/countdown-red.png" 130 465 0 64 0 "the unlit green lamp"
    expect_pixel "$out/countdown-yellow.png" 30 465 32 0 0 "the unlit red lamp"
    expect_pixel "$out/countdown-yellow.png" 80 465 255 255 0 "the lit yellow lamp"
    expect_pixel "$out/countdown-yellow.png" 130 465 0 32 0 "the unlit green lamp"
    expect_pixel "$out/countdown-green.png" 130 465 0 255 0 "the lit green lamp"
    note "countdown lamps: red, yellow, green"

    # Racing: the gauge's inverted (cyan) frame and red text above it.
    expect_pixel "$out/racing.png" 1 476 0 255 255 "the gauge frame"
    n=$(red_pixels "$out/racing.png" 80 450 80 10)
    [ "$n" -gt 20 ] || die "$build: no time text while racing ($n red pixels)"
    note "racing: gauge and texts ($n red pixels of time text)"

    n=$(red_pixels "$out/result.png" 0 450 160 30)
    [ "$n" -gt 150 ] || die "$build: no result line after the finish ($n red pixels)"
    note "result line: $n red pixels"
    convert "$out/countdown-red.png" "$out/countdown-yellow.png" "$out/countdown-green.png" \
        "$out/racing.png" "$out/result.png" -crop 160x30+0+450 +repage -append -scale 300% \
        "$E2E_OUT/$build-hud-frames.png"

    # As wide as the window: 640 x 120 at the bottom, four pixels to one of the small panel's.
    dir=$(harness_sandbox "$build" hud-fit)
    mkdir -p "$dir/shots"
    printf 'hud_size = fit\nrace_information = off\n' >"$dir/media/settings.txt"
    run_harness "$build" "$dir" 120 race 4242 1 race.txt autopilot shots --options --no-draw ||
        die "$build: the harness race at the window's width failed"
    for f in countdown-red racing result; do
        convert "$dir/shots/$f.bmp" -crop 640x120+0+360 +repage "$dir/$f.png"
    done
    expect_pixel "$dir/countdown-red.png" 120 60 255 0 0 "the lit red lamp, four times as large"
    expect_pixel "$dir/countdown-red.png" 520 60 0 64 0 "the unlit green lamp, four times as large"
    n=$(red_pixels "$dir/racing.png" 320 0 320 40)
    [ "$n" -gt 300 ] || die "$build: no time text across the window ($n red pixels)"
    # A panel magnified four times is made of 4 x 4 blocks: taking one pixel of each and
    # blowing it up again gives it back. Drawn at its size, its letters' edges are not.
    for f in racing result; do
        convert "$dir/$f.png" -sample 25% -sample 400% "$dir/$f-blocks.png"
        n=$(pixels_differing "$dir/$f.png" "$dir/$f-blocks.png")
        [ "$n" -gt 500 ] || die "$build: the $f panel at the window's width is magnified ($n pixels off its blocks)"
        note "window width, $f: $n pixels off a magnified panel's blocks"
    done
    cp "$dir/racing.png" "$E2E_OUT/$build-hud-fit.png"
done
echo "HUD frames end-to-end: ok"
