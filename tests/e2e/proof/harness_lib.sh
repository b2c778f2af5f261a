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

# A private copy of the harness and the media: tests may damage files there.
harness_sandbox() { # harness_sandbox BUILD NAME -> prints the folder
    local build=$1 dir="$E2E_OUT/$2-$1" src exe
    src=$(build_dir "$build")
    exe=$(harness_exe "$build")
    [ -f "$src/$exe" ] || die "$build: no harness at $src/$exe (build it first)"
    rm -rf "$dir"
    mkdir -p "$dir"
    cp "$src/$exe" "$dir/"
    cp -r "$src/media" "$dir/"
    echo "$dir"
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
