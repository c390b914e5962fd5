"""-h: the usage text, line by line, as the console receives it."""
import os
import time
import unittest

import harness
from harness import CAPTION

# The usage lines between the copyright and the settings file's line: the unit test's fixture.
with open(os.path.join(harness.REPO, "tests", "unit", "data", "usage.txt"), encoding="utf-8", newline="") as f:
    USAGE = f.read().split("\r\n")[:-1]


class HelpText(harness.TestCase):
    def expected(self, default_printer, printers):
        lines = [CAPTION + " 1.1.0.0", "Copyright (C) 2024-%d Corvanti" % time.localtime().tm_year] + USAGE
        lines += ["Settings file: " + harness.win_path(self.box.ini), ""]
        if default_printer:
            lines += ["Vantrelo default printer: " + default_printer, ""]
        if printers:
            lines += ["Printers:", "========="] + printers
        return lines

    def assert_help(self, args, expected):
        r = self.box.run(*args)
        self.assertEqual(r.returncode, 0)
        text = r.stdout.decode("utf-8")
        # The text's own last line break, then the one the console line adds.
        self.assertTrue(text.endswith("\r\n\r\n"), repr(text[-40:]))
        self.assertEqual(text[:-2].split("\r\n")[:-1], expected)

    def test_printers_installed_and_none_with_and_without_a_default_printer_setting(self):
        cases = [
            (["Zebra", "Office", "Label"], "Office", None, None),
            (["Zebra", "Office", "Label"], "Office", "[Settings]\r\nDefaultPrinter=Gone Printer\r\n", "Gone Printer"),
            ([], "", "[Settings]\r\nDefaultPrinter=Zebra\r\n", "Zebra"),
            ([], "", None, None),
            (["Zebra"], "", "[Settings]\r\nDefaultPrinter=   \r\n", None),  # blank counts as not set
        ]
        for printers, default, ini, shown in cases:
            with self.subTest(printers=printers, ini=ini):
                harness.set_printers(printers, default=default)
                order = harness.windows_printers()[0]
                listed = ([default] if default else []) + [p for p in order if p != default]
                if ini is None:
                    try:
                        os.remove(self.box.ini)
                    except FileNotFoundError:
                        pass
                else:
                    self.box.write("vantrelo.ini", ini.encode())
                self.assert_help(["-h"], self.expected(shown, listed))

    def test_other_spellings_and_a_write_protected_folder(self):
        harness.set_printers(["Zebra"])
        self.box.write("vantrelo.ini", b"[Settings]\r\nDefaultPrinter=Zebra\r\n")
        harness.write_protect(self, self.box.dir)
        for args in (["--help"], ["-help"], ["--h"], ["label.zpl", "-h"]):
            with self.subTest(args=args):
                self.assert_help(args, self.expected("Zebra", ["Zebra"]))
        self.assertEqual(self.box.files(), ["vantrelo.exe", "vantrelo.ini"])


if __name__ == "__main__":
    unittest.main()
