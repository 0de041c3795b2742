#!/usr/bin/env bash
# An independent peer: scapy (Debian's python3-scapy), not our code, builds
# the SD offers of ChargingManagementCore and Time, the answers to the
# application's subscriptions and the notifications, from the deployment
# configuration; the application opens a charging session from them.
#   vehicle_scapy_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
config="$4"
passed="a charging session opened from SOME/IP messages that scapy built"
source "$(dirname "$0")/vehicle_common.sh"
history="$scs/chargingHistories"
core=$(jq -r '.services[] | select(.interface | endswith("::ChargingManagementCore")) | .service_id' "$ZUL_COM_CONFIG")
time_service=$(jq -r '.services[] | select(.interface | endswith("::Time")) | .service_id' "$ZUL_COM_CONFIG")
core=$(printf '0x%04x' "$core")
time_service=$(printf '0x%04x' "$time_service")

start_app only
scapy_out="$tmp/scapy.out"
mkfifo "$tmp/scapy.in"
/usr/bin/python3 "$(dirname "$0")/scapy_peer.py" "$ZUL_COM_CONFIG" 127.0.0.3 "$sd_port" 127.0.0.1 \
  <"$tmp/scapy.in" >"$scapy_out" 2>"$tmp/scapy.err" &
scapy_pid=$!
exec {scapy_fd}>"$tmp/scapy.in"
wait_for "the application subscribes to the plug state" "grep -q '^subscribed $core 0x0001$' '$scapy_out'"
wait_for "the application subscribes to the time" "grep -q '^subscribed $time_service ' '$scapy_out'"
check "the application bound the scapy peer's services" \
  'grep -q "subscribes to Service_ChargingManagementCore" "$app_log" && grep -q "subscribes to Service_Time" "$app_log"'

before=$(jobs_done proxy_time_user_code)
echo "time 1767261600" >&"$scapy_fd"
wait_for "the time applied" "[ \$(jobs_done proxy_time_user_code) -gt $before ]"
echo "plug 1" >&"$scapy_fd"
wait_for "plugged in: the application opens a charging session" \
  "get_holds $history '.items | length == 1 and .[0].beginnChargingSession == \"2026-01-01T10:00:00\"
     and (.[0] | has(\"endChargingSession\") | not)'"
echo "plug 0" >&"$scapy_fd"
wait_for "unplugged: the session closed" "get_holds $history '.items[0].endChargingSession == \"2026-01-01T10:00:00\"'"
check "the scapy peer sent each notification to a subscriber" \
  '[ "$(grep -c "^sent" "$scapy_out")" -eq 3 ] && ! grep -q "no subscriber" "$scapy_out"'
check "nothing on the scapy peer's standard error" '[ ! -s "$tmp/scapy.err" ] || { cat "$tmp/scapy.err"; false; }'

echo quit >&"$scapy_fd"
exec {scapy_fd}>&-
wait "$scapy_pid"
stop_app
check "no crash" '! crashes'
finish
