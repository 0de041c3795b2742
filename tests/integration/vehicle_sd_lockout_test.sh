#!/usr/bin/env bash
# End to end over SOME/IP after hosts that are not there: 69 addresses that
# each subscribed four endpoints to every eventgroup of the application for
# ever (4,140 subscriptions, more than the table of 4,096 holds), and a host
# that offered the seven consumed services for ever and went. A vehicle peer
# that starts afterwards is served within a few offer cycles: subscribed
# to, its sync service subscription acknowledged with values, its coding
# data set read, its data identifier call answered.
#   vehicle_sd_lockout_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
config="$4"
passed="silent subscribers and a provider that has gone shut out no peer that comes later"
source "$(dirname "$0")/vehicle_common.sh"

start_app first
sd_attack subscribe 127.3.0.1 69 >"$tmp/subscribed.json"
check "the silent subscribers acknowledged, the table full (got $(cat "$tmp/subscribed.json"))" \
  "jq -e '.acknowledged >= 4096' '$tmp/subscribed.json' >/dev/null"
sd_attack offer 127.3.1.1
wait_for "the offers of the host that has gone taken" \
  '[ "$(grep -c "Someip_service_found.*127\.3\.1\.1:" "$app_log")" -ge 1 ]'

start_peer peer
peer_subscribed
wait_for "the sync service's values at the peer" "[ \"\$(peer_lines '.field == \"activeChargingProfiles\"')\" -ge 1 ]"
peer_do "coding 1=01 2=0A"
wait_for "the coding data set read over TCP" \
  "[ \"\$(peer_lines '.served == \"getDiagnosticDataValues\" and .id == \"0x7224\" and .diagReturnType == 0')\" -ge 1 ]"
peer_do "identifier 1170 read"
wait_for "the data identifier answered" "[ \"\$(peer_lines '.call == \"identifier\" and .returnCode == 0')\" -ge 1 ]"
check "silent subscriptions dropped for new ones, logged" 'grep -q "Someip_subscription_dropped" "$app_log"'
check "the host that has gone let go, logged" 'grep -q "Someip_service_lost.*not reachable" "$app_log"'
stop_app
check "no crash" '! crashes'
finish
