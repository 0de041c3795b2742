#!/bin/sh
# Builds the libFuzzer targets (preset "fuzz": clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), then runs each for FUZZ_SECONDS (default 60)
# from its seed corpus in tests/fuzz/corpus/<target>/. Fails on any finding;
# the crashing input is left in build-fuzz/fuzz-artifacts/. JOBS sets the
# number of parallel build jobs (default: all cores).
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-fuzz"
SECONDS_PER_TARGET=${FUZZ_SECONDS:-60}
TARGETS="model_deserialize_fuzz json_deserialize_fuzz statistic_import_fuzz com_field_value_fuzz naro_request_fuzz
  someip_datagram_fuzz someip_sd_state_fuzz"

cd "$ROOT"
cmake --preset fuzz
# shellcheck disable=SC2086
cmake --build --preset fuzz -j "${JOBS:-$(nproc)}" --target $TARGETS

mkdir -p "$BUILD/fuzz-artifacts"
for target in $TARGETS; do
    seeds="$ROOT/tests/fuzz/corpus/${target%_fuzz}"
    work=$(mktemp -d)  # new inputs go here, the committed seeds stay as they are
    echo "fuzzing $target for ${SECONDS_PER_TARGET} s"
    status=0
    "$BUILD/tests/fuzz/$target" -max_total_time="$SECONDS_PER_TARGET" -max_len=70000 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=64 \
        -artifact_prefix="$BUILD/fuzz-artifacts/$target-" -print_final_stats=1 "$work" "$seeds" || status=$?
    rm -rf "$work"
    if [ "$status" -ne 0 ]; then
        echo "$target found a fault (exit $status); see $BUILD/fuzz-artifacts/" >&2
        exit "$status"
    fi
done
