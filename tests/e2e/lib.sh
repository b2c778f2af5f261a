# Helpers for the end-to-end tests: the real executables in real windows under Xvfb (Linux)
# and Wine + Xvfb (Windows), driven with xdotool and photographed with ImageMagick.
# Source it; every function works for BUILD=linux or BUILD=windows.
set -uo pipefail
E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
E2E_OUT=${E2E_OUT:-$E2E_ROOT/build/e2e}
TITLE="Trolvan Races"

# What the libraries write on their own (Mesa's shader cache, fontconfig's cache, the cookie
# of Wine's PulseAudio driver) goes to a home of the tests' own, never to the user's.
TEST_HOME=${TEST_HOME:-$E2E_ROOT/build/test-home}
mkdir -p "$TEST_HOME"
export HOME=$TEST_HOME XDG_CACHE_HOME=$TEST_HOME/.cache XDG_CONFIG_HOME=$TEST_HOME/.config \
    XDG_DATA_HOME=$TEST_HOME/.local/share

die() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "  $*"; }

# A helper program of these scripts, built by the native build (tests/e2e/CMakeLists.txt).
e2e_tool() { # e2e_tool NAME -> prints its path
    local tool="${LINUX_BUILD:-$E2E_ROOT/build/linux}/e2e-tools/$1"
    [ -x "$tool" ] || die "no $tool (build the native build first)"
    echo "$tool"
}

# Starts Xvfb on the first free display from 90 on and exports DISPLAY; XVFB_PID is the server
# this shell started, the only one stop_xvfb ends.
XVFB_PID=""
start_xvfb() { # start_xvfb LOG
    local n
    for n in $(seq 90 160); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$1" 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && return 0
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    die "Xvfb did not start on :$n (see $1)"
}
stop_xvfb() {
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
}

# A private copy of one build (executable and media) in which a test may write options.opt.
make_sandbox() { # make_sandbox BUILD NAME -> prints the folder
    local build=$1 name=$2
    local dir="$E2E_OUT/$name-$build"
    rm -rf "$dir"
    mkdir -p "$dir"
    if [ "$build" = linux ]; then
        cp "$E2E_ROOT/build/linux/trolvan" "$dir/"
        cp -r "$E2E_ROOT/build/linux/media" "$dir/"
    else
        cp "$E2E_ROOT/build/windows/trolvan.exe" "$dir/"
        cp -r "$E2E_ROOT/build/windows/media" "$dir/"
    fi
    echo "$dir"
}

GAME_PID=""
start_game() { # start_game BUILD SANDBOX [ARGS...]
    local build=$1 dir=$2
    shift 2
    # A session of its own, so that stopping it stops only what it started.
    if [ "$build" = linux ]; then
        (cd "$dir" && exec setsid ./trolvan "$@" >"$dir/stdout.log" 2>&1) &
    else
        (cd "$dir" && exec setsid bash "$E2E_ROOT/tests/e2e/wine-env.sh" wine trolvan.exe "$@" \
            >"$dir/stdout.log" 2>&1) &
    fi
    GAME_PID=$!
}

# Starts the game and waits for its launcher; sets GAME_PID and LAUNCHER (not to be called in
# a subshell). Wine now and then hangs while it starts a new session (seen in CI: no window
# for two minutes, wineboot still running, every later start stuck behind it): then what was
# running goes to the log, the session is ended and the game is started once more.
LAUNCHER=""
start_launcher() { # start_launcher BUILD SANDBOX SECONDS [ARGS...]
    local build=$1 dir=$2 limit=$3
    shift 3
    start_game "$build" "$dir" "$@"
    LAUNCHER=$(wait_window "$TITLE" "$limit") && return 0
    [ "$build" = windows ] || return 1
    echo "  no launcher after $limit s; Wine was running:" >&2
    pgrep -a wine >&2
    stop_game
    bash "$E2E_ROOT/tests/e2e/wine-env.sh" wineserver -k
    echo "  started once more" >&2
    start_game "$build" "$dir" "$@"
    LAUNCHER=$(wait_window "$TITLE" "$limit")
}

# Waits for the game to exit and sets EXIT_CODE ("timeout" after the limit, when it is
# killed, unless "running" is asked for). Not to be called in a subshell: only this shell can
# wait for its child.
EXIT_CODE=""
wait_exit() { # wait_exit SECONDS [running]
    local limit=$1
    for _ in $(seq $((limit * 10))); do
        if ! kill -0 "$GAME_PID" 2>/dev/null; then
            wait "$GAME_PID"
            EXIT_CODE=$?
            return
        fi
        sleep 0.1
    done
    [ "${2:-}" = running ] || kill -9 -- "-$GAME_PID" 2>/dev/null
    EXIT_CODE=timeout
}

expect_exit() { # expect_exit SECONDS WHAT : the game must end with exit code 0
    wait_exit "$1"
    [ "$EXIT_CODE" = 0 ] || die "$build: $2 ended with $EXIT_CODE"
}

# Quits the game with a key: it must end with exit code 0. A key that reaches a Wine window
# before Wine has taken in its focus is lost: after 10 s without an end it is typed once more.
quit_with() { # quit_with ID KEY WHAT
    keys "$1" "$2"
    wait_exit 10 running
    if [ "$EXIT_CODE" = timeout ]; then
        echo "  still running 10 s after $3: typing it again" >&2
        keys "$1" "$2"
        wait_exit 20
    fi
    if [ "$EXIT_CODE" != 0 ]; then
        echo "  windows then:" >&2
        xwininfo -root -children 2>/dev/null | grep -F '"' >&2
        pgrep -a wine >&2
    fi
    [ "$EXIT_CODE" = 0 ] || die "$build: $3 ended with $EXIT_CODE"
}

stop_game() {
    [ -n "$GAME_PID" ] && kill -9 -- "-$GAME_PID" 2>/dev/null
    GAME_PID=""
}

# Top-level windows with this exact title that are mapped; ids one per line.
mapped_windows() { # mapped_windows TITLE
    xwininfo -root -children 2>/dev/null | grep -F "\"$1\"" | awk '{print $1}' | while read -r id; do
        xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable" && echo "$id"
    done
}

# Waits for a mapped window of that title other than the excluded id; prints its id.
wait_window() { # wait_window TITLE SECONDS [EXCLUDE_ID]
    local title=$1 limit=$2 exclude=${3:-none}
    for _ in $(seq $((limit * 10))); do
        for id in $(mapped_windows "$title"); do
            [ "$id" != "$exclude" ] && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# Waits for a mapped window of that title and size ("WxH"); prints its id. The game window of a
# watched replay is told from the launcher the game makes (unshown) on its way by its size.
wait_sized_window() { # wait_sized_window TITLE SIZE SECONDS
    local title=$1 size=$2 limit=$3 id
    for _ in $(seq $((limit * 10))); do
        for id in $(mapped_windows "$title"); do
            [ "$(window_size "$id" 2>/dev/null)" = "$size" ] && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

wait_gone() { # wait_gone ID SECONDS
    for _ in $(seq $(($2 * 10))); do
        xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
        sleep 0.1
    done
    return 1
}

window_size() { # window_size ID -> "WxH"
    local info w h
    info=$(xwininfo -id "$1")
    w=$(echo "$info" | awk '/Width:/ {print $2}')
    h=$(echo "$info" | awk '/Height:/ {print $2}')
    echo "${w}x${h}"
}

# Gives the window the input focus and waits until the server says it has it (the keys typed
# after that reach it, in order, behind the focus event).
focus() { # focus ID
    local id=$1 want
    timeout 5 xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id" 2>/dev/null
    want=$(printf '%d' "$id")
    for _ in $(seq 50); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$want" ] && return 0
        sleep 0.1
    done
    die "window $id did not take the input focus"
}

keys() { # keys ID KEY... : focus the window and type the keys
    local id=$1
    shift
    focus "$id"
    xdotool key --delay 80 "$@"
}

viewable_windows() { # every mapped top-level window, ids one per line
    xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ {print $1}' | while read -r id; do
        xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && echo "$id"
    done
}

menu() { # menu ID POPUP-KEY ITEM-KEY : opens a menu with Alt and picks an item by mnemonic
    local before id
    before=$(viewable_windows)
    keys "$1" "alt+$2"
    # The popup is a top-level window of its own (GTK's and Wine's alike): the item's key
    # goes to it once it shows.
    for _ in $(seq 100); do
        for id in $(viewable_windows); do
            grep -qxF "$id" <<<"$before" || {
                xdotool key "$3"
                return 0
            }
        done
        sleep 0.1
    done
    die "Alt+$2 opened no menu in window $1"
}

# A window whose program hangs with the server grabbed would hold import for ever: it has a
# limit (a picture takes about a quarter of a second).
shot() { # shot ID FILE
    timeout -k 5 30 import -window "$1" "$2" 2>/dev/null || die "could not photograph window $1"
}

# How many pixels differ between two pictures of one size, by more than FUZZ (a percentage)
# if given. Dies when compare cannot tell (a missing file, another size): its complaint is
# never taken for a count.
pixels_differing() { # pixels_differing A B [FUZZ]
    local out rc
    out=$(compare ${3:+-fuzz "$3"} -metric AE "$1" "$2" null: 2>&1)
    rc=$?
    out=${out%% *}
    [ "$rc" -le 1 ] && [[ $out =~ ^[0-9.]+(e[+]?[0-9]+)?$ ]] ||
        die "cannot compare $1 with $2: $(compare -metric AE "$1" "$2" null: 2>&1 | head -1)"
    printf '%.0f\n' "$out"
}

# A picture of a window once it has settled: two pictures taken in a row are the same. For
# dialogs and the launcher, which change only while they are being painted.
settled_shot() { # settled_shot ID FILE SECONDS
    local id=$1 file=$2 previous="$2.previous.png" d
    shot "$id" "$previous"
    for _ in $(seq $(($3 * 4))); do
        shot "$id" "$file"
        d=$(pixels_differing "$previous" "$file") || exit 1
        [ "$d" = 0 ] && { rm -f "$previous"; return 0; }
        mv "$file" "$previous"
    done
    die "window $id never settled in $3 s"
}

# Waits until the race in the game window runs: the HUD panel (the window's lower-left
# 160 x 30 pixels) shows the gauge's cyan frame in place of the countdown's lamps.
wait_racing() { # wait_racing ID SECONDS
    local id=$1 size h file="$E2E_OUT/racing-probe-$$.png" rgb
    size=$(window_size "$id")
    h=${size#*x}
    for _ in $(seq $(($2 * 4))); do
        if timeout -k 5 30 import -window "$id" "$file" 2>/dev/null; then
            rgb=$(convert "$file" -format "%[fx:int(255*p{1,$((h - 4))}.r)] %[fx:int(255*p{1,$((h - 4))}.g)] %[fx:int(255*p{1,$((h - 4))}.b)]" info:)
            if awk -v c="$rgb" 'BEGIN { split(c, v, " "); exit !(v[1] < 40 && v[2] > 215 && v[3] > 215) }'; then
                rm -f "$file"
                return 0
            fi
        fi
        sleep 0.1
    done
    rm -f "$file"
    die "$build: the race did not start within $2 s (no gauge on the HUD)"
}

# Mean brightness (0..1) of a picture, and how many distinct colours it has.
brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }
colours() { convert "$1" -format '%k' info:; }

# The fullscreen-fallback question must show (the tests' X server has no 640 x 480 mode, see
# start_xvfb): answers it with Yes, its default button, and waits for it to go.
answer_fallback() { # answer_fallback SECONDS
    local box
    box=$(wait_window "Vexo GL" "$1") || die "$build: no fallback question for the missing fullscreen mode"
    note "fallback question shown: answering Yes"
    keys "$box" Return
    wait_gone "$box" 10 || die "$build: Return did not answer the fallback question"
}

# Types a key into a window, then a window of the game's title other than that one must map;
# prints its id. A key typed while a Wine window is still settling in is lost: after 10 s
# without the new window (it shows well before), the key is typed once more.
key_to_next_window() { # key_to_next_window ID KEY SECONDS
    local id
    keys "$1" "$2"
    id=$(wait_window "$TITLE" 10 "$1") && { echo "$id"; return 0; }
    if xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; then
        echo "  no new window 10 s after $2: typing it again" >&2
        keys "$1" "$2"
    fi
    wait_window "$TITLE" "$3" "$1"
}

# Start from the launcher: Return, then the game window.
start_from_launcher() { # start_from_launcher LAUNCHER SECONDS
    key_to_next_window "$1" Return "$2"
}

builds() { echo "${E2E_BUILDS:-linux windows}"; }

# Waits until the file holds exactly these bytes (given as hex); false after the limit.
wait_file_hex() { # wait_file_hex FILE HEX SECONDS
    for _ in $(seq $(($3 * 10))); do
        [ "$(file_hex "$1" 2>/dev/null)" = "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# Waits until the file holds this whole line (a settings file written as a dialog closes);
# false after the limit.
wait_file_line() { # wait_file_line FILE LINE SECONDS
    for _ in $(seq $(($3 * 10))); do
        grep -qxF "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# options.opt holds six little-endian 32-bit integers.
le32() { # le32 N... -> their bytes as a hex string
    local out="" v
    for v in "$@"; do
        out+=$(printf '%02x%02x%02x%02x' $((v & 255)) $(((v >> 8) & 255)) \
            $(((v >> 16) & 255)) $(((v >> 24) & 255)))
    done
    echo "$out"
}
le32_file() { # le32_file FILE N... : writes them
    local file=$1
    shift
    printf "$(le32 "$@" | sed 's/../\\x&/g')" >"$file"
}
file_hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }
