#!/usr/bin/env bash
# Installs what is needed, builds and runs the whole test suite: the normal
# build, the AddressSanitizer + UndefinedBehaviorSanitizer build, and a short
# run of the fuzz targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/install_deps.sh"

echo "== build and test"
# Tests and benchmarks named explicitly: run.sh configures the same folder without them.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUL_BUILD_TESTS=ON -DZUL_BUILD_BENCH=ON -DZUL_STRICT=ON
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure --no-tests=error

echo "== fuzz"
FUZZ_SECONDS="${FUZZ_SECONDS:-60}" FUZZ_BUILD_DIR="$root/build-fuzz" "$root/.ci/fuzz.sh"

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZUL_SANITIZE=ON -DZUL_BUILD_TESTS=ON -DZUL_BUILD_BENCH=OFF -DZUL_STRICT=ON
cmake --build "$root/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure --no-tests=error

