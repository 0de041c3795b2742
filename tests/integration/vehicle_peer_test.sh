#!/usr/bin/env bash
# The vehicle peer's command line as a user meets it: the help, a script with
# bad commands, input that cannot be read, a refused configuration, and an
# orderly end on SIGTERM in the middle of a wait.
#   vehicle_peer_test.sh PEER CONFIG
set -u
peer="$1"
config="$2"
tmp=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
# shellcheck source=tests/integration/common.sh
. "$(dirname "$0")/common.sh"
# SOME/IP on an SD port of this test's own.
export ZUL_COM_CONFIG="$config"
take_sd_port || exit 1
export ZUL_COM_SD_PORT="$sd_port"

"$peer" --help >"$tmp/help" 2>&1
status=$?
check "--help: status 0 (got $status)" '[ "$status" -eq 0 ]'
for command in plug soc energy time zone position speed units set entries coding composition estimate routine identifier \
  withdraw offer await mark wait help quit; do
  check "--help lists $command" 'grep -Eq "^  $command( |$)" "$tmp/help"'
done

# Bad commands: one line each on standard error, naming the script line;
# the good ones run up to "quit".
printf 'mark one\nplg in\n\n# soc 40\nsoc 100\nmark two\nsoc x\nentries chargingPlugs - /\nquit\nmark three\n' >"$tmp/script"
"$peer" "$tmp/script" >"$tmp/out" 2>"$tmp/err"
status=$?
check "a script with bad commands: status 1 (got $status)" '[ "$status" -eq 1 ]'
check "the good commands ran, up to quit" \
  '[ "$(cat "$tmp/out")" = "$(printf "%s\n" "{\"mark\":\"one\"}" "{\"mark\":\"two\"}")" ]'
check "three lines on standard error" '[ "$(wc -l <"$tmp/err")" -eq 3 ]'
check "the unknown command, by its line" 'grep -q "script:2: unknown command \"plg\"" "$tmp/err"'
check "the bad value, by its line" 'grep -q "script:7: soc: \"x\" is not a percentage from 0 to 100" "$tmp/err"'
check "the bad list, by its line" 'grep -q "script:8: entries: entry 2 is empty" "$tmp/err"'

# Standard input, numbered by line.
printf 'mark in\nsoc\n' | "$peer" >"$tmp/out" 2>"$tmp/err"
status=$?
check "standard input: status 1 (got $status)" '[ "$status" -eq 1 ]'
check "standard input: the usage of the bad line" 'grep -q "line 2: usage: soc PERCENT" "$tmp/err"'
check "standard input: the good line" '[ "$(cat "$tmp/out")" = "{\"mark\":\"in\"}" ]'
printf 'mark last line without a newline' | "$peer" >"$tmp/out" 2>&1
check "a last line without a newline runs" '[ "$(cat "$tmp/out")" = "{\"mark\":\"last line without a newline\"}" ]'
# Binary bytes: control bytes quoted in the error line, bytes that are no
# UTF-8 replaced in the JSON line; the peer goes on.
printf 'plug \001i\033[2Jn\nmark \377\nmark after\n' | "$peer" >"$tmp/out" 2>"$tmp/err"
check "control bytes quoted in the one error line" \
  '[ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -qF "line 1: plug: in or out, not \"\\x01i\\x1b[2Jn\"" "$tmp/err"'
check "a mark of bytes that are no UTF-8 is a JSON line, and the next command runs" \
  '[ "$(head -n 1 "$tmp/out" | jq -r .mark)" = "$(printf "\357\277\275")" ] &&
   [ "$(sed -n 2p "$tmp/out")" = "{\"mark\":\"after\"}" ]'

for arguments in "$tmp/missing" "-w 0" "-w x" "a b" "--colour"; do
  # shellcheck disable=SC2086
  "$peer" $arguments </dev/null >"$tmp/out" 2>"$tmp/err"
  status=$?
  check "$arguments: status 2 (got $status)" '[ "$status" -eq 2 ]'
  check "$arguments: says why on standard error" '[ -s "$tmp/err" ] && [ ! -s "$tmp/out" ]'
done

# A configuration refused: one line naming the setting, status 2.
echo '{"services": [], "colour": 1}' >"$tmp/bad.json"
ZUL_COM_CONFIG="$tmp/bad.json" "$peer" </dev/null >"$tmp/out" 2>"$tmp/err"
status=$?
check "a refused configuration: status 2 (got $status)" '[ "$status" -eq 2 ]'
check "a refused configuration: one line naming ZUL_COM_CONFIG" \
  '[ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q "ZUL_COM_CONFIG=$tmp/bad.json" "$tmp/err"'
ZUL_COM_UNICAST=not-an-address "$peer" </dev/null >"$tmp/out" 2>"$tmp/err"
status=$?
check "a bad address: status 2 (got $status)" '[ "$status" -eq 2 ] && grep -q ZUL_COM_UNICAST "$tmp/err"'

# SIGTERM ends a running wait at once, and the peer with it.
mkfifo "$tmp/in"
"$peer" <"$tmp/in" >"$tmp/out" 2>"$tmp/err" &
pid=$!
exec 3>"$tmp/in"
printf 'mark waiting\nwait 600000\nmark never\n' >&3
for _ in $(seq 1 100); do
  grep -q waiting "$tmp/out" && break
  sleep 0.05
done
kill -TERM "$pid"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$pid" 2>/dev/null; then
  check "ends within 5 s of SIGTERM" false
else
  wait "$pid"
  status=$?
  pid=
  check "SIGTERM: status 0 (got $status)" '[ "$status" -eq 0 ]'
  check "SIGTERM: nothing after the wait ran" '[ "$(cat "$tmp/out")" = "{\"mark\":\"waiting\"}" ]'
fi
exec 3>&-

[ "$fail" -eq 0 ] && echo "the vehicle peer's help, scripts, bad input and SIGTERM as a user meets them"
exit "$fail"
