"""The hot folder: vantrelo.exe --watch=<folder> prints every file that lands in the folder once,
in the order the files arrived, to the printer the settings choose for it, and puts it aside into
Printed\\ or Failed\\; printers that refuse make their files wait; --unwatch and the console
twin's stop end it cleanly."""
import os
import shutil
import socket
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
        part = os.path.join(self.box.dir, os.path.basename(name) + ".part")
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
                self.assertIn("Printed x.zpl to %s (%d bytes)." % ("Dock" if printer == "dock" else printer, len(LABEL)),
                              w.lines())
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


class Commands(HotFolderTest):
    def test_a_missing_folder_or_printer_is_refused_before_anything_is_touched(self):
        harness.set_printers(["Zebra"])
        missing = self.box.path("nowhere")
        r = self.box.run("--watch=" + harness.win_path(missing))
        self.assertEqual((r.returncode, r.stdout), (1, b'The folder "%s" does not exist.\r\n'
                                                    % harness.win_path(missing).encode()))
        r = self.box.run("--watch", harness.win_path(self.box.exe), "-p", "Zebra")
        self.assertEqual(r.returncode, 1)
        with open(os.path.join(self.folder, "a.zpl"), "wb") as f:
            f.write(LABEL)
        r = self.box.run("--watch=" + harness.win_path(self.folder), "-p", "Nowhere")
        self.assertEqual((r.returncode, r.stdout), (2, harness.PRINTER_MISSING))
        r = self.box.run("--watch=" + harness.win_path(self.folder), "-p", "socket://127.0.0.1:0")
        self.assertEqual((r.returncode, r.stdout), (2, b"The specified printer does not exist!\r\nThe address cannot be "
                                                    b'used: "socket://127.0.0.1:0" has no valid port (1 to 65535) '
                                                    b'after ":".\r\n'))
        self.assertEqual(os.listdir(self.folder), ["a.zpl"])
        self.assertFalse(os.path.exists(missing))
        r = self.unwatch()
        self.assertEqual((r.returncode, r.stdout), (0, b"No watcher of %s runs in this Windows session.\r\n"
                                                    % harness.win_path(self.folder).encode()))
        # In the command order, -f comes before --watch, and --watch before a bare file.
        r = self.box.run("-f", "missing.zpl", "--watch=" + harness.win_path(self.folder))
        self.assertEqual((r.returncode, r.stdout), (1, harness.FILE_MISSING))
        self.box.write("label.zpl", LABEL)
        r = self.box.run("label.zpl", "--watch=" + harness.win_path(missing), "-p", "Zebra")
        self.assertEqual((r.returncode, r.stdout), (1, b'The folder "%s" does not exist.\r\n'
                                                    % harness.win_path(missing).encode()))
        self.assertEqual(harness.jobs_by_printer(), {})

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
