#!/usr/bin/env bash
# End to end at info level: floods from the network keep the log within a
# fixed rate. One address reads a data identifier as fast as it can; 256
# addresses in turn offer the seven consumed services and withdraw them at
# once. Over each flood of a few seconds the log grows by at most 64 KiB and
# 16 KiB a second, the first lines of each kind are there as written, and a
# note counts those left out.
#   vehicle_log_flood_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
config="$4"
passed="floods of data identifier reads and of offers keep the log within a fixed rate"
source "$(dirname "$0")/vehicle_common.sh"
attack() { /usr/bin/python3 "$(dirname "$0")/sd_attack.py" "$1" "$ZUL_COM_CONFIG" 127.0.0.1 "${@:2}"; }
seconds=3

# bounded WHAT FLOOD...: runs the flood; from its start until the
# application answers again after it, the log grew by at most 64 KiB and
# 16 KiB a second: a burst and a few lines a second of each of the few dozen
# lines traffic can cause, far below the 2 MiB in 15 s asked for.
bounded() {
  local before start elapsed grown allowed
  before=$(stat -c %s "$app_log")
  start=$(date +%s%N)
  "${@:2}" >"$tmp/flood.json"
  wait_for "$1: the application answers after the flood" "get_holds $cme/settings '.items | length == 1'"
  elapsed=$((($(date +%s%N) - start) / 1000000))
  grown=$(($(stat -c %s "$app_log") - before))
  allowed=$((64 * 1024 + 16 * 1024 * elapsed / 1000))
  check "$1: the log grew by $grown bytes in $elapsed ms ($(cat "$tmp/flood.json")), at most $allowed" \
    '[ "$grown" -le "$allowed" ]'
}

# The port on which the application serves requests over UDP, known.
take_port udp || finish
udp_port=$taken_port
jq ".udp_port = $udp_port" "$ZUL_COM_CONFIG" >"$tmp/flood.json" && mv "$tmp/flood.json" "$ZUL_COM_CONFIG"

start_app flood info

bounded "data identifier reads from one address" attack reads "$udp_port" 127.4.0.1 "$seconds"
check "the first reads logged as written" \
  'grep -q "^dataidentifier_tosksomeipdatabusservicenotavailable_impl: Read$" "$app_log"'
check "those left out counted" \
  'grep -q "^dataidentifier_tosksomeipdatabusservicenotavailable_impl: Read suppressed_all_peers: [0-9]" "$app_log"'

bounded "offers withdrawn at once from 256 addresses" attack churn "$sd_port" 127.5.0.1 256 "$seconds"
check "the first availability changes logged as written" 'grep -q "ServiceProxyImpl - Callback triggered !$" "$app_log"'
check "those left out counted" \
  'grep -q "\[service_proxy_adapter.h:[0-9]*\]<ServiceAvailabilityCallback> suppressed_all_peers: [0-9]" "$app_log"'

stop_app
check "no crash" '! crashes'
finish
