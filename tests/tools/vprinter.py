#!/usr/bin/env python3
"""Virtual label printer: loopback TCP listeners that keep every job byte for byte.

One connection is one job. A job's bytes are written to `<slot>/job-NNNNNN.part` while they
arrive and renamed to `job-NNNNNN.bin` when the sender closes its side, so a reader never sees
a half-received job. A connection that closes without sending a byte (a probe) is no job; it
is only counted in `<slot>/probes.log`.

    vprinter.py --root DIR --slots N [--ready FILE]

opens N listeners on free ports of 127.0.0.1, one folder per listener (`DIR/<port>/`), and
writes `{"pid": ..., "slots": [{"port": P, "dir": D}, ...]}` to FILE (default DIR/ready.json)
once all of them listen. It runs until SIGTERM/SIGINT.
"""
import argparse
import json
import os
import selectors
import signal
import socket
import sys


class Slot:
    def __init__(self, root):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.sock.setblocking(False)
        self.port = self.sock.getsockname()[1]
        self.dir = os.path.join(root, str(self.port))
        os.makedirs(self.dir, exist_ok=True)

    def next_job_path(self):
        # Numbers continue after the jobs already in the folder (a folder may be cleared by the harness).
        taken = [int(n[4:10]) for n in os.listdir(self.dir)
                 if n.startswith("job-") and n[4:10].isdigit()]
        return os.path.join(self.dir, "job-%06d" % (max(taken, default=0) + 1))


class Job:
    def __init__(self, slot, conn):
        self.slot, self.conn = slot, conn
        self.base = None
        self.out = None
        self.size = 0

    def feed(self, data):
        if self.out is None:
            self.base = self.slot.next_job_path()
            self.out = open(self.base + ".part", "wb")
        self.out.write(data)
        self.size += len(data)

    def finish(self):
        if self.out is not None:
            self.out.close()
            os.rename(self.base + ".part", self.base + ".bin")
        else:
            with open(os.path.join(self.slot.dir, "probes.log"), "a") as log:
                log.write("empty connection\n")
        self.conn.close()


def serve(root, count, ready_file):
    os.makedirs(root, exist_ok=True)
    sel = selectors.DefaultSelector()
    slots = [Slot(root) for _ in range(count)]
    for slot in slots:
        sel.register(slot.sock, selectors.EVENT_READ, slot)

    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    signal.signal(signal.SIGINT, lambda *_: stop.append(1))

    info = {"pid": os.getpid(), "slots": [{"port": s.port, "dir": s.dir} for s in slots]}
    tmp = ready_file + ".tmp"
    with open(tmp, "w") as f:
        json.dump(info, f)
    os.rename(tmp, ready_file)

    while not stop:
        for key, _ in sel.select(timeout=0.5):
            obj = key.data
            if isinstance(obj, Slot):
                try:
                    conn, _ = obj.sock.accept()
                except BlockingIOError:
                    continue
                conn.setblocking(False)
                sel.register(conn, selectors.EVENT_READ, Job(obj, conn))
            else:
                try:
                    data = obj.conn.recv(65536)
                except BlockingIOError:
                    continue
                except OSError:
                    data = b""
                if data:
                    obj.feed(data)
                else:
                    sel.unregister(obj.conn)
                    obj.finish()
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", required=True)
    ap.add_argument("--slots", type=int, default=4)
    ap.add_argument("--ready")
    a = ap.parse_args()
    return serve(a.root, a.slots, a.ready or os.path.join(a.root, "ready.json"))


if __name__ == "__main__":
    sys.exit(main())
