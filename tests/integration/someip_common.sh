# shellcheck shell=bash
# Sourced by the SOME/IP process tests: a configuration of their own, an SD
# port no other test uses, and a bounded wait for log lines.
# shellcheck source=tests/integration/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# someip_config SHIPPED OUT: the shipped configuration with ports the system
# picks and quick SD timings (offers every 200 ms, TTL 1 s).
someip_config() {
  jq '.udp_port = 0 | .tcp_port = 0
      | .service_discovery += {"ttl_s": 1, "cyclic_offer_delay_ms": 200, "initial_delay_max_ms": 20}
      | (.services[].instances[] | select(has("port")) | .port) = 0' "$1" >"$2"
}

# wait_for FILE PATTERN [COUNT]: up to 20 s for COUNT (1) lines matching PATTERN.
wait_for() {
  for _ in $(seq 1 400); do
    [ "$(grep -c -- "$2" "$1")" -ge "${3:-1}" ] && return 0
    sleep 0.05
  done
  return 1
}

# start_peer ADDRESS OUT: the vehicle peer ("$peer") on ADDRESS, output in
# OUT; it offers the time 1700000000 and the built-in coding data set
# (DiagnosticDataDistribution goes over TCP), reads a data identifier, writes
# estimated times and then waits for SIGTERM or SIGKILL. Sets peer_pid.
start_peer() {
  printf '%s\n' "time 1700000000" "composition 0000" "coding" "identifier 1170 read" "estimate targetReachable=1" \
    "wait 3600000" >"$tmp/peer_script.txt"
  ZUL_COM_UNICAST="$1" "$peer" -w 30 "$tmp/peer_script.txt" >"$2" 2>&1 &
  peer_pid=$!
}

# someip_environment SHIPPED FOLDER: the settings of the application and the
# peer, with their configuration, storage and state socket in FOLDER; the SD
# port is in ZUL_COM_SD_PORT.
someip_environment() {
  someip_config "$1" "$2/someip.json"
  export ZUL_COM_CONFIG="$2/someip.json"
  take_sd_port || exit 1
  export ZUL_COM_SD_PORT="$sd_port"
  export ZUL_KVS_ROOT="$2/kvs"
  export ZUL_STM_SOCKET="$2/state_request.sock"
  export NARO_LISTEN='[::1]:0'
}
