#!/usr/bin/python3
"""A SOME/IP peer that none of our code builds: scapy makes every message.

Offers ChargingManagementCore and Time with the ids of the deployment
configuration, acknowledges the application's subscriptions and sends the
notifications it is told to, each payload in the documented TLV encoding.

  scapy_peer.py CONFIG ADDRESS SD_PORT APPLICATION_ADDRESS

Standard input, one command a line: "time SECONDS" (a times entry of type 1
with that unixTime), "plug STATE" (a chargingPlugs entry with that
plugConnectionState), "quit". Standard output, one line each: "subscribed
SERVICE EVENTGROUP" for every new subscription acknowledged, "sent FIELD"
for every notification sent, "no subscriber FIELD" when there is none yet.
"""
import json
import logging
import select
import socket
import struct
import sys
import time

logging.getLogger("scapy").setLevel(logging.ERROR)
from scapy.contrib.automotive.someip import (  # noqa: E402
    SD,
    SDEntry_EventGroup,
    SDEntry_Service,
    SDOption_IP4_EndPoint,
    SOMEIP,
)
from scapy.packet import Raw  # noqa: E402

OFFER, SUBSCRIBE, SUBSCRIBE_ACK = 0x01, 0x06, 0x07
REBOOT_AND_UNICAST = 0xC0
UDP = 0x11
TTL = 3  # s; offers repeat every second
FIELDS = {
    # field: (interface, event index)
    "chargingPlugs": ("qel::services::chargingmanagementcore::ChargingManagementCore", 0),
    "times": ("qel::services::time::Time", 1),
}


def number(value):
    return int(value, 0) if isinstance(value, str) else value


def tlv_field_value(records):
    """A field value: the array's 4-byte length, then each record with its
    4-byte length; a record is its members as tag and value."""
    body = b"".join(struct.pack(">I", len(record)) + record for record in records)
    return struct.pack(">I", len(body)) + body


def member(wire_type, data_id, value_format, value):
    return struct.pack(">BB", wire_type << 4 | data_id >> 8, data_id & 0xFF) + struct.pack(value_format, value)


def payload(field, value):
    if field == "chargingPlugs":  # plugConnectionState: data id 4, 32-bit
        return tlv_field_value([member(2, 4, ">I", value)])
    # times: type (data id 0, 32-bit) 1 and unixTime (data id 4, 64-bit)
    return tlv_field_value([member(2, 0, ">I", 1) + member(3, 4, ">Q", value)])


def main():
    config_path, address, sd_port, application = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    with open(config_path, encoding="utf-8") as text:
        config = json.load(text)
    services = {}
    for field, (interface, index) in FIELDS.items():
        service = next(s for s in config["services"] if s["interface"] == interface)
        event = next(e for e in service["events"] if e["index"] == index)
        instance = next(i for i in service["instances"] if i["name"] == "1")
        services[field] = {
            "service": number(service["service_id"]),
            "instance": number(instance["instance_id"]),
            "major": service["major_version"],
            "minor": service["minor_version"],
            "event": number(event["event_id"]),
            "eventgroup": number(event["eventgroup"]),
        }

    sd = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sd.bind((address, sd_port))
    events = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    events.bind((address, 0))
    session = {"sd": 0, "events": 0}

    def next_session(kind):
        session[kind] = session[kind] % 0xFFFF + 1
        return session[kind]

    def send_sd(entries, options, to):
        message = SOMEIP(session_id=next_session("sd")) / SD(flags=REBOOT_AND_UNICAST)
        message[SD].set_entryArray(entries)
        message[SD].set_optionArray(options)
        sd.sendto(bytes(message), to)

    def offer():
        entries = [
            SDEntry_Service(type=OFFER, index_1=0, n_opt_1=1, srv_id=s["service"], inst_id=s["instance"],
                            major_ver=s["major"], ttl=TTL, minor_ver=s["minor"])
            for s in services.values()
        ]
        endpoint = SDOption_IP4_EndPoint(addr=address, l4_proto=UDP, port=events.getsockname()[1])
        send_sd(entries, [endpoint], (application, sd_port))

    subscribers = {}  # (service, eventgroup): (address, port)

    def on_sd(data, sender):
        message = SD(data[16:])
        for entry in message.entry_array or []:
            if entry.type != SUBSCRIBE or entry.ttl == 0:
                continue
            option = message.option_array[entry.index_1]
            key = (entry.srv_id, entry.eventgroup_id)
            ack = SDEntry_EventGroup(type=SUBSCRIBE_ACK, srv_id=entry.srv_id, inst_id=entry.inst_id,
                                     major_ver=entry.major_ver, ttl=entry.ttl, eventgroup_id=entry.eventgroup_id)
            send_sd([ack], [], sender)
            if key not in subscribers:
                print("subscribed 0x%04x 0x%04x" % key, flush=True)
            subscribers[key] = (option.addr, option.port)

    def notify(field, value):
        s = services[field]
        to = subscribers.get((s["service"], s["eventgroup"]))
        if to is None:
            print("no subscriber", field, flush=True)
            return
        message = SOMEIP(srv_id=s["service"], sub_id=1, event_id=s["event"] & 0x7FFF, client_id=0,
                         session_id=next_session("events"), iface_ver=s["major"],
                         msg_type=SOMEIP.TYPE_NOTIFICATION) / Raw(payload(field, value))
        events.sendto(bytes(message), to)
        print("sent", field, flush=True)

    next_offer = 0.0
    while True:
        if time.monotonic() >= next_offer:
            offer()
            next_offer = time.monotonic() + 1.0
        ready, _, _ = select.select([sd, sys.stdin], [], [], max(0.0, next_offer - time.monotonic()))
        if sd in ready:
            data, sender = sd.recvfrom(65536)
            on_sd(data, sender)
        if sys.stdin in ready:
            line = sys.stdin.readline()
            words = line.split()
            if not line or words == ["quit"]:
                break
            if len(words) == 2 and words[0] in ("time", "plug"):
                notify("times" if words[0] == "time" else "chargingPlugs", int(words[1]))


if __name__ == "__main__":
    main()
