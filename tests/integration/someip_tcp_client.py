#!/usr/bin/python3
"""TCP clients of a SOME/IP process that a hostile host could be, and what
the process costs meanwhile, read from /proc.

  someip_tcp_client.py port PID ADDRESS
      prints the TCP port PID listens on at the IPv4 ADDRESS
  someip_tcp_client.py hold ADDRESS PORT COUNT PID
      keeps COUNT connections open that send nothing, opening again those
      the server closes (at most 50 a second); prints "open COUNT" once all
      are open; ends when PID ends, on SIGTERM, and after 300 s
  someip_tcp_client.py unread ADDRESS PORT PID
      one connection with small buffers and segments that sends requests
      (16 bytes, to a service nobody offers) and reads nothing, until the
      server closes it, 1,000,000 are sent or 60 s pass. Prints {"sent",
      "closed", "rss_growth_kb"}: PID's resident memory at its highest
      meanwhile, less before
  someip_tcp_client.py request ADDRESS PORT
      one request on a new connection; exit status 0 when its 16-byte error
      reply comes within 5 s
"""
import json
import os
import select
import signal
import socket
import struct
import sys
import time

# Service 0x4999 method 0x0001, client 0x0C0C, session 1, protocol 1,
# interface 1, REQUEST, E_OK: answered with E_UNKNOWN_SERVICE.
REQUEST = struct.pack(">HHIHHBBBB", 0x4999, 0x0001, 8, 0x0C0C, 0x0001, 1, 1, 0x00, 0x00)


def listening_port(pid, address):
    inodes = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[8:-1])
    wanted = "%08X" % struct.unpack("<I", socket.inet_aton(address))[0]
    with open(f"/proc/{pid}/net/tcp") as table:
        next(table)
        for line in table:
            fields = line.split()
            local, state, inode = fields[1], fields[3], fields[9]
            if state == "0A" and inode in inodes and local.split(":")[0] == wanted:
                return int(local.split(":")[1], 16)
    return None


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def hold(address, port, count, pid):
    end = time.monotonic() + 300
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    poller = select.poll()
    connections = {}
    allowance, refilled = float(count), time.monotonic()  # all at once, then 50 a second
    announced = False
    while time.monotonic() < end and alive(pid):
        now = time.monotonic()
        allowance, refilled = min(float(count), allowance + 50 * (now - refilled)), now
        while len(connections) < count and allowance >= 1:
            allowance -= 1
            try:
                connection = socket.create_connection((address, port), timeout=2)
            except OSError:
                break
            connections[connection.fileno()] = connection
            poller.register(connection, select.POLLRDHUP)
        if len(connections) == count and not announced:
            print(f"open {count}", flush=True)
            announced = True
        for fd, _ in poller.poll(100):
            poller.unregister(fd)
            connections.pop(fd).close()


def unread(address, port, pid):
    connection = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    for option in (socket.SO_SNDBUF, socket.SO_RCVBUF):
        connection.setsockopt(socket.SOL_SOCKET, option, 4096)
    # Segments of 536 bytes, as a remote host may ask for. With loopback's
    # 64 KiB ones the server's kernel sizes its send buffer in megabytes,
    # which the 16-byte replies took most of a minute to fill on a busy
    # machine before the server's own bound came into play; and the kernel
    # here, its 4 KiB overrun by the small segments, now and then dropped
    # them with the acknowledgement of the requests, so that neither end
    # sent again within the wait.
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_MAXSEG, 536)
    connection.connect((address, port))
    connection.setblocking(False)
    poller = select.poll()
    poller.register(connection, select.POLLOUT | select.POLLRDHUP)
    before = highest = rss_kb(pid)
    stream = REQUEST * 1024
    sent = 0
    closed = False
    end = time.monotonic() + 60
    while sent < 1_000_000 * len(REQUEST) and not closed and time.monotonic() < end:
        for _, events in poller.poll(100):
            closed = bool(events & (select.POLLRDHUP | select.POLLHUP | select.POLLERR))
            if events & select.POLLOUT and not closed:
                try:
                    sent += connection.send(stream[sent % len(stream):])
                except BlockingIOError:
                    pass
                except OSError:
                    closed = True
        highest = max(highest, rss_kb(pid))
    print(json.dumps({"sent": sent // len(REQUEST), "closed": closed, "rss_growth_kb": highest - before}))


def request(address, port):
    with socket.create_connection((address, port), timeout=5) as connection:
        connection.sendall(REQUEST)
        reply = b""
        while len(reply) < 16:
            part = connection.recv(16 - len(reply))
            if not part:
                break
            reply += part
    return len(reply) == 16 and reply[14] == 0x81 and reply[15] == 0x02


def main(arguments):
    command = arguments[0]
    if command == "port":
        port = listening_port(int(arguments[1]), arguments[2])
        if port is None:
            return 1
        print(port)
    elif command == "hold":
        hold(arguments[1], int(arguments[2]), int(arguments[3]), int(arguments[4]))
    elif command == "unread":
        unread(arguments[1], int(arguments[2]), int(arguments[3]))
    elif command == "request":
        return 0 if request(arguments[1], int(arguments[2])) else 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
