"""A person editing vantrelo.ini by hand while vantrelo.exe writes it and prints with it: an editor
that saves by renaming a new file over it, and one that saves in place (empties the file, then
writes it anew), each against three writers for 30 s with prints running. No hand edit is lost to
a write that began after it was saved, and no label goes to a printer that no version of the file
chose.

A write checks just before its swap that the file is still the version it read. Under Wine (as on
FAT and network shares) the file must be let go for the rename, so a save that lands between that
check and the rename is replaced. Such a save lands while the write is running and while its
temporary file stands written beside the settings file, waiting for the rename: the test finds, for
each hand edit it sees lost, the write that lost it, and the edit must have been saved while that
write was running and a temporary file of a write was there."""
import os
import random
import re
import sys
import threading
import time
import unittest

import harness

LABEL = b"^XA^FO20,20^FDeditors^FS^XZ"
# Label1 is the Windows default printer, which no version of the file chooses: every version
# sends zpl files to Label2 or Label3.
PRINTERS = ["Label1", "Label2", "Label3"]
HEAD = (b"; the shop's printers, kept by hand\r\n[Settings]\r\nDefaultPrinter=Label2\r\n\r\n"
        b"[Extensions]\r\nzpl=Label2\r\n\r\n[Notes]\r\n")
# A large hand-written file (3 MB): writing it takes long enough for saves to land between a
# writer's reading and its swap.
NOTES = b"".join(b"; note %06d, kept by hand in a large settings file\r\n" % i for i in range(60000))
DURATION = 30
WRITERS = 3


def edit_mark(n):
    return b"; hand edit %05d\r\n" % n


def edits_in(data):
    """The numbers of the hand edits the file holds (they stand after the notes)."""
    start = data.find(b"; hand edit ")
    return set() if start < 0 else {int(m) for m in re.findall(rb"; hand edit (\d{5})\r\n", data[start:])}


def writes_in(data):
    """The keys that writers stored in the file (they stand before the notes)."""
    return set(re.findall(rb"\r\n(w\d+r\d+)=", data[:data.find(b"[Notes]")]))


class Editor(threading.Thread):
    """Edits the file like a person at a very fast keyboard: reads it, checks that every edit it
    saved before is still there, adds one more line, switches the printer of zpl files, saves.
    Keeps, for each save, its time, the writers' keys it held and whether a write's temporary
    file stood beside the file as the save took effect, and for each edit it finds lost, the keys
    the file held then: the write that lost the edit is among those."""

    def __init__(self, path, save, seed):
        super().__init__(daemon=True)
        self.path, self.save, self.rnd = path, save, random.Random(seed)
        self.stop, self.error = threading.Event(), None
        self.saved = []  # (time the save was done, writers' keys in it, a write's temporary file there), one per edit
        self.lost = {}   # edit -> writers' keys in the file that was found without it

    def run(self):
        try:
            while not self.stop.is_set():
                with open(self.path, "rb") as f:
                    data = f.read()
                self.check(data)
                if b"\r\nzpl=Label2\r\n" in data:
                    data = data.replace(b"\r\nzpl=Label2\r\n", b"\r\nzpl=Label3\r\n", 1)
                else:
                    data = data.replace(b"\r\nzpl=Label3\r\n", b"\r\nzpl=Label2\r\n", 1)
                pending = self.save(self.path, data + edit_mark(len(self.saved) + 1))
                self.saved.append((time.monotonic(), writes_in(data), pending))
                time.sleep(self.rnd.uniform(0.03, 0.2))
            # The writers have ended: one more look finds an edit lost by a write that was running
            # as the last save took effect.
            with open(self.path, "rb") as f:
                self.check(f.read())
        except Exception as e:  # reported by the test
            self.error = e

    def check(self, data):
        found = edits_in(data)
        for n in range(1, len(self.saved) + 1):
            if n not in found and n not in self.lost:
                self.lost[n] = writes_in(data)


def write_pending(folder):
    """Whether a write's temporary file stands in `folder`."""
    return any(re.fullmatch(r"vantrelo\.ini\.[0-9a-f]{16}\.tmp", n) for n in os.listdir(folder))


def save_by_rename(path, data):
    """Saves as editors that keep a backup do; says whether a write was pending as it took effect."""
    saved = os.path.join(os.path.dirname(path), "editor-save.tmp")
    with open(saved, "wb") as f:
        f.write(data)
    pending = write_pending(os.path.dirname(path))
    os.replace(saved, path)
    return pending


def save_in_place(path, data):
    pending = write_pending(os.path.dirname(path))
    with open(path, "wb") as f:  # emptied here, written below
        f.write(data)
    return pending


class SettingsEditors(harness.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.state()
        harness.set_printers(PRINTERS, default="Label1")

    def setUp(self):
        super().setUp()
        self.box.write("vantrelo.ini", HEAD + NOTES)
        self.box.write("label.zpl", LABEL)

    def race(self, save, what):
        editor = Editor(self.box.ini, save, seed=len(what))
        writes, prints, lock = {}, [], threading.Lock()  # writes: key -> (began, ended, exit code, output)
        # The race runs its time, and on until enough happened in it to judge (a busy machine
        # makes every program slower), within a bound.
        end, last = time.monotonic() + DURATION, time.monotonic() + 6 * DURATION

        def running():
            now = time.monotonic()
            if now >= last:
                return False
            with lock:
                enough = (len(editor.saved) > 50 and len(writes) > 30 and
                          sum(1 for p in prints if p[0] == 0) > 10)
            return now < end or not enough

        def write(w):
            r = 0
            while running():
                key = b"w%dr%d" % (w, r)
                began = time.monotonic()
                res = self.box.run("--set-default=Label2", "--ext=" + key.decode(), timeout=120)
                with lock:
                    writes[key] = (began, time.monotonic(), res.returncode, res.stdout, res.stderr[-300:])
                r += 1

        def print_labels():
            while running():
                res = self.box.run("-f", "label.zpl", timeout=120)
                with lock:
                    prints.append((res.returncode, res.stdout, res.stderr[-300:]))

        threads = [threading.Thread(target=write, args=(w,)) for w in range(WRITERS)]
        threads.append(threading.Thread(target=print_labels))
        editor.start()
        for t in threads:
            t.start()
        for t in threads:
            t.join(6 * DURATION + 300)
        editor.stop.set()
        editor.join(30)
        self.assertIsNone(editor.error)

        # One more write, begun after the last save: it keeps every edit still there.
        r = self.box.run("--set-default=Label2", "--ext=last", timeout=120)
        self.assertEqual((r.returncode, r.stdout), (0, b"Printer for .last files: Label2\r\n"))
        with open(self.box.ini, "rb") as f:
            data = f.read()
        missing = set(range(1, len(editor.saved) + 1)) - edits_in(data)

        # The write that lost an edit: the first to end after the save among those whose keys
        # the file held when the edit was found lost, and the save did not. It must have been
        # running, with a temporary file written, when the edit was saved.
        outside = []
        for n, keys in sorted(editor.lost.items()):
            saved_at, kept, pending = editor.saved[n - 1]
            culprits = sorted((writes[k] for k in keys - kept if writes[k][1] > saved_at), key=lambda w: w[1])
            if not culprits or culprits[0][0] > saved_at or not pending:
                outside.append(n)

        jobs = harness.jobs_by_printer()
        changing = [w for w in writes.values() if w[2] == 4 and b"kept changing" in w[3]]
        printed = [p for p in prints if p[0] == 0]
        sys.stderr.write("\n%s: %d saves, %d writes (%d refused: the file kept changing), %d prints (%d stopped), "
                         "%d lost edits (%d of them outside the moment between a write's check and its rename), "
                         "%d labels at a printer no version chose\n"
                         % (what, len(editor.saved), len(writes), len(changing), len(prints),
                            len(prints) - len(printed), len(editor.lost), len(outside), jobs.get("Label1", 0)))

        self.assertGreater(len(editor.saved), 50)
        self.assertGreater(len(writes), 30)
        self.assertGreater(len(printed), 10)
        self.assertEqual([w for w in writes.values() if w[2] != 0 and w not in changing], [], "a write failed")
        self.assertEqual([p for p in prints if p[0] != 0], [], "a print did not print")
        self.assertEqual(outside, [], "hand edits lost outside the moment between a write's check and its rename")
        self.assertLessEqual(missing, set(editor.lost), "hand edits lost at the end")
        self.assertEqual(jobs.get("Label1", 0), 0, "a label went to a printer that no version of the file chose")
        self.assertEqual(jobs.get("Label2", 0) + jobs.get("Label3", 0), len(printed))
        self.assertTrue(data.startswith(b"; the shop's printers, kept by hand\r\n[Settings]\r\nDefaultPrinter=Label2\r\n"))
        self.assertIn(NOTES, data)
        self.assertEqual([f for f in self.box.files() if f.startswith("vantrelo.ini")], ["vantrelo.ini"])

    def test_an_editor_that_saves_by_rename(self):
        self.race(save_by_rename, "editor saving by rename")

    def test_an_editor_that_saves_in_place(self):
        self.race(save_in_place, "editor saving in place")


if __name__ == "__main__":
    unittest.main()
