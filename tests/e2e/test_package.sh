#!/usr/bin/env bash
# The packages: the Debian package's files, desktop entry and lintian, the game installed from it
# into a scratch root (launcher, a race, options saved in the user's configuration folder), and
# the Windows zip unpacked into a folder with spaces and raced under Wine.
source "$(dirname "$0")/lib.sh"
trap stop_game EXIT
work="$E2E_OUT/package"
rm -rf "$work"
mkdir -p "$work"

make -C "$E2E_ROOT" --no-print-directory package >"$work/make-package.log" 2>&1 ||
    die "make package failed (see $work/make-package.log)"
version=$(sed -n 's/^project(TrolvanRaces VERSION \([0-9.]*\).*/\1/p' "$E2E_ROOT/CMakeLists.txt")
[ -n "$version" ] || die "no version in CMakeLists.txt"
deb="$E2E_ROOT/build/packages/trolvan-races_${version}_amd64.deb"
zip="$E2E_ROOT/build/packages/trolvan-races-${version}-windows.zip"
[ -f "$deb" ] || die "no $deb"
[ -f "$zip" ] || die "no $zip"
# Both packages carry the map checker.
[ -x "$E2E_ROOT/build/linux/trolvan-mapcheck" ] || die "the build has no trolvan-mapcheck"

GAMEWIN=""
race_from_launcher() { # race_from_launcher BUILD LAUNCHER : Start, then the vans must move
    local build=$1 launcher=$2 a="$work/$1-race-a.png" b="$work/$1-race-b.png" ae
    GAMEWIN=$(start_from_launcher "$launcher" 30) || die "$build: Start opened no game window"
    xdotool mousemove --window "$GAMEWIN" 320 240 # the player's van stands still
    wait_racing "$GAMEWIN" 60
    shot "$GAMEWIN" "$a"
    # The computer vans drive off: watch until they have (or the limit).
    for _ in $(seq 120); do
        shot "$GAMEWIN" "$b"
        ae=$(pixels_differing "$a" "$b" 10%) || exit 1
        [ "$ae" -gt 6000 ] && break
    done
    [ "$ae" -gt 6000 ] || die "$build: nothing moved in the race ($ae pixels)"
    note "the race runs: $ae pixels changed once the computer vans drove off"
}

echo "== Debian package"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||; s|/$||' | sort >"$work/deb-files.txt"
for f in usr/games/trolvan \
    usr/share/games/trolvan-races/media/map.bmp usr/share/games/trolvan-races/media/main.bmp \
    usr/share/games/trolvan-races/media/help.htm usr/share/games/trolvan-races/media/trol.wav \
    usr/share/games/trolvan-races/media/icon107.ico \
    usr/share/applications/trolvan-races.desktop \
    usr/share/games/trolvan-races/media/villages/riverside.bmp \
    usr/share/games/trolvan-races/media/villages/market.bmp \
    usr/share/icons/hicolor/48x48/apps/trolvan-races.png \
    usr/share/icons/hicolor/32x32/apps/trolvan-races.png \
    usr/share/icons/hicolor/64x64/apps/trolvan-races.png \
    usr/share/icons/hicolor/128x128/apps/trolvan-races.png \
    usr/share/icons/hicolor/256x256/apps/trolvan-races.png \
    usr/share/metainfo/example.tarnwick_software.trolvan_races.metainfo.xml \
    usr/share/man/man6/trolvan.6.gz \
    usr/share/doc/trolvan-races/copyright usr/share/doc/trolvan-races/changelog.gz \
    usr/games/trolvan-mapcheck usr/share/man/man6/trolvan-mapcheck.6.gz \
    usr/games/trolvan-replay usr/share/man/man6/trolvan-replay.6.gz; do
    grep -qxF "$f" "$work/deb-files.txt" || die "the package lacks $f"
done
# Every media file of the build with the shipped villages, and nothing a player saved or put
# into the villages folder.
(cd "$E2E_ROOT/build/linux/media" && find . -mindepth 1 | sed 's|^\./||' |
    grep -v -E '^(options\.opt|settings\.txt)|^villages/|^replays(/|$)' &&
    echo villages/riverside.bmp && echo villages/market.bmp) >"$work/media-built.txt"
sed -n 's|^usr/share/games/trolvan-races/media/||p' "$work/deb-files.txt" | sort >"$work/media-deb.txt"
diff <(sort "$work/media-built.txt") "$work/media-deb.txt" >&2 || die "the packaged media differ from the build's"
! grep -v -E '^(usr|usr/games(/trolvan(-mapcheck|-replay)?)?|usr/share(/(games|games/trolvan-races|games/trolvan-races/media(/.*)?|applications(/trolvan-races\.desktop)?|icons(/hicolor(/(48x48|32x32|64x64|128x128|256x256)(/apps(/trolvan-races\.png)?)?)?)?|metainfo(/example\.tarnwick_software\.trolvan_races\.metainfo\.xml)?|man|man/man6(/trolvan(-mapcheck|-replay)?\.6\.gz)?|doc|doc/trolvan-races(/(copyright|changelog\.gz))?))?)$' \
    "$work/deb-files.txt" >&2 || die "the package holds files it should not (above)"
note "$(wc -l <"$work/deb-files.txt") entries, the media complete"

depends=$(dpkg-deb -f "$deb" Depends)
for p in libc6 libgtk-3-0 libsdl2-2.0-0 libcairo2 fonts-dejavu-core fonts-dejavu-extra; do
    echo "$depends" | grep -qE "(^|, )$p( |,|$)" || die "Depends lacks $p: $depends"
done
note "Depends: $depends"

lintian "$deb" >"$work/lintian.txt" 2>&1
! grep '^E:' "$work/lintian.txt" >&2 || die "lintian reports errors"
note "lintian: $(grep -c '^[EW]:' "$work/lintian.txt") errors and warnings"

root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/trolvan-races.desktop" >&2 ||
    die "desktop-file-validate rejects the desktop entry"
entry="$root/usr/share/applications/trolvan-races.desktop"
for line in "Name=Trolvan Races" "Categories=Game;ActionGame;" "Icon=trolvan-races" \
    "Terminal=false" "Exec=trolvan" "StartupWMClass=trolvan-races"; do
    grep -qxF "$line" "$entry" || die "the desktop entry lacks $line"
done
grep -q '^Comment=.' "$entry" || die "the desktop entry has no comment"
metainfo="$root/usr/share/metainfo/example.tarnwick_software.trolvan_races.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.txt" 2>&1 ||
    die "appstreamcli rejects the metainfo: $(cat "$work/appstream.txt")"
! grep -E '^[EW]:' "$work/appstream.txt" >&2 || die "appstreamcli warns about the metainfo"
grep -q "<release version=\"$version\"" "$metainfo" || die "the metainfo names no release $version"
for size in 32 48 64 128 256; do
    icon="$root/usr/share/icons/hicolor/${size}x$size/apps/trolvan-races.png"
    read -r w h corner centre < <(convert "$icon" -format '%w %h %[fx:p{0,0}.a] %[fx:p{w/2,h/2}.a]\n' info:)
    [ "$w x $h" = "$size x $size" ] || die "the ${size}px icon is $w x $h"
    awk -v c="$corner" -v m="$centre" 'BEGIN { exit !(c < 0.1 && m > 0.9) }' ||
        die "the ${size}px icon is not a round picture on a clear ground (alpha $corner, $centre)"
done
manual_ok() { # manual_ok PAGE WORDS : the page renders without a warning and says WORDS
    zcat "$root/usr/share/man/man6/$1.6.gz" | groff -man -Tutf8 -P-cbou -ww 2>"$work/man-warnings.txt" |
        grep -q "$2" || die "the manual page $1 does not render"
    [ ! -s "$work/man-warnings.txt" ] || die "groff warns about $1: $(cat "$work/man-warnings.txt")"
}
manual_ok trolvan XDG_CONFIG_HOME
manual_ok trolvan "trolvan-mapcheck(6)"
manual_ok trolvan-mapcheck "EXIT STATUS"
manual_ok trolvan-mapcheck "trolvan(6)"
manual_ok trolvan-replay "EXIT STATUS"
manual_ok trolvan "trolvan-replay(6)"
note "desktop entry, icons and manual page checked"

echo "== installed game"
config="$work/home/.config"
chmod -R a-w "$root/usr"
# The shipped villages from below /usr, a painted one from the player's data folder.
data="$work/home/.local/share"
mkdir -p "$data/trolvan-races/villages" "$work/maps"
"$E2E_ROOT/build/linux/test-tools/make_maps" "$work/maps" || die "no test maps"
cp "$work/maps/six.bmp" "$data/trolvan-races/villages/Painted six.bmp"
cp "$work/maps/noise.bmp" "$data/trolvan-races/villages/"
villages=$(cd / && HOME="$work/home" XDG_DATA_HOME="$data" "$root/usr/games/trolvan" --list-villages)
printf '%s\n' "$villages" >"$work/installed-list-villages.txt"
[ "$villages" = "Lowland corners 14 lap 3168 ok
Riverside corners 14 lap 4704 ok
Market corners 26 lap 2880 ok
Painted six corners 6 lap 2640 ok
noise broken: not a BMP picture: its header is not a bitmap's" ] ||
    die "installed: --list-villages says: $villages"
note "installed: the three villages and the player's two listed"
(cd / && HOME="$work/home" XDG_CONFIG_HOME="$config" exec setsid "$root/usr/games/trolvan" \
    >"$work/installed-stdout.log" 2>&1) &
GAME_PID=$!
launcher=$(wait_window "$TITLE" 60) || die "installed: no launcher window"
settled_shot "$launcher" "$work/installed-launcher.png" 20
[ "$(colours "$work/installed-launcher.png")" -gt 50 ] || die "installed: the launcher shows no picture"
note "launcher $(window_size "$launcher") shows its picture: $(colours "$work/installed-launcher.png") colours"

# Focus starts on "Windowed": Space checks it (the built-in value is fullscreen), Enter is OK.
menu "$launcher" f o
dialog=$(wait_window "Options" 10) || die "installed: File > Options opened no dialog"
keys "$dialog" space Return
wait_gone "$dialog" 10 || die "installed: Enter did not close the dialog"
saved="$config/trolvan-races/options.opt"
for _ in $(seq 50); do [ -f "$saved" ] && break; sleep 0.1; done
[ "$(file_hex "$saved")" = "$(le32 640 1 0 0 0 0)" ] || die "installed: the save holds '$(file_hex "$saved" 2>/dev/null)'"
[ -z "$(find "$root" -name 'options.opt*')" ] || die "installed: options were written below the installed tree"
note "the Options dialog saved $saved, nothing below /usr"
race_from_launcher installed "$launcher"
cp "$work/installed-race-b.png" "$work/installed-race.png"
build=installed quit_with "$GAMEWIN" q "Q"

# A configuration folder that cannot be made (a file stands in its way): the save says so.
blocker="$work/config-is-a-file"
echo x >"$blocker"
(cd / && HOME="$work/home" XDG_CONFIG_HOME="$blocker" exec setsid "$root/usr/games/trolvan" \
    >"$work/installed-blocked.log" 2>&1) &
GAME_PID=$!
launcher=$(wait_window "$TITLE" 60) || die "installed, blocked: no launcher window"
menu "$launcher" f o
dialog=$(wait_window "Options" 10) || die "installed, blocked: File > Options opened no dialog"
keys "$dialog" Return
box=$(wait_window "Tarnwick Software" 10) || die "installed, blocked: the failed save showed no message"
shot "$box" "$work/installed-save-error.png"
keys "$box" Return
wait_gone "$box" 10 || die "installed, blocked: OK did not close the message"
[ -z "$(find "$root" -name 'options.opt*')" ] || die "installed, blocked: options were written below the installed tree"
note "a configuration folder that cannot be made: the error message, nothing written"
menu "$launcher" f x
wait_exit 20
[ "$EXIT_CODE" = 0 ] || die "installed, blocked: File > Exit ended with $EXIT_CODE"
chmod -R u+w "$root"

echo "== Windows zip"
unzip -Z1 "$zip" | sort >"$work/zip-files.txt"
top="trolvan-races-$version-windows"
{
    echo "$top/"
    echo "$top/README.txt"
    echo "$top/media/"
    sed "s|^villages\$|villages/|; s|^|$top/media/|" "$work/media-built.txt"
    echo "$top/trolvan.exe"
    echo "$top/trolvan-mapcheck.exe"
    echo "$top/trolvan-replay.exe"
} | sort >"$work/zip-expected.txt"
# Some zips list the top folder, some do not.
diff <(grep -vxF "$top/" "$work/zip-expected.txt") <(grep -vxF "$top/" "$work/zip-files.txt") >&2 ||
    die "the zip's contents are not the game, its media and README.txt"
unzip -p "$zip" "$top/README.txt" | grep -q $'options.opt.*\r$' || die "README.txt lacks the settings or Windows line ends"
games="$work/Program Files (x86)/My Games"
mkdir -p "$games"
unzip -q "$zip" -d "$games"
dir="$games/$top"
le32_file "$dir/media/options.opt" 640 1 1 0 0 1
build=windows
start_launcher windows "$dir" 60 || die "zip: no launcher window"
launcher=$LAUNCHER
race_from_launcher zip "$launcher"
quit_with "$GAMEWIN" q "Q"
echo "package end-to-end: ok"
