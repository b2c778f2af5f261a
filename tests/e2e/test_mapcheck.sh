#!/usr/bin/env bash
# trolvan-mapcheck on both builds: the shipped map, a hand-made map of another shape, maps
# broken on purpose and files that are no map at all, each with its words, summary lines and
# exit code; the pictures it draws; its races, the same on both builds, as the race record
# says (tests/e2e/race_record; RECORD=1 rewrites it) and the same as the game's own race in the
# harness.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"

maps=$E2E_OUT/mapcheck-maps
rm -rf "$maps"
mkdir -p "$maps"
"$LINUX_BUILD/test-tools/make_maps" "$maps" || die "cannot write the test maps"
for build in $(builds); do
    cp "$(build_dir "$build")/media/map.bmp" "$maps/shipped-$build.bmp" || die "$build: no map"
done

OUT=""
CODE=""
mapcheck() { # mapcheck BUILD ARGS... : runs it in the maps folder; sets OUT (no CRs) and CODE
    local build=$1
    shift
    if [ "$build" = linux ]; then
        OUT=$(cd "$maps" && timeout -k 5 60 "$LINUX_BUILD/trolvan-mapcheck" "$@" 2>&1)
    else
        OUT=$(cd "$maps" && timeout -k 5 120 bash "$E2E_ROOT/tests/e2e/wine-env.sh" \
            wine "$WINDOWS_BUILD/trolvan-mapcheck.exe" "$@" 2>&1)
    fi
    CODE=$?
    OUT=$(printf '%s\n' "$OUT" | tr -d '\r')
}

# expect BUILD MAP EXIT TEXT...: a TEXT that is a summary line ("lap closed 2640.0") must be a whole
# line of the output; any other TEXT must appear somewhere in it.
expect() {
    local build=$1 map=$2 code=$3 text
    shift 3
    [ "$CODE" = "$code" ] || die "$build: $map: exit code $CODE, not $code; output:
$OUT"
    for text in "$@"; do
        if [[ $text =~ ^(corners|lap|checkpoint|race|lost\ laps)\  ]]; then
            grep -qxF -- "$text" <<<"$OUT" || die "$build: $map: no line \"$text\"; output:
$OUT"
        else
            grep -qF -- "$text" <<<"$OUT" || die "$build: $map: no \"$text\"; output:
$OUT"
        fi
    done
}

# Pixels of one exact colour in a picture.
pixels_of() { # pixels_of FILE '#RRGGBB'
    convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -colorspace Gray \
        -format '%[fx:round(mean*w*h)]' info:
}

for build in $(builds); do
    note "$build: maps that race"
    mapcheck "$build" "shipped-$build.bmp" --picture "shipped-$build-picture.bmp"
    expect "$build" shipped 0 "corners 14 on the lap, 15 corner pixels with the legend's" "lap closed 3168.0" "checkpoint 24.0" \
        "corner 14  cell ( 30,  30)" "The lap closes: 14 corners, 3168 world units." \
        "a van on the route passes within 56.6 units of it" "Verdict: the game can race this map."
    mapcheck "$build" six.bmp
    expect "$build" six.bmp 0 "corners 6 on the lap, 7 corner pixels with the legend's" "lap closed 2640.0" "checkpoint 36.0" \
        "   7  #111122  corner street" "corner  1  cell ( 20,  70)" "corner  6  cell ( 20,  20)" \
        "then back through the start (20, 40) to corner 1" "Warnings: none."

    note "$build: maps broken on purpose"
    mapcheck "$build" no-corner.bmp
    expect "$build" no-corner.bmp 1 "corners 5 on the lap, 6 corner pixels with the legend's" "lap open 80 0" \
        "The walk runs off the grid at cell (80, 0), moving up the picture (-z), after 2 corners" \
        "3 corner pieces off the lap the walk follows: (20, 20), (50, 20), (50, 50)"
    mapcheck "$build" no-turn.bmp --picture "no-turn-$build-picture.bmp"
    expect "$build" no-turn.bmp 1 "corners 6 on the lap, 7 corner pixels with the legend's" "lap open 50 50" "checkpoint 36.0" \
        "The walk ends early at corner 4, cell (50, 50), arriving moving left (-x)." \
        "(50, 52): rough ground, cell class 1: not road" \
        "(50, 48): rough ground, cell class 1: not road"
    mapcheck "$build" far-carabao.bmp
    expect "$build" far-carabao.bmp 1 "corners 6 on the lap, 7 corner pixels with the legend's" "lap closed 2640.0" "checkpoint 240.0" \
        "problem: the checkpoint is 240.0 units from the route"
    mapcheck "$build" same-colour.bmp
    expect "$build" same-colour.bmp 1 "corners 0 on the lap, 0 corner pixels with the legend's" "lap open 20 40" \
        "legend entries 4 (street, up and down) and 7 (corner street) have the same colour #333344" \
        "problem: no corner street pixels"
    mapcheck "$build" crowded.bmp
    expect "$build" crowded.bmp 0 "corners 6 on the lap, 7 corner pixels with the legend's" "lap closed 2640.0" \
        "177 pixels; 273 of 1024 street tiles kept (both street kinds)" \
        "warning: 2 objects on the driven route" "kubo (hut) at (65, 50), palm at (50, 35)"
    mapcheck "$build" lanes.bmp
    expect "$build" lanes.bmp 1 \
        "problem: 3287 street pixels, more than the 1024 street tiles the game keeps: from cell (41, 92) on, in scan order (row by row, left to right), the last 2263 would be bare ground in the game" \
        "Mend: paint 2263 street pixels fewer"
    mapcheck "$build" legend-start.bmp
    expect "$build" legend-start.bmp 1 "corners 6 on the lap, 7 corner pixels with the legend's" "lap open 13 127" \
        "warning: no start pixel of its own: the vans start on the legend's pixel (13, 0)"
    mapcheck "$build" tiny.bmp
    expect "$build" tiny.bmp 1 "corners 0 on the lap, 0 corner pixels with the legend's" "lap open -1 -1" \
        "the picture is 1 x 1, smaller than 128 x 128" "problem: there is no start pixel"

    note "$build: a painter's mistakes"
    mapcheck "$build" soft-edge.bmp
    expect "$build" soft-edge.bmp 0 "Pixels of no legend colour: 196, in 2 colours." \
        "An unlisted colour counts as clear ground, which is road" \
        "#738C50    98 pixels, the first at (18, 21); nearest legend colour: 1 rough ground #88AA55" \
        "warning: 196 pixels of no legend colour count as clear ground (road)"
    mapcheck "$build" white.bmp
    expect "$build" white.bmp 1 "lap open 80 127" \
        "Mend: after corner 2, cell (80, 70), the road ends and the walk goes on moving down the picture (+z) over (80, 71), a pixel of no legend colour (clear) #FFFFFF, which counts as road."
    mapcheck "$build" off-street.bmp
    expect "$build" off-street.bmp 0 \
        "warning: street, up and down is nearly empty: only the legend's own pixel has its colour #333345, while 96 pixels of #333344, 1 step off, count as clear ground" \
        "warning: no street pixel besides the legend's two"
    mapcheck "$build" scaled.bmp
    expect "$build" scaled.bmp 1 "Picture: 256 x 256 pixels" \
        "problem: legend colours repeated: each of the 16 comes 2 times over along the top row, and the picture is 256 x 256: scaled 2 times?"
    mapcheck "$build" flipped.bmp --race 7
    expect "$build" flipped.bmp 1 "problem: legend found in the bottom row: flipped upside down?" \
        "Nothing else is checked" "picture flipped" "race not run"
    # First and alone: no warning, no other problem, no race figures.
    [ "$(grep -c "warning:\|problem:\|laps" <<<"$OUT")" = 1 ] || die "$build: flipped.bmp says more:
$OUT"
    mapcheck "$build" stray-corner.bmp
    expect "$build" stray-corner.bmp 1 \
        "problem: the lap does not close because of 1 corner pixel off it, at (60, 60)" \
        "Mend: paint over the corner pixel at (60, 60) with the ground or the street round it; the lap closes without it."
    ! grep -qF "the lap must turn at a corner pixel" <<<"$OUT" || die "$build: stray-corner.bmp: the old mend line"
    mapcheck "$build" across-start.bmp
    expect "$build" across-start.bmp 1 \
        "problem: the lap does not close: the start, cell (35, 20), sits on an across street" \
        "Mend: put the start on an up-and-down street, with the lap going on straight below it to its first corner."
    ! grep -qF "the lap must turn at a corner pixel" <<<"$OUT" || die "$build: across-start.bmp: the old mend line"
    mapcheck "$build" near-carabao.bmp
    expect "$build" near-carabao.bmp 1 \
        "problem: the carabao stands 120 units on from the start along a lap of 2640, under a third of it: a van can pass it and turn back to the start" \
        "Mend: paint the carabao beside the road on the far side of the lap"

    note "$build: the template"
    rm -f "$maps/template-$build.bmp"
    mapcheck "$build" --template "template-$build.bmp"
    expect "$build" --template 0 "Template: template-$build.bmp"
    mapcheck "$build" "template-$build.bmp" --race 7
    expect "$build" "template-$build.bmp" 0 "corners 4 on the lap, 5 corner pixels with the legend's" \
        "Warnings: none." "Verdict: the game can race this map." "lost laps 0"

    note "$build: files that are no map"
    while read -r file reason; do
        mapcheck "$build" "$file"
        expect "$build" "$file" 2 "trolvan-mapcheck: $file: $reason"
        [ "$(wc -l <<<"$OUT")" = 1 ] || die "$build: $file: more than one line: $OUT"
    done <<'EOF'
missing.bmp cannot be opened: the file is missing
empty.bmp empty: the file holds no bytes
cut.bmp truncated: the file ends before the picture it describes
noise.bmp not a BMP picture
huge-header.bmp too large
EOF

    note "$build: a picture that cannot be written"
    mapcheck "$build" six.bmp --picture no-such-folder/six-picture.bmp
    expect "$build" "six.bmp --picture into a missing folder" 2 \
        "trolvan-mapcheck: no-such-folder/six-picture.bmp: the picture cannot be written"

    note "$build: pictures"
    for picture in "shipped-$build-picture.bmp" "no-turn-$build-picture.bmp"; do
        [ "$(identify -format '%w %h' "$maps/$picture")" = "768 768" ] ||
            die "$build: $picture is not the 128 x 128 map at 6 x"
        [ "$(pixels_of "$maps/$picture" '#FFE030')" -gt 1000 ] || die "$build: $picture: no route"
        [ "$(pixels_of "$maps/$picture" '#FF40FF')" -gt 200 ] ||
            die "$build: $picture: no checkpoint circle"
    done
    # The stop mark only where the lap is open.
    [ "$(pixels_of "$maps/shipped-$build-picture.bmp" '#FF2020')" = 0 ] ||
        die "$build: the closed lap's picture has a stop mark"
    [ "$(pixels_of "$maps/no-turn-$build-picture.bmp" '#FF2020')" -gt 100 ] ||
        die "$build: the open lap's picture has no stop mark"
done

if [ "$(builds)" = "linux windows" ]; then
    for picture in shipped no-turn; do
        cmp -s "$maps/$picture-linux-picture.bmp" "$maps/$picture-windows-picture.bmp" ||
            die "the $picture picture differs between the builds"
    done
fi

note "races"
declare -A line
for build in $(builds); do
    races="$maps/races-$build.txt"
    : >"$races"
    for case in "shipped-$build.bmp 7" "six.bmp 7" "six.bmp 99"; do
        read -r map seed <<<"$case"
        mapcheck "$build" "$map" --race "$seed"
        [ "$CODE" = 0 ] || die "$build: $map --race $seed: exit code $CODE; output:
$OUT"
        race=$(grep -E '^race ' <<<"$OUT")
        [[ $race =~ ^race\ (green|yellow|purple)\ [0-9]+\.[0-9][0-9]$ ]] ||
            die "$build: $map --race $seed: no computer van won: \"$race\""
        line["${map/-$build/}-$seed-$build"]=$race
        echo "race ${map/-$build/} $seed ${race#race }" >>"$races"
        note "$build $map seed $seed: $race"
    done
    # The vans pile into the parked blue van just below the last corner: they get out and on.
    mapcheck "$build" tight-start.bmp --race 2
    expect "$build" tight-start.bmp 0 "race green 333.42" "lost laps 0" "Winner: green, 333.42 s."
    line["tight-start-$build"]=$(grep -E '^race |^lost laps|passed the start' <<<"$OUT")
    # A thicket over the road: the vans crawl, are put back again and again, and the checker
    # says where.
    mapcheck "$build" thicket.bmp --race 7
    expect "$build" thicket.bmp 1 "Verdict: the game can race this map." \
        "Problem: the race jams: the game put the yellow van back on the route 15 times on its way to one corner, held each time near cell (72, 70), on heavy ground at (72, 70), which slows a van to a crawl."
    line["thicket-$build"]=$(grep -E '^race |Problem' <<<"$OUT")
    # The carabao off a corner the vans cut: the road beside it counts, every lap with it.
    for seed in 1 2; do
        mapcheck "$build" corner-carabao.bmp --race "$seed"
        expect "$build" "corner-carabao.bmp --race $seed" 0 "checkpoint 50.9" "lost laps 0"
        line["corner-carabao-$seed-$build"]=$(grep -E '^race ' <<<"$OUT")
    done
    # A map the check refuses gets no race figures.
    mapcheck "$build" far-carabao.bmp --race 7
    expect "$build" far-carabao.bmp 1 "Race: not run." "race not run"
    ! grep -qE "laps|Winner|No van finished" <<<"$OUT" || die "$build: far-carabao: race figures for a refused map"
    RECORD_KINDS=race check_record mapcheck-races "$build, trolvan-mapcheck --race" "$races"
done
if [ "$(builds)" = "linux windows" ]; then
    for key in tight-start thicket; do
        [ "${line[$key-linux]}" = "${line[$key-windows]}" ] ||
            die "$key: linux \"${line[$key-linux]}\", windows \"${line[$key-windows]}\""
    done
    for key in shipped.bmp-7 six.bmp-7 six.bmp-99 corner-carabao-1 corner-carabao-2; do
        [ "${line[$key-linux]}" = "${line[$key-windows]}" ] ||
            die "$key: linux \"${line[$key-linux]}\", windows \"${line[$key-windows]}\""
    done
fi

note "adding villages"
# add BUILD DIR ARGS...: the checker copied into DIR (with the media beside it), run in the maps
# folder; sets OUT and CODE.
add() {
    local build=$1 dir=$2
    shift 2
    if [ "$build" = linux ]; then
        OUT=$(cd "$maps" && timeout -k 5 60 "$dir/trolvan-mapcheck" "$@" 2>&1)
    else
        OUT=$(cd "$maps" && timeout -k 5 120 bash "$E2E_ROOT/tests/e2e/wine-env.sh" \
            wine "$dir/trolvan-mapcheck.exe" "$@" 2>&1)
    fi
    CODE=$?
    OUT=$(printf '%s\n' "$OUT" | tr -d '\r')
}
for build in $(builds); do
    portable=$E2E_OUT/mapcheck-add-$build
    rm -rf "$portable"
    mkdir -p "$portable"
    cp -r "$(build_dir "$build")/media" "$portable/" || die "$build: no media to copy"
    cp "$(build_dir "$build")"/trolvan-mapcheck* "$portable/" || die "$build: no checker to copy"
    villages=$portable/media/villages
    add "$build" "$portable" --add six.bmp
    expect "$build" "--add six.bmp" 0 "Verdict: the game can race this map." "Added: "
    cmp -s "$maps/six.bmp" "$villages/six.bmp" || die "$build: the added six.bmp differs from the map"
    add "$build" "$portable" --add crowded.bmp "My village"
    expect "$build" "--add crowded.bmp" 0 "listed as \"My village\""
    [ -f "$villages/My village.bmp" ] || die "$build: no \"My village.bmp\""
    add "$build" "$portable" --add six.bmp
    expect "$build" "--add six.bmp again" 2 "exists already"
    add "$build" "$portable" --add far-carabao.bmp
    expect "$build" "--add far-carabao.bmp" 1 "Not added: the game cannot race this map"
    add "$build" "$portable" --add noise.bmp
    expect "$build" "--add noise.bmp" 2 "not a BMP picture"
    while read -r name reason; do
        add "$build" "$portable" --add six.bmp "$name"
        expect "$build" "--add six.bmp $name" 2 "$reason"
    done <<'EOF'
../six a plain file name, without folders
sub/six a plain file name, without folders
..six ".." cannot be in a village's name
riverside the name of a shipped village (Riverside)
Lowland.bmp the name of a shipped village (Lowland)
.six a name that starts with a dot
EOF
    cmp -s "$(build_dir "$build")/media/villages/riverside.bmp" "$villages/riverside.bmp" ||
        die "$build: a shipped village was touched"
    [ "$(ls -A "$villages" | sort | tr '\n' ' ')" = "My village.bmp market.bmp riverside.bmp six.bmp " ] ||
        die "$build: the villages folder holds: $(ls -A "$villages")"
    note "$build: --add wrote six.bmp and \"My village.bmp\" into media/villages/ and refused the rest"
done
if [[ " $(builds) " == *" linux "* ]]; then
    # The installed layout: the player's villages go to $XDG_DATA_HOME/trolvan-races/villages/.
    installed=$E2E_OUT/mapcheck-add-installed
    rm -rf "$installed"
    mkdir -p "$installed/bin" "$installed/share/games/trolvan-races" "$installed/data"
    cp -r "$LINUX_BUILD/media" "$installed/share/games/trolvan-races/" || die "no media to copy"
    cp "$LINUX_BUILD/trolvan-mapcheck" "$installed/bin/" || die "no checker to copy"
    OUT=$(cd "$maps" && XDG_DATA_HOME=$installed/data timeout -k 5 60 \
        "$installed/bin/trolvan-mapcheck" --add six.bmp painted 2>&1)
    CODE=$?
    expect linux "--add installed" 0 "Added: $installed/data/trolvan-races/villages/painted.bmp"
    cmp -s "$maps/six.bmp" "$installed/data/trolvan-races/villages/painted.bmp" ||
        die "installed: the added map differs"
    [ "$(ls -A "$installed/share/games/trolvan-races/media/villages" | tr '\n' ' ')" = "market.bmp riverside.bmp " ] ||
        die "installed: the media folder was written to"
fi

# The game's own race in the harness, the player parked: the same winner and the same time.
if [[ " $(builds) " == *" linux "* ]]; then
    [ -n "${DISPLAY:-}" ] || die "the harness needs an X display"
    dir=$(harness_sandbox linux mapcheck-race) || exit 1
    run_harness linux "$dir" 120 race 7 1 race-7.txt still --no-draw ||
        die "the harness did not finish its race"
    names=(blue green yellow purple)
    harness="race ${names[$(field "$dir/race-7.txt" race winner)]} $(field "$dir/race-7.txt" race time)"
    [ "$harness" = "${line[shipped.bmp-7-linux]}" ] ||
        die "the harness's race gives \"$harness\", the mapcheck \"${line[shipped.bmp-7-linux]}\""
    note "the harness agrees: $harness"
fi
echo "PASS test_mapcheck"
