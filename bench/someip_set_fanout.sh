#!/usr/bin/env bash
# The sync service's estimatedTimesAndInfos set by a stranger while 1,024
# addresses subscribe four endpoints each to it (bench/set_fanout.py: a
# hundred Sets of 130 bytes, 20 a second, and six of 16 KB among them),
# beside the vehicle peer, subscribed before them as the vehicle is, and a
# diagnostic tester at 127.0.0.5 reading a data identifier every 20 ms from
# before the subscriptions until after the last event. Prints what the
# application sent on and its multiple of the Sets' bytes (aim: at most 10),
# the Sets' values the vehicle received (aim: every one) and the tester's
# reads (aim: at most 1 % lost). With a rate (e.g. 100mbit), loopback is a
# link of that rate for the run: `tc qdisc add dev lo root tbf rate RATE
# burst 128kb latency 20ms` (as root), removed at the end; other tests on
# the machine share loopback meanwhile.
#
#   bench/someip_set_fanout.sh [build folder, default build-test] [rate]
#     (cmake --preset test && cmake --build --preset test -j "${JOBS:-$(nproc)}")
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-test"}
link=${2:-}
app="$build/ZUL__OBRA1_Sys_Rudureve_01"
peer="$build/zul_vehicle_peer"
reader="$build/tests/integration/zul_someip_flood"
config="$root/src/Adapter/someip/someip_deployment.json"
for program in "$app" "$peer" "$reader"; do
  [ -x "$program" ] || { echo "build $program first" >&2; exit 1; }
done
passed="the Sets' events within the aims"
source "$root/tests/integration/vehicle_common.sh"

# The served port fixed, for the tester and the Sets.
take_port udp || exit 1
udp_port=$taken_port
jq --argjson port "$udp_port" '.udp_port = $port' "$ZUL_COM_CONFIG" >"$tmp/fixed.json"
mv "$tmp/fixed.json" "$ZUL_COM_CONFIG"
start_app fanout info
start_peer vehicle
peer_subscribed

shaped=
unshape() { [ -n "$shaped" ] && tc qdisc del dev lo root && shaped=; }
trap 'unshape; kill $(jobs -p) 2>/dev/null' EXIT
if [ -n "$link" ]; then
  tc qdisc add dev lo root tbf rate "$link" burst 128kb latency 20ms || finish
  shaped=1
fi
read_service=$(jq -r '.services[] | select(.interface | contains("::d_1170::")) | .service_id' "$ZUL_COM_CONFIG")
"$reader" --to "127.0.0.1:$udp_port" --service "$read_service" --method 2 --payload 00000000 --addresses 0 \
  --seconds 40 >"$tmp/tester.out" 2>&1 &
tester_pid=$!
/usr/bin/python3 "$root/bench/set_fanout.py" "$ZUL_COM_CONFIG" 127.0.0.1 "$sd_port" "$udp_port" 127.70.0.1 1024 \
  127.71.0.1 >"$tmp/fanout.out"
wait "$tester_pid"
unshape
fanout=$(tail -n 1 "$tmp/fanout.out")
echo "sent on: $fanout"
echo "tester: $(tail -n 1 "$tmp/tester.out")"
# The values the Sets wrote (2026-01-02, hour and minute their number) that the vehicle received.
received=$(jq -R 'fromjson? | select(.field == "estimatedTimesAndInfos") | .value[0] |
  select(.estimatedStartTimeYear == 2026) | .estimatedStartTimeHour * 60 + .estimatedStartTimeMinute' "$peer_out" |
  sort -un | wc -l)
echo "the vehicle received $received of the 106 values set"
check "at most 10 times the Sets' bytes sent on" "jq -e '.times_the_sets <= 10' <<<'$fanout' >/dev/null"
check "the vehicle received every value set" '[ "$received" -eq 106 ]'
stop_app
finish
