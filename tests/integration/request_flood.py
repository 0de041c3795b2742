#!/usr/bin/python3
"""A request flood from one loopback address, not spoofed.

  request_flood.py CONFIG APPLICATION PORT ADDRESS SECONDS
      From ADDRESS, one Read of the data identifier 1170 per datagram to
      APPLICATION:PORT (UDP) as fast as it goes, until SIGTERM or for at most
      SECONDS. Prints {"flooding": true} once it has begun and
      {"sent": N, "seconds": S} at its end. The answers are never read.
"""
import json
import signal
import socket
import struct
import sys
import time

READ = 0x0002
REQUEST = 0x00


def number(value):
    return int(value, 0) if isinstance(value, str) else value


def read_request(services):
    service = next(s for s in services if "::d_1170::" in s["interface"])
    meta_information = struct.pack(">I", 0)  # an empty map
    return struct.pack(">HHIHHBBBB", number(service["service_id"]), READ, 8 + len(meta_information), 0x0C01, 1, 1,
                       service["major_version"], REQUEST, 0) + meta_information


def main():
    config, application, port, address, seconds = sys.argv[1:6]
    with open(config) as file:
        request = read_request(json.load(file)["services"])
    stopped = []
    signal.signal(signal.SIGTERM, lambda *_: stopped.append(True))
    sent, begun = 0, time.monotonic()
    end = begun + float(seconds)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as flood:
        flood.bind((address, 0))
        flood.connect((application, int(port)))
        print(json.dumps({"flooding": True}), flush=True)
        while not stopped and time.monotonic() < end:
            for _ in range(1000):
                try:
                    flood.send(request)
                except OSError:  # ECONNREFUSED after an ICMP error: the next one goes again
                    pass
            sent += 1000
    print(json.dumps({"sent": sent, "seconds": round(time.monotonic() - begun, 1)}), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
