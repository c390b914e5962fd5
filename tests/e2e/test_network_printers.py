"""Network label printers: printers named in [NetworkPrinters] and direct addresses
(socket://host:port) take raw jobs straight over TCP, with no Windows printer installed. The
rig's virtual label printer, which listens on 127.0.0.1, is the network printer here."""
import os
import socket
import struct
import threading
import time
import unittest

import harness

LABEL = b"^XA^FO20,20^FDnetwork^FS^XZ\r\n\x00\xff"


def ini(*lines):
    return "".join(line + "\r\n" for line in lines).encode()


def free_port():
    """A loopback port where nothing listens."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class NetworkPrinters(harness.TestCase):
    def setUp(self):
        super().setUp()
        harness.set_printers(["Label1"])
        self.port = harness.network_port()
        self.address = "127.0.0.1:%d" % self.port
        self.box.write("label.zpl", LABEL)

    def settings(self, *lines):
        self.box.write("vantrelo.ini", ini(*lines))

    def printed_here(self, count=1):
        end = time.monotonic() + 15
        while len(harness.jobs_at(self.port)) < count and time.monotonic() < end:
            time.sleep(0.05)
        return harness.jobs_at(self.port)

    def assert_nothing_printed(self):
        self.assertEqual(harness.jobs_by_printer(), {})
        self.assertEqual(harness.jobs_at(self.port), [])

    def test_a_named_network_printer_prints_like_an_installed_one(self):
        self.settings("[NetworkPrinters]", "Dock Zebra=" + self.address)
        r = self.box.run("-f", "label.zpl", "-p", "dock zebra")
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assertEqual(self.printed_here(), [LABEL])
        self.assertEqual(harness.jobs_by_printer(), {}, "nothing went through the spooler")

    def test_a_direct_address_needs_no_settings(self):
        r = self.box.run("-f", "label.zpl", "-p", "socket://" + self.address)
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assertEqual(self.printed_here(), [LABEL])
        self.assertFalse(os.path.exists(self.box.ini))

    def test_stored_choices_and_a_bare_file_reach_the_network_printer(self):
        self.settings("[NetworkPrinters]", "Dock Zebra=" + self.address)
        r = self.box.run("--set-default=Dock Zebra", "--ext=zpl")
        self.assertEqual((r.returncode, r.stdout), (0, b"Printer for .zpl files: Dock Zebra\r\n"))
        r = self.box.run("label.zpl")
        self.assertEqual(r.returncode, 0)
        self.box.write("other.prn", b"PRN")
        r = self.box.run("--set-default=socket://" + self.address)
        self.assertEqual((r.returncode, r.stdout), (0, ("Default printer: socket://%s\r\n" % self.address).encode()))
        r = self.box.run("other.prn")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(self.printed_here(2), [LABEL, b"PRN"])
        self.assertEqual(harness.jobs_by_printer(), {})

    def test_an_installed_printer_of_the_same_name_wins_and_help_says_so(self):
        self.settings("[NetworkPrinters]", "label1=" + self.address, "Dock Zebra=" + self.address,
                      "Broken=printer:0", "Blank=")
        r = self.box.run("-f", "label.zpl", "-p", "label1")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(harness.wait_for_job("Label1"), LABEL)
        self.assertEqual(harness.jobs_at(self.port), [])
        for name in ("Broken", "Blank"):
            r = self.box.run("-f", "label.zpl", "-p", name)
            self.assertEqual((r.returncode, r.stdout), (2, harness.PRINTER_MISSING))
        r = self.box.run("--set-default=Broken")
        self.assertEqual((r.returncode, r.stdout), (2, harness.PRINTER_MISSING))
        r = self.box.run("-h")
        self.assertEqual(r.returncode, 0)
        self.assertTrue(r.stdout.endswith(
            ("Printers:\r\n=========\r\nLabel1\r\n"
             "label1  (network printer at {a}) - not used: an installed printer has this name\r\n"
             "Dock Zebra  (network printer at {a})\r\n"
             "Broken  (network printer) - left out: \"printer:0\" has no valid port (1 to 65535) after \":\"\r\n"
             "Blank  (network printer) - left out: no address\r\n\r\n").format(a=self.address).encode()), r.stdout)

    def test_a_refused_connection_fails_with_the_address_and_prints_nothing(self):
        port = free_port()
        r = self.box.run("-f", "label.zpl", "-p", "socket://127.0.0.1:%d" % port)
        self.assertEqual((r.returncode, r.stdout), (
            3, b"Could not print. Error: The network printer at 127.0.0.1:%d refused the connection.\r\n" % port))
        self.assert_nothing_printed()

    def test_a_printer_that_stops_reading_ends_the_print_within_the_bound(self):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        port = listener.getsockname()[1]
        held = []
        threading.Thread(target=lambda: held.append(listener.accept()[0]), daemon=True).start()
        try:
            self.box.write("big.prn", b"\xa5" * (64 * 1024 * 1024))  # far more than the socket buffers hold
            start = time.monotonic()
            r = self.box.run("-f", "big.prn", "-p", "socket://127.0.0.1:%d" % port, timeout=120)
            took = time.monotonic() - start
            self.assertEqual(r.returncode, 3, r)
            self.assertTrue(r.stdout.startswith(
                b"Could not print. Error: The network printer at 127.0.0.1:%d took no more data for 30 seconds; it "
                % port), r.stdout)
            self.assertTrue(r.stdout.endswith(b" 67108864 bytes.\r\n"), r.stdout)
            self.assertGreater(took, 29)
        finally:
            for c in held:
                c.close()
            listener.close()

    def misbehaving_printer(self, serve):
        """A printer on 127.0.0.1 whose one connection `serve(connection)` handles."""
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        self.addCleanup(listener.close)

        def run():
            try:
                c, _ = listener.accept()
            except OSError:
                return
            with c:
                serve(c)
        thread = threading.Thread(target=run, daemon=True)
        thread.start()
        self.addCleanup(thread.join, 10)
        return listener.getsockname()[1]

    def test_a_printer_that_does_not_take_the_whole_label_fails_the_print(self):
        def reset_after_part(c):
            c.recv(10)
            c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))

        def close_at_once(c):
            pass
        for what, serve in (("resets after taking part", reset_after_part), ("closes at once", close_at_once)):
            with self.subTest(what):
                port = self.misbehaving_printer(serve)
                r = self.box.run("-f", "label.zpl", "-p", "socket://127.0.0.1:%d" % port)
                self.assertEqual(r.returncode, 3, r)
                self.assertRegex(r.stdout, (
                    rb"^Could not print. Error: The network printer at 127.0.0.1:%d (reset|closed) the connection"
                    rb".*; it may not have taken all %d bytes.\r\n$" % (port, len(LABEL))))

    def test_a_direct_address_that_cannot_be_used_says_why(self):
        for address, why in (
                ("socket://127.0.0.1:0", b'"socket://127.0.0.1:0" has no valid port (1 to 65535) after ":"'),
                ("socket://127.0.0.1:65536", b'"socket://127.0.0.1:65536" has no valid port (1 to 65535) after ":"'),
                ("socket://127.0.0.1:abc", b'"socket://127.0.0.1:abc" has no valid port (1 to 65535) after ":"'),
                ("socket://127.0.0.1:9103/path", b'"socket://127.0.0.1:9103/path" has "/path" after the address; '
                                                 b"a printer's address is only host[:port]"),
                ("socket://user@host", b'"socket://user@host" holds a user name ("user@"); a printer\'s address '
                                       b"is only host[:port]"),
                ("socket://::1:9103", b'"socket://::1:9103" is an IPv6 address without brackets: write it as '
                                      b"[::1:9103]:9100, or as [::1]:9103 if 9103 is the port")):
            with self.subTest(address):
                r = self.box.run("-f", "label.zpl", "-p", address)
                self.assertEqual((r.returncode, r.stdout),
                                 (2, harness.PRINTER_MISSING + b"The address cannot be used: " + why + b".\r\n"))
        self.assert_nothing_printed()

    def test_the_window_lists_and_prints_to_a_network_printer(self):
        self.settings("[NetworkPrinters]", "Dock Zebra=" + self.address, "Broken=x:0")
        app = self.box.start()
        win = self.box.window()

        def drive(command, **options):
            return harness.driver(command, hwnd=win["hwnd"], **options)

        listed = drive("controls")
        combo = next(c for c in listed if c["class"].lower() == "combobox")
        button = {c["text"]: c for c in listed if c["class"].lower() == "button"}
        self.assertEqual(drive("combo", id=combo["id"])[0]["items"], ["Label1", "Dock Zebra"])
        drive("click", id=button["..."]["id"])
        dialog = harness.driver("wait", cls="#32770", exe=self.box.win_exe, caption="Open", timeout=8000)[0]
        harness.driver("set-text", hwnd=dialog["hwnd"], id=1148, ctl_class="Edit",
                       value=harness.win_path(self.box.path("label.zpl")))
        harness.driver("messagebox", hwnd=dialog["hwnd"], press="Open")
        harness.driver("wait-gone", hwnd=dialog["hwnd"], timeout=8000)
        drive("select", id=combo["id"], item="Dock Zebra")
        drive("click", id=button["Print"]["id"])
        # The window asks a printer of a ZPL label how it is first; this one does not answer, so the
        # label goes as without a confirmation, after the question.
        self.assertEqual(self.printed_here(), [b"~HS~HQES" + LABEL])
        drive("close")
        self.assertEqual(app.wait(15), 0)
        self.assertEqual(harness.jobs_by_printer(), {})

if __name__ == "__main__":
    unittest.main()
