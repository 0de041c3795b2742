#!/usr/bin/env bash
# The application beside another SOME/IP stack's SD socket, bound as the
# common stacks bind it (0.0.0.0 on the SD port, address reuse, joined to the
# group), whichever starts first: the application starts, finds the stack's
# multicast offer of Time and subscribes to it, and the stack receives the
# application's cyclic multicast offers for 3 s with no gap of a TTL (1 s
# here), so the application stays found.
#   someip_shared_sd_port_test.sh APP CONFIG
set -u
app="$1"
shipped="$2"
tmp=$(mktemp -d)
app_pid=
stack_pid=
trap '[ -n "$stack_pid" ] && kill "$stack_pid" 2>/dev/null; [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null; rm -rf "$tmp"' EXIT
# shellcheck source=tests/integration/someip_common.sh
. "$(dirname "$0")/someip_common.sh"

someip_environment "$shipped" "$tmp"
time_service=$(jq -r '.services[] | select(.interface == "qel::services::time::Time")' "$ZUL_COM_CONFIG")
service_id=$(jq -r '.service_id' <<<"$time_service")
instance_id=$(jq -r '.instances[] | select(.name == "1") | .instance_id' <<<"$time_service")
major=$(jq -r '.major_version' <<<"$time_service")

# start_stack NAME: the stack's socket on 127.0.0.3, its lines in $tmp/NAME.txt.
start_stack() {
  /usr/bin/python3 "$(dirname "$0")/shared_sd_socket.py" "$sd_port" 127.0.0.3 "$service_id" "$instance_id" "$major" \
    127.0.0.1 3 >"$tmp/$1.txt" 2>&1 &
  stack_pid=$!
}

# start_application NAME: the application on 127.0.0.1, its log in $tmp/NAME.log.
start_application() {
  ZUL_COM_UNICAST=127.0.0.1 "$app" -m console >"$tmp/$1.log" 2>&1 &
  app_pid=$!
}

# offers_throughout FILE: the stack's lines show the application's offers
# over 2.5 s of the 3 s before "done", with no gap of 1 s.
offers_throughout() {
  awk '/^done/ { exit } /^offer/ { if (n++ && $2 - last >= 1) gap = 1; if (n == 1) first = $2; last = $2 }
       END { exit !(n > 0 && !gap && last - first >= 2.5) }' "$1"
}

# serving NAME: true once the application serves (60 s at most: a sanitized
# start on a busy machine); false at once when it has ended, or the stack's
# socket once started.
serving() {
  for _ in $(seq 1 1200); do
    kill -0 "$app_pid" 2>/dev/null || return 1
    [ -z "$stack_pid" ] || kill -0 "$stack_pid" 2>/dev/null || return 1
    grep -q "^Listening on" "$tmp/$1.log" && return 0
    sleep 0.05
  done
  return 1
}

# both_ways NAME: the checks once both run, then the stops.
both_ways() {
  run="$1"  # check evaluates its condition with arguments of its own
  if ! serving "$run"; then
    echo "FAIL: $run: the application and the stack run side by side"
    fail=1
  else
    check "$run: the application finds the stack's multicast offer and subscribes" \
      'wait_for "$tmp/$run.log" "subscribes to Service_Time" && wait_for "$tmp/$run.txt" "^subscribe"'
    check "$run: the stack keeps receiving the application's multicast offers (3 s, no gap of 1 s)" \
      'wait_for "$tmp/$run.txt" "^done" && offers_throughout "$tmp/$run.txt"'
    check "$run: the application keeps the stack's offer all along" \
      '[ "$(grep -c "subscribes to Service_Time" "$tmp/$run.log")" -eq 1 ] &&
       ! grep -q "Someip_service_lost.*qel::services::time::Time" "$tmp/$run.log"'
  fi
  kill "$stack_pid" 2>/dev/null
  wait "$stack_pid" 2>/dev/null
  stack_pid=
  if kill -0 "$app_pid" 2>/dev/null; then
    terminate "$app_pid"
    status=$?
    check "$run: the application stops with 0 (got $status)" '[ "$status" -eq 0 ]'
  fi
  app_pid=
}

start_stack stack_first
check "stack first: it binds" 'wait_for "$tmp/stack_first.txt" "^bound"'
start_application stack_first
both_ways stack_first

start_application application_first
check "application first: it starts" 'serving application_first'
start_stack application_first
check "application first: the stack binds beside it" 'wait_for "$tmp/application_first.txt" "^bound\|^cannot" &&
  grep -q "^bound" "$tmp/application_first.txt"'
both_ways application_first

if [ "$fail" -ne 0 ]; then
  for name in stack_first application_first; do
    echo "--- $name" && tail -n 20 "$tmp/$name.log" "$tmp/$name.txt" 2>/dev/null
  done
fi
[ "$fail" -eq 0 ] && echo "the application and another stack share the SD port whichever starts first"
exit "$fail"
