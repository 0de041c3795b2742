#!/usr/bin/env bash
# Sets of the sync service's estimatedTimesAndInfos beside thousands of
# subscriptions (bench/set_load.py), each case on an application of its own
# with the vehicle peer subscribed before the others, a diagnostic tester at
# 127.0.0.40 reading data identifier 1170 every 20 ms (1 s for each answer)
# while the Sets go, and the vehicle writing its own estimate every 3 s:
#   300, 1000 and 5000 Sets a second for 30 s from 16 addresses, beside
#   1,000 addresses that subscribed four endpoints each; 5000 a second with
#   no such subscriptions; and, beside them, one Set every 20 s with a
#   subscriber that comes 2 s after the first, timed to its first values.
# Prints, for each case, the Sets answered and refused, the application's
# share of a processor meanwhile, the tester's line (aim: at most 1 % of its
# reads lost, no gap beyond 1 s), the vehicle's Sets answered (aim: every
# one) and the later subscriber's seconds to its four first values (aim:
# within 1 s). Needs root (the Sets and subscriptions come from many
# loopback addresses, through IP_PKTINFO).
#
#   bench/someip_set_load.sh [build folder, default build-test] [case...]
#     cases: 300 1000 5000 5000-alone later (default all)
#     (cmake --preset test && cmake --build --preset test -j "${JOBS:-$(nproc)}")
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-test"}
shift || true
cases=("$@")
[ "${#cases[@]}" -gt 0 ] || cases=(300 1000 5000 5000-alone later)
app="$build/ZUL__OBRA1_Sys_Rudureve_01"
peer="$build/zul_vehicle_peer"
reader="$build/tests/integration/zul_someip_flood"
config="$root/src/Adapter/someip/someip_deployment.json"
for program in "$app" "$peer" "$reader"; do
  [ -x "$program" ] || { echo "build $program first" >&2; exit 1; }
done
passed="the Sets within the aims"
source "$root/tests/integration/vehicle_common.sh"
trap 'kill $(jobs -p) 2>/dev/null' EXIT

# The served port fixed, for the tester and the Sets.
take_port udp || exit 1
udp_port=$taken_port
jq --argjson port "$udp_port" '.udp_port = $port' "$ZUL_COM_CONFIG" >"$tmp/fixed.json"
mv "$tmp/fixed.json" "$ZUL_COM_CONFIG"
read_service=$(jq -r '.services[] | select(.interface | contains("::d_1170::")) | .service_id' "$ZUL_COM_CONFIG")

# run_case NAME SUBSCRIBERS RATE SECONDS [LATER]
run_case() {
  local name=$1 subscribers=$2 rate=$3 seconds=$4 later=${5:-} load tester_pid load_pid estimates
  start_app "$name" info
  start_peer "vehicle-$name"
  peer_subscribed
  rm -f "$tmp/begun"
  load=$(cut -d' ' -f1 /proc/loadavg)
  SET_LOAD_PID=$app_pid SET_LOAD_BEGUN="$tmp/begun" /usr/bin/python3 "$root/bench/set_load.py" "$ZUL_COM_CONFIG" \
    127.0.0.1 "$sd_port" "$udp_port" 127.70.0.1 "$subscribers" 127.72.0.1 "$rate" "$seconds" $later \
    >"$tmp/$name.out" &
  load_pid=$!
  wait_for "$name: the Sets begin" "[ -e '$tmp/begun' ]" 120 || return
  "$reader" --to "127.0.0.1:$udp_port" --service "$read_service" --method 2 --payload 00000000 --addresses 0 \
    --reader 127.0.0.40 --every-ms 20 --answer-ms 1000 --seconds "$((seconds - 1))" >"$tmp/$name.tester" 2>&1 &
  tester_pid=$!
  estimates=$((seconds / 3))
  for i in $(seq 1 "$estimates"); do
    peer_do "estimate estimatedStartTimeMinute=$i" "wait 3000"
  done
  wait "$load_pid"
  wait "$tester_pid"
  peer_reach "$name-done"
  local answered
  answered=$(peer_lines '.call == "estimate" and .returnCode == 0')
  echo "$name (load $load): $(tail -n 1 "$tmp/$name.out")"
  echo "  tester: $(tail -n 1 "$tmp/$name.tester")"
  echo "  vehicle's Sets answered: $answered of $estimates"
  check "$name: the tester lost at most 1 % of its reads" \
    "jq -e '.lost_share <= 0.01 and .longest_gap_ms <= 1000' '$tmp/$name.tester' >/dev/null"
  check "$name: every Set of the vehicle answered" '[ "$answered" -eq "$estimates" ]'
  if [ -n "$later" ]; then
    check "$name: the later subscriber's first values within 1 s" \
      "tail -n 1 '$tmp/$name.out' | jq -e '[.later_first_values_s[]] | all(. != null and . <= 1)' >/dev/null"
  fi
  exec {peer_fd}>&-
  peer_fd=
  kill "$peer_pid" 2>/dev/null
  wait "$peer_pid" 2>/dev/null
  peer_pid=
  stop_app
}

for c in "${cases[@]}"; do
  case $c in
    300 | 1000 | 5000) run_case "sets-$c" 1000 "$c" 30 ;;
    5000-alone) run_case sets-5000-alone 0 5000 30 ;;
    later) run_case later 1000 0.05 25 127.0.0.41 ;;
    *) echo "unknown case $c" >&2 ;;
  esac
done
finish
