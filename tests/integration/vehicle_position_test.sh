#!/usr/bin/env bash
# End to end over SOME/IP: vehicle positions near and far from a
# location-based profile choose the active profile, as a client sees it over
# REST and the vehicle over the sync service; only the first entry of a
# positions value counts, and only when complete; and one that comes within
# the interval the set spaces positions by is acted on when it ends.
#   vehicle_position_test.sh APP PEER STATE_REQUEST CONFIG
set -u
app="$1"
peer="$2"
config="$4"
passed="positions from the vehicle choose the active profile, over REST and SOME/IP"
source "$(dirname "$0")/vehicle_common.sh"
# The basic profile seeded (offset 53, location independent: the fallback),
# and every position handled at once (near, mid and far intervals 0 s).
write_data_set "$ZUL_KVS_ROOT" 53=01 57=00 58=00 59=00 60=00 61=00 62=00

start_app only
start_peer peer
peer_subscribed
# make_home RADIUS: the location-based profile Home at 48.1;11.5 made after
# the basic profile; their ids in $home and $basic.
make_home() {
  request GET "$cme/chargingProfiles"
  basic=$(jq -r '.items[0].id' "$tmp/body")
  request POST "$cme/chargingProfiles" \
    "{\"customName\":\"Home\",\"gpsPosition\":\"48.1;11.5\",\"gpsRadius\":$1,\"isProfileToBeActivated\":true,
      \"isSmartChargingUsed\":true}"
  check "the location-based profile created (got $code)" '[ "$code" = 201 ]'
  request GET "$cme/chargingProfiles"
  home=$(jq -r '.items[1].id' "$tmp/body")
  check "the new profile is location based" 'holds ".items[1].profileType == \"locationBased\""'
}
make_home 100

# active PROFILE SMART: REST names PROFILE active, and the vehicle's last
# active profile has isSmartChargingUsed SMART.
active() {
  get_holds "$cme/settings" ".items[0].activeProfile.id == \"$1\"" &&
    [ "$(peer_last '.field == "activeChargingProfiles"' | jq '.value[0].isSmartChargingUsed')" = "$2" ]
}
peer_do "position 48.1 11.5 5"
wait_for "at the profile's position: Home is active" "active $home true"
peer_do "position 49.1 11.5 5"
wait_for "111 km away: the location-independent profile is active" "active $basic false"
# 55.65 m north, within the radius of 100 m.
peer_do "position 48.1005 11.5 0"
wait_for "within the radius: Home again" "active $home true"
# 150 m east at latitude 48.1 (about 111300 x cos 48.1 x 0.002 m): outside
# the radius unless the accuracy reaches it.
peer_do "position 48.1 11.502 0"
wait_for "outside the radius: the location-independent profile" "active $basic false"
peer_do "position 48.1 11.502 60"
wait_for "the accuracy widens the radius: Home" "active $home true"
# Off the globe: near no profile, so only the location-independent one.
peer_do "position 91 11.5 10"
wait_for "latitude 91: the location-independent profile" "active $basic false"
peer_do "position 48.1 11.5 5"
wait_for "back at the profile's position: Home" "active $home true"

# Only a complete first entry counts: far away, a first entry without the
# accuracy makes the whole list ignored, though the second is complete.
run_job proxy_positioning_user_code \
  "entries positions latitude=47.1 longitude=11.5 / latitude=47.1 longitude=11.5 accuracy=5"
check "a first entry without accuracy: ignored, Home stays active" \
  "get_holds $cme/settings '.items[0].activeProfile.id == \"$home\"' && ! grep -q 'new geo Position: 47.1' \"\$app_log\""
peer_do "entries positions latitude=47.1 longitude=11.5 accuracy=5 / latitude=48.1 longitude=11.5 accuracy=5"
wait_for "a complete first entry far away, the second at Home: the location-independent profile" "active $basic false"

# A set that spaces positions 2 s apart, taken over: the model is rebuilt
# with the basic profile, and Home made again. A parked car sends its last
# position once: back home within the interval its way out set, Home is
# chosen when the interval ends.
peer_do "coding 53=01 57=00 58=02 59=00 60=02 61=00 62=02"
wait_for "taken over: the model rebuilt with the basic profile alone" \
  "get_holds $cme/chargingProfiles '.items | length == 1 and .[0].id != \"$basic\"'"
make_home 300
peer_do "position 48.1 11.5 5"
wait_for "at home: Home is active" "active $home true"
peer_do "position 48.3 11.2 5"
wait_for "31 km away: the basic profile" "active $basic false"
peer_do "position 48.1 11.5 5"
wait_for "home again within the interval: Home once it has ended" "active $home true"

# A set that spaces positions a minute apart, a position far from any
# location-based profile, then another rebuild: a profile made at the car's
# place after it is chosen at once, as without the rebuild, not when the
# minute the position set has ended.
peer_do "coding 53=01 57=00 58=3C 59=00 60=3C 61=00 62=3C"
wait_for "taken over: the model rebuilt with the basic profile alone" \
  "get_holds $cme/chargingProfiles '.items | length == 1 and .[0].id != \"$basic\"'"
request GET "$cme/chargingProfiles"
basic=$(jq -r '.items[0].id' "$tmp/body")
peer_do "position 48.1 11.5 6"
wait_for "the position handed on, once the interval before has ended" \
  'grep -aq "new geo Position: 48.1|11.5|6" "$app_log"'
peer_do "coding 53=01 57=00 58=3C 59=00 60=3C 61=00 62=3D"
wait_for "taken over again: the model rebuilt" \
  "get_holds $cme/chargingProfiles '.items | length == 1 and .[0].id != \"$basic\"'"
make_home 100
wait_for "the profile made at the car's place after the rebuild: Home at once" "active $home true" 20

stop_app
check "no crash" '! crashes'
finish
