#!/usr/bin/env bash
# The charging statistic is stored at exit and survives restarts.
set -u
app="$1"
statistic_file="$2"
# shellcheck source=tests/integration/common.sh
. "$(dirname "$0")/common.sh"
scratch_environment
stored="$ZUL_KVS_ROOT/ZUL_Key_Value_Port/dataset_SmartChargingStatistic"

# run_once [forget]: starts the process and stops it by SIGTERM; with
# "forget", the stored statistic is removed once the process has read it, so
# whatever is stored afterwards the process wrote at exit.
run_once() {
  "$app" -m console -l debug >"$tmp/out.txt" 2>&1 &
  local pid=$!
  for _ in $(seq 1 50); do
    [ -S "$ZUL_STM_SOCKET" ] && break
    sleep 0.1
  done
  if [ "${1:-}" = forget ]; then
    # The session recorder reads the statistic before the proxies start.
    for _ in $(seq 1 50); do
      grep -q "enter ChargingManagementCoreServiceProxyImpl init()" "$tmp/out.txt" && break
      sleep 0.1
    done
    check "read the statistic within 5 s" 'grep -q "ChargingManagementCoreServiceProxyImpl init()" "$tmp/out.txt"'
    rm -f "$stored"
  fi
  kill -TERM "$pid"
  wait "$pid"
  local status=$?
  check "stops with 0 (got $status)" '[ "$status" -eq 0 ]'
}

run_once
check "empty statistic stored at exit" '"$statistic_file" read "$stored" >"$tmp/ids.txt" && [ ! -s "$tmp/ids.txt" ]'

# A statistic with one finished session, as a previous run left it.
"$statistic_file" write "$stored" 41
run_once forget
check "the session stored again at exit" '[ "$("$statistic_file" read "$stored")" = 41 ]'
run_once forget
check "the session survives two restarts, each storing it at exit" \
  '[ "$("$statistic_file" read "$stored")" = 41 ]'
[ "$fail" -eq 0 ] && echo "the statistic survives restarts"
exit "$fail"
