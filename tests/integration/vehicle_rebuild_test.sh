#!/usr/bin/env bash
# End to end over SOME/IP, with the application whose rebuilds of the
# charging model wait 1 s on the worker before they start: what comes right
# after a coding data set meets the rebuild. The vehicle's first time, queued
# behind it, dates the new set's timers once it has run; a kPrepSD asked for
# meanwhile waits for it and stores the statistic and the model it made,
# which a power cut then keeps. The lines the vehicle sends during a rebuild
# apply as they do without one: a zone sent alone keeps the time sent before
# it, an unplug and a plug-in both take effect, in their order, and a whole
# session sent in one burst is recorded as its lines say.
#   vehicle_rebuild_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
state_request="$3"
config="$4"
passed="a vehicle time, a plug state and a kPrepSD that meet a rebuild of the charging model take effect once it has run"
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

# A time, then during the rebuild of a third set a later time, its zone
# alone and a plug-in: the session opens at the later time, and the set's
# every-day timer is dated from it, with the zone.
run_job proxy_time_user_code "time 1800000000"  # 2027-01-15 08:00 UTC
peer_do "coding 2=0A 25=01 29=3F 53=01"
wait_for "taken over: the third set is stored" '[ "$(set_byte 29)" = 3f ]'
peer_do "time 1800259200" "wait 100" "zone +01:00" "wait 100" "plug in"  # 2027-01-18 08:00
wait_for "the session opens at the time sent during the rebuild" \
  "get_holds $history '.items | length == 2 and .[1].beginnChargingSession == \"2027-01-18T08:00:00\"'"
wait_for "the third set's every-day timer dated from that time, with the zone sent alone" \
  "get_holds $cme/chargingTimers '[.items[] | select(.cyclicWeekdays | length == 7)
     | [.departureDate, .departureTime]] == [[\"2027-01-19\", \"07:00:00+01:00\"]]'"

# An unplug and a plug-in during the rebuild of a fourth set: the session
# closes and the next one opens.
peer_do "coding 2=0A 25=01 29=7F 53=01"
wait_for "taken over: the fourth set is stored" '[ "$(set_byte 29)" = 7f ]'
peer_do "plug out" "wait 100" "plug in"
wait_for "the session closed and the next one open" \
  "get_holds $history '.items | length == 3 and (.[1] | has(\"endChargingSession\"))
     and (.[2] | has(\"endChargingSession\") | not)'"
# A whole session in one burst during the rebuild of a fifth set: a time,
# the time an hour later, the plug-in with two readings of each kind, the
# unplug an hour after. It is recorded as the lines say: from the second
# time, an hour long, starting at the first state of charge.
peer_do "plug out"
wait_for "the third session closed" "get_holds $history '.items | length == 3 and (.[2] | has(\"endChargingSession\"))'"
# The burst goes while the rebuild waits its second before it starts.
peer_do "coding 2=0A 25=01 29=7E 53=01" "wait 300"
peer_do "time 1800345600" "time 1800349200" "plug in" "soc 40" "energy 1 0 1" "soc 50" "energy 5 0 1" \
  "time 1800352800" "plug out" # 2027-01-19 08:00, 09:00 and 10:00
wait_for "taken over: the fifth set is stored" '[ "$(set_byte 29)" = 7e ]'
wait_for "the session sent during the rebuild, as its lines say" \
  "get_holds $history '.items | length == 4 and (.[3] | .beginnChargingSession == \"2027-01-19T09:00:00\"
     and .chargingSessionDuration == 3600 and .startSoc == 40 and .endSoc == 50 and .chargingEnergySum == 5)'"
check "no crash" '! crashes'
stop_app
finish
