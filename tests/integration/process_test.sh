#!/usr/bin/env bash
# The executable as a user runs it: usage, start-up banner on the console,
# orderly stop on SIGTERM and SIGINT, also while it still starts.
set -u
app="$1"
# shellcheck source=tests/integration/common.sh
. "$(dirname "$0")/common.sh"
scratch_environment

"$app" -h >"$tmp/usage.txt" 2>&1
status=$?
check "-h exits with 255" '[ "$status" -eq 255 ]'
check "-h prints five usage lines" '[ "$(wc -l <"$tmp/usage.txt")" -eq 5 ]'
check "usage names the program" 'head -1 "$tmp/usage.txt" | grep -qx "Usage: $app \[OPTION\]..."'

for args in "--bogus" "-l" "-x" "-?"; do
  "$app" $args >/dev/null 2>&1
  status=$?
  check "$args exits with 255" '[ "$status" -eq 255 ]'
done

# Runs the process until it has logged its banner or, at a level that writes
# none, opened its state socket (its signal handlers are in place by either,
# the rest of its start still to come), stops it with a signal and checks that
# it ended in order with status 0.
run_and_stop() {
  local signal="$1"; shift
  # Neither the last run's banner nor its socket may pass for this one's: a
  # signal before the start would reach the shell that forks it.
  rm -f "$ZUL_STM_SOCKET" "$tmp/out.txt"
  "$app" "$@" >"$tmp/out.txt" 2>&1 &
  local pid=$!
  local deadline=$((SECONDS + stop_limit_s))
  while ! grep -q "Version: 15.04.00" "$tmp/out.txt" && [ ! -S "$ZUL_STM_SOCKET" ] &&
    kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null || { echo "FAIL: $* did not keep running"; fail=1; return; }
  kill -s "$signal" "$pid"
  if ! ended_within "$pid" "$stop_limit_s"; then
    echo "FAIL: $* still running $stop_limit_s s after $signal"; kill -9 "$pid"; fail=1; return
  fi
  wait "$pid"
  local status=$?
  check "$* stops with 0 on $signal" '[ "$status" -eq 0 ]'
}

run_and_stop TERM -m console
check "banner line in the log format" 'grep -q "^\[INFO\]\[[a-z_0-9]*\.cpp:[0-9]*\]<will_start_ara> Version: 15.04.00$" "$tmp/out.txt"'
check "exit message" 'grep -q "> $app exiting\.$" "$tmp/out.txt"'
run_and_stop INT -m both -l debug -t
check "test mode writes at fatal level" 'grep -q "Version: 15.04.00" "$tmp/out.txt"'
run_and_stop TERM -m console -l off stray argument
check "level off writes nothing" '! grep -q "^\[" "$tmp/out.txt"'
run_and_stop TERM -m console -l "$(printf 'x\001\377%.0s' {1..50})"

# -l is the level of every context, the platform parts' too: at warn neither
# the diagnostic services' offers nor the REST server's "Listening on", info
# lines, are written; at info both are. Each run lasts until REST answers.
take_port tcp || exit 1
for level in info warn; do
  NARO_LISTEN="[::1]:$taken_port" "$app" -m console -l "$level" >"$tmp/level.txt" 2>&1 &
  pid=$!
  for _ in $(seq 1 200); do
    curl -sgf -o /dev/null --max-time 5 "http://[::1]:$taken_port/ChargingManagementExtended/chargingProfiles" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -TERM "$pid"
  wait "$pid"
  info_lines=$(grep -c -e "OfferService()$" -e "^Listening on " "$tmp/level.txt")
  if [ "$level" = info ]; then
    check "-l info: the platform's info lines written ($info_lines)" '[ "$info_lines" -ge 2 ]'
  else
    check "-l warn: no info line of the platform ($(grep -m 1 -e "OfferService()$" -e "^Listening on " "$tmp/level.txt"))" \
      '[ "$info_lines" -eq 0 ]'
  fi
done

# Waits until the process answers state requests (its signal handlers are in
# place by then); a slow start under sanitizers takes well over a second.
wait_until_up() {
  for _ in $(seq 1 100); do
    [ -S "$ZUL_STM_SOCKET" ] && return
    kill -0 "$1" 2>/dev/null || return
    sleep 0.1
  done
}

# Console output into a pipe whose reader has gone: the process keeps running
# and still stops in order.
mkfifo "$tmp/pipe"
head -c 1 <"$tmp/pipe" >/dev/null &
"$app" -m console -l verbose >"$tmp/pipe" 2>&1 &
pid=$!
wait_until_up "$pid"
sleep 0.5
check "console into a closed pipe keeps the process alive" 'kill -0 "$pid" 2>/dev/null'
kill -TERM "$pid" 2>/dev/null
wait "$pid"
status=$?
check "console into a closed pipe: stop status 0 (got $status)" '[ "$status" -eq 0 ]'

# Started with descriptors 0-2 closed: no console line may land in a stored file.
"$app" -m console -l verbose <&- >&- 2>&- &
pid=$!
wait_until_up "$pid"
kill -TERM "$pid"
wait "$pid"
status=$?
check "closed descriptors: stop status 0 (got $status)" '[ "$status" -eq 0 ]'
check "closed descriptors: no console output in the storage" \
  '! grep -rqa "Version: 15.04.00" "$ZUL_KVS_ROOT"'

[ "$fail" -eq 0 ] && echo "process behaves as expected"
exit "$fail"
