#!/usr/bin/env python3
"""The virtual ZPL printer checked with a plain socket client, natively (no Wine): answers in order
with the job's bytes before them, its paces, the states a test sets while a job runs, and the
job's bytes kept apart from the queries."""
import os
import socket
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zpl_printer  # noqa: E402
from zpl_printer import ZplPrinter, parse_extended_status, parse_host_status  # noqa: E402

LABEL = b"^XA^FO50,50^A0N,40^FDHello^FS^XZ"


def padded_label(size, quantity=1):
    """A label of `size` bytes, `quantity` copies."""
    head, tail = b"^XA^FO10,10^FD", b"^FS^PQ%d^XZ" % quantity
    return head + b"x" * (size - len(head) - len(tail)) + tail


class Client:
    """One connection to the printer; every wait is bounded."""

    def __init__(self, printer, timeout=10):
        self.sock = socket.create_connection(("127.0.0.1", printer.port), timeout=timeout)
        self.timeout = timeout
        self.buffer = b""

    def send(self, data):
        self.sock.sendall(data)
        return self

    def frames(self, count, timeout=None):
        """The next `count` answer frames (each <STX>...<ETX><CR><LF>) as bytes."""
        end = time.monotonic() + (timeout or self.timeout)
        while self.buffer.count(b"\x03\r\n") < count:
            left = end - time.monotonic()
            if left <= 0:
                raise socket.timeout("%d frames wanted, have %r" % (count, self.buffer))
            self.sock.settimeout(left)
            chunk = self.sock.recv(4096)
            if not chunk:
                raise EOFError("closed with %r" % self.buffer)
            self.buffer += chunk
        cut = 0
        for _ in range(count):
            cut = self.buffer.index(b"\x03\r\n", cut) + 3
        answer, self.buffer = self.buffer[:cut], self.buffer[cut:]
        return answer

    def host_status(self):
        return parse_host_status(self.frames(3))

    def end(self):
        """Ends our side and reads to the printer's close; returns what came."""
        self.sock.shutdown(socket.SHUT_WR)
        self.sock.settimeout(self.timeout)
        data = self.buffer
        while True:
            chunk = self.sock.recv(4096)
            if not chunk:
                break
            data += chunk
        self.sock.close()
        return data


class ZplPrinterTest(unittest.TestCase):
    def printer(self, **options):
        p = ZplPrinter(**options).start()
        self.addCleanup(p.close)
        return p

    def client(self, printer):
        c = Client(printer)
        self.addCleanup(c.sock.close)
        return c

    def test_a_query_is_answered_after_the_bytes_before_it_on_its_connection(self):
        p = self.printer(parse_rate=0, label_seconds=60)  # reads nothing until the pace changes
        job = self.client(p).send(LABEL + b"~HS")
        other = self.client(p)
        p.wait_for(lambda p: p.connections and len(p.connections[0].received) == len(LABEL) + 3)
        # Another connection is answered at once, before the job is read.
        self.assertEqual(other.send(b"~HS").host_status()["formats"], 0)
        with self.assertRaises(socket.timeout):
            job.frames(1, timeout=0.3)
        p.pace(parse_rate=None)
        s = job.host_status()
        self.assertEqual(s["formats"] + s["labels_remaining"], 1, "the job is held: queued or printing")
        # A second job waits for the first connection to end.
        second = self.client(p).send(LABEL + b"~HS")
        p.wait_for(lambda p: len(p.connections) == 3 and len(p.connections[2].received) == len(LABEL) + 3)
        s = other.send(b"~HS").host_status()
        self.assertEqual((s["formats"], s["labels_remaining"]), (0, 1))
        job.end()
        s = second.host_status()
        self.assertEqual((s["formats"], s["labels_remaining"]), (1, 1), "one queued, one printing")

    def test_the_parser_and_the_print_engine_keep_their_paces(self):
        p = self.printer(parse_rate=2000, label_seconds=0.2)
        start = time.monotonic()
        job = self.client(p).send(padded_label(3000, quantity=4) + b"~HS")
        seen = set()
        p.wait_for(lambda p: seen.add(p.status()["partial"]) or p.status()["formats"] + p.status()["labels_remaining"])
        answer = job.host_status()
        self.assertIn(True, seen, "a partial format while it was read")
        self.assertGreaterEqual(time.monotonic() - start, 1.35, "3000 bytes at 2000 a second, less 200 at once")
        self.assertGreaterEqual(answer["formats"] + answer["labels_remaining"], 1, "the job is held")
        remaining = set()
        p.wait_for(lambda p: remaining.add(p.status()["labels_remaining"]) or p.printed == 4)
        self.assertEqual(p.printed, 4, "^PQ4: four labels")
        self.assertGreaterEqual(time.monotonic() - start, 1.35 + 0.75, "and four labels at 0.2 s")
        self.assertTrue({1, 2, 3} & remaining, remaining)

        q = self.printer(formats_per_second=5, label_seconds=60)
        start = time.monotonic()
        self.client(q).send(LABEL * 3 + b"~HS").host_status()
        self.assertGreaterEqual(time.monotonic() - start, 0.55, "a rest of 0.2 s after each format")

    def test_a_printer_that_cannot_print_takes_jobs_and_prints_once_it_is_put_right(self):
        for state, field, bits in [("paper_out", "paper_out", 0x1), ("ribbon_out", "ribbon_out", 0x2),
                                   ("head_open", "head_up", 0x4), ("paused", "paused", 0), ("stuck", None, 0)]:
            with self.subTest(state):
                p = self.printer(label_seconds=0.01)
                p.state(state)
                job = self.client(p).send(LABEL + b"~HS~HQES")
                s = job.host_status()
                self.assertEqual(parse_extended_status(job.frames(1)), bits)
                if field:
                    self.assertTrue(s[field])
                self.assertEqual(s["formats"] + s["labels_remaining"], 1, "the job is taken")
                self.assertEqual(p.wait_for(lambda p: p.printed, timeout=0.3), 0, "nothing printed")
                p.state("ready")
                self.assertEqual(p.wait_for(lambda p: p.printed), 1)
                s = job.send(b"~HS").host_status()
                self.assertEqual((s[field] if field else False, s["formats"], s["labels_remaining"]), (False, 0, 0))

    def test_a_printer_changed_while_a_label_prints_stops_and_prints_it_again_once_ready(self):
        p = self.printer(label_seconds=0.8)
        job = self.client(p).send(padded_label(100, quantity=2))
        p.wait_for(lambda p: p.status()["labels_remaining"] == 2)
        p.set(paper_out=True)
        s = job.send(b"~HS").host_status()
        self.assertEqual((s["paper_out"], s["labels_remaining"]), (True, 2))
        self.assertEqual(p.wait_for(lambda p: p.printed, timeout=1.0), 0, "nothing printed while paper is out")
        cleared = time.monotonic()
        p.set(paper_out=False)
        p.wait_for(lambda p: p.printed)
        self.assertGreaterEqual(time.monotonic() - cleared, 0.7, "the label cut short prints again whole")
        self.assertEqual(p.wait_for(lambda p: p.printed == 2), True)

    def test_answers_that_do_not_come_that_are_garbled_or_slow(self):
        p = self.printer(slow_seconds=1.0)
        p.state("head_open_silent")
        silent = self.client(p).send(b"~HS")
        with self.assertRaises(socket.timeout):
            silent.frames(1, timeout=0.5)
        self.assertEqual(p.queries(), [b"~HS"], "taken, not answered")
        p.state("ready")
        self.assertFalse(silent.send(b"~HS").host_status()["head_up"], "the next query is answered")

        p.state("garbled")
        garbled = self.client(p).send(b"~HS~HQES").end()
        self.assertTrue(garbled)
        with self.assertRaises(ValueError):
            parse_host_status(garbled)

        p.state("slow")
        slow = self.client(p)
        start = time.monotonic()
        slow.send(b"~HS")
        pieces = 0
        while slow.buffer.count(b"\x03\r\n") < 3:
            slow.sock.settimeout(5)
            slow.buffer += slow.sock.recv(4096)
            pieces += 1
        self.assertGreaterEqual(time.monotonic() - start, 0.5)
        self.assertGreater(pieces, 10, "byte by byte")
        self.assertFalse(slow.host_status()["paper_out"])

    def test_the_job_bytes_are_kept_apart_from_the_queries(self):
        p = self.printer()
        epl = b"N\r\nq812\r\nA50,0,0,1,1,1,N,\"Price ~HE\"\r\nP1\r\n"
        self.client(p).send(epl).end()
        zpl = self.client(p).send(b"\r\n" + LABEL + b"~HS")
        zpl.host_status()
        zpl.send(b"~HQES").end()
        self.client(p).send(b"~HS").end()
        p.wait_for(lambda p: len(p.connections) == 3 and all(c.done for c in p.connections))
        first, second = p.jobs
        self.assertEqual((bytes(first.received), bytes(first.data), first.queries), (epl, epl, []))
        self.assertEqual(bytes(second.received), b"\r\n" + LABEL + b"~HS~HQES")
        self.assertEqual((bytes(second.data), second.queries), (b"\r\n" + LABEL, [b"~HS", b"~HQES"]))
        self.assertEqual(len(p.connections), 3, "the third, with a query alone, carries no job")
        self.assertEqual(p.queries(), [b"~HS", b"~HQES", b"~HS"])
        self.assertEqual(p.wait_for(lambda p: p.printed), 1, "the EPL job printed nothing")

    def test_the_receive_buffer_is_bounded(self):
        p = self.printer(parse_rate=0, buffer_size=4096)
        job = self.client(p)
        job.sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 65536)
        job.sock.setblocking(False)
        sent = 0
        data = padded_label(4 << 20)
        end = time.monotonic() + 10
        while time.monotonic() < end:  # until the printer stops taking bytes
            try:
                sent += job.sock.send(data[sent:sent + 65536])
            except BlockingIOError:
                if p.status()["buffered"] == 4096:
                    break
                time.sleep(0.01)
        self.assertLess(sent, len(data))
        self.assertEqual(p.status()["buffered"], 4096)
        self.assertTrue(self.client(p).send(b"~HS").host_status()["buffer_full"])
        p.pace(parse_rate=None)
        job.sock.setblocking(True)
        job.send(data[sent:])
        self.assertTrue(p.wait_for(lambda p: p.status()["formats"] + p.printed == 1))
        self.assertEqual(bytes(p.jobs[0].received), data)


if __name__ == "__main__":
    unittest.main(verbosity=1)
