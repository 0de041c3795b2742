#!/usr/bin/python3
"""Sets of the sync service's estimatedTimesAndInfos beside thousands of
subscriptions, and a subscriber that comes later.

  set_load.py CONFIG APPLICATION SD_PORT UDP_PORT FIRST_ADDRESS COUNT SETTERS_FROM RATE SECONDS [LATER]

From COUNT addresses, FIRST_ADDRESS and those after it, one SD message each
that subscribes four UDP endpoints of the address (ports 40001 to 40004,
which nothing serves) to the eventgroup of estimatedTimesAndInfos for ever;
then Sets of about 700 bytes (eight entries with every member, a value that
changes every time), RATE a second for SECONDS, in turn from the 16
addresses SETTERS_FROM and those after it. With LATER (an address), 2 s
after the first Set that address subscribes one endpoint to the four
eventgroups of the sync service, and the seconds until each of the four
first values came are printed. Prints one JSON line: the subscriptions
acknowledged and refused, the Sets sent, answered with a value, refused,
and not answered within 1 s of the last. With SET_LOAD_PID, the share of a
processor that process took while the Sets went (cpu_percent); with
SET_LOAD_BEGUN, that file is made when they begin.
"""
import ipaddress
import json
import os
import select
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "integration"))
from sd_attack import SUBSCRIBE, UDP, endpoint_option, entry, number, sd_message  # noqa: E402
from set_fanout import record, set_request, subscribe, sync_field  # noqa: E402

SETTERS = 16


class Later:
    """A subscriber at ADDRESS of one endpoint to the four eventgroups: when each first value came."""

    def __init__(self, address, application, sd_port, service, instance, major, events):
        self.events = {number(e["event_id"]): e["name"] for e in events}
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((address, 0))
        self.sd = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sd.bind((address, 0))
        port = self.sock.getsockname()[1]
        groups = sorted({number(e["eventgroup"]) for e in events})
        entries = b"".join(entry(SUBSCRIBE, 0, service, instance, major, group) for group in groups)
        self.began = time.monotonic()
        self.sd.sendto(sd_message(1, entries, endpoint_option(address, UDP, port)), (application, sd_port))
        self.service = service
        self.came = {}

    def read(self):
        while select.select([self.sock], [], [], 0)[0]:
            message = self.sock.recv(65536)
            if len(message) >= 16:
                service, event = struct.unpack(">HH", message[:4])
                if service == self.service and event in self.events and event not in self.came:
                    self.came[event] = round(time.monotonic() - self.began, 3)

    def result(self):
        return {self.events[event]: self.came.get(event) for event in sorted(self.events)}


def cpu_seconds(pid):
    """The processor time of process PID so far (0 without one)."""
    if not pid:
        return 0.0
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    config, application, sd_port, udp_port = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    first, count = ipaddress.IPv4Address(sys.argv[5]), int(sys.argv[6])
    setters_from, rate, seconds = ipaddress.IPv4Address(sys.argv[7]), float(sys.argv[8]), float(sys.argv[9])
    later_address = sys.argv[10] if len(sys.argv) > 10 else None
    service, instance, major, event, method = sync_field(config)
    entries = b"".join(entry(SUBSCRIBE, index, service, instance, major, number(event["eventgroup"]))
                       for index in range(4))
    result = subscribe(application, sd_port, first, count, entries, range(40001, 40005), 20)

    setters = []
    for n in range(SETTERS):
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 22)
        sock.bind((str(setters_from + n), 0))
        sock.setblocking(False)
        setters.append(sock)
    sets = {"sets": 0, "answered": 0, "refused_sets": 0}

    def drain():
        for ready in select.select(setters, [], [], 0)[0]:
            try:
                while True:
                    answer = ready.recv(65536)
                    sets["answered" if len(answer) >= 16 and answer[15] == 0 else "refused_sets"] += 1
            except BlockingIOError:
                pass

    later = None
    pid = os.environ.get("SET_LOAD_PID")
    cpu_begun = cpu_seconds(pid)
    begun = time.monotonic()
    if os.environ.get("SET_LOAD_BEGUN"):
        open(os.environ["SET_LOAD_BEGUN"], "w").close()
    tick = 0.01
    while time.monotonic() - begun < seconds:
        due = min(int((time.monotonic() - begun) * rate) + 1, int(seconds * rate))
        while sets["sets"] < due:
            n = sets["sets"]
            # Eight entries with every member, the start minute the count of the Set: a new value every time.
            records = b"".join(record(n + k, 0) for k in range(8))
            request = set_request(service, number(method["method_id"]), major, n % 0xFFFF + 1, records)
            try:
                setters[n % SETTERS].sendto(request, (application, udp_port))
            except BlockingIOError:
                pass
            sets["sets"] += 1
        drain()
        if later_address and later is None and time.monotonic() - begun >= 2:
            later = Later(later_address, application, sd_port, service, instance, major, sync["events"])
        if later:
            later.read()
        time.sleep(tick)
    ended = time.monotonic()
    if pid:
        sets["cpu_percent"] = round(100 * (cpu_seconds(pid) - cpu_begun) / (ended - begun))
    while time.monotonic() - ended < 1:
        drain()
        if later:
            later.read()
        time.sleep(tick)
    sets["set_bytes"] = len(set_request(service, 0, major, 1, b"".join(record(k, 0) for k in range(8))))
    sets["unanswered"] = sets["sets"] - sets["answered"] - sets["refused_sets"]
    if later:
        result["later_first_values_s"] = later.result()
    print(json.dumps({**result, **sets}), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
