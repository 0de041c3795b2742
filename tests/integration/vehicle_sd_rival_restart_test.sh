#!/usr/bin/env bash
# End to end over SOME/IP: the application stopped and started ten times
# (kPrepSD, then SIGTERM, every third time SIGKILL), as a vehicle does at
# every sleep, beside the vehicle peer that has served it and two rivals at
# addresses of their own that offer the same services all along: a second
# vehicle peer that would hand over another coding data set, a plugged-in car
# at 5 % and a time in 2033, and a host that offers the UDP services every
# 20 ms and serves nothing. At every start the vehicle holds all seven
# services: no session of the rival's is recorded, the rival's coding data
# set is not taken over and the profiles the user made stay.
#   vehicle_sd_rival_restart_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
state_request="$3"
config="$4"
passed="two rivals beside the vehicle take none of its services across ten stops and starts of the application"
source "$(dirname "$0")/vehicle_common.sh"
history="$scs/chargingHistories"
stored_providers="$ZUL_KVS_ROOT/ZUL_Key_Value_Port/dataset_someip_providers"
profile_names() { request GET "$cme/chargingProfiles" && jq -c '[.items[] | .customName // "-"] | sort' "$tmp/body"; }

# Addresses of this test's own, from its SD port.
rival="127.12.$((sd_port / 256)).$((sd_port % 256))"
host="127.13.$((sd_port / 256)).$((sd_port % 256))"
rival_pid=
rival_fd=
host_pid=
# The rivals end with the test, whatever ends it.
eval "leave_$(declare -f finish)"
finish() {
  [ -n "$rival_fd" ] && exec {rival_fd}>&-
  [ -n "$rival_pid" ] && kill -9 "$rival_pid" 2>/dev/null
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  leave_finish
}

# A value of each service before the application subscribes, so that each
# subscription brings it (the built-in coding data set, which changes
# nothing): the vehicle serves the application all seven.
start_peer vehicle
peer_do "time 1767261600 00:00:00+00:00" "plug out" "soc 50" "units distanceUnit=1" "speed 0" \
  "position 48.1 11.5" "coding"
start_app first
peer_subscribed
for name in Home Office Night; do
  request POST "$cme/chargingProfiles" "{\"customName\":\"$name\"}"
  check "profile $name made" '[ "$code" = 201 ]'
done
made=$(profile_names)
set_before=$(stored_set 73)
# Every service served the application once: each provider stored at once.
wait_for "the seven providers stored" '[ "$(stat -c %s "$stored_providers" 2>/dev/null)" = $((1 + 7 * 10 + 16)) ]'

mkfifo "$tmp/rival.in"
ZUL_COM_UNICAST="$rival" "$peer" <"$tmp/rival.in" >"$tmp/rival.out" 2>"$tmp/rival.err" &
rival_pid=$!
exec {rival_fd}>"$tmp/rival.in"
printf '%s\n' "coding 2=0A" "time 2000000000" "plug in" "soc 5" >&"$rival_fd"
/usr/bin/python3 "$(dirname "$0")/sd_attack.py" rival "$ZUL_COM_CONFIG" 127.0.0.1 "$sd_port" "$host" >"$tmp/host.out" &
host_pid=$!
wait_for "the host offers" "grep -qs offering '$tmp/host.out'"
wait_for "the rival's offers refused while the vehicle serves" "grep -q 'which 127.0.0.2:[0-9]* offers' '$app_log'"

for start in $(seq 1 10); do
  prep_sd "before start $start"
  if [ $((start % 3)) -eq 0 ]; then
    kill_and_start "start$start"
  else
    stop_app
    start_app "start$start"
  fi
  peer_do "await subscribed 30"
  peer_reach "subscribed $start"
  check "start $start: the vehicle holds the seven services" '[ ! -s "$tmp/vehicle.err" ]'
  check "start $start: no rival's session" "get_holds $history '.items == []'"
  check "start $start: the profiles as made" '[ "$(profile_names)" = "$made" ]'
  check "start $start: the coding data set kept" '[ "$(stored_set 73)" = "$set_before" ]'
  [ "$fail" -eq 0 ] || finish
done

kill "$host_pid"
wait "$host_pid"
host_pid=
check "the host was subscribed to nothing" "jq -se 'last | .offers > 0 and .subscriptions == 0' '$tmp/host.out' >/dev/null"
printf '%s\n' "await subscribed 0" "mark end" >&"$rival_fd"
wait_for "the rival peer answers" "grep -q '\"mark\":\"end\"' '$tmp/rival.out'"
check "the rival peer was subscribed to nothing" "grep -q 'no subscription to [^,]*\(, [^,]*\)\{6\} within' '$tmp/rival.err'"
check "the rival peer was read nothing" "! grep -q served '$tmp/rival.out'"
stop_app
check "no crash" '! crashes'
finish
