#!/usr/bin/env bash
# Installs what is needed, builds the application, zul_state_request and
# zul_vehicle_peer (preset "run") and runs the application in the foreground
# with console logging and SOME/IP on loopback; the key-value storage lives in
# ./var/kvs.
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
exec "$root/build-run/ZUL__OBRA1_Sys_Rudureve_01" -m console "$@"
