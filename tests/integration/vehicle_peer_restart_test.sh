#!/usr/bin/env bash
# End to end over SOME/IP: the vehicle peer killed with SIGKILL in the
# middle of a charging session and started again. The application notices
# the services gone (SD), binds again when they come back, and values flow
# again into the same session; nothing crashes and nothing is lost.
#   vehicle_peer_restart_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
config="$4"
passed="a vehicle peer killed and started again: noticed, bound again, the session goes on"
source "$(dirname "$0")/vehicle_common.sh"
history="$scs/chargingHistories"
callbacks() { grep -c "ChargingManagementCoreServiceProxyImpl - Callback triggered" "$app_log"; }
subscribes() { grep -c "subscribes to Service_ChargingManagementCore" "$app_log"; }

start_app only
start_peer first
peer_subscribed
run_job proxy_time_user_code "time 1767261600 00:00:00+00:00"
peer_do "plug in"
wait_for "plugged in: one open session" \
  "get_holds $history '.items | length == 1 and (.[0] | has(\"endChargingSession\") | not)'"
peer_do "soc 30"
wait_for "the session's first state of charge" "get_holds $history '.items[0].endSoc == 30'"
request GET "$history"
session=$(jq -r '.items[0].id' "$tmp/body")

seen=$(callbacks)
kill -9 "$peer_pid"
wait "$peer_pid" 2>/dev/null
exec {peer_fd}>&-
peer_pid=
wait_for "the application notices the peer gone (its offers expire)" "[ \$(callbacks) -gt $seen ]"
check "the session stays open" "get_holds $history '.items[0] | .id == \"$session\" and (has(\"endChargingSession\") | not)'"

bound=$(subscribes)
start_peer second
peer_subscribed
check "bound again" '[ "$(subscribes)" -gt "$bound" ]'
# The new peer's first values: the same time and the plug still in.
run_job proxy_time_user_code "time 1767263400 00:00:00+00:00"
peer_do "plug in" "soc 70"
wait_for "values flow again into the same session" \
  "get_holds $history '.items | length == 1 and .[0].id == \"$session\" and .[0].endSoc == 70 and .[0].startSoc == 30'"
peer_do "plug out"
wait_for "unplugged: the session closed half an hour after it began" \
  "get_holds $history '.items[0] | .endChargingSession == \"2026-01-01T10:30:00\" and .chargingSessionDuration == 1800'"
check "the application is still running" 'kill -0 "$app_pid"'
stop_app
check "no crash" '! crashes'
finish
