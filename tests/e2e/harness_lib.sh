# Helpers for the tests that drive the race harness: a sandbox copy of one build's harness and
# media, and running it there natively or under Wine. Source it after lib.sh.
#   LINUX_BUILD / WINDOWS_BUILD: the build folders (default build/linux and build/windows).
LINUX_BUILD=${LINUX_BUILD:-$E2E_ROOT/build/linux}
WINDOWS_BUILD=${WINDOWS_BUILD:-$E2E_ROOT/build/windows}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

harness_exe() { # harness_exe BUILD -> file name of the harness in a sandbox
    [ "$1" = linux ] && echo trolvan_harness || echo trolvan_harness.exe
}

build_dir() { # build_dir BUILD
    [ "$1" = linux ] && echo "$LINUX_BUILD" || echo "$WINDOWS_BUILD"
}

# A private copy of one executable of a build and the build's media, in which a test may
# damage or write files.
copy_of_build() { # copy_of_build BUILD NAME EXE WHAT -> prints the folder
    local build=$1 dir="$E2E_OUT/$2-$1" src
    src=$(build_dir "$build")
    [ -f "$src/$3" ] || die "$build: no $4 at $src/$3 (build it first)"
    rm -rf "$dir"
    mkdir -p "$dir"
    cp "$src/$3" "$dir/"
    cp -r "$src/media" "$dir/"
    echo "$dir"
}

harness_sandbox() { # harness_sandbox BUILD NAME -> prints the folder
    copy_of_build "$1" "$2" "$(harness_exe "$1")" harness
}

# Runs the harness inside its sandbox with a time limit; the result files it writes are
# relative to the sandbox. Prints nothing; returns the harness's exit code (124 on timeout).
run_harness() { # run_harness BUILD DIR LIMIT-SECONDS ARGS...
    local build=$1 dir=$2 limit=$3
    shift 3
    if [ "$build" = linux ]; then
        (cd "$dir" && timeout -k 5 "$limit" ./trolvan_harness "$@") >>"$dir/harness.log" 2>&1
    else
        (cd "$dir" && timeout -k 5 "$limit" bash "$E2E_ROOT/tests/e2e/wine-env.sh" \
            wine trolvan_harness.exe "$@") >>"$dir/harness.log" 2>&1
    fi
}

# The value after a key on the first line that starts with the tag: field FILE TAG KEY
field() {
    tr -d '\r' <"$1" | awk -v tag="$2" -v key="$3" \
        '$1 == tag { for (i = 1; i < NF; i++) if ($i == key) { print $(i + 1); exit } }'
}

game_sandbox() { # game_sandbox BUILD NAME -> prints the folder: the real executable
    local exe=trolvan
    [ "$1" = windows ] && exe=trolvan.exe
    copy_of_build "$1" "$2" "$exe" game
}

# Only the game a test started is ever stopped, by its process id.
GAME_PID=""
end_game() {
    [ -n "$GAME_PID" ] && kill -9 "$GAME_PID" 2>/dev/null
    GAME_PID=""
}

# The real executable: launcher, Enter, the race window for SECONDS, Q. Prints "raced" when
# it then ended with exit code 0, otherwise FAIL:<what>.
real_game_race() { # real_game_race BUILD DIR SECONDS
    local build=$1 d=$2 seconds=$3 launcher gamewin rc=timeout
    start_launcher "$build" "$d" 60 || { end_game; echo "FAIL:no-launcher"; return; }
    launcher=$LAUNCHER
    gamewin=$(start_from_launcher "$launcher" 30) || { end_game; echo "FAIL:no-game-window"; return; }
    sleep "$seconds"
    keys "$gamewin" q
    for i in $(seq 200); do
        # A key typed while another window took the focus is lost: type it once more.
        [ "$i" = 100 ] && keys "$gamewin" q 2>/dev/null
        if ! kill -0 "$GAME_PID" 2>/dev/null; then
            wait "$GAME_PID"
            rc=$?
            break
        fi
        sleep 0.1
    done
    end_game
    [ "$rc" = 0 ] && echo "raced" || echo "FAIL:exit-$rc"
}

# The race record: tests/e2e/race_record/NAME.txt holds the harness's race lines as the game
# races now, for a few seeds and drivers, and every build must race them exactly. The first
# line of a record names the kinds of line it holds ("# lines: seed race finish end"); only
# the result's lines of those kinds are compared, so other lines may come and go. A change
# meant to change the races rewrites the records in the same commit and says so:
#   RECORD=1 bash tests/e2e/test_whole_race.sh   (likewise test_soak.sh and test_mapcheck.sh)
# With RECORD=1 the first build run writes each record and the other builds are compared
# with it, so the builds must still agree. RECORD_KINDS chooses the kinds a new record holds.
RACE_RECORDS=${RACE_RECORDS:-$E2E_ROOT/tests/e2e/race_record}
declare -A RECORDED_NOW=()

record_lines() { # record_lines FILE KINDS -> the lines of those kinds, in order, without CRs
    tr -d '\r' <"$1" | awk -v kinds="$2" '
        BEGIN { n = split(kinds, k, " "); for (i = 1; i <= n; i++) want[k[i]] = 1 }
        ($1 in want)'
}

# check_record NAME WHAT FILE [--prefix]: FILE's lines of the kinds the record names equal
# the record's; with --prefix they may be its first lines only (a shorter run of the same
# races), but never none.
check_record() {
    local name=$1 what=$2 file=$3 mode=${4:-} record="$RACE_RECORDS/$1.txt" kinds got want
    [ -s "$file" ] || die "$what: no result in $file to compare with the record $name"
    if [ "${RECORD:-}" = 1 ] && [ -z "${RECORDED_NOW[$name]:-}" ]; then
        kinds=${RECORD_KINDS:-seed race finish end}
        mkdir -p "$RACE_RECORDS"
        {
            echo "# lines: $kinds"
            echo "# written by RECORD=1 bash tests/e2e/$(basename "$0") from $what"
            record_lines "$file" "$kinds"
        } >"$record"
        RECORDED_NOW[$name]=1
        note "$what: wrote the race record $name ($(grep -vc '^#' "$record") lines)"
        return 0
    fi
    [ -f "$record" ] || die "$what: no race record $record (RECORD=1 writes it)"
    kinds=$(sed -n '1s/^# lines: //p' "$record")
    [ -n "$kinds" ] || die "the race record $name names no kinds of line"
    got=$(record_lines "$file" "$kinds")
    want=$(grep -v '^#' "$record")
    [ -n "$got" ] || die "$what: no $kinds lines in $file"
    if [ "$mode" = --prefix ]; then
        want=$(head -n "$(wc -l <<<"$got")" <<<"$want")
    fi
    if [ "$got" != "$want" ]; then
        echo "$what races otherwise than the record $name (< record, > this run):" >&2
        diff <(echo "$want") <(echo "$got") | head -n 24 >&2
        die "$what: the races changed; if that is meant, RECORD=1 bash tests/e2e/$(basename "$0") rewrites the record, to be committed with the change"
    fi
}
