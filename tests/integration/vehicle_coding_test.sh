#!/usr/bin/env bash
# End to end over SOME/IP: a coding data set that the vehicle hands over
# allows more charging profiles; the application takes it over, stores it,
# rebuilds the charging model, and the larger limit holds over REST, also
# after a restart. A set that turns a REST service off makes its paths not
# found, as at a start under that set, never unavailable; a set that turns
# it on again serves it again.
#   vehicle_coding_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
config="$4"
passed="a coding data set from the vehicle over SOME/IP taken over, its limit held over REST"
source "$(dirname "$0")/vehicle_common.sh"
stored="$ZUL_KVS_ROOT/ZUL_Key_Value_Port/dataset_ds_ltpv"

# create_profiles N: creates N profiles; the number created goes to $created.
create_profiles() {
  created=0
  for _ in $(seq 1 "$1"); do
    request POST "$cme/chargingProfiles" "{\"customName\":\"P$created\"}"
    [ "$code" = 201 ] && created=$((created + 1))
  done
}

start_app first
start_peer peer
peer_subscribed
create_profiles 7
check "the built-in limit: six profiles of seven (got $created)" '[ "$created" -eq 6 ]'
check "the seventh refused as too many (got $code)" '[ "$code" = 409 ] && grep -q TooManyProfiles "$tmp/body"'

# The built-in data set but for a higher minor version (offset 1) and room
# for ten profiles (offset 2).
peer_do "coding 1=01 2=0A"
wait_for "the application read the coding data set" \
  "[ \"\$(peer_lines '.served == \"getDiagnosticDataValues\" and .id == \"0x7224\" and .diagReturnType == 0')\" -ge 1 ]"
wait_for "taken over: the data set is stored" '[ -f "$stored" ] && [ "$(od -An -tx1 -N3 "$stored" | tr -d " ")" = 02010a ]'
check "stored as handed over, 73 bytes" '[ "$(wc -c <"$stored")" -eq 73 ]'
wait_for "the charging model rebuilt: the profiles are gone" "get_holds $cme/chargingProfiles '.items == []'"
check "the takeover logged, with the profiles it dropped" \
  'grep -q "Save new DS and initialized LTPV with it: the stored charging model was reset to the defaults of the new DS, 6 profiles dropped$" "$app_log"'
# The peer's software composition (0000 unless given) lets the monitors be
# reported passed: no error line for it.
check "the software composition read without an error" \
  '[ "$(peer_lines ".served == \"getDiagnosticDataValues\" and .id == \"0x0442\" and .diagReturnType == 0")" -ge 1 ] &&
   ! grep -q "^\[ERROR\].*GetDidSoftwareCompositionList" "$app_log"'
create_profiles 11
check "the new limit: ten profiles of eleven (got $created)" '[ "$created" -eq 10 ]'

# A lower minor version and another major version are refused and change nothing.
peer_do "coding 2=0C"
wait_for "a lower minor version refused" 'grep -q "Minor Version has Changed" "$app_log"'
peer_do "coding 0=03 1=01 2=0C"
wait_for "another major version refused" 'grep -q "Major Version has Changed" "$app_log"'
check "the stored data set kept" '[ "$(od -An -tx1 -N3 "$stored" | tr -d " ")" = 02010a ]'
get_holds "$cme/chargingProfiles" '.items | length == 10'
check "the profiles kept" '[ "$code" = 200 ]'

# Each service turned off in turn (offset 71 the charging service's byte, 72
# the statistic's) while the other serves on, then on again. A client reads
# the service turned off until it is not found: answered as before (200) or
# 404 on the way, never 503, which is for a stop.
request GET "$scs/resetToFactoryDatas"
statistic_element="$scs/resetToFactoryDatas/$(jq -r '.items[0].id' "$tmp/body")"
for turn in "72=00 $statistic_element .id $cme/settings" "71=00 $cme/settings .items|length==1 $statistic_element"; do
  read -r byte off_path served on_path <<<"$turn"
  : >"$tmp/codes"
  peer_do "coding 1=01 2=0A $byte"
  wait_for "$byte: the service turned off is not found" \
    "request GET $off_path; echo \"\$code\" >>\"\$tmp/codes\"; [ \"\$code\" = 404 ]"
  check "$byte: answered as before until then (got $(sort "$tmp/codes" | uniq -c | tr -s ' \n' ' '))" \
    '! grep -qv "^\(200\|404\)$" "$tmp/codes"'
  request GET "$on_path"
  check "$byte: the other service serves on (got $code)" '[ "$code" = 200 ]'
  peer_do "coding 1=01 2=0A"
  wait_for "$byte: turned on again, the service serves" "get_holds $off_path '$served'"
done

stop_app
check "no crash in the first run" '! crashes'
start_app second
request GET "$cme/chargingProfiles"
create_profiles 11
check "after a restart the stored data set holds: ten profiles (got $created)" '[ "$created" -eq 10 ]'
stop_app
check "no crash in the second run" '! crashes'
finish
