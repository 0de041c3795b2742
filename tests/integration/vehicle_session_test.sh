#!/usr/bin/env bash
# End to end over SOME/IP: the vehicle peer gives the time, plugs in, lets
# the state of charge rise with energies, and unplugs; a client sees the
# charging session over REST with its start and end values, and still sees
# it after prepare-shutdown, a power cut and a restart; a session cut so
# closes with the vehicle's readings of its first exchange after the
# restart, though they come after its plug state, but not with readings of
# the vehicle idle after an unplug while the process was down.
#   vehicle_session_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
state_request="$3"
config="$4"
passed="a charging session from the vehicle over SOME/IP, recorded and kept over a restart"
source "$(dirname "$0")/vehicle_common.sh"
history="$scs/chargingHistories"

start_app first
start_peer peer
peer_subscribed
# No profile: the sync service says so (id 1, targetSoc 1, maxChargeCurrent 2).
wait_for "the vehicle sees that no profile is active" \
  "[ \"\$(peer_last '.field == \"activeChargingProfiles\"')\" = \
     '{\"field\":\"activeChargingProfiles\",\"value\":[{\"id\":1,\"targetSoc\":1,\"maxChargeCurrent\":2}]}' ]"

run_job proxy_time_user_code "time 1767261600 00:00:00+00:00" # 2026-01-01 10:00:00 UTC
peer_do "plug in"
wait_for "plugged in: one open session" \
  "get_holds $history '.items | length == 1 and .[0].beginnChargingSession == \"2026-01-01T10:00:00\"
     and .[0].chargingHistoryId == 1 and (.[0] | has(\"endChargingSession\") | not)'"
peer_do "soc 40"
wait_for "the first state of charge starts and ends the session so far" \
  "get_holds $history '.items[0] | .startSoc == 40 and .endSoc == 40'"
run_job proxy_smart_charging_statistic_sync_user_code "energy 10 2 1"
peer_do "soc 45"
wait_for "5 points more: the session shows the energies" \
  "get_holds $history '.items[0] | .endSoc == 45 and .chargingBatteryEnergy == 10 and .chargingComfortEnergy == 2
     and .chargingEnergySum == 12 and .chargingType == \"ac_charging_active\"'"
run_job proxy_time_user_code "time 1767265200"
peer_do "plug out"
wait_for "unplugged an hour later: the session is closed" \
  "get_holds $history '.items | length == 1 and .[0].endChargingSession == \"2026-01-01T11:00:00\"
     and .[0].chargingSessionDuration == 3600 and .[0].startSoc == 40 and .[0].endSoc == 45'"
request GET "$history"
cp "$tmp/body" "$tmp/recorded.json"

answer=$("$state_request" -w 30 kPrepSD)
check "kPrepSD answered kSuccess (got '$answer')" '[ "$answer" = kSuccess ]'
check "no crash in the first run" '! crashes'
# The statistic keeps version 1, which a build that knows no readings reads;
# the vehicle's readings are stored beside it.
port_folder="$ZUL_KVS_ROOT/ZUL_Key_Value_Port"
check "the statistic is stored as version 1" \
  '[ "$(od -An -tx1 -N1 "$port_folder/dataset_SmartChargingStatistic" | tr -d " ")" = 01 ]'
check "the readings are stored under their own key" \
  'LC_ALL=C grep -q chargingCoreInformations "$port_folder/dataset_SmartChargingStatistic_readings"'
# The power cut after prepare-shutdown: nothing is saved at exit.
kill -9 "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=
offers=$(peer_lines '.field == "activeChargingProfiles"')
start_app second
request GET "$history"
check "after the restart the session reads as before" \
  'jq -e --slurpfile before "$tmp/recorded.json" ". == \$before[0]" "$tmp/body" >/dev/null'
wait_for "the vehicle sees the sync service of the new process" \
  "[ \"\$(peer_lines '.field == \"activeChargingProfiles\"')\" -gt $offers ]"
peer_subscribed
request GET "$history"
check "the values the peer holds start no second session" \
  'jq -e --slurpfile before "$tmp/recorded.json" ". == \$before[0]" "$tmp/body" >/dev/null'

# A second session, cut by prepare-shutdown and a power cut.
run_job proxy_charging_management_core_user_code "plug in"
peer_do "soc 50"
wait_for "plugged in again: a second session" "get_holds $history '.items | length == 2 and .[1].endSoc == 50'"
prep_sd "second run"
check "no crash in the second run" '! crashes'
kill -9 "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=
# A peer of its own for the third run: the vehicle's first exchange comes in
# the order given, the plug state before the readings.
kill -9 "$peer_pid"
wait "$peer_pid" 2>/dev/null
exec {peer_fd}>&-
start_app third
start_peer third
peer_subscribed
run_job proxy_time_user_code "time 1767268800" # 12:00 UTC
run_job proxy_charging_management_core_user_code "plug out"
run_job proxy_smart_charging_statistic_sync_user_code "soc 44"
run_job proxy_smart_charging_statistic_sync_user_code "energy 30 5 1"
check "the resumed session closed with the readings that came after its plug state" \
  "get_holds $history '.items | length == 2 and .[1].endChargingSession == \"2026-01-01T12:00:00\"
     and .[1].startSoc == 50 and .[1].endSoc == 44 and .[1].chargingBatteryEnergy == 30
     and .[1].chargingComfortEnergy == 5 and .[1].chargingEnergySum == 35'"

# A third session, stopped after kPrepSD; the driver unplugs while the
# process is down, and the vehicle, awake again, reports that it is not
# charging, its energies reset: the resumed session closes as these lines
# close it when the process stays up.
run_job proxy_time_user_code "time 1783677600" # 2026-07-10 10:00 UTC
peer_do "plug in"
wait_for "plugged in: a third session" "get_holds $history '.items | length == 3'"
peer_do "soc 40"
wait_for "the third session starts at 40" "get_holds $history '.items[2].endSoc == 40'"
run_job proxy_smart_charging_statistic_sync_user_code "energy 12 1 1"
peer_do "soc 80"
wait_for "the third session shows its energies" \
  "get_holds $history '.items | length == 3 and .[2].endSoc == 80 and .[2].chargingEnergySum == 13'"
prep_sd "third run"
stop_app
check "no crash in the third run" '! crashes'
peer_do "time 1783680000" "plug out" "energy 0 0 0"
peer_reach "unplugged while the process is down"
start_app fourth
peer_subscribed
wait_for "the resumed session closed with its own readings, not the idle vehicle's" \
  "get_holds $history '.items | length == 3 and .[2].endChargingSession == \"2026-07-10T10:40:00\"
     and .[2].chargingSessionDuration == 2400 and .[2].startSoc == 40 and .[2].endSoc == 80
     and .[2].chargingBatteryEnergy == 12 and .[2].chargingComfortEnergy == 1 and .[2].chargingEnergySum == 13
     and .[2].chargingType == \"ac_charging_active\"'"
stop_app
check "no crash in the fourth run" '! crashes'
finish
