#!/usr/bin/env bash
# The fuzz targets: built with clang, ASan + UBSan and libFuzzer in build/fuzz, then each run
# for FUZZ_SECONDS on its corpus.
#
#   bash tests/fuzz/run.sh --build        configures and builds build/fuzz
#   bash tests/fuzz/run.sh [fuzz_NAME...] runs the named targets (none named: every one)
#
# tests/fuzz/corpus/NAME holds the seeds and every input that once found a fault; the fuzzer
# only reads it. What it finds goes to build/fuzz/work-NAME, the input of a crash, a leak or a
# timeout to build/fuzz/artifacts/NAME/, and it runs in that folder, so that nothing it writes
# lands in the repository.
set -uo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
FUZZ_SECONDS=${FUZZ_SECONDS:-30}
JOBS=${JOBS:-$(nproc)}
BUILD=$ROOT/build/fuzz

if [ "${1:-}" = --build ]; then
    cmake -S . -B "$BUILD" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROLVAN_FUZZ=ON -DTROLVAN_SANITIZE=address,undefined \
        -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null && cmake --build "$BUILD" -j "$JOBS"
    exit
fi

targets=("$@")
if [ ${#targets[@]} = 0 ]; then
    for target in "$BUILD"/fuzz/fuzz_*; do
        [ -x "$target" ] && targets+=("$(basename "$target")")
    done
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $BUILD/fuzz: run $0 --build first"; exit 1; }

failed=()
for name in "${targets[@]}"; do
    reader=${name#fuzz_}
    target=$BUILD/fuzz/$name
    corpus=$ROOT/tests/fuzz/corpus/$reader
    work=$BUILD/work-$reader
    artifacts=$BUILD/artifacts/$reader
    [ -x "$target" ] || { echo "$name: no $target"; failed+=("$name"); continue; }
    [ -d "$corpus" ] || { echo "$name: no corpus $corpus"; failed+=("$name"); continue; }
    mkdir -p "$work" "$artifacts"
    echo "$name: $FUZZ_SECONDS s on $corpus"
    if ! (cd "$artifacts" && "$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 \
        -artifact_prefix="$artifacts/" "$work" "$corpus"); then
        echo "$name: FAILED; the input is in $artifacts/"
        failed+=("$name")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]}"
    exit 1
fi
