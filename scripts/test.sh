#!/usr/bin/env bash
# Installs what is needed, then runs each stage of CI in turn (the stages and
# what each runs: docs/development.md, "Tests"): the format check; one build of
# the application, the tests and the benchmarks under AddressSanitizer +
# UndefinedBehaviorSanitizer with warnings as errors and the includes checked
# against the module layering (preset "asan"), and the whole test suite in it;
# each fuzz target for a short while; and the test programs of the modules
# marked TSAN in CMakeLists.txt, whose threads meet, and the process with its
# descriptors used up, under ThreadSanitizer (preset "tsan").
# One sanitizer build instead of a plain one and a sanitizer one keeps CI on
# two cores well within its time; the plain build is preset "test". Each stage
# ends with the seconds it took; docs/development.md gives them for two cores.
# JOBS sets the number of parallel build and test jobs (default: all cores);
# FUZZ_SECONDS the time per fuzz target (default 20).
set -euo pipefail
# As CI runs: a test skipped for a reason docs/development.md does not list
# fails (see "Skips CI allows" there).
export CI="${CI:-true}"
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs="${JOBS:-$(nproc)}"
scripts/install_deps.sh
# The sanitizer builds take a few GiB; say what there is, for a build that
# runs out of it.
df -h . | tail -n 1

# stage NAME: ends the stage before with the seconds it took, then starts NAME
# (none after the last).
stage_name=""
stage() {
  if [ -n "$stage_name" ]; then echo "== $stage_name: $((SECONDS - stage_start)) s"; fi
  stage_name="$1"
  stage_start=$SECONDS
  if [ -n "$stage_name" ]; then echo "== $stage_name"; fi
}

stage format
python3 cmake/check_format.py "$root" clang-format-14

stage "asan build (AddressSanitizer and UndefinedBehaviorSanitizer)"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
stage "asan tests"
ctest --preset asan -j "$jobs"

stage fuzz
JOBS="$jobs" FUZZ_SECONDS="${FUZZ_SECONDS:-20}" scripts/fuzz.sh

stage "tsan build (ThreadSanitizer)"
cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
stage "tsan tests"
ctest --preset tsan -j "$jobs"
# The process with its descriptors used up (UBSan misreports without one).
TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan/process_suppressions.txt" \
  tests/integration/descriptors_test.sh \
  build-tsan/ZUL__OBRA1_Sys_Rudureve_01 build-tsan/zul_vehicle_peer build-tsan/zul_state_request \
  src/Adapter/someip/someip_deployment.json
stage ""
echo "== total: $SECONDS s"
