#!/usr/bin/env bash
# Settings as a new user gives them: a value that a setting does not take
# stops the start, before anything else, with one line on standard error
# naming it and what it takes, and exit status 1; an empty setting counts as
# unset.
set -u
app="$1"
tool="$2"
# shellcheck source=tests/integration/someip_common.sh
. "$(dirname "$0")/someip_common.sh"
scratch_environment

while read -r setting takes; do
  env "$setting" timeout 60 "$app" -m console >"$tmp/refused.txt" 2>&1
  status=$?
  line=$(cat "$tmp/refused.txt")
  check "$setting: exit status 1 (got $status)" '[ "$status" -eq 1 ]'
  check "$setting: one line naming it and what it takes ($line)" \
    '[ "$(wc -l <"$tmp/refused.txt")" -eq 1 ] && [[ "$line" == "$setting refused: ${setting%%=*} takes $takes"* ]]'
done <<'CASES'
ZUL_COM_TRACE_LEVEL=zz a whole number from
ZUL_COM_POOL_THREADS=0 a whole number from
ZUL_DDD_REPLY_TIMEOUT_MS=-5 a whole number from
NARO_LISTEN=[::1]:99999 [IPv6 address]:port or IPv4 address:port
NARO_LISTEN=[::1]:abc [IPv6 address]:port or IPv4 address:port
NARO_LISTEN=foo [IPv6 address]:port or IPv4 address:port
CASES

# The REST configuration file that cannot be used, in a mount namespace of the
# test's own whose /etc is an overlay, so that the machine's stays untouched.
config_refused() {
  mkdir "$tmp/etc_upper" "$tmp/etc_work"
  if ! mount -t overlay overlay -o "lowerdir=/etc,upperdir=$tmp/etc_upper,workdir=$tmp/etc_work" /etc; then
    echo "SKIP: REST configuration file: no private /etc can be mounted"
    return 0
  fi
  local text key line status
  while IFS='|' read -r text key; do
    printf '%s' "$text" >/etc/naro_config.json
    timeout 60 "$app" -m console >"$tmp/refused.txt" 2>&1
    status=$?
    line=$(cat "$tmp/refused.txt")
    [ "$status" -eq 1 ] || echo "FAIL: $text: exit status 1 (got $status)"
    [ "$(wc -l <"$tmp/refused.txt")" -eq 1 ] &&
      [[ "$line" == "REST configuration /etc/naro_config.json refused: $key" ]] ||
      echo "FAIL: $text: one line naming the file and what is wrong ($line)"
  done <<'CASES'
{"port":"8080"}|setting "port" must be a number from 0 to 65535
{"address":"localhost","port":8080}|setting "address" must be an IPv6 or IPv4 address as text
{"adress":"::1"}|unknown setting "adress"
[8080]|settings are no JSON object
CASES
  return 0
}
private_mounts "REST configuration file refused" config_refused

# --- Empty settings: the process starts as without them, its vehicle services
# over SOME/IP on the ports that its configuration gives for this test.
take_sd_port || exit 1
someip_config "$(dirname "$app")/someip_deployment.json" "$tmp/ports_picked.json"
jq ".service_discovery.port = $sd_port" "$tmp/ports_picked.json" >"$tmp/deployment.json"
empty=(ZUL_COM_POOL_THREADS ZUL_COM_TRACE_LEVEL ZUL_DDD_REPLY_TIMEOUT_MS ZUL_COM_UNICAST ZUL_COM_SD_PORT
  ZUL_COM_SD_MULTICAST NOTIFY_SOCKET WATCHDOG_USEC)
for setting in "${empty[@]}"; do export "$setting="; done
ZUL_COM_CONFIG="$tmp/deployment.json" start_app "$tmp/empty.txt"
check "empty settings: the process runs" '[ "$("$tool" kOn)" = kSuccess ]'
stop_app "empty settings"
unset "${empty[@]}"

[ "$fail" -eq 0 ] && echo "settings are refused in one line or taken, an empty one as unset"
exit "$fail"
