#!/usr/bin/env bash
# End to end over SOME/IP: what the sync service tells the vehicle. Two
# quick writes of a control reach it in their order, never back to the
# first; once no profile is active, after the active profile is removed from
# the settings or after a factory reset, it holds no preferred window.
#   vehicle_sync_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
config="$4"
passed="the vehicle is told the newest values, and no preferred window without an active profile"
source "$(dirname "$0")/vehicle_common.sh"
# The basic profile seeded (offset 53).
write_data_set "$ZUL_KVS_ROOT" 53=01

# windows: the preferred times the vehicle holds, as [isActivated, startHour, endHour].
windows() { peer_last '.field == "preferredChargingTimes"' | jq -c '[.value[] | [.isActivated, .startHour, .endHour]]'; }
no_profile='{"field":"activeChargingProfiles","value":[{"id":1,"targetSoc":1,"maxChargeCurrent":2}]}'
# told_no_profile WHAT: the vehicle is told that no profile is active, and holds no preferred window.
told_no_profile() {
  wait_for "$1: the vehicle is told that no profile is active" \
    "[ \"\$(peer_last '.field == \"activeChargingProfiles\"')\" = '$no_profile' ]" &&
    wait_for "$1: the vehicle holds no preferred window (holds $(windows))" '[ "$(windows)" = "[]" ]' 10
}
# activate_window: the basic profile active, its first preferred time
# activated from 23:00 to 05:00; returns once the vehicle holds that window.
activate_window() {
  activate_profile "$basic"
  check "the basic profile made active (got $code)" '[ "$code" = 200 ]'
  request GET "$cme/chargingProfiles/$basic"
  request POST "$cme/preferredChargingTimes/$(jq -r '.preferredChargingTime[0].id' "$tmp/body")" \
    '{"isActivated":true,"startTime":"23:00:00","endTime":"05:00:00"}'
  check "the preferred time activated (got $code)" '[ "$code" = 200 ]'
  wait_for "the vehicle holds the activated window" '[ "$(windows | jq -c ".[0]")" = "[true,23,5]" ]'
}

start_app only
start_peer peer
peer_subscribed
run_job proxy_time_user_code "time 1767261600 +01:00" # 2026-01-01 10:00:00 UTC
request GET "$cme/chargingProfiles"
basic=$(jq -r '.items[0].id' "$tmp/body")
activate_window

# Two writes of the target state of charge, one right after the other: the
# second's values come last, and nothing of the first follows them.
request GET "$cme/chargingProfiles/$basic"
soc="$cme/valueControls/$(jq -r '.targetSoc.id' "$tmp/body")"
request POST "$soc" '{"currentValue":60}'
check "the first write (got $code)" '[ "$code" = 200 ]'
request POST "$soc" '{"currentValue":70}'
check "the second write (got $code)" '[ "$code" = 200 ]'
socs() { jq -cR 'fromjson? | select(.field == "activeChargingProfiles") | .value[0].targetSoc' "$peer_out" | tr '\n' ' '; }
wait_for "the second write published at once and re-published" '[ "$(socs | grep -o "70" | wc -l)" -eq 2 ]'
check "the vehicle never went back to the first write (got $(socs))" '! socs | grep -q "70 .*60"'

request GET "$cme/settings"
request DELETE "$cme/settings/$(jq -r '.items[0].id' "$tmp/body")" '{"activeProfile":""}'
check "the active profile removed (got $code)" '[ "$code" = 200 ]'
told_no_profile "active profile removed"

activate_window
request GET "$cme/resetToFactoryData"
request POST "$(jq -r '.items[0].uri' "$tmp/body")" '{"resetToFactoryData":"origin"}'
check "the factory reset asked for (got $code)" '[ "$code" = 200 ]'
told_no_profile "factory reset"

stop_app
check "no crash" '! crashes'
finish
