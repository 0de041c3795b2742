#!/usr/bin/env bash
# Installs what is needed, checks the format, then builds and runs the whole
# test suite once, under AddressSanitizer + UndefinedBehaviorSanitizer with
# warnings as errors and the includes checked against the module layering
# (preset "asan"), fuzzes each fuzz target for a short while, and runs the
# vehicle-service adapter and REST tests, whose threads meet the most, under
# ThreadSanitizer (preset "tsan", those test programs only).
# One sanitizer build instead of a plain one and a sanitizer one keeps CI on
# two cores well within its time; the plain build is preset "test".
# JOBS sets the number of parallel build and test jobs (default: all cores);
# FUZZ_SECONDS the time per fuzz target (default 20).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs="${JOBS:-$(nproc)}"
scripts/install_deps.sh
# The sanitizer builds take a few GiB; say what there is, for a build that
# runs out of it.
df -h . | tail -n 1

echo "== format"
git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format-14 --dry-run -Werror

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

echo "== fuzz"
JOBS="$jobs" FUZZ_SECONDS="${FUZZ_SECONDS:-20}" scripts/fuzz.sh

echo "== vehicle-service adapter, diagnostics, SOME/IP transport, state socket, vehicle peer and REST tests, and the process with its descriptors used up, with ThreadSanitizer"
cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
for program in adapter_someip_test adapter_diag_test com_someip_test ara_stm_test vehicle_peer_test \
  ara_per_test adapter_persistency_test naro_test adapter_naro_test adapter_naro_cme_test adapter_naro_scs_test adapter_app_test; do
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "build-tsan/$program"
done
# The process with its descriptors used up (UBSan misreports without one).
TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan/process_suppressions.txt" \
  tests/integration/descriptors_test.sh \
  build-tsan/ZUL__OBRA1_Sys_Rudureve_01 build-tsan/zul_vehicle_peer build-tsan/zul_state_request \
  src/Adapter/someip/someip_deployment.json
