#!/usr/bin/python3
"""An SD socket as other SOME/IP stacks of a host bind it: 0.0.0.0 on the SD
port with address reuse, joined to the group on loopback. From ADDRESS it
offers one service instance by multicast every 200 ms (TTL 1 s, a UDP
endpoint on ADDRESS), for 150 s at most.

  shared_sd_socket.py SD_PORT ADDRESS SERVICE_ID INSTANCE_ID MAJOR PEER SECONDS

Standard output: "bound" once the socket is bound (or "cannot bind: ..."
and status 1), then one line "offer SECONDS" (since the start) for each
SD message with an offer that comes from PEER's address, "subscribe" for
each one with a subscription (acknowledged from ADDRESS, as a stack that is
there does), and "done" SECONDS after PEER's first offer.
"""
import socket
import struct
import sys
import time

GROUP = "224.244.224.245"
OFFER, SUBSCRIBE, SUBSCRIBE_ACK = 0x01, 0x06, 0x07
IP_PKTINFO = 8  # Linux; the socket module does not name it


def offer_message(session, service, instance, major, address):
    entry = struct.pack(">BBBBHHBBHI", OFFER, 0, 0, 0x10, service, instance, major, 0, 1, 0)  # TTL 1 s
    option = struct.pack(">HBB4sBBH", 9, 0x04, 0, socket.inet_aton(address), 0, 0x11, 40000)
    sd = struct.pack(">B3xI", 0xC0, len(entry)) + entry + struct.pack(">I", len(option)) + option
    return struct.pack(">HHIHHBBBB", 0xFFFF, 0x8100, 8 + len(sd), 0, session, 1, 1, 0x02, 0) + sd


def entries_of(datagram):
    if len(datagram) < 24 or datagram[0:4] != b"\xff\xff\x81\x00":
        return []
    (length,) = struct.unpack(">I", datagram[20:24])
    entries = datagram[24 : 24 + length]
    return [entries[i : i + 16] for i in range(0, len(entries) - 15, 16)]


def ack_message(session, subscriptions):
    """Acknowledges each subscription with its own fields, without options."""
    entries = b"".join(bytes([SUBSCRIBE_ACK, 0, 0, 0]) + entry[4:] for entry in subscriptions)
    sd = struct.pack(">B3xI", 0xC0, len(entries)) + entries + struct.pack(">I", 0)
    return struct.pack(">HHIHHBBBB", 0xFFFF, 0x8100, 8 + len(sd), 0, session, 1, 1, 0x02, 0) + sd


def main():
    sd_port, address, peer = int(sys.argv[1]), sys.argv[2], sys.argv[6]
    service, instance, major = int(sys.argv[3], 0), int(sys.argv[4], 0), int(sys.argv[5])
    seconds = float(sys.argv[7])
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        sock.bind(("0.0.0.0", sd_port))
    except OSError as error:
        print(f"cannot bind: {error}", flush=True)
        return 1
    membership = socket.inet_aton(GROUP) + socket.inet_aton("127.0.0.1")
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, membership)
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(address))
    print("bound", flush=True)
    start = time.monotonic()
    session, unicast_session, next_offer, done = 1, 1, start, None
    # Unicast from ADDRESS, which the socket on 0.0.0.0 would not choose for PEER.
    from_address = [(socket.IPPROTO_IP, IP_PKTINFO, struct.pack("=I4s4s", 0, socket.inet_aton(address), bytes(4)))]
    while time.monotonic() < start + 150:
        if done is not None and time.monotonic() >= done:
            print("done", flush=True)
            done = float("inf")
        now = time.monotonic()
        if now >= next_offer:
            sock.sendto(offer_message(session, service, instance, major, address), (GROUP, sd_port))
            session, next_offer = session + 1, now + 0.2
        sock.settimeout(max(0.001, next_offer - time.monotonic()))
        try:
            datagram, sender = sock.recvfrom(65536)
        except socket.timeout:
            continue
        if sender[0] != peer:
            continue
        entries = entries_of(datagram)
        if any(entry[0] == OFFER for entry in entries):
            print(f"offer {time.monotonic() - start:.3f}", flush=True)
            done = done or time.monotonic() + seconds
        subscriptions = [entry for entry in entries if entry[0] == SUBSCRIBE and entry[9:12] != bytes(3)]
        if subscriptions:
            print("subscribe", flush=True)
            sock.sendmsg([ack_message(unicast_session, subscriptions)], from_address, 0, sender)
            unicast_session += 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
