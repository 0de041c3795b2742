#!/usr/bin/env bash
# End to end over SOME/IP at a full subscription table: a subscriber that
# renews the sync service's four eventgroups every second, served since
# before 4,092 addresses of one subscription each filled the table, keeps
# every acknowledgement while 70 addresses, each connected to the
# application's SOME/IP TCP port, subscribe four endpoints of theirs to
# every eventgroup for ever (4,200 subscriptions): a connection, which costs
# nothing, earns no place. The vehicle keeps its subscriptions too.
#   vehicle_sd_connected_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
config="$4"
passed="a subscriber served before the table filled keeps its places while connected strangers subscribe"
source "$(dirname "$0")/vehicle_common.sh"

# The strangers connect to the application's TCP port, which they need before it starts.
take_port tcp || exit 1
tcp_port=$taken_port
jq --argjson port "$tcp_port" '.tcp_port = $port' "$ZUL_COM_CONFIG" >"$tmp/connected.json"
export ZUL_COM_CONFIG="$tmp/connected.json"

start_app first info
start_peer peer
peer_subscribed
sd_attack renew 127.6.0.1 25 >"$tmp/renew.out" &
renew_pid=$!
wait_for "the subscriber acknowledged" "grep -qs renewing '$tmp/renew.out'"
# Filled in about 2 s, on a loaded machine in more: the fill ends once it is.
/usr/bin/python3 "$(dirname "$0")/sd_attack.py" fill "$ZUL_COM_CONFIG" 127.0.0.1 "$sd_port" 127.7.0.1 4092 2000 60 \
  >"$tmp/fill.out" &
fill_pid=$!
wait_for "the table filled" "grep -qs filled '$tmp/fill.out'" 60
kill -TERM "$fill_pid"
wait "$fill_pid"
sd_attack subscribe 127.8.0.1 70 "$tcp_port" 10 >"$tmp/connected.out"
wait "$renew_pid"
echo "subscriber: $(tail -n 1 "$tmp/renew.out"), connected: $(cat "$tmp/connected.out")"
check "the subscriber served before kept every acknowledgement" \
  "jq -se 'last | .refused == 0 and .acknowledged >= 4 * 20' '$tmp/renew.out' >/dev/null"
check "the connected addresses that came while the table was full refused" \
  "jq -e '.acknowledged == 0 and .refused == 4200' '$tmp/connected.out' >/dev/null"
check "no subscription of the vehicle or the subscriber dropped" \
  '! grep -E "Someip_subscription_dropped.*\"peer\":\"127\.(0\.0\.2|6\.0\.1):" "$app_log"'
stop_app
check "no crash" '! crashes'
finish
