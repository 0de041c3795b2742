#!/usr/bin/env bash
# End to end over SOME/IP: the diagnostic routine that resets the charging
# profiles, called by the vehicle, resets the charging model and removes the
# stored model, keeping the coding data set in force; the other routines and a data
# identifier answer without acting.
#   vehicle_diagnostics_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
state_request="$3"
config="$4"
passed="the diagnostic routines and data identifiers over SOME/IP"
source "$(dirname "$0")/vehicle_common.sh"
port_folder="$ZUL_KVS_ROOT/ZUL_Key_Value_Port"
# The basic profile seeded (offset 53).
write_data_set "$ZUL_KVS_ROOT" 53=01

start_app only
start_peer peer
peer_subscribed
request POST "$cme/chargingProfiles" '{"customName":"Extra"}'
check "a second profile created (got $code)" '[ "$code" = 201 ]'
answer=$("$state_request" -w 30 kPrepSD)
check "kPrepSD answered kSuccess (got '$answer')" '[ "$answer" = kSuccess ]'
check "the charging model stored" '[ -s "$port_folder/dataset_ChargingManagementExtended" ]'

# reply N FILTER: the Nth reply (from 1) of a call satisfies FILTER.
reply() { [ "$(jq -cR 'fromjson? | select(.call)' "$peer_out" | sed -n "$1p" | jq "$2")" = true ]; }
# Neither the statistics nor the timers routine acts.
peer_do "routine statistics start" "routine timers start" "routine profiles results"
wait_for "three replies" "[ \"\$(peer_lines .call)\" -ge 3 ]"
check "the statistics routine answers Start" \
  "reply 1 '. == {\"call\":\"routine\",\"service\":\"RoutineService_ToskResetChargingStatistics\",\"method\":\"Start\",\"returnCode\":0}'"
check "the timers routine answers Start" \
  "reply 2 '. == {\"call\":\"routine\",\"service\":\"RoutineService_ToskResetChargingTimers\",\"method\":\"Start\",\"returnCode\":0}'"
check "RequestResults answers the result 0" "reply 3 '.method == \"RequestResults\" and .returnCode == 0 and .result == 0'"
check "nothing reset: two profiles" "get_holds $cme/chargingProfiles '.items | length == 2'"

# The profiles routine resets the charging model: the seeded profile only.
peer_do "routine profiles start"
wait_for "the profiles routine answers Start" "[ \"\$(peer_lines .call)\" -ge 4 ]" &&
  check "with return code 0" "reply 4 '.service == \"RoutineService_ToskResetChargingProfiles\" and .returnCode == 0'"
wait_for "the charging model reset: the basic profile alone" \
  "get_holds $cme/chargingProfiles '.items | length == 1 and .[0].profileType == \"locationIndependent\"'"
wait_for "the stored charging model removed" '[ ! -e "$port_folder/dataset_ChargingManagementExtended" ]'
check "the stored coding data set kept" '[ "$(od -An -tx1 -j53 -N1 "$port_folder/dataset_ds_ltpv")" = " 01" ]'
check "the reset logged" 'grep -q "routineservice_toskresetchargingprofiles_impl: ResetChargingManagementExtended" "$app_log"'

# A data identifier answers a value-initialised reply: status byte 0, no data.
peer_do "identifier 1170 read" "identifier 1175 cancel"
wait_for "two more replies" "[ \"\$(peer_lines .call)\" -ge 6 ]"
check "Read: status 0 and no data" \
  "reply 5 '. == {\"call\":\"identifier\",\"service\":\"DataIdentifier_TOSKSomeipDataBusServiceNotAvailable\",
     \"method\":\"Read\",\"returnCode\":0,\"status\":0,\"data\":\"\"}'"
check "Cancel: return code 0" "reply 6 '.method == \"Cancel\" and .returnCode == 0'"
check "the read logged" 'grep -q "dataidentifier_tosksomeipdatabusservicenotavailable_impl: Read" "$app_log"'

stop_app
check "no crash" '! crashes'
finish
