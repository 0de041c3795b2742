# shellcheck shell=bash
# Sourced by the end-to-end tests over SOME/IP: the application and the
# vehicle peer as two processes on loopback, each test with a storage, an SD
# port and a REST port of its own, so that the tests run side by side.
#   The test sets app, peer and config (the shipped deployment configuration)
#   before sourcing, and ends with `finish`.
# A test that sets own_mounts before sourcing runs in a mount namespace of its
# own (which needs root: the test is skipped without), where storage_on_tmpfs
# gives it a storage whose file system it may remount read-only.
if [ -n "${own_mounts:-}" ] && [ -z "${ZUL_OWN_MOUNTS:-}" ]; then
  if ! unshare -m true 2>/dev/null; then
    source "$(dirname "${BASH_SOURCE[0]}")/skips.sh"
    skip_test "no mount namespace of its own (needs root)"
  fi
  ZUL_OWN_MOUNTS=1 exec unshare -m --propagation private "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

tmp=$(mktemp -d)
export ZUL_KVS_ROOT="$tmp/kvs"
export ZUL_STM_SOCKET="$tmp/state_request.sock"
export NARO_LISTEN='[::1]:0'
cme=/ChargingManagementExtended
scs=/SmartChargingStatistic
app_pid=
app_log=
peer_pid=
peer_out=
peer_fd=
port=
code=

# wait_for DESCRIPTION CONDITION [SECONDS]: polls CONDITION every 0.1 s;
# after SECONDS (default 30: two sanitized processes on a busy machine) it
# fails the test with DESCRIPTION.
wait_for() {
  local tries=$((${3:-30} * 10))
  while [ "$tries" -gt 0 ]; do
    eval "$2" && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  echo "FAIL: $1 (waited ${3:-30} s)"
  fail=1
  return 1
}

# The shipped configuration with ports the system picks and an SD port of
# this test's own; the peer takes 127.0.0.2, the application 127.0.0.1.
take_sd_port || exit 1
jq '.udp_port = 0 | .tcp_port = 0 | (.services[].instances[] | select(has("port")) | .port) |= 0' "$config" \
  >"$tmp/someip.json"
export ZUL_COM_CONFIG="$tmp/someip.json"
export ZUL_COM_SD_PORT="$sd_port"
# sd_attack MODE [ARGS...]: sd_attack.py MODE against the application's SD port.
sd_attack() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/sd_attack.py" "$1" "$ZUL_COM_CONFIG" 127.0.0.1 "$sd_port" "${@:2}"; }

# request METHOD PATH [BODY]: the answer's body in $tmp/body, its status in $code.
request() {
  local data=()
  [ -n "${3:-}" ] && data=(-H "Content-Type: application/json" --data-binary "$3")
  code=$(curl -sg -m 10 -o "$tmp/body" -w '%{http_code}' -X "$1" "${data[@]}" "http://[::1]:$port$2")
}
# holds FILTER: the jq filter holds for the last answer's body.
holds() { jq -e "$1" "$tmp/body" >/dev/null 2>&1; }
# get_holds PATH FILTER: a GET of PATH answers 200 and FILTER holds for it.
get_holds() { request GET "$1" && [ "$code" = 200 ] && holds "$2"; }

# activate_profile ID: makes the profile ID the active one; the answer's status in $code.
activate_profile() {
  request GET "$cme/settings"
  request POST "$cme/settings/$(jq -r '.items[0].id' "$tmp/body")" "{\"activeProfile\":\"$cme/chargingProfiles/$1\"}"
}

# start_app NAME [LEVEL]: the application on this test's storage, its log in
# $tmp/NAME.log at LEVEL (default debug); returns once the charging service
# serves its settings.
start_app() {
  app_log="$tmp/$1.log"
  "$app" -m console -l "${2:-debug}" >"$app_log" 2>&1 &
  app_pid=$!
  port=
  wait_for "$1: the application serves its settings" \
    '[ -n "${port:=$(sed -n "s/.*Listening on \[::1\]:\([0-9][0-9]*\).*/\1/p" "$app_log" | head -n 1)}" ] &&
     get_holds "$cme/settings" ".items | length == 1"' || finish
}

# kill_and_start NAME: SIGKILL, then a new start as start_app NAME.
kill_and_start() {
  kill -9 "$app_pid"
  wait "$app_pid" 2>/dev/null
  app_pid=
  start_app "$1"
}

# stop_app: SIGTERM, which the application answers with status 0.
stop_app() {
  terminate "$app_pid"
  local status=$?
  app_pid=
  check "the application stops with status 0 (got $status)" '[ "$status" -eq 0 ]'
}

# start_peer NAME: the peer reading the commands peer_do writes, its output
# lines in $tmp/NAME.out and errors in $tmp/NAME.err.
start_peer() {
  peer_out="$tmp/$1.out"
  rm -f "$tmp/$1.in"
  mkfifo "$tmp/$1.in"
  "$peer" <"$tmp/$1.in" >"$peer_out" 2>"$tmp/$1.err" &
  peer_pid=$!
  exec {peer_fd}>"$tmp/$1.in"
}
peer_do() { printf '%s\n' "$@" >&"$peer_fd"; }
# peer_lines FILTER: how many of the peer's JSON lines FILTER selects.
peer_lines() { jq -cR "fromjson? | select($1)" "$peer_out" | wc -l; }
# peer_last FILTER: the last of the peer's JSON lines FILTER selects.
peer_last() { jq -cR "fromjson? | select($1)" "$peer_out" | tail -n 1; }
# peer_reach TEXT: returns once the peer has carried out every command
# before a mark TEXT.
peer_reach() {
  peer_do "mark $1"
  wait_for "the peer reaches \"$1\"" "[ \"\$(peer_lines '.mark == \"$1\"')\" -ge 1 ]"
}
# peer_subscribed: returns once the application has subscribed to each of
# the seven services the peer offers.
peer_subscribed() {
  peer_do "await subscribed 30"
  peer_reach subscribed
  check "the application subscribed to the seven services" '[ ! -s "${peer_out%.out}.err" ]'
}

# stored_set [N]: the first N bytes (default 3) of the stored coding data set, in hex.
stored_set() { od -An -tx1 -N"${1:-3}" "$ZUL_KVS_ROOT/ZUL_Key_Value_Port/dataset_ds_ltpv" 2>/dev/null | tr -d ' '; }
# prep_sd WHAT: asks for kPrepSD through "$state_request"; WHAT fails unless kSuccess.
prep_sd() {
  local answer
  answer=$("$state_request" -w 30 kPrepSD)
  check "$1: kPrepSD answered kSuccess (got '$answer')" '[ "$answer" = kSuccess ]'
}

# kill_when WHAT ENTRY EVENT COMMAND: the application killed (by
# "$kill_on_entry") the moment ENTRY of its port folder is EVENT (replaced or
# removed) once the peer has been given COMMAND; WHAT fails, and the test
# ends, when that does not happen within 30 s.
kill_when() {
  local killer killed
  rm -f "$tmp/kill.out"  # an earlier watch's line is not this one's
  "$kill_on_entry" "$app_pid" "$ZUL_KVS_ROOT/ZUL_Key_Value_Port" "$2" "$3" 30 >"$tmp/kill.out" &
  killer=$!
  wait_for "$1: the watch is set" 'grep -q watching "$tmp/kill.out"'
  peer_do "$4"
  wait "$killer"
  killed=$?
  check "$1: killed the moment $2 was $3" '[ "$killed" -eq 0 ]'
  [ "$killed" -eq 0 ] || { kill -9 "$app_pid"; finish; }
  wait "$app_pid" 2>/dev/null
  app_pid=
}

# jobs_done SOURCE: the number of queue jobs the application has finished
# that the user code file SOURCE posted (its debug log).
jobs_done() { grep -c "End Job:[0-9]*:[^ ]*$1" "$app_log"; }
# run_job SOURCE COMMAND...: the peer carries out the commands; returns once
# the application has run one more job of SOURCE.
run_job() {
  local source="$1" before
  shift
  before=$(jobs_done "$source")
  peer_do "$@"
  wait_for "a job of $source after: $*" "[ \"\$(jobs_done $source)\" -gt $before ]"
}

# tcp_client ARGS...: tests/integration/someip_tcp_client.py (its usage there).
tcp_client() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/someip_tcp_client.py" "$@"; }
# end_client PID: ends a tcp_client started in the background as PID, which is
# the subshell that runs it: a kill of that alone leaves the client running.
end_client() {
  pkill -P "$1"
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# crashes: sanitizer reports, fatal lines or aborts in the application's log.
crashes() { grep -E "AddressSanitizer|LeakSanitizer|runtime error:|\[FATAL\]|terminate called" "$app_log"; }

# storage_on_tmpfs: the storage folder on a tmpfs of the test's own (see
# own_mounts), unmounted by finish; the test is skipped where none can be
# mounted.
storage_on_tmpfs() {
  mkdir -p "$ZUL_KVS_ROOT"
  if ! mount -t tmpfs -o size=16m tmpfs "$ZUL_KVS_ROOT"; then
    rm -rf "$tmp"
    skip_test "no tmpfs can be mounted"
  fi
  # The storage's file system goes before the scratch folder does.
  eval "leave_$(declare -f finish)"
  finish() {
    umount -l "$ZUL_KVS_ROOT"
    leave_finish
  }
}

# finish: ends both processes, shows the logs of a failure, reports.
finish() {
  [ -n "$peer_fd" ] && exec {peer_fd}>&-
  [ -n "$peer_pid" ] && kill -9 "$peer_pid" 2>/dev/null
  [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
  if [ "$fail" -ne 0 ]; then
    [ -n "$app_log" ] && echo "--- end of $app_log" && tail -n 40 "$app_log"
    [ -n "$peer_out" ] && echo "--- end of $peer_out" && tail -n 20 "$peer_out" "${peer_out%.out}.err"
  else
    echo "$passed"
  fi
  rm -rf "$tmp"
  exit "$fail"
}
