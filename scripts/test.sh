#!/usr/bin/env bash
# Installs what is needed, checks the format, builds and runs the whole test
# suite: preset "test" (warnings as errors, includes checked against the
# module layering), a short run of the fuzz targets, then preset "asan"
# (AddressSanitizer + UndefinedBehaviorSanitizer).
# JOBS sets the number of parallel build and test jobs (default: all cores);
# FUZZ_SECONDS the time per fuzz target (default 60).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs="${JOBS:-$(nproc)}"
scripts/install_deps.sh

echo "== format"
git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format-14 --dry-run -Werror

echo "== build and test"
cmake --preset test
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs"

echo "== fuzz"
JOBS="$jobs" scripts/fuzz.sh

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
