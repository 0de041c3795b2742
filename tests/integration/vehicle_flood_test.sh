#!/usr/bin/env bash
# End to end over SOME/IP during a request flood: while one address sends one
# data-identifier Read per datagram to the application's UDP port as fast as
# it goes, the vehicle peer plugs in, sends the states of charge 40 and 80
# and energies, and unplugs; the charging session is recorded whole.
#   vehicle_flood_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
config="$4"
passed="a charging session from the vehicle recorded whole during a request flood from one address"
source "$(dirname "$0")/vehicle_common.sh"
history="$scs/chargingHistories"

# The flood needs the application's port before it starts.
take_port udp || exit 1
jq --argjson port "$taken_port" '.udp_port = $port' "$ZUL_COM_CONFIG" >"$tmp/flooded.json"
export ZUL_COM_CONFIG="$tmp/flooded.json"

start_app first
start_peer peer
peer_subscribed
run_job proxy_time_user_code "time 1767261600 00:00:00+00:00" # 2026-01-01 10:00:00 UTC

# At most 20 s, ended once the peer has sent the whole session.
/usr/bin/python3 "$(dirname "$0")/request_flood.py" "$ZUL_COM_CONFIG" 127.0.0.1 "$taken_port" 127.0.0.3 20 \
  >"$tmp/flood.out" &
flood_pid=$!
wait_for "the flood has begun" "grep -q flooding '$tmp/flood.out'"
peer_do "plug in" "wait 300" "soc 40" "energy 12 1 1" "wait 300" "soc 80" "wait 300" "time 1767265200" \
  "wait 300" "plug out" "wait 300"
peer_reach "session sent"
kill -TERM "$flood_pid"
wait "$flood_pid"
echo "flood: $(tail -n 1 "$tmp/flood.out")"

wait_for "the session recorded whole and closed" \
  "get_holds $history '.items | length == 1 and .[0].startSoc == 40 and .[0].endSoc == 80
     and .[0].chargingEnergySum == 13 and .[0].endChargingSession == \"2026-01-01T11:00:00\"'"
[ "$fail" -ne 0 ] && request GET "$history" && echo "recorded: $(cat "$tmp/body")"
stop_app
check "no crash" '! crashes'
finish
