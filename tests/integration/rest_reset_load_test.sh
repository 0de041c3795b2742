#!/usr/bin/env bash
# Factory resets of the charging model (writing "origin") while clients keep
# reading and writing: every request is answered, nothing ends the process,
# and afterwards the REST tree shows the rebuilt model and nothing else.
set -u
app="$1"
client="$2"
tmp=$(mktemp -d)
pid=""
load=""
cleanup() {
  touch "$tmp/stop"
  [ -n "$load" ] && wait "$load"
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
export ZUL_KVS_ROOT="$tmp/kvs"
export ZUL_STM_SOCKET="$tmp/state_request.sock"
export NARO_LISTEN='[::1]:0'
cme=/ChargingManagementExtended
clients=4
resets=5
fail=0
failed() {
  echo "FAIL: $*"
  fail=1
}

# The built-in coding data set with the basic profile seeded (offset 53), so
# that each reset brings back one profile with its timers.
source "$(dirname "$0")/common.sh"
write_data_set "$ZUL_KVS_ROOT" 53=01

log="$tmp/app.log"
"$app" -m console >"$log" 2>&1 &
pid=$!
base=""
for _ in $(seq 1 200); do
  port=$(sed -n 's/.*Listening on \[::1\]:\([0-9]*\)$/\1/p' "$log" | head -n 1)
  if [ -n "$port" ] && curl -sgf --max-time 5 "http://[::1]:$port$cme/chargingProfiles" |
    jq -e '.items | length == 1' >/dev/null 2>&1; then
    base="http://[::1]:$port"
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$base" ]; then
  failed "the service did not come up with its seeded profile"
  tail -n 40 "$log"
  exit 1
fi

# get PATH: the body of a GET. Any other answer than 200 fails the test,
# named on standard error (get runs in a command substitution, whose fail=1
# would be lost).
get() {
  local answer code
  answer=$(curl -sg --max-time 5 -w '\n%{http_code}' "$base$1") || answer=$'\n'"no answer (curl $?)"
  code=${answer##*$'\n'}
  if [ "$code" != 200 ]; then
    echo "FAIL: GET $1: $code ${answer%$'\n'*}" | tee -a "$tmp/get_failures" >&2
    return
  fi
  printf '%s' "${answer%$'\n'*}"
}

seeded=$(get "$cme/chargingProfiles?\$expand=1" | jq -c '.items[0] | {customName, profileType}')

"$client" "$port" $clients "$tmp/stop" >"$tmp/requests.txt" &
load=$!

# Each reset: read the element's id, write "origin", wait until the rebuilt
# model's element (a new id) is served.
last_sent=0 last_answered=0
for _ in $(seq 1 $resets); do
  sleep 0.3
  reset=$(get $cme/resetToFactoryData | jq -r '.items[0].id // empty')
  if [ -z "$reset" ]; then
    failed "no reset element served"
    continue
  fi
  last_sent=${EPOCHREALTIME/./}
  code=$(curl -sg -o "$tmp/reset_body" -w '%{http_code}' --max-time 5 -X POST -H 'Content-Type: application/json' \
    --data-binary '{"resetToFactoryData":"origin"}' "$base$cme/resetToFactoryData/$reset") || code=${code:-000}
  last_answered=${EPOCHREALTIME/./}
  [ "$code" = 200 ] || failed "write origin: status $code ($(cat "$tmp/reset_body"))"
  rebuilt=""
  for _ in $(seq 1 100); do
    now=$(get $cme/resetToFactoryData | jq -r '.items[0].id // empty')
    if [ -n "$now" ] && [ "$now" != "$reset" ]; then
      rebuilt=yes
      break
    fi
    sleep 0.05
  done
  [ -n "$rebuilt" ] || failed "the model was not rebuilt within 5 s of writing origin"
done
sleep 0.5
touch "$tmp/stop"
wait "$load"
load=""
total=$(wc -l <"$tmp/requests.txt")
[ "$total" -ge $((clients * 8)) ] || failed "only $total requests were made"
awk '$4 !~ /^(200|201|404|409)$/' "$tmp/requests.txt" >"$tmp/bad.txt"
[ -s "$tmp/bad.txt" ] && failed "$(wc -l <"$tmp/bad.txt") of $total requests not answered 200/201/404/409: $(head -n 3 "$tmp/bad.txt" | cut -d' ' -f3-4 | tr '\n' ' ')"
grep -q "\[FATAL\]" "$log" && failed "fatal log: $(grep -m 1 "\[FATAL\]" "$log")"
grep -q "NaRo mutex is blocking us - end application" "$log" && failed "the queue gave up on a resource mutex"
kill -0 "$pid" 2>/dev/null || failed "the process ended during the load"

# Every listed element is an element of the model: reading a collection
# expanded looks up each element's model element, and the server logs
# "null?" for one it does not find.
mark=$(wc -l <"$log")
for resource in chargingProfiles chargingTimers preferredChargingTimes switchControls valueControls valueIndications; do
  code=$(curl -sg -o /dev/null -w '%{http_code}' --max-time 5 "$base$cme/$resource?\$expand=1") || code=000
  [ "$code" = 200 ] || failed "$resource read expanded: status $code"
done
tail -n +$((mark + 1)) "$log" | grep -q "null? (" &&
  failed "listed elements without a model element: $(tail -n +$((mark + 1)) "$log" | grep -m 3 "null? (")"

# The profiles after the last reset: the seeded one, every profile created
# after the reset was answered and not deleted, none created before it was
# written.
profiles=$(get "$cme/chargingProfiles?\$expand=1")
jq -r '.items[].id' <<<"$profiles" | sort >"$tmp/listed.txt"
awk '$3 == "profile" && $4 == 201 {print $1, $2, $5}' "$tmp/requests.txt" >"$tmp/created.txt"
awk '$3 == "delete" && $4 == 200 {print $5}' "$tmp/requests.txt" >"$tmp/deleted.txt"
others=$(comm -23 "$tmp/listed.txt" <(cut -d' ' -f3 "$tmp/created.txt" | sort))
[ "$(echo "$others" | grep -c .)" = 1 ] || failed "not one seeded profile besides the created ones: $others"
[ "$(jq -c ".items[] | select(.id == \"$others\") | {customName, profileType}" <<<"$profiles")" = "$seeded" ] ||
  failed "the profile left by the reset is not the seeded one"
awk -v sent_limit="$last_sent" -v answered_limit="$last_answered" '
  FILENAME == ARGV[1] { listed[$1] = 1; next }
  FILENAME == ARGV[2] { deleted[$1] = 1; next }
  $1 > answered_limit && !($3 in deleted) && !($3 in listed) { print "created after the last reset, not listed:", $3 }
  $2 < sent_limit && ($3 in listed) { print "created before the last reset, still listed:", $3 }
' "$tmp/listed.txt" "$tmp/deleted.txt" "$tmp/created.txt" >"$tmp/wrong.txt"
[ -s "$tmp/wrong.txt" ] && failed "profiles: $(head -n 3 "$tmp/wrong.txt" | tr '\n' ' ')"

terminate "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || failed "stops with 0 on SIGTERM (got $status)"

[ -s "$tmp/get_failures" ] && fail=1
if [ "$fail" -ne 0 ]; then
  echo "--- end of the log"
  tail -n 40 "$log"
else
  echo "$total requests answered during $resets resets; the tree shows the rebuilt model"
fi
exit "$fail"
