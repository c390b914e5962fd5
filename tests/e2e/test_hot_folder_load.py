"""The hot folder under load and faults: the watcher killed at random moments during a burst and
started again (also while it recovers what an earlier one left in Printing\\, and while it puts
files aside), two watchers on one folder, and more files at once than one notification carries.
Each file must reach the printer exactly once (one killed while printing at most once, and then
it is in Failed\\), and each file in Failed\\ has its note."""
import collections
import os
import random
import sys
import time
import unittest

import harness
from test_hot_folder import HotFolderTest, ini


def steady(value, still=0.5, timeout=10):
    """Waits until value() has stayed the same for `still` seconds (at most `timeout`)."""
    last, since, end = value(), time.monotonic(), time.monotonic() + timeout
    while time.monotonic() - since < still and time.monotonic() < end:
        time.sleep(0.05)
        now = value()
        if now != last:
            last, since = now, time.monotonic()


class Load(HotFolderTest):
    def burst(self, count, sizes=(60, 60), extensions=(".zpl",), land=True, stem="burst", empty_every=0):
        """Makes `count` files of their own and (with `land`) drops them into the folder as fast
        as they can be renamed in; returns {name: bytes}. Without `land` they wait in
        `self.staging` for land_next(). With `empty_every`, every so many is empty (it fails at
        once and goes to Failed\\ with its note)."""
        rng = random.Random(count)
        staging = self.box.path("staging")
        os.mkdir(staging)
        run = os.urandom(4).hex().encode()  # no job of another test can pass for one of these
        files = {}
        for n in range(count):
            name = "%s-%04d%s" % (stem, n, extensions[n % len(extensions)])
            data = b"^XA^FD%s-%06d^FS^XZ\r\n" % (run, n)
            files[name] = data + b"\x00" * max(0, rng.randint(*sizes) - len(data))
            if empty_every and n % empty_every == empty_every - 1:
                files[name] = b""
            with open(os.path.join(staging, name), "wb") as f:
                f.write(files[name])
        self.staging, self.waiting = staging, sorted(files)
        if land:
            self.land_next(count)
        return files

    def land_next(self, count):
        """Drops the next `count` files made by burst() into the folder."""
        for name in self.waiting[:count]:
            os.rename(os.path.join(self.staging, name), os.path.join(self.folder, name))
        del self.waiting[:count]

    def wait_until_done(self, count, timeout):
        """Waits until Printed\\ and Failed\\ hold `count` files between them and nothing is left."""
        def done():
            aside = len(self.listing("Printed")) + len([n for n in self.listing("Failed") if not n.endswith(".txt")])
            return aside >= count and not self.listing() and not self.listing("Printing")
        self.assertTrue(harness.poll(done, timeout, interval=0.2),
                        "left: %d in the folder, %s in Printing, %d printed" % (
                            len(self.listing()), self.listing("Printing"), len(self.listing("Printed"))))

    def jobs_by_file(self, files, jobs):
        """{name: whole jobs of it} and {name: cut-off jobs of it}; fails on a job of no file."""
        whole = {data: name for name, data in files.items()}
        full, partial = collections.Counter(), collections.Counter()
        for job in jobs:
            if job in whole:
                full[whole[job]] += 1
                continue
            owners = [name for name, data in files.items() if data.startswith(job)]
            self.assertTrue(owners, "a job of %d bytes that is part of no file" % len(job))
            partial[owners[0] if len(owners) == 1 else tuple(owners)] += 1
        return full, partial

    def test_killed_at_random_moments_during_a_burst_no_file_prints_twice(self):
        harness.set_printers(["Zebra"])
        # The network printer is the test's own: a Wine program killed while it sends leaves its
        # connection open for good (its wine server keeps the socket).
        dock = harness.Receiver(self)
        dock.start()
        self.box.write("vantrelo.ini", ini("[Extensions]", "zpl=Zebra", "prn=Dock", "[NetworkPrinters]",
                                           "Dock=127.0.0.1:%d" % dock.port))
        rng = random.Random(2212)
        watcher = harness.Watcher(self.box, self.folder)
        files = self.burst(300, sizes=(40, 120000), extensions=(".zpl", ".prn"), land=False, empty_every=7)
        empty = {name for name, data in files.items() if not data}
        kills = 0
        # The burst lands in waves while the watcher is killed and started again and again.
        while kills < 60 and (self.waiting or self.listing() or self.listing("Printing")):
            self.land_next(rng.randint(5, 30))
            time.sleep(rng.uniform(0.05, 0.6))
            watcher.proc.kill()  # SIGKILL: no chance to tidy up
            kills += 1
            watcher = harness.Watcher(self.box, self.folder)
        watcher.wait_for("Watching ")
        self.wait_until_done(len(files), timeout=120)
        self.stop(watcher)

        stuck = harness.cancel_stuck_jobs()
        steady(lambda: len(dock.jobs))  # the last jobs' ends reach the printer's threads
        full, partial = self.jobs_by_file(files, harness.jobs_for("Zebra") + list(dock.jobs))
        printed = self.listing("Printed")
        in_failed = self.listing("Failed")
        failed = [n for n in in_failed if n in files]
        notes = [n for n in in_failed if n not in files]
        missing = [n for n in failed if n + ".txt" not in notes]
        stray = [n for n in notes if n[:-4] not in failed]
        duplicates = [name for name in files if full[name] + partial[name] > 1]
        print("\nkill test: %d kills, %d files (%d empty), %d printed, %d in Failed (%d of them reached the printer "
              "whole, %d in part; %d jobs left unfinished in CUPS), notes missing: %d, duplicates: %d"
              % (kills, len(files), len(empty), len(printed), len(failed), sum(full[n] for n in failed),
                 sum(partial[n] for n in failed), stuck, len(missing), len(duplicates)), file=sys.stderr)
        self.assertEqual(duplicates, [])
        self.assertEqual((missing, stray), ([], []), "every file in Failed\\ has its note, and every note its file")
        self.assertEqual(self.listing("Printing"), [], "a record of the hot folder's own was left")
        self.assertEqual(sorted(printed + failed), sorted(files), "every file is in exactly one place")
        for name in printed:
            self.assertEqual(full[name], 1, name)
            self.assertEqual(self.read("Printed", name), files[name])
        self.assertLessEqual(len(set(failed) - empty), kills, "only a file being printed at a kill may be in Failed\\")
        self.assertTrue(empty <= set(failed), "an empty file printed")
        for name in failed:
            note = self.read("Failed", name + ".txt")
            if name in empty and b"The file is empty." in note:
                continue
            self.assertIn(b"Vantrelo stopped while this file was being printed", note, name)

    def test_two_watchers_print_each_file_once(self):
        port = harness.network_port()
        watchers = [self.watch("-p", "socket://127.0.0.1:%d" % port) for _ in range(2)]
        files = self.burst(200)
        self.wait_until_done(len(files), timeout=120)
        r = self.unwatch()
        self.assertEqual((r.returncode, r.stdout), (0, b"Stopped 2 watchers of %s.\r\n"
                                                    % harness.win_path(self.folder).encode()))
        for w in watchers:
            self.assertEqual(w.wait(10), 0)
        full, partial = self.jobs_by_file(files, harness.jobs_at(port))
        self.assertEqual(([(n, full[n]) for n in files if full[n] != 1], dict(partial)), ([], {}))
        self.assertEqual(sorted(watchers[0].printed() + watchers[1].printed()), sorted(files))
        self.assertEqual(self.listing("Printed"), sorted(files))
        print("\ntwo watchers: %d and %d of %d files" % (len(watchers[0].printed()), len(watchers[1].printed()),
                                                        len(files)), file=sys.stderr)

    def test_more_files_at_once_than_a_notification_carries_all_print(self):
        port = harness.network_port()
        w = self.watch("-p", "socket://127.0.0.1:%d" % port)
        # A notification's 64 KB hold about 640 changes of names this long: the burst is three times that.
        files = self.burst(2000, stem="a label from the warehouse system for the shipping desk")
        self.wait_until_done(len(files), timeout=300)
        self.stop(w)
        full, partial = self.jobs_by_file(files, harness.jobs_at(port))
        self.assertEqual((len(full), set(full.values()), dict(partial)), (len(files), {1}, {}))
        self.assertEqual(len(self.listing("Printed")), len(files))


if __name__ == "__main__":
    unittest.main()
