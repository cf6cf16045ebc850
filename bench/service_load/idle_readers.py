#!/usr/bin/env python3
"""Memory of korvana-service while 300 clients ask for a large hall and never read the answer.

Usage: idle_readers.py SERVICE SEED. Seeds a database with 1000 tasks (a hall answer of some
350 KiB), starts the service, opens 300 connections with small receive buffers that each send
one ListTasks request and then read nothing, and prints the service's resident memory before
and after. Every connection waiting to write the same cached answer should cost next to nothing.
"""
import re
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

CLIENTS = 300


def resident_mib(pid):
    with open("/proc/%d/status" % pid) as status:
        return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1)) / 1024


def main():
    service, seed = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([seed, folder + "/load.db", "1000"], stdout=subprocess.DEVNULL, check=True)
        process = subprocess.Popen(
            [service, "--api", "127.0.0.1:0", "--update", "127.0.0.1:0", folder + "/load.db"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            host, port = re.search(r"api=(\S+):(\d+)", process.stdout.readline()).groups()
            with urllib.request.urlopen("http://%s:%s/tasks?price=" % (host, port)) as answer:
                size = len(answer.read())
            before = resident_mib(process.pid)
            clients = []
            for _ in range(CLIENTS):
                client = socket.socket()
                client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                client.connect((host, int(port)))
                client.sendall(b"GET /tasks?price= HTTP/1.1\r\nHost: t\r\n\r\n")
                clients.append(client)
            time.sleep(3)
            print("%d clients that never read a %d KiB hall: service %.1f MiB before, %.1f MiB with them"
                  % (CLIENTS, size // 1024, before, resident_mib(process.pid)))
            for client in clients:
                client.close()
        finally:
            process.terminate()
            process.wait()


if __name__ == "__main__":
    main()
