#!/usr/bin/env bash
# End to end over SOME/IP: whatever changes an element without a request of
# a client (a time sample, a skip, a one-off timer that has passed, estimated
# times, a position, a charging session, a coding data set taken over), every
# collection of both REST services lists each of its elements as the element
# reads on its own, and an expanded element holds what its references read.
#   vehicle_views_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
config="$4"
passed="every collection lists its elements as they read on their own after the model changed them"
source "$(dirname "$0")/vehicle_common.sh"
# The basic profile seeded (offset 53) with room for two more timers (offset
# 3), every position handled at once (intervals at offsets 57 to 62).
data_set=(3=05 53=01 57=00 58=00 59=00 60=00 61=00 62=00)
write_data_set "$ZUL_KVS_ROOT" "${data_set[@]}"
collections=("$cme/chargingProfiles" "$cme/chargingTimers" "$cme/nextChargingTimers" "$cme/preferredChargingTimes"
  "$cme/resetToFactoryData" "$cme/settings" "$cme/switchControls" "$cme/valueControls" "$cme/valueIndications"
  "$scs/chargingHistories" "$scs/powerCurves" "$scs/powerPlans" "$scs/resetToFactoryDatas")

# read_all FILE: the bodies of GETs of the URLs on standard input, one a
# line, in FILE, one JSON value each.
read_all() {
  local urls
  mapfile -t urls
  : >"$1"
  [ "${#urls[@]}" -eq 0 ] || curl -sgf -m 10 -w '\n' "${urls[@]}" >"$1"
}
# views_agree: every element of every collection is listed as it reads on
# its own, and each element read with "$expand=1" holds its referenced
# elements as they read on their own. Else the URI of the first element
# that differs goes to $differs.
views_agree() {
  local root="http://[::1]:$port"
  printf "%s\n" "${collections[@]/#/$root}" | read_all "$tmp/listed.json" || return 1
  jq -r --arg root "$root" '.items[] | $root + .uri' "$tmp/listed.json" | read_all "$tmp/elements.json" || return 1
  jq -r --arg root "$root" '.items[] | $root + .uri + "?$expand=1"' "$tmp/listed.json" |
    read_all "$tmp/expanded.json" || return 1
  # The references of each expanded element: its fields that are objects, or
  # arrays of them.
  jq -c '.[] | (objects, (arrays | .[] | objects))' "$tmp/expanded.json" >"$tmp/references.json"
  jq -r --arg root "$root" '$root + .uri' "$tmp/references.json" | read_all "$tmp/referenced.json" || return 1
  differs=$(jq -rn --slurpfile listed "$tmp/listed.json" --slurpfile elements "$tmp/elements.json" \
    --slurpfile references "$tmp/references.json" --slurpfile referenced "$tmp/referenced.json" '
    def first_difference($a; $b; $where):
      [range(0; [$a, $b] | map(length) | max) | select($a[.] != $b[.])] | first // empty | $where + $a[.].uri;
    [$listed[].items[]] as $items
    | first(first_difference($items; $elements; "listed: "),
            first_difference($references; $referenced; "expanded: "))')
  [ -z "$differs" ]
}
# agree STEP: waits up to 30 s until the views agree after STEP.
agree() {
  local deadline=$((SECONDS + 30))
  until views_agree; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "FAIL: $1: a view of an element shows what the model no longer holds (first difference: $differs)"
      fail=1
      return 1
    fi
    sleep 0.2
  done
}

start_app only
start_peer peer
peer_subscribed
agree "start-up"
request GET "$cme/chargingProfiles"
basic=$(jq -r '.items[0].id' "$tmp/body")
activate_profile "$basic"
check "the basic profile made active (got $code)" '[ "$code" = 200 ]'
request POST "$cme/chargingTimers" \
  '{"departureDate":"2026-01-01","departureTime":"12:00:00","isCyclic":false,"isTimerActivated":true}'
check "a one-off timer created (got $code)" '[ "$code" = 201 ]'
request GET "$cme/nextChargingTimers"
one_off=$(jq -r '.items[0].nextChargingTimer.id' "$tmp/body")
skip=$(jq -r '.items[0].skipTimerState.id' "$tmp/body")
check "the one-off timer is the next one" \
  "get_holds $cme/chargingTimers/$one_off '.departureTime == \"12:00:00Z\" and .isTimerActivated'"

# The first time sample: every departure gets the vehicle's offset, cyclic
# timers their next date.
run_job proxy_time_user_code "time 1767261600 +01:00" # Thursday 2026-01-01 10:00:00 UTC, 11:00 in the vehicle
check "the offset taken over" "get_holds $cme/chargingTimers/$one_off '.departureTime == \"12:00:00+01:00\"'"
agree "a time sample"

# Three hours later the one-off timer has passed: switched off as the next timer moves on.
run_job proxy_time_user_code "time 1767272400 +01:00"
check "the passed one-off timer switched off" "get_holds $cme/chargingTimers/$one_off '.isTimerActivated == false'"
agree "a one-off timer passed"

# A cyclic timer skipped: its date moves on.
request GET "$cme/chargingTimers"
cyclic=$(jq -r --arg one_off "$one_off" '[.items[].id | select(. != $one_off)][0]' "$tmp/body")
request POST "$cme/chargingTimers/$cyclic" '{"isTimerActivated":true}'
check "a cyclic timer activated (got $code)" '[ "$code" = 200 ]'
request GET "$cme/chargingTimers/$cyclic"
date=$(jq -r .departureDate "$tmp/body")
request POST "$cme/switchControls/$skip" '{"switchValue":"timerSkipped"}'
check "the cyclic timer skipped (got $code)" '[ "$code" = 200 ]'
check "its date moved on" "get_holds $cme/chargingTimers/$cyclic '.departureDate > \"$date\"'"
agree "a cyclic timer skipped"

# A one-off timer skipped: switched off.
request POST "$cme/chargingTimers" \
  '{"departureDate":"2026-01-01","departureTime":"20:00:00","isCyclic":false,"isTimerActivated":true}'
check "a second one-off timer created (got $code)" '[ "$code" = 201 ]'
request GET "$cme/nextChargingTimers"
later=$(jq -r '.items[0].nextChargingTimer.id' "$tmp/body")
request POST "$cme/switchControls/$skip" '{"switchValue":"timerSkipped"}'
check "the one-off timer skipped (got $code)" '[ "$code" = 200 ]'
check "the skipped one-off timer switched off" "get_holds $cme/chargingTimers/$later '.isTimerActivated == false'"
agree "a one-off timer skipped"

# Estimated times of the vehicle: the next timer's value indications and the
# active profile's use of the external service.
peer_do "estimate isExternalServiceAvailable=1 isEstimatedStartTimeRelevant=1 estimatedStartTimeYear=2026 \
estimatedStartTimeMonth=1 estimatedStartTimeDay=2 estimatedStartTimeHour=6 estimatedStartTimeMinute=30"
wait_for "the estimated start taken over" \
  "get_holds $cme/chargingProfiles/$basic '.isExternalServiceUsed == true' &&
   get_holds '$cme/nextChargingTimers?\$expand=1' '.items[0].estimatedStartTimeDate.dateTimeValue == \"2026-01-02T06:30:00\"'"
agree "estimated times"

# A position that makes a location-based profile active.
request POST "$cme/chargingProfiles" '{"customName":"Home","gpsPosition":"48.1;11.5","isProfileToBeActivated":true}'
check "a location-based profile created (got $code)" '[ "$code" = 201 ]'
request GET "$cme/chargingProfiles"
home=$(jq -r '.items[1].id' "$tmp/body")
peer_do "position 48.1 11.5 5"
wait_for "at its position the location-based profile is active" \
  "get_holds $cme/settings '.items[0].activeProfile.id == \"$home\"'"
agree "a position"

# A charging session.
peer_do "plug in" "soc 40"
wait_for "plugged in: a session" "get_holds $scs/chargingHistories '.items[0].startSoc == 40'"
run_job proxy_smart_charging_statistic_sync_user_code "energy 10 2 1"
peer_do "soc 45" "plug out"
wait_for "unplugged: the session closed" "get_holds $scs/chargingHistories '.items[0] | has(\"endChargingSession\")'"
agree "a charging session"

# A coding data set taken over: the charging model is rebuilt.
peer_do "coding 1=01 ${data_set[*]}"
wait_for "the charging model rebuilt: the new profiles are gone" \
  "get_holds $cme/chargingProfiles '.items | length == 1 and .[0].id != \"$basic\"'"
agree "a coding data set taken over"

stop_app
check "no crash" '! crashes'
finish
