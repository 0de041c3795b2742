#!/usr/bin/env bash
# What the application sends and answers over SOME/IP, checked by tshark's
# SOME/IP and SOME/IP-SD dissectors: loopback is captured while the
# application and the vehicle peer offer, find, subscribe, notify, call and
# withdraw, over UDP and TCP; no packet may be malformed or carry an error-level expert note,
# and each kind of message must be there. Capturing on lo needs root: the
# test is skipped (77) without it.
#   someip_tshark_test.sh APP PEER CONFIG
set -u
app="$1"
peer="$2"
shipped="$3"
if [ "$(id -u)" -ne 0 ]; then
  source "$(dirname "$0")/skips.sh"
  skip_test "capturing on lo needs root"
fi
command -v tshark >/dev/null || { echo "FAIL: tshark is missing (scripts/install_deps.sh installs it)"; exit 1; }
tmp=$(mktemp -d)
app_pid=
peer_pid=
capture_pid=
trap 'for p in $peer_pid $app_pid $capture_pid; do kill -9 "$p" 2>/dev/null; done; rm -rf "$tmp"' EXIT
# shellcheck source=tests/integration/someip_common.sh
. "$(dirname "$0")/someip_common.sh"

someip_environment "$shipped" "$tmp"
# Addresses of this run alone, from the SD port locked for it, so that the
# capture holds this run's packets only, whatever else speaks on lo.
app_address=127.29.$((ZUL_COM_SD_PORT / 256)).$((ZUL_COM_SD_PORT % 256))
peer_address=127.30.$((ZUL_COM_SD_PORT / 256)).$((ZUL_COM_SD_PORT % 256))

tshark -i lo -f "host $app_address or host $peer_address" -w "$tmp/capture.pcapng" >"$tmp/tshark.txt" 2>&1 &
capture_pid=$!
# captured FILTER: the number of captured packets FILTER selects, with the SD
# port decoded (dumpcap writes each packet as it comes).
captured() {
  tshark -r "$tmp/capture.pcapng" -d "udp.port==$ZUL_COM_SD_PORT,someip" -Y "$1" 2>/dev/null | wc -l
}
# wait_captured FILTER [COMMAND]: up to 20 s until a packet matches FILTER,
# COMMAND run before each look.
wait_captured() {
  local deadline=$((SECONDS + 20))
  until ${2:-true} && [ "$(captured "$1")" -ge 1 ]; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
# The capture runs once a datagram that the application's address sends to
# itself on the discard port (9, no SOME/IP port) is in the file.
send_probe() {
  python3 -c 'import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((sys.argv[1], 9))
s.sendto(b"probe", (sys.argv[1], 9))' $app_address
}
check "tshark captures" 'wait_captured "udp.port == 9" send_probe'

ZUL_COM_UNICAST=$app_address ZUL_COM_TRACE_LEVEL=5 "$app" -m console -l debug >"$tmp/app.txt" 2>&1 &
app_pid=$!
# The application looks for the vehicle's services before the peer offers
# them, so that a FindService is on the wire whichever process starts faster.
check "the application sends FindService" \
  'wait_captured "ip.src == $app_address && someipsd.entry.type == 0x00"'
start_peer $peer_address "$tmp/peer.txt"
check "the peer gets the sync service's fields" 'wait_for "$tmp/peer.txt" "^{\"field\":\"preferredChargingTimes\","'
check "a data identifier read is answered" \
  'wait_for "$tmp/peer.txt" "^{\"call\":\"identifier\",.*\"method\":\"Read\",\"returnCode\":0,"'
check "estimated times are written" 'wait_for "$tmp/peer.txt" "^{\"call\":\"estimate\",\"method\":\"Set\",\"returnCode\":0,"'
check "the application decodes the peer's time" 'wait_for "$tmp/app.txt" "Event_received.*qel::services::time::Time"'
check "the application reads the coding data set over TCP" 'wait_for "$tmp/app.txt" "Data size = 73diagnosticData"'
# Both withdraw what they offered and subscribed when they stop.
kill -TERM "$peer_pid"
wait "$peer_pid"
peer_pid=
kill -TERM "$app_pid"
wait "$app_pid"
app_pid=
# The capture is stopped once both withdrawals are in the file.
for address in $app_address $peer_address; do
  check "$address withdraws its offers" \
    'wait_captured "ip.src == $address && someipsd.entry.type == 0x01 && someipsd.entry.ttl == 0"'
done
kill -INT "$capture_pid"
wait "$capture_pid"
capture_pid=

# The SD port, and every endpoint port the offers and subscriptions name.
decode=(-d "udp.port==$ZUL_COM_SD_PORT,someip")
for port in $(tshark -r "$tmp/capture.pcapng" "${decode[@]}" -T fields -e someipsd.option.port 2>/dev/null |
  tr ',\t' '\n\n' | sort -un); do
  decode+=(-d "udp.port==$port,someip" -d "tcp.port==$port,someip")
done
tshark -r "$tmp/capture.pcapng" "${decode[@]}" -Y '_ws.malformed || _ws.expert.severity >= error' \
  >"$tmp/bad.txt" 2>/dev/null
check "no packet malformed or with an error note" '[ ! -s "$tmp/bad.txt" ]'
[ -s "$tmp/bad.txt" ] && echo "SD port $ZUL_COM_SD_PORT, ${decode[*]}" && head -n 20 "$tmp/bad.txt"

# Each kind of message, named from the decoded fields of every SOME/IP
# packet (a packet may hold several messages or SD entries).
tshark -r "$tmp/capture.pcapng" "${decode[@]}" -Y someip -T fields -E separator='|' -e tcp.srcport \
  -e someip.messagetype -e someip.serviceid -e someip.returncode -e someipsd.entry.type -e someipsd.entry.ttl \
  2>/dev/null | awk -F'|' '
  {
    over = ($1 != "") ? " over TCP" : ""
    n = split($2, type, ","); split($3, service, ","); split($4, code, ",")
    for (i = 1; i <= n; i++) {
      if (service[i] == "0xffff") continue
      if (type[i] == "0x02") print "notification" over
      if (type[i] == "0x00") print "request" over
      if (type[i] == "0x80" && code[i] == "0x00") print "response" over
    }
    m = split($5, entry, ","); split($6, ttl, ",")
    for (i = 1; i <= m; i++) {
      if (entry[i] == "0x00") print "FindService"
      if (entry[i] == "0x01") print (ttl[i] > 0 ? "OfferService" : "StopOfferService")
      if (entry[i] == "0x06" && ttl[i] > 0) print "SubscribeEventgroup"
      if (entry[i] == "0x07" && ttl[i] > 0) print "SubscribeEventgroupAck"
    }
  }' | sort -u >"$tmp/kinds.txt"
for kind in OfferService StopOfferService FindService SubscribeEventgroup SubscribeEventgroupAck notification \
  request response "notification over TCP" "request over TCP" "response over TCP"; do
  check "$kind decoded" 'grep -qx "$kind" "$tmp/kinds.txt"'
done
[ "$fail" -eq 0 ] && echo "tshark decodes every SOME/IP and SD message of the exchange, none malformed"
exit "$fail"
