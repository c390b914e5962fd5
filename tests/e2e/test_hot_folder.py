"""The hot folder: vantrelo.exe --watch=<folder> prints every file that lands in the folder once,
in the order the files arrived, to the printer the settings choose for it, and puts it aside into
Printed\\ or Failed\\; printers that refuse make their files wait; --unwatch and the console
twin's stop end it cleanly."""
import os
import shutil
import socket
import subprocess
import threading
import time
import unittest

import harness
from test_console_twin import Terminal

LABEL = b"^XA^FO20,20^FDhot folder^FS^XZ\r\n"


def ini(*lines):
    return "".join(line + "\r\n" for line in lines).encode()


def label(n, size=0):
    """A label of its own for each n, padded to `size` bytes."""
    data = b"^XA^FO20,20^FD%06d^FS^XZ\r\n" % n
    return data + b"\x00" * max(0, size - len(data))


class HotFolderTest(harness.TestCase):
    def setUp(self):
        super().setUp()
        self.folder = self.box.path("hot")
        os.mkdir(self.folder)
        self.addCleanup(self.unwatch)  # before the sandbox goes: a watcher under wintool outlives it

    def watch(self, *args, **options):
        w = harness.Watcher(self.box, self.folder, *args, **options)
        w.wait_for("Watching ")
        return w

    def unwatch(self):
        return self.box.run("--unwatch=" + harness.win_path(self.folder), timeout=120)

    def drop(self, name, data):
        """Puts a whole file into the folder at once, as a program that renames it in."""
        part = os.path.join(self.box.dir, "drop.part")
        with open(part, "wb") as f:
            f.write(data)
        os.rename(part, os.path.join(self.folder, name))

    def listing(self, sub=""):
        path = os.path.join(self.folder, sub)
        return sorted(n for n in os.listdir(path) if os.path.isfile(os.path.join(path, n))) if os.path.isdir(path) else []

    def read(self, sub, name):
        with open(os.path.join(self.folder, sub, name), "rb") as f:
            return f.read()

    def wait_in(self, sub, count, timeout=30):
        """Waits until the folder `sub` holds `count` files; returns their names."""
        names = harness.poll(lambda: len(self.listing(sub)) >= count and self.listing(sub), timeout)
        self.assertEqual(len(names or []), count, "in %s: %s" % (sub, self.listing(sub)))
        return names

    def stop(self, watcher, left_in_printing=()):
        r = self.unwatch()
        self.assertEqual((r.returncode, r.stdout), (0, b"Stopped 1 watcher of %s.\r\n" % harness.win_path(
            self.folder).encode()))
        self.assertEqual(watcher.wait(10), 0)
        self.assertEqual(watcher.lines()[-1], "Stopped watching %s." % harness.win_path(self.folder))
        self.assertEqual(self.listing("Printing"), list(left_in_printing))


class Printing(HotFolderTest):
    def test_files_there_and_arriving_print_once_in_order_to_their_printers(self):
        harness.set_printers(["Zebra", "Office"], default="Office")
        self.box.write("vantrelo.ini", ini("[Extensions]", "zpl=Zebra"))
        files = {"a-1.zpl": label(1), "a-2.prn": label(2), "a-10.zpl": label(10)}
        for name, data in files.items():
            with open(os.path.join(self.folder, name), "wb") as f:
                f.write(data)
        w = self.watch()
        w.wait_for("Printed ", 3)
        later = [("b.zpl", label(11)), ("c.prn", label(12)), ("d.zpl", label(13, 300000))]
        for name, data in later:
            self.drop(name, data)
            files[name] = data
            time.sleep(0.1)
        w.wait_for("Printed ", 6)
        # The settings are read afresh for each file.
        self.box.write("vantrelo.ini", ini("[Extensions]", "zpl=Office"))
        self.drop("e.zpl", label(14))
        files["e.zpl"] = label(14)
        w.wait_for("Printed ", 7)
        self.stop(w)

        order = ["a-1.zpl", "a-2.prn", "a-10.zpl", "b.zpl", "c.prn", "d.zpl", "e.zpl"]
        self.assertEqual(w.printed(), order)
        self.assertIn("Printed a-2.prn to Office (%d bytes)." % len(label(2)), w.lines())
        self.assertIn("Printed d.zpl to Zebra (300000 bytes).", w.lines())
        harness.wait_until_delivered()
        self.assertEqual(harness.jobs_for("Zebra"), [files[n] for n in ("a-1.zpl", "a-10.zpl", "b.zpl", "d.zpl")])
        self.assertEqual(harness.jobs_for("Office"), [files[n] for n in ("a-2.prn", "c.prn", "e.zpl")])
        self.assertEqual(self.listing("Printed"), sorted(order))
        for name in order:
            self.assertEqual(self.read("Printed", name), files[name])
        self.assertEqual((self.listing(), self.listing("Failed")), ([], []))

    def test_p_and_network_printers(self):
        harness.set_printers(["Zebra"])
        port = harness.network_port()
        self.box.write("vantrelo.ini", ini("[NetworkPrinters]", "Dock=127.0.0.1:%d" % port))
        for printer in ("dock", "socket://127.0.0.1:%d" % port):
            with self.subTest(printer=printer):
                w = self.watch("-p", printer)
                self.drop("x.zpl", LABEL)
                self.drop("y.txt", b"y")
                w.wait_for("Printed ", 2)
                self.stop(w)
                self.assertEqual(w.printed(), ["x.zpl", "y.txt"])
                # The second x.zpl is stored under a number, and the line says so.
                stored = "" if printer == "dock" else " It is in Printed\\ as x (2).zpl."
                self.assertIn("Printed x.zpl to %s (%d bytes).%s" % ("Dock" if printer == "dock" else printer,
                                                                     len(LABEL), stored), w.lines())
        self.assertEqual(harness.jobs_at(port), [LABEL, b"y"] * 2)
        self.assertEqual(harness.jobs_by_printer(), {})
        # Nothing is replaced: the second x.zpl is numbered.
        self.assertEqual(self.listing("Printed"), ["x (2).zpl", "x.zpl", "y (2).txt", "y.txt"])

    def test_files_of_other_programs_are_left_alone(self):
        harness.set_printers(["Zebra"])
        w = self.watch("-p", "Zebra")
        for name in (".x.zpl", "~x.zpl", "x.tmp", "x.PART"):
            self.drop(name, LABEL)
        for name, args in (("hidden.zpl", []), ("system.zpl", ["--system"])):
            path = self.box.write(name, LABEL)  # hidden before it lands
            self.assertEqual(harness.run(harness.tool("wintool.exe"), ["hide", harness.win_path(path)] + args).returncode, 0)
            os.rename(path, os.path.join(self.folder, name))
        os.mkdir(os.path.join(self.folder, "sub"))
        self.drop(os.path.join("sub", "in-sub.zpl"), LABEL)
        self.drop("last.zpl", LABEL)
        w.wait_for("Printed last.zpl")
        self.stop(w)
        self.assertEqual(w.printed(), ["last.zpl"], "only last.zpl was to be printed; %s" % w.lines())
        self.assertEqual(self.listing(), [".x.zpl", "hidden.zpl", "system.zpl", "x.PART", "x.tmp", "~x.zpl"])
        self.assertEqual(self.listing("sub"), ["in-sub.zpl"])

    def test_a_slow_writer_and_a_writer_that_renames_get_their_whole_file_printed_once(self):
        harness.set_printers(["Zebra"])
        w = self.watch("-p", "Zebra")
        slow = label(1, 200000)
        source = self.box.write("slow-source.bin", slow)
        writer = self.box.start_tool("wintool.exe", ["slowcopy", harness.win_path(source),
                                                     harness.win_path(os.path.join(self.folder, "slow.zpl")),
                                                     "--pieces", "8", "--pause-ms", "300"])
        # The other writes x.tmp in the folder piece by piece, then renames it.
        renamed = label(2, 100000)
        tmp = os.path.join(self.folder, "x.tmp")
        with open(tmp, "wb") as f:
            for i in range(0, len(renamed), 10000):
                f.write(renamed[i:i + 10000])
                f.flush()
                time.sleep(0.1)
        os.rename(tmp, os.path.join(self.folder, "x.zpl"))
        self.assertEqual(writer.wait(30), 0)
        w.wait_for("Printed ", 2)
        self.stop(w)
        self.assertEqual(sorted(w.printed()), ["slow.zpl", "x.zpl"])
        harness.wait_until_delivered()
        self.assertEqual(sorted(harness.jobs_for("Zebra")), sorted([slow, renamed]))
        self.assertEqual(self.read("Printed", "slow.zpl"), slow)


class WaitingAndFailing(HotFolderTest):
    def test_a_refusing_network_printer_makes_the_files_wait_then_they_print_in_order(self):
        printer = harness.Receiver(self)  # not listening yet: connections are refused
        w = self.watch("-p", printer.address)
        for n in range(3):
            self.drop("w%d.zpl" % n, label(n))
        w.wait_for("Waiting for %s: The network printer at 127.0.0.1:%d refused the connection. Trying again in 3 "
                   "seconds." % (printer.address, printer.port))
        self.assertEqual(self.listing(), ["w0.zpl", "w1.zpl", "w2.zpl"])
        printer.start()
        w.wait_for("Printed ", 3, timeout=20)
        self.stop(w)
        self.assertEqual(w.printed(), ["w0.zpl", "w1.zpl", "w2.zpl"])
        self.assertEqual(printer.jobs, [label(0), label(1), label(2)])
        self.assertEqual(self.listing("Failed"), [])

    def test_a_settings_file_that_cannot_be_read_makes_the_files_wait_not_go_to_the_windows_default(self):
        harness.set_printers(["Office", "Zebra"], default="Office")
        self.box.write("vantrelo.ini", ini("[Extensions]", "zpl=Zebra"))
        with harness.held(self.box.ini, "none"):
            w = self.watch()
            self.drop("a.zpl", LABEL)
            w.wait_for("Waiting for the settings file %s: another program holds it. Trying again in 3 seconds."
                       % harness.win_path(self.box.ini))
            self.assertEqual(self.listing(), ["a.zpl"])
        w.wait_for("Printed a.zpl to Zebra")
        self.stop(w)
        self.assertEqual(harness.jobs_by_printer(), {"Zebra": 1})

    def test_a_print_cut_off_or_a_file_that_cannot_print_goes_to_failed_and_is_not_tried_again(self):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(4)
        port = listener.getsockname()[1]

        def cut_off():  # takes a few bytes of each job, then resets the connection
            while True:
                try:
                    conn, _ = listener.accept()
                except OSError:
                    return
                conn.recv(100)
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
                conn.close()

        threading.Thread(target=cut_off, daemon=True).start()
        self.addCleanup(listener.close)
        w = self.watch("-p", "socket://127.0.0.1:%d" % port)
        self.drop("big.prn", label(1, 8 * 1024 * 1024))
        w.wait_for("Could not print big.prn")
        self.drop("empty.zpl", b"")
        w.wait_for("Could not print empty.zpl")
        self.stop(w)
        self.assertEqual(self.listing("Failed"), ["big.prn", "big.prn.txt", "empty.zpl", "empty.zpl.txt"])
        self.assertEqual(self.read("Failed", "empty.zpl.txt"),
                         b"Could not print empty.zpl to socket://127.0.0.1:%d. Error: The file is empty.\r\n" % port)
        message = self.read("Failed", "big.prn.txt").decode()
        self.assertTrue(message.startswith("Could not print big.prn to socket://127.0.0.1:%d. Error: The network "
                                           "printer at 127.0.0.1:%d " % (port, port)), message)
        self.assertEqual(sum("big.prn" in line for line in w.lines()), 1, w.lines())
        self.assertEqual(self.read("Failed", "big.prn"), label(1, 8 * 1024 * 1024))

    def test_a_file_left_in_printing_goes_to_failed_unless_a_watcher_holds_it(self):
        harness.set_printers(["Zebra"])
        os.mkdir(os.path.join(self.folder, "Printing"))
        for name in ("crashed.zpl", "held.zpl"):
            with open(os.path.join(self.folder, "Printing", name), "wb") as f:
                f.write(LABEL)
        os.mkdir(os.path.join(self.folder, "Failed"))
        with open(os.path.join(self.folder, "Failed", "crashed.zpl"), "wb") as f:
            f.write(b"an older one")
        # Another watcher printing held.zpl holds it open (reading shared, writing not).
        with harness.held(os.path.join(self.folder, "Printing", "held.zpl"), "read"):
            w = self.watch("-p", "Zebra")
            w.wait_for("crashed.zpl was being printed")
            self.stop(w, left_in_printing=["held.zpl"])
        self.assertIn("crashed.zpl was being printed when Vantrelo stopped; it may have printed in part. It is in "
                      "Failed\\ now as crashed (2).zpl.", w.lines())
        self.assertEqual(self.listing("Printing"), ["held.zpl"])
        self.assertEqual(self.listing("Failed"), ["crashed (2).zpl", "crashed (2).zpl.txt", "crashed.zpl"])
        self.assertIn(b"it may have printed in part", self.read("Failed", "crashed (2).zpl.txt"))
        self.assertEqual(harness.jobs_by_printer(), {}, "a file from Printing\\ was printed again")


class Accounting(HotFolderTest):
    """Every file accounted for: a printed file that cannot be moved out of Printing\\ is recorded
    as printed, a file in the way of one of the folders makes the files wait, names of any length
    find free ones, and a file another program holds is waited for."""

    def records(self):
        return [n for n in self.listing("Printing") if n.startswith(".")]

    def test_a_printed_file_that_cannot_be_moved_is_recorded_and_the_next_start_puts_it_into_printed(self):
        harness.set_printers(["Zebra"])
        for n in (1, 2):
            with open(os.path.join(self.folder, "a-%d.zpl" % n), "wb") as f:
                f.write(label(n))
        printed = os.path.join(self.folder, "Printed")
        os.mkdir(printed)
        harness.write_protect(self, printed)
        w = self.watch("-p", "Zebra")
        w.wait_for("Printed a-1.zpl to Zebra (%d bytes). It could not be moved to Printed\\: " % len(label(1)))
        r = self.unwatch()
        self.assertEqual(r.returncode, 0)
        self.assertEqual(w.wait(30), 4)
        lines = w.lines()
        self.assertTrue(lines[-2].startswith("a-1.zpl is still in Printing\\: it could not be moved to Printed\\: "),
                        lines)
        self.assertTrue(lines[-2].endswith(" The next start moves it there (it was printed)."), lines)
        # No other file was taken meanwhile: it would have been stuck in Printing\ as well.
        self.assertEqual(self.listing(), ["a-2.zpl"])
        self.assertEqual([n for n in self.listing("Printing") if not n.startswith(".")], ["a-1.zpl"])
        self.assertEqual(len(self.records()), 1)

        subprocess.run(["chattr", "-i", printed], check=True, timeout=30)
        w = self.watch("-p", "Zebra")
        w.wait_for("a-1.zpl had been printed when Vantrelo stopped; it is in Printed\\ now.")
        w.wait_for("Printed a-2.zpl to Zebra")
        self.stop(w)
        harness.wait_until_delivered()
        self.assertEqual(harness.jobs_for("Zebra"), [label(1), label(2)])
        self.assertEqual((self.listing("Printed"), self.listing("Failed"), self.listing("Printing")),
                         (["a-1.zpl", "a-2.zpl"], [], []))

    def test_a_file_in_the_way_of_a_folder_makes_the_files_wait_with_one_line(self):
        harness.set_printers(["Zebra"])
        w = self.watch("-p", "Zebra")
        for obstacle, name, data in (("Printing", "a.zpl", LABEL), ("Failed", "empty.zpl", b"")):
            in_the_way = os.path.join(self.folder, obstacle)
            with open(in_the_way, "wb") as f:
                f.write(b"in the way")
            self.drop(name, data)
            w.wait_for("%s\\%s is a file, not a folder: no file is taken until it is moved away or renamed."
                       % (harness.win_path(self.folder), obstacle))
            self.drop("b-" + name, LABEL)  # waits behind it
            os.remove(in_the_way)
            w.wait_for("%s\\%s is out of the way: files are taken again." % (harness.win_path(self.folder), obstacle))
            w.wait_for("Printed b-" + name)
        self.stop(w)
        lines = w.lines()
        self.assertIn("Printed a.zpl to Zebra (%d bytes)." % len(LABEL), lines)
        self.assertIn("empty.zpl is in Failed\\ now.", lines)
        self.assertEqual(sum("is a file, not a folder: no file is taken" in line for line in lines), 2, lines)
        self.assertEqual([line for line in lines if line.startswith("Could not take")], [])
        self.assertEqual(self.listing("Failed"), ["empty.zpl", "empty.zpl.txt"])
        self.assertEqual(self.read("Failed", "empty.zpl.txt"),
                         b"Could not print empty.zpl to Zebra. Error: The file is empty.\r\n")
        self.assertEqual(self.listing("Printed"), ["a.zpl", "b-a.zpl", "b-empty.zpl"])
        self.assertEqual(self.listing(), [])

    def test_names_of_255_characters_are_kept_apart_and_an_empty_one_gets_its_reason(self):
        harness.set_printers(["Zebra"])
        w = self.watch("-p", "Zebra")
        name, empty = "n" * 251 + ".zpl", "e" * 251 + ".zpl"
        for n in (1, 2):
            self.drop(name, label(n))
            w.wait_for("Printed " + name, n)
        self.drop(empty, b"")
        w.wait_for("Could not print " + empty)
        self.stop(w)
        second, failed = "n" * 247 + " (2).zpl", "e" * 247 + ".zpl"
        self.assertIn("Printed %s to Zebra (%d bytes). It is in Printed\\ as %s." % (name, len(label(2)), second),
                      w.lines())
        self.assertIn("Could not print %s to Zebra. Error: The file is empty. It is in Failed\\ as %s." % (empty, failed),
                      w.lines())
        self.assertEqual(self.listing("Printed"), [second, name])
        self.assertEqual((self.read("Printed", name), self.read("Printed", second)), (label(1), label(2)))
        self.assertEqual(self.listing("Failed"), [failed, failed + ".txt"])
        self.assertEqual(self.read("Failed", failed + ".txt"),
                         b"Could not print %s to Zebra. Error: The file is empty.\r\n" % empty.encode())

    def test_a_file_held_with_every_sharing_waits_and_prints_once(self):
        harness.set_printers(["Zebra"])
        held = os.path.join(self.folder, "held.zpl")
        with open(held, "wb") as f:
            f.write(label(1))
        with harness.held(held, "rwd"):
            w = self.watch("-p", "Zebra")
            self.drop("later.zpl", label(2))
            w.wait_for("Printed later.zpl")  # held.zpl came first, and was found held
            self.assertEqual(self.listing(), ["held.zpl"])
        w.wait_for("Printed held.zpl")
        self.stop(w)
        harness.wait_until_delivered()
        self.assertEqual(harness.jobs_for("Zebra"), [label(2), label(1)])
        self.assertEqual((self.listing("Printed"), self.listing("Failed")), (["held.zpl", "later.zpl"], []))


class Commands(HotFolderTest):
    def test_commands_that_cannot_run_are_refused_before_anything_is_touched(self):
        harness.set_printers(["Zebra"])
        folder = harness.win_path(self.folder)
        missing = harness.win_path(self.box.path("nowhere"))
        a_file = harness.win_path(self.box.exe)
        with open(os.path.join(self.folder, "a.zpl"), "wb") as f:
            f.write(LABEL)
        self.box.write("label.zpl", LABEL)
        blocked = self.box.path("blocked")
        os.mkdir(blocked)
        with open(os.path.join(blocked, "Printing"), "wb") as f:
            f.write(b"not a folder")
        no_address = (b'The specified printer does not exist!\r\nThe address cannot be used: "socket://127.0.0.1:0" has '
                      b'no valid port (1 to 65535) after ":".\r\n')
        cases = [
            (["--watch=" + missing], 1, b'The folder "%s" does not exist.\r\n' % missing.encode()),
            (["--watch", a_file, "-p", "Zebra"], 1, b'"%s" is a file, not a folder.\r\n' % a_file.encode()),
            (["--watch=" + harness.win_path(blocked)], 1,
             b'The folder "%s" cannot be watched: %s\\Printing is a file, not a folder. Move it away or rename it.\r\n'
             % (harness.win_path(blocked).encode(), harness.win_path(blocked).encode())),
            (["--watch=" + folder, "-p", "Nowhere"], 2, harness.PRINTER_MISSING),
            (["--watch=" + folder, "-p", "socket://127.0.0.1:0"], 2, no_address),
            (["--watch=" + folder, "-p"], 2, harness.PRINTER_MISSING + b"-p was given without a printer name.\r\n"),
            (["--watch="], 2, b"--watch needs a folder: --watch=<folder>.\r\n"),
            (["--unwatch="], 2, b"--unwatch needs a folder: --unwatch=<folder>.\r\n"),
            (["-f", "label.zpl", "--watch=" + folder], 2,
             b"--watch cannot be given with -f: give one command at a time.\r\n"),
            (["label.zpl", "--watch=" + missing, "-p", "Zebra"], 2,
             b"--watch cannot be given with a file to print (label.zpl): give one command at a time.\r\n"),
            (["--watch=" + folder, "--unwatch=" + folder], 2,
             b"--unwatch cannot be given with --watch: give one command at a time.\r\n"),
            (["--watch=" + folder, "--set-default=Zebra"], 2,
             b"--watch cannot be given with --set-default: give one command at a time.\r\n"),
            (["--unwatch=" + folder], 0, b"No watcher of %s runs in this Windows session.\r\n" % folder.encode()),
        ]
        for args, code, said in cases:
            with self.subTest(args=args):
                r = self.box.run(*args)
                self.assertEqual((r.returncode, r.stdout), (code, said))
        self.assertEqual(os.listdir(self.folder), ["a.zpl"])
        self.assertEqual(os.listdir(blocked), ["Printing"])
        self.assertEqual(harness.jobs_by_printer(), {})
        self.assertFalse(os.path.exists(self.box.ini), "a refused --set-default wrote the settings")

    def test_unwatch_and_ctrl_c_end_the_watcher_after_the_file_being_printed(self):
        data = label(1, 80000)  # two seconds at the printer's rate
        slow = harness.SlowPrinter(self, rate=40000)
        w = self.watch("-p", slow.address)
        self.drop("slow.zpl", data)
        self.assertTrue(slow.connected.wait(10))
        r = self.unwatch()  # returns once the watcher has ended
        self.assertEqual((r.returncode, r.stdout), (0, b"Stopped 1 watcher of %s.\r\n"
                                                    % harness.win_path(self.folder).encode()))
        self.assertEqual(w.wait(10), 0)
        self.assertEqual(bytes(slow.received), data)
        self.assertEqual((self.listing("Printing"), self.listing("Printed")), ([], ["slow.zpl"]))

        # A watcher started later, in a console through vantrelo.com, is not stopped by that stop;
        # Ctrl+C there ends it, once the file it prints is done.
        com = shutil.copy2(os.path.join(harness.BUILD_DIR, "vantrelo.com"), self.box.path("vantrelo.com"))
        slow = harness.SlowPrinter(self, rate=40000)
        terminal = Terminal(["wine", com, "--watch=" + harness.win_path(self.folder), "-p", slow.address], self.box.dir)
        try:
            self.assertTrue(terminal.read_until(lambda t: b"Watching " in t.shown()), terminal.shown())
            self.drop("next.zpl", data)
            self.assertTrue(slow.connected.wait(10))
            terminal.type(b"\x03")
            code = terminal.wait(30)
        finally:
            terminal.kill()
        self.assertEqual(code, 0, terminal.shown())
        self.assertTrue(terminal.shown().endswith(b"Printed next.zpl to %s (80000 bytes).\nStopped watching %s.\n"
                                                  % (slow.address.encode(), harness.win_path(self.folder).encode())),
                        terminal.shown())
        self.assertEqual(bytes(slow.received), data)
        self.assertEqual((self.listing("Printing"), self.listing("Printed"), self.listing()),
                         ([], ["next.zpl", "slow.zpl"], []))

    def test_a_folder_that_goes_away_is_waited_for(self):
        harness.set_printers(["Zebra"])
        w = self.watch("-p", "Zebra")
        away = self.box.path("away")
        os.rename(self.folder, away)
        w.wait_for("The folder %s cannot be reached: " % harness.win_path(self.folder), timeout=30)
        time.sleep(1)
        os.rename(away, self.folder)
        w.wait_for("The folder %s is back." % harness.win_path(self.folder), timeout=30)
        self.drop("back.zpl", LABEL)
        w.wait_for("Printed back.zpl")
        self.stop(w)
        self.assertEqual(sum("cannot be reached" in line for line in w.lines()), 1, w.lines())
        self.assertEqual(harness.jobs_for("Zebra"), [LABEL])


if __name__ == "__main__":
    unittest.main()
