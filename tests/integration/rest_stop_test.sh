#!/usr/bin/env bash
# Stops of the process under reading clients: from SIGTERM until the
# listening socket closes, a read of an element that exists (a profile, a
# timer, a switch control, the settings, the statistic's reset element) or of
# the profile collection is answered as before or 503, never 404 or an
# emptied collection; a client that syncs would take either for a deletion.
#   rest_stop_test.sh APP READERS
set -u
app="$1"
readers="$2"
# shellcheck source=tests/integration/common.sh
. "$(dirname "$0")/common.sh"
scratch_environment
export NARO_LISTEN='[::1]:0'
cme=/ChargingManagementExtended
scs=/SmartChargingStatistic
stops=6
# The basic profile seeded (offset 53), with its timers and controls.
write_data_set "$ZUL_KVS_ROOT" 53=01

# first_id RESOURCE: the id of the first element of a collection at $base.
first_id() { curl -sgf --max-time 5 "$base$1" | jq -r '.items[0].id // empty' 2>/dev/null; }

for stop in $(seq 1 $stops); do
  log="$tmp/app_$stop.log"
  "$app" -m console >"$log" 2>&1 &
  pid=$!
  base=
  come_up "$pid" "$log" 200 'port=$(sed -n "s/.*Listening on \[::1\]:\([0-9][0-9]*\)$/\1/p" "$log" | head -n 1) &&
    [ -n "$port" ] && base="http://[::1]:$port" && [ -n "$(first_id $cme/chargingTimers)" ]' || break
  targets=("$cme/chargingProfiles")
  for resource in $cme/chargingProfiles $cme/chargingTimers $cme/switchControls $cme/settings $scs/resetToFactoryDatas; do
    targets+=("$resource/$(first_id "$resource")")
  done
  rm -f "$tmp/ready"
  "$readers" "$port" "$tmp/ready" "${targets[@]}" >"$tmp/readers_$stop.txt" 2>&1 &
  readers_pid=$!
  come_up "$readers_pid" "$tmp/readers_$stop.txt" 300 '[ -e "$tmp/ready" ]' || break
  terminate "$pid"
  status=$?
  wait "$readers_pid"
  answered=$?
  check "stop $stop: exit status 0 (got $status)" '[ "$status" -eq 0 ]'
  check "stop $stop: every read answered as before or 503 until the socket closed (readers' status $answered):
$(cat "$tmp/readers_$stop.txt")" '[ "$answered" -eq 0 ]'
  [ "$fail" -eq 0 ] || break
done

if [ "$fail" -ne 0 ]; then
  echo "--- end of $log"
  tail -n 30 "$log"
else
  echo "$stops stops under readers: every read answered as before or 503"
  cat "$tmp"/readers_*.txt | awk '{ for (i = 2; i <= NF; ++i) { split($i, c, ":"); n[c[1]] += c[2] } }
    END { for (s in n) printf "%s answers %s\n", n[s], s }'
fi
exit "$fail"
