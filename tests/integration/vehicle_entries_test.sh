#!/usr/bin/env bash
# End to end over SOME/IP: field values of several entries, of none, or
# with members left out. Of a plug state only the first entry counts, and a
# value without entries is dropped; of estimated times written to the sync
# service only the first entry reaches the model, and an empty list is kept
# as the field's value and changes nothing else.
#   vehicle_entries_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
config="$4"
passed="plug states and estimated times of several entries or none, over SOME/IP"
source "$(dirname "$0")/vehicle_common.sh"
history="$scs/chargingHistories"
plug_jobs=proxy_charging_management_core_user_code

start_app only
start_peer peer
peer_subscribed
run_job proxy_time_user_code "time 1767261600 +00:00"

# sessions FILTER: the charging histories over REST satisfy FILTER.
sessions() { get_holds "$history" "$1"; }
peer_do "plug in"
wait_for "plugged in: a session opens" "sessions '.items | length == 1 and (.[0] | has(\"endChargingSession\") | not)'"
peer_do "entries chargingPlugs plugConnectionState=0 / plugConnectionState=1"
wait_for "unplugged first, plugged in second: the session closes" \
  "sessions '.items | length == 1 and (.[0] | has(\"endChargingSession\"))'"
peer_do "entries chargingPlugs plugConnectionState=1 / plugConnectionState=0"
wait_for "plugged in first, unplugged second: a second session opens" \
  "sessions '.items | length == 2 and (.[1] | has(\"endChargingSession\") | not)'"
peer_do "entries chargingPlugs - / plugConnectionState=1"
wait_for "a first entry without the state: unplugged, the session closes" \
  "sessions '.items | length == 2 and (.[1] | has(\"endChargingSession\"))'"

# No entries: no job. The plug-in after it is the one job; a time job after
# that shows that every earlier job has ended.
jobs_before=$(jobs_done $plug_jobs)
peer_do "entries chargingPlugs" "plug in"
wait_for "plugged in after a value without entries: a third session opens" "sessions '.items | length == 3'"
run_job proxy_time_user_code "time 1767261700"
check "the value without entries posted no job" '[ "$(jobs_done $plug_jobs)" -eq $((jobs_before + 1)) ]'

# estimates VALUE: the number of the last peer line that is VALUE of
# estimatedTimesAndInfos (0: none). sent: how many times the application
# has published it (its log; the first value at start is not logged).
estimates() {
  grep -nxF "{\"field\":\"estimatedTimesAndInfos\",\"value\":$1}" "$peer_out" | tail -n 1 | cut -d: -f1 | grep . || echo 0
}
sent() { grep -c "sends estimatedTimesAndInfos" "$app_log"; }
targetReachable() { get_holds "$cme/nextChargingTimers" ".items[0].targetReachable == \"$1\""; }
peer_do "estimate targetReachable=2"
wait_for "one entry: the sync model takes it" "targetReachable notReachable"

# Two entries: subscribers see the first alone with id 1, then both as
# written; the model takes the first (5 is no known value: calculating).
both='[{"id":7,"targetReachable":5},{"targetReachable":1}]'
peer_do "entries estimatedTimesAndInfos id=7 targetReachable=5 / targetReachable=1"
wait_for "two entries: the first reaches the model" "targetReachable calculating"
wait_for "both entries are the field's value" "[ \$(estimates '$both') -gt 0 ]"
check "the first entry echoed with id 1 before" \
  '[ "$(estimates "[{\"id\":1,\"targetReachable\":5}]")" -gt 0 ] &&
   [ "$(estimates "[{\"id\":1,\"targetReachable\":5}]")" -lt "$(estimates "$both")" ]'

# No entries: the reply and the field's value are the empty list, with no
# echo and no job; the model keeps its values. A time job after it shows
# that every earlier job has ended.
sent_before=$(sent)
jobs_before=$(jobs_done skeleton_adapter)
peer_do "entries estimatedTimesAndInfos"
wait_for "the empty list answered" "[ \"\$(peer_lines '.call == \"estimate\" and .value == []')\" -eq 1 ]"
wait_for "the empty list is the field's value" "[ \$(estimates '[]') -gt \$(estimates '$both') ]"
run_job proxy_time_user_code "time 1767261800"
check "no echo" '[ "$(sent)" -eq "$sent_before" ]'
check "no job" '[ "$(jobs_done skeleton_adapter)" -eq "$jobs_before" ]'
check "the model keeps its values" 'targetReachable calculating'

stop_app
check "no crash" '! crashes'
finish
