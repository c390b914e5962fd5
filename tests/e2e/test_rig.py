"""The rig itself: the printers a Windows program sees, and jobs that reach the virtual printer
unchanged. Every printing test relies on these."""
import os
import socket
import time
import unittest

import harness


class Printers(harness.TestCase):
    def test_printer_set_ups_as_windows_programs_see_them(self):
        cases = [
            ([], "", [], None),
            (["Zebra"], "", ["Zebra"], "Zebra"),
            (["Alpha", "Beta", "Gamma"], "Beta", ["Alpha", "Beta", "Gamma"], "Beta"),
            (["Alpha", "Beta", "Gamma"], None, ["Alpha", "Beta", "Gamma"], None),
            (["Alpha", "Gamma"], "Gamma", ["Alpha", "Gamma"], "Gamma"),
        ]
        for names, default, listed, seen_default in cases:
            with self.subTest(names=names, default=default):
                harness.set_printers(names, default=default)
                # A second, independent process sees the same: the set-up lasts.
                self.assertEqual(harness.windows_printers(), (listed, seen_default))

    def test_adding_and_removing_keeps_the_default(self):
        harness.set_printers(["Alpha", "Beta"], default=None)
        harness.add_printer("Gamma")
        self.assertEqual(harness.windows_printers(), (["Alpha", "Beta", "Gamma"], None))
        harness.set_windows_default("Gamma")
        harness.remove_printer("Alpha")
        self.assertEqual(harness.windows_printers(), (["Beta", "Gamma"], "Gamma"))


class Jobs(harness.TestCase):
    def print_raw(self, printer, data):
        path = self.box.write("job.bin", data)
        r = harness.run(harness.tool("spoolprobe.exe"), ["print", printer, harness.win_path(path)])
        self.assertEqual(r.returncode, 0, r)

    def test_raw_jobs_arrive_byte_for_byte_one_file_each(self):
        harness.set_printers(["Left", "Right"])
        # Every byte value; a PostScript-looking start must not make CUPS filter it.
        first = b"%!PS-Adobe-3.0\r\n" + bytes(range(256)) * 64 + b"\x00\r\n\x1a"
        second = b"^XA^FO50,50^FDsecond^FS^XZ\r\n"
        self.print_raw("Left", first)
        self.print_raw("Left", second)
        self.assertEqual(harness.wait_for_jobs("Left", 2), [first, second])
        self.assertEqual(harness.jobs_for("Right"), [])

    def test_virtual_printer_counts_connections_with_data_only(self):
        harness.set_printers(["Probe"])
        port = harness.queues()["Probe"]
        probes = os.path.join(harness._slot_dir(port), "probes.log")
        socket.create_connection(("127.0.0.1", port), timeout=5).close()  # a probe, no job
        # The printer has seen the probe's end once it logs it; only then the job.
        self.assertTrue(harness.poll(lambda: os.path.exists(probes)), "the probe was not logged")
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            for i in range(100):
                s.sendall(b"%03d;" % i)
        jobs = harness.wait_for_jobs("Probe", 1)
        self.assertEqual(jobs, ["".join("%03d;" % i for i in range(100)).encode()])


class Driver(unittest.TestCase):
    def test_waits_are_bounded_and_failures_reported(self):
        harness.state()
        start = time.monotonic()
        with self.assertRaises(harness.DriverError) as e:
            harness.driver("wait", caption="No such window", timeout=300)
        self.assertLess(time.monotonic() - start, 10)
        self.assertEqual(e.exception.returncode, 1)
        self.assertEqual(e.exception.lines, [{"error": "window not found"}])


if __name__ == "__main__":
    unittest.main()
