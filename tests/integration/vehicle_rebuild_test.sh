#!/usr/bin/env bash
# End to end over SOME/IP, with the application whose rebuilds of the
# charging model wait 1 s on the worker before they start: what comes right
# after a coding data set meets the rebuild. The vehicle's first time, queued
# behind it, dates the new set's timers once it has run; a kPrepSD asked for
# meanwhile waits for it and stores the statistic and the model it made,
# which a power cut then keeps.
#   vehicle_rebuild_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
state_request="$3"
config="$4"
passed="a vehicle time and a kPrepSD that meet a rebuild of the charging model take effect once it has run"
source "$(dirname "$0")/vehicle_common.sh"
history="$scs/chargingHistories"
# set_byte OFFSET: the stored coding data set's byte at OFFSET, in hex.
set_byte() { od -An -tx1 -j"$1" -N1 "$ZUL_KVS_ROOT/ZUL_Key_Value_Port/dataset_ds_ltpv" 2>/dev/null | tr -d ' '; }

start_app first
start_peer peer
peer_subscribed

# A set that seeds the basic profile (offset 53) with its first timer
# activated (25) on Tuesday to Friday (29), then the vehicle's first time.
peer_do "coding 2=0A 25=01 29=1E 53=01"
wait_for "taken over: the set is stored" '[ "$(stored_set)" = 02000a ] && [ "$(set_byte 29)" = 1e ]'
peer_do "time now"
today=$(date -u +%F)
wait_for "rebuilt: the basic profile's three timers are served" "get_holds $cme/chargingTimers '.items | length == 3'"
wait_for "the vehicle's time dates them from today on, not from 1970" \
  "get_holds $cme/chargingTimers '[.items[].departureDate] | all(. >= \"$today\")'"

# A session, then a set for Monday to Friday and kPrepSD while it is rebuilt.
run_job proxy_time_user_code "time now"
peer_do "plug in" "soc 40"
wait_for "a session recorded" "get_holds $history '.items | length == 1 and .[0].endSoc == 40'"
peer_do "coding 2=0A 25=01 29=1F 53=01"
wait_for "taken over: the second set is stored" '[ "$(set_byte 29)" = 1f ]'
prep_sd "during the rebuild"
check "kPrepSD waited for the rebuild" \
  'grep -q "Refused by the queue, which a rebuild of the charging model keeps paused" "$app_log"'

# A power cut, the vehicle unplugged meanwhile: the session kPrepSD stored
# is resumed and closed, and the model of the second set kept.
kill -9 "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=
peer_do "plug out"
peer_reach unplugged
start_app second
wait_for "the session stored at kPrepSD, closed by the unplug" \
  "get_holds $history '.items | length == 1 and .[0].endSoc == 40 and (.[0] | has(\"endChargingSession\"))'"
check "the model of the second set kept" \
  "get_holds $cme/chargingTimers '[.items[] | select(.isTimerActivated) | .cyclicWeekdays]
     == [[\"monday\",\"tuesday\",\"wednesday\",\"thursday\",\"friday\"]]'"
check "no crash" '! crashes'
stop_app
finish
