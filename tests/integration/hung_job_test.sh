#!/usr/bin/env bash
# A queue job that never returns: the watchdog asks for the orderly stop, a
# state request waiting behind the job gets its error answer, and the process
# ends with status 0 within about 7 s of the job's start.
set -u
app="$1"
tool="$2"
# shellcheck source=tests/integration/common.sh
. "$(dirname "$0")/common.sh"
scratch_environment
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

"$app" -m console -l debug >"$tmp/out.txt" 2>&1 &
pid=$!
for _ in $(seq 1 200); do
  grep -q "stuck job posted" "$tmp/out.txt" && [ -S "$ZUL_STM_SOCKET" ] && break
  sleep 0.1
done
start=$(now_ms)
answer=$("$tool" -w 20 kPrepSD 2>&1)
check "prepare-shutdown behind the stuck job is refused (got '$answer')" '[ "$answer" = kGeneralError ]'
while kill -0 "$pid" 2>/dev/null; do
  sleep 0.1
  [ $(( $(now_ms) - start )) -gt 9000 ] && break
done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: still running 9 s after the job got stuck"
  kill -9 "$pid"
  fail=1
else
  wait "$pid"
  status=$?
  elapsed=$(( $(now_ms) - start ))
  check "exited with 0 (got $status)" '[ "$status" -eq 0 ]'
  check "exited within about 7 s (took $elapsed ms)" '[ "$elapsed" -lt 7500 ]'
fi
check "stop logged" 'grep -q " exiting\.$" "$tmp/out.txt"'
[ "$fail" -eq 0 ] && echo "a stuck job ends the process in order"
exit "$fail"
