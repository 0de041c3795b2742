#!/usr/bin/env bash
# End to end over SOME/IP, across kPrepSD and restarts: a factory reset
# keeps the coding data set in force, so that the vehicle's unchanged set is
# not taken over again at the next start and what the user made since stays;
# a skipped cyclic timer keeps its date; the reset flag reads notOrigin after
# a start with a stored model; a resumed session unplugged before the first
# time closes with it and with the readings of the vehicle's first exchange.
#   vehicle_restart_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
state_request="$3"
config="$4"
passed="a factory reset, a skip and a session across kPrepSD and restarts: kept as the user left them"
source "$(dirname "$0")/vehicle_common.sh"
history="$scs/chargingHistories"
# The built-in data set with a higher minor version (offset 1), room for
# eight profiles (offset 2) and the basic profile seeded (offset 53).
coding="1=05 2=08 53=01"

reset_flag_is() { get_holds "$cme/resetToFactoryData" ".items[0].resetToFactoryData == \"$1\""; }
# profile_names: the names of the profiles, "-" for the basic profile's none.
profile_names() { request GET "$cme/chargingProfiles" && jq -c '[.items[] | .customName // "-"]' "$tmp/body"; }
# controls_alike: the control values of the vehicle's last active profile
# are those REST shows for the basic profile, none where REST shows none.
controls_alike() {
  local rest vehicle
  request GET "$cme/chargingProfiles/$basic?\$expand=1" || return 1
  rest=$(jq -c '{targetSoc: .targetSoc.currentValue, targetRange: .targetRange.currentValue,
    minSoc: .minSoc.currentValue, maxChargeCurrent: {reduced: 0, max: 1}[.maxChargeCurrent.switchValue // ""],
    autounlockAc: {off: 0, onPermanent: 1, onOnce: 2}[.autounlockAc.switchValue // ""],
    autounlockDc: {off: 0, onPermanent: 1, onOnce: 2}[.autounlockDc.switchValue // ""]}' "$tmp/body")
  vehicle=$(peer_last '.field == "activeChargingProfiles"' |
    jq -c '.value[0] | {targetSoc, targetRange, minSoc, maxChargeCurrent, autounlockAc, autounlockDc}')
  [ -n "$vehicle" ] && [ "$rest" = "$vehicle" ]
}

start_app first
check "nothing stored: the reset flag reads origin" 'reset_flag_is origin'
start_peer first
peer_subscribed
request POST "$cme/chargingProfiles" '{"customName":"Before"}'
peer_do "coding $coding"
wait_for "the vehicle's data set taken over: stored, the model rebuilt" \
  '[ "$(stored_set)" = 020508 ] && [ "$(profile_names)" = "[\"-\"]" ]'
run_job proxy_time_user_code "time 1767261600 +01:00" # Thursday 2026-01-01 10:00:00 UTC
peer_do "plug in"
wait_for "plugged in: one open session" "get_holds $history '.items | length == 1'"

# The factory reset: the model is rebuilt, the data set in force stays stored.
request POST "$cme/chargingProfiles" '{"customName":"Old"}'
request GET "$cme/resetToFactoryData"
reset_uri=$(jq -r '.items[0].uri' "$tmp/body")
request POST "$reset_uri" '{"resetToFactoryData":"origin"}'
check "the factory reset asked for (got $code)" '[ "$code" = 200 ]'
wait_for "the model rebuilt: the profile made before the reset is gone" '[ "$(profile_names)" = "[\"-\"]" ]'
check "the data set in force still stored (got '$(stored_set)')" '[ "$(stored_set)" = 020508 ]'

# Made since the reset: a profile, and a cyclic timer of the basic profile skipped.
request POST "$cme/chargingProfiles" '{"customName":"Mine"}'
check "a profile created (got $code)" '[ "$code" = 201 ]'
request GET "$cme/chargingProfiles"
basic=$(jq -r '.items[] | select(has("customName") | not) | .id' "$tmp/body")
timer=$(jq -r '.items[] | select(has("customName") | not) | .chargingTimer[0].id' "$tmp/body")
activate_profile "$basic"
check "the basic profile made active (got $code)" '[ "$code" = 200 ]'
# A control value a new profile holds may not be removed; targetRange,
# which it does not hold, may: the vehicle is sent what REST shows.
request GET "$cme/chargingProfiles/$basic"
soc_path="$cme/valueControls/$(jq -r '.targetSoc.id' "$tmp/body")"
current_path="$cme/switchControls/$(jq -r '.maxChargeCurrent.id' "$tmp/body")"
for delete in "$cme/chargingProfiles/$basic|targetSoc" "$cme/chargingProfiles/$basic|maxChargeCurrent" \
  "$soc_path|currentValue" "$current_path|switchValue"; do
  request DELETE "${delete%|*}" "{\"${delete#*|}\":\"\"}"
  check "DELETE ${delete#*|} refused (got $code)" '[ "$code" = 409 ]'
done
request DELETE "$cme/chargingProfiles/$basic" '{"targetRange":""}'
check "DELETE targetRange accepted (got $code)" '[ "$code" = 200 ]'
request POST "$cme/chargingProfiles/$basic" '{"isOwnCurrentUsed":true}'
wait_for "the vehicle sees the change, with the control values REST shows" \
  "[ \"\$(peer_last '.field == \"activeChargingProfiles\"' | jq '.value[0].isOwnCurrentUsed')\" = true ] && controls_alike"
check "the vehicle was never sent a value REST does not show" \
  '[ "$(peer_lines ".field == \"activeChargingProfiles\" and (.value[0] | .targetSoc == 0 or has(\"targetRange\"))")" = 0 ]'
request POST "$cme/chargingTimers/$timer" \
  '{"isCyclic":true,"cyclicWeekdays":["monday","friday"],"departureTime":"07:00:00","isTimerActivated":true}'
check "its timer made cyclic on Mondays and Fridays (got $code)" '[ "$code" = 200 ]'
check "the timer is the next one, on Friday" \
  "get_holds $cme/nextChargingTimers '.items[0].nextChargingTimer.id == \"$timer\"' &&
   get_holds $cme/chargingTimers/$timer '.departureDate == \"2026-01-02\"'"
request GET "$cme/nextChargingTimers"
request POST "$cme/switchControls/$(jq -r '.items[0].skipTimerState.id' "$tmp/body")" '{"switchValue":"timerSkipped"}'
check "the timer skipped (got $code)" '[ "$code" = 200 ]'
check "skipped to Monday" "get_holds $cme/chargingTimers/$timer '.departureDate == \"2026-01-05\"'"
prep_sd "first run"
stop_app
check "no crash in the first run" '! crashes'

# The peer stays up: the new process reads the same data set and gets the time.
sent=$(peer_lines '.field == "activeChargingProfiles"')
start_app second
wait_for "the application read the coding data set" 'grep -q "reading data id:29220" "$app_log"'
run_job proxy_time_user_code "time 1767265200 +01:00" # an hour later, after the data set's handling
check "the unchanged data set not taken over again" '! grep -q "Save new DS" "$app_log"'
check "the profile made since the reset kept (got $(profile_names))" \
  '[ "$(profile_names)" = "[\"-\",\"Mine\"]" ]'
check "the skip kept" "get_holds $cme/chargingTimers/$timer '.departureDate == \"2026-01-05\"'"
wait_for "after the restart the vehicle gets the control values REST shows" \
  "[ \"\$(peer_lines '.field == \"activeChargingProfiles\"')\" -gt $sent ] && controls_alike"
prep_sd "second run"
stop_app
check "no crash in the second run" '! crashes'

# Without the peer: no time changes the model before it is read.
kill -9 "$peer_pid"
wait "$peer_pid" 2>/dev/null
exec {peer_fd}>&-
peer_pid=
peer_fd=
start_app third
check "a stored model imported: the reset flag reads notOrigin" 'reset_flag_is notOrigin'

# A new peer, without a time: the unplug of the resumed session comes first,
# then the first readings, then the time.
start_peer second
peer_subscribed
run_job proxy_charging_management_core_user_code "plug out"
run_job proxy_smart_charging_statistic_sync_user_code "soc 44"
run_job proxy_smart_charging_statistic_sync_user_code "energy 10 2 1"
run_job proxy_time_user_code "time 1767268800 +01:00" # 12:00 UTC
check "the resumed session closed with the first time and the readings of the first exchange" \
  "get_holds $history '.items | length == 1 and .[0].endChargingSession == \"2026-01-01T12:00:00\"
     and .[0].endSoc == 44 and .[0].chargingBatteryEnergy == 10 and .[0].chargingEnergySum == 12'"
run_job proxy_smart_charging_statistic_sync_user_code "soc 30"
check "a reading after the first exchange belongs to no session" "get_holds $history '.items[0].endSoc == 44'"
stop_app
check "no crash in the third run" '! crashes'
finish
