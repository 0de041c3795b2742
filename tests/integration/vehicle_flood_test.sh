#!/usr/bin/env bash
# End to end over SOME/IP during a request flood: while the vehicle peer
# plugs in, sends the states of charge 40 and 80 and energies, and unplugs,
#   served: one address sends one data-identifier Read per datagram to the
#     port the application serves on as fast as it goes;
#   consuming: two processes at another address send the same to the port
#     the application consumes on (where the peer's events and replies come),
#     as fast as they go, which fills that port's queue many times over;
# and the charging session is recorded whole.
#   vehicle_flood_test.sh APP PEER STATE_REQUEST CONFIG [served | consuming FLOOD]
#     FLOOD: zul_someip_flood (someip_flood.cpp)
set -u
app="$1"
peer="$2"
config="$4"
flooded="${5:-served}"
flood_program="${6:-}"
passed="a charging session from the vehicle recorded whole during a request flood of the $flooded port"
source "$(dirname "$0")/vehicle_common.sh"
history="$scs/chargingHistories"

# The flood needs the application's port before it starts.
take_port udp || exit 1
key=$([ "$flooded" = consuming ] && echo client_udp_port || echo udp_port)
jq --arg key "$key" --argjson port "$taken_port" '.[$key] = $port' "$ZUL_COM_CONFIG" >"$tmp/flooded.json"
export ZUL_COM_CONFIG="$tmp/flooded.json"

start_app first
start_peer peer
peer_subscribed
run_job proxy_time_user_code "time 1767261600 00:00:00+00:00" # 2026-01-01 10:00:00 UTC

# At most 20 s, ended once the peer has sent the whole session.
flood_pids=()
if [ "$flooded" = consuming ]; then
  read_service=$(jq -r '.services[] | select(.interface | contains("::d_1170::")) | .service_id' "$ZUL_COM_CONFIG")
  for sender in 1 2; do
    "$flood_program" --to "127.0.0.1:$taken_port" --service "$read_service" --method 2 --payload 00000000 \
      --from 127.0.0.3 --addresses 1 --threads 1 --rate 0 --seconds 20 --every-ms 0 >"$tmp/flood$sender.out" &
    flood_pids+=($!)
  done
else
  /usr/bin/python3 "$(dirname "$0")/request_flood.py" "$ZUL_COM_CONFIG" 127.0.0.1 "$taken_port" 127.0.0.3 20 \
    >"$tmp/flood1.out" &
  flood_pids+=($!)
fi
for sender in $(seq 1 ${#flood_pids[@]}); do
  wait_for "flood $sender has begun" "grep -q flooding '$tmp/flood$sender.out'"
done
peer_do "plug in" "wait 300" "soc 40" "energy 12 1 1" "wait 300" "soc 80" "wait 300" "time 1767265200" \
  "wait 300" "plug out" "wait 300"
peer_reach "session sent"
kill -TERM "${flood_pids[@]}"
for sender in $(seq 1 ${#flood_pids[@]}); do
  wait "${flood_pids[$((sender - 1))]}"
  echo "flood $sender: $(tail -n 1 "$tmp/flood$sender.out")"
done

wait_for "the session recorded whole and closed" \
  "get_holds $history '.items | length == 1 and .[0].startSoc == 40 and .[0].endSoc == 80
     and .[0].chargingEnergySum == 13 and .[0].endChargingSession == \"2026-01-01T11:00:00\"'"
[ "$fail" -ne 0 ] && request GET "$history" && echo "recorded: $(cat "$tmp/body")"
stop_app
check "no crash" '! crashes'
finish
