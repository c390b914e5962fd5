"""Start-up of the real vantrelo.exe: the version line and the window fallback. (The executable
as a file is checked in test_image.)"""
import unittest

import harness
from harness import CAPTION

VERSION_LINE = b"Corvanti Vantrelo Utility 1.1.0.0\r\n"


class VersionCommand(harness.TestCase):
    def test_version_line_is_exact_and_first_in_order(self):
        # -v wins wherever it stands and whatever else is given; the bare file is not printed.
        harness.set_printers(["Zebra"])
        self.box.write("label.zpl", b"^XA^FDlabel^FS^XZ")
        for args in (["-v"], ["--version"], ["label.zpl", "-v"], ["-h", "-v"], ["--set-default=Zebra", "-v"]):
            with self.subTest(args=args):
                r = self.box.run(*args)
                self.assertEqual((r.returncode, r.stdout), (0, VERSION_LINE))
        # Nothing printed, nothing written beside the program.
        self.assertEqual(harness.jobs_by_printer(), {})
        self.assertEqual(self.box.files(), ["label.zpl", "vantrelo.exe"])

    def test_version_shows_no_window(self):
        # Watch for any visible window of this copy while -v runs on the display.
        watch = harness.Watch(exe=self.box.win_exe)
        try:
            r = self.box.run("-v", display=True)
        finally:
            seen = watch.stop()
        self.assertEqual((r.returncode, r.stdout), (0, VERSION_LINE))
        self.assertIsNone(seen, "a window appeared for -v")

    def test_version_without_any_console_ends_quietly(self):
        # Started as from a shortcut: no standard output and no console to attach to.
        r = self.box.run("-v", no_stdout=True)
        self.assertEqual(r.returncode, 0)


class WindowFallback(harness.TestCase):
    def test_unrecognised_arguments_open_the_window_and_closing_ends_with_0(self):
        for args in (["-x"], ["--foo"], ["-V"], ["-p", "Office"], ["-"], ["--ext=zpl"]):
            with self.subTest(args=args):
                app = self.box.start(*args)
                win = self.box.window()
                self.assertEqual(win["caption"], CAPTION)
                self.assertTrue(win["visible"])
                # Opened without any message.
                box = harness.driver("watch", cls="#32770", exe=self.box.win_exe, duration=700)[-1]
                self.assertFalse(box["seen"], box)
                harness.driver("close", hwnd=win["hwnd"])
                self.assertEqual(app.wait(15), 0)
                self.assertEqual(app.stdout(), b"")

    def test_no_arguments_opens_the_window(self):
        app = self.box.start()
        win = self.box.window()
        self.assertEqual((win["caption"], win["enabled"]), (CAPTION, True))
        harness.driver("close", hwnd=win["hwnd"])
        self.assertEqual(app.wait(15), 0)
        self.assertEqual(self.box.files(), ["vantrelo.exe"])



if __name__ == "__main__":
    unittest.main()
