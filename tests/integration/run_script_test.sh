#!/usr/bin/env bash
# scripts/run.sh as a newcomer runs it, on a fresh copy of the repository
# (no var/ yet) with the application of this build (ZUL_RUN_BUILD): Ctrl-C
# or SIGTERM keeps what changed over REST, a bare SIGTERM to the application
# warns that it is lost, a second copy beside the first is sent to the
# README before anything is installed or built, and the storage folder is the
# application's to make.
set -u
app="$1"
run_script="$2"
# shellcheck source=tests/integration/someip_common.sh
. "$(dirname "$0")/someip_common.sh"
scratch_environment
unset ZUL_KVS_ROOT ZUL_STM_SOCKET
clone="$tmp/clone"
mkdir -p "$clone/scripts"
cp "$run_script" "$clone/scripts/run.sh"
readme="$(dirname "$run_script")/../README.md"
var="$clone/var"
export ZUL_RUN_BUILD
ZUL_RUN_BUILD=$(dirname "$app")  # beside it zul_state_request and the SOME/IP configuration
someip_config "$ZUL_RUN_BUILD/someip_deployment.json" "$tmp/someip.json"
export ZUL_COM_CONFIG="$tmp/someip.json"
take_sd_port || exit 1
export ZUL_COM_SD_PORT="$sd_port"
take_port tcp || exit 1
export NARO_LISTEN="[::1]:$taken_port"
profiles="http://[::1]:$taken_port/ChargingManagementExtended/chargingProfiles"

check "a fresh copy has no var/" '[ ! -e "$var" ]'

# launch LOG: run.sh as a terminal's foreground job: a process group of its
# own (script_pid) with SIGINT not ignored; waits up to 30 s until the
# application answers REST.
launch() {
  python3 -c 'import os, signal, sys
for number in (signal.SIGINT, signal.SIGPIPE, signal.SIGXFSZ):
    signal.signal(number, signal.SIG_DFL)
os.setsid()
os.execvp(sys.argv[1], sys.argv[1:])' bash "$clone/scripts/run.sh" >"$1" 2>&1 &
  script_pid=$!
  come_up "$script_pid" "$1" 300 'curl -sgf -o /dev/null --max-time 5 "$profiles"'
}

stored() { grep -qa "$1" "$var/kvs/ZUL_Key_Value_Port/dataset_ChargingManagementExtended" 2>/dev/null; }

# A stop of each kind: the signal, whom it goes to (group: Ctrl-C in the
# terminal; script; application: run.sh's application alone), the name of a
# profile made before it (- none), whether it is stored and the warnings.
first=1
while read -r signal whom name kept warnings; do
  case="$signal to the $whom, profile $name"
  log="$tmp/run_${signal}_$whom.txt"
  launch "$log" || break
  app_pid=$(cat "$var/app.pid")
  if [ "$first" -eq 1 ]; then
    first=0
    check "the application makes the storage folder, private ($(stat -c %a "$var/kvs"))" \
      '[ "$(stat -c %a "$var/kvs")" = 700 ]'
    # The same settings again: refused before anything is installed, built
    # or started, with the way to a second copy.
    printf '#!/bin/sh\ntouch "$0.ran"\nexit 1\n' >"$clone/scripts/install_deps.sh"
    chmod +x "$clone/scripts/install_deps.sh"
    env -u ZUL_RUN_BUILD timeout 60 bash "$clone/scripts/run.sh" >"$tmp/second.txt" 2>&1
    status=$?
    line=$(cat "$tmp/second.txt")
    check "a second run.sh: exit status 1 (got $status)" '[ "$status" -eq 1 ]'
    check "a second run.sh: refused before it installs and builds" '[ ! -e "$clone/scripts/install_deps.sh.ran" ]'
    missing=""
    for word in "runs already as process $app_pid" ZUL_KVS_ROOT ZUL_STM_SOCKET NARO_LISTEN ZUL_COM_UNICAST \
      "\"A second application beside the first\""; do
      [[ "$line" == *"$word"* ]] || missing+=" [$word]"
    done
    check "a second run.sh: one line naming what a second copy needs and where it is said (lacks$missing: $line)" \
      '[ "$(wc -l <"$tmp/second.txt")" -eq 1 ] && [ -z "$missing" ]'
    check "the README has that section" 'grep -qx "## A second application beside the first" "$readme"'
  fi
  if [ "$name" != - ]; then
    code=$(curl -sg -o /dev/null -w '%{http_code}' --max-time 10 -X POST -d "{\"customName\":\"$name\"}" "$profiles")
    check "$case: made (got $code)" '[ "$code" = 201 ]'
  fi
  case "$whom" in
    group) kill -s "$signal" -- "-$script_pid" ;;
    script) kill -s "$signal" "$script_pid" ;;
    application) kill -s "$signal" "$app_pid" ;;
  esac
  # kPrepSD waits 10 s at most.
  ended_within "$script_pid" 30 || { echo "FAIL: $case: run.sh still running after 30 s"; kill -9 -- "-$script_pid"; }
  wait "$script_pid"
  status=$?
  check "$case: run.sh exits with 0 (got $status)" '[ "$status" -eq 0 ]'
  if kill -0 "$app_pid" 2>/dev/null; then
    echo "FAIL: $case: the application runs on without run.sh"
    kill -9 "$app_pid"
    fail=1
  fi
  check "$case: pid file removed" '[ ! -e "$var/app.pid" ]'
  if [ "$whom" = application ]; then
    check "$case: run.sh says nothing of a stop" '! grep -q "^run.sh: stop" "$log"'
  else
    check "$case: run.sh says in one line that kPrepSD stored the changes ($(grep "^run.sh" "$log"))" \
      '[ "$(grep -c "^run.sh" "$log")" -eq 1 ] &&
       grep -qx "run.sh: stop: kPrepSD answered kSuccess, the changes are stored; SIGTERM to process $app_pid" "$log"'
  fi
  if [ "$name" != - ]; then
    check "$case: stored is $kept" '{ stored "$name" && [ "$kept" = yes ]; } || { ! stored "$name" && [ "$kept" = no ]; }'
  fi
  check "$case: $warnings warning of lost changes ($(grep -c "changes since the last kPrepSD are lost" "$log"))" \
    '[ "$(grep -c "^\[WARN\].*Charging model changes since the last kPrepSD are lost at this stop" "$log")" -eq "$warnings" ]'
done <<'CASES'
INT group Ctrl-C yes 0
TERM script SIGTERM yes 0
TERM application - - 0
TERM application Bare no 1
CASES

# A storage folder that is a file: the application's own refusal, no mkdir of the script's.
: >"$tmp/file"
ZUL_KVS_ROOT="$tmp/file" ZUL_STM_SOCKET="$tmp/refused.sock" timeout 60 bash "$clone/scripts/run.sh" \
  >"$tmp/file_kvs.txt" 2>&1
status=$?
check "ZUL_KVS_ROOT a file: exit status 1 (got $status)" '[ "$status" -eq 1 ]'
check "ZUL_KVS_ROOT a file: the application's refusal ($(head -n 2 "$tmp/file_kvs.txt"))" \
  'grep -q "^\[ERROR\].*set ZUL_KVS_ROOT to use another" "$tmp/file_kvs.txt" && ! grep -q "mkdir" "$tmp/file_kvs.txt"'

[ "$fail" -eq 0 ] && echo "run.sh keeps the changes at Ctrl-C and SIGTERM and refuses a second copy with the way to it"
exit "$fail"
