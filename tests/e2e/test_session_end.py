"""A print from the command line meets the end of the Windows session. Windows tells a program of
it only through a top-level window: once the print has run for a moment, vantrelo.exe has a hidden
one, captioned with what it does. A program without a visible window may not hold up the end of
the session (Windows ends it about 5 s after it asked, whatever it answers), so WM_QUERYENDSESSION
is answered with yes, and WM_ENDSESSION stops the print at its next piece, within that time. The
messages are sent as Windows sends them. A hot folder is stopped the same way; a file that went
to the printer in part is in Failed\\ with its reason."""
import os
import unittest

import harness

WM_QUERYENDSESSION = 0x0011
WM_ENDSESSION = 0x0016
ENDSESSION_LOGOFF = 0x80000000
SIZE = 64 << 20  # far more than the socket buffers hold


class CommandLinePrint(harness.TestCase):
    def start_print(self):
        self.printer = harness.SlowPrinter(self, rate=0)
        self.box.write("big.prn", b"\x5a" * SIZE)
        self.app = self.box.start("-f", "big.prn", "-p", self.printer.address)
        self.addCleanup(self.app.kill)
        return harness.driver("wait", cls="VantreloStopWatch", exe=self.box.win_exe, hidden=True, timeout=10000)[0]

    def test_the_session_may_end_and_its_end_stops_the_print_in_time(self):
        watch = self.start_print()
        self.assertEqual(watch["caption"], "Printing big.prn to %s" % self.printer.address)
        self.assertFalse(watch["visible"])
        answer = harness.driver("send", hwnd=watch["hwnd"], hidden=True, msg=WM_QUERYENDSESSION, lparam=ENDSESSION_LOGOFF)
        self.assertEqual(answer[0]["result"], 1, "a hidden window asked Windows to wait")
        self.assertIsNone(self.app.proc.poll(), "the print ended on the question alone")
        # The answer comes once the print has stopped, within the few seconds Windows gives.
        harness.driver("send", hwnd=watch["hwnd"], hidden=True, msg=WM_ENDSESSION, wparam=1, lparam=ENDSESSION_LOGOFF,
                       timeout=4500)
        self.assertEqual(self.app.wait(10), 3)
        self.assertEqual(self.app.stdout(), b"Could not print. Error: The print was cancelled.\r\n")
        self.assertLess(len(self.printer.received), SIZE)

    def test_a_label_makes_no_window(self):
        harness.set_printers(["Zebra"])
        self.box.write("label.zpl", b"^XA^XZ\r\n")
        watch = harness.Watch(cls="VantreloStopWatch", exe=self.box.win_exe, hidden=True)
        r = self.box.run("-f", "label.zpl", "-p", "Zebra", display=True)
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assertIsNone(watch.stop(), "a label print made a window")


class HotFolder(harness.TestCase):
    """A hot folder has no visible window either: the session may end, and its end stops the
    watcher within the few seconds Windows gives, also in the middle of a file."""

    def test_the_session_may_end_and_its_end_stops_the_watcher_in_time(self):
        folder = self.box.path("hot")
        os.mkdir(folder)
        printer = harness.SlowPrinter(self, rate=20000)
        watcher = harness.Watcher(self.box, folder, "-p", printer.address, display=True)
        self.addCleanup(self.box.run, "--unwatch=" + harness.win_path(folder))
        watcher.wait_for("Watching ")
        watch = harness.driver("wait", cls="VantreloStopWatch", exe=self.box.win_exe, hidden=True, timeout=10000)[0]
        self.assertEqual(watch["caption"], "Watching " + harness.win_path(folder))
        answer = harness.driver("send", hwnd=watch["hwnd"], hidden=True, msg=WM_QUERYENDSESSION, lparam=ENDSESSION_LOGOFF)
        self.assertEqual(answer[0]["result"], 1, "the session was asked to wait for an idle watcher")

        data = b"\x5a" * 600000  # thirty seconds at that rate
        os.rename(self.box.write("slow.prn", data), os.path.join(folder, "slow.prn"))
        self.assertTrue(printer.connected.wait(10))
        # Part of the file is at the printer: the connection alone is not yet a print begun (a file
        # stopped before its first byte goes back into the folder).
        self.assertTrue(harness.poll(lambda: len(printer.received) > 0), "nothing reached the printer")
        answer = harness.driver("send", hwnd=watch["hwnd"], hidden=True, msg=WM_QUERYENDSESSION, lparam=ENDSESSION_LOGOFF)
        self.assertEqual(answer[0]["result"], 1, "a hidden window asked Windows to wait")
        # The watcher stops within the few seconds Windows gives: the print stops at its next piece, and
        # the file, part of which went to the printer, is in Failed\ with its reason.
        harness.driver("send", hwnd=watch["hwnd"], hidden=True, msg=WM_ENDSESSION, wparam=1,
                       lparam=ENDSESSION_LOGOFF, timeout=4500)
        self.assertEqual(watcher.wait(10), 0)
        self.assertLess(len(printer.received), len(data))
        note = ("Could not print slow.prn to %s: the print was stopped at the end of the Windows session; it may have "
                "printed in part. Put it back into the folder to print it again." % printer.address)
        self.assertEqual(os.listdir(os.path.join(folder, "Printing")), [])
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "Failed"))), ["slow.prn", "slow.prn.txt"])
        with open(os.path.join(folder, "Failed", "slow.prn.txt"), "rb") as f:
            self.assertEqual(f.read(), note.encode() + b"\r\n")
        self.assertEqual(watcher.lines()[-2:], [note, "Stopped watching %s." % harness.win_path(folder)])


if __name__ == "__main__":
    unittest.main()
