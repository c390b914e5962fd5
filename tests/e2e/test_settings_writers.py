"""Several vantrelo.exe at once on one settings file, writers killed at any moment, and a settings
file that is a symbolic link: nothing a user wrote by hand is lost, no update of one instance is
lost to another, the file is always there and whole, and nothing is left beside it."""
import os
import random
import shutil
import signal
import subprocess
import threading
import time
import unittest

import harness

LABEL = b"^XA^FO20,20^FDwriters^FS^XZ"
HEAD = (b"; the shop's printers, kept by hand\r\n[Settings]\r\nDefaultPrinter=Label1\r\n\r\n"
        b"[Mine]\r\nnote=keep me\r\n\r\n[Extensions]\r\nzpl=Label2\r\n")


class Watcher(threading.Thread):
    """Polls the settings file until stopped: counts the times it was missing or did not begin
    with `base`, the hand-written file."""

    def __init__(self, path, base=HEAD):
        super().__init__(daemon=True)
        self.path, self.base, self.stop, self.looks, self.faults = path, base, threading.Event(), 0, []

    def run(self):
        while not self.stop.is_set():
            try:
                with open(self.path, "rb") as f:
                    data = f.read()
                if not data.startswith(self.base) or not data.endswith(b"\r\n"):
                    self.faults.append(data)
            except FileNotFoundError:
                self.faults.append(None)
            self.looks += 1
            time.sleep(0.002)

    def finish(self):
        self.stop.set()
        self.join(10)
        return self.faults


class SettingsWriters(harness.TestCase):
    def setUp(self):
        super().setUp()
        harness.set_printers(["Label1", "Label2"])
        self.box.write("vantrelo.ini", HEAD)
        self.box.write("label.zpl", LABEL)

    def temporaries(self):
        return {f for f in self.box.files() if f.endswith(".tmp")}

    def keys(self):
        with open(self.box.ini, "rb") as f:
            return f.read()

    def test_writers_at_once_lose_nothing_and_prints_keep_their_printer(self):
        writers, rounds, prints = 4, 6, 8
        watcher = Watcher(self.box.ini)
        watcher.start()
        results, lock = [], threading.Lock()

        def write(w):
            for r in range(rounds):
                res = self.box.run("--set-default=Label1", "--ext=w%dr%d" % (w, r), timeout=60)
                with lock:
                    results.append((res.returncode, res.stdout))

        def print_labels():
            for _ in range(prints):
                res = self.box.run("-f", "label.zpl", timeout=60)
                with lock:
                    results.append((res.returncode, res.stdout))

        threads = [threading.Thread(target=write, args=(w,)) for w in range(writers)]
        threads.append(threading.Thread(target=print_labels))
        for t in threads:
            t.start()
        for t in threads:
            t.join(300)
        faults = watcher.finish()

        self.assertEqual([r for r in results if r[0] != 0], [], "every command succeeds")
        self.assertEqual(faults, [], "the settings file was missing or cut down %d of %d times" %
                         (len(faults), watcher.looks))
        data = self.keys()
        self.assertTrue(data.startswith(HEAD), data)
        for w in range(writers):
            for r in range(rounds):
                self.assertIn(b"\r\nw%dr%d=Label1\r\n" % (w, r), data)
        self.assertEqual(harness.wait_for_jobs("Label2", prints), [LABEL] * prints)
        self.assertEqual(harness.jobs_for("Label1"), [], "no label went to another printer")
        self.assertEqual(self.box.files(), ["label.zpl", "vantrelo.exe", "vantrelo.ini"])

    def test_writers_killed_at_any_moment_leave_the_file_whole(self):
        # A large hand-written file: writing it out takes long enough for kills to land while a
        # writer's temporary file is half written, and between writing and swapping it in.
        base = HEAD + b"".join(b"; note %06d, kept by hand in a large settings file\r\n" % i for i in range(120000))
        self.box.write("vantrelo.ini", base)
        start = time.monotonic()
        self.assertEqual(self.box.run("--set-default=Label1", "--ext=first", timeout=60).returncode, 0)
        life = time.monotonic() - start
        rnd = random.Random(12)
        watcher = Watcher(self.box.ini, base)
        watcher.start()
        killed, left_behind = 0, set()
        for n in range(24):
            app = self.box.start("--set-default=Label1", "--ext=k%d" % n, display=False)
            if n % 2:
                time.sleep(rnd.uniform(0.2, 1.0) * life)
            else:
                # The worst moment: while its temporary file is being written, or just before the swap.
                end = time.monotonic() + 30
                while app.proc.poll() is None and time.monotonic() < end and not self.temporaries():
                    time.sleep(0.0005)
            if app.proc.poll() is None:
                os.kill(app.proc.pid, signal.SIGKILL)
                killed += 1
            app.proc.wait(30)
            left_behind |= self.temporaries()
        faults = watcher.finish()
        self.assertGreater(killed, 5, "most writers were killed before they ended")
        self.assertTrue(left_behind, "no kill landed while a temporary file was written")
        self.assertEqual(faults, [], "the settings file was missing or cut down %d of %d times" %
                         (len(faults), watcher.looks))
        # One clean write: it lands, and clears what the killed ones left.
        r = self.box.run("--set-default=Label2", "--ext=after", timeout=60)
        self.assertEqual((r.returncode, r.stdout), (0, b"Printer for .after files: Label2\r\n"))
        data = self.keys()
        self.assertTrue(data.startswith(base) and data.endswith(b"\r\nafter=Label2\r\n"), data[-300:])
        self.assertEqual(self.box.files(), ["label.zpl", "vantrelo.exe", "vantrelo.ini"])

    def test_a_full_disk_fails_the_write_and_leaves_the_file_and_no_temporary(self):
        disk = os.path.join(self.box.dir, "disk")
        os.mkdir(disk)
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1536k", "tmpfs", disk], capture_output=True, timeout=30)
        self.assertEqual(r.returncode, 0, "a small disk for this test: %s" % r.stderr)
        self.addCleanup(subprocess.run, ["umount", "-l", disk], timeout=30)
        exe = os.path.join(disk, "vantrelo.exe")
        shutil.copy(self.box.exe, exe)
        ini = os.path.join(disk, "vantrelo.ini")
        base = HEAD + b"".join(b"; note %06d kept by hand\r\n" % i for i in range(12000))
        with open(ini, "wb") as f:
            f.write(base)
        with open(os.path.join(disk, "filler"), "wb", buffering=0) as f:  # fill the disk to its last bytes
            try:
                while f.write(b"\0" * 512):
                    pass
            except OSError:
                pass
        r = harness.run(exe, ["--set-default=Label1", "--ext=full"], cwd=disk)
        self.assertEqual((r.returncode, r.stdout),
                         (4, b"Could not write " + harness.win_path(ini).encode() + b". Make sure the folder is writable.\r\n"))
        with open(ini, "rb") as f:
            self.assertEqual(f.read(), base)
        self.assertEqual(sorted(os.listdir(disk)), ["filler", "vantrelo.exe", "vantrelo.ini"])
        os.remove(os.path.join(disk, "filler"))
        r = harness.run(exe, ["--set-default=Label1", "--ext=full"], cwd=disk)
        self.assertEqual((r.returncode, r.stdout), (0, b"Printer for .full files: Label1\r\n"))
        with open(ini, "rb") as f:
            self.assertEqual(f.read(), base + b"full=Label1\r\n")

    def test_a_symbolic_link_is_written_through_to_its_target(self):
        shared = os.path.join(self.box.dir, "shared")
        os.mkdir(shared)
        target = os.path.join(shared, "printers.ini")
        os.rename(self.box.ini, target)
        os.symlink(os.path.join("shared", "printers.ini"), self.box.ini)
        r = self.box.run("--set-default=Label1", "--ext=prn")
        self.assertEqual((r.returncode, r.stdout), (0, b"Printer for .prn files: Label1\r\n"))
        self.assertTrue(os.path.islink(self.box.ini))
        self.assertEqual(os.readlink(self.box.ini), os.path.join("shared", "printers.ini"))
        with open(target, "rb") as f:
            self.assertEqual(f.read(), HEAD + b"prn=Label1\r\n")
        self.assertEqual(os.listdir(shared), ["printers.ini"])
        self.assertEqual(self.box.files(), ["label.zpl", "shared", "vantrelo.exe", "vantrelo.ini"])
        r = self.box.run("-f", "label.zpl")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(harness.wait_for_job("Label2"), LABEL)

    def test_a_link_that_leads_nowhere_is_refused_and_left_as_it_is(self):
        # A settings file on a share that is not mounted: writing must not put a new file in
        # place of the link, and a print must not go to the Windows default instead.
        os.remove(self.box.ini)
        os.symlink(os.path.join("unmounted", "vantrelo.ini"), self.box.ini)
        ini = harness.win_path(self.box.ini).encode()
        for args in (["--set-default=Label1", "--ext=prn"], ["--set-default="]):
            r = self.box.run(*args)
            self.assertEqual((r.returncode, r.stdout), (4, b"Could not write " + ini + b". It is a link whose target does "
                                                        b"not exist; the link was left as it is.\r\n"))
        self.assertEqual(os.readlink(self.box.ini), os.path.join("unmounted", "vantrelo.ini"))
        r = self.box.run("-f", "label.zpl")
        self.assertEqual((r.returncode, r.stdout), (3, b"Could not read the settings file " + ini + b": it is a link "
                                                    b"whose target does not exist. Nothing was printed.\r\n"))
        r = self.box.run("-h")
        self.assertIn(b"Settings file: " + ini + b"\r\nThe settings file could not be read: it is a link whose target "
                      b"does not exist.\r\n\r\n", r.stdout)
        self.assertEqual(harness.jobs_by_printer(), {})
        self.assertEqual(self.box.files(), ["label.zpl", "vantrelo.exe", "vantrelo.ini"])

    def test_every_line_written_by_hand_survives_a_write(self):
        hand = (b"# Vantrelo settings\r\nDefaultPrinter=P3\r\n[Settings]   ; shop default\r\nDefaultPrinter=Label2\r\n"
                b"# note: the office printer is gone\r\nfree text, no equals sign\r\n")
        self.box.write("vantrelo.ini", hand)
        r = self.box.run("-f", "label.zpl")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(harness.wait_for_job("Label2"), LABEL)  # the annotated header is a header
        r = self.box.run("--set-default=Label1", "--ext=zpl")
        self.assertEqual((r.returncode, r.stdout), (0, b"Printer for .zpl files: Label1\r\n"))
        r = self.box.run("--set-default=Label1", "--ext=zpl")
        self.assertEqual((r.returncode, r.stdout), (0, b"Printer for .zpl files: Label1\r\n"))
        self.assertEqual(self.keys(), hand + b"\r\n[Extensions]\r\nzpl=Label1\r\n")


if __name__ == "__main__":
    unittest.main()
