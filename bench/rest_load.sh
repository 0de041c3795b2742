#!/usr/bin/env bash
# REST load with wrk (4 threads, 64 connections, 10 s per target), each
# target beside nginx (4 workers) serving the same JSON bytes from a file.
#
#   bench/rest_load.sh [build folder, default build-test]
#     The server stand-in (bench/rest_load_server, built by the presets test
#     and asan) with a collection of ten elements.
#   bench/rest_load.sh --process [build folder, default build-run]
#     The application itself (cmake --preset run && cmake --build --preset
#     run -j "${JOBS:-$(nproc)}") with temporary storage, a stored coding
#     data set that allows ten charging profiles and ten profiles created
#     over HTTP, each with its own timers and preferred charging times: the
#     profile collection, one profile with $expand=1, the time from exec to
#     the first answered GET (median of REST_LOAD_STARTS runs, default 5) and
#     the peak RSS after the load, against their aims.
#
# REST_LOAD_SECONDS sets the wrk time per target (default 10). Installs wrk
# and nginx-light when missing (needs root).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
MODE=stand-in
if [ "${1:-}" = --process ]; then
    MODE=process
    shift
fi
if [ "$MODE" = process ]; then
    BUILD=${1:-"$ROOT/build-run"}
    SERVER="$BUILD/ZUL__OBRA1_Sys_Rudureve_01"
    TOOL="$BUILD/zul_state_request"
    # shellcheck disable=SC2016 # a command to paste
    HINT='cmake --preset run && cmake --build --preset run -j "${JOBS:-$(nproc)}"'
else
    BUILD=${1:-"$ROOT/build-test"}
    SERVER="$BUILD/bench/rest_load_server"
    HINT="cmake --preset test && cmake --build --preset test --target rest_load_server"
fi
DURATION=${REST_LOAD_SECONDS:-10}
STARTS=${REST_LOAD_STARTS:-5}

for tool in wrk:wrk nginx:nginx-light curl:curl; do
    command -v "${tool%%:*}" >/dev/null 2>&1 || missing="${missing:-} ${tool##*:}"
done
if [ -n "${missing:-}" ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
fi
for program in "$SERVER" ${TOOL:+"$TOOL"}; do
    [ -x "$program" ] || { echo "build $program first ($HINT)" >&2; exit 1; }
done

work=$(mktemp -d)
server_pid=""
nginx_pid=""
stop_pid() {
    if [ -n "$1" ] && kill "$1" 2>/dev/null; then
        wait "$1" 2>/dev/null || true
    fi
}
cleanup() {
    stop_pid "$server_pid"
    stop_pid "$nginx_pid"
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# nginx with its own prefix in $work, serving $work/html on a free port.
start_nginx() {
    nginx_port=$(free_port)
    mkdir -p "$work/logs" "$work/tmp"
    # Workers started by root run as nobody: they need to read the files.
    chmod a+rx "$work" "$work/html"
    chmod a+r "$work/html"/*
    cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes 4;
pid $work/nginx.pid;
error_log $work/logs/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $work/tmp;
    proxy_temp_path $work/tmp;
    fastcgi_temp_path $work/tmp;
    uwsgi_temp_path $work/tmp;
    scgi_temp_path $work/tmp;
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/html;
        default_type application/json;
        location / { }
    }
}
CONF
    nginx -p "$work" -c "$work/nginx.conf" &
    nginx_pid=$!
    for _ in $(seq 100); do
        curl -s -o /dev/null "http://127.0.0.1:$nginx_port/" && return
        sleep 0.05
    done
    echo "nginx did not start:" >&2
    cat "$work/logs/error.log" >&2
    exit 1
}

# Requests per second of wrk on a URL; the run is kept in $work/wrk.<label>.
rate() {
    wrk -t4 -c64 -d"${DURATION}s" "$2" >"$work/wrk.$1"
    if grep -q 'Non-2xx' "$work/wrk.$1"; then
        echo "$1: $(grep 'Non-2xx' "$work/wrk.$1" | tr -s ' '): no rate" >&2
        exit 1
    fi
    if grep -q 'Socket errors' "$work/wrk.$1"; then
        echo "$1: $(grep 'Socket errors' "$work/wrk.$1" | tr -s ' ')" >&2
    fi
    awk '/Requests\/sec/{print $2}' "$work/wrk.$1"
}

load() {
    echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
}

if [ "$MODE" = stand-in ]; then
    NARO_LISTEN=127.0.0.1:0 "$SERVER" >"$work/server.out" 2>"$work/server.err" &
    server_pid=$!
    for _ in $(seq 50); do
        grep -q '^port ' "$work/server.out" 2>/dev/null && break
        sleep 0.1
    done
    port=$(awk '/^port /{print $2}' "$work/server.out")
    [ -n "$port" ] || { echo "server did not start:" >&2; cat "$work/server.err" >&2; exit 1; }

    mkdir -p "$work/html"
    curl -sf -o "$work/html/items" "http://127.0.0.1:$port/bench/items"
    start_nginx
    naro_rate=$(rate naro "http://127.0.0.1:$port/bench/items")
    nginx_rate=$(rate nginx "http://127.0.0.1:$nginx_port/items")
    echo "body: $(wc -c <"$work/html/items") bytes"
    echo "naro  GET /bench/items: $naro_rate req/s"
    echo "nginx GET /items:       $nginx_rate req/s"
    python3 -c "print(f'ratio naro/nginx: {float(\"$naro_rate\")/float(\"$nginx_rate\"):.2f}')"
    load
    exit 0
fi

# --- The application -------------------------------------------------------
port=$(free_port)
base="http://127.0.0.1:$port/ChargingManagementExtended"
export NARO_LISTEN="127.0.0.1:$port"
export ZUL_KVS_ROOT="$work/kvs"
export ZUL_STM_SOCKET="$work/state_request.sock"
# Console at warn: the per-request info lines would dominate the load.
APP_ARGS=(-m console -l warn)

# The built-in coding data set but for room for ten profiles (offset 2; the
# built-in maximum is six).
source "$ROOT/tests/integration/common.sh"
write_data_set "$ZUL_KVS_ROOT" 2=0A

"$SERVER" "${APP_ARGS[@]}" >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 1000); do
    curl -sf -o /dev/null "$base/chargingProfiles" && break
    sleep 0.01
done

# Creates an element from a JSON body; prints its URI (the Location answer).
create() {
    local location
    location=$(curl -sf -o /dev/null -D - -H 'Content-Type: application/json' -d "$2" "$base/$1" |
        tr -d '\r' | awk 'tolower($1)=="location:"{print $2}')
    [ -n "$location" ] || {
        echo "POST $1 $2 was refused:" >&2
        curl -s -H 'Content-Type: application/json' -d "$2" "$base/$1" >&2
        echo >&2
        exit 1
    }
    echo "$location"
}
# With the fixed number of timers and preferred times (the default coding)
# each new profile comes with its own, so $expand=1 has them to expand.
profile=""
for i in $(seq 0 9); do
    profile=$(create chargingProfiles "{\"customName\":\"profile $i\",\"gpsRadius\":$((100 + i)),
        \"isSmartChargingUsed\":$([ $((i % 2)) -eq 0 ] && echo true || echo false)}")
done
profile_path=/ChargingManagementExtended/${profile#*/ChargingManagementExtended/}

mkdir -p "$work/html"
curl -sf -o "$work/html/collection" "$base/chargingProfiles"
curl -sf -o "$work/html/expanded" "http://127.0.0.1:$port$profile_path?\$expand=1"
start_nginx

load_before=$(load)
app_collection=$(rate app.collection "$base/chargingProfiles")
nginx_collection=$(rate nginx.collection "http://127.0.0.1:$nginx_port/collection")
app_expanded=$(rate app.expanded "http://127.0.0.1:$port$profile_path?\$expand=1")
nginx_expanded=$(rate nginx.expanded "http://127.0.0.1:$nginx_port/expanded")
load_after=$(load)
kill -0 "$server_pid" || { echo "the process ended under the load:" >&2; tail -40 "$work/server.out" >&2; exit 1; }
rss_kb=$(awk '/^VmHWM:/{print $2}' "/proc/$server_pid/status")
# Stored on prepare-shutdown, so that the timed starts import ten profiles.
"$TOOL" kPrepSD >/dev/null || echo "kPrepSD was not answered kSuccess" >&2
kill -TERM "$server_pid"
wait "$server_pid" || echo "the loaded process stopped with status $?" >&2
server_pid=""

# Milliseconds from exec to the first 200 answer on the collection, polled
# every 1 ms over a fresh connection, each run on a copy of the storage the
# loaded process left behind; each process is stopped once it answered.
python3 - "$STARTS" "$port" "$SERVER" "$work/starts" "${APP_ARGS[@]}" <<'PY'
import http.client, os, shutil, signal, statistics, subprocess, sys, time
runs, port, app, out, args = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5:]
root = os.environ["ZUL_KVS_ROOT"]
times = []
cpu = []


def cpu_ms(pid):
    """Run time of the process's threads so far (schedstat, ns), whatever the machine's load."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total / 1e6


for run in range(runs):
    os.environ["ZUL_KVS_ROOT"] = f"{root}.start{run}"
    if os.path.isdir(root):
        shutil.copytree(root, os.environ["ZUL_KVS_ROOT"])
    start = time.monotonic()
    process = subprocess.Popen([app] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    answered = None
    profiles = 0
    while answered is None and time.monotonic() - start < 10:
        try:
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=1)
            connection.request("GET", "/ChargingManagementExtended/chargingProfiles")
            response = connection.getresponse()
            if response.status == 200:
                answered = (time.monotonic() - start) * 1000
                profiles = response.read().count(b'"ChargingProfileObject"')
                cpu.append(cpu_ms(process.pid))
            connection.close()
        except OSError:
            time.sleep(0.001)
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=10)
    if answered is None:
        sys.exit("no answer within 10 s")
    times.append(answered)
with open(out, "w") as f:
    f.write(" ".join(f"{t:.1f}" for t in times) + f" (first answer lists {profiles} profiles)\n")
    f.write(f"{statistics.median(times):.1f}\n")
    f.write(" ".join(f"{t:.1f}" for t in cpu) + "\n")
    f.write(f"{statistics.median(cpu):.1f}\n")
PY
first_ms=$(sed -n 2p "$work/starts")

echo "collection: $(wc -c <"$work/html/collection") bytes; $profile_path?\$expand=1: $(wc -c <"$work/html/expanded") bytes"
echo "first answer after exec, ms: $(sed -n 1p "$work/starts")"
echo "CPU time of the process until then, ms: $(sed -n 3p "$work/starts") (median $(sed -n 4p "$work/starts"))"
echo "$load_before (before the load), $load_after (after)"
python3 - "$app_collection" "$nginx_collection" "$app_expanded" "$nginx_expanded" "$first_ms" "$rss_kb" <<'PY'
import sys
ac, nc, ae, ne, first, rss = (float(v) for v in sys.argv[1:])
rows = [
    ("GET collection, req/s", f"{ac:,.0f}", f"{nc:,.0f}", f"{ac / nc:.2f}", ">= 0.50 of nginx", ac / nc >= 0.5),
    ("GET profile $expand=1, req/s", f"{ae:,.0f}", f"{ne:,.0f}", f"{ae / ne:.2f}", ">= 0.25 of nginx", ae / ne >= 0.25),
    ("first answer after exec, ms", f"{first:.1f}", "", "", "< 100", first < 100),
    ("peak RSS (VmHWM), MB", f"{rss / 1024:.1f}", "", "", "< 20", rss / 1024 < 20),
]
print(f"{'':30} {'process':>10} {'nginx':>10} {'ratio':>6}  {'aim':<17} result")
for name, app, nginx, ratio, aim, ok in rows:
    print(f"{name:30} {app:>10} {nginx:>10} {ratio:>6}  {aim:<17} {'pass' if ok else 'miss'}")
PY
