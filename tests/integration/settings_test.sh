#!/usr/bin/env bash
# Settings as a new user gives them: a value that a setting does not take
# stops the start, before anything else, with one line on standard error
# naming it and what it takes, and exit status 1; an empty setting counts as
# unset; -h prints the usage whatever they hold.
set -u
app="$1"
tool="$2"
# shellcheck source=tests/integration/someip_common.sh
. "$(dirname "$0")/someip_common.sh"
scratch_environment

# With the shipped SOME/IP configuration, whose own settings are read too;
# nothing binds before a refusal.
shipped="ZUL_COM_CONFIG=$(dirname "$app")/someip_deployment.json"
while read -r setting takes; do
  env "$shipped" "$setting" timeout 60 "$app" -m console >"$tmp/refused.txt" 2>&1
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
ZUL_COM_SD_PORT=99999 a whole number from 1 to 65535 (unset: the configuration's service_discovery.port)
ZUL_COM_SD_PORT=abc a whole number from 1 to 65535
ZUL_COM_UNICAST=localhost the IPv4 address of an interface of this host
ZUL_COM_SD_MULTICAST=127.0.0.1 an IPv4 multicast address, 224.0.0.0 to 239.255.255.255
CASES

# -h is answered before any setting is read.
usage="Usage: $app [OPTION]..."
env "$shipped" NARO_LISTEN=foo ZUL_COM_POOL_THREADS=0 ZUL_COM_SD_PORT=99999 NARO_CONFIG_FILE="$tmp" \
  timeout 60 "$app" -h >"$tmp/usage.txt" 2>&1
status=$?
check "bad settings and -h: the usage and exit status 255 (got $status: $(head -n 1 "$tmp/usage.txt"))" \
  '[ "$status" -eq 255 ] && [ "$(head -n 1 "$tmp/usage.txt")" = "$usage" ]'

# NARO_CONFIG_FILE names the REST configuration file: a file missing there
# (where the default path may be missing) or one that cannot be used is
# refused in one line that names the file and the setting and says what is
# wrong (a pattern; for a text that is no JSON, its line and column).
mkdir "$tmp/folder"
printf '%s' '{"adress":"::1"}' >"$tmp/misspelt.json"
printf '{\n  "port": 8080,\n}\n' >"$tmp/no_json.json"
while IFS='|' read -r file what; do
  NARO_CONFIG_FILE="$file" timeout 60 "$app" -m console >"$tmp/refused.txt" 2>&1
  status=$?
  line=$(cat "$tmp/refused.txt")
  check "NARO_CONFIG_FILE=$file: exit status 1 (got $status)" '[ "$status" -eq 1 ]'
  check "NARO_CONFIG_FILE=$file: one line naming the file and what is wrong ($line)" \
    '[ "$(wc -l <"$tmp/refused.txt")" -eq 1 ] &&
     [[ "$line" == "REST configuration $file (NARO_CONFIG_FILE) refused: "$what ]]'
done <<CASES
$tmp/folder|is a folder, not a file
$tmp/misspelt.json|unknown setting "adress"
$tmp/missing.json|does not exist
$tmp/no_json.json|settings are not valid JSON: *parse error at line 3, column 1: syntax error *
CASES

# The REST configuration file that cannot be used, in a mount namespace of the
# test's own whose /etc is an overlay, so that the machine's stays untouched.
config_refused() {
  mkdir "$tmp/etc_upper" "$tmp/etc_work"
  if ! mount -t overlay overlay -o "lowerdir=/etc,upperdir=$tmp/etc_upper,workdir=$tmp/etc_work" /etc; then
    echo "SKIP: no private /etc can be mounted"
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

# --- A REST configuration file of its own: the services listen where it says
# (NARO_LISTEN, which would override it, empty: unset).
take_port tcp || exit 1
printf '{"address": "::1", "port": %s}' "$taken_port" >"$tmp/naro_config.json"
NARO_LISTEN="" NARO_CONFIG_FILE="$tmp/naro_config.json" start_app "$tmp/config_file.txt"
answer=""
for _ in $(seq 1 100); do
  answer=$(curl -sg -o /dev/null -w '%{http_code}' --max-time 5 \
    "http://[::1]:$taken_port/ChargingManagementExtended/chargingProfiles") && [ "$answer" = 200 ] && break
  sleep 0.1
done
check "NARO_CONFIG_FILE: the REST services answer on the port it gives (got $answer)" '[ "$answer" = 200 ]'
check "NARO_CONFIG_FILE: the log names the file" \
  'grep -q "options.naro_config_file: $tmp/naro_config.json$" "$tmp/config_file.txt"'
stop_app "NARO_CONFIG_FILE"

# --- The address listened on is logged in the form NARO_LISTEN takes, the
# port picked for 0 in it, for IPv6 (above) and IPv4.
check "the IPv6 address logged as NARO_LISTEN takes it" \
  'grep -qx "Listening on \[::1\]:$taken_port" "$tmp/config_file.txt"'
NARO_LISTEN=127.0.0.1:0 start_app "$tmp/ipv4.txt"
listening=
for _ in $(seq 1 100); do
  listening=$(sed -n 's/^Listening on //p' "$tmp/ipv4.txt" | head -n 1)
  [ -n "$listening" ] && break
  sleep 0.1
done
answer=$(curl -s -o /dev/null -w '%{http_code}' --max-time 5 "http://$listening/ChargingManagementExtended/chargingProfiles")
check "NARO_LISTEN=127.0.0.1:0: the address logged as NARO_LISTEN takes it ($listening), which answers (got $answer)" \
  '[[ "$listening" =~ ^127\.0\.0\.1:[1-9][0-9]*$ ]] && [ "$answer" = 200 ]'
stop_app "NARO_LISTEN=127.0.0.1:0"

# --- Empty settings: the process starts as without them, its vehicle services
# over SOME/IP on the ports that its configuration gives for this test.
take_sd_port || exit 1
someip_config "$(dirname "$app")/someip_deployment.json" "$tmp/ports_picked.json"
jq ".service_discovery.port = $sd_port" "$tmp/ports_picked.json" >"$tmp/deployment.json"
empty=(ZUL_COM_POOL_THREADS ZUL_COM_TRACE_LEVEL ZUL_DDD_REPLY_TIMEOUT_MS ZUL_COM_UNICAST ZUL_COM_SD_PORT
  ZUL_COM_SD_MULTICAST NOTIFY_SOCKET WATCHDOG_USEC NARO_CONFIG_FILE)
for setting in "${empty[@]}"; do export "$setting="; done
ZUL_COM_CONFIG="$tmp/deployment.json" start_app "$tmp/empty.txt"
check "empty settings: the process runs" '[ "$("$tool" kOn)" = kSuccess ]'
stop_app "empty settings"
unset "${empty[@]}"

[ "$fail" -eq 0 ] && echo "settings are refused in one line or taken, an empty one as unset"
exit "$fail"
