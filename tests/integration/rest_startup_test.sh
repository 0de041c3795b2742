#!/usr/bin/env bash
# REST as a client that starts with the vehicle meets it: from the first
# connection its port takes, a stored profile is served, never "Not found"
# while the services are still being set up; with the port in use by another
# process, the process runs on without REST and says so in one readable line;
# a service that the stored coding data set turns off is never served.
set -u
app="$1"
tool="$2"
# shellcheck source=tests/integration/common.sh
. "$(dirname "$0")/common.sh"
scratch_environment
take_port tcp || exit 1
rest_port=$taken_port
export NARO_LISTEN="[::1]:$rest_port"
cme="http://[::1]:$rest_port/ChargingManagementExtended"

# --- First life: a profile made over REST, stored by prepare-shutdown.
start_app "$tmp/first.txt"
profile=""
for _ in $(seq 1 100); do
  profile=$(curl -sg -o /dev/null -w '%header{location}' --max-time 5 -X POST -d '{"customName":"Stored"}' \
    "$cme/chargingProfiles")
  [ -n "$profile" ] && break
  sleep 0.1
done
check "a profile made ($profile)" '[[ "$profile" == /ChargingManagementExtended/chargingProfiles/* ]]'
answer=$("$tool" kPrepSD)
check "the profile stored (kPrepSD: $answer)" '[ "$answer" = kSuccess ]'
stop_app "first life"

# --- Second life: a client asks for the stored profile from the moment the
# port takes connections, one request per connection; the first answer is
# the profile (the answers are listed in order, repeats counted).
"$app" -m console >"$tmp/second.txt" 2>&1 &
pid=$!
answers=$(python3 - "$rest_port" "$profile?\$expand=1" "$pid" <<'POLL'
import os, socket, sys, time
port, target, pid = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
deadline = time.monotonic() + 60
answers = []
while time.monotonic() < deadline and not answers[-1:] == ["200"]:
    try:
        connection = socket.create_connection(("::1", port), timeout=10)
    except OSError:
        try:
            os.kill(pid, 0)
        except OSError:
            answers.append("process gone")
            break
        time.sleep(0.001)
        continue
    with connection:
        request = "GET %s HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n" % target
        connection.sendall(request.encode())
        reply = b""
        try:
            while chunk := connection.recv(65536):
                reply += chunk
        except OSError:
            pass
    answers.append(reply.split(b" ", 2)[1].decode() if reply.startswith(b"HTTP/1.1 ") else "closed")
runs = []
for answer in answers:
    if runs and runs[-1][0] == answer:
        runs[-1][1] += 1
    else:
        runs.append([answer, 1])
print(" ".join(a if n == 1 else "%s x%d" % (a, n) for a, n in runs))
POLL
)
check "the stored profile is the first answer (answers: $answers)" '[ "$answers" = 200 ]'
stop_app "second life"

# --- The port in use by another process.
python3 - "$rest_port" "$tmp/holder_ready" <<'HOLD' &
import signal, socket, sys
holder = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)  # past the last life's closed connections
holder.bind(("::1", int(sys.argv[1])))
holder.listen()
open(sys.argv[2], "w").close()
signal.pause()
HOLD
holder=$!
for _ in $(seq 1 100); do [ -e "$tmp/holder_ready" ] && break; sleep 0.05; done
# Standard error apart from the console log, as a user's terminal keeps it.
"$app" -m console >"$tmp/in_use.txt" 2>"$tmp/in_use_stderr.txt" &
pid=$!
for _ in $(seq 1 100); do
  grep -q "^\[ERROR\]" "$tmp/in_use.txt" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
sleep 0.2  # a second error line would follow at once
errors=$(grep "^\[ERROR\]" "$tmp/in_use.txt")
check "port in use: one error line ($errors)" '[ "$(grep -c "^\[ERROR\]" "$tmp/in_use.txt")" -eq 1 ]'
check "port in use: the line says so, readably ($errors)" \
  '[[ "$errors" == *"REST services not served"*"[::1]:$rest_port"*"Address already in use"*"NARO_LISTEN"* ]] &&
   [[ "$errors" != *"\\x0a"* ]]'
stderr=$(cat "$tmp/in_use_stderr.txt")
check "port in use: the line on standard error as well ($stderr)" \
  '[ "$(wc -l <"$tmp/in_use_stderr.txt")" -eq 1 ] && [[ "$errors" == *"> $stderr" ]]'
answer=$("$tool" -w 10 kOn)
check "port in use: the process runs on (kOn: $answer)" '[ "$answer" = kSuccess ]'
stop_app "port in use"
kill "$holder"

# --- A stored data set that turns a service off: that service never answers
# 200, from the first connection on (byte 71 the charging server's flag, 72 the
# statistic server's); the other one serves as before.
scs="http://[::1]:$rest_port/SmartChargingStatistic"
for off in "71 $cme/chargingProfiles $scs/chargingHistories" "72 $scs/chargingHistories $cme/chargingProfiles"; do
  read -r flag off_url on_url <<<"$off"
  write_data_set "$ZUL_KVS_ROOT" "$flag=00"
  start_app "$tmp/flag$flag.txt"
  on=""
  for _ in $(seq 1 100); do
    on=$(curl -sg -o /dev/null -w '%{http_code}' --max-time 5 "$on_url")
    [ "$on" = 200 ] && break
    sleep 0.1
  done
  off_answer=$(curl -sg -o /dev/null -w '%{http_code}' --max-time 5 "$off_url")
  check "flag $flag off: the other service answers 200 (got $on)" '[ "$on" = 200 ]'
  check "flag $flag off: its service is not served (got $off_answer)" '[ "$off_answer" = 404 ]'
  stop_app "flag $flag off"
done

[ "$fail" -eq 0 ] && echo "REST serves its stored profile from the first connection, survives a port in use and serves only what the stored data set turns on"
exit "$fail"
