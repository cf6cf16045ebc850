#!/usr/bin/env python3
"""Sends COUNT requests for TARGET one after the other on one kept-alive connection (a new one
when the server closes it) and checks that each is answered 200 with the same body as the
first. For bench/service_load/profile, which counts what a fixed number of requests costs the
service; no load generator stops at an exact count.

  polls.py HOST:PORT TARGET COUNT [--from ADDRESS] [--header 'Name: value' ...]

--from binds the connection to ADDRESS (127.0.0.2, say: a peer other than a trusted balancer on
127.0.0.1). Without --header the request carries Host alone, as wrk sends it.
"""

import argparse
import socket
import sys


def read_answer(sock, pending):
    while b"\r\n\r\n" not in pending:
        chunk = sock.recv(65536)
        if not chunk:
            raise RuntimeError("the connection ended before an answer's header")
        pending += chunk
    head, _, rest = pending.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    status = int(lines[0].split()[1])
    length = 0
    closing = False
    for line in lines[1:]:
        name, _, value = line.partition(b":")
        name = name.strip().lower()
        if name == b"content-length":
            length = int(value.strip())
        elif name == b"connection":
            closing = value.strip().lower() == b"close"
    while len(rest) < length:
        chunk = sock.recv(65536)
        if not chunk:
            raise RuntimeError("the connection ended inside an answer's body")
        rest += chunk
    return status, rest[:length], rest[length:], closing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("address")
    parser.add_argument("target")
    parser.add_argument("count", type=int)
    parser.add_argument("--from", dest="source", default=None)
    parser.add_argument("--header", action="append", default=[])
    args = parser.parse_args()
    host, _, port = args.address.rpartition(":")

    def connect():
        sock = socket.create_connection(
            (host, int(port)), source_address=(args.source, 0) if args.source else None)
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return sock

    sock = connect()
    request = f"GET {args.target} HTTP/1.1\r\nHost: {args.address}\r\n"
    request += "".join(header + "\r\n" for header in args.header) + "\r\n"
    request = request.encode()
    pending = b""
    first = None
    for number in range(args.count):
        sock.sendall(request)
        status, body, pending, closing = read_answer(sock, pending)
        if status != 200 or (first is not None and body != first):
            print(f"polls: answer {number + 1} was {status}: {body[:200]!r}", file=sys.stderr)
            return 1
        first = body if first is None else first
        # nginx ends a client's connection after so many requests (keepalive_requests), as it
        # would anyone's.
        if closing:
            sock.close()
            sock = connect()
            pending = b""
    sock.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
