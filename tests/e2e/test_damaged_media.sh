#!/usr/bin/env bash
# Every media file of the game missing, empty, cut to half its size, or replaced by random
# bytes, one at a time, on both builds: the game must start, race for a few seconds of game
# time and end normally, and what it loaded must follow the failure rules (a model that
# cannot be read is not loaded, a texture that cannot be read is 0, a sound that cannot be
# read has a negative number, a map that cannot be read gives a track without waypoints; a
# music file that cannot be read, with the music option on, is silent and changes nothing
# else).
# The launcher's own picture main.bmp is tried with the real executable.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"
trap end_game EXIT

SECONDS_OF_GAME=${SECONDS_OF_GAME:-8} # the 5 s countdown and 3 s of racing
JOBS=${JOBS:-10}
MODES="missing empty half random"
SEED=4321
# The launcher's files are not the game's: help.htm is only opened, the icons are resources;
# villages/ holds the maps the player may choose (their reader has tests of its own).
SKIP_RE='^(help\.htm|main\.bmp|icon[0-9]+\.(bmp|ico)|options\.opt|villages)$'

damage() { # damage FILE MODE: replaces the file (never writes through a hard link)
    local file=$1 size
    size=$(stat -c %s "$file")
    rm -f "$file"
    case $2 in
    missing) ;;
    empty) : >"$file" ;;
    half) head -c $((size / 2)) "$BASE/media/$(basename "$file")" >"$file" ;;
    random)
        openssl enc -aes-128-ctr -nosalt -K 00112233445566778899aabbccddeeff \
            -iv "$(printf '%032x' "$size")" -in /dev/zero 2>/dev/null | head -c "$size" >"$file"
        ;;
    esac
}

# One case in its own copy of the sandbox (hard links, the damaged file replaced).
run_case() { # run_case BUILD FILE MODE
    local build=$1 file=$2 mode=$3 case_dir rc
    case_dir="$CASES/$build-$file-$mode"
    rm -rf "$case_dir"
    mkdir -p "$case_dir"
    ln "$BASE"/trolvan_harness* "$case_dir/"
    cp -al "$BASE/media" "$case_dir/media"
    damage "$case_dir/media/$file" "$mode"
    local music=()
    if [ "$file" = music.wav ]; then
        # Only a race with the music option on reads the file.
        rm -f "$case_dir/media/options.opt"
        le32_file "$case_dir/media/options.opt" 640 1 1 1 0 1
        music=(--options)
    fi
    run_harness "$build" "$case_dir" 120 run "$SEED" "$SECONDS_OF_GAME" facts.txt autopilot \
        "${music[@]}"
    rc=$?
    echo "$rc" >"$case_dir/exit"
}
export -f run_case damage run_harness le32_file le32
export CASES SEED SECONDS_OF_GAME E2E_ROOT

# What one case shows, checked against the rules; prints a short outcome or FAIL:...
outcome() { # outcome BUILD FILE MODE
    local build=$1 file=$2 mode=$3 d facts rc base_facts
    d="$CASES/$build-$file-$mode"
    facts="$d/facts.txt"
    base_facts="$BASE/facts.txt"
    rc=$(cat "$d/exit" 2>/dev/null || echo none)
    [ "$rc" = 0 ] || { echo "FAIL:exit-$rc"; return; }
    tr -d '\r' <"$facts" >"$facts.unix"
    facts="$facts.unix"
    grep -q '^ran .* finite 1' "$facts" || { echo "FAIL:not-finite-or-short"; return; }
    local must=1 # the file must count as unreadable, except a cut WAV or BMP (see below)
    case $file in
    *.a3f)
        # Every model made from the file stays not loaded (a cut file is refused whole).
        if awk -v f="$file" '$1 == "model" && ($2 == f || index($2, f "#") == 1) && $4 != 0 { bad = 1 }
                END { exit !bad }' "$facts"; then
            echo "FAIL:model-loaded"
            return
        fi
        echo "unloaded"
        ;;
    map.bmp)
        wp=$(field "$facts" track waypoints)
        if [ "$wp" != 0 ]; then
            [ "$mode" = half ] && { echo "wp=$wp"; return; }
            echo "FAIL:waypoints-$wp"
            return
        fi
        echo "wp=0"
        ;;
    *.bmp)
        # The models that used this texture in the undamaged run have texture 0 now.
        users=$(awk -v f="$file" '$1 == "model" && $9 == f { print $2 }' "$base_facts")
        [ -n "$users" ] || { echo "unused"; return; }
        t=$(awk -v f="$file" '$1 == "texture" && $2 == f { print $3 }' "$facts")
        if [ -n "$t" ] && [ "$t" != 0 ]; then # a failed name is not counted in the cache
            [ "$mode" = half ] && { echo "tex=$t"; return; } # the rows that are there
            echo "FAIL:texture-$t"
            return
        fi
        for u in $users; do
            awk -v u="$u" '$1 == "model" && $2 == u && ($4 != 1 || $8 != 0) { bad = 1 } END { exit !bad }' \
                "$facts" && { echo "FAIL:$u-textured"; return; }
        done
        echo "tex=0"
        ;;
    trol*.wav | crash.wav)
        if [ "$file" != crash.wav ]; then
            # trol.wav is van 0's engine, trol1.wav .. trol3.wav the other vans'.
            van=${file#trol}
            van=${van%.wav}
            n=$(tr -d '\r' <"$facts" | awk -v k="$((${van:-0} + 3))" '$1 == "sounds" { print $k }')
        else
            n=$(field "$facts" sounds crash)
        fi
        for v in $n; do
            if [ "$v" -ge 0 ]; then
                # A cut WAV keeps the samples that are there: it still plays.
                [ "$mode" = half ] && { echo "snd=$v"; return; }
                echo "FAIL:sound-$v"
                return
            fi
        done
        echo "snd=${n%% *}"
        ;;
    music.wav)
        # Silent, and nothing else changes: the same sound numbers, models, textures and
        # track, and the vans drive exactly as in the race without music.
        n=$(field "$facts" sounds music)
        if [ "$(awk '$1 == "sounds" { print $3, $4, $5, $6, $8 }' "$facts")" != "0 1 2 3 4" ]; then
            echo "FAIL:sound-numbers"
            return
        fi
        if ! diff -q <(grep -E '^(model|texture|track|moved) ' "$facts") \
            <(grep -E '^(model|texture|track|moved) ' "$base_facts") >/dev/null; then
            echo "FAIL:changed"
            return
        fi
        if [ "$n" -ge 0 ]; then
            [ "$mode" = half ] && [ "$(field "$facts" sounds playing)" = 1 ] && { echo "snd=$n"; return; }
            echo "FAIL:music-$n"
            return
        fi
        echo "snd=$n"
        ;;
    *) echo "ran" ;;
    esac
}

# main.bmp: the real executable's launcher with its picture damaged, Start, race, Q.
launcher_case() { # launcher_case BUILD MODE -> prints the outcome
    local build=$1 mode=$2 d
    d=$(game_sandbox "$build" "damaged-launcher-$mode") || { echo "FAIL:no-build"; return; }
    le32_file "$d/media/options.opt" 640 1 1 0 0 1
    BASE=$(build_dir "$build") damage "$d/media/main.bmp" "$mode"
    real_game_race "$build" "$d" 2
}

failures=0
for build in $(builds); do
    BASE=$(harness_sandbox "$build" damaged-base) || exit 1
    CASES="$E2E_OUT/damaged-cases-$build"
    rm -rf "$CASES"
    mkdir -p "$CASES"
    export BASE CASES
    run_harness "$build" "$BASE" 120 run "$SEED" "$SECONDS_OF_GAME" facts.txt autopilot ||
        die "$build: the undamaged game did not run"
    tr -d '\r' <"$BASE/facts.txt" >"$BASE/facts.unix" && mv "$BASE/facts.unix" "$BASE/facts.txt"
    files=$(ls "$BASE/media" | grep -Ev "$SKIP_RE" | grep -E "${ONLY:-.}")
    start=$SECONDS
    for f in $files; do
        for m in $MODES; do
            echo "$build $f $m"
        done
    done | xargs -P "$JOBS" -n 3 bash -c 'run_case "$0" "$1" "$2"'

    echo "== $build: $(echo "$files" | wc -w) files x 4 ways, $((SECONDS - start)) s"
    printf "%-16s %-10s %-10s %-10s %-10s\n" file $MODES
    tried=0
    for f in $files; do
        row=$(printf "%-16s" "$f")
        for m in $MODES; do
            o=$(outcome "$build" "$f" "$m")
            tried=$((tried + 1))
            case $o in FAIL:*) failures=$((failures + 1)) ;; esac
            row+=$(printf " %-10s" "$o")
        done
        echo "$row"
    done
    row=$(printf "%-16s" "main.bmp")
    for m in $MODES; do
        o=$(launcher_case "$build" "$m")
        tried=$((tried + 1))
        case $o in FAIL:*) failures=$((failures + 1)) ;; esac
        row+=$(printf " %-10s" "$o")
    done
    echo "$row"
    note "$build: $tried cases tried"
done
[ "$failures" = 0 ] || die "$failures damaged-media cases failed"
echo "damaged media on both builds: ok"
