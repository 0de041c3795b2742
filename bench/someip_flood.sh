#!/usr/bin/env bash
# The application's served SOME/IP port under a flood of data identifier
# Reads from 64 loopback addresses, beside a diagnostic reader at another
# address that reads every 20 ms and gives each read 1 s (500 reads):
#   - at 150,000 datagrams a second in all (a 100 Mbit/s link's rate of
#     smallest frames), at 60,000, and at 60,000 from one address: the
#     reader's lost share (aim: at most 1 %), its longest gap (the time
#     from one read answered to the next, which a client that waits for each
#     answer loses at once) and its answers' median and p99;
#   - as fast as the flood goes: the rate the application drains the port
#     at (datagrams a second, refused and answered alike), from what was
#     sent less what the kernel dropped at the socket;
#   - from 4,000 addresses (each sending little, under every bound per
#     address) at 60,000 and 150,000 a second, with the reader reading since
#     2 s before the flood (aim: at most 1 % lost) and the vehicle peer
#     (zul_vehicle_peer on 127.0.0.2) reading the same identifier every
#     100 ms from 1 s before it, 100 times (aim: none failed): what the
#     vehicle sends to the served port stands as anybody's, by being read
#     before the flood;
#   - warmed: 4,000 addresses sending 80,000 a second in all (20 each, which
#     the application drains without a backlog) from 3 s before the flood,
#     which then 4,000 other addresses, or the same ones, join at 70,000 a
#     second, with the reader reading since 5 s before and the vehicle since
#     4 s before (aims as above);
#   - packed: 256 addresses sending datagrams of 64 reads each (1,280
#     bytes) at 9,000 and at 2,000 a second, with a tester at 127.0.0.40
#     reading every 20 ms from 3 s after the flood began (aim: at most 1 %
#     lost, no gap beyond 1 s), the same with the tester there before it,
#     and at 9,000 a second with 16 addresses that each send one read every
#     2 s from 15 s before (a trickle);
#   - the SD port flooded from two addresses as fast as they send: the
#     vehicle's services lost and its offers refused meanwhile (aim: none).
# Each flood prints one JSON line of tests/integration/someip_flood.cpp.
#
#   bench/someip_flood.sh [build folder, default build-test] [CASES]
#     (cmake --preset test && cmake --build --preset test -j "${JOBS:-$(nproc)}")
#
# CASES: any of single (the floods of 64 and one address), spread (the
# floods from 4,000 addresses), packed, sd; all by default.
# SOMEIP_FLOOD_SECONDS sets each run's time (default 10), SOMEIP_FLOOD_RUNS
# how many times each spread flood runs (default 1), SOMEIP_FLOOD_TOOL the
# flood program to use (default the build's: an earlier build's application
# measured with this one's cases).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-"$ROOT/build-test"}
CASES=${2:-single spread packed sd}
RUNS=${SOMEIP_FLOOD_RUNS:-1}
APP="$BUILD/ZUL__OBRA1_Sys_Rudureve_01"
FLOOD=${SOMEIP_FLOOD_TOOL:-"$BUILD/tests/integration/zul_someip_flood"}
PEER="$BUILD/zul_vehicle_peer"
SECONDS_EACH=${SOMEIP_FLOOD_SECONDS:-10}
for program in "$APP" "$FLOOD" "$PEER"; do
    [ -x "$program" ] || {
        echo "build $program first (cmake --preset test && cmake --build --preset test -j \"\${JOBS:-\$(nproc)}\")" >&2
        exit 1
    }
done

work=$(mktemp -d)
app_pid=""
peer_pid=""
cleanup() {
    for pid in "$peer_pid" "$app_pid"; do
        if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

free_udp_port() {
    python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

port=$(free_udp_port)
jq --argjson port "$port" '.udp_port = $port | .tcp_port = 0 |
    (.services[].instances[] | select(has("port")) | .port) |= 0' \
    "$ROOT/src/Adapter/someip/someip_deployment.json" >"$work/someip.json"
export ZUL_COM_CONFIG="$work/someip.json"
ZUL_COM_SD_PORT=$(free_udp_port)
export ZUL_COM_SD_PORT
export ZUL_KVS_ROOT="$work/kvs"
export ZUL_STM_SOCKET="$work/state_request.sock"
export NARO_LISTEN='[::1]:0'
"$APP" -m console -l info >"$work/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 1 100); do
    grep -q "$(printf '%08X:%04X' 16777343 "$port")" /proc/net/udp && break
    sleep 0.1
done
read_service=$(jq -r '.services[] | select(.interface | contains("::d_1170::")) | .service_id' "$ZUL_COM_CONFIG")
# Read of the data identifier 1170 with empty meta information.
flood() {
    "$FLOOD" --to "127.0.0.1:$port" --service "$read_service" --method 2 --payload 00000000 \
        --seconds "$SECONDS_EACH" "$@"
}

runs() { [[ " $CASES " == *" $1 "* ]]; }

if runs single; then
    echo "reader alone:                   $(flood --addresses 0)"
    echo "64 addresses, 150,000 a second: $(flood --addresses 64 --rate 150000)"
    echo "64 addresses, 60,000 a second:  $(flood --addresses 64 --rate 60000)"
    echo "one address, 60,000 a second:   $(flood --addresses 1 --rate 60000 --threads 1)"
    echo "64 addresses, as fast as sent:  $(flood --addresses 64 --rate 0 --threads 4)"
fi

# The vehicle peer, driven line by line.
mkfifo "$work/peer.in"
"$PEER" <"$work/peer.in" >"$work/peer.out" 2>"$work/peer.err" &
peer_pid=$!
exec {peer_fd}>"$work/peer.in"
peer_do() { printf '%s\n' "$@" >&"$peer_fd"; }
# peer_reach MARK: waits up to 120 s for the peer's mark MARK.
peer_reach() {
    peer_do "mark $1"
    for _ in $(seq 1 1200); do
        grep -q "\"mark\":\"$1\"" "$work/peer.out" && return 0
        sleep 0.1
    done
    echo "the vehicle peer did not reach $1" >&2
    exit 1
}
peer_do "await subscribed 30"
peer_reach subscribed
# vehicle_reads: the peer's identifier reads so far, answered and failed.
vehicle_reads() {
    jq -sr '[.[] | select(.call == "identifier")] | "\(map(select(.returnCode == 0)) | length) \(map(select(.returnCode != 0)) | length)"' \
        "$work/peer.out"
}
# spread RATE [FIRST_MS [FLOOD OPTIONS]]: 4,000 addresses at RATE beside the
# reader, which reads from FIRST_MS (default 2,000) before, and 100 reads of
# the vehicle from 1 s on.
spread() {
    local rate=$1 first=${2:-2000}
    shift $(($# < 2 ? $# : 2))
    read -r answered failed <<<"$(vehicle_reads)"
    peer_do "wait 1000"
    for _ in $(seq 1 100); do
        peer_do "identifier 1170 read" "wait 100"
    done
    local line
    line=$(flood --addresses 4000 --from 127.66.0.1 --rate "$rate" --threads 2 --reader-first-ms "$first" "$@")
    peer_reach "spread-$(date +%s%N)"
    read -r now_answered now_failed <<<"$(vehicle_reads)"
    echo "$line, vehicle: $((now_answered - answered)) of 100 answered, $((now_failed - failed)) failed"
}
if runs spread; then
    warmed=(--warm-ms 3000 --warm-from 127.68.0.1 --warm-addresses 4000 --warm-rate 80000)
    for run in $(seq 1 "$RUNS"); do
        echo "run $run, load $(cut -d' ' -f1 /proc/loadavg):"
        echo "4,000 addresses, 60,000 a second, reader since before:  $(spread 60000)"
        echo "4,000 addresses, 150,000 a second, reader since before: $(spread 150000)"
        echo "4,000 warmed at 80,000 a second and 4,000 others at 70,000, reader since before: $(spread 70000 5000 "${warmed[@]}")"
        echo "4,000 warmed at 80,000 a second adding 70,000, reader since before: $(spread 70000 5000 "${warmed[@]}" --from 127.68.0.1)"
    done
fi

if runs packed; then
    packed=(--addresses 256 --from 127.66.0.1 --messages 64 --threads 2 --reader 127.0.0.40)
    echo "256 addresses, 64 reads a datagram, 9,000 a second, tester from 3 s after: $(flood "${packed[@]}" --rate 9000 --reader-after-ms 3000)"
    echo "256 addresses, 64 reads a datagram, 2,000 a second, tester from 3 s after: $(flood "${packed[@]}" --rate 2000 --reader-after-ms 3000)"
    echo "256 addresses, 64 reads a datagram, 9,000 a second, tester since before: $(flood "${packed[@]}" --rate 9000 --reader-first-ms 3000)"
    echo "256 addresses, 64 reads a datagram, 9,000 a second, a trickle from 15 s before, tester from 3 s after: $(flood "${packed[@]}" --rate 9000 --reader-after-ms 3000 --trickle-ms 15000)"
fi

if ! runs sd; then
    exit 0
fi
lost_before=$(grep -c 'Someip_service_lost.*127\.0\.0\.2:' "$work/app.log" || true)
refused_before=$(grep -c 'Someip_message_refused.*127\.0\.0\.2:.*not taken' "$work/app.log" || true)
sd_flood=$("$FLOOD" --to "127.0.0.1:$ZUL_COM_SD_PORT" --service 0xFFFF --method 0x8100 --from 127.67.0.1 \
    --addresses 2 --rate 0 --threads 2 --every-ms 0 --seconds 15 | tail -n 1)
lost=$(($(grep -c 'Someip_service_lost.*127\.0\.0\.2:' "$work/app.log" || true) - lost_before))
refused=$(($(grep -c 'Someip_message_refused.*127\.0\.0\.2:.*not taken' "$work/app.log" || true) - refused_before))
echo "SD port, 2 addresses, as fast as sent, 15 s: $sd_flood, vehicle's services lost: $lost, offers not taken: $refused"
echo "application's RSS: $(awk '/VmRSS/ {print $2, $3}' "/proc/$app_pid/status"), threads: $(ls "/proc/$app_pid/task" | wc -l)"
