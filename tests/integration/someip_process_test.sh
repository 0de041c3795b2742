#!/usr/bin/env bash
# The application and the vehicle peer as two processes over SOME/IP on
# loopback, each on an address of its own and on an SD port no other test
# uses: they find each other, the application subscribes to the peer's Time
# and decodes its value, reads the coding data set over TCP, the peer gets
# the sync service's fields, reads a data identifier and writes estimated
# times. The peer killed with SIGKILL is noticed when its offer's TTL (1 s
# here) runs out, and bound again when it comes back.
#   someip_process_test.sh APP PEER CONFIG
set -u
app="$1"
peer="$2"
shipped="$3"
tmp=$(mktemp -d)
app_pid=
peer_pid=
trap '[ -n "$peer_pid" ] && kill -9 "$peer_pid" 2>/dev/null; [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null; rm -rf "$tmp"' EXIT
# shellcheck source=tests/integration/someip_common.sh
. "$(dirname "$0")/someip_common.sh"

someip_environment "$shipped" "$tmp"

# A refused configuration ends the start with one line and status 1.
jq '.services[0].methodz = []' "$ZUL_COM_CONFIG" >"$tmp/refused.json"
ZUL_COM_CONFIG="$tmp/refused.json" "$app" -m console >"$tmp/refused.out" 2>"$tmp/refused.err"
status=$?
check "a refused configuration: status 1 (got $status)" '[ "$status" -eq 1 ]'
check "one line naming the setting, the service and the key, nothing else" \
  '[ ! -s "$tmp/refused.out" ] && [ "$(wc -l <"$tmp/refused.err")" -eq 1 ] && grep -qF "(ZUL_COM_CONFIG=$tmp/refused.json): service \"qel::services::chargingmanagementcore::ChargingManagementCore\": key \"methodz\": unknown key" "$tmp/refused.err"'

ZUL_COM_UNICAST=127.0.0.1 ZUL_COM_TRACE_LEVEL=5 "$app" -m console -l debug >"$tmp/app.txt" 2>&1 &
app_pid=$!

start_peer 127.0.0.2 "$tmp/peer1.txt"
for field in activeChargingProfiles estimatedTimesAndInfos nextChargingTimers preferredChargingTimes; do
  check "the peer gets the sync field $field's value" 'wait_for "$tmp/peer1.txt" "^{\"field\":\"$field\",\"value\":"'
done
check "a data identifier read is answered" \
  'wait_for "$tmp/peer1.txt" "^{\"call\":\"identifier\",.*\"method\":\"Read\",\"returnCode\":0,"'
check "estimated times are written" 'wait_for "$tmp/peer1.txt" "^{\"call\":\"estimate\",\"method\":\"Set\",\"returnCode\":0,"'
check "the application builds its Time proxy" 'wait_for "$tmp/app.txt" "subscribes to Service_Time"'
check "the application reads the software composition and the coding data set over TCP" \
  'wait_for "$tmp/peer1.txt" "^{\"served\":\"getDiagnosticDataValues\",\"selector\":1,.*\"diagReturnType\":0,\"size\":93}" &&
   wait_for "$tmp/app.txt" "Data size = 73diagnosticData"'
# Every byte of the data set, those after its first zero byte too (the
# console shows control bytes escaped; C: the set holds bytes above 0x7f).
check "the coding data set's log line holds all of its bytes" \
  'LC_ALL=C grep -q "Data size = 73diagnosticData \[ \\\\x02\\\\x00\\\\x06.*\\\\x02\\\\x01\\\\x01 \]$" "$tmp/app.txt"'
check "the application decodes the peer's time" \
  'wait_for "$tmp/app.txt" "Event_received.*qel::services::time::Time.*1700000000"'
# top -H, gdb and core dumps tell the threads apart by their names: only the
# main thread bears the program's.
for pid in "$app_pid" "$peer_pid"; do
  check "each thread of $(cat "/proc/$pid/comm") but the main one has a name of its own:
$(sort "/proc/$pid/task/"*/comm | uniq -c)" \
    '[ "$(cat "/proc/$pid/task/"*/comm | grep -cxF "$(cat "/proc/$pid/comm")")" -eq 1 ]'
done

kill -9 "$peer_pid"
wait "$peer_pid" 2>/dev/null
peer_pid=
check "the killed peer's Time is dropped when its TTL runs out" \
  'wait_for "$tmp/app.txt" "Someip_service_lost.*TTL expired.*qel::services::time::Time"'
received=$(grep -c "Event_received.*qel::services::time::Time.*1700000000" "$tmp/app.txt")

start_peer 127.0.0.2 "$tmp/peer2.txt"
check "the peer back gets the sync fields again" 'wait_for "$tmp/peer2.txt" "^{\"field\":\"activeChargingProfiles\","'
check "the application binds Time again" \
  'wait_for "$tmp/app.txt" "subscribes to Service_Time" 2'
check "and decodes the time again" \
  'wait_for "$tmp/app.txt" "Event_received.*qel::services::time::Time.*1700000000" $((received + 1))'
# Before the peer goes: a read it leaves unanswered is an error in the log.
check "and reads the coding data set again" 'wait_for "$tmp/app.txt" "Data size = 73diagnosticData" 2'

kill -TERM "$peer_pid"
wait "$peer_pid"
status=$?
peer_pid=
check "the peer ends with 0 on SIGTERM (got $status)" '[ "$status" -eq 0 ]'
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=
check "the application ends with 0 on SIGTERM (got $status)" '[ "$status" -eq 0 ]'
check "no error in the application's log" '! grep -E "^\[(ERROR|FATAL)\]" "$tmp/app.txt"'
if [ "$fail" -ne 0 ]; then
  # The transport's records tell which step of finding, subscribing and
  # receiving went missing; the debug lines of the job queue would bury them.
  grep -v '^\[DEBUG\]' "$tmp/app.txt" | tail -n 120
  cat "$tmp/peer1.txt" "$tmp/peer2.txt" 2>/dev/null
fi
[ "$fail" -eq 0 ] && echo "the application and a peer over SOME/IP: found, subscribed, called, lost by TTL and bound again"
exit "$fail"
