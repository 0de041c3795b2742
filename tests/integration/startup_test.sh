#!/usr/bin/env bash
# Start-up as a new user meets it: the state socket's folder is made where it
# is missing, the default socket included; every expected refusal is one error
# line with the path and the setting that changes it, and exit status 1; silent
# connections on the state socket never keep prepare-shutdown out.
set -u
app="$1"
tool="$2"
# shellcheck source=tests/integration/common.sh
. "$(dirname "$0")/common.sh"
scratch_environment missing/parents/state_request.sock

# --- A socket folder whose parents do not exist yet is made, private.
start_app "$tmp/first.txt"
for folder in "$tmp/missing" "$tmp/missing/parents"; do
  check "$folder made with mode 0700" '[ "$(stat -c %a "$folder")" = 700 ]'
done
# Until the model is seeded, kPrepSD is answered kGeneralError.
for _ in $(seq 1 100); do
  answer=$("$tool" kPrepSD); status=$?
  [ "$status" -eq 0 ] && break
  sleep 0.1
done
check "kPrepSD answered kSuccess (got '$answer', $status)" '[ "$answer" = kSuccess ] && [ "$status" -eq 0 ]'

# --- 32 connections that never send anything, held open: the tool still gets
# its answer, since the connection idle longest makes room.
python3 - "$ZUL_STM_SOCKET" "$tmp/held" <<'EOF' &
import signal, socket, sys
held = []
for _ in range(32):
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.connect(sys.argv[1])
    held.append(connection)
open(sys.argv[2], "w").close()
signal.pause()
EOF
holder=$!
for _ in $(seq 1 100); do [ -e "$tmp/held" ] && break; sleep 0.05; done
check "32 silent connections held" '[ -e "$tmp/held" ]'
answer=$("$tool" -w 10 kPrepSD); status=$?
check "kPrepSD beside 32 silent connections answered kSuccess (got '$answer', $status)" \
  '[ "$answer" = kSuccess ] && [ "$status" -eq 0 ]'
kill "$holder"
wait "$holder" 2>/dev/null
check "closings of silent connections logged" 'grep -q "^State socket .*: closed [0-9]* idle connection" "$tmp/first.txt"'

# --- Refusals. refused NAME SETTING PATH WHAT [VARIABLE=VALUE]...: runs the
# process with the variables given and expects status 1 with one error line
# naming PATH, WHAT and SETTING, and no crash report: in the console log, and
# on standard error with the default log mode, whose DLT daemon is missing here.
mkdir "$tmp/no_dlt"
refused() {
  local name="$1" setting="$2" path="$3" what="$4" out="$tmp/refused.txt" status line
  shift 4
  env "$@" timeout 60 "$app" -m console >"$out" 2>&1
  status=$?
  check "$name: exit status 1 (got $status)" '[ "$status" -eq 1 ]'
  check "$name: exactly one error line" '[ "$(grep -c "^\[ERROR\]" "$out")" -eq 1 ]'
  line=$(grep "^\[ERROR\]" "$out")
  check "$name: the line names the path ($line)" '[[ "$line" == *"$path"* ]]'
  check "$name: the line says what is wrong ($line)" '[[ "$line" == *"$what"* ]]'
  check "$name: the line names $setting ($line)" '[[ "$line" == *"set $setting to use another"* ]]'
  check "$name: no crash report" '! grep -q -e "Uncaught exception" -e "stack trace" "$out"'
  check "$name: not said to be running" '! grep -q "ApplicationState::kRunning" "$out"'

  env "$@" DLT_PIPE_DIR="$tmp/no_dlt" timeout 60 "$app" >/dev/null 2>"$out"
  status=$?
  line=$(cat "$out")
  check "$name, logging to DLT: exit status 1 (got $status)" '[ "$status" -eq 1 ]'
  check "$name, logging to DLT: the line on standard error ($line)" \
    '[ "$(wc -l <"$out")" -eq 1 ] && [[ "$line" == "Cannot start: "*"$path"* ]] &&
     [[ "$line" == *"$what"*"; set $setting to use another"* ]]'
}

# The storage folder and the state socket, each in use by the running process.
refused "storage folder in use" ZUL_KVS_ROOT "$ZUL_KVS_ROOT/ZUL_Key_Value_Port" "is in use by another process" \
  ZUL_STM_SOCKET="$tmp/other.sock"
refused "state socket in use" ZUL_STM_SOCKET "$ZUL_STM_SOCKET" "is in use by another process" \
  ZUL_KVS_ROOT="$tmp/other_kvs"
stop_app "first run"

# A port folder that is a file.
mkdir -p "$tmp/file_kvs"
: >"$tmp/file_kvs/ZUL_Key_Value_Port"
refused "port folder is a file" ZUL_KVS_ROOT "$tmp/file_kvs/ZUL_Key_Value_Port" "is no folder" \
  ZUL_KVS_ROOT="$tmp/file_kvs"

# A port folder that is a symbolic link to a folder elsewhere: nothing is
# stored there.
mkdir -p "$tmp/linked_kvs" "$tmp/elsewhere"
ln -s "$tmp/elsewhere" "$tmp/linked_kvs/ZUL_Key_Value_Port"
refused "port folder is a link" ZUL_KVS_ROOT "$tmp/linked_kvs/ZUL_Key_Value_Port" "is a symbolic link" \
  ZUL_KVS_ROOT="$tmp/linked_kvs"
check "port folder is a link: nothing stored where it leads" '[ -z "$(ls -A "$tmp/elsewhere")" ]'

# A socket folder that cannot be made: a file stands in its path.
: >"$tmp/file"
refused "socket folder cannot be made" ZUL_STM_SOCKET "$tmp/file/zul" "$tmp/file is no folder" \
  ZUL_STM_SOCKET="$tmp/file/zul/state_request.sock"

# --- The default socket, with neither variable set, where /run/zul is missing:
# in a mount namespace of its own with an empty /run and /var/lib, so that the
# test touches neither the machine's nor a parallel test's socket and storage.
default_start() {
  unset ZUL_STM_SOCKET ZUL_KVS_ROOT
  if ! mount -t tmpfs tmpfs /run || ! mount -t tmpfs tmpfs /var/lib; then
    echo "SKIP: no private /run and /var/lib can be mounted"
    return 0
  fi
  "$app" -m console >"$tmp/default.txt" 2>&1 &
  local pid=$! answer
  answer=$(first_prepare_shutdown "$pid")
  [ "$answer" = kSuccess ] || echo "FAIL: default socket: kPrepSD not answered kSuccess ('$answer')"
  [ "$(stat -c %a /run/zul)" = 700 ] || echo "FAIL: /run/zul not made with mode 0700"
  [ -s /var/lib/zul/kvs/ZUL_Key_Value_Port/dataset_ChargingManagementExtended ] ||
    echo "FAIL: default storage: no charging model stored"
  stop_reported "default start" "$pid"
  return 0
}
private_mounts "default start" default_start

[ "$fail" -eq 0 ] && echo "start-up makes the socket folder and refuses in one line"
exit "$fail"
