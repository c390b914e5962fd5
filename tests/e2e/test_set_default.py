"""--set-default with and without --ext: what the settings file holds afterwards, the console line
and the exit code, with the printer Label1 installed and no printer Office2."""
import unittest

import harness


def ini(*lines):
    return "".join(line + "\r\n" for line in lines).encode()


OTHER = ini("; kept by hand", "[Settings]", "AssociatedExtensions=zpl", "", "[Extensions]", "prn=Label1")


class SetDefault(harness.TestCase):
    def setUp(self):
        super().setUp()
        harness.set_printers(["Label1"])

    def run_case(self, args, before, after, line, code):
        box = harness.Sandbox()
        self.addCleanup(box.cleanup)
        if before is not None:
            box.write("vantrelo.ini", before)
        r = box.run(*args)
        self.assertEqual((r.stdout, r.returncode), (line, code))
        try:
            with open(box.ini, "rb") as f:
                written = f.read()
        except FileNotFoundError:
            written = None
        self.assertEqual(written, after)

    def test_each_form_gives_its_file_line_and_exit_code(self):
        cases = [
            (["--set-default=Label1"], None, ini("[Settings]", "DefaultPrinter=Label1"),
             b"Default printer: Label1\r\n", 0),
            (["--set-default", "label1"], None, ini("[Settings]", "DefaultPrinter=label1"),
             b"Default printer: label1\r\n", 0),
            (["--set-default", "  Label1\t "], None, ini("[Settings]", "DefaultPrinter=Label1"),
             b"Default printer: Label1\r\n", 0),
            (["--set-default=Office2"], None, None, harness.PRINTER_MISSING, 2),
            (["--set-default=Office2"], OTHER, OTHER, harness.PRINTER_MISSING, 2),
            (["--set-default="], ini("[Settings]", "DefaultPrinter=Label1", "AssociatedExtensions=zpl"),
             ini("[Settings]", "AssociatedExtensions=zpl"), b"Default printer: \r\n", 0),
            (["--set-default="], None, None, b"Default printer: \r\n", 0),  # nothing to remove, no file made
            (["--set-default=Label1", "--ext=.ZPL"], None, ini("[Extensions]", "zpl=Label1"),
             b"Printer for .zpl files: Label1\r\n", 0),
            (["--set-default=", "--ext=zpl"], ini("[Extensions]", "zpl=Label1", "epl=Label1"),
             ini("[Extensions]", "epl=Label1"), b"Printer for .zpl files: \r\n", 0),
            (["--set-default=", "--ext=zpl"], ini("[Extensions]", "zpl=Label1"), ini("[Extensions]"),
             b"Printer for .zpl files: \r\n", 0),
            (["--set-default=Office2", "--ext=zpl"], OTHER, OTHER, harness.PRINTER_MISSING, 2),
            (["--set-default=Label1", "--ext=*."], None, ini("[Settings]", "DefaultPrinter=Label1"),
             b"Default printer: Label1\r\n", 0),
            (["--SET-DEFAULT=Label1", "--ext", "EPL"], None, ini("[Extensions]", "epl=Label1"),
             b"Printer for .epl files: Label1\r\n", 0),
            # What the user wrote by hand stays.
            (["--set-default=Label1"], OTHER,
             ini("; kept by hand", "[Settings]", "AssociatedExtensions=zpl", "DefaultPrinter=Label1", "",
                 "[Extensions]", "prn=Label1"), b"Default printer: Label1\r\n", 0),
        ]
        for args, before, after, line, code in cases:
            with self.subTest(args=args, before=before):
                self.run_case(args, before, after, line, code)

    def test_keys_that_could_not_be_read_back_are_refused_with_their_reason(self):
        for ext, shown in (("* .zpl", " .zpl"), ("a=b", "a=b"), (";zpl", ";zpl")):
            with self.subTest(ext=ext):
                box = harness.Sandbox()
                self.addCleanup(box.cleanup)
                box.write("vantrelo.ini", OTHER)
                r = box.run("--set-default=Label1", "--ext=" + ext)
                expected = ('Could not write %s. The extension "%s" cannot be stored in it: it could not be read back.'
                            "\r\n" % (harness.win_path(box.ini), shown))
                self.assertEqual((r.stdout, r.returncode), (expected.encode(), 4))
                with open(box.ini, "rb") as f:
                    self.assertEqual(f.read(), OTHER)

    def test_write_protected_settings_end_with_4(self):
        for before in (None, OTHER):
            with self.subTest(before=before):
                box = harness.Sandbox()
                self.addCleanup(box.cleanup)
                if before is not None:
                    box.write("vantrelo.ini", before)
                    harness.write_protect(self, box.ini)
                harness.write_protect(self, box.dir)
                r = box.run("--set-default=Label1")
                expected = ("Could not write %s. Make sure the folder is writable.\r\n" % harness.win_path(box.ini))
                self.assertEqual((r.stdout, r.returncode), (expected.encode(), 4))
                self.assertEqual(box.files(), ["vantrelo.exe"] + (["vantrelo.ini"] if before else []))
                if before:
                    with open(box.ini, "rb") as f:
                        self.assertEqual(f.read(), before)


if __name__ == "__main__":
    unittest.main()
