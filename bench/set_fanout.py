#!/usr/bin/python3
"""Sets of the sync service's estimatedTimesAndInfos that a stranger sends
while many addresses subscribe to it, and what the application sends on
(as root: what leaves it is counted on lo by a packet socket).

  set_fanout.py CONFIG APPLICATION SD_PORT UDP_PORT FIRST_ADDRESS COUNT SETTER

From COUNT addresses, FIRST_ADDRESS and those after it, one SD message each
that subscribes four UDP endpoints of the address (ports 1 to 4, which
nothing serves) to the eventgroup of estimatedTimesAndInfos for ever; then
from SETTER a hundred small Sets (one entry with every member and one the
field does not have, 130 bytes), 20 a second, with six large ones among them
(eight such entries, each with 1,900 bytes of a member the field does not
have: 16 KB). Prints, once nothing has left the application's UDP_PORT for
the subscribers or SETTER for 3 s (at most 120 s after the last Set), one
JSON line: the subscriptions acknowledged and refused, the Sets sent and
their bytes, the Sets answered with a value and refused, the UDP payload
bytes and datagrams that left UDP_PORT for those addresses (events and
answers), their multiple of the Sets' bytes, and the seconds from the first
Set until the last of them left.
"""
import ipaddress
import json
import os
import select
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "integration"))
from sd_attack import SUBSCRIBE, UDP, answers_of, endpoint_option, entry, number, sd_message, send_as  # noqa: E402

ETH_P_IP = 0x0800  # bound to it, a packet socket on lo sees each packet once, as received


def member(data_id, wire_type, value):
    return struct.pack(">H", wire_type << 12 | data_id) + (struct.pack(">I", len(value)) if wire_type == 7 else b"") + value


def record(minute, padding):
    """An entry of estimatedTimesAndInfos with every member, and a member of
    PADDING bytes that the field does not have (data id 100)."""
    members = member(0, 2, struct.pack(">I", 1)) + member(1, 0, b"\x01") + member(2, 0, b"\x01")
    for data_id, value in enumerate((2026, 1, 2, minute // 60 % 24, minute % 60), start=3):
        members += member(data_id, 2, struct.pack(">I", value))
    members += member(8, 0, b"\x01")
    for data_id, value in enumerate((2026, 1, 2, 9, 30, 1), start=9):
        members += member(data_id, 2, struct.pack(">I", value))
    members += member(100, 7, bytes(padding))
    return struct.pack(">I", len(members)) + members


def set_request(service, method, major, session, records):
    payload = struct.pack(">I", len(records)) + records
    return struct.pack(">HHIHHBBBB", service, method, 8 + len(payload), 0x0A77, session, 1, major, 0x00, 0) + payload


class Outgoing:
    """Counts the UDP datagrams and payload bytes that leave SOURCE for the
    addresses WANTED accepts, on lo."""

    def __init__(self, source, wanted):
        self.source, self.wanted = source, wanted
        self.bytes = self.datagrams = 0
        self.last = time.monotonic()
        self.sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.ntohs(ETH_P_IP))
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 26)
        self.sock.bind(("lo", 0))
        self.running = True
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        while self.running:
            if not select.select([self.sock], [], [], 0.1)[0]:
                continue
            packet = self.sock.recv(65600)[14:]
            if len(packet) < 28 or packet[9] != UDP:
                continue
            header = (packet[0] & 0x0F) * 4
            source = (packet[12:16], struct.unpack(">H", packet[header:header + 2])[0])
            if source == self.source and self.wanted(packet[16:20]):
                self.bytes += struct.unpack(">H", packet[header + 4:header + 6])[0] - 8
                self.datagrams += 1
                self.last = time.monotonic()

    def close(self):
        self.running = False
        self.thread.join()
        self.sock.close()


def sync_field(config):
    """The sync service's ids in the deployment CONFIG, with its
    estimatedTimesAndInfos event and Set method."""
    with open(config) as file:
        services = json.load(file)["services"]
    (sync,) = (s for s in services if s["interface"].endswith("::ChargingManagementExtendedSync"))
    (event,) = (e for e in sync["events"] if e["name"] == "estimatedTimesAndInfos")
    (method,) = (m for m in sync["methods"] if m["name"] == "estimatedTimesAndInfos.Set")
    return number(sync["service_id"]), number(sync["instances"][0]["instance_id"]), sync["major_version"], event, method


def subscribe(application, sd_port, first, count, entries, ports, seconds):
    """From each of COUNT addresses from FIRST, one SD message of ENTRIES with an
    endpoint option of its own address for each of PORTS; the answers counted
    until all came or SECONDS passed."""
    answers = {"acknowledged": 0, "refused": 0}
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sd:
        sd.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 22)
        sd.bind(("0.0.0.0", 0))
        for n in range(count):
            address = str(first + n)
            options = b"".join(endpoint_option(address, UDP, port) for port in ports)
            while not send_as(sd, address, sd_message(1, entries, options), (application, sd_port)):
                time.sleep(0.001)
            while select.select([sd], [], [], 0)[0]:
                answers_of(sd.recv(65536), answers)
        deadline = time.monotonic() + seconds
        while answers["acknowledged"] + answers["refused"] < 4 * count and time.monotonic() < deadline:
            if select.select([sd], [], [], 0.5)[0]:
                answers_of(sd.recv(65536), answers)
    return answers


def main():
    config, application, sd_port, udp_port = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    first, count, setter = ipaddress.IPv4Address(sys.argv[5]), int(sys.argv[6]), sys.argv[7]
    service, instance, major, event, method = sync_field(config)
    last = first + count
    counted = Outgoing((socket.inet_aton(application), udp_port),
                       lambda address: first <= ipaddress.IPv4Address(address) < last or
                       address == socket.inet_aton(setter))

    entries = b"".join(entry(SUBSCRIBE, index, service, instance, major, number(event["eventgroup"]))
                       for index in range(4))
    answers = subscribe(application, sd_port, first, count, entries, range(1, 5), 10)
    # The fields' first values go first.
    quiet_since = time.monotonic()
    while time.monotonic() - max(counted.last, quiet_since) < 2 and time.monotonic() - quiet_since < 60:
        time.sleep(0.1)
    first_values = {"first_values": counted.bytes}
    counted.bytes = counted.datagrams = 0

    small = record(0, 0)
    small_padding = max(0, 130 - len(set_request(service, number(method["method_id"]), major, 1, small + small[:0])))
    sets = {"sets": 0, "set_bytes": 0, "answered": 0, "refused_sets": 0}
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as setter_socket:
        setter_socket.bind((setter, 0))
        setter_socket.setblocking(False)
        begun = time.monotonic()
        for n in range(106):
            large = n % 18 == 9  # six among the hundred
            records = b"".join(record(n, 1900) for _ in range(8)) if large else record(n, small_padding)
            request = set_request(service, number(method["method_id"]), major, n + 1, records)
            setter_socket.sendto(request, (application, udp_port))
            sets["sets"] += 1
            sets["set_bytes"] += len(request)
            if not large:
                time.sleep(0.05)
            while select.select([setter_socket], [], [], 0)[0]:
                answer = setter_socket.recv(65536)
                sets["answered" if answer[15] == 0 else "refused_sets"] += 1
        ended = time.monotonic()
        while time.monotonic() - max(counted.last, ended) < 3 and time.monotonic() - ended < 120:
            time.sleep(0.1)
            while select.select([setter_socket], [], [], 0)[0]:
                answer = setter_socket.recv(65536)
                sets["answered" if answer[15] == 0 else "refused_sets"] += 1
    counted.close()
    print(json.dumps({**answers, **first_values, **sets, "sent_on": counted.bytes, "datagrams": counted.datagrams,
                      "times_the_sets": round(counted.bytes / sets["set_bytes"], 2),
                      "seconds": round(counted.last - begun, 1)}), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
