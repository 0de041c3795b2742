#!/usr/bin/env bash
# End to end over SOME/IP: with a valid vehicle time, a charging timer that
# a client creates over REST becomes the next charging timer, and the vehicle
# receives it and the active profile through the sync service; changes over
# REST reach the vehicle, first as published at once, then re-published
# with the activation flags.
#   vehicle_timer_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
config="$4"
passed="timers and the active profile from REST reach the vehicle over SOME/IP"
source "$(dirname "$0")/vehicle_common.sh"
# The basic profile seeded (offset 53), room for a fourth timer on it (offset 3).
write_data_set "$ZUL_KVS_ROOT" 53=01 3=04

start_app only
start_peer peer
peer_subscribed
run_job proxy_time_user_code "time 1767261600 +01:00" # Thursday 2026-01-01 10:00:00 UTC, vehicle at UTC+1

# The active profile: published at once, then again with the activated
# preferred times.
request GET "$cme/chargingProfiles"
basic=$(jq -r '.items[0].id' "$tmp/body")
activate_profile "$basic"
check "the basic profile made active (got $code)" '[ "$code" = 200 ]'
profile='{"field":"activeChargingProfiles","value":[{"id":1,"isOwnCurrentUsed":false,"isSmartChargingUsed":false,
  "targetSoc":100,"minSoc":0,"maxChargeCurrent":1,"autounlockAc":0,"autounlockDc":1}]}'
profile=$(jq -c . <<<"$profile")
wait_for "the vehicle sees the active profile, and 400 ms later again" \
  "[ \"\$(grep -cxF '$profile' \"\$peer_out\")\" -ge 2 ]"
check "the four seeded preferred times, none activated" \
  '[ "$(peer_last ".field == \"preferredChargingTimes\"" | jq -c "[.value[] | [.id, .isActivated, .startHour, .endHour]]")" \
     = "[[1,false,22,6],[2,false,22,6],[3,false,22,6],[4,false,22,6]]" ]'

# A timer created over REST is the next charging timer: published as not
# activated, then 400 ms later as activated.
request POST "$cme/chargingTimers" \
  '{"departureDate":"2026-01-02","departureTime":"07:30:00","isCyclic":false,"isTimerActivated":true,
    "isChargingOptionActivated":true,"isClimatingOptionActivated":false}'
check "the timer created (got $code)" '[ "$code" = 201 ]'
check "its departure carries the vehicle's zone offset" \
  "get_holds $cme/chargingTimers '[.items[] | select(.isCyclic == false) | .departureTime]
     == [\"07:30:00+01:00\"]'"
# next_timer ACTIVATED HOUR MINUTE: the sync service's one next-timer entry.
next_timer() {
  jq -c . <<<"{\"field\":\"nextChargingTimers\",\"value\":[{\"id\":1,\"isActivated\":$1,\"nextChargingTimerYear\":2026,
    \"nextChargingTimerMonth\":1,\"nextChargingTimerDay\":2,\"nextChargingTimerHour\":$2,\"nextChargingTimerMinute\":$3,
    \"isClimatingNeeded\":false,\"isChargingNeeded\":true}]}"
}
# line_of TEXT: the number of the first peer line that is TEXT (0: none).
line_of() { grep -nxF "$1" "$peer_out" | head -n 1 | cut -d: -f1 | grep . || echo 0; }
wait_for "the vehicle sees the new next timer activated" "[ \$(line_of '$(next_timer true 7 30)') -gt 0 ]"
check "published as not activated first" \
  '[ "$(line_of "$(next_timer false 7 30)")" -gt 0 ] &&
   [ "$(line_of "$(next_timer false 7 30)")" -lt "$(line_of "$(next_timer true 7 30)")" ]'
get_holds "$cme/nextChargingTimers" '.items[0].nextChargingTimer | has("id")'
check "REST names the next charging timer" '[ "$code" = 200 ]'

# A change of the departure over REST reaches the vehicle the same way.
timer=$(jq -r '.items[0].nextChargingTimer.id' "$tmp/body")
request POST "$cme/chargingTimers/$timer" '{"departureTime":"08:45:00"}'
check "the departure changed (got $code)" '[ "$code" = 200 ]'
wait_for "the vehicle sees the changed departure activated" "[ \$(line_of '$(next_timer true 8 45)') -gt 0 ]"
check "the change published as not activated first" \
  '[ "$(line_of "$(next_timer false 8 45)")" -gt "$(line_of "$(next_timer true 7 30)")" ] &&
   [ "$(line_of "$(next_timer false 8 45)")" -lt "$(line_of "$(next_timer true 8 45)")" ]'

# A change of the active profile: published at once and 400 ms later.
request POST "$cme/chargingProfiles/$basic" '{"isSmartChargingUsed":true}'
check "the profile changed (got $code)" '[ "$code" = 200 ]'
smart=$(jq -c '.value[0].isSmartChargingUsed = true' <<<"$profile")
wait_for "the vehicle sees the changed profile twice" "[ \"\$(grep -cxF '$smart' \"\$peer_out\")\" -ge 2 ]"

stop_app
check "no crash" '! crashes'
finish
