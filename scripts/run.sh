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
# ZUL_RUN_BUILD names a build folder that holds the application and
# zul_state_request already (such as build-asan, for the script's own test):
# they run from there and nothing is installed or built.
#
# Ctrl-C, SIGTERM or SIGHUP asks the application for kPrepSD first, so that
# what changed over REST is stored, says in one line what it answered and
# then stops the application with SIGTERM. The application runs in a session
# of its own: the terminal's SIGINT reaches the script alone.
set -euo pipefail
build=${ZUL_RUN_BUILD:+$(cd "$ZUL_RUN_BUILD" && pwd)}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# The storage folder is the application's to make (private, or a clear
# refusal when something else is there).
export ZUL_KVS_ROOT="${ZUL_KVS_ROOT:-$root/var/kvs}"
export ZUL_STM_SOCKET="${ZUL_STM_SOCKET:-$root/var/state_request.sock}"
# REST services on loopback only; set NARO_LISTEN to serve elsewhere.
export NARO_LISTEN="${NARO_LISTEN:-[::1]:8080}"

# A copy already running on this state socket is found before anything is
# installed or built.
app_name=ZUL__OBRA1_Sys_Rudureve_01
pid_file="$(dirname "$ZUL_STM_SOCKET")/app.pid"
mkdir -p "$(dirname "$pid_file")"
running=$(cat "$pid_file" 2>/dev/null || true)
if [ -n "$running" ] && [ "$(basename "$(readlink "/proc/$running/exe" 2>/dev/null)")" = "$app_name" ]; then
  echo "run.sh: the application of $pid_file runs already as process $running; stop it first, or give this one" \
    "a storage folder, state socket, REST port and vehicle network address of its own (ZUL_KVS_ROOT," \
    "ZUL_STM_SOCKET, NARO_LISTEN, ZUL_COM_UNICAST) as README.md's \"A second application beside the first\" shows" >&2
  exit 1
fi

if [ -z "$build" ]; then
  scripts/install_deps.sh
  cmake --preset run
  cmake --build --preset run -j "${JOBS:-$(nproc)}"
  build="$root/build-run"
fi
# The vehicle services over SOME/IP on loopback, as the shipped configuration says.
export ZUL_COM_CONFIG="${ZUL_COM_CONFIG:-$build/someip_deployment.json}"
app="$build/$app_name"
tool="$build/zul_state_request"

stopping=0
# Once, however many signals come: kPrepSD (bounded), one line, SIGTERM.
# shellcheck disable=SC2317 # run by the trap
stop_application() {
  [ "$stopping" -eq 0 ] || return 0
  stopping=1
  local answer asked=0
  answer=$("$tool" -s "$ZUL_STM_SOCKET" -w 10 kPrepSD 2>&1) || asked=$?
  answer=${answer%%$'\n'*}
  if [ "$asked" -eq 0 ]; then
    answer="kPrepSD answered $answer, the changes are stored"
  else
    answer="kPrepSD failed ($answer), the changes since the last kPrepSD are lost"
  fi
  # The terminal may be gone (SIGHUP).
  echo "run.sh: stop: $answer; SIGTERM to process $child" >&2 || true
  kill -TERM "$child" 2>/dev/null || true
}

# The application runs with the id that its shell writes before the exec;
# the file goes when it has ended.
setsid bash -c 'echo $$ >"$0" && exec "$@"' "$pid_file" "$app" -m console "$@" &
child=$!
trap stop_application INT TERM HUP
status=0
# A signal ends the wait early; the wait goes on until the application has ended.
while :; do
  wait "$child" && status=0 || status=$?
  kill -0 "$child" 2>/dev/null || break
done
rm -f "$pid_file"
exit "$status"
