#!/usr/bin/env bash
# End to end over SOME/IP: a factory reset while the storage's file system is
# read-only cannot remove the stored charging model. The REST reset element
# and the diagnostic routine answer it as failed and nothing changes: the
# profile stays, in memory and stored, also after a kill. Tried again once
# the storage takes writes, the reset holds across a kill right after it.
#   vehicle_reset_refused_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
state_request="$3"
config="$4"
passed="a reset the storage refuses: answered as failed, nothing lost; done for good once the storage takes it"
# A read-only file system of the test's own: a tmpfs in a mount namespace of
# its own.
own_mounts=1
source "$(dirname "$0")/vehicle_common.sh"
storage_on_tmpfs
model="$ZUL_KVS_ROOT/ZUL_Key_Value_Port/dataset_ChargingManagementExtended"
# The basic profile seeded (offset 53).
write_data_set "$ZUL_KVS_ROOT" 53=01

names() { request GET "$cme/chargingProfiles" && jq -c '[.items[] | .customName // "-"] | sort' "$tmp/body"; }
reset_flag_is() { get_holds "$cme/resetToFactoryData" ".items[0].resetToFactoryData == \"$1\""; }
# routine_answers N FILTER: the Nth routine reply of the peer (from 1) satisfies FILTER.
routine_answers() {
  wait_for "routine reply $1" "[ \"\$(peer_lines '.call == \"routine\"')\" -ge $1 ]" &&
    [ "$(jq -cR 'fromjson? | select(.call == "routine")' "$peer_out" | sed -n "$1p" | jq "$2")" = true ]
}

start_app first
start_peer peer
peer_subscribed
request POST "$cme/chargingProfiles" '{"customName":"Kept"}'
check "a profile made (got $code)" '[ "$code" = 201 ]'
answer=$("$state_request" -w 30 kPrepSD)
check "kPrepSD answered kSuccess (got '$answer')" '[ "$answer" = kSuccess ] && [ -s "$model" ]'
request GET "$cme/resetToFactoryData"
reset_uri=$(jq -r '.items[0].uri' "$tmp/body")

mount -o remount,ro "$ZUL_KVS_ROOT"
check "the storage is read-only" '! touch "$ZUL_KVS_ROOT/ZUL_Key_Value_Port/probe" 2>/dev/null'
request POST "$reset_uri" '{"resetToFactoryData":"origin"}'
check "REST reset answered 409 Update failed (got $code $(cat "$tmp/body"))" \
  '[ "$code" = 409 ] && [ "$(cat "$tmp/body")" = "error_code=(2050300) resource=(resetToFactoryData) reason=(Update failed)" ]'
check "the removal failure logged" 'grep -q "ClearFromKvs operation failed.*EROFS" "$app_log"'
check "REST reset: the reset flag as before" 'reset_flag_is notOrigin'
peer_do "routine profiles start"
check "the routine answers UDSServiceFailed, general programming failure" \
  "routine_answers 1 '.returnCode == 2 and .payload == \"727272\"'"
# Nothing was posted: a reset job would have rebuilt the model by the time
# a job posted now has run.
run_job proxy_time_user_code "time 1767261600 +01:00"
check "the profile kept (got $(names))" '[ "$(names)" = "[\"-\",\"Kept\"]" ]'
mount -o remount,rw "$ZUL_KVS_ROOT"
kill_and_start second
check "after a kill the profile is there as stored (got $(names))" '[ "$(names)" = "[\"-\",\"Kept\"]" ]'

# Tried again with the storage writable: done, and it holds across a kill.
request GET "$cme/resetToFactoryData"
reset_uri=$(jq -r '.items[0].uri' "$tmp/body")
request POST "$reset_uri" '{"resetToFactoryData":"origin"}'
check "REST reset answered 200 (got $code)" '[ "$code" = 200 ]'
check "the stored model removed at once" '[ ! -e "$model" ]'
kill_and_start third
check "after a kill the reset holds (got $(names))" '[ "$(names)" = "[\"-\"]" ]'
request POST "$cme/chargingProfiles" '{"customName":"Later"}'
answer=$("$state_request" -w 30 kPrepSD)
check "kPrepSD answered kSuccess (got '$answer')" '[ "$answer" = kSuccess ] && [ -s "$model" ]'
peer_do "routine profiles start"
check "the routine answers success" "routine_answers 2 '.returnCode == 0'"
check "the stored model removed" '[ ! -e "$model" ]'
kill_and_start fourth
check "after a kill the routine's reset holds (got $(names))" '[ "$(names)" = "[\"-\"]" ]'
stop_app
check "no crash" '! crashes'
finish
