#!/usr/bin/env bash
# End to end over SOME/IP: the charging statistic across the stops a vehicle
# makes at every sleep. A completed charge keeps its last kilowatt-hours and
# its kind across kPrepSD and a power cut before the unplug; a session
# closed before a kill without kPrepSD stays, and its counter is not given
# again; a session that ended while the process was down (stopped by SIGTERM
# alone; the driver unplugged and plugged in elsewhere meanwhile) closes, and
# the new charge is a session of its own; a session running at a kill without
# kPrepSD keeps its start, kind and energies.
#   vehicle_stops_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
state_request="$3"
config="$4"
passed="charging sessions recorded alike across kPrepSD, SIGKILL and SIGTERM"
source "$(dirname "$0")/vehicle_common.sh"
history="$scs/chargingHistories"
sync_code=proxy_smart_charging_statistic_sync_user_code

# first_exchange: returns once the application has applied the values the
# peer hands over at its subscriptions: plug state, time and both readings.
first_exchange() {
  peer_subscribed
  wait_for "the first exchange applied" \
    "[ \$(jobs_done proxy_time_user_code) -ge 1 ] && [ \$(jobs_done proxy_charging_management_core_user_code) -ge 1 ] &&
     [ \$(jobs_done $sync_code) -ge 2 ]"
}
# summary N: the history N (from 0) as "end battery comfort sum type startSoc endSoc id".
summary() {
  request GET "$history"
  jq -r ".items[$1] | [.endChargingSession, .chargingBatteryEnergy, .chargingComfortEnergy, .chargingEnergySum,
    .chargingType, .startSoc, .endSoc, .chargingHistoryId] | map(tostring) | join(\" \")" "$tmp/body"
}

start_app first
start_peer peer
peer_subscribed
run_job proxy_time_user_code "time 1767261600 +00:00" # 2026-01-01 10:00 UTC
peer_do "plug in" "soc 40"
wait_for "plugged in: a session at 40 %" "get_holds $history '.items | length == 1 and .[0].endSoc == 40'"
run_job $sync_code "energy 5 1 1"
peer_do "soc 45"
wait_for "published at 45 %" "get_holds $history '.items[0].endSoc == 45 and .items[0].chargingEnergySum == 6'"
run_job $sync_code "energy 12 2 1"
run_job $sync_code "soc 47"
run_job proxy_time_user_code "time 1767265200"
run_job $sync_code "energy 13 2 0" # the charge completes
prep_sd "completed charge"
kill -9 "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=
start_app second
first_exchange
run_job proxy_time_user_code "time 1767268800"
peer_do "plug out"
wait_for "unplugged after the restart: closed with the last kilowatt-hours and the kind it charged" \
  "[ \"\$(summary 0)\" = '2026-01-01T12:00:00 13 2 15 ac_charging_active 40 47 1' ]"
check "no crash in the second run" '! crashes'

# A kill without kPrepSD right after the session closed.
kill_and_start third
check "the session closed before the kill is kept" \
  "[ \"\$(summary 0)\" = '2026-01-01T12:00:00 13 2 15 ac_charging_active 40 47 1' ]"
first_exchange
run_job proxy_time_user_code "time 1767272400"
peer_do "plug in" "soc 40"
wait_for "the next session takes the next counter" \
  "get_holds $history '.items | length == 2 and .[1].chargingHistoryId == 2 and .[1].endSoc == 40'"
run_job $sync_code "energy 12 2 1"
peer_do "soc 52"
wait_for "the second session at 52 %" "get_holds $history '.items[1].endSoc == 52 and .items[1].chargingEnergySum == 14'"
check "no crash in the third run" '! crashes'

# SIGTERM alone; meanwhile the driver unplugs, drives and plugs in elsewhere.
stop_app
peer_do "time 1767276000" "plug out" "energy 0 0 0" "time 1767279600" "plug in" "soc 30" "energy 4 0 1"
peer_reach "plugged in elsewhere while the process is down"
start_app fourth
first_exchange
run_job $sync_code "soc 35"
run_job $sync_code "energy 6 0 1"
run_job proxy_time_user_code "time 1767283200"
peer_do "plug out"
wait_for "the session that ended while the process was down closed at the start, the new charge its own" \
  "[ \"\$(summary 1)\" = '2026-01-01T15:00:00 12 2 14 ac_charging_active 40 52 2' ] &&
   [ \"\$(summary 2)\" = '2026-01-01T16:00:00 6 0 6 ac_charging_active 30 35 3' ]"
stop_app
check "no crash in the fourth run" '! crashes'

# SIGKILL alone while a session runs, its store older than its last
# readings: it keeps its start, its kind and its energies, which end equal to
# the last reading the store holds, the closed session's.
start_app fifth
first_exchange
run_job proxy_time_user_code "time 1767286800"
run_job proxy_charging_management_core_user_code "plug in"
for line in "soc 40" "energy 0 0 1" "soc 52" "energy 6 0 1"; do
  run_job $sync_code "$line"
done
kill_and_start sixth
first_exchange
run_job proxy_time_user_code "time 1767290400"
peer_do "plug out"
wait_for "the session killed while running closed with its start, kind and energies" \
  "[ \"\$(summary 3)\" = '2026-01-01T18:00:00 6 0 6 ac_charging_active 40 52 4' ]"
stop_app
check "no crash in the sixth run" '! crashes'
finish
