#!/usr/bin/env bash
# As a user would: start with a storage folder, ask for prepare-shutdown with
# the tool, stop with SIGTERM, restart: the stored charging model is imported.
set -u
app="$1"
tool="$2"
# shellcheck source=tests/integration/common.sh
. "$(dirname "$0")/common.sh"
scratch_environment

# Starts the process and waits until its state socket answers.
start() {
  "$app" -m console -l debug >"$1" 2>&1 &
  pid=$!
  for _ in $(seq 1 50); do
    [ -S "$ZUL_STM_SOCKET" ] && grep -q "FindNextChargingTimer" "$1" && return
    sleep 0.1
  done
  echo "FAIL: process did not come up"; fail=1
}

stop() {
  kill -TERM "$pid"
  wait "$pid"
  local status=$?
  check "stops with 0 on SIGTERM (got $status)" '[ "$status" -eq 0 ]'
  [ "$status" -eq 0 ] || tail -n 40 "$1"
}

start "$tmp/first.txt"
check "state socket is private to the user" '[ "$(stat -c %a "$ZUL_STM_SOCKET")" = 600 ]'
answer=$("$tool" kOn); status=$?
check "kOn answered kSuccess (got '$answer', $status)" '[ "$answer" = kSuccess ] && [ "$status" -eq 0 ]'
check "the first request changes from the running state" \
  'grep -q "Change of state requested from: kRunning to: kOn$" "$tmp/first.txt"'
answer=$("$tool" kOff); status=$?
check "kOff answered kGeneralError (got '$answer', $status)" '[ "$answer" = kGeneralError ] && [ "$status" -eq 1 ]'
answer=$("$tool" kPrepSD); status=$?
check "kPrepSD answered kSuccess (got '$answer', $status)" '[ "$answer" = kSuccess ] && [ "$status" -eq 0 ]'
check "confirmation logged" 'grep -q "Called SyncToStorage() with success\.$" "$tmp/first.txt"'
stop "$tmp/first.txt"

model="$ZUL_KVS_ROOT/ZUL_Key_Value_Port/dataset_ChargingManagementExtended"
check "charging model stored as a file" '[ -s "$model" ]'
check "stored record starts with version 1 and ends with its hash trailer" \
  '[ "$(head -c 1 "$model" | od -An -tu1 | tr -d " ")" = 1 ] && tail -c 16 "$model" | grep -qE "^[0-9a-f]{16}$"'
check "socket removed at exit" '[ ! -e "$ZUL_STM_SOCKET" ]'

start "$tmp/second.txt"
check "restart imports the stored model" \
  'grep -q "<Init> #### m_cme_model->ImportResources status:1$" "$tmp/second.txt"'
stop "$tmp/second.txt"

"$tool" kOn >/dev/null 2>"$tmp/tool_err.txt"; status=$?
check "tool without a process: status 2 and a reason" '[ "$status" -eq 2 ] && grep -q "cannot reach" "$tmp/tool_err.txt"'
"$tool" >/dev/null 2>&1; status=$?
check "tool without a state: status 2" '[ "$status" -eq 2 ]'
for wait in 0 3601 abc; do
  "$tool" -w "$wait" kOn >/dev/null 2>"$tmp/tool_err.txt"; status=$?
  check "tool -w $wait: status 2 and one line with its name ($(cat "$tmp/tool_err.txt"))" \
    '[ "$status" -eq 2 ] && [ "$(cat "$tmp/tool_err.txt")" = "$tool: -w $wait: wait must be 1 to 3600 seconds" ]'
done

[ "$fail" -eq 0 ] && echo "state requests and the stored model survive a restart"
exit "$fail"
