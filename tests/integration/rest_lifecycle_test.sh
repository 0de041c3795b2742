#!/usr/bin/env bash
# The REST side of the process over its life, as a client sees it on a
# loopback port: the served documents, the stored statistic, a charging model
# saved at prepare-shutdown and shown again after a restart, and an orderly
# stop while requests keep arriving.
#   rest_lifecycle_test.sh APP STATE_REQUEST STATISTIC_FILE PYTHON DOCUMENTS_TOOL
set -u
app="$1"
state_request="$2"
statistic_file="$3"
python="$4"
documents_tool="$5"
# shellcheck source=tests/integration/common.sh
. "$(dirname "$0")/common.sh"
scratch_environment
export NARO_LISTEN='[::1]:0'
stored_statistic="$ZUL_KVS_ROOT/ZUL_Key_Value_Port/dataset_SmartChargingStatistic"
cme=/ChargingManagementExtended
scs=/SmartChargingStatistic
# x 0.1 s: requests in flight get 3 s, the seeding object 3 s, the rest of
# the stop (sanitizer exit checks included) 2 s.
stop_limit=80
pid=
log=

# Ends the test: the end of the process log on failure, then the status.
finish() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  if [ "$fail" -ne 0 ] && [ -n "$log" ]; then
    echo "--- end of $log"
    tail -n 60 "$log"
  fi
  [ "$fail" -eq 0 ] && echo "REST documents, statistic, saved model and stop under load as a client sees them"
  exit "$fail"
}

# json FILE FILTER: the jq filter holds for the JSON document in FILE.
json() { jq -e "$2" "$1" >/dev/null 2>&1; }
# same FILE EXPECTED_JSON: equal as JSON values (member order aside).
same() { jq -e --argjson want "$2" '. == $want' "$1" >/dev/null 2>&1; }

# items FILE EXPECTED_JSON_ARRAY: the collection in FILE holds exactly these elements.
items() { jq -e --argjson want "$2" '.items == $want' "$1" >/dev/null 2>&1; }

# request METHOD PATH [BODY]: the answer's body in $tmp/body, status in $code.
request() {
  local data=()
  [ -n "${3:-}" ] && data=(-H "Content-Type: application/json" --data-binary "$3")
  code=$(curl -sg -m 10 -o "$tmp/body" -w '%{http_code}' -X "$1" "${data[@]}" "http://[::1]:$port$2")
}

# Starts the process with its log in FILE and waits until both services
# answer (the charging service once the model is seeded).
start() {
  log="$1"
  "$app" -m console -l debug >"$log" 2>&1 &
  pid=$!
  port=
  for _ in $(seq 1 100); do
    if [ -z "$port" ]; then
      port=$(sed -n 's/.*Listening on \[[^]]*\]:\([0-9][0-9]*\).*/\1/p' "$log" | head -n 1)
    fi
    if [ -n "$port" ] && [ -S "$ZUL_STM_SOCKET" ]; then
      request GET "$cme/settings"
      if [ "$code" = 200 ] && json "$tmp/body" '.items | length == 1'; then
        return 0
      fi
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "FAIL: process did not serve its settings (port '$port')"
  fail=1
  finish
}

# Sends SIGTERM and waits at most the stop limit; status in $status, time in $waited.
stop() {
  kill -TERM "$pid"
  waited=0
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt "$stop_limit" ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: still running $((stop_limit / 10)) s after SIGTERM"
    fail=1
    finish
  fi
  wait "$pid"
  status=$?
  pid=
}

crash_text() { grep -E "AddressSanitizer|LeakSanitizer|runtime error:|\[FATAL\]|terminate called" "$1"; }

# A stored statistic with one history, power curve and power plan, every field set.
mkdir -p "$(dirname "$stored_statistic")"
check "sample statistic written" '"$statistic_file" sample "$stored_statistic"'
history=5d0c6f2e-1b7a-4c61-9a52-0e3f4b6d7c81
curve=8a4e2d10-6c3b-4f7e-b1a9-2d5c8e0f4a63
plan=c3f1a7b9-0d4e-4a2c-8e6f-9b1d3c5a7e02
"$python" "$documents_tool" --export "$tmp/documents"

start "$tmp/first.txt"

# 1. Each service and resource serves its document at <path>/specification,
# byte for byte as the generator writes it, without a final newline.
documents=$(cd "$tmp/documents" && find . -name '*.json' | sed 's/^\.//; s/\.json$//' | sort)
check "fifteen documents generated" '[ "$(echo "$documents" | wc -l)" -eq 15 ]'
for path in $documents; do
  request GET "$path/specification"
  check "GET $path/specification: 200 (got $code)" '[ "$code" = 200 ]'
  check "GET $path/specification: the generated text byte for byte" 'cmp -s "$tmp/body" "$tmp/documents$path.json"'
  check "GET $path/specification: no final newline" '[ "$(tail -c 1 "$tmp/body")" = "}" ]'
done

# 2. The stored statistic as the SmartChargingStatistic collections show it.
history_json='{"id": "'$history'", "name": "ChargingHistorieObject", "uri": "'$scs/chargingHistories/$history'",
  "beginnChargingSession": "2026-12-14T10:00:00.250+01:00", "chargingAccountName": "business",
  "chargingBatteryEnergy": 42, "chargingComfortEnergy": 3, "chargingCosts": 12.5, "chargingEnergySum": 45,
  "chargingHistoryId": 4294967295, "chargingProfileName": "At home", "chargingSessionDuration": 5400,
  "chargingType": "dc_charging_active", "currency": "€", "endChargingSession": "2026-12-14T11:30:00Z",
  "endSoc": 80, "selfEnergy": 5, "startSoc": 20}'
curve_json='{"id": "'$curve'", "name": "PowerCurveObject", "uri": "'$scs/powerCurves/$curve'",
  "chargingHistoryId": 7, "chargingPower": -1200, "chargingReason": "pv_surplus_charging", "currency": "EUR",
  "currentEnergyCost": 0.25, "powerLimitInfrastructure": 11000, "timestamp": "2026-12-14T10:15:00+01:00"}'
plan_json='{"id": "'$plan'", "name": "PowerPlanObject", "uri": "'$scs/powerPlans/$plan'",
  "chargingHistoryId": 7, "plannedPower": [11000, -500, 0],
  "timestamp": ["2026-12-14T10:00:00+01:00", "2026-12-14T10:30:00+01:00"]}'
expect_statistic() {
  local resource id element
  for resource in chargingHistories:$history:history_json powerCurves:$curve:curve_json powerPlans:$plan:plan_json; do
    IFS=: read -r resource id element <<<"$resource"
    request GET "$scs/$resource"
    check "$1: $resource collection holds the stored element (got $code)" \
      '[ "$code" = 200 ] && items "$tmp/body" "[${!element}]" && json "$tmp/body" ".uri == \"$scs/$resource\""'
    request GET "$scs/$resource/$id"
    check "$1: $resource element with every stored value (got $code)" \
      '[ "$code" = 200 ] && same "$tmp/body" "${!element}"'
  done
}
expect_statistic "stored statistic"
request GET "$scs/resetToFactoryDatas"
check "reset collection holds the one reset element (got $code)" '[ "$code" = 200 ] && json "$tmp/body" ".items | length == 1"'

# Refusals of the statistic's elements: status 409 and the exact text.
readonly_text="error_code=(0001500) reason=(Resource readonly)"
refused() {
  request "$1" "$2" "$3"
  text="$4"
  check "$1 $2 refused: 409 '$text' (got $code '$(cat "$tmp/body")')" '[ "$code" = 409 ] && [ "$(cat "$tmp/body")" = "$text" ]'
}
refused DELETE "$scs/powerCurves/$curve" "" "$readonly_text"
refused PUT "$scs/chargingHistories/$history" '{"endSoc": 90}' "$readonly_text"
refused POST "$scs/powerPlans/$plan" '{"chargingHistoryId": 8}' "$readonly_text"
expect_statistic "after the refused writes"

# The statistic's reset element takes "origin" and "notOrigin" and nothing
# else; "origin" resets nothing beyond the element itself.
request GET "$scs/resetToFactoryDatas"
reset="$scs/resetToFactoryDatas/$(jq -r '.items[0].id' "$tmp/body" 2>/dev/null)"
for value in origin notOrigin; do
  request POST "$reset" '{"resetToFactoryData": "'$value'"}'
  check "statistic reset written $value: 200 (got $code '$(cat "$tmp/body")')" '[ "$code" = 200 ]'
done
refused POST "$reset" '{"resetToFactoryData": "Origin"}' \
  "error_code=(2050701) resource=(resetToFactoryData) reason=(InvalidValue) property=(resetToFactoryData)"
refused DELETE "$reset" "" "error_code=(0001600) reason=(Resource updateonly)"
request GET "$reset"
check "statistic reset reads notOrigin (got $code)" '[ "$code" = 200 ] && json "$tmp/body" ".resetToFactoryData == \"notOrigin\""'
expect_statistic "after the statistic reset element was written"

# 3. Profiles made and saved at prepare-shutdown are shown after a restart;
# a change after the save is not (the model is saved at "kPrepSD" only).
# What the saved model holds and a restart shows unchanged (the next timer
# depends on the clock, the reset flag reads notOrigin after an import). The
# built-in set's six profiles, made as a client may: the first one's timer
# list emptied (its timers stay, named by no profile) and the profile
# deleted. The sixth profile's own timers would take the model over the
# set's 6 x 3: it is refused, and taken once its list names the first one's.
saved_resources="chargingProfiles chargingTimers preferredChargingTimes settings switchControls valueControls valueIndications"
request POST "$cme/chargingProfiles" '{"customName": "A"}'
check "profile A created: 201 (got $code '$(cat "$tmp/body")')" '[ "$code" = 201 ]'
request GET "$cme/chargingProfiles"
first=$(jq -r '.items[] | select(.customName == "A") | .id' "$tmp/body" 2>/dev/null)
request GET "$cme/chargingProfiles/$first"
first_timers=$(jq -c '[.chargingTimer[].id]' "$tmp/body" 2>/dev/null)
request POST "$cme/chargingProfiles/$first" '{"chargingTimer": []}'
check "profile A's timer list emptied: 200 (got $code '$(cat "$tmp/body")')" '[ "$code" = 200 ]'
for name in B C D E F; do
  request POST "$cme/chargingProfiles" "{\"customName\": \"$name\"}"
  check "profile $name created: 201 (got $code '$(cat "$tmp/body")')" '[ "$code" = 201 ]'
done
request DELETE "$cme/chargingProfiles/$first"
check "profile A deleted: 200 (got $code '$(cat "$tmp/body")')" '[ "$code" = 200 ]'
request POST "$cme/chargingProfiles" '{"customName": "Saved at kPrepSD"}'
check "a sixth profile with timers of its own refused (got $code '$(cat "$tmp/body")')" \
  '[ "$code" = 409 ] && [ "$(cat "$tmp/body")" = "error_code=(1010503) resource=(chargingProfiles) reason=(TooManyTimers) property=(chargingTimer)" ]'
request POST "$cme/chargingProfiles" "{\"customName\": \"Saved at kPrepSD\", \"chargingTimer\": $first_timers}"
check "sixth profile naming profile A's timers created: 201 (got $code '$(cat "$tmp/body")')" '[ "$code" = 201 ]'
request GET "$cme/chargingProfiles"
saved=$(jq -r '.items[] | select(.customName == "Saved at kPrepSD") | .id' "$tmp/body" 2>/dev/null)
check "created profile in the collection" '[ -n "$saved" ]'
request GET "$cme/chargingTimers"
check "18 timers kept (got $(jq '.items | length' "$tmp/body"))" 'json "$tmp/body" ".items | length == 18"'
check "profile A had three timers (got '$first_timers')" '[ "$(jq length <<<"$first_timers")" -eq 3 ]'
request GET "$cme/chargingProfiles/$saved"
check "the sixth profile names profile A's timers" 'json "$tmp/body" "[.chargingTimer[].id] == $first_timers"'
for resource in $saved_resources; do
  request GET "$cme/$resource?\$expand=1"
  cp "$tmp/body" "$tmp/saved_$resource.json"
done
answer=$("$state_request" kPrepSD)
check "kPrepSD answered kSuccess (got '$answer')" '[ "$answer" = kSuccess ]'
request POST "$cme/chargingProfiles/$saved" '{"customName": "Not saved"}'
check "profile renamed after the save: 200 (got $code)" '[ "$code" = 200 ]'
stop
check "first run stops with 0 (got $status)" '[ "$status" -eq 0 ]'
check "first run: no crash text" '! crash_text "$tmp/first.txt"'

start "$tmp/second.txt"
check "after the restart the stored model imported whole" '! grep -q "Stored value of key dataset_ChargingManagementExtended refused" "$tmp/second.txt"'
request GET "$cme/chargingProfiles"
check "after the restart six profiles (got $(jq -c '[.items[].customName]' "$tmp/body"))" \
  'json "$tmp/body" "[.items[].customName] | sort == [\"B\", \"C\", \"D\", \"E\", \"F\", \"Saved at kPrepSD\"]"'
for resource in $saved_resources; do
  request GET "$cme/$resource?\$expand=1"
  check "after the restart $resource as saved (got $code)" \
    '[ "$code" = 200 ] && same "$tmp/body" "$(cat "$tmp/saved_$resource.json")"'
done
request GET "$cme/resetToFactoryData"
check "after the restart the reset flag reads notOrigin (got $code)" \
  '[ "$code" = 200 ] && json "$tmp/body" ".items | length == 1 and .[0].resetToFactoryData == \"notOrigin\""'
request GET "$cme/chargingProfiles/$saved"
check "saved profile readable by its URI (got $code)" '[ "$code" = 200 ] && json "$tmp/body" ".customName == \"Saved at kPrepSD\""'
expect_statistic "statistic after the restart"

# 4. SIGTERM while clients keep sending: exit 0 within the stop limit, every
# answer a defined one, nothing lost from the stored statistic.
load() {
  while [ ! -e "$tmp/stop_load" ]; do
    curl -sg -m 5 -o /dev/null -w "%{http_code}\n" "$@" >>"$tmp/load_$BASHPID.txt" || echo "curl $?" >>"$tmp/load_$BASHPID.txt"
  done
}
load "http://[::1]:$port$cme/chargingProfiles" &
load "http://[::1]:$port$cme/chargingProfiles?\$expand=1" &
load -H "Content-Type: application/json" --data-binary '{"customName": "Load"}' "http://[::1]:$port$cme/chargingProfiles" &
load "http://[::1]:$port$scs/chargingHistories/$history" &
load "http://[::1]:$port$cme/specification" &
# Let the loops get answers before the stop.
for _ in $(seq 1 50); do
  [ "$(cat "$tmp"/load_*.txt 2>/dev/null | grep -c '^[2-4]')" -ge 25 ] && break
  sleep 0.1
done
stop
touch "$tmp/stop_load"
wait
check "stops with 0 under load (got $status after $waited x 0.1 s)" '[ "$status" -eq 0 ]'
# While stopping, a stopping server answers 503, never 404 for what exists;
# no answer (000) only with the connection refused (curl 7) or closed by the
# stop (52, 56), never a timeout; never a request left unanswered (500).
check "answers under load: 200, 201, 409, 503 or none (got $(sort "$tmp"/load_*.txt | uniq -c | tr -s " \n" " "))" \
  '! cat "$tmp"/load_*.txt | grep -qvE "^(200|201|409|503|000|curl (7|52|56))$"'
check "second run: no crash text" '! crash_text "$tmp/second.txt"'
check "statistic still stored after the stop under load" \
  '[ "$("$statistic_file" read "$stored_statistic")" = 4294967295 ]'

finish
