#!/usr/bin/env bash
# The charging statistic across a power cut at every gap of a session: the
# application and the vehicle peer on loopback play a session's vehicle
# lines once whole, then once per gap with SIGKILL (no kPrepSD) there and a
# new start that takes the vehicle's first exchange; each run's histories
# (start, end, duration, states of charge, energies, sum, kind) are compared
# with the whole run's. Prints one line per gap that differs and a JSON line
# per session: {"session", "gaps", "alike", "seconds"}; exits 1 when a gap
# differs.
#
#   bench/statistic_kill_sweep.sh [build folder, default build-test] [SESSION...]
#     (cmake --preset test && cmake --build --preset test -j "${JOBS:-$(nproc)}")
#
# SESSION: any of completed, equal, soc, two; all by default. Needs curl,
# jq and python3, as the end-to-end tests do.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-test}" && pwd)
shift $(($# > 0 ? 1 : 0))
app="$build/ZUL__OBRA1_Sys_Rudureve_01"
peer="$build/zul_vehicle_peer"
config="$here/../src/Adapter/someip/someip_deployment.json"
passed="every gap alike"
source "$here/../tests/integration/vehicle_common.sh"
sync_code=proxy_smart_charging_statistic_sync_user_code

declare -A sessions=(
  [completed]="time 1767261600|plug in|soc 40|energy 8 2 1|soc 45|energy 12 2 1|soc 47|time 1767265200|energy 13 2 0|time 1767268800|plug out"
  [equal]="time 1772442000|plug in|energy 0 0 1|energy 2 0 1|plug out|plug in|energy 0 0 1|energy 2 0 1|plug out"
  [soc]="time 1772442000|soc 70|plug in|soc 70|soc 72|plug out"
  [two]="time 1772442000|soc 30|plug in|energy 0 0 2|soc 35|energy 4 0 2|energy 5 0 0|time 1772445600|plug out|energy 0 0 0|time 1772449200|plug in|soc 50|energy 0 0 1|soc 55|energy 3 1 1|time 1772452800|plug out"
)

# source_of LINE: the user code whose job applies LINE.
source_of() {
  case "$1" in
    time*) echo proxy_time_user_code ;;
    plug*) echo proxy_charging_management_core_user_code ;;
    *) echo "$sync_code" ;;
  esac
}

# play LINES...: each line to the peer, once the application ran its job.
play() {
  local line
  for line in "$@"; do run_job "$(source_of "$line")" "$line" || return 1; done
}

# exchanged LINES...: returns once the application has applied what the peer
# hands over at its subscriptions: one job for each field the lines set.
exchanged() {
  local line time=0 plug=0 soc=0 energy=0
  for line in "$@"; do
    case "$line" in time*) time=1 ;; plug*) plug=1 ;; soc*) soc=1 ;; energy*) energy=1 ;; esac
  done
  peer_subscribed
  wait_for "the first exchange applied" \
    "[ \$(jobs_done proxy_time_user_code) -ge $time ] &&
     [ \$(jobs_done proxy_charging_management_core_user_code) -ge $plug ] &&
     [ \$(jobs_done $sync_code) -ge $((soc + energy)) ]"
}

# histories: each history of the statistic, one line each.
histories() {
  request GET "$scs/chargingHistories"
  jq -r '.items[] | [.beginnChargingSession, .endChargingSession, .chargingSessionDuration, .startSoc, .endSoc,
    .chargingBatteryEnergy, .chargingComfortEnergy, .chargingEnergySum, .chargingType] | map(tostring) | join(" ")' \
    "$tmp/body"
}

# run NAME GAP LINES...: a run on a fresh storage with a fresh vehicle,
# SIGKILL after GAP lines (none when GAP is 0); its histories in $tmp/NAME.
run() {
  local name="$1" gap="$2" n=0
  shift 2
  local lines=("$@")
  [ -n "$app_pid" ] && { kill -9 "$app_pid"; wait "$app_pid"; } 2>/dev/null
  app_pid=
  [ -n "$peer_fd" ] && exec {peer_fd}>&- && peer_fd=
  [ -n "$peer_pid" ] && { kill -9 "$peer_pid"; wait "$peer_pid"; } 2>/dev/null
  peer_pid=
  rm -rf "$ZUL_KVS_ROOT"
  start_app "$name"
  start_peer "$name"
  peer_subscribed
  if [ "$gap" -gt 0 ]; then
    play "${lines[@]:0:gap}" || return 1
    kill_and_start "$name-after"
    exchanged "${lines[@]:0:gap}"
    n=$gap
  fi
  play "${lines[@]:n}" || return 1
  histories >"$tmp/$name"
}

status=0
[ $# -gt 0 ] || set -- completed equal soc two
for session in "$@"; do
  IFS='|' read -r -a lines <<<"${sessions[$session]}"
  began=$SECONDS
  # Each start's log a name of its own: start_app reads the port from it.
  run "$session" 0 "${lines[@]}"
  alike=0
  for ((gap = 1; gap < ${#lines[@]}; ++gap)); do
    if run "$session-$gap" "$gap" "${lines[@]}" && cmp -s "$tmp/$session" "$tmp/$session-$gap"; then
      alike=$((alike + 1))
    else
      status=1
      echo "$session: SIGKILL after \"${lines[gap - 1]}\" (line $gap) differs:"
      diff "$tmp/$session" "$tmp/$session-$gap"
    fi
  done
  printf '{"session": "%s", "gaps": %d, "alike": %d, "seconds": %d}\n' "$session" $((${#lines[@]} - 1)) "$alike" \
    $((SECONDS - began))
done
fail=$status
finish
