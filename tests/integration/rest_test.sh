#!/usr/bin/env bash
# The ChargingManagementExtended REST service driven with curl as a client
# uses it: profiles, timers and preferred times created, read, changed and
# deleted with timers and preferred times per profile and shared by all
# profiles, the active profile through the settings, a factory reset, and the
# refusals with their error texts, and the header fields a client library
# reads (Content-Type, Allow). Each run starts the process on a storage
# folder of its own whose coding data set selects the mode; the runs go side
# by side.
set -u
app="$1"
tmp=$(mktemp -d)
pid=""
log=""
runs=()
cleanup() {
  local run
  for run in "${runs[@]}"; do kill "${run#*:}" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
export NARO_LISTEN='[::1]:0'
cme=/ChargingManagementExtended
uuid='[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}'
fail=0
failed() {
  echo "FAIL: $*"
  fail=1
}

# A mode changes single offsets of the built-in coding data set.
source "$(dirname "$0")/common.sh"
timers_per_profile=4 basic_profile=53 preferred_times_fix=65 timers_fix=66 preferred_times_per_profile=67

# start NAME: runs the process on the storage folder $tmp/NAME and waits
# until the profile collection answers.
start() {
  export ZUL_KVS_ROOT="$tmp/$1" ZUL_STM_SOCKET="$tmp/$1.sock"
  log="$tmp/$1.log"
  "$app" -m console >"$log" 2>&1 &
  pid=$!
  local port=""
  for _ in $(seq 1 200); do
    port=$(sed -n 's/.*Listening on \[::1\]:\([0-9]*\)$/\1/p' "$log" | head -n 1)
    if [ -n "$port" ] &&
      [ "$(curl -sg -o /dev/null -w '%{http_code}' "http://[::1]:$port$cme/chargingProfiles")" = 200 ]; then
      base="http://[::1]:$port"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  failed "$1: the service did not come up"
  end_run
}

stop() {
  terminate "$pid"
  local status=$?
  pid=""
  [ "$status" -eq 0 ] || failed "stops with 0 on SIGTERM (got $status)"
  # Only a field of the wrong JSON type is logged as an error.
  local errors
  errors=$(grep '^\[\(ERROR\|FATAL\)\]' "$log" | grep -v '<GuardedModelStep> [A-Za-z]*Object: Field ')
  [ -z "$errors" ] || failed "error lines in the process log: $errors"
}

# end_run: ends a run, printing the end of its process log after a failure.
end_run() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  if [ "$fail" -ne 0 ] && [ -n "$log" ]; then
    echo "--- end of the process log of this run"
    tail -n 40 "$log"
  fi
  exit "$fail"
}

# req METHOD PATH [BODY]: sends one request; sets code, body and the header
# fields location, allow and content_type ("" when absent).
req() {
  local args=(-sg -o "$log.body" -D "$log.head" -w '%{http_code}' --max-time 5 -X "$1")
  [ $# -ge 3 ] && args+=(-H 'Content-Type: application/json' --data-binary "$3")
  code=$(curl "${args[@]}" "$base$2") || code=000
  body=$(<"$log.body")
  location="" allow="" content_type=""
  local name value
  while IFS=':' read -r name value; do
    value=${value# }
    value=${value%$'\r'}
    case "${name,,}" in
      location) location=$value ;;
      allow) allow=$value ;;
      content-type) content_type=$value ;;
    esac
  done <"$log.head"
}

# expect WHAT STATUS: the last answer had this status.
expect() {
  [ "$code" = "$2" ] || failed "$1: status $code, expected $2 (body: $body)"
}

# holds WHAT FILTER: the jq filter is true for the last answer's body.
holds() {
  jq -e "$2" <<<"$body" >/dev/null 2>&1 || failed "$1: not ($2) in: $body"
}

# get WHAT PATH: a GET answered 200.
get() {
  req GET "$2"
  expect "$1" 200
}

# create WHAT COLLECTION BODY: a POST answered 201 with the new element's
# path in "Location"; sets created to its id.
create() {
  req POST "$2" "$3"
  expect "$1" 201
  created=""
  if [[ "$location" =~ ^$2/($uuid)$ ]]; then
    created=${BASH_REMATCH[1]}
  else
    failed "$1: Location '$location' is no element of $2"
  fi
}

# ids PATH: sets listed to the ids of a collection's elements, in order.
ids() {
  get "ids of $1" "$1"
  mapfile -t listed < <(jq -r '.items[].id' <<<"$body")
}

# eventually WHAT PATH FILTER: polls for up to 5 s until the filter holds.
eventually() {
  for _ in $(seq 1 100); do
    req GET "$2"
    [ "$code" = 200 ] && jq -e "$3" <<<"$body" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  failed "$1: not ($3) within 5 s in: $body"
}

# refusals: rows "METHOD|PATH|BODY|STATUS|TEXT" on stdin; BODY "-" sends
# none. Each request must be answered with exactly that status and text.
refusals() {
  local method path data status text
  while IFS='|' read -r method path data status text; do
    [ -z "$method" ] && continue
    if [ "$data" = - ]; then req "$method" "$path"; else req "$method" "$path" "$data"; fi
    if [ "$code" != "$status" ] || [ "$body" != "$text" ]; then
      failed "$method $path $data: got $code '$body', expected $status '$text'"
    fi
  done
}

# The seeded defaults: the basic profile with its three timers and four
# preferred times.
seeded_defaults() {
  eventually "$1: one seeded profile" "$cme/chargingProfiles" \
    '.items | length == 1 and .[0].profileType == "locationIndependent"
       and (.[0].chargingTimer | length) == 3 and (.[0].preferredChargingTime | length) == 4'
  get "$1: timers" "$cme/chargingTimers"
  holds "$1: three seeded timers" '.items | length == 3'
  get "$1: preferred times" "$cme/preferredChargingTimes"
  holds "$1: four seeded preferred times" '.items | length == 4'
}

# made_naming MODE LIST ALL: where all profiles share them, a profile made
# with the list LIST ([] or naming one) names ALL, the ids of every one in
# the model's order; it is deleted again.
made_naming() {
  local first named
  first=$(jq -r '.[0]' <<<"$3")
  for named in '[]' "[\"$cme/${2}s/$first\"]"; do
    create "$1: a profile made with $2 $named" $cme/chargingProfiles "{\"$2\":$named}"
    [ -n "$created" ] || continue
    get "$1: the profile made with $2 $named" "$cme/chargingProfiles/$created"
    holds "$1: the profile made with $2 $named names every one" "[.$2[].id] == $3"
    req DELETE "$cme/chargingProfiles/$created"
    expect "$1: delete the profile made with $2 $named" 200
  done
}

# The walk shared by both sharing modes. $1 is "per-profile" or "shared".
exercise() {
  local mode="$1" shared=false
  [ "$mode" = shared ] && shared=true
  seeded_defaults "$mode"
  ids $cme/chargingProfiles
  local basic="${listed[*]}"
  ids $cme/chargingTimers
  local seeded_timers="${listed[*]}"

  # A profile: created from the basic profile, read, changed.
  create "$mode: create a profile" $cme/chargingProfiles '{"customName":"Home","gpsRadius":250}'
  local profile="$created"
  get "$mode: read the new profile" "$cme/chargingProfiles/$profile"
  holds "$mode: the new profile as written" \
    ".id == \"$profile\" and .name == \"ChargingProfileObject\" and .uri == \"$cme/chargingProfiles/$profile\"
       and .customName == \"Home\" and .gpsRadius == 250 and .profileType == \"locationBased\""
  holds "$mode: references unexpanded" \
    '(.chargingTimer[0] | keys) == ["id", "name", "uri"] and (.targetSoc | keys) == ["id", "name", "uri"]'
  local timers_of_profile
  timers_of_profile=$(jq -r '[.chargingTimer[].id] | join(" ")' <<<"$body")
  local id own=0
  for id in $timers_of_profile; do [[ " $seeded_timers " == *" $id "* ]] || own=$((own + 1)); done
  if $shared; then
    [ "$timers_of_profile" = "$seeded_timers" ] || failed "shared: the new profile refers to every timer"
  else
    [ "$own" = 3 ] || failed "per-profile: the new profile has three timers of its own ($timers_of_profile)"
  fi
  get "$mode: the profile collection lists it" $cme/chargingProfiles
  holds "$mode: two profiles" "[.items[].id] == [\"$basic\", \"$profile\"]"
  get "$mode: read expanded" "$cme/chargingProfiles/$profile?\$expand=1"
  holds "$mode: timers and controls expanded" \
    '(.chargingTimer[0] | has("departureTime") and has("isCyclic")) and .targetSoc.currentValue == 100
       and (.preferredChargingTime[0] | has("startTime")) and (.chargingTimer[0].targetSoc | keys) == ["id", "name", "uri"]'
  req POST "$cme/chargingProfiles/$profile" '{"customName":"Work","isSmartChargingUsed":true}'
  expect "$mode: change the profile" 200
  get "$mode: read the changed profile" "$cme/chargingProfiles/$profile"
  holds "$mode: changed fields and kept ones" '.customName == "Work" and .isSmartChargingUsed and .gpsRadius == 250'
  req PUT "$cme/chargingProfiles/$profile" '{"gpsRadius":1000}'
  expect "$mode: PUT changes the profile too" 200
  get "$mode: read after PUT" "$cme/chargingProfiles/$profile"
  holds "$mode: gpsRadius on its maximum" '.gpsRadius == 1000 and .customName == "Work"'
  local level
  for level in 0 -1 abc; do
    get "$mode: read with \$expand=$level" "$cme/chargingProfiles/$profile?\$expand=$level"
    holds "$mode: \$expand=$level leaves references unexpanded" '(.targetSoc | keys) == ["id", "name", "uri"]'
  done
  get "$mode: collection read expanded" "$cme/chargingProfiles?\$expand=1"
  holds "$mode: every profile expanded" '[.items[].targetSoc | has("currentValue")] == [true, true]'

  # The active profile through the settings.
  get "$mode: settings" $cme/settings
  holds "$mode: one setting" '.items | length == 1'
  local setting
  setting=$(jq -r '.items[0].id' <<<"$body")
  req POST "$cme/settings/$setting" "{\"activeProfile\":\"$cme/chargingProfiles/$profile\"}"
  expect "$mode: write activeProfile" 200
  get "$mode: read the setting" "$cme/settings/$setting"
  holds "$mode: activeProfile refers to the profile" \
    ".activeProfile == {\"id\": \"$profile\", \"name\": \"ChargingProfileObject\",
       \"uri\": \"$cme/chargingProfiles/$profile\"}"
  get "$mode: read the setting expanded" "$cme/settings/$setting?\$expand=1"
  holds "$mode: activeProfile expanded" '.activeProfile.customName == "Work"'
  req DELETE "$cme/settings/$setting" '{"activeProfile":""}'
  expect "$mode: delete the field activeProfile" 200
  get "$mode: the setting without an active profile" "$cme/settings/$setting"
  holds "$mode: activeProfile removed" 'has("activeProfile") | not'
  req POST "$cme/settings/$setting" "{\"activeProfile\":\"$profile\"}"
  expect "$mode: activeProfile as a bare id" 200
  get "$mode: the setting again" "$cme/settings/$setting"
  holds "$mode: activeProfile back" ".activeProfile.id == \"$profile\""

  # Timers: the limit first, then make room, create, reference, change, delete.
  local new_timer='{"departureTime":"06:45:00","isCyclic":true,"cyclicWeekdays":["tuesday","thursday"],"isTimerActivated":true}'
  # A fourth timer: too many in the model when shared, on the active profile when per profile.
  local too_many="error_code=(1010503) resource=(chargingProfiles) reason=(TooManyTimers) property=(chargingTimer)"
  $shared && too_many="error_code=(1020500) resource=(chargingTimers) reason=(TooManyTimers)"
  refusals <<<"POST|$cme/chargingTimers|$new_timer|409|$too_many"
  local old_timer=${timers_of_profile%% *}
  req DELETE "$cme/chargingTimers/$old_timer"
  expect "$mode: delete a timer" 200
  req GET "$cme/chargingTimers/$old_timer"
  expect "$mode: deleted timer is gone" 404
  # Expanded: rendered from the model (the stored list follows profile changes only).
  get "$mode: profiles after the timer delete" "$cme/chargingProfiles?\$expand=1"
  holds "$mode: no profile refers to the deleted timer" "[.items[].chargingTimer[].id] | index(\"$old_timer\") == null"
  create "$mode: create a timer" $cme/chargingTimers "$new_timer"
  local timer="$created"
  get "$mode: read the new timer" "$cme/chargingTimers/$timer"
  holds "$mode: the new timer as written" \
    '.isTimerActivated and .isCyclic and .cyclicWeekdays == ["tuesday", "thursday"]
       and (.departureTime | startswith("06:45:00"))'
  get "$mode: the active profile after the timer create" "$cme/chargingProfiles/$profile"
  holds "$mode: the active profile refers to the new timer" "[.chargingTimer[].id] | index(\"$timer\") != null"
  get "$mode: the basic profile after the timer create" "$cme/chargingProfiles/$basic"
  holds "$mode: the basic profile refers to the new timer only when shared" \
    "([.chargingTimer[].id] | index(\"$timer\") != null) == $shared"
  req POST "$cme/chargingTimers/$timer" '{"isTimerActivated":false,"departureTime":"07:15:00"}'
  expect "$mode: change the timer" 200
  get "$mode: read the changed timer" "$cme/chargingTimers/$timer"
  holds "$mode: changed timer" \
    '(.isTimerActivated | not) and (.departureTime | startswith("07:15:00")) and .cyclicWeekdays == ["tuesday", "thursday"]'
  get "$mode: the basic profile's timers" "$cme/chargingProfiles/$basic"
  local basic_timers
  basic_timers=$(jq -c '[.chargingTimer[].id]' <<<"$body")
  if $shared; then
    # Every profile names every timer: a change whose list leaves one out is
    # refused, one that names them all, in any order, changes nothing; a
    # create's list is replaced by every timer.
    refusals <<ROWS
POST|$cme/chargingProfiles/$basic|{"chargingTimer":["$cme/chargingTimers/$timer"]}|409|error_code=(2010703) resource=(chargingProfiles) reason=(InvalidValue) property=(chargingTimer)
POST|$cme/chargingProfiles/$basic|{"chargingTimer":[]}|409|error_code=(2010703) resource=(chargingProfiles) reason=(InvalidValue) property=(chargingTimer)
DELETE|$cme/chargingProfiles/$basic|{"chargingTimer":""}|409|error_code=(0010703) resource=(chargingProfiles) reason=(InvalidValue) property=(chargingTimer)
ROWS
    req POST "$cme/chargingProfiles/$basic" "{\"chargingTimer\":$(jq -c reverse <<<"$basic_timers")}"
    expect "$mode: every timer named, in another order" 200
    get "$mode: the basic profile after naming every timer" "$cme/chargingProfiles/$basic"
    holds "$mode: the basic profile's timers unchanged" "[.chargingTimer[].id] == $basic_timers"
    made_naming "$mode" chargingTimer "$basic_timers"
  else
    # The active profile's own: handed on, it would go with either profile.
    refusals <<<"POST|$cme/chargingProfiles/$basic|{\"chargingTimer\":[\"$timer\"]}|409|error_code=(2011403) resource=(chargingProfiles) reason=(Reference Missing) property=(chargingTimer)"
  fi
  req DELETE "$cme/chargingTimers/$timer"
  expect "$mode: delete the new timer" 200
  req GET "$cme/chargingTimers/$timer"
  expect "$mode: the new timer is gone" 404
  get "$mode: the basic profile after the delete" "$cme/chargingProfiles/$basic"
  holds "$mode: the basic profile keeps its timers but the deleted one" \
    "[.chargingTimer[].id] == ($basic_timers - [\"$timer\"])"

  # Preferred times: the same walk.
  get "$mode: the active profile's preferred times" "$cme/chargingProfiles/$profile"
  local old_time
  old_time=$(jq -r '.preferredChargingTime[0].id' <<<"$body")
  local new_time='{"startTime":"21:00:00","endTime":"05:30:00","isActivated":true}'
  too_many="error_code=(1010617) resource=(chargingProfiles) reason=(TooManyPreferredTimes) property=(preferredChargingTime)"
  $shared && too_many="error_code=(1040600) resource=(preferredChargingTimes) reason=(TooManyPreferredTimes)"
  refusals <<<"POST|$cme/preferredChargingTimes|$new_time|409|$too_many"
  req DELETE "$cme/preferredChargingTimes/$old_time"
  expect "$mode: delete a preferred time" 200
  req GET "$cme/preferredChargingTimes/$old_time"
  expect "$mode: deleted preferred time is gone" 404
  create "$mode: create a preferred time" $cme/preferredChargingTimes "$new_time"
  local time="$created"
  get "$mode: read the new preferred time" "$cme/preferredChargingTimes/$time"
  holds "$mode: the new preferred time as written" \
    '.isActivated and (.startTime | startswith("21:00:00")) and (.endTime | startswith("05:30:00"))'
  get "$mode: the active profile after the preferred time create" "$cme/chargingProfiles/$profile"
  holds "$mode: the active profile refers to the new preferred time" \
    "[.preferredChargingTime[].id] | index(\"$time\") != null"
  req POST "$cme/preferredChargingTimes/$time" '{"isActivated":false}'
  expect "$mode: change the preferred time" 200
  get "$mode: read the changed preferred time" "$cme/preferredChargingTimes/$time"
  holds "$mode: changed preferred time" '(.isActivated | not) and (.startTime | startswith("21:00:00"))'
  get "$mode: the basic profile's preferred times" "$cme/chargingProfiles/$basic"
  local basic_times
  basic_times=$(jq -c '[.preferredChargingTime[].id]' <<<"$body")
  req POST "$cme/chargingProfiles/$basic" "{\"preferredChargingTime\":[\"$time\"]}"
  if $shared; then
    expect "$mode: a list of the basic profile leaving preferred times out" 409
    [ "$body" = "error_code=(2010717) resource=(chargingProfiles) reason=(InvalidValue) property=(preferredChargingTime)" ] ||
      failed "$mode: the refusal of a list leaving preferred times out: $body"
    req POST "$cme/chargingProfiles/$basic" "{\"preferredChargingTime\":$(jq -c reverse <<<"$basic_times")}"
    expect "$mode: every preferred time named, in another order" 200
    get "$mode: the basic profile after naming every preferred time" "$cme/chargingProfiles/$basic"
    holds "$mode: the basic profile's preferred times unchanged" "[.preferredChargingTime[].id] == $basic_times"
    made_naming "$mode" preferredChargingTime "$basic_times"
  else
    expect "$mode: another profile's preferred time refused" 409
    [ "$body" = "error_code=(2011417) resource=(chargingProfiles) reason=(Reference Missing) property=(preferredChargingTime)" ] ||
      failed "$mode: the refusal of another profile's preferred time: $body"
  fi
  req DELETE "$cme/preferredChargingTimes/$time"
  expect "$mode: delete the new preferred time" 200
  req GET "$cme/preferredChargingTimes/$time"
  expect "$mode: the new preferred time is gone" 404

  # Deleting the active profile: its timers go along only when per profile.
  ids $cme/chargingTimers
  local timers_before=${#listed[@]}
  req DELETE "$cme/chargingProfiles/$profile"
  expect "$mode: delete the profile" 200
  req GET "$cme/chargingProfiles/$profile"
  expect "$mode: deleted profile is gone" 404
  get "$mode: setting after the profile delete" "$cme/settings/$setting"
  holds "$mode: no active profile" 'has("activeProfile") | not'
  ids $cme/chargingTimers
  local timers_after=${#listed[@]}
  if $shared; then
    [ "$timers_after" = "$timers_before" ] || failed "shared: timers kept with the profile ($timers_before -> $timers_after)"
  else
    [ "$timers_after" = $((timers_before - 2)) ] ||
      failed "per-profile: the profile's two timers went with it ($timers_before -> $timers_after)"
  fi

  # Factory reset: "origin" brings back the seeded defaults.
  get "$mode: reset element" $cme/resetToFactoryData
  local reset
  reset=$(jq -r '.items[0].id' <<<"$body")
  holds "$mode: changes made the reset flag notOrigin" '.items[0].resetToFactoryData == "notOrigin"'
  create "$mode: another profile before the reset" $cme/chargingProfiles '{"customName":"Gone"}'
  req POST "$cme/resetToFactoryData/$reset" '{"resetToFactoryData":"origin"}'
  expect "$mode: write origin" 200
  eventually "$mode: profiles after the reset" $cme/chargingProfiles \
    ".items | length == 1 and .[0].id != \"$basic\" and .[0].profileType == \"locationIndependent\""
  seeded_defaults "$mode after the reset"
  eventually "$mode: reset flag after the reset" $cme/resetToFactoryData '.items[0].resetToFactoryData == "origin"'
  # "origin" over "origin" resets again.
  ids $cme/chargingProfiles
  local reseeded="${listed[*]}"
  ids $cme/resetToFactoryData
  req POST "$cme/resetToFactoryData/${listed[0]}" '{"resetToFactoryData":"origin"}'
  expect "$mode: write origin again" 200
  eventually "$mode: a second reset" $cme/chargingProfiles \
    ".items | length == 1 and .[0].id != \"$reseeded\" and .[0].profileType == \"locationIndependent\""
}

# Every refusal that a client can provoke, with its exact text. Runs on the
# seeded defaults with timers and preferred times per profile.
refusal_table() {
  get "refusals: profiles" $cme/chargingProfiles
  local basic basic_timer basic_time target_soc max_current
  basic=$(jq -r '.items[0].id' <<<"$body")
  basic_timer=$(jq -r '.items[0].chargingTimer[0].id' <<<"$body")
  basic_time=$(jq -r '.items[0].preferredChargingTime[0].id' <<<"$body")
  target_soc=$(jq -r '.items[0].targetSoc.id' <<<"$body")
  max_current=$(jq -r '.items[0].maxChargeCurrent.id' <<<"$body")
  ids $cme/settings
  local setting="${listed[*]}"
  ids $cme/resetToFactoryData
  local reset="${listed[*]}"
  get "refusals: next charging timer" $cme/nextChargingTimers
  local next skip
  next=$(jq -r '.items[0].id' <<<"$body")
  skip=$(jq -r '.items[0].skipTimerState.id' <<<"$body")
  ids $cme/valueIndications
  local indication="${listed[0]}"
  local timer_ref="{\"id\":\"$basic_timer\",\"name\":\"ChargingTimerObject\",\"uri\":\"$cme/chargingTimers/$basic_timer\"}"
  local p=$cme/chargingProfiles t=$cme/chargingTimers pt=$cme/preferredChargingTimes
  local forbidden_profile="error_code=(1011300) resource=(chargingProfiles) reason=(Parameter forbidden)"
  local missing_time="error_code=(1041200) resource=(preferredChargingTimes) reason=(Parameter missing)"
  local updateonly="error_code=(0001600) reason=(Resource updateonly)"
  local readonly="error_code=(0001500) reason=(Resource readonly)"
  refusals <<ROWS
POST|$p|{"targetSoc":{}}|409|$forbidden_profile
POST|$p|{"profileType":"locationBased"}|409|$forbidden_profile
POST|$p|{"id":"$basic"}|409|$forbidden_profile
POST|$p|{"bogus":1}|409|$forbidden_profile
POST|$p|{"gpsRadius":1001}|409|error_code=(1010707) resource=(chargingProfiles) reason=(InvalidValue) property=(gpsRadius)
POST|$p|{"gpsRadius":-1}|409|error_code=(1010707) resource=(chargingProfiles) reason=(InvalidValue) property=(gpsRadius)
POST|$p|{"gpsRadius":"near"}|409|error_code=(1010707) resource=(chargingProfiles) reason=(InvalidValue) property=(gpsRadius)
POST|$p|{"chargingTimer":["nope"]}|409|error_code=(1011403) resource=(chargingProfiles) reason=(Reference Missing) property=(chargingTimer)
POST|$p|{"gpsRadius":2000,"chargingTimer":["nope"]}|409|error_code=(1010707) resource=(chargingProfiles) reason=(InvalidValue) property=(gpsRadius)
POST|$p|{"chargingTimer":["nope"],"gpsRadius":2000}|409|error_code=(1011403) resource=(chargingProfiles) reason=(Reference Missing) property=(chargingTimer)
POST|$p|{"gpsPosition":"abc"}|409|error_code=(1010706) resource=(chargingProfiles) reason=(InvalidValue) property=(gpsPosition)
POST|$p/$basic|{"gpsPosition":"48.1;11.5"}|409|error_code=(2012206) resource=(chargingProfiles) reason=(BaseProfileContainsNoGeoPos) property=(gpsPosition)
POST|$p/$basic|{"profileType":"locationBased"}|409|error_code=(2011300) resource=(chargingProfiles) reason=(Parameter forbidden)
POST|$p/$basic|{"preferredChargingTime":["nope"]}|409|error_code=(2011417) resource=(chargingProfiles) reason=(Reference Missing) property=(preferredChargingTime)
POST|$p/$basic|{"chargingTimer":["$basic_timer","$t/$basic_timer"]}|409|error_code=(2011403) resource=(chargingProfiles) reason=(Reference Missing) property=(chargingTimer)
POST|$p/$basic|{"chargingTimer":[$timer_ref]}|409|error_code=(2011403) resource=(chargingProfiles) reason=(Reference Missing) property=(chargingTimer)
POST|$p|{"chargingTimer":["$basic_timer"]}|409|error_code=(1011403) resource=(chargingProfiles) reason=(Reference Missing) property=(chargingTimer)
POST|$p|{"preferredChargingTime":["$basic_time"]}|409|error_code=(1011417) resource=(chargingProfiles) reason=(Reference Missing) property=(preferredChargingTime)
POST|$p/$basic|{"customName":"a","customName":"b"}|400|Body names a field twice in one object
POST|$cme/resetToFactoryData/$reset|{"resetToFactoryData":"origin","resetToFactoryData":"notOrigin"}|400|Body names a field twice in one object
DELETE|$p/$basic|-|409|error_code=(3011900) resource=(chargingProfiles) reason=(BaseprofileDeletionForbidden)
DELETE|$p/$basic|{"id":""}|409|error_code=(0011300) resource=(chargingProfiles) reason=(Parameter forbidden)
DELETE|$p/$basic|{"profileType":""}|409|error_code=(0011318) resource=(chargingProfiles) reason=(Parameter forbidden) property=(profileType)
DELETE|$p/$basic|{"targetSoc":""}|409|error_code=(0011321) resource=(chargingProfiles) reason=(Parameter forbidden) property=(targetSoc)
POST|$t|{"cyclicWeekdays":["Monday"]}|409|error_code=(1020701) resource=(chargingTimers) reason=(InvalidValue) property=(cyclicWeekdays)
POST|$t|{"departureDate":"2026-1-05"}|409|error_code=(1020702) resource=(chargingTimers) reason=(InvalidValue) property=(departureDate)
POST|$t|{"departureTime":"08:00"}|409|error_code=(1020703) resource=(chargingTimers) reason=(InvalidValue) property=(departureTime)
POST|$t|{"departureDate":"2026-1-05","departureTime":"08:00"}|409|error_code=(1020702) resource=(chargingTimers) reason=(InvalidValue) property=(departureDate)
POST|$t|{"departureTime":"08:00","departureDate":"2026-1-05"}|409|error_code=(1020703) resource=(chargingTimers) reason=(InvalidValue) property=(departureTime)
POST|$t|{"departureTime":"24:00:00","isCyclic":true}|409|error_code=(1020700) resource=(chargingTimers) reason=(InvalidValue)
POST|$t|{"targetSoc":{}}|409|error_code=(1021300) resource=(chargingTimers) reason=(Parameter forbidden)
POST|$t|{"restrictionReason":"defect"}|409|error_code=(1021300) resource=(chargingTimers) reason=(Parameter forbidden)
POST|$t/$basic_timer|{"departureDate":"2026-13-01"}|409|error_code=(2020700) resource=(chargingTimers) reason=(InvalidValue)
POST|$t/$basic_timer|{"departureDate":"2026-02-29"}|409|error_code=(2020700) resource=(chargingTimers) reason=(InvalidValue)
POST|$t|{"isCyclic":false,"cyclicWeekdays":[],"departureDate":"1970-02-30"}|409|error_code=(1020700) resource=(chargingTimers) reason=(InvalidValue)
POST|$t/$basic_timer|{"isCyclic":"yes"}|409|error_code=(2020706) resource=(chargingTimers) reason=(InvalidValue) property=(isCyclic)
DELETE|$t/$basic_timer|{"uri":""}|409|error_code=(0021300) resource=(chargingTimers) reason=(Parameter forbidden)
DELETE|$t/$basic_timer|{"restrictionReason":""}|409|error_code=(0021308) resource=(chargingTimers) reason=(Parameter forbidden) property=(restrictionReason)
POST|$pt|{"isActivated":true}|409|$missing_time
POST|$pt|{"startTime":"01:00:00"}|409|$missing_time
POST|$pt|{"bogus":1,"isActivated":true}|409|error_code=(1041300) resource=(preferredChargingTimes) reason=(Parameter forbidden)
POST|$pt|{"startTime":"1:00","endTime":"05:00:00"}|409|error_code=(1040703) resource=(preferredChargingTimes) reason=(InvalidValue) property=(startTime)
POST|$pt|{"endTime":"5","startTime":"01:00:00"}|409|error_code=(1040701) resource=(preferredChargingTimes) reason=(InvalidValue) property=(endTime)
POST|$pt|{"startTime":"25:00:00","endTime":"05:00:00"}|409|error_code=(1040700) resource=(preferredChargingTimes) reason=(InvalidValue)
POST|$pt|{"startTime":"01:00:00","endTime":"24:30:00"}|409|error_code=(1040700) resource=(preferredChargingTimes) reason=(InvalidValue)
POST|$pt/$basic_time|{"startTime":"12:60:00"}|409|error_code=(2040700) resource=(preferredChargingTimes) reason=(InvalidValue)
POST|$pt/$basic_time|{"endTime":"07:30:61"}|409|error_code=(2040700) resource=(preferredChargingTimes) reason=(InvalidValue)
POST|$pt/$basic_time|{"endTime":"24:00:01"}|409|error_code=(2040700) resource=(preferredChargingTimes) reason=(InvalidValue)
POST|$pt/$basic_time|{"endTime":"24:00:00"}|200|
POST|$pt/$basic_time|{"id":"$basic_time"}|409|error_code=(2041300) resource=(preferredChargingTimes) reason=(Parameter forbidden)
DELETE|$pt/$basic_time|{"startTime":""}|409|error_code=(0041300) resource=(preferredChargingTimes) reason=(Parameter forbidden)
DELETE|$pt/$basic_time|{"isActivated":"","endTime":""}|409|error_code=(0041300) resource=(preferredChargingTimes) reason=(Parameter forbidden)
POST|$cme/settings|{}|409|error_code=(1001600) reason=(Resource updateonly)
POST|$cme/settings|{"activeProfile":"$p/$basic"}|409|error_code=(1001600) reason=(Resource updateonly)
POST|$cme/settings/$setting|{"activeProfile":"$p/"}|409|error_code=(2061401) resource=(settings) reason=(Reference Missing) property=(activeProfile)
POST|$cme/settings/$setting|{"activeProfile":"$p/nope"}|409|error_code=(2061401) resource=(settings) reason=(Reference Missing) property=(activeProfile)
POST|$cme/settings/$setting|{"id":"$setting"}|409|error_code=(2061300) resource=(settings) reason=(Parameter forbidden)
DELETE|$cme/settings/$setting|-|409|$updateonly
POST|$cme/resetToFactoryData/$reset|{"resetToFactoryData":"Origin"}|409|error_code=(2050701) resource=(resetToFactoryData) reason=(InvalidValue) property=(resetToFactoryData)
POST|$cme/resetToFactoryData/$reset|{"resetToFactoryData":""}|409|error_code=(2050701) resource=(resetToFactoryData) reason=(InvalidValue) property=(resetToFactoryData)
POST|$cme/resetToFactoryData|{}|409|error_code=(1001600) reason=(Resource updateonly)
DELETE|$cme/resetToFactoryData/$reset|-|409|$updateonly
DELETE|$cme/resetToFactoryData/$reset|{"resetToFactoryData":""}|409|error_code=(0051301) resource=(resetToFactoryData) reason=(Parameter forbidden) property=(resetToFactoryData)
POST|$cme/valueControls/$target_soc|{"currentValue":40}|409|error_code=(2080701) resource=(valueControls) reason=(InvalidValue) property=(currentValue)
POST|$cme/valueControls/$target_soc|{"currentValue":3001}|409|error_code=(2080701) resource=(valueControls) reason=(InvalidValue) property=(currentValue)
POST|$cme/valueControls/$target_soc|{"maxValue":10}|409|error_code=(2081300) resource=(valueControls) reason=(Parameter forbidden)
DELETE|$cme/valueControls/$target_soc|-|409|$updateonly
DELETE|$cme/valueControls/$target_soc|{"maxValue":""}|409|error_code=(0081302) resource=(valueControls) reason=(Parameter forbidden) property=(maxValue)
DELETE|$cme/valueControls/$target_soc|{"minValue":""}|409|error_code=(0081303) resource=(valueControls) reason=(Parameter forbidden) property=(minValue)
DELETE|$cme/valueControls/$target_soc|{"resolution":""}|409|error_code=(0081304) resource=(valueControls) reason=(Parameter forbidden) property=(resolution)
DELETE|$cme/valueControls/$target_soc|{"currentValue":""}|409|error_code=(0081301) resource=(valueControls) reason=(Parameter forbidden) property=(currentValue)
POST|$cme/switchControls/$max_current|{"switchValue":"bogus"}|409|error_code=(2070702) resource=(switchControls) reason=(InvalidValue) property=(switchValue)
POST|$cme/switchControls/$max_current|{"switchValueConfiguration":[]}|409|error_code=(2071300) resource=(switchControls) reason=(Parameter forbidden)
DELETE|$cme/switchControls/$max_current|-|409|$updateonly
DELETE|$cme/switchControls/$max_current|{"switchValueConfiguration":""}|409|error_code=(0071303) resource=(switchControls) reason=(Parameter forbidden) property=(switchValueConfiguration)
DELETE|$cme/switchControls/$max_current|{"switchValue":""}|409|error_code=(0071302) resource=(switchControls) reason=(Parameter forbidden) property=(switchValue)
POST|$cme/switchControls/$skip|{"switchValue":"max"}|409|error_code=(2070702) resource=(switchControls) reason=(InvalidValue) property=(switchValue)
POST|$cme/switchControls|{"switchValue":"max"}|409|error_code=(1001600) reason=(Resource updateonly)
POST|$cme/valueControls|{}|409|error_code=(1001600) reason=(Resource updateonly)
POST|$cme/nextChargingTimers|{}|409|$readonly
POST|$cme/nextChargingTimers/$next|{}|409|$readonly
PUT|$cme/nextChargingTimers/$next|{}|409|$readonly
DELETE|$cme/nextChargingTimers/$next|-|409|$readonly
DELETE|$cme/nextChargingTimers/$next|{}|409|$readonly
POST|$cme/valueIndications/$indication|{}|409|$readonly
ROWS
  # Nothing of it reached the model.
  get "refusals: the basic profile afterwards" "$p/$basic"
  holds "refusals: the basic profile unchanged" \
    '.profileType == "locationIndependent" and (has("gpsPosition") | not) and (.chargingTimer | length) == 3'
  get "refusals: targetSoc afterwards" "$cme/valueControls/$target_soc"
  holds "refusals: targetSoc unchanged" '.currentValue == 100 and .maxValue == 100 and .minValue == 50'
  get "refusals: maxChargeCurrent afterwards" "$cme/switchControls/$max_current"
  holds "refusals: maxChargeCurrent keeps its values" '.switchValueConfiguration == ["reduced","max"]'

  # Accepted edges: an empty update, a removable field, a value on the limit.
  req POST "$pt/$basic_time" '{}'
  expect "empty update of a preferred time" 200
  req DELETE "$pt/$basic_time" '{"isActivated":""}'
  expect "delete the field isActivated" 200
  get "preferred time without isActivated" "$pt/$basic_time"
  holds "isActivated removed, times kept" '(has("isActivated") | not) and has("startTime") and has("endTime")'
  req POST "$cme/valueControls/$target_soc" '{"currentValue":50}'
  expect "targetSoc on its minimum" 200
  req POST "$cme/switchControls/$skip" '{"switchValue":"timerSkipped"}'
  expect "skip the next timer" 200
  get "the skip switch" "$cme/switchControls/$skip"
  holds "a skip is carried out at once: the switch reads timerActive again" '.switchValue == "timerActive"'

  # Six profiles at most.
  local n
  for n in 2 3 4 5 6; do create "profile $n of 6" $p "{\"customName\":\"P$n\"}"; done
  refusals <<ROWS
POST|$p|{"customName":"P7"}|409|error_code=(1010400) resource=(chargingProfiles) reason=(TooManyProfiles)
ROWS
}

# heads: rows "METHOD|PATH|BODY|STATUS|ALLOW|CONTENT-TYPE" on stdin; BODY
# "-" sends none, ALLOW and CONTENT-TYPE "-" stand for no such field.
heads() {
  local method path data status want_allow want_type
  while IFS='|' read -r method path data status want_allow want_type; do
    [ -z "$method" ] && continue
    if [ "$data" = - ]; then req "$method" "$path"; else req "$method" "$path" "$data"; fi
    [ "$want_allow" = - ] && want_allow=""
    [ "$want_type" = - ] && want_type=""
    if [ "$code" != "$status" ] || [ "$allow" != "$want_allow" ] || [ "$content_type" != "$want_type" ]; then
      failed "$method $path $data: got $code, Allow '$allow', Content-Type '$content_type';" \
        "expected $status, '$want_allow', '$want_type'"
    fi
  done
}

# nested N: a JSON object N levels deep, its own level included.
nested() {
  local text='{}' i
  for ((i = 1; i < $1; i++)); do text="{\"a\":$text}"; done
  echo "$text"
}

# What an HTTP client library reads in the answers: a Content-Type only with
# a body, on every 405 the methods of its target, and a 400 that says why.
reply_table() {
  get "replies: profiles" $cme/chargingProfiles
  local basic
  basic=$(jq -r '.items[0].id' <<<"$body")
  create "replies: create a profile" $cme/chargingProfiles '{"customName":"Heads"}'
  local profile="$created"
  [ -z "$content_type" ] || failed "replies: a 201 without a body has Content-Type '$content_type'"
  ids $cme/settings
  local setting="${listed[*]}"
  ids $cme/valueIndications
  local indication="${listed[0]}"
  local p=$cme/chargingProfiles all="GET, POST, PUT, DELETE"
  heads <<ROWS
POST|$p/$profile|{"customName":"Read"}|200|-|-
PUT|$p/$profile|{"gpsRadius":10}|200|-|-
DELETE|$cme/settings/$setting|{"activeProfile":""}|200|-|-
GET|$p/$profile|-|200|-|application/json
GET|$p/specification|-|200|-|application/json
PUT|$p|{}|405|GET, POST|text/plain
DELETE|$p|-|405|GET, POST|text/plain
PATCH|$p|-|405|GET, POST|text/plain
POST|$p?x=1|{}|405|GET|text/plain
PATCH|$p/$profile|-|405|$all|text/plain
PUT|$p/specification|{}|405|GET|text/plain
POST|$cme|{}|405|GET|text/plain
PATCH|$cme|-|405|GET|text/plain
DELETE|$cme/specification|-|405|GET|text/plain
PATCH|$cme/settings|-|405|GET|text/plain
PATCH|$cme/settings/$setting|-|405|$all|text/plain
PATCH|$cme/valueIndications|-|405|GET|text/plain
PATCH|$cme/valueIndications/$indication|-|405|GET|text/plain
POST|$cme/valueIndications|{}|409|-|text/plain
DELETE|$p/$profile|-|200|-|-
ROWS
  # 32 levels reach the field check, 33 do not.
  refusals <<ROWS
POST|$p/$basic|$(nested 32)|409|error_code=(2011300) resource=(chargingProfiles) reason=(Parameter forbidden)
POST|$p/$basic|$(nested 33)|400|Body is nested deeper than 32 levels
POST|$p/$basic|{"gpsRadius":18446744073709551616}|400|Body holds a number out of range
POST|$p|{"gpsRadius":-9223372036854775809}|400|Body holds a number out of range
POST|$p|[]|400|Body is no JSON object
ROWS
}

# With the built-in parameter set timers and preferred times can neither be
# added nor removed; a new profile brings its own along.
locked_table() {
  get "locked: profiles" $cme/chargingProfiles
  holds "locked: no seeded profile" '.items == []'
  create "locked: create a profile" $cme/chargingProfiles '{"customName":"Own"}'
  get "locked: the profile's timers" "$cme/chargingProfiles/$created"
  local timer time
  timer=$(jq -r '.chargingTimer[0].id' <<<"$body")
  time=$(jq -r '.preferredChargingTime[0].id' <<<"$body")
  refusals <<ROWS
POST|$cme/chargingTimers|{"departureTime":"06:45:00","isCyclic":true}|409|error_code=(1021700) resource=(chargingTimers) reason=(NumberOfTimersFix is set)
POST|$cme/preferredChargingTimes|{"startTime":"21:00:00","endTime":"05:30:00"}|409|error_code=(1041800) resource=(preferredChargingTimes) reason=(NumberOfPreferredTimesFix is set)
DELETE|$cme/chargingTimers/$timer|-|409|error_code=(3021700) resource=(chargingTimers) reason=(NumberOfTimersFix is set)
DELETE|$cme/preferredChargingTimes/$time|-|409|error_code=(3041800) resource=(preferredChargingTimes) reason=(NumberOfPreferredTimesFix is set)
ROWS
  get "locked: the timer stays" "$cme/chargingTimers/$timer"
}

# run NAME WALK [OFFSET=HEX...]: in the background, the process on the
# storage folder $tmp/NAME (with a coding data set when offsets are given)
# walked through by the function WALK; its lines go to $tmp/NAME.out.
run() {
  local name="$1" walk="$2"
  shift 2
  (
    trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null' EXIT
    trap 'exit 1' TERM
    [ $# -gt 0 ] && write_data_set "$tmp/$name" "$@"
    start "$name"
    $walk "$name"
    stop
    end_run
  ) >"$tmp/$name.out" 2>&1 &
  runs+=("$name:$!")
}

# The basic profile in the model, the locks off: timers and preferred times
# per profile, then shared by all profiles.
unlocked=("$basic_profile=01" "$timers_fix=00" "$preferred_times_fix=00")
run per-profile exercise "${unlocked[@]}"
run shared exercise "${unlocked[@]}" "$timers_per_profile=00" "$preferred_times_per_profile=00"
run refusals refusal_table "${unlocked[@]}"
run replies reply_table "${unlocked[@]}"
# No coding data set: the built-in parameter set.
run locked locked_table

for run in "${runs[@]}"; do
  wait "${run#*:}" || fail=1
  cat "$tmp/${run%%:*}.out"
done
[ "$fail" -eq 0 ] && echo "the ChargingManagementExtended service behaves as a client expects"
exit "$fail"
