#!/usr/bin/env bash
# End to end over SOME/IP: the vehicle's times, plug states, states of
# charge and energies of several sessions, first paced (the application
# takes each line before the peer sends the next), then, in a new run, the
# same lines in one burst, microseconds apart across services. The burst
# records the very sessions the paced lines do: each begins at the time
# sent just before its plug-in, lasts an hour and starts at its first state
# of charge.
#   vehicle_order_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
state_request="$3"
config="$4"
passed="the vehicle's samples taken in the order they came, across services, paced or in a burst"
source "$(dirname "$0")/vehicle_common.sh"
history="$scs/chargingHistories"
sessions=5
first_day=1805871600 # 2027-03-24 07:00 UTC

# session_lines I: session I's lines: a time, an hour later the time again
# with the plug-in and two readings of each feed, an hour after that the
# unplug.
session_lines() {
  local t=$((first_day + $1 * 86400))
  printf '%s\n' "time $t" "time $((t + 3600))" "plug in" "soc 40" "energy 1 0 1" "soc 50" "energy 5 0 1" \
    "time $((t + 7200))" "plug out"
}
# user_code LINE: the user code file whose job takes LINE.
user_code() {
  case "$1" in
    time*) echo proxy_time_user_code ;;
    plug*) echo proxy_charging_management_core_user_code ;;
    *) echo proxy_smart_charging_statistic_sync_user_code ;;
  esac
}
# recorded: the sessions the application serves, without their ids and URIs.
recorded() { request GET "$history" && jq -c '[.items[] | del(.id, .uri)]' "$tmp/body"; }
all_closed="get_holds $history '.items | length == $sessions and all(has(\"endChargingSession\"))'"

start_app paced
start_peer peer
peer_subscribed
for i in $(seq 0 $((sessions - 1))); do
  while read -r line; do
    run_job "$(user_code "$line")" "$line" || finish
  done < <(session_lines "$i")
done
wait_for "paced: the sessions closed" "$all_closed"
check "paced: each session begins at the time sent before its plug-in, lasts an hour and starts at 40" \
  "get_holds $history '[.items[] | [.beginnChargingSession, .chargingSessionDuration, .startSoc, .endSoc,
     .chargingEnergySum]] == [range($sessions) as \$i | [(($first_day + 3600 + \$i * 86400) | todate | .[:-1]),
     3600, 40, 50, 5]]'"
paced=$(recorded)
stop_app

# A new run on an empty storage; the peer stays, unplugged.
rm -rf "$ZUL_KVS_ROOT"
start_app burst
peer_subscribed
for i in $(seq 0 $((sessions - 1))); do session_lines "$i"; done >"$tmp/burst"
peer_do "$(cat "$tmp/burst")"
wait_for "burst: the sessions closed" "$all_closed"
burst=$(recorded)
check "the burst recorded what the paced lines did (paced $paced, burst $burst)" '[ "$burst" = "$paced" ]'
check "no crash" '! crashes'
stop_app
finish
