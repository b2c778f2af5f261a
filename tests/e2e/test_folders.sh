#!/usr/bin/env bash
# The game unpacked into folders named as players' folders are: with spaces, an apostrophe,
# accents, Cyrillic and Chinese, on both builds. From each folder the harness must load every
# model, texture, sound and the map exactly as from a plain folder and read options.opt there;
# the real game must show its launcher picture, save options.opt there from the Options
# dialog and, on Linux, open the help page from there.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"
trap stop_game EXIT

FOLDERS=("with spaces" "player's game" "Café à l'été" "Гонки ёлки" "赛车 游戏")
ROOT="$E2E_OUT/folders"
SEED=2024
rm -rf "$ROOT"
mkdir -p "$ROOT"

# The help page is "opened" by a stub handler for text/html that writes down the file it was
# given: a private XDG data and config folder holds its desktop entry and the default choice.
XDG="$ROOT/xdg"
OPENED="$ROOT/opened.txt"
mkdir -p "$XDG/data/applications" "$XDG/config" "$XDG/bin"
cat >"$XDG/bin/open-stub" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >>"$OPENED"
EOF
chmod +x "$XDG/bin/open-stub"
cat >"$XDG/data/applications/trolvan-open-stub.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Open stub
Exec=$XDG/bin/open-stub %f
MimeType=text/html;
NoDisplay=true
EOF
printf '[Default Applications]\ntext/html=trolvan-open-stub.desktop\n' >"$XDG/config/mimeapps.list"
export XDG_DATA_HOME="$XDG/data" XDG_CONFIG_HOME="$XDG/config"

copy_game() { # copy_game BUILD FOLDER-NAME -> prints the folder: game, harness and media
    local build=$1 d="$ROOT/$1/$2" src exe=trolvan
    src=$(build_dir "$build")
    [ "$build" = windows ] && exe=trolvan.exe
    rm -rf "$d"
    mkdir -p "$d"
    cp "$src/$exe" "$src/$(harness_exe "$build")" "$d/" || die "$build: cannot copy the game"
    cp -r "$src/media" "$d/"
    echo "$d"
}

# What the harness loaded, the lines that a folder's name must not change.
loaded() { tr -d '\r' <"$1" | grep -E '^(model|texture|sounds|track|options) '; }

# The harness's report from one folder: what it loaded, options.opt read from there.
check_loaded() { # check_loaded BUILD DIR LABEL BASELINE
    local build=$1 d=$2 label=$3 base=$4 facts="$2/facts.txt" models textures
    run_harness "$build" "$d" 120 run "$SEED" 1 facts.txt still --no-draw --options ||
        die "$build: the harness failed in '$d' (see harness.log)"
    [ -s "$facts" ] || die "$build: no report from '$d'"
    models=$(loaded "$facts" | awk '$1 == "model" { n++; ok += $4 == 1 } END { print ok "/" n }')
    textures=$(loaded "$facts" | awk '$1 == "texture" { n++; ok += $3 != 0 } END { print ok "/" n }')
    [ "$models" = 18/18 ] || die "$build: '$d': models loaded $models"
    [ "${textures%/*}" = "${textures#*/}" ] && [ "${textures%/*}" -gt 0 ] ||
        die "$build: '$d': textures loaded $textures"
    # The engine, the crash and, with the music option on, the music.
    [ "$(field "$facts" sounds loaded)" = 6 ] || die "$build: '$d': sounds: $(loaded "$facts" | grep sounds)"
    [ "$(field "$facts" track waypoints)" -gt 1 ] || die "$build: '$d': no track from map.bmp"
    # Written 800 0 0 1 1 0; the harness keeps its window at 640, windowed.
    [ "$(loaded "$facts" | grep '^options')" = "options 640 1 0 1 1 0 joystick 0" ] ||
        die "$build: '$d': options.opt not read: $(loaded "$facts" | grep '^options')"
    if [ -n "$base" ]; then
        diff <(loaded "$base") <(loaded "$facts") >/dev/null ||
            die "$build: '$d' loaded otherwise than a plain folder: $(diff <(loaded "$base") <(loaded "$facts") | head -5)"
    fi
    note "$label: models $models, textures $textures, sounds $(field "$facts" sounds loaded)," \
        "waypoints $(field "$facts" track waypoints), options.opt read"
}

# The real game from the folder: its launcher picture, an options save from the dialog and,
# on Linux, the help page.
check_game() { # check_game BUILD DIR LABEL
    local build=$1 d=$2 label=$3 opt="$2/media/options.opt" launcher dialog picture colours saved=""
    start_launcher "$build" "$d" 60 || die "$build: no launcher from '$d'"
    launcher=$LAUNCHER
    picture="$ROOT/$build-$(echo "$d" | md5sum | cut -c1-8)-launcher.png"
    settled_shot "$launcher" "$picture" 20
    colours=$(colours "$picture")
    [ "$colours" -gt 50 ] || die "$build: '$d': the launcher shows no picture ($colours colours)"

    # Focus starts on "Windowed": Space checks it, Enter is OK and saves.
    menu "$launcher" f o
    dialog=$(wait_window "Options" 10) || die "$build: '$d': File > Options opened no dialog"
    keys "$dialog" space Return
    for _ in $(seq 100); do
        [ "$(file_hex "$opt")" = "$(le32 800 1 0 1 1 0)" ] && { saved=1; break; }
        sleep 0.1
    done
    [ -n "$saved" ] || die "$build: '$d': the dialog saved $(file_hex "$opt")"
    [ ! -e "$opt.new" ] || die "$build: '$d': the temporary options file was left behind"
    wait_gone "$dialog" 10 || die "$build: '$d': the dialog did not close"
    local help=""
    if [ "$build" = linux ]; then
        : >"$OPENED"
        menu "$launcher" h h
        for _ in $(seq 100); do
            [ -s "$OPENED" ] && break
            sleep 0.1
        done
        [ "$(cat "$OPENED")" = "$d/media/help.htm" ] ||
            die "$build: '$d': Help opened '$(cat "$OPENED")'"
        help=", help page opened"
    fi
    menu "$launcher" f x
    expect_exit 20 "File > Exit from '$d'"
    note "$label: launcher picture $colours colours, options.opt saved$help"
}

for build in $(builds); do
    echo "== $build"
    base_dir=$(copy_game "$build" plain) || exit 1
    le32_file "$base_dir/media/options.opt" 800 0 0 1 1 0
    check_loaded "$build" "$base_dir" plain ""
    for name in "${FOLDERS[@]}"; do
        d=$(copy_game "$build" "$name") || exit 1
        le32_file "$d/media/options.opt" 800 0 0 1 1 0
        check_loaded "$build" "$d" "$name" "$base_dir/facts.txt"
        check_game "$build" "$d" "$name"
    done
    # Deeper than the 259 characters a media path may have: every file counts as missing and
    # the game still runs (never a path cut short). Windows cannot start a program from there.
    if [ "$build" = linux ]; then
        d="$ROOT/$build/deep/$(printf 'Гонки ёлки/%.0s' $(seq 23))"
        mkdir -p "$d"
        cp "$base_dir/trolvan_harness" "$d/"
        cp -r "$base_dir/media" "$d/"
        run_harness "$build" "$d" 120 run "$SEED" 1 facts.txt still --no-draw --options ||
            die "$build: the harness failed in the deep folder (see harness.log)"
        models=$(loaded "$d/facts.txt" | awk '$1 == "model" { ok += $4 == 1 } END { print ok + 0 }')
        [ "$models" = 0 ] && [ "$(field "$d/facts.txt" sounds loaded)" = 0 ] &&
            [ "$(field "$d/facts.txt" track waypoints)" = 0 ] &&
            grep -q '^ran .* finite 1' "$d/facts.txt" ||
            die "$build: a folder of ${#d} characters: $(loaded "$d/facts.txt" | grep -v texture)"
        note "a folder of ${#d} characters: nothing loaded, the race ran"
    fi
done
echo "folders end-to-end: ok"
