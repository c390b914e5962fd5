#!/usr/bin/env python3
"""A virtual ZPL label printer for tests, on a free port of 127.0.0.1, run in threads of the test's
own process and controlled through the object's methods.

What it models:

- Every connection's bytes go to a receive buffer (`buffer_size` bounds it: the printer reads no
  more from a connection while its buffer is full) and are parsed in order at `parse_rate` bytes a
  second (None: at once), resting 1/`formats_per_second` seconds after each `^XZ` (None: never).
  One parser serves the jobs: a connection's job bytes wait until the connection before it that
  sent a job has ended.
- `^XA` opens a format (a partial format until its `^XZ`), `^PQn` sets its quantity, `^XZ` queues
  it. The printer prints the queued formats one label every `label_seconds`, `^PQ` labels a format
  (one without `^PQ` is one label), counting the labels printed.
- `~HS` and `~HQES` (upper case, as ZPL writes them) are answered when the parser reaches them, on
  the connection that sent them: after every byte before them on that connection, so at once on
  a connection that sends only queries. They are kept apart from the job's bytes. Other `~HQ`
  queries are kept and not answered.
- State a test changes while a job runs (`set` or `state`): paper out, ribbon out, head open and
  paused take jobs into the buffer and print nothing until they clear; `stuck` takes jobs and never
  prints (its label count never moves); `answer` is "normal", "none" (a query is dropped: no
  answer ever), "garbled" (an answer with malformed fields) or "slow" (sent byte by byte over
  `slow_seconds`).

    with ZplPrinter(parse_rate=2000, label_seconds=0.5) as printer:
        ... print to printer.address ...
        printer.wait_for(lambda p: p.printed == 1)
        assert printer.jobs[0].data == label and printer.jobs[0].queries == [b"~HS"]
"""
import collections
import re
import socket
import threading
import time

STX, ETX, CRLF = b"\x02", b"\x03", b"\r\n"
BLANK_RUN, BYTE_RUN = re.compile(rb"[ \t\r\n]+"), re.compile(rb"[^ \t\r\n^~]+")
# ~HQES error bits.
MEDIA_OUT, RIBBON_OUT, HEAD_OPEN = 0x1, 0x2, 0x4

STATES = {
    "ready": {},
    "paper_out": {"paper_out": True},
    "ribbon_out": {"ribbon_out": True},
    "head_open": {"head_open": True},
    "head_open_silent": {"head_open": True, "answer": "none"},
    "paused": {"paused": True},
    "stuck": {"stuck": True},
    "silent": {"answer": "none"},
    "garbled": {"answer": "garbled"},
    "slow": {"answer": "slow"},
}
READY = {"paper_out": False, "ribbon_out": False, "head_open": False, "paused": False, "stuck": False,
         "answer": "normal"}


class Job:
    """One connection: `received` is every byte as it came, `data` the bytes parsed so far less the
    queries, `queries` the queries in the order they were parsed, `answers` what was sent back."""

    def __init__(self, number, sock):
        self.number, self.sock = number, sock
        self.received = bytearray()
        self.data = bytearray()
        self.queries = []
        self.answers = bytearray()
        self.pending = bytearray()  # the receive buffer: received, not yet parsed
        self.is_job = False         # a byte other than a query or a blank was parsed
        self.ended = False          # the peer ended its side
        self.outbox = collections.deque()
        self.sending = False

    @property
    def done(self):
        """The peer has ended the connection and every byte of it is parsed."""
        return self.ended and not self.pending


def host_status(paper_out=False, paused=False, formats=0, buffer_full=False, partial=False, head_up=False,
                ribbon_out=False, labels_remaining=0):
    """A ~HS answer: three strings, as the ZPL programming guide lays them out."""
    s1 = "030,%d,%d,1245,%03d,%d,0,%d,000,0,0,0" % (paper_out, paused, min(formats, 999), buffer_full, partial)
    s2 = "001,0,%d,%d,1,2,6,0,%08d,1,000" % (head_up, ribbon_out, min(labels_remaining, 99999999))
    s3 = "1234,0"
    return b"".join(STX + s.encode() + ETX + CRLF for s in (s1, s2, s3))


def extended_status(errors=0, warnings=0):
    """A ~HQES answer."""
    return (STX + b"\r\n  PRINTER STATUS\r\n   ERRORS:         %d 00000000 %08X\r\n"
            b"   WARNINGS:       %d 00000000 %08X\r\n" % (errors != 0, errors, warnings != 0, warnings)
            + ETX + CRLF)


GARBLED = {
    b"~HS": STX + b"030,0,0,12#5,000,0,0" + ETX + CRLF + STX + b"001,0,0,0,1,2,6,0,0000" + ETX + CRLF,
    b"~HQES": STX + b"\r\nPRINTER STATUS\r\n   ERRORS: 1 0000ZZZZ\r\n" + ETX + CRLF,
}


def parse_host_status(answer):
    """The fields of a ~HS answer that a test looks at, as a dict; ValueError when malformed."""
    frames = [f for f in answer.split(ETX + CRLF) if f]
    if len(frames) != 3 or not all(f.startswith(STX) for f in frames):
        raise ValueError("not three strings: %r" % answer)
    s1, s2, s3 = (f[1:].decode("ascii").split(",") for f in frames)
    if (len(s1), len(s2), len(s3)) != (12, 11, 2) or not all(x.isdigit() for x in s1 + s2 + s3):
        raise ValueError("malformed fields: %r" % answer)
    return {"paper_out": s1[1] == "1", "paused": s1[2] == "1", "formats": int(s1[4]), "buffer_full": s1[5] == "1",
            "partial": s1[7] == "1", "head_up": s2[2] == "1", "ribbon_out": s2[3] == "1",
            "labels_remaining": int(s2[8])}


def parse_extended_status(answer):
    """The error bits of a ~HQES answer; ValueError when malformed."""
    if not (answer.startswith(STX) and answer.endswith(ETX + CRLF)):
        raise ValueError("not one answer: %r" % answer)
    for line in answer[1:-3].decode("ascii").split("\r\n"):
        words = line.split()
        if words and words[0] == "ERRORS:":
            if len(words) != 4:
                raise ValueError("malformed errors: %r" % line)
            return int(words[2], 16) << 32 | int(words[3], 16)
    raise ValueError("no errors line: %r" % answer)


class ZplPrinter:
    def __init__(self, parse_rate=None, formats_per_second=None, label_seconds=0.05, buffer_size=1 << 20,
                 slow_seconds=3.0):
        self.parse_rate, self.formats_per_second = parse_rate, formats_per_second
        self.label_seconds, self.buffer_size, self.slow_seconds = label_seconds, buffer_size, slow_seconds
        self._cond = threading.Condition()
        self._state = dict(READY)
        self._connections = []
        self._active = None          # the connection whose job bytes the parser reads
        self._credit = 0.0           # bytes the parser may read now
        self._resting_until = 0.0    # after a format, at formats_per_second
        self._in_format, self._quantity = False, 1
        self._queue = collections.deque()  # quantities of the formats queued
        self._left = 0               # labels left of the format being printed
        self._label_started = None
        self._printed = 0
        self._stopped = False
        self._threads = []
        self.listener = socket.socket()
        # A small system buffer beside the printer's own: what it does not read stays with the sender.
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.address = "socket://127.0.0.1:%d" % self.port

    # ---- life ----

    def start(self):
        for target in (self._accept, self._engine):
            t = threading.Thread(target=target, daemon=True)
            t.start()
            self._threads.append(t)
        return self

    def close(self):
        with self._cond:
            self._stopped = True
            self._cond.notify_all()
            conns = list(self._connections)
        for c in conns:
            try:
                c.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        for t in self._threads:
            t.join(5)
        self.listener.close()
        for c in conns:
            c.sock.close()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()

    # ---- control ----

    def set(self, **changes):
        """Changes the state: paper_out, ribbon_out, head_open, paused, stuck (booleans), answer
        ("normal", "none", "garbled", "slow")."""
        with self._cond:
            for key, value in changes.items():
                if key not in READY:
                    raise KeyError(key)
                if key == "answer" and value not in ("normal", "none", "garbled", "slow"):
                    raise ValueError(value)
                self._state[key] = value
            self._cond.notify_all()

    def pace(self, **changes):
        """Changes a pace while it runs: parse_rate, formats_per_second, label_seconds."""
        with self._cond:
            for key, value in changes.items():
                if key not in ("parse_rate", "formats_per_second", "label_seconds"):
                    raise KeyError(key)
                setattr(self, key, value)
            self._cond.notify_all()

    def state(self, name):
        """Puts the printer in one of STATES from ready: "paper_out", "head_open_silent", ..."""
        with self._cond:
            self._state = dict(READY, **STATES[name])
            self._cond.notify_all()

    # ---- readings ----

    @property
    def printed(self):
        with self._cond:
            return self._printed

    def status(self):
        """What the printer holds now: formats queued, partial format, labels left of the format
        being printed, labels printed, bytes in the receive buffer."""
        with self._cond:
            return {"formats": len(self._queue), "partial": self._in_format, "labels_remaining": self._left,
                    "printed": self._printed, "buffered": sum(len(c.pending) for c in self._connections)}

    @property
    def connections(self):
        with self._cond:
            return list(self._connections)

    @property
    def jobs(self):
        """The connections that carried a job (a byte other than a query or a blank was parsed)."""
        with self._cond:
            return [c for c in self._connections if c.is_job]

    def queries(self):
        """Every query parsed, on any connection, in the order of the connections."""
        with self._cond:
            return [q for c in self._connections for q in c.queries]

    def wait_for(self, probe, timeout=10):
        """Polls probe(self) until it is true or `timeout` seconds pass; returns its last value."""
        end = time.monotonic() + timeout
        while True:
            value = probe(self)
            if value or time.monotonic() > end:
                return value
            time.sleep(0.02)

    # ---- the network ----

    def _accept(self):
        self.listener.settimeout(0.1)  # a closed listener does not wake a blocked accept()
        while True:
            try:
                sock, _ = self.listener.accept()
            except socket.timeout:
                if self._stopped:
                    return
                continue
            except OSError:
                return
            sock.settimeout(None)
            with self._cond:
                if self._stopped:
                    sock.close()
                    return
                conn = Job(len(self._connections) + 1, sock)
                self._connections.append(conn)
            for target in (self._receive, self._send):
                t = threading.Thread(target=target, args=(conn,), daemon=True)
                t.start()
                self._threads.append(t)

    def _receive(self, conn):
        while True:
            with self._cond:
                while len(conn.pending) >= self.buffer_size and not self._stopped:
                    self._cond.wait(0.1)
                if self._stopped:
                    return
                room = self.buffer_size - len(conn.pending)
            try:
                chunk = conn.sock.recv(min(room, 65536))
            except OSError:
                chunk = b""
            with self._cond:
                if chunk:
                    conn.received += chunk
                    conn.pending += chunk
                else:
                    conn.ended = True
                self._cond.notify_all()
            if not chunk:
                return

    def _send(self, conn):
        """Sends the answers in order; closes the connection once the peer has ended it and every
        query in it is answered."""
        while True:
            with self._cond:
                while not conn.outbox and not (conn.done or self._stopped):
                    self._cond.wait(0.1)
                if self._stopped:
                    return
                if not conn.outbox:
                    break
                answer, slow = conn.outbox.popleft()
            try:
                if slow:
                    pause = self.slow_seconds / max(1, len(answer))
                    for i in range(len(answer)):
                        conn.sock.sendall(answer[i:i + 1])
                        with self._cond:
                            conn.answers += answer[i:i + 1]
                            if self._cond.wait_for(lambda: self._stopped, pause):
                                return
                else:
                    conn.sock.sendall(answer)
                    with self._cond:
                        conn.answers += answer
            except OSError:
                break
        try:
            conn.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.sock.close()

    # ---- the parser and the print engine ----

    def _faulty(self):
        s = self._state
        return s["paper_out"] or s["ribbon_out"] or s["head_open"] or s["paused"]

    def _engine(self):
        last = time.monotonic()
        with self._cond:
            while not self._stopped:
                now = time.monotonic()
                if self.parse_rate is not None:
                    # At most a tenth of a second's bytes saved up (and the longest token): no
                    # burst after a pause.
                    cap = max(16.0, self.parse_rate / 10.0) if self.parse_rate > 0 else 0.0
                    self._credit = min(self._credit + self.parse_rate * (now - last), cap)
                last = now
                self._parse(now)
                self._print(now)
                self._cond.wait(0.005)

    @staticmethod
    def _token(pending, ended):
        """The next token of a connection's buffer: (kind, length, value), or None to wait for more.
        Kinds: query, start (^XA), end (^XZ), quantity (^PQ), blank and bytes (runs of them, which
        may be taken in part)."""
        if not pending:
            return None

        def need(n):
            return len(pending) < n and not ended

        first = pending[:1]
        if first == b"~":
            if need(3):
                return None
            if pending[1:3] == b"HS":
                return ("query", 3, b"~HS")
            if pending[1:3] == b"HQ":
                if need(5):
                    return None
                if len(pending) >= 5:
                    return ("query", 5, bytes(pending[:5]))
            return ("bytes", 1, None)
        if first == b"^":
            if need(3):
                return None
            code = bytes(pending[1:3])
            if code == b"XA":
                return ("start", 3, None)
            if code == b"XZ":
                return ("end", 3, None)
            if code == b"PQ":
                n = 3
                while n < min(len(pending), 11) and pending[n:n + 1].isdigit():
                    n += 1
                if n == len(pending) and n < 11 and not ended:
                    return None
                return ("quantity", n, int(pending[3:n]) if n > 3 else 1)
            return ("bytes", 1, None)
        run = (BLANK_RUN if first in (b" ", b"\t", b"\r", b"\n") else BYTE_RUN).match(pending, 0, 65536)
        return ("blank" if run.re is BLANK_RUN else "bytes", run.end(), None)

    def _parse(self, now):
        if self._active is not None and self._active.done:
            self._active = None
        for conn in self._connections:
            while True:
                if conn is self._active and now < self._resting_until:
                    break
                token = self._token(conn.pending, conn.ended)
                if token is None:
                    break
                kind, length, value = token
                if kind == "query":
                    self._take(conn, length)
                    conn.queries.append(value)
                    self._answer(conn, value)
                    continue
                if kind == "blank" and conn is not self._active:
                    self._take(conn, length, data=True)
                    continue
                if self._active is None:
                    self._active = conn
                if conn is not self._active:
                    break
                if self.parse_rate is not None:
                    if kind in ("blank", "bytes"):
                        length = min(length, int(self._credit))
                    if length == 0 or self._credit < length:
                        break
                    self._credit -= length
                self._take(conn, length, data=True)
                if kind != "blank":
                    conn.is_job = True
                if kind == "start":
                    self._in_format, self._quantity = True, 1
                elif kind == "quantity" and self._in_format:
                    self._quantity = max(1, min(value, 99999999))
                elif kind == "end" and self._in_format:
                    self._queue.append(self._quantity)
                    self._in_format = False
                    if self.formats_per_second:
                        self._resting_until = now + 1.0 / self.formats_per_second
            self._cond.notify_all()

    def _take(self, conn, length, data=False):
        if data:
            conn.data += conn.pending[:length]
        del conn.pending[:length]

    def _answer(self, conn, query):
        mode = self._state["answer"]
        if mode == "none" or query not in (b"~HS", b"~HQES"):
            return
        if mode == "garbled":
            answer = GARBLED[query]
        elif query == b"~HS":
            s = self._state
            answer = host_status(paper_out=s["paper_out"], paused=s["paused"], formats=len(self._queue),
                                 buffer_full=any(len(c.pending) >= self.buffer_size for c in self._connections),
                                 partial=self._in_format, head_up=s["head_open"], ribbon_out=s["ribbon_out"],
                                 labels_remaining=self._left)
        else:
            s = self._state
            errors = (MEDIA_OUT if s["paper_out"] else 0) | (RIBBON_OUT if s["ribbon_out"] else 0) | \
                     (HEAD_OPEN if s["head_open"] else 0)
            answer = extended_status(errors)
        conn.outbox.append((answer, mode == "slow"))

    def _print(self, now):
        if self._faulty() or self._state["stuck"]:
            self._label_started = None  # a label cut short starts again once the printer can print
            return
        while True:
            if self._left == 0:
                if not self._queue:
                    return
                self._left = self._queue.popleft()
                self._label_started = now
            if self._label_started is None:
                self._label_started = now
            if now - self._label_started < self.label_seconds:
                return
            self._printed += 1
            self._left -= 1
            self._label_started += self.label_seconds
            self._cond.notify_all()
