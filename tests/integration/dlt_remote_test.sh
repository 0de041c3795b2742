#!/usr/bin/env bash
# The remote log path against a real DLT daemon: a private daemon on loopback
# receives the start-up banner of the application.
set -u
app="$1"
# shellcheck source=tests/integration/common.sh
source "$(dirname "$0")/common.sh"
tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

for tool in dlt-daemon dlt-receive dlt-convert python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done

take_port tcp || exit 1
port=$taken_port
mkdir -p "$tmp/run"
cat > "$tmp/dlt.conf" <<CONF
SendContextRegistration = 1
ECUId = TST1
SharedMemorySize = 100000
PersistanceStoragePath = $tmp/run
LoggingMode = 3
LoggingLevel = 6
RingbufferMinSize = 500000
RingbufferMaxSize = 10000000
RingbufferStepSize = 500000
ControlSocketPath = $tmp/run/dlt-ctrl.sock
UDPConnectionSetup = 0
BindAddress = ::1
CONF

dlt-daemon -c "$tmp/dlt.conf" -t "$tmp/run" -p "$port" >"$tmp/daemon.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do
  [ -p "$tmp/run/dlt" ] && break
  sleep 0.1
done

# Captured to a file: dlt-receive's own text output is lost when it is killed.
dlt-receive -o "$tmp/capture.dlt" -p "$port" ::1 >"$tmp/receive.log" 2>&1 &
pids+=($!)
received() { dlt-convert -a "$tmp/capture.dlt" 2>/dev/null >"$tmp/received.txt"; }
for _ in $(seq 1 50); do
  received
  grep -q "New client connection" "$tmp/received.txt" && break
  sleep 0.1
done

export ZUL_KVS_ROOT="$tmp/kvs"
export ZUL_STM_SOCKET="$tmp/state_request.sock"
DLT_PIPE_DIR="$tmp/run" "$app" -m remote -l info >"$tmp/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 1 50); do
  received
  grep -q "Version: 15.04.00" "$tmp/received.txt" && break
  sleep 0.1
done
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
sleep 0.2
received

fail=0
if ! grep -q "ZUL_ Adap log info V 1 \[\[INFO\]\[.*Version: 15.04.00\]" "$tmp/received.txt"; then
  echo "the banner did not reach the daemon"
  fail=1
fi
if [ "$status" -ne 0 ]; then
  echo "the application exited with $status"
  fail=1
fi
if [ -s "$tmp/app.log" ] && grep -q "^\[INFO\]\[" "$tmp/app.log"; then
  echo "remote mode wrote to the console"
  fail=1
fi
if [ "$fail" -ne 0 ]; then
  echo "--- received"; cat "$tmp/received.txt"; echo "--- daemon"; tail -20 "$tmp/daemon.log"
  exit 1
fi

# DLT_PIPE_DIR naming a missing folder or a file: one line on standard error
# that names it, nothing from libdlt, and the process runs on without remote
# logging (its state socket is made after logging is set up).
: >"$tmp/file"
for folder in "$tmp/missing" "$tmp/file"; do
  export ZUL_STM_SOCKET="$tmp/${folder##*/}.sock"
  DLT_PIPE_DIR="$folder" "$app" >"$tmp/app.log" 2>"$tmp/app.err" &
  app_pid=$!
  for _ in $(seq 1 100); do
    [ -S "$ZUL_STM_SOCKET" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$app_pid"
  wait "$app_pid"
  status=$?
  line=$(cat "$tmp/app.err")
  if [ "$status" -ne 0 ] || [ "$(wc -l <"$tmp/app.err")" -ne 1 ] || [[ "$line" != "DLT_PIPE_DIR=$folder: "* ]] ||
    grep -q "~DLT~" "$tmp/app.log"; then
    echo "DLT_PIPE_DIR=$folder: status $status, standard error: $line, output: $(head -n 2 "$tmp/app.log")"
    fail=1
  fi
done
[ "$fail" -eq 0 ] || exit 1
echo "banner received through DLT"
