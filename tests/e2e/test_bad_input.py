"""Bad input to the real vantrelo.exe under Wine: settings files that are garbage, empty, huge, a
folder or locked; files to print that are locked, on very long paths or with non-ASCII names;
arguments that are not valid UTF-16; registry values of the wrong type. Each gets one clear
message and its exit code, nothing hangs or crashes, and a settings file keeps its old bytes
after every write that fails."""
import hashlib
import os
import random
import shutil
import time
import unittest

import harness
from harness import CAPTION, spawn
from harness import (CLASS, CLASSES, FILE_CLASS, REGISTERED, REMOVED, delete_keys, reg, restore_keys, save_keys,
                     subkeys, tree)

PRINTERS = ["Label1", "Label2"]  # Label1 is the Windows default

# Registry keys these tests may touch; saved before and put back after the module's tests.
TOUCHED = [CLASS] + [CLASSES + "\\." + e for e in ("zpl", "epl", "dpl", "aaa", "vtbad")]
# Keys with an unpaired surrogate in their name (\\uXXXX as wintool spawn writes it); reg.exe
# cannot export them, so they are deleted after each test.
LONE_KEYS = [CLASSES + "\\." + c + u for c in "yz" for u in (r"\uD800", r"\uFFFD")]


held = harness.held


def reg_spawn(command_line):
    r = spawn(r"C:\windows\system32\reg.exe", "reg " + command_line)
    if r.returncode != 0:
        raise AssertionError("reg %s failed: %r" % (command_line, r))


_saved_dir = None


def setUpModule():
    global _saved_dir
    harness.state()
    _saved_dir = save_keys(TOUCHED)
    harness.set_printers(PRINTERS)


def tearDownModule():
    if _saved_dir is not None:
        restore_keys(TOUCHED, _saved_dir)


class BadInputTest(harness.TestCase):
    def setUp(self):
        super().setUp()
        self.seen = dict.fromkeys(PRINTERS, 0)  # jobs of this test already looked at

    def run_box(self, *args, timeout=30):
        """Runs the program; checks it ended by itself with one line at most and no crash."""
        r = self.box.run(*args, timeout=timeout)
        if "-h" not in args:
            self.assertLessEqual(r.stdout.count(b"\r\n"), 1, r)
        self.assertNotIn("Unhandled", r.stderr, r)
        return r

    def new_jobs(self):
        """The jobs each printer received since this test last looked, once every job under way
        has arrived."""
        harness.wait_until_delivered()
        return {n: harness.jobs_for(n)[self.seen[n]:] for n in PRINTERS if harness.jobs_for(n)[self.seen[n]:]}

    def printed(self, name, count=1):
        jobs = harness.wait_for_jobs(name, self.seen[name] + count)[self.seen[name]:]
        self.seen[name] += len(jobs)
        return jobs

    def could_not_write(self, reason=None):
        reason = reason or b"Make sure the folder is writable."
        return b"Could not write " + harness.win_path(self.box.ini).encode() + b". " + reason + b"\r\n"


NOT_TEXT = b"It is not a text file that could be written back unchanged, so it was left as it is."
HELD = b"Another program holds it; close that program, or wait a moment, and try again."


def garbage(size, seed):
    rnd = random.Random(seed)
    return bytes(rnd.getrandbits(8) for _ in range(size))


class SettingsFile(BadInputTest):
    """Settings files that cannot be written keep their bytes; the commands say so with exit 4."""

    LABEL = b"^XA^FDbad settings^FS^XZ"

    def check_commands(self, same, readable_default=None, delete_ok=False, refusal=None, unreadable=None):
        """Runs every command that reads or writes the settings; `same()` checks the file after
        each. `readable_default` is the DefaultPrinter the file shows when it can be read; with
        `delete_ok`, removing a key succeeds (there is no settings file); `refusal` is the reason
        a write gives when the file is refused rather than unwritable; `unreadable` is why the file
        exists but cannot be read (then a print stops, and -h says why)."""
        self.box.write("label.zpl", self.LABEL)
        r = self.run_box("-h")
        self.assertEqual(r.returncode, 0)
        if readable_default:
            self.assertIn(b"Vantrelo default printer: " + readable_default.encode() + b"\r\n", r.stdout)
        else:
            self.assertNotIn(b"Vantrelo default printer: ", r.stdout)
        problem = b"\r\nThe settings file could not be read: " + (unreadable or "").encode() + b".\r\n\r\n"
        self.assertEqual(problem in r.stdout, bool(unreadable), r.stdout)
        same()
        for args, removed in ((["--set-default=Label1"], None), (["--set-default=Label2", "--ext=zpl"], None),
                              (["--set-default= "], b"Default printer: \r\n"),
                              (["--set-default=", "--ext=zpl"], b"Printer for .zpl files: \r\n")):
            with self.subTest(args=args):
                r = self.run_box(*args)
                if removed and delete_ok:
                    self.assertEqual((r.returncode, r.stdout), (0, removed))
                else:
                    self.assertEqual((r.returncode, r.stdout), (4, self.could_not_write(refusal)))
                same()
        r = self.run_box("--register=vtbad")
        self.assertEqual((r.returncode, r.stdout), (0, REGISTERED + b"vtbad\r\n"))
        same()
        # A print reads the settings too. A file that is no text chooses no printer; one that
        # cannot be read at all stops the print: it may well choose another printer.
        r = self.run_box("-f", "label.zpl")
        if unreadable:
            self.assertEqual((r.returncode, r.stdout),
                             (3, b"Could not read the settings file " + harness.win_path(self.box.ini).encode() + b": " +
                              unreadable.encode() + b". Nothing was printed.\r\n"))
            self.assertEqual(self.new_jobs(), {})
            # A printer given by name needs no settings.
            r = self.run_box("-f", "label.zpl", "-p", "Label2")
            self.assertEqual((r.returncode, r.stdout), (0, b""))
            self.assertEqual(self.printed("Label2"), [self.LABEL])
        else:
            self.assertEqual((r.returncode, r.stdout), (0, b""))
            self.assertEqual(self.printed(readable_default or "Label1"), [self.LABEL])
        same()

    def check_file(self, data):
        self.box.write("vantrelo.ini", data)
        digest = hashlib.sha256(data).digest()
        same = lambda: self.assertEqual(hashlib.sha256(open(self.box.ini, "rb").read()).digest(), digest)  # noqa: E731
        return same

    def test_binary_garbage_is_neither_read_nor_rewritten(self):
        # A settings section inside the garbage is not taken for settings.
        data = garbage(64 * 1024, 1) + b"\r\n[Settings]\r\nDefaultPrinter=Label2\r\n" + garbage(1024, 2)
        self.check_commands(self.check_file(data), refusal=NOT_TEXT)

    def test_utf16_without_its_byte_order_mark_is_not_rewritten(self):
        data = "[Settings]\r\nDefaultPrinter=Label2\r\n".encode("utf-16-le")
        self.check_commands(self.check_file(data), refusal=NOT_TEXT)

    def test_text_with_a_stray_nul_is_read_but_not_rewritten(self):
        data = b"; hand-written\r\n[Settings]\r\nDefaultPrinter=Label2\x00\r\n"
        self.check_commands(self.check_file(data), readable_default="Label2", refusal=NOT_TEXT)

    def test_a_folder_named_vantrelo_ini_is_no_file(self):
        os.mkdir(self.box.ini)
        self.box.write(os.path.join("vantrelo.ini", "keep.txt"), b"inside")

        def same():
            self.assertTrue(os.path.isdir(self.box.ini))
            self.assertEqual(os.listdir(self.box.ini), ["keep.txt"])
            self.assertEqual(open(os.path.join(self.box.ini, "keep.txt"), "rb").read(), b"inside")
        # Removing a key from a settings file that does not exist succeeds.
        self.check_commands(same, delete_ok=True)

    def test_a_file_locked_without_sharing(self):
        data = b"; hand-written\r\n[Settings]\r\nDefaultPrinter=Label2\r\n"
        same = self.check_file(data)
        with held(self.box.ini, "none"):
            self.check_commands(same, refusal=HELD, unreadable="another program holds it")
        same()

    def test_a_file_open_elsewhere_for_reading_only(self):
        data = b"; hand-written\r\n[Settings]\r\nDefaultPrinter=Label2\r\n"
        same = self.check_file(data)
        with held(self.box.ini, "read"):
            self.check_commands(same, readable_default="Label2", refusal=HELD)
        same()

    def test_an_empty_file_is_an_empty_settings_file(self):
        self.box.write("vantrelo.ini", b"")
        r = self.run_box("-h")
        self.assertEqual(r.returncode, 0)
        self.assertNotIn(b"Vantrelo default printer:", r.stdout)
        r = self.run_box("--set-default=Label2")
        self.assertEqual((r.returncode, r.stdout), (0, b"Default printer: Label2\r\n"))
        self.assertEqual(open(self.box.ini, "rb").read(), b"[Settings]\r\nDefaultPrinter=Label2\r\n")

    def test_a_huge_text_file_is_read_and_rewritten_whole(self):
        head = b"[Settings]\r\nDefaultPrinter=Label2\r\n\r\n[Notes]\r\n"
        line = b"; a note kept by hand, one of very many, each on its own line\r\n"
        data = head + line * (50 * 1024 * 1024 // len(line))
        self.box.write("vantrelo.ini", data)
        self.box.write("label.zpl", b"^XA^FDhuge^FS^XZ")
        r = self.run_box("-h", timeout=60)
        self.assertEqual(r.returncode, 0)
        self.assertIn(b"Vantrelo default printer: Label2\r\n", r.stdout)
        r = self.run_box("--set-default=Label1", "--ext=zpl", timeout=60)
        self.assertEqual((r.returncode, r.stdout), (0, b"Printer for .zpl files: Label1\r\n"))
        with open(self.box.ini, "rb") as f:
            self.assertTrue(f.read() == data + b"\r\n[Extensions]\r\nzpl=Label1\r\n", "the huge file changed beyond the new key")
        r = self.run_box("-f", "label.zpl", timeout=60)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(self.printed("Label1"), [b"^XA^FDhuge^FS^XZ"])

    def test_huge_garbage_is_refused_at_once(self):
        same = self.check_file(garbage(1024, 3) * (50 * 1024))  # 50 MB
        start = time.monotonic()
        r = self.run_box("--set-default=Label1", timeout=60)
        self.assertEqual((r.returncode, r.stdout), (4, self.could_not_write(NOT_TEXT)))
        self.assertLess(time.monotonic() - start, 30)
        same()

    def test_beside_an_executable_on_a_long_non_ascii_path(self):
        folder = self.box.dir
        for part in ("\u00c9tiquettes " + "x" * 100, "\u30e9\u30d9\u30eb " + "y" * 100, "z" * 60):
            folder = os.path.join(folder, part)
        os.makedirs(folder)
        exe = os.path.join(folder, "vantrelo.exe")
        shutil.copy(self.box.exe, exe)
        self.assertGreater(len(harness.win_path(exe)), 300)
        r = harness.run(exe, ["--set-default=Label2"], cwd=self.box.dir)
        self.assertEqual((r.returncode, r.stdout), (0, b"Default printer: Label2\r\n"))
        with open(os.path.join(folder, "vantrelo.ini"), "rb") as f:
            self.assertEqual(f.read(), b"[Settings]\r\nDefaultPrinter=Label2\r\n")
        r = harness.run(exe, ["-h"], cwd=self.box.dir)
        self.assertEqual(r.returncode, 0)
        ini = harness.win_path(os.path.join(folder, "vantrelo.ini")).encode()
        self.assertIn(b"Settings file: " + ini + b"\r\n\r\nVantrelo default printer: Label2\r\n", r.stdout)

    def test_the_window_opens_over_garbage_and_leaves_it(self):
        same = self.check_file(garbage(4096, 4))
        app = self.box.start()
        win = self.box.window()
        self.assertEqual(win["caption"], CAPTION)
        harness.driver("close", hwnd=win["hwnd"])
        self.assertEqual(app.wait(15), 0)
        same()


class FileToPrint(BadInputTest):
    DATA = b"^XA^FO20,20^FDbad file^FS^XZ\r\n\x00\xff"

    def test_locked_without_read_sharing_fails_with_the_open_error(self):
        path = self.box.write("locked.zpl", self.DATA)
        with held(path, "write"):
            r = self.run_box("-f", "locked.zpl", "-p", "Label1")
            self.assertEqual(r.returncode, 3, r)
            self.assertTrue(r.stdout.startswith(b'Could not print. Error: Unable to open file "locked.zpl": '), r)
            self.assertTrue(r.stdout.endswith(b"\r\n") and len(r.stdout) > 60, r)

            app = self.box.start("locked.zpl", "-p", "Label1")
            box = harness.driver("messagebox", exe=self.box.win_exe, press="OK", timeout=15000)[0]
            self.assertEqual(app.wait(15), 3)
            self.assertEqual(box["caption"], CAPTION)
            self.assertTrue(box["text"].startswith('Could not print "locked.zpl" to "Label1".\r\n\r\nError: Unable to '
                                                   'open file "locked.zpl": '), box)
        self.assertEqual(self.new_jobs(), {})
        self.assertEqual(open(path, "rb").read(), self.DATA)

    def test_open_elsewhere_with_read_sharing_prints_what_is_there(self):
        path = self.box.write("busy.zpl", self.DATA)
        for share in ("read", "rw"):
            with self.subTest(share=share), held(path, share):
                r = self.run_box("-f", "busy.zpl", "-p", "Label2")
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                self.assertEqual(self.printed("Label2"), [self.DATA])

    def test_a_path_longer_than_260_characters_with_non_ascii_names(self):
        folder = self.box.dir
        for part in ("\u00c9tiquettes d'\u00e9t\u00e9 " + "x" * 90, "\u30e9\u30d9\u30eb " + "y" * 100, "z" * 60):
            folder = os.path.join(folder, part)
        os.makedirs(folder)
        path = os.path.join(folder, "na\u00efve \u30e9\u30d9\u30eb.zpl")
        with open(path, "wb") as f:
            f.write(self.DATA)
        self.assertGreater(len(harness.win_path(path)), 300)
        r = self.run_box("-f", harness.win_path(path), "-p", "Label2")
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assertEqual(self.printed("Label2"), [self.DATA])
        # The bare form, as a double-click passes it.
        r = self.run_box(harness.win_path(path), "-p", "Label1")
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assertEqual(self.printed("Label1"), [self.DATA])
        # Relative to the current folder, still beyond the classic limit.
        rel = os.path.relpath(path, self.box.dir).replace("/", "\\")
        r = self.run_box("-f", rel, "-p", "Label1")
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assertEqual(self.printed("Label1"), [self.DATA])


class InvalidUtf16Arguments(BadInputTest):
    """Arguments holding unpaired surrogates reach the program unchanged (started through
    CreateProcessW by wintool) and name exactly what they say."""

    def tearDown(self):
        for key in LONE_KEYS:
            spawn(r"C:\windows\system32\reg.exe", "reg delete %s /f" % key)
        super().tearDown()

    def spawn_box(self, args):
        r = spawn(self.box.win_exe, '"%s" %s' % (self.box.win_exe, args), cwd=self.box.dir)
        self.assertNotEqual(r.returncode, 124, "the program did not end")
        self.assertNotIn("Unhandled", r.stderr, r)
        return r

    def test_a_file_name_is_not_taken_for_a_similar_one(self):
        # The same name with U+FFFD where the lone surrogate was must not be printed instead.
        self.box.write("a\ufffd.zpl", b"^XA^FDthe wrong file^FS^XZ")
        r = self.spawn_box(r"-f a\uD800.zpl -p Label1")
        self.assertEqual((r.returncode, r.stdout), (1, harness.FILE_MISSING))
        r = self.spawn_box(r"a\uDC00.zpl -p Label1")  # bare form: an error box (none shown without a display)
        self.assertEqual((r.returncode, r.stdout), (1, b""))
        self.assertEqual(self.new_jobs(), {})

    def test_printer_names_and_settings(self):
        r = self.spawn_box(r"--set-default=Label\uDC00")
        self.assertEqual((r.returncode, r.stdout), (2, harness.PRINTER_MISSING))
        r = self.spawn_box(r"-f x.zpl -p Label\uD800")
        self.assertEqual((r.returncode, r.stdout), (1, harness.FILE_MISSING))
        self.box.write("x.zpl", b"^XA^XZ")
        r = self.spawn_box(r"-f x.zpl -p Label\uD800")
        self.assertEqual((r.returncode, r.stdout), (2, harness.PRINTER_MISSING))
        self.assertFalse(os.path.exists(self.box.ini))
        # An extension the settings file cannot hold as text: the write fails, the file stays.
        before = b"[Settings]\r\nDefaultPrinter=Label2\r\n"
        self.box.write("vantrelo.ini", before)
        r = self.spawn_box(r"--set-default=Label1 --ext=z\uD800")
        reason = 'The extension "z\ufffd" cannot be stored in it: it could not be read back.'.encode()
        self.assertEqual((r.returncode, r.stdout), (4, self.could_not_write(reason)))
        self.assertEqual(open(self.box.ini, "rb").read(), before)
        self.assertEqual(self.new_jobs(), {})

    def lone_keys(self):
        return [n for n in subkeys(CLASSES) if len(n) == 3 and n[:2] in (".z", ".y") and n[2] not in "abcdefghijklmnopqrstuvwxyz"]

    def test_association_keys_with_such_names_are_written_and_removed_exactly(self):
        delete_keys(TOUCHED)
        r = self.spawn_box(r"--register=z\uD800")
        self.assertEqual((r.returncode, r.stdout), (0, REGISTERED + b"z\xed\xa0\x80\r\n"))
        self.assertEqual(len(self.lone_keys()), 1)
        # Another program's key of such a name that points to our class is found and removed too.
        reg_spawn(r"add HKCU\Software\Classes\.y\uD800 /ve /d %s /f" % FILE_CLASS)
        self.assertEqual(len(self.lone_keys()), 2)
        r = self.spawn_box("--unregister")
        self.assertEqual((r.returncode, r.stdout), (0, REMOVED + b"y\xed\xa0\x80,z\xed\xa0\x80\r\n"))
        self.assertEqual(self.lone_keys(), [])
        self.assertIsNone(tree(CLASS))


class RegistryValuesOfTheWrongType(BadInputTest):
    def setUp(self):
        super().setUp()
        delete_keys(TOUCHED)

    def set_dword_default(self, key):
        r = reg("add", key, "/ve", "/t", "REG_DWORD", "/d", "7", "/f")
        self.assertEqual(r.returncode, 0, r)

    def test_register_replaces_a_number_on_its_own_keys(self):
        for key in (CLASS, CLASSES + r"\.zpl"):
            with self.subTest(key=key):
                delete_keys(TOUCHED)
                self.set_dword_default(key)
                r = self.run_box("--register=zpl")
                self.assertEqual((r.returncode, r.stdout), (0, REGISTERED + b"zpl\r\n"))
                self.assertEqual(tree(CLASSES + r"\.zpl"), {"": {"": FILE_CLASS}})
                self.assertEqual(tree(CLASS)[""], {"": "Raw Printer File"})

    def test_unregister_passes_over_a_number_and_removes_the_rest(self):
        self.assertEqual(self.run_box("--register=zpl,epl,dpl").returncode, 0)
        # Listed before ours: another program's extension key whose default value is a number.
        self.set_dword_default(CLASSES + r"\.aaa")
        r = self.run_box("--unregister")
        self.assertEqual((r.returncode, r.stdout), (0, REMOVED + b"dpl,epl,zpl\r\n"))
        for ext in ("zpl", "epl", "dpl"):
            self.assertIsNone(tree(CLASSES + "\\." + ext), ext)
        self.assertIsNone(tree(CLASS))
        self.assertEqual(tree(CLASSES + r"\.aaa"), {"": {"": "dword:00000007"}})

    def test_unregister_with_a_number_on_the_class_key(self):
        self.assertEqual(self.run_box("--register=zpl").returncode, 0)
        self.set_dword_default(CLASS)
        r = self.run_box("--unregister")
        self.assertEqual((r.returncode, r.stdout), (0, REMOVED + b"zpl\r\n"))
        self.assertIsNone(tree(CLASS))


if __name__ == "__main__":
    unittest.main()
