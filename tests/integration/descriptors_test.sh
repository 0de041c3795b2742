#!/usr/bin/env bash
# File descriptors: the process raises its soft limit to the hard one; below
# what it needs it says so once and its connection caps fit the limit, so
# that 100 idle connections on its SOME/IP TCP port keep neither REST nor the
# state socket from answering. With the limit lowered while it runs to a few
# more than it has open, those connections leave it none: requests then may
# fail, but REST and the state socket answer again once they are gone.
#   descriptors_test.sh APP PEER STATE_REQUEST CONFIG [ubsan]
# With "ubsan" (an UndefinedBehaviorSanitizer build) the last part is left
# out: UBSan misreports its checks with no descriptor left (the ThreadSanitizer
# build runs it).
set -u
tool="$3"
config="$4"
ubsan="${5:-}"
passed="the descriptor limit raised and budgeted; REST and the state socket answer during and after the attack"
source "$(dirname "$0")/vehicle_common.sh"
open_descriptors() { find "/proc/$app_pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l; }
state_answers() { [ "$("$tool" -w 2 kOn 2>/dev/null)" = kSuccess ]; }
limit_of() { awk '/^Max open files/ {print $4 ":" $5}' "/proc/$app_pid/limits"; }
shortage() { grep -c "Open file limit" "$app_log"; }
# with_limit SOFT HARD: the application started under those limits.
with_limit() {
  printf '#!/bin/sh\nulimit -S -n %s && ulimit -H -n %s && exec "%s" "$@"\n' "$1" "$2" "$binary" >"$tmp/limited"
  chmod +x "$tmp/limited"
  app="$tmp/limited"
}
# hold_idle COUNT: COUNT idle connections held on the application's TCP port.
hold_idle() {
  app_port=
  wait_for "the application listens on TCP" '[ -n "${app_port:=$(tcp_client port "$app_pid" 127.0.0.1)}" ]' || finish
  tcp_client hold 127.0.0.1 "$app_port" "$1" "$app_pid" >"$tmp/hold.out" &
  hold_pid=$!
}
binary="$1"
hard=$(ulimit -H -n)

with_limit 80 "$hard"
start_app soft
check "the soft limit raised to the hard one (got $(limit_of))" '[ "$(limit_of)" = "$hard:$hard" ]'
check "no word of a shortage at $hard" '[ "$(shortage)" -eq 0 ]'
stop_app

with_limit 80 80
start_app hard
check "one warning of a limit below the need" \
  '[ "$(shortage)" -eq 1 ] && grep -q "WARN.*Open file limit (RLIMIT_NOFILE, hard) 80 is below the " "$app_log"'
hold_idle 100
wait_for "idle connections make room for new ones" 'grep -q "idle longest, closed for a new connection" "$app_log"'
check "REST answers beside 100 idle SOME/IP connections" 'get_holds "$cme/settings" ".items | length == 1"'
check "the state socket answers beside them" state_answers
end_client "$hold_pid"
stop_app
check "no crash" '! crashes'

if [ "$ubsan" != ubsan ]; then
  app="$binary"
  start_app used_up
  limit=$(($(open_descriptors) + 8))
  prlimit --pid "$app_pid" --nofile="$limit:$limit"
  hold_idle 100
  wait_for "no descriptor left" '[ "$(open_descriptors)" -ge "$limit" ]' || finish
  # Requests while none is left: a new connection for each server thread.
  for _ in 1 2 3 4 5 6 7 8; do
    curl -sg -m 2 -o /dev/null "http://[::1]:$port$cme/settings"
    state_answers
  done
  end_client "$hold_pid"
  wait_for "REST answers again" 'get_holds "$cme/settings" ".items | length == 1"'
  wait_for "the state socket answers again" state_answers
  stop_app
  check "no crash" '! crashes'
else
  echo "Descriptors used up: left to the ThreadSanitizer build (UBSan misreports without a descriptor)"
fi
finish
