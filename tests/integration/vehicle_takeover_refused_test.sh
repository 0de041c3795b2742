#!/usr/bin/env bash
# End to end over SOME/IP: the vehicle's new coding data set arrives while the
# storage's file system is read-only, under a model of nine profiles that the
# new set (room for eight) drops. The new set's defaults are in force at once,
# the log says what the storage refused, and kPrepSD answers kGeneralError
# until the storage takes it; then the stored model goes (removed, or kept
# aside where it stood beside a set that could not be read) before the model
# made since is stored, and a restart serves that one. Both as a change of
# the set and in place of a stored set that could not be read.
#   vehicle_takeover_refused_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
state_request="$3"
config="$4"
passed="a takeover the storage refuses: the new set's defaults at once, stored once the storage takes them"
# A read-only file system of the test's own: a tmpfs in a mount namespace of
# its own.
own_mounts=1
source "$(dirname "$0")/vehicle_common.sh"
storage_on_tmpfs
folder="$ZUL_KVS_ROOT/ZUL_Key_Value_Port"
model="$folder/dataset_ChargingManagementExtended"

names() { request GET "$cme/chargingProfiles" && jq -c '[.items[].customName] | sort' "$tmp/body"; }

start_peer peer
# refused CASE DAMAGE REFUSAL: nine profiles stored under room for ten; the
# stored set then damaged as DAMAGE says (none, or cut short); the storage
# read-only when the vehicle's set with room for eight comes; the log line
# that says what the storage refused.
refused() {
  local name="$1" damage="$2" refusal="$3" answer
  find "$ZUL_KVS_ROOT" -mindepth 1 -delete
  peer_do "coding 1=05 2=0A"
  start_app "$name-made"
  wait_for "$name: the first set taken over" '[ "$(stored_set)" = 02050a ] && grep -q "Save new DS" "$app_log"'
  for profile in A B C D E F G H I; do
    request POST "$cme/chargingProfiles" "{\"customName\":\"$profile\"}"
  done
  check "$name: nine profiles made (got $(names))" '[ "$(names)" = "[\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\",\"H\",\"I\"]" ]'
  prep_sd "$name-made"
  stop_app
  [ "$damage" = cut ] && truncate -s 40 "$folder/dataset_ds_ltpv"
  # A set too short to take over, so that the start takes none.
  peer_do "coding 00"
  start_app "$name"
  peer_subscribed
  mount -o remount,ro "$ZUL_KVS_ROOT"
  check "$name: the storage is read-only" '! touch "$folder/probe" 2>/dev/null'
  peer_do "coding 1=05 2=08"
  wait_for "$name: the storage's refusal logged" 'grep -q "$refusal" "$app_log"'
  wait_for "$name: the new set's defaults served at once" '[ "$(names)" = "[]" ]'
  check "$name: no move aside said to be done" '! grep -q "kept aside; its defaults seeded" "$app_log"'
  check "$name: the stored model as it was" '[ -f "$model" ] && ! ls "$model".damaged-* >/dev/null 2>&1'
  request POST "$cme/chargingProfiles" '{"customName":"Made under eight"}'
  check "$name: a profile made under the new set (got $code)" '[ "$code" = 201 ]'
  answer=$("$state_request" -w 30 kPrepSD)
  check "$name: kPrepSD answered kGeneralError while read-only (got '$answer')" '[ "$answer" = kGeneralError ]'
  mount -o remount,rw "$ZUL_KVS_ROOT"
  prep_sd "$name: once writable"
  check "$name: the new set stored (got $(stored_set))" '[ "$(stored_set)" = 020508 ]'
  kill_and_start "$name-again"
  check "$name-again: the model made since served (got $(names))" '[ "$(names)" = "[\"Made under eight\"]" ]'
  check "$name-again: nothing stored refused" '! grep -q "Stored value of key .* refused" "$app_log"'
  stop_app
  check "$name: no crash" '! crashes'
}

refused change none "Coding data set taken over, but not yet stored: the storage refused the removal"
check "change: the model made under the set before removed" '! ls "$model".damaged-* >/dev/null 2>&1'
refused unreadable cut "the storage refused to keep the stored model aside"
copies=("$model".damaged-*)
check "unreadable: the nine profiles kept aside, not deleted" \
  '[ "${#copies[@]}" -eq 1 ] && [ -s "${copies[0]}" ]'
finish
