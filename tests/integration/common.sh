# shellcheck shell=bash
# Sourced by the shell tests and the REST bench: the checks' verdict, a
# scratch folder, the built-in coding data set (73 bytes), how to store a
# variant of it before the process starts, and the stop of a process by
# SIGTERM.

fail=0
# shellcheck source=tests/integration/skips.sh
source "$(dirname "${BASH_SOURCE[0]}")/skips.sh"
# check WHAT CONDITION: a CONDITION that does not hold is reported as WHAT and
# fails the test (exit "$fail" at its end).
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

# scratch_environment [SOCKET]: a folder of the test's own in tmp, removed
# with what the test left running at its exit, holding the process's storage
# and its state socket (SOCKET, relative to tmp; default state_request.sock).
scratch_environment() {
  tmp=$(mktemp -d)
  trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$tmp"' EXIT
  export ZUL_KVS_ROOT="$tmp/kvs"
  export ZUL_STM_SOCKET="$tmp/${1:-state_request.sock}"
}

default_data_set=(02 00 06 03 01 00 64 01 01 00 01 00 00 01 02 03 03 64 32 64 0A 00 00 32 0A 00 07 00 01 1F 00 01 00
  09 00 01 60 00 01 00 07 00 01 7F 00 01 04 04 00 16 00 06 00 00 01 13 88 00 0A 00 1E 00 3C 03 E8 01 01 01 00 02 02 01
  01)

# write_data_set FOLDER OFFSET=HEX...: stores the coding data set with the
# given bytes changed as an earlier build kept it, one file of its bytes under
# the storage port of the storage folder FOLDER, without the check the
# application stores beside it now (a set without one is read as it is).
write_data_set() {
  local file="$1/ZUL_Key_Value_Port/dataset_ds_ltpv"
  shift
  local bytes=("${default_data_set[@]}") pair
  for pair in "$@"; do bytes[${pair%=*}]=${pair#*=}; done
  mkdir -p "${file%/*}"
  printf '%b' "$(printf '\\x%s' "${bytes[@]}")" >"$file"
  rm -f "${file}_digest"
}

# How long a stop may take before the test calls it a hang. Only a hang: a
# sanitized process among a loaded machine's tests stops in seconds where it
# takes a tenth of one alone; how fast it stops is no test's concern.
stop_limit_s=30

# ended_within PID SECONDS: waits up to SECONDS for PID to end; fails when it
# still runs.
ended_within() {
  local deadline=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# terminate PID: SIGTERM, then up to the stop limit for the process to end
# (SIGKILL after that, reported on stdout); returns the process's exit status.
terminate() {
  local pid="$1"
  kill -TERM "$pid"
  if ! ended_within "$pid" "$stop_limit_s"; then
    echo "FAIL: still running $stop_limit_s s after SIGTERM"
    kill -9 "$pid"
  fi
  wait "$pid"
}

# come_up PID LOG TRIES CONDITION: up to TRIES tenths of a second while PID
# runs until CONDITION holds; else the test fails with the end of LOG.
come_up() {
  for _ in $(seq 1 "$3"); do
    eval "$4" && return 0
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  echo "FAIL: process did not come up"
  tail -n 20 "$2"
  fail=1
  return 1
}

# start_app LOG [OPTION]...: starts "$app" with console logging into LOG and
# waits up to 10 s until it answers state requests through "$tool"; sets pid.
start_app() {
  local log="$1"
  shift
  "$app" -m console "$@" >"$log" 2>&1 &
  pid=$!
  come_up "$pid" "$log" 100 '"$tool" -w 1 kOn >/dev/null 2>&1'
}

# wait_seeded LOG: up to 10 s until the process of LOG (started with -l debug)
# has seeded its charging model: the state socket answers before.
wait_seeded() {
  for _ in $(seq 1 100); do
    grep -q "#### should_add:" "$1" && return
    sleep 0.1
  done
  echo "FAIL: charging model not seeded"
  fail=1
}

# stop_app NAME: stops the process of start_app and checks its exit status 0.
stop_app() {
  terminate "$pid"
  local status=$?
  check "$1: stops with 0 (got $status)" '[ "$status" -eq 0 ]'
}

# first_prepare_shutdown PID: prints the answer to kPrepSD once the process
# PID, started without start_app (as in a private_mounts function), takes
# state requests: up to 10 s while it runs; empty when it never answered.
first_prepare_shutdown() {
  local answer=""
  for _ in $(seq 1 100); do
    answer=$("$tool" -w 1 kPrepSD 2>/dev/null) && break
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  echo "$answer"
}

# stop_reported WHAT PID: stop_app for a private_mounts function: terminates
# PID and prints a failure naming WHAT unless it exits with 0.
stop_reported() {
  local status
  terminate "$2"
  status=$?
  [ "$status" -eq 0 ] || echo "FAIL: $1: stop status $status"
}

# private_mounts WHAT FUNCTION: runs FUNCTION in a mount namespace of its own,
# so that what it mounts over /etc, /run or /var/lib stays the test's; each
# line it prints fails the test as WHAT, a line "SKIP: <reason>" skips it (see
# skip; as does a machine without mount namespaces: they need root).
private_mounts() {
  local what="$1" out
  if ! unshare -m true 2>/dev/null; then
    skip "no mount namespace of its own (needs root)" "$what"
    return 0
  fi
  export -f "$2" terminate ended_within first_prepare_shutdown stop_reported
  export app tmp tool stop_limit_s
  out=$(unshare -m bash -c "$2" 2>&1)
  if [[ "$out" == SKIP:* ]]; then
    skip "${out#SKIP: }" "$what"
  else
    check "$what ($out)" '[ -z "$out" ]'
  fi
}

# take_port udp|tcp: sets taken_port to a port of that protocol for this test
# alone. It lies below the range the kernel hands out for port 0, so that no
# socket of another test lands on it by chance, and is locked for as long as
# this shell and its children live, so that no other test takes it too.
take_port() {
  local kind low high first count
  kind=$([ "$1" = tcp ] && echo SOCK_STREAM || echo SOCK_DGRAM)
  read -r low high </proc/sys/net/ipv4/ip_local_port_range
  if [ "$low" -gt 11024 ]; then first=10000 count=$((low - 10000)); else first=$((high + 1)) count=$((65535 - high)); fi
  # One folder of locks for both protocols, shared by every build tree.
  mkdir -p -m 1777 /tmp/zul-sd-ports
  for _ in $(seq 1 200); do
    [ "$count" -gt 0 ] || break
    taken_port=$((first + RANDOM % count))
    exec {taken_port_lock}>>"/tmp/zul-sd-ports/$taken_port" || continue
    if flock -n "$taken_port_lock" && python3 -c 'import socket, sys
for family, address in ((socket.AF_INET, "0.0.0.0"), (socket.AF_INET6, "::")):
    socket.socket(family, getattr(socket, sys.argv[2])).bind((address, int(sys.argv[1])))' "$taken_port" "$kind" \
      2>/dev/null; then
      return 0
    fi
    exec {taken_port_lock}>&-
  done
  echo "FAIL: no free $1 port outside $low-$high"
  return 1
}

# take_sd_port: sets sd_port to a UDP port for this test's SOME/IP-SD alone
# (see take_port).
take_sd_port() { take_port udp && sd_port=$taken_port; }
