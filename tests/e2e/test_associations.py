"""File associations of the real vantrelo.exe against Wine's registry: --register, --unregister,
and a double-clicked label file printed through the open command that --register wrote."""
import os
import unittest

import harness

from harness import (CLASS, CLASSES, FILE_CLASS, REGISTERED, REMOVED, default_value, delete_keys, set_default,
                     set_value, subkeys, tree)

# Every key these tests may touch; each is saved before the module's tests and put back after them.
TOUCHED = [CLASS] + [CLASSES + "\\." + e for e in ("zpl", "epl", "dpl", "ipl", "prn", "txt")]

NOTHING_REMOVED = b"There were no file associations to remove.\r\n"
FAILED = b"Could not create the file association.\r\n"


def split_command_line(line):
    """Words of a command line as the started program splits it: blanks outside double quotes
    separate, a double quote switches quoting and is dropped."""
    words, word, quoted, in_word = [], [], False, False
    for c in line:
        if c == '"':
            quoted, in_word = not quoted, True
        elif c in " \t" and not quoted:
            if in_word:
                words.append("".join(word))
            word, in_word = [], False
        else:
            word.append(c)
            in_word = True
    if in_word:
        words.append("".join(word))
    return words


_keys = harness.KeysKept(TOUCHED)
setUpModule, tearDownModule = _keys.save, _keys.restore


class AssociationTestCase(harness.TestCase):
    """Each test starts with none of the touched keys."""

    def setUp(self):
        super().setUp()
        self.clear()

    def clear(self):
        delete_keys(TOUCHED)

    # ---- expectations ----

    def class_tree(self):
        exe = self.box.win_exe
        return {
            "": {"": "Raw Printer File"},
            "DefaultIcon": {"": '"%s",0' % exe},
            "shell": {},
            r"shell\open": {},
            r"shell\open\command": {"": '"%s" "%%1"' % exe},
        }

    def assert_associated(self, extensions, absent=()):
        self.assertEqual(tree(CLASS), self.class_tree())
        for ext in extensions:
            self.assertEqual(tree(CLASSES + "\\." + ext), {"": {"": FILE_CLASS}}, ext)
        for ext in absent:
            self.assertIsNone(tree(CLASSES + "\\." + ext), ext)

    def ini(self):
        with open(self.box.ini, "rb") as f:
            return f.read()


class Register(AssociationTestCase):
    def test_without_a_usable_list_registers_the_default_list(self):
        for args in (["--register"], ["--register="], ["--register=,; ;"], ["--register", ",;"],
                     ["--register", "-f", "label.zpl"]):
            with self.subTest(args=args):
                self.clear()
                if os.path.exists(self.box.ini):
                    os.remove(self.box.ini)
                r = self.box.run(*args)
                self.assertEqual((r.returncode, r.stdout), (0, REGISTERED + b"zpl,epl,dpl,ipl\r\n"))
                self.assert_associated(["zpl", "epl", "dpl", "ipl"], absent=["prn"])
                self.assertEqual(self.ini(), b"[Settings]\r\nAssociatedExtensions=zpl,epl,dpl,ipl\r\n")

    def test_a_list_attached_or_separate_is_normalised(self):
        for args in (["--register=ZPL;*.prn"], ["--register", "ZPL,prn"], ["--REGISTER=.zpl *.PRN zpl"]):
            with self.subTest(args=args):
                self.clear()
                r = self.box.run(*args)
                self.assertEqual((r.returncode, r.stdout), (0, REGISTERED + b"zpl,prn\r\n"))
                self.assert_associated(["zpl", "prn"], absent=["epl", "dpl", "ipl"])
                self.assertEqual(self.ini(), b"[Settings]\r\nAssociatedExtensions=zpl,prn\r\n")

    def test_a_second_registration_adds_to_the_first_and_remembers_only_its_own_list(self):
        self.box.write("vantrelo.ini", b"; labels\r\n[Settings]\r\nDefaultPrinter=Zebra\r\n")
        self.assertEqual(self.box.run("--register").returncode, 0)
        r = self.box.run("--register=prn")
        self.assertEqual((r.returncode, r.stdout), (0, REGISTERED + b"prn\r\n"))
        self.assert_associated(["zpl", "epl", "dpl", "ipl", "prn"])
        self.assertEqual(self.ini(), b"; labels\r\n[Settings]\r\nDefaultPrinter=Zebra\r\nAssociatedExtensions=prn\r\n")

    def test_an_existing_extension_key_keeps_its_other_content(self):
        set_default(CLASSES + r"\.zpl", "OtherApp.Label")
        set_value(CLASSES + r"\.zpl", "Content Type", "text/plain")
        set_value(CLASSES + r"\.zpl\OpenWithProgids", "OtherApp.Label", "")
        self.assertEqual(self.box.run("--register=zpl").returncode, 0)
        self.assertEqual(tree(CLASSES + r"\.zpl"), {
            "": {"": FILE_CLASS, "Content Type": "text/plain"},
            "OpenWithProgids": {"OtherApp.Label": ""},
        })

    def test_a_write_protected_settings_folder_does_not_stop_registration(self):
        before = b"[Settings]\r\nAssociatedExtensions=prn\r\n"
        self.box.write("vantrelo.ini", before)
        harness.write_protect(self, self.box.ini, self.box.dir)
        r = self.box.run("--register")
        self.assertEqual((r.returncode, r.stdout), (0, REGISTERED + b"zpl,epl,dpl,ipl\r\n"))
        self.assert_associated(["zpl", "epl", "dpl", "ipl"])
        self.assertEqual(self.ini(), before)
        self.assertEqual(self.box.files(), ["vantrelo.exe", "vantrelo.ini"])

    def test_a_key_that_cannot_be_created_fails_with_4(self):
        # A key name longer than the registry allows cannot be created; the keys before it stay.
        r = self.box.run("--register=zpl," + "x" * 300)
        self.assertEqual((r.returncode, r.stdout), (4, FAILED))
        self.assert_associated(["zpl"])
        self.assertFalse(os.path.exists(self.box.ini))


class Unregister(AssociationTestCase):
    def test_with_nothing_registered_reports_nothing_and_removes_leftover_class_keys(self):
        set_default(CLASS + r"\DefaultIcon", '"C:\\Old\\vantrelo.exe",0')
        r = self.box.run("--unregister")
        self.assertEqual((r.returncode, r.stdout), (0, NOTHING_REMOVED))
        self.assertIsNone(tree(CLASS))
        r = self.box.run("--unregister", "zpl")  # a value is ignored
        self.assertEqual((r.returncode, r.stdout), (0, NOTHING_REMOVED))

    def test_after_registration_removes_everything_it_wrote_in_the_registrys_order(self):
        self.assertEqual(self.box.run("--register").returncode, 0)
        order = [n[1:].lower() for n in subkeys(CLASSES)
                 if n.startswith(".") and default_value(CLASSES + "\\" + n) == FILE_CLASS]
        self.assertEqual(sorted(order), ["dpl", "epl", "ipl", "zpl"])
        r = self.box.run("--unregister")
        self.assertEqual((r.returncode, r.stdout), (0, REMOVED + ",".join(order).encode() + b"\r\n"))
        for ext in ("zpl", "epl", "dpl", "ipl"):
            self.assertIsNone(tree(CLASSES + "\\." + ext), ext)
        self.assertIsNone(tree(CLASS))
        # The remembered list stays.
        self.assertEqual(self.ini(), b"[Settings]\r\nAssociatedExtensions=zpl,epl,dpl,ipl\r\n")
        self.assertEqual(self.box.run("--unregister").stdout, NOTHING_REMOVED)

    def test_keeps_foreign_classes_and_other_content(self):
        set_default(CLASSES + r"\.txt", "txtfile")
        self.assertEqual(self.box.run("--register=zpl,epl,prn").returncode, 0)
        set_value(CLASSES + r"\.epl", "Content Type", "application/x-epl")
        set_default(CLASSES + r"\.prn", "Vantrelo.RawFile ")  # trailing blank: another class
        set_default(CLASSES + r"\.ZPL", "VANTRELO.RAWFILE")   # the same key in other letters
        r = self.box.run("--unregister")
        self.assertEqual((r.returncode, r.stdout), (0, REMOVED + b"epl,zpl\r\n"))
        self.assertEqual(tree(CLASSES + r"\.txt"), {"": {"": "txtfile"}})
        self.assertEqual(tree(CLASSES + r"\.epl"), {"": {"Content Type": "application/x-epl"}})
        self.assertEqual(tree(CLASSES + r"\.prn"), {"": {"": "Vantrelo.RawFile "}})
        self.assertIsNone(tree(CLASSES + r"\.zpl"))

    def test_another_verb_keeps_the_class_key_and_its_shell_key(self):
        self.assertEqual(self.box.run("--register=zpl").returncode, 0)
        set_default(CLASS + r"\shell\print\command", 'notepad.exe /p "%1"')
        r = self.box.run("--unregister")
        self.assertEqual((r.returncode, r.stdout), (0, REMOVED + b"zpl\r\n"))
        self.assertIsNone(tree(CLASSES + r"\.zpl"))
        self.assertEqual(tree(CLASS), {
            "": {"": "Raw Printer File"},
            "shell": {},
            r"shell\print": {},
            r"shell\print\command": {"": 'notepad.exe /p "%1"'},
        })


class DoubleClick(AssociationTestCase):
    def test_a_double_clicked_label_file_is_printed_unchanged(self):
        harness.set_printers(["Zebra"])
        self.assertEqual(self.box.run("--register").returncode, 0)

        # What the shell reads: the extension key names the class, the class its open command.
        file_class = default_value(CLASSES + r"\.zpl")
        command = default_value(CLASSES + "\\" + file_class + r"\shell\open\command")
        self.assertEqual(command, '"%s" "%%1"' % self.box.win_exe)

        data = b"^XA^FO50,50^A0N,40,40^FDCaf\xc3\xa9 \xff\x00\x1b^FS\r\n^XZ\n"
        label = self.box.write("\u00c9tiquette d'\u00e9t\u00e9 \u7968 1.zpl", data)
        words = split_command_line(command.replace("%1", harness.win_path(label)))
        self.assertEqual(words, [self.box.win_exe, harness.win_path(label)])

        # Started as the shell starts it: the program named by the command, the file as its argument.
        r = harness.run(words[0], words[1:], timeout=60, cwd=os.path.dirname(label))
        self.assertEqual(r.returncode, 0, r)
        self.assertEqual(harness.wait_for_job("Zebra"), data)


if __name__ == "__main__":
    unittest.main()
