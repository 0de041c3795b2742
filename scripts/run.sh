#!/usr/bin/env bash
# Installs what is needed, builds the application and runs it in the
# foreground with console logging; the key-value storage lives in ./var/kvs.
# Extra arguments go to the application (for example: -l debug).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install_deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUL_BUILD_TESTS=OFF -DZUL_BUILD_BENCH=OFF
cmake --build "$root/build" --target ZUL__OBRA1_Sys_Rudureve_01 zul_state_request
export ZUL_KVS_ROOT="${ZUL_KVS_ROOT:-$root/var/kvs}"
mkdir -p "$ZUL_KVS_ROOT"
export ZUL_STM_SOCKET="${ZUL_STM_SOCKET:-$root/var/state_request.sock}"
exec "$root/build/ZUL__OBRA1_Sys_Rudureve_01" -m console "$@"
