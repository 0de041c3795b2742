#!/usr/bin/env bash
# End to end over SOME/IP while 5,000 other addresses, each with one
# subscription that they renew in turn (up to 2,000 SD messages a second, as
# fast as the application answers), keep the subscription table (4,096)
# full: the vehicle, subscribed before them and a provider the application
# uses, keeps its subscriptions and receives every value of
# estimatedTimesAndInfos it writes; the addresses that find the table full
# are refused, and the vehicle's subscriptions are never the ones dropped.
# Started again while they hold the table, the vehicle is served again.
#   vehicle_sd_fill_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
config="$4"
passed="a vehicle keeps every notification while 5,000 addresses fill the subscription table"
source "$(dirname "$0")/vehicle_common.sh"

start_app first info
start_peer peer
peer_subscribed
# The application subscribing to the vehicle says nothing of the vehicle's
# own subscriptions: its first value shows they are held, before the fill.
wait_for "the vehicle subscribed before the fill" "grep -qs '\"field\":\"estimatedTimesAndInfos\"' '$peer_out'"

/usr/bin/python3 "$(dirname "$0")/sd_attack.py" fill "$ZUL_COM_CONFIG" 127.0.0.1 "$sd_port" 127.4.0.1 5000 2000 60 \
  >"$tmp/fill.out" &
fill_pid=$!
wait_for "each of the 5,000 addresses answered once" "grep -qs filled '$tmp/fill.out'"
for minute in $(seq 1 32); do
  peer_do "estimate estimatedStartTimeMinute=$minute"
done
peer_reach written
# received: the values of estimatedStartTimeMinute the peer has received, one a line.
received() { jq -R 'fromjson? | select(.field == "estimatedTimesAndInfos") | .value[0].estimatedStartTimeMinute' "$peer_out" | sort -un; }
wait_for "each of the 32 values written received by the vehicle" '[ "$(received | grep -cxE "[1-9]|[12][0-9]|3[0-2]")" -eq 32 ]' ||
  echo "received: $(received | tr '\n' ' ')"
# A vehicle that starts again while they hold the table is served again.
kill -9 "$peer_pid"
wait "$peer_pid" 2>/dev/null
exec {peer_fd}>&-
start_peer second
peer_subscribed
peer_do "estimate estimatedStartTimeMinute=33"
wait_for "the vehicle started again receives the value it writes" '[ "$(received | grep -cx 33)" -eq 1 ]'
kill -TERM "$fill_pid"
wait "$fill_pid"
echo "fill: $(tail -n 1 "$tmp/fill.out")"
check "the addresses that found the table full answered with a refusal" \
  "jq -e 'select(has(\"messages\")) | .refused > 0' '$tmp/fill.out' >/dev/null"
check "no subscription of the vehicle dropped" '! grep "Someip_subscription_dropped.*\"peer\":\"127\.0\.0\.2:" "$app_log"'
stop_app
check "no crash" '! crashes'
finish
