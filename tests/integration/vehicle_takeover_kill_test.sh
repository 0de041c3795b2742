#!/usr/bin/env bash
# End to end over SOME/IP: the process killed the moment a coding data set's
# takeover has removed the stored charging model, and the moment it has
# stored the new set. Either way the next start ends as the takeover would
# have: the new set in force, the profiles made under the old one gone, and
# every profile can be changed (with the old model under the new set, one
# timer a profile, each rename was refused as TooManyTimers).
#   vehicle_takeover_kill_test.sh APP PEER STATE_REQUEST CONFIG KILL_ON_ENTRY
set -u
app="$1"
peer="$2"
state_request="$3"
config="$4"
kill_on_entry="$5"
passed="a takeover killed after each storage step: the next start takes the set over, every profile changes"
source "$(dirname "$0")/vehicle_common.sh"
folder="$ZUL_KVS_ROOT/ZUL_Key_Value_Port"
# Room for ten profiles (offset 2), then also one timer a profile (offset 3:
# at most, 16: made with each profile).
before="2=0A"
after="2=0A 3=01 16=01"

# all_renamed: each profile takes a new name.
all_renamed() {
  local id
  request GET "$cme/chargingProfiles"
  for id in $(jq -r '.items[].id' "$tmp/body"); do
    request POST "$cme/chargingProfiles/$id" '{"customName":"Renamed"}'
    [ "$code" = 200 ] || { echo "rename of $id: $code $(cat "$tmp/body")"; return 1; }
  done
}

start_peer peer
for step in "removed dataset_ChargingManagementExtended" "replaced dataset_ds_ltpv"; do
  read -r event entry <<<"$step"
  rm -rf "$ZUL_KVS_ROOT"
  peer_do "coding $before"
  start_app "before-$event"
  wait_for "$event: the first set taken over" '[ "$(stored_set 4)" = 02000a03 ] && grep -q "Save new DS" "$app_log"'
  request POST "$cme/chargingProfiles" '{"customName":"A"}'
  request POST "$cme/chargingProfiles" '{"customName":"B"}'
  check "$event: two profiles made (got $code)" '[ "$code" = 201 ]'
  answer=$("$state_request" -w 30 kPrepSD)
  check "$event: kPrepSD answered kSuccess (got '$answer')" '[ "$answer" = kSuccess ] && [ -f "$folder/$entry" ]'

  kill_when "$event" "$entry" "$event" "coding $after"

  start_app "after-$event"
  wait_for "$event: the new set in force" '[ "$(stored_set 4)" = 02000a01 ]'
  wait_for "$event: the profiles made under the old set gone" \
    "get_holds $cme/chargingProfiles '[.items[] | select(.customName == \"A\" or .customName == \"B\")] == []'"
  request POST "$cme/chargingProfiles" '{"customName":"C"}'
  check "$event: a profile made under the new set (got $code)" '[ "$code" = 201 ]'
  check "$event: every profile renamed" 'all_renamed'
  check "$event: one timer a profile" "get_holds $cme/chargingProfiles '[.items[].chargingTimer | length] | all(. <= 1)'"
  stop_app
  check "$event: no crash" '! crashes'
done
finish
