#!/usr/bin/env bash
# End to end over SOME/IP, SD messages in the name of a host that sends
# nothing itself, 1,000 a second for 2 s each: offers of the seven consumed
# services on its endpoints, then subscriptions of its endpoint to the
# application's eventgroups, each new. What reaches that host in answer
# (subscriptions, acknowledgements, fields' values) is at most what was sent
# in its name and the allowance of a peer's start (4,096 bytes, which comes
# back within a minute), and its TCP endpoint, which refuses connections, is
# tried again only after a wait that doubles (1 s, 2 s, 4 s, ...); so is the
# host when each offer names another TCP port of it, or when its port takes
# each connection in and closes it. A vehicle peer that starts afterwards is
# served.
# Counting what reaches the host takes raw sockets: without root the test is
# skipped.
#   vehicle_sd_stranger_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
config="$4"
passed="SD traffic in a stranger's name brings it no more than was sent, and a connection attempt a wait"
if [ "$(id -u)" -ne 0 ]; then
  source "$(dirname "$0")/skips.sh"
  skip_test "counting what reaches an address takes raw sockets, which need root"
fi
source "$(dirname "$0")/vehicle_common.sh"
allowance=4096

# An address of this test's own, from its SD port: what reaches it is this test's.
stranger="127.5.$((sd_port / 256)).$((sd_port % 256))"

start_app first info
sd_attack stranger "$stranger" 1000 2 \
  >"$tmp/stranger.out"
cat "$tmp/stranger.out"
# printed PHASE FILTER: FILTER holds for what the stranger printed of PHASE.
printed() { jq -se --arg phase "$1" "map(select(.phase == \$phase))[0] | $2" "$tmp/stranger.out" >/dev/null; }
# The allowance comes back within a minute once spent.
check "no more reached it than was sent in its name and the allowance" \
  "jq -se 'map(.sent) | add > 0' '$tmp/stranger.out' >/dev/null &&
   jq -se '(map(.received) | add) <= (map(.sent) | add) + $allowance * (1 + (map(.seconds) | add) / 60)' \
     '$tmp/stranger.out' >/dev/null"
# Attempts at 0, 1, 3, 7, ... s: one and one per doubling of the time since.
within_wait='.connects >= 1 and .connects <= 1 + ((.seconds + 1) | log2 | floor)'
check "its TCP endpoint tried again only after a wait that doubles" "printed offers '$within_wait'"
# Hosts of their own: the wait is the host's, whatever port an offer names.
for tcp in each accepting; do
  host="127.$([ "$tcp" = each ] && echo 9 || echo 10).$((sd_port / 256)).$((sd_port % 256))"
  sd_attack stranger "$host" 1000 2 \
    "$tcp" >"$tmp/$tcp.out"
  echo "$tcp: $(cat "$tmp/$tcp.out")"
  check "a host whose offers name $([ "$tcp" = each ] && echo "another port each time" ||
    echo "a port that accepts and closes") tried again only after a wait that doubles" \
    "jq -e '$within_wait' '$tmp/$tcp.out' >/dev/null"
done

start_peer peer
peer_subscribed
wait_for "the sync service's values at the peer" "[ \"\$(peer_lines '.field == \"activeChargingProfiles\"')\" -ge 1 ]"
stop_app
check "no crash" '! crashes'
finish
