#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), then runs each for FUZZ_SECONDS (default 60)
# from its seed corpus in tests/fuzz/corpus/<target>/, JOBS targets at once
# (default: all cores). Fails on any finding; the crashing input is left in
# build-fuzz/fuzz-artifacts/, each target's output in build-fuzz/fuzz-logs/.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-fuzz"
SECONDS_PER_TARGET=${FUZZ_SECONDS:-60}
JOBS=${JOBS:-$(nproc)}
# Every target tests/fuzz/CMakeLists.txt makes: one per *_fuzz.cpp.
TARGETS=$(cd "$ROOT/tests/fuzz" && for file in *_fuzz.cpp; do echo "${file%.cpp}"; done)

cd "$ROOT"
cmake --preset fuzz
# shellcheck disable=SC2086
cmake --build --preset fuzz -j "$JOBS" --target $TARGETS

# fuzz TARGET: runs TARGET, then prints its final statistics (all its output
# when it found a fault) and returns its exit status.
fuzz() {
    local target=$1 status=0
    local seeds="$ROOT/tests/fuzz/corpus/${target%_fuzz}" log="$BUILD/fuzz-logs/$1.log"
    local work
    work=$(mktemp -d) # new inputs go here, the committed seeds stay as they are
    "$BUILD/tests/fuzz/$target" -max_total_time="$SECONDS_PER_TARGET" -max_len=70000 -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=64 -artifact_prefix="$BUILD/fuzz-artifacts/$target-" -print_final_stats=1 "$work" "$seeds" \
        >"$log" 2>&1 || status=$?
    rm -rf "$work"
    if [ "$status" -ne 0 ]; then
        cat "$log"
        echo "$target found a fault (exit $status); see $BUILD/fuzz-artifacts/" >&2
    else
        echo "$target: $(grep -h -E '^stat::(number_of_executed_units|new_units_added)' "$log" | tr -s ' ' | tr '\n' ' ')"
    fi
    return "$status"
}

mkdir -p "$BUILD/fuzz-artifacts" "$BUILD/fuzz-logs"
echo "fuzzing each target for ${SECONDS_PER_TARGET} s, $JOBS at once"
running=0
status=0
for target in $TARGETS; do
    fuzz "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then
        wait -n || status=$?
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || status=$?
    running=$((running - 1))
done
exit "$status"
