#!/usr/bin/env bash
# Installs what is needed, builds the application, zul_state_request and
# zul_vehicle_peer (preset "run") and runs the application in the foreground
# with console logging and SOME/IP on loopback; the key-value storage lives in
# ./var/kvs, the state socket is ./var/state_request.sock and the process id
# is written beside it, to ./var/app.pid, while the application runs.
# ZUL_KVS_ROOT, ZUL_STM_SOCKET, NARO_LISTEN and ZUL_COM_CONFIG set elsewhere
# are kept, as are the other settings of the environment.
# Extra arguments go to the application (for example: -l debug).
# JOBS sets the number of parallel build jobs (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install_deps.sh
cmake --preset run
cmake --build --preset run -j "${JOBS:-$(nproc)}"
export ZUL_KVS_ROOT="${ZUL_KVS_ROOT:-$root/var/kvs}"
mkdir -p "$ZUL_KVS_ROOT"
export ZUL_STM_SOCKET="${ZUL_STM_SOCKET:-$root/var/state_request.sock}"
# REST services on loopback only; set NARO_LISTEN to serve elsewhere.
export NARO_LISTEN="${NARO_LISTEN:-[::1]:8080}"
# The vehicle services over SOME/IP on loopback, as the shipped configuration says.
export ZUL_COM_CONFIG="${ZUL_COM_CONFIG:-$root/build-run/someip_deployment.json}"

app="$root/build-run/ZUL__OBRA1_Sys_Rudureve_01"
pid_file="$(dirname "$ZUL_STM_SOCKET")/app.pid"
mkdir -p "$(dirname "$pid_file")"
running=$(cat "$pid_file" 2>/dev/null || true)
if [ -n "$running" ] && [ "$(basename "$(readlink "/proc/$running/exe" 2>/dev/null)")" = "$(basename "$app")" ]; then
  echo "run.sh: the application of $pid_file runs already as process $running; stop it first," \
    "or give this one a state socket of its own (ZUL_STM_SOCKET)" >&2
  exit 1
fi
# The application runs as a child, in the foreground for Ctrl-C, with the id
# that its shell writes before the exec; the file goes when it has ended.
status=0
bash -c 'echo $$ >"$0" && exec "$@"' "$pid_file" "$app" -m console "$@" || status=$?
rm -f "$pid_file"
exit "$status"
