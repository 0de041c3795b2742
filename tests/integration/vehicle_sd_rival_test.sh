#!/usr/bin/env bash
# End to end over SOME/IP: a host at another address offers the six services
# the application consumes over UDP every 20 ms (TTL 3 s) and acknowledges
# every subscription, but sends no event. It takes none of them: not while
# the vehicle peer serves, nor when the peer, which has served the
# application, is killed and comes back only once its offers have run out;
# the peer is bound again and the charging session it then runs is recorded
# whole.
#   vehicle_sd_rival_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
config="$4"
passed="a host that offers the vehicle's services and serves nothing takes none of them across a vehicle restart"
source "$(dirname "$0")/vehicle_common.sh"
history="$scs/chargingHistories"
subscribes() { grep -c "subscribes to Service_ChargingManagementCore" "$app_log"; }

# An address of this test's own, from its SD port.
rival="127.11.$((sd_port / 256)).$((sd_port % 256))"
rival_pid=
# The rival ends with the test, whatever ends it.
eval "leave_$(declare -f finish)"
finish() {
  [ -n "$rival_pid" ] && kill "$rival_pid" 2>/dev/null
  leave_finish
}
start_app only
start_peer first
# The peer serves the application each of its services, each of which keeps
# a place of its own: the time, and a value of every other one (the built-in
# coding data set, which changes nothing), each provider stored as it serves.
peer_do "plug out" "soc 50" "units distanceUnit=1" "speed 0" "position 48.1 11.5" "coding"
peer_subscribed
run_job proxy_time_user_code "time 1767261000 00:00:00+00:00"
wait_for "the seven providers stored" \
  '[ "$(stat -c %s "$ZUL_KVS_ROOT/ZUL_Key_Value_Port/dataset_someip_providers" 2>/dev/null)" = $((1 + 7 * 10 + 16)) ]'
/usr/bin/python3 "$(dirname "$0")/sd_attack.py" rival "$ZUL_COM_CONFIG" 127.0.0.1 "$sd_port" "$rival" >"$tmp/rival.out" &
rival_pid=$!
wait_for "the rival offers" "grep -qs offering '$tmp/rival.out'"
wait_for "the rival's offers refused while the peer serves" "grep -q 'which 127.0.0.2:[0-9]* offers' '$app_log'"

kill -9 "$peer_pid"
wait "$peer_pid" 2>/dev/null
exec {peer_fd}>&-
peer_pid=
# The peer stays away until its offers have run out and the rival's are
# still refused.
wait_for "the rival's offers refused with the peer's run out" "grep -q 'which served this process' '$app_log'" || finish

bound=$(subscribes)
start_peer second
peer_subscribed
check "bound again" '[ "$(subscribes)" -gt "$bound" ]'
run_job proxy_time_user_code "time 1767261600 00:00:00+00:00"
peer_do "plug in"
wait_for "plugged in: one open session" \
  "get_holds $history '.items | length == 1 and (.[0] | has(\"endChargingSession\") | not)'"
peer_do "soc 30"
wait_for "the session's first state of charge" "get_holds $history '.items[0].startSoc == 30'"
peer_do "soc 70"
wait_for "the session's state of charge rises" "get_holds $history '.items[0].endSoc == 70'"
run_job proxy_time_user_code "time 1767263400 00:00:00+00:00"
peer_do "plug out"
wait_for "the session recorded whole: closed half an hour after it began" \
  "get_holds $history '.items[0] | .startSoc == 30 and .endSoc == 70 and .endChargingSession == \"2026-01-01T10:30:00\"
     and .chargingSessionDuration == 1800'"

kill -TERM "$rival_pid"
wait "$rival_pid"
rival_pid=
cat "$tmp/rival.out"
check "the rival was subscribed to nothing" "jq -se 'last | .offers > 0 and .subscriptions == 0' '$tmp/rival.out' >/dev/null"
stop_app
check "no crash" '! crashes'
finish
