"""Printing with the real vantrelo.exe under Wine, through the private CUPS server to the virtual
printer: bytes arrive unchanged, the printer is chosen in its order, and every failure is
reported in its channel with its exit code."""
import hashlib
import os
import random
import unittest

import harness
from harness import CAPTION

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE_LABEL = os.path.join(HERE, "data", "sample_label.zpl")

PIECE = 256 * 1024  # the bytes a print reads and hands the spooler at a time (kPrintPieceSize)
PENDING_TAIL = ("\r\n\r\nChoose a printer and click Print. Click \"Set as default\" (or \"Always use this printer "
                "for ...\") so next time the file is printed directly.")


def digest(data):
    return hashlib.sha256(data).hexdigest()


def settings(*lines):
    return "".join(line + "\r\n" for line in lines).encode()


class PrintingTest(harness.TestCase):
    PRINTERS = ["Zebra", "Office", "Label"]

    def setUp(self):
        super().setUp()
        harness.set_printers(self.PRINTERS, default="Office")

    def wait_for_job(self, name, timeout=15):
        """The first job printer `name` received since the test began."""
        return harness.wait_for_job(name, timeout)

    def assert_no_jobs_but(self, name):
        self.assertEqual(harness.jobs_by_printer(), {name: 1})

    def assert_no_jobs(self):
        self.assertEqual(harness.jobs_by_printer(), {})


class BytesArriveUnchanged(PrintingTest):
    def test_every_byte_value_arrives_unchanged(self):
        data = bytes(range(256)) * 16 + b"\r\n\x00\x1a\x1b%-12345X@PJL\r\n" + bytes(range(255, -1, -1))
        self.box.write("all.prn", data)
        r = self.box.run("-f", "all.prn", "-p", "Zebra")
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assertEqual(digest(self.wait_for_job("Zebra")), digest(data))
        self.assert_no_jobs_but("Zebra")

    def test_files_around_one_piece_arrive_unchanged(self):
        rng = random.Random(14)
        for size in (PIECE - 1, PIECE, PIECE + 1, 3 * PIECE):
            with self.subTest(size=size):
                harness.clear_jobs()
                data = rng.randbytes(size)
                self.box.write("spool.prn", data)
                r = self.box.run("-f", "spool.prn", "-p", "Zebra")
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                job = self.wait_for_job("Zebra")
                self.assertEqual((len(job), digest(job)), (size, digest(data)))
                self.assert_no_jobs_but("Zebra")

    def test_a_large_prn_arrives_unchanged(self):
        data = random.Random(20261216).randbytes(100 << 20)  # 400 pieces
        self.box.write("spool.prn", data)
        r = self.box.run("-f", "spool.prn", timeout=120)  # the Windows default printer
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        job = self.wait_for_job("Office", timeout=60)
        self.assertEqual((len(job), digest(job)), (len(data), digest(data)))

    def test_sample_label_and_a_unicode_file_name(self):
        with open(SAMPLE_LABEL, "rb") as f:
            label = f.read()
        name = "\u00e9tiquette \u6771\u4eac.zpl"
        self.box.write(name, label)
        r = self.box.run("-f", name, "-p", "label")  # printer names in any letter case
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assertEqual(self.wait_for_job("Label"), label)


class SelectionOrder(PrintingTest):
    INI = settings("[Settings]", "DefaultPrinter=Zebra", "", "[Extensions]", "zpl=Label")

    def print_and_find(self, *args):
        """Runs a print; returns the one printer that received the one new job."""
        before = harness.jobs_by_printer()
        r = self.box.run(*args)
        self.assertEqual((r.returncode, r.stdout), (0, b""), args)
        after = harness.jobs_by_printer()
        got = {n: count - before.get(n, 0) for n, count in after.items()}
        printed = {n: count for n, count in got.items() if count}
        self.assertEqual(len(printed), 1, "new jobs per printer: %s" % got)
        self.assertEqual(list(printed.values()), [1], "new jobs per printer: %s" % got)
        return next(iter(printed))

    def test_each_step_decides_alone_in_its_order(self):
        self.box.write("vantrelo.ini", self.INI)
        for name in ("a.zpl", "a.epl", "b.ZPL"):
            self.box.write(name, b"^XA^FD" + name.encode() + b"^FS^XZ")
        self.assertEqual(self.print_and_find("-f", "a.zpl", "-p", " office "), "Office")  # -p, trimmed
        self.assertEqual(self.print_and_find("-f", "b.ZPL"), "Label")  # [Extensions]
        self.assertEqual(self.print_and_find("-f", "a.epl"), "Zebra")  # DefaultPrinter
        self.assertEqual(self.print_and_find("b.ZPL"), "Label")  # the bare form follows the same order
        os.remove(self.box.ini)
        self.assertEqual(self.print_and_find("-f", "a.epl"), "Office")  # the Windows default
        harness.set_windows_default(None)
        first = harness.windows_printers()[0][0]
        self.assertEqual(self.print_and_find("-f", "a.epl"), first)  # else the first listed printer

    def test_a_stored_printer_that_is_gone_ends_the_search(self):
        self.box.write("vantrelo.ini", settings("[Settings]", "DefaultPrinter=Zebra", "", "[Extensions]",
                                                "zpl=Gone"))
        self.box.write("a.zpl", b"^XA^XZ")
        r = self.box.run("-f", "a.zpl")
        self.assertEqual((r.returncode, r.stdout), (2, harness.PRINTER_MISSING))
        self.assert_no_jobs()


class ConsoleFormFailures(PrintingTest):
    def test_each_failure_has_its_line_and_exit_code(self):
        self.box.write("label.zpl", b"^XA^XZ")
        self.box.write("empty.zpl", b"")
        os.mkdir(self.box.path("folder.zpl"))
        cases = [
            (["-f", "missing.zpl"], 1, harness.FILE_MISSING),
            (["-f"], 1, harness.FILE_MISSING),
            (["-f", "-p", "Zebra"], 1, harness.FILE_MISSING),
            (["-f", "folder.zpl"], 1, harness.FILE_MISSING),
            (["-f", "label.zpl", "-p", "Nowhere"], 2, harness.PRINTER_MISSING),
            (["-f", "empty.zpl"], 3, b"Could not print. Error: The file is empty.\r\n"),
            (["missing.zpl", "-f", "label.zpl", "-p", "Nowhere"], 2, harness.PRINTER_MISSING),  # -f before a bare file
        ]
        for args, code, line in cases:
            with self.subTest(args=args):
                r = self.box.run(*args)
                self.assertEqual((r.returncode, r.stdout), (code, line))
        self.assert_no_jobs()

    def test_no_printer_installed(self):
        harness.set_printers([])
        self.box.write("label.zpl", b"^XA^XZ")
        r = self.box.run("-f", "label.zpl")
        self.assertEqual((r.returncode, r.stdout), (2, harness.PRINTER_MISSING))


class BareFileForm(PrintingTest):
    def error_box(self, app, code):
        box = harness.driver("messagebox", exe=self.box.win_exe, press="OK", timeout=15000)[0]
        self.assertEqual(app.wait(15), code)
        self.assertEqual(app.stdout(), b"")
        return box["caption"], box["text"]

    def test_missing_file_shows_an_error_box(self):
        os.mkdir(self.box.path("folder.zpl"))
        for arg in ("missing.zpl", "", "folder.zpl"):
            with self.subTest(arg=arg):
                app = self.box.start(arg)
                self.assertEqual(self.error_box(app, 1), (CAPTION, 'The file "%s" does not exist.' % arg))

    def test_print_failure_shows_an_error_box_naming_file_and_printer(self):
        path = harness.win_path(self.box.write("empty.zpl", b""))
        app = self.box.start(path, "-p", "zebra")
        self.assertEqual(self.error_box(app, 3),
                         (CAPTION, 'Could not print "empty.zpl" to "zebra".\r\n\r\nError: The file is empty.'))
        self.assert_no_jobs()

    def test_printed_file_shows_nothing(self):
        with open(SAMPLE_LABEL, "rb") as f:
            label = f.read()
        self.box.write("label.zpl", label)
        watch = harness.Watch(exe=self.box.win_exe)
        try:
            app = self.box.start("label.zpl")
            code = app.wait(30)
        finally:
            seen = watch.stop()
        self.assertEqual(code, 0)
        self.assertIsNone(seen, "a window appeared for a printed file")
        self.assertEqual(self.wait_for_job("Office"), label)

    def window_with_message(self, args):
        """Starts a bare-file print that must open the window; returns the text of the message the
        window shows (failing when it shows none), and checks the window closes with 0."""
        app = self.box.start(*args)
        win = self.box.window()
        self.assertEqual(win["caption"], CAPTION)
        shown = harness.driver("messagebox", check=False, exe=self.box.win_exe, press="OK", timeout=5000)[0]
        harness.driver("close", hwnd=win["hwnd"])
        self.assertEqual(app.wait(15), 0)
        self.assertEqual(app.stdout(), b"")
        self.assertIn("text", shown, "the window opened without the message that explains why")
        return shown["text"]

    def test_printer_not_installed_opens_the_window_with_the_file_and_a_message(self):
        self.box.write("label.zpl", b"^XA^XZ")
        self.box.write("vantrelo.ini", settings("[Extensions]", "zpl=Gone"))
        cases = [
            (["label.zpl"], 'The printer "Gone" was not found.'),
            (["label.zpl", "-p", "  Nowhere "], 'The printer "Nowhere" was not found.'),
        ]
        for args, first in cases:
            with self.subTest(args=args):
                self.assertEqual(self.window_with_message(args), first + PENDING_TAIL)
        self.assert_no_jobs()

    def test_no_printer_at_all_opens_the_window_with_its_message(self):
        harness.set_printers([])
        self.box.write("label.zpl", b"^XA^XZ")
        self.assertEqual(self.window_with_message(["label.zpl"]),
                         "No printer is configured for this file and Windows has no default printer." + PENDING_TAIL)


if __name__ == "__main__":
    unittest.main()
