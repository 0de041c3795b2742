#!/usr/bin/env bash
# End to end over SOME/IP with a hostile host on TCP: 300 idle connections
# held on the vehicle peer's TCP port (DiagnosticDataDistribution) keep the
# application neither from subscribing there nor from reading the coding
# data set; a client that sends requests and never reads the replies leaves
# the memory of the application, and of the vehicle peer, where it was and
# is closed.
#   vehicle_tcp_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
config="$4"
passed="idle TCP connections shut nobody out, unread replies cost no memory (application and peer)"
source "$(dirname "$0")/vehicle_common.sh"
# AddressSanitizer holds freed memory back (up to 256 MB) to catch its use;
# that is not the process's own, and would hide what it keeps.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=1"

start_peer peer
wait_for "the peer listens on TCP" '[ -n "${peer_port:=$(tcp_client port "$peer_pid" 127.0.0.2)}" ]' || finish
tcp_client hold 127.0.0.2 "$peer_port" 300 "$peer_pid" >"$tmp/hold.out" &
hold_pid=$!
wait_for "300 idle connections open on the peer's TCP port" 'grep -q "open 300" "$tmp/hold.out"' || finish
start_app first
peer_subscribed
peer_do "coding 1=01 2=0A"
wait_for "the coding data set read over TCP" \
  "[ \"\$(peer_lines '.served == \"getDiagnosticDataValues\" and .id == \"0x7224\" and .diagReturnType == 0')\" -ge 1 ]"
end_client "$hold_pid"

wait_for "the application listens on TCP" '[ -n "${app_port:=$(tcp_client port "$app_pid" 127.0.0.1)}" ]' || finish
# A client that sends requests and never reads the replies, against each
# process at once: it stops reading from the client, closes it, keeps its
# memory where it was, and serves others.
tcp_client unread 127.0.0.1 "$app_port" "$app_pid" >"$tmp/unread-application.json" &
app_unread=$!
tcp_client unread 127.0.0.2 "$peer_port" "$peer_pid" >"$tmp/unread-peer.json"
wait "$app_unread"
for name in application peer; do
  result="$tmp/unread-$name.json"
  echo "$name: $(cat "$result")"
  check "the $name stopped reading requests whose replies were not read, and closed the connection" \
    "jq -e '.closed and .sent < 1000000' '$result' >/dev/null"
  check "the $name's memory within 8 MB of where it was" "jq -e '.rss_growth_kb < 8192' '$result' >/dev/null"
done
check "the application still serves TCP" 'tcp_client request 127.0.0.1 "$app_port"'
check "the peer still serves TCP" 'tcp_client request 127.0.0.2 "$peer_port"'
stop_app
check "no crash" '! crashes && ! grep -E "AddressSanitizer|runtime error:" "${peer_out%.out}.err"'
finish
