#!/usr/bin/env bash
# Stored values as a new user may find them: a damaged one is reported with
# its key and kept aside before anything can save over it, and the process
# goes on as without it; a save that fails is reported for its own value only.
set -u
app="$1"
tool="$2"
# shellcheck source=tests/integration/common.sh
. "$(dirname "$0")/common.sh"
scratch_environment
port="$ZUL_KVS_ROOT/ZUL_Key_Value_Port"
model="$port/dataset_ChargingManagementExtended"
statistic="$port/dataset_SmartChargingStatistic"
data_set="$port/dataset_ds_ltpv"

# start LOG: start_app, and then until the stored values are read.
start() {
  start_app "$1" -l debug
  wait_seeded "$1"
}

prepare_shutdown() {
  local answer status expected="$2"
  answer=$("$tool" kPrepSD); status=$?
  check "$1: kPrepSD answered $expected (got '$answer', $status)" '[ "$answer" = "$expected" ]'
}

# A record text: version 1, then the 16 lowercase hex digits of its hash trailer.
valid_record() { [ -f "$1" ] && [ "$(head -c 1 "$1" | od -An -tu1 | tr -d ' ')" = 1 ] &&
  tail -c 16 "$1" | grep -qE '^[0-9a-f]{16}$'; }

# A good stored model and statistic to damage.
start "$tmp/good.txt"
prepare_shutdown "first run" kSuccess
stop_app "first run"
cp "$model" "$tmp/good_model"
check "a stored model to damage" 'valid_record "$tmp/good_model"'

# damage KIND FILE: puts the damage in place of FILE.
damage() {
  rm -rf "$2"
  case "$1" in
    "random bytes") head -c 3000 /dev/urandom >"$2" ;;
    "cut short") head -c $(($(stat -c %s "$tmp/good_model") / 2)) "$tmp/good_model" >"$2" ;;
    "60 MB") truncate -s 60000000 "$2" ;;
    "FIFO") mkfifo "$2" ;;
    "symlink") cp "$tmp/good_model" "$tmp/outside_model"; ln -s "$tmp/outside_model" "$2" ;;
    "directory") mkdir -p "$2/inner" ;;
    "data set cut short") head -c 40 /dev/urandom >"$2" ;;
  esac
}

# entry_of FILE: what stands there, to compare the kept-aside copy with.
entry_of() {
  if [ -L "$1" ]; then echo "link to $(readlink "$1")"
  elif [ -p "$1" ]; then echo fifo
  elif [ -d "$1" ]; then echo "folder: $(ls -A "$1")"
  else echo "file $(stat -c %s "$1") $(head -c 1048576 "$1" | md5sum)"
  fi
}

# KIND|FILE|KEY|REASON: each damage, the file it hits, the key and the reason logged.
cases=(
  "random bytes|$model|dataset_ChargingManagementExtended|no readable charging model"
  "cut short|$model|dataset_ChargingManagementExtended|no readable charging model"
  "60 MB|$model|dataset_ChargingManagementExtended|60000000 bytes, more than the 34144836 bytes"
  "FIFO|$model|dataset_ChargingManagementExtended|a FIFO, not a file"
  "symlink|$model|dataset_ChargingManagementExtended|a symbolic link, not a file"
  "directory|$model|dataset_ChargingManagementExtended|a folder, not a file"
  "random bytes|$statistic|dataset_SmartChargingStatistic|no readable charging statistic"
  "data set cut short|$data_set|dataset_ds_ltpv|40 bytes, fewer than the 73 of a coding data set"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r kind file key reason <<<"$entry"
  name="$kind ($key)"
  rm -rf "$port"/*.damaged-*
  damage "$kind" "$file"
  before=$(entry_of "$file")
  start "$tmp/damaged.txt"
  log="$tmp/damaged.txt"
  check "$name: one error line" '[ "$(grep -c "^\[ERROR\]" "$log")" -eq 1 ]'
  check "$name: it names the key and the reason" \
    'grep -q "^\[ERROR\].*Stored value of key $key refused ($reason.*); kept aside as $file\.damaged-" "$log"'
  copies=("$file".damaged-*)
  check "$name: one copy kept aside" '[ "${#copies[@]}" -eq 1 ] && [ -e "${copies[0]}" -o -L "${copies[0]}" ]'
  check "$name: the copy is what stood there" '[ "$(entry_of "${copies[0]}")" = "$before" ]'
  check "$name: the name is free" '[ ! -e "$file" ] && [ ! -L "$file" ]'
  if [ "$key" = dataset_ChargingManagementExtended ]; then
    check "$name: seeded without the stored model" '! grep -q "ImportResources status:1" "$log"'
  fi
  prepare_shutdown "$name" kSuccess
  stop_app "$name"
  check "$name: the next kPrepSD left the copy intact" '[ "$(entry_of "${copies[0]}")" = "$before" ]'
  [ "$key" = dataset_ds_ltpv ] || check "$name: a new value stored" 'valid_record "$file"'
done
check "the link's target outside the folder untouched" 'cmp -s "$tmp/outside_model" "$tmp/good_model"'

# Older copies go; the newest three of a name stay.
for n in 1 2 3; do touch "$model.damaged-20200101T000000.00000000${n}Z"; done
damage "random bytes" "$model"
start "$tmp/fourth.txt"
stop_app "fourth copy"
copies=("$model".damaged-*)
check "three copies of the model kept (got ${#copies[@]})" '[ "${#copies[@]}" -eq 3 ] && [ ! -e "$model.damaged-20200101T000000.000000001Z" ]'

# A save that fails is reported for its own value only. The value's file is
# replaced by a folder while the process runs.
for blocked in statistic model; do
  start "$tmp/blocked.txt"
  file=$([ "$blocked" = model ] && echo "$model" || echo "$statistic")
  other=$([ "$blocked" = model ] && echo "$statistic" || echo "$model")
  rm -f "$file" "$other"
  mkdir -p "$file/inner"
  prepare_shutdown "$blocked blocked" kGeneralError
  stop_app "$blocked blocked"
  log="$tmp/blocked.txt"
  check "$blocked blocked: its write failure logged" \
    'grep -q "^\[ERROR\].*WriteToKvs operation failed\. .*$file: EISDIR" "$log"'
  check "$blocked blocked: no failure logged for the other value" \
    '! grep -q "WriteToKvs operation failed\. .*$other" "$log"'
  check "$blocked blocked: the other value written" 'valid_record "$other"'
  if [ "$blocked" = model ]; then
    check "model blocked: the statistic is not said to be lost" \
      '! grep -q -e "charging statistic failed" -e "sessions of this run are lost" "$log"'
  else
    check "statistic blocked: its failure logged" 'grep -q "Saving the charging statistic failed" "$log"'
  fi
  rm -rf "$file"
done

# A storage folder that its path no longer names: the values written reach the
# folder opened at the start, which the next start does not read. kPrepSD
# answers kGeneralError with a line naming the folder, until the path names
# the folder opened again. Moved away, a new folder made in its place:
start "$tmp/moved.txt"
mv "$port" "$port.moved"
mkdir "$port"
prepare_shutdown "folder moved away" kGeneralError
check "folder moved away: the error names the folder" \
  'grep -q "^\[ERROR\].*WriteToKvs operation failed\. .*storage folder $port no longer names the folder written to (moved away, .*: ESTALE" "$tmp/moved.txt"'
check "folder moved away: the folder the path names holds nothing" '[ -z "$(ls -A "$port")" ]'
rmdir "$port"
mv "$port.moved" "$port"
prepare_shutdown "folder moved back" kSuccess
stop_app "folder moved"
start "$tmp/moved_back.txt"
check "folder moved back: the next start imports the model" 'grep -q "ImportResources status:1" "$tmp/moved_back.txt"'
stop_app "folder moved back"

# Hidden by a file system mounted over a parent of ZUL_KVS_ROOT after the
# start (a late mount at boot), in a mount namespace of the test's own.
late_mount() {
  local late="$tmp/late" answer pid
  export ZUL_KVS_ROOT="$tmp/late/kvs"
  mkdir -p "$late"
  "$app" -m console >"$tmp/late.txt" 2>&1 &
  pid=$!
  answer=$(first_prepare_shutdown "$pid")
  [ "$answer" = kSuccess ] || echo "FAIL: late mount: first kPrepSD not answered kSuccess ('$answer')"
  if ! mount -t tmpfs tmpfs "$late"; then
    echo "SKIP: no file system can be mounted"
    terminate "$pid" >/dev/null
    return 0
  fi
  answer=$("$tool" kPrepSD)
  [ "$answer" = kGeneralError ] || echo "FAIL: late mount: kPrepSD answered '$answer'"
  grep -q "storage folder $late/kvs/ZUL_Key_Value_Port no longer names the folder written to" "$tmp/late.txt" ||
    echo "FAIL: late mount: no error naming the folder"
  [ -z "$(ls -A "$late")" ] || echo "FAIL: late mount: something written to the file system mounted"
  umount "$late"
  answer=$("$tool" kPrepSD)
  [ "$answer" = kSuccess ] || echo "FAIL: late mount: kPrepSD after the unmount answered '$answer'"
  stop_reported "late mount" "$pid"
  return 0
}
private_mounts "storage hidden by a late mount" late_mount

[ "$fail" -eq 0 ] && echo "damaged values are kept aside, each save reports its own value, and no kPrepSD claims a folder the next start does not read"
exit "$fail"
