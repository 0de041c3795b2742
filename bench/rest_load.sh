#!/usr/bin/env bash
# Loads the REST server stand-in with wrk (4 threads, 64 connections, 10 s)
# on a collection of ten elements, then nginx serving the same JSON as a
# static file with 4 workers under the same load, and prints both rates
# and their ratio. Installs wrk and nginx-light when missing (needs root).
#   bench/rest_load.sh [build folder, default build]
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-"$ROOT/build"}
SERVER="$BUILD/bench/rest_load_server"
DURATION=${REST_LOAD_SECONDS:-10}

for tool in wrk:wrk nginx:nginx-light; do
    command -v "${tool%%:*}" >/dev/null 2>&1 || missing="${missing:-} ${tool##*:}"
done
if [ -n "${missing:-}" ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
fi
[ -x "$SERVER" ] || { echo "build $SERVER first (cmake --build $BUILD --target rest_load_server)" >&2; exit 1; }

work=$(mktemp -d)
server_pid=""
nginx_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

NARO_LISTEN=127.0.0.1:0 "$SERVER" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 50); do
    grep -q '^port ' "$work/server.out" 2>/dev/null && break
    sleep 0.1
done
port=$(awk '/^port /{print $2}' "$work/server.out")
[ -n "$port" ] || { echo "server did not start:" >&2; cat "$work/server.err" >&2; exit 1; }

mkdir -p "$work/html" "$work/logs"
python3 - "$port" "$work/html/items" <<'PY'
import sys, urllib.request
body = urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[1]}/bench/items").read()
open(sys.argv[2], "wb").write(body)
PY
nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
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
sleep 0.5

rate() {
    wrk -t4 -c64 -d"${DURATION}s" "$1" | awk '/Requests\/sec/{print $2}'
}
naro_rate=$(rate "http://127.0.0.1:$port/bench/items")
nginx_rate=$(rate "http://127.0.0.1:$nginx_port/items")
echo "body: $(wc -c <"$work/html/items") bytes"
echo "naro  GET /bench/items: $naro_rate req/s"
echo "nginx GET /items:       $nginx_rate req/s"
python3 -c "print(f'ratio naro/nginx: {float(\"$naro_rate\")/float(\"$nginx_rate\"):.2f}')"
