#!/usr/bin/env bash
# End to end over SOME/IP: the stored coding data set damaged while the
# process is down (cut short, a folder in its place, one byte changed, which
# its check finds). It is kept aside and the vehicle's set, the same as
# before, is taken over without a reset: the stored profiles stay, also after
# the next restart, and also when the process was killed after keeping the
# set aside and before the vehicle's set came. A
# stored model that does not fit the vehicle's set is kept aside, not deleted,
# also when the process was killed the moment that set was stored.
#   vehicle_damaged_set_test.sh APP PEER STATE_REQUEST CONFIG KILL_ON_ENTRY
set -u
app="$1"
peer="$2"
state_request="$3"
config="$4"
kill_on_entry="$5"
passed="a damaged coding data set file: the vehicle's set taken over, the stored profiles kept or kept aside"
source "$(dirname "$0")/vehicle_common.sh"
folder="$ZUL_KVS_ROOT/ZUL_Key_Value_Port"
stored="$folder/dataset_ds_ltpv"
model="$folder/dataset_ChargingManagementExtended"

names() { request GET "$cme/chargingProfiles" && jq -c '[.items[].customName] | sort' "$tmp/body"; }
# damage HOW: the stored data set cut to 40 bytes, a folder in its place, or
# one byte changed: its room for profiles (offset 2) or its major version.
damage() {
  case "$1" in
    folder) rm -f "$stored" && mkdir -p "$stored/inner" ;;
    byte) printf '\x01' | dd of="$stored" bs=1 seek=2 conv=notrunc 2>/dev/null ;;
    major) printf '\x01' | dd of="$stored" bs=1 seek=0 conv=notrunc 2>/dev/null ;;
    *) truncate -s 40 "$stored" ;;
  esac
}

# The model: made under the vehicle's set (minor version 5, room for N
# profiles), with the profiles named, stored by kPrepSD; the storage saved
# aside for each case.
start_peer peer
# make_model ROOM NAMES...: a storage with NAMES stored under ROOM profiles.
make_model() {
  local room="$1" name
  shift
  rm -rf "$ZUL_KVS_ROOT"
  peer_do "coding 1=05 2=$room"
  start_app "made-$room"
  wait_for "made-$room: the vehicle's set taken over" '[ "$(stored_set)" = "0205${room,,}" ] && grep -q "Save new DS" "$app_log"'
  for name in "$@"; do
    request POST "$cme/chargingProfiles" "{\"customName\":\"$name\"}"
    check "made-$room: profile $name made (got $code)" '[ "$code" = 201 ]'
  done
  prep_sd "made-$room"
  stop_app
}

# Damaged, the vehicle serving the same set: its profiles kept, the set stored again.
make_model 08 A B C
rm -rf "$tmp/kept" && cp -a "$folder" "$tmp/kept"
for how in cut folder byte major; do
  rm -rf "$folder" && cp -a "$tmp/kept" "$folder"
  damage "$how"
  start_app "$how"
  check "$how: the damaged set kept aside" 'grep -q "Stored value of key dataset_ds_ltpv refused" "$app_log"'
  wait_for "$how: the vehicle's set stored again" '[ "$(stored_set)" = 020508 ]'
  wait_for "$how: taken over with the stored model" 'grep -q "the stored charging model kept" "$app_log"'
  check "$how: no reset" '! grep -q "Save new DS" "$app_log"'
  check "$how: the profiles kept (got $(names))" '[ "$(names)" = "[\"A\",\"B\",\"C\"]" ]'
  request POST "$cme/chargingProfiles" '{"customName":"D"}'
  check "$how: a profile made under the set (got $code)" '[ "$code" = 201 ]'
  prep_sd "$how"
  stop_app
  start_app "$how-again"
  check "$how-again: the stored set read" '! grep -q "key dataset_ds_ltpv refused" "$app_log"'
  check "$how-again: the profiles kept (got $(names))" '[ "$(names)" = "[\"A\",\"B\",\"C\",\"D\"]" ]'
  stop_app
  check "$how: no crash" '! crashes'
done

# Damaged, the process killed before the vehicle's set came (the vehicle
# serves one too short to take over): the next start finds no stored set but
# its copy kept aside, and takes the vehicle's set over as the first would have.
rm -rf "$folder" && cp -a "$tmp/kept" "$folder"
damage cut
peer_do "coding 00"
start_app killed
check "killed: the damaged set kept aside" 'grep -q "Stored value of key dataset_ds_ltpv refused" "$app_log"'
kill -9 "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=
check "killed: no set stored" '[ ! -e "$stored" ] && [ -f "$model" ]'
peer_do "coding 1=05 2=08"
start_app after-kill
wait_for "after-kill: the vehicle's set stored" '[ "$(stored_set)" = 020508 ]'
wait_for "after-kill: taken over with the stored model" 'grep -q "the stored charging model kept" "$app_log"'
check "after-kill: no reset" '! grep -q "Save new DS" "$app_log"'
check "after-kill: the profiles kept (got $(names))" '[ "$(names)" = "[\"A\",\"B\",\"C\"]" ]'
stop_app

# Damaged, the vehicle serving a set with room for fewer profiles than stored:
# the model is kept aside whole, the set's defaults seeded.
make_model 0A A B C D E F G H I
rm -rf "$tmp/nine" && cp -a "$folder" "$tmp/nine"
damage cut
peer_do "coding 1=05 2=08"
start_app smaller
wait_for "smaller: the vehicle's set stored" '[ "$(stored_set)" = 020508 ]'
wait_for "smaller: the model kept aside" \
  'grep -q "Stored value of key dataset_ChargingManagementExtended refused (.*TooManyProfiles" "$app_log"'
check "smaller: the set's defaults seeded (got $(names))" '[ "$(names)" = "[]" ]'
stop_app
copies=("$model".damaged-*)
check "smaller: one copy kept aside, the name free" '[ "${#copies[@]}" -eq 1 ] && [ -f "${copies[0]}" ] && [ ! -e "$model" ]'
# The copy is whole: put back under a set with room for it, it is the model again.
mv "${copies[0]}" "$model"
write_data_set "$ZUL_KVS_ROOT" 1=05 2=0A
peer_do "coding 1=05 2=0A"
start_app restored
check "restored: the nine profiles back (got $(names))" \
  '[ "$(names)" = "[\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\",\"H\",\"I\"]" ]'
stop_app

# The same, the process killed the moment the vehicle's set is stored, before
# the rebuild that checks the model: the next start checks it against the
# stored set and keeps it aside.
rm -rf "$folder" && cp -a "$tmp/nine" "$folder"
damage cut
peer_do "coding 00"
start_app stored-killed
kill_when stored-killed dataset_ds_ltpv replaced "coding 1=05 2=08"
copies=("$model".damaged-*)
check "stored-killed: the model stored, not yet checked" '[ -f "$model" ] && [ ! -e "${copies[0]}" ]'
start_app checked
check "checked: the stored set read" '[ "$(stored_set)" = 020508 ] && ! grep -q "key dataset_ds_ltpv refused" "$app_log"'
check "checked: the model kept aside" \
  'grep -q "Stored value of key dataset_ChargingManagementExtended refused (does not fit the coding data set in force: 9 charging profiles.*TooManyProfiles" "$app_log"'
check "checked: the set's defaults seeded (got $(names))" '[ "$(names)" = "[]" ]'
stop_app
copies=("$model".damaged-*)
check "checked: one copy kept aside, the name free" '[ "${#copies[@]}" -eq 1 ] && [ -f "${copies[0]}" ] && [ ! -e "$model" ]'
check "no crash" '! crashes'
finish
