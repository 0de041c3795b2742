#!/usr/bin/env bash
# A stored value that exists but cannot be opened now (no descriptor left, no
# read permission) may be intact: it is never taken for damaged. The start
# ends with status 1 and one line naming the key, the cause and what to do,
# and no stored byte is moved or rewritten; the next normal start has the
# profile and the statistic.
set -u
app="$1"
tool="$2"
statistic_file="$3"
# shellcheck source=tests/integration/common.sh
. "$(dirname "$0")/common.sh"
scratch_environment
port="$ZUL_KVS_ROOT/ZUL_Key_Value_Port"

# Valid records of all values: a model with its built-in profile and the
# digest of its set, a statistic with one history, the built-in coding data
# set.
start_app "$tmp/first.txt" -l debug
wait_seeded "$tmp/first.txt"
answer=$("$tool" kPrepSD)
check "a model stored (kPrepSD: $answer)" '[ "$answer" = kSuccess ]'
stop_app "first start"
"$statistic_file" write "$port/dataset_SmartChargingStatistic" 4711
write_data_set "$ZUL_KVS_ROOT"
snapshot() { (cd "$port" && ls -A && md5sum -- * && stat -c '%n %a' -- *); }
snapshot >"$tmp/before"
check "four values stored" '[ "$(ls -A "$port" | grep -c "^dataset_")" -eq 4 ]'

# refused NAME OUT STATUS CAUSE ADVICE: the start that wrote OUT and ended
# with STATUS refused the value for CAUSE with ADVICE, in one line, and left
# the storage as it was.
refused() {
  local name="$1" out="$2" status="$3" cause="$4" advice="$5"
  check "$name: status 1 (got $status)" '[ "$status" -eq 1 ]'
  check "$name: one line ($(head -c 600 "$out"))" '[ "$(wc -l <"$out")" -eq 1 ]'
  check "$name: the key, the cause and what to do ($(cat "$out"))" \
    'grep -qE "^\[ERROR\].* Cannot start: stored value of key dataset_[A-Za-z_]+ in $port cannot be read \(cannot be opened: $cause\); it stays as it is; $advice$" "$out"'
  check "$name: no stored byte moved or rewritten" 'snapshot | cmp -s - "$tmp/before"'
}

# Without read permission (as root: without the capabilities that override it).
as_unprivileged=()
[ "$(id -u)" -eq 0 ] && as_unprivileged=(setpriv --inh-caps=-dac_override,-dac_read_search
  --bounding-set=-dac_override,-dac_read_search --)
for key in dataset_SmartChargingStatistic dataset_ds_ltpv dataset_ChargingManagementExtended \
  dataset_ChargingManagementExtended_ds_digest; do
  chmod 000 "$port/$key"
  snapshot >"$tmp/before"
  timeout 60 "${as_unprivileged[@]}" "$app" -m console -l error >"$tmp/$key.txt" 2>&1
  refused "$key unreadable" "$tmp/$key.txt" $? EACCES \
    "make it readable \(the storage folder is below ZUL_KVS_ROOT\) and start again"
  check "$key unreadable: named" 'grep -q " key $key in " "$tmp/$key.txt"'
  chmod 600 "$port/$key"
done
snapshot >"$tmp/before"

# Short of descriptors: each limit from 3 upwards until the process starts;
# each start that ends by itself is given up to 20 s.
# The sanitizers' own checks need descriptors (UBSan's vptr check opens a
# pipe), so only a build without them runs this.
if ldd "$app" | grep -qE "lib(a|ub)san"; then
  skip "the application is built with sanitizers, whose checks need descriptors" "limits of open files"
else
  ours=0
  started=0
  for limit in $(seq 3 64); do
    out="$tmp/limit$limit.txt"
    (ulimit -n "$limit" && exec "$app" -m console -l error) >"$out" 2>&1 &
    pid=$!
    deadline=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$deadline" ]; do
      kill -0 "$pid" 2>/dev/null || break
      if "$tool" -w 1 kOn >/dev/null 2>&1; then
        started=1
        break
      fi
      sleep 0.1
    done
    if [ "$started" -eq 1 ]; then
      terminate "$pid" >/dev/null
      break
    fi
    if kill -0 "$pid" 2>/dev/null; then
      echo "FAIL: limit $limit: neither started nor ended within 20 s"
      fail=1
      kill -9 "$pid"
      break
    fi
    wait "$pid"
    status=$?
    # 127: too few for the loader to open the libraries; nothing of ours ran.
    [ "$status" -eq 127 ] && continue
    if grep -q "stored value of key" "$out"; then
      ours=$((ours + 1))
      refused "limit $limit" "$out" "$status" EMFILE \
        "raise the process.s limit of open files \(ulimit -n\) and start again"
    else
      check "limit $limit: status 1 (got $status)" '[ "$status" -eq 1 ]'
      check "limit $limit: one line ($(head -c 600 "$out"))" '[ "$(wc -l <"$out")" -eq 1 ]'
      check "limit $limit: no stored byte moved or rewritten" 'snapshot | cmp -s - "$tmp/before"'
    fi
  done
  check "a limit where a stored value cannot be opened" '[ "$ours" -ge 1 ]'
  check "the process starts at a higher limit" '[ "$started" -eq 1 ]'
fi

# The next normal start imports what was stored.
start_app "$tmp/normal.txt" -l debug
wait_seeded "$tmp/normal.txt"
check "the stored model imported" 'grep -q "ImportResources status:1" "$tmp/normal.txt"'
check "nothing refused" '! grep -q "^\[ERROR\]" "$tmp/normal.txt"'
answer=$("$tool" kPrepSD)
check "saved again (kPrepSD: $answer)" '[ "$answer" = kSuccess ]'
stop_app "normal start"
check "the statistic kept its history" '[ "$("$statistic_file" read "$port/dataset_SmartChargingStatistic")" = 4711 ]'
check "nothing kept aside" '! ls -A "$port" | grep -q damaged'

[ "$fail" -eq 0 ] && echo "stored values that cannot be opened stop the start and stay as they are"
exit "$fail"
