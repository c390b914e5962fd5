"""vantrelo.com, the console twin: it starts vantrelo.exe beside it with its command line unchanged
and its standard input, relays vantrelo.exe's standard output and error as they arrive (to a
console window as characters, to a file or a pipe as the same bytes), passes Ctrl+C on as a stop
request and ends with vantrelo.exe's exit code. Where exact control is needed, wintool.exe stands
in for vantrelo.exe beside the twin (see wintool.cpp: emit, linger, stopwait)."""
import os
import pty
import re
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

import harness

VERSION_LINE = b"Corvanti Vantrelo Utility 1.1.0.0\r\n"
LABEL = b"^XA^FO50,50^A0N,40,40^FDTwin^FS^XZ\r\n"
PIPE_BUFFER = 64 * 1024  # the twin's pipes; a Unix pipe holds as much


def escaped(text):
    """`text` as wintool spawn reads a command line: \\uXXXX for each UTF-16 unit beyond ASCII."""
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ord(ch) < 0x80:
            out.append(ch)
        else:
            units = ch.encode("utf-16-le", "surrogatepass")
            out += ["\\u%04X" % int.from_bytes(units[i:i + 2], "little") for i in range(0, len(units), 2)]
    return "".join(out)


class Terminal:
    """A Wine command in a new pseudo-terminal whose character set is UTF-8, so that Wine gives a
    console program a real console drawn on that terminal. Typing goes to the terminal as a user's
    keys do (Ctrl+C is b"\\x03")."""

    def __init__(self, argv, cwd, display=False):
        env = dict(harness.wine_env(display), LC_ALL="C.UTF-8")
        self.argv, self.received, self.code = argv, b"", None
        self.pid, self.fd = pty.fork()
        if self.pid == 0:  # the child becomes the command
            try:
                os.chdir(cwd)
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)

    def shown(self):
        """What the terminal shows so far: its bytes less the control sequences and carriage returns."""
        return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\r", b"", self.received)

    def read_until(self, done, timeout=30):
        """Reads what the terminal receives until done(self) is true (True), or the command closed
        the terminal or `timeout` seconds passed (False)."""
        end = time.monotonic() + timeout
        while not done(self):
            if self.fd is None or time.monotonic() > end:
                return False
            if not select.select([self.fd], [], [], 0.1)[0]:
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:  # EIO: the terminal's other side is closed, the command has ended
                chunk = b""
            if not chunk:
                os.close(self.fd)
                self.fd = None
            self.received += chunk
        return True

    def type(self, keys):
        os.write(self.fd, keys)

    def running(self):
        if self.code is None:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.code = os.waitstatus_to_exitcode(status)
        return self.code is None

    def wait(self, timeout=30):
        """Reads to the end; the exit code. A command still running after `timeout` is killed and
        the test fails."""
        end = time.monotonic() + timeout
        self.read_until(lambda t: False, timeout)
        while self.running():
            if time.monotonic() > end:
                self.kill()
                raise AssertionError("%s did not end within %s s; it showed %r" % (self.argv, timeout, self.received))
            time.sleep(0.05)
        return self.code

    def kill(self):
        if self.running():
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
            self.code = -9
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


def run_in_terminal(argv, cwd, timeout=30):
    """Runs `argv` (a Wine command) in `cwd` in a new pseudo-terminal to its end; returns (exit
    code, every byte the terminal received)."""
    for attempt in range(3):
        terminal = Terminal(argv, cwd)
        try:
            code = terminal.wait(timeout)
        finally:
            terminal.kill()
        if attempt == 2 or not (code == 1 and harness.NOT_STARTED in terminal.received):
            return code, terminal.received


def run_twin(com, args, cwd, stdout="file", stdin=b"", timeout=60):
    """Runs vantrelo.com with `args` to its end, its standard output and error each into a file
    (or each into a pipe), standard input fed with `stdin`; returns (exit code, stdout bytes,
    stderr bytes). A twin still running after `timeout` is killed and the test fails."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        sink = (out, err) if stdout == "file" else (subprocess.PIPE, subprocess.PIPE)
        p = subprocess.Popen(["wine", com, *args], stdin=subprocess.PIPE, stdout=sink[0], stderr=sink[1],
                             env=harness.wine_env(), cwd=cwd)
        try:
            piped = p.communicate(stdin, timeout=timeout)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            raise AssertionError("vantrelo.com %s did not end within %s s" % (args[:3], timeout))
        if stdout == "file":
            out.seek(0)
            err.seek(0)
            piped = out.read(), err.read()
        return p.returncode, piped[0], piped[1]


class TwinTest(harness.TestCase):
    """A sandbox with vantrelo.com beside vantrelo.exe."""

    def setUp(self):
        super().setUp()
        self.com = self.box.path("vantrelo.com")
        shutil.copy2(os.path.join(harness.BUILD_DIR, "vantrelo.com"), self.com)
        self.win_com = harness.win_path(self.com)


class ConsoleTwin(TwinTest):
    def test_relays_the_output_and_the_exit_code(self):
        harness.set_printers(["Zebra"])
        self.box.write("label.zpl", LABEL)
        with socket.socket() as s:  # a loopback port where nothing listens
            s.bind(("127.0.0.1", 0))
            closed = s.getsockname()[1]
        refused = b"Could not print. Error: The network printer at 127.0.0.1:%d refused the connection.\r\n" % closed
        for args, line, code in ((["-v"], VERSION_LINE, 0),
                                 (["-f", "missing.zpl", "-p", "Zebra"], harness.FILE_MISSING, 1),
                                 (["-f", "label.zpl", "-p", "Nowhere"], harness.PRINTER_MISSING, 2),
                                 (["-f", "label.zpl", "-p", "socket://127.0.0.1:%d" % closed], refused, 3),
                                 (["-f", "label.zpl", "-p", "Zebra"], b"", 0)):
            with self.subTest(args=args):
                r = harness.run(self.com, args, cwd=self.box.dir)
                self.assertEqual((r.returncode, r.stdout), (code, line), r)
        self.assertEqual(harness.jobs_for("Zebra"), [LABEL])
        self.assertEqual(self.box.files(), ["label.zpl", "vantrelo.com", "vantrelo.exe"])
        # A settings file that cannot be written: 4.
        harness.write_protect(self, self.box.dir)
        r = harness.run(self.com, ["--set-default=Zebra"], cwd=self.box.dir)
        self.assertEqual(r.returncode, 4, r)
        self.assertTrue(r.stdout.startswith(b"Could not write ") and r.stdout.endswith(b"\r\n"), r)

    def test_a_help_text_larger_than_the_pipes_arrives_whole(self):
        # Hundreds of printers with long names: many times what a pipe holds, which vantrelo.exe
        # writes in one go. The twin must read while it writes, or both would wait for ever.
        names = ["Dock %03d %s" % (i, "ラベル printer " * 12) for i in range(600)]
        entries = ["%s=127.0.0.1:%d" % (name, 9100 + i) for i, name in enumerate(names)]
        self.box.write("vantrelo.ini", "\r\n".join(["[NetworkPrinters]"] + entries + [""]).encode())
        direct = self.box.run("-h")
        self.assertEqual(direct.returncode, 0, direct)
        self.assertGreater(len(direct.stdout), 2 * PIPE_BUFFER)
        self.assertIn(names[-1].encode(), direct.stdout)
        for stdout in ("file", "pipe"):
            with self.subTest(stdout=stdout):
                self.assertEqual(run_twin(self.com, ["-h"], self.box.dir, stdout), (0, direct.stdout, b""))

    def test_command_line_reaches_vantrelo_exe_unchanged(self):
        # Each command line goes to vantrelo.exe directly and through the twin: both must give the
        # same line and exit code. The first word may be anything a console passes.
        harness.set_printers(["Zebra"])
        self.box.write("label ü ラ.zpl", LABEL)
        cases = (
            ('-f "label ü ラ.zpl" -p Zebra', b"", 0),
            ('"--set-default=" "--ext=ラ ü"', "Printer for .ラ ü files: \r\n".encode(), 0),
            ('--set-default= --ext=a""b', b"Printer for .ab files: \r\n", 0),
            ('--set-default= --ext=z\ud800', b"Printer for .z\xed\xa0\x80 files: \r\n", 0),
            ('\t-f  "label ü ラ.zpl"  -p  "Nowhere "', harness.PRINTER_MISSING, 2),
            ('-f label" "ü" "ラ.zpl -p Zebra', b"", 0),
        )
        for first in ("vantrelo", '"%s"' % self.win_com):
            for tail, line, code in cases:
                for exe in (self.box.win_exe, self.win_com):
                    with self.subTest(program=exe[-3:], command_line=first + " " + tail):
                        r = harness.spawn(exe, escaped(first + " " + tail), cwd=self.box.dir)
                        self.assertEqual((r.returncode, r.stdout), (code, line), r)
        # Every print above arrived, and nothing else was written beside the program.
        self.assertEqual(len(harness.wait_for_jobs("Zebra", 8)), 8)
        self.assertEqual(harness.jobs_for("Zebra"), [LABEL] * 8)
        self.assertEqual(self.box.files(), ["label ü ラ.zpl", "vantrelo.com", "vantrelo.exe"])

    def test_waits_for_the_window(self):
        app = harness.Background(self.com, [], cwd=self.box.dir)
        try:
            win = self.box.window()  # vantrelo.exe's window
            self.assertIsNone(app.proc.poll(), "the twin ended while the window was open")
            harness.driver("close", hwnd=win["hwnd"])
            self.assertEqual(app.wait(15), 0)
        finally:
            app.kill()

    def test_without_vantrelo_exe_beside_it(self):
        alone = tempfile.mkdtemp(prefix="vantrelo-twin-")
        self.addCleanup(shutil.rmtree, alone, True)
        com = shutil.copy2(self.com, os.path.join(alone, "vantrelo.com"))
        r = harness.run(com, ["-v"], cwd=alone)
        missing = harness.win_path(os.path.join(alone, "vantrelo.exe"))
        self.assertEqual(r.returncode, 5, r)
        self.assertRegex(r.stdout.decode(), r"^Could not start %s: \S.*\r\n$" % missing.replace("\\", "\\\\"))


def hex_of(data):
    return data.hex()


def pattern(count):
    """The bytes of wintool's bursts: byte i is i % 251."""
    return bytes(i % 251 for i in range(count))


class StandIn(TwinTest):
    """wintool.exe as vantrelo.exe beside the twin, for exact control of what the child writes,
    when and with which exit code."""

    def setUp(self):
        super().setUp()
        shutil.copy2(harness.tool("wintool.exe"), self.box.exe)
        self.go = self.box.path("go")  # a file the stand-in waits for
        self.win_go = harness.win_path(self.go)

    def release(self):
        open(self.go, "w").close()

    def test_each_stream_keeps_its_bytes_in_a_file_and_a_pipe(self):
        # Every byte value, sequences cut between writes, the two streams interleaved.
        out_parts = [bytes(range(0, 128)), "Twin: ラ".encode()[:-1], "ラ".encode()[-1:] + b" \r\n",
                     bytes(range(128, 256)), b"\xed\xa0\x80\xf0\x9f", b"\x96\xa8"]
        err_parts = ["Fehler: ü".encode()[:-1], "ü".encode()[-1:], b"\x00\xff\r\n"]
        steps = []
        for i in range(max(len(out_parts), len(err_parts))):
            steps += ["out=" + hex_of(p) for p in out_parts[i:i + 1]] + ["err=" + hex_of(p) for p in err_parts[i:i + 1]]
        for stdout in ("file", "pipe"):
            with self.subTest(stdout=stdout):
                self.assertEqual(run_twin(self.com, ["emit"] + steps + ["exit=2"], self.box.dir, stdout),
                                 (2, b"".join(out_parts), b"".join(err_parts)))

    def test_exit_codes_0_to_4_are_relayed(self):
        for code in range(5):
            with self.subTest(code=code):
                self.assertEqual(run_twin(self.com, ["emit", "out=" + hex_of(b"%d\r\n" % code), "exit=%d" % code],
                                          self.box.dir), (code, b"%d\r\n" % code, b""))

    def test_bursts_on_both_streams_never_block_the_child(self):
        # One chunk to standard output, then one to standard error, many times what a pipe holds:
        # a twin that read one stream to its end before the other would leave the child waiting on
        # a full pipe, and itself waiting on the child.
        size = 64 * PIPE_BUFFER
        for stdout in ("file", "pipe"):
            with self.subTest(stdout=stdout):
                self.assertEqual(run_twin(self.com, ["emit", "bursts=%d,4096" % size, "exit=1"], self.box.dir, stdout),
                                 (1, pattern(size), pattern(size)))

    def test_a_reader_that_goes_away_does_not_stop_the_relay(self):
        # Standard output read for a few bytes and then closed (as `| more` quitting): the twin
        # goes on taking the child's output, the child ends, and standard error still arrives.
        with tempfile.TemporaryFile() as err:
            p = subprocess.Popen(["wine", self.com, "emit", "burst=out,%d,4096" % (16 * PIPE_BUFFER),
                                  "err=" + hex_of(b"done\r\n"), "exit=2"], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=err, env=harness.wine_env(), cwd=self.box.dir)
            try:
                self.assertEqual(p.stdout.read(10), pattern(10))
                p.stdout.close()
                self.assertEqual(p.wait(60), 2)
            finally:
                p.kill()
                p.wait()
            err.seek(0)
            self.assertEqual(err.read(), b"done\r\n")

    def test_a_program_that_keeps_the_pipes_open_is_not_waited_for(self):
        # The child starts a program that inherits its standard handles and lives on: the twin
        # ends when the child has ended and its output is relayed, not when every writer is gone.
        # (Into files: every Wine process keeps its parent's Unix standard error for Wine's own
        # messages, so a pipe there would stay open as long as the lingering program.)
        self.addCleanup(self.release)  # the lingering program ends once the file exists
        code, out, err = run_twin(self.com, ["emit", "out=" + hex_of(b"before "), "linger=" + self.win_go,
                                             "out=" + hex_of(b"after\r\n"), "err=" + hex_of(b"!"), "exit=4"],
                                  self.box.dir)
        self.assertEqual((code, out, err), (4, b"before after\r\n", b"!"))

    def test_standard_input_is_handed_over(self):
        data = bytes(range(256)) * 300
        self.assertEqual(run_twin(self.com, ["emit", "echo-stdin"], self.box.dir, "pipe", stdin=data), (0, data, b""))

    def test_a_console_window_shows_a_character_cut_between_two_reads_whole(self):
        # "ラ" is written in two parts; the second only once the terminal shows what came before
        # it, so the twin has read the first part on its own by then.
        first, rest = "Twin:ラ".encode()[:-1], "ラ".encode()[-1:] + "ü\r\n".encode()
        terminal = Terminal(["wine", self.com, "emit", "out=" + hex_of(first), "await=" + self.win_go,
                             "out=" + hex_of(rest), "err=" + hex_of("Fehler:ラ\r\n".encode()), "exit=1"], self.box.dir)
        try:
            self.assertTrue(terminal.read_until(lambda t: b"Twin:" in t.shown()), terminal.received)
            self.release()
            self.assertEqual(terminal.wait(), 1)
        finally:
            terminal.kill()
        self.assertIn("Twin:ラü\n".encode(), terminal.shown())
        self.assertIn("Fehler:ラ\n".encode(), terminal.shown())
        self.assertNotIn("\ufffd".encode(), terminal.received)

    def test_ctrl_c_asks_the_child_to_stop_and_the_twin_waits_for_it(self):
        # Ctrl+C typed on the terminal: Wine sends it to the terminal's whole foreground process
        # group. The twin handles it by setting the child's stop event and goes on waiting; the
        # child, in a process group of its own, is not ended by it, and decides when it ends.
        terminal = Terminal(["wine", self.com, "stopwait", self.win_go], self.box.dir)
        try:
            self.assertTrue(terminal.read_until(lambda t: b"Waiting for a stop request.\n" in t.shown()),
                            terminal.received)
            terminal.type(b"\x03")
            self.assertTrue(terminal.read_until(lambda t: b"Stop requested.\n" in t.shown()), terminal.received)
            self.assertTrue(terminal.running(), "the twin ended at Ctrl+C")
            terminal.type(b"\x03")  # once more: nothing changes
            self.release()
            self.assertEqual(terminal.wait(), 3)
        finally:
            terminal.kill()
        self.assertTrue(terminal.shown().endswith(b"Stop requested.\n^CStopped.\n"), terminal.shown())
        # The child ended too: no process of its command line is left.
        left = subprocess.run(["pgrep", "-f", "stopwait " + re.escape(self.win_go)], capture_output=True)
        self.assertEqual(left.stdout, b"")


class CtrlCDuringAPrint(TwinTest):
    """Ctrl+C typed in a Wine console while vantrelo.com waits for a print that is held: the twin
    passes it on as vantrelo.exe's stop event and waits; vantrelo.exe stops the print and ends
    with the message and exit code 3, which the twin relays."""

    CANCELLED = b"Could not print. Error: The print was cancelled.\n"
    SIZE = 16 << 20  # far more than the socket buffers and a piece hold

    def interrupt(self, target):
        """Prints big.prn to `target` through the twin in a terminal, types Ctrl+C once the print
        has run for a moment (vantrelo.exe has made its hidden window then), and waits for the end."""
        self.box.write("big.prn", b"\x5a" * self.SIZE)
        terminal = Terminal(["wine", self.com, "-f", "big.prn", "-p", target], self.box.dir, display=True)
        try:
            harness.driver("wait", cls="VantreloStopWatch", exe=self.box.win_exe, hidden=True, timeout=15000)
            self.assertTrue(terminal.running(), terminal.received)
            terminal.type(b"\x03")
            code = terminal.wait(30)
        finally:
            terminal.kill()
        self.assertEqual(code, 3, terminal.received)
        self.assertTrue(terminal.shown().endswith(self.CANCELLED), terminal.shown())
        # vantrelo.exe has ended too.
        left = subprocess.run(["pgrep", "-f", re.escape(self.box.win_exe)], capture_output=True)
        self.assertEqual(left.stdout, b"")

    def test_a_network_printer_that_reads_slowly(self):
        printer = harness.SlowPrinter(self, rate=256 * 1024)
        self.interrupt(printer.address)
        self.assertLess(len(printer.received), self.SIZE)

    def test_a_held_spooler_queue(self):
        # Under Wine the print waits in the call that hands the job to CUPS, which a stop cannot
        # interrupt: vantrelo.exe gives it a few seconds and then ends as cancelled. Wine asks CUPS
        # for its queues when a process loads the spooler while no other has it loaded: a window
        # of another copy keeps it loaded, so that only the job itself meets the held CUPS.
        harness.set_printers(["Zebra"])
        holder = harness.Sandbox()
        self.addCleanup(holder.cleanup)
        holder.start()
        holder.window()
        harness.hold_spooling(self)
        self.interrupt("Zebra")
        harness.resume_spooling()
        harness.wait_until_delivered()
        self.assertTrue(all(len(job) < self.SIZE for job in harness.jobs_for("Zebra")), "the whole file printed")


class StoppedOutsideTheTwin(TwinTest):
    """A print stopped by something other than the twin's stop event. Whatever ends it part-way,
    the printer sees a reset, not a normal close: a label printer would print a job cut short as
    if it were whole."""

    SIZE = 16 << 20

    def test_ctrl_c_to_vantrelo_exe_in_a_terminal_cancels_the_print(self):
        # Typed directly, with no twin: Wine sends the terminal's Ctrl+C to vantrelo.exe itself.
        printer = harness.SlowPrinter(self, rate=256 * 1024)
        self.box.write("big.prn", b"\x5a" * self.SIZE)
        terminal = Terminal(["wine", self.box.exe, "-f", "big.prn", "-p", printer.address], self.box.dir, display=True)
        try:
            harness.driver("wait", cls="VantreloStopWatch", exe=self.box.win_exe, hidden=True, timeout=15000)
            terminal.type(b"\x03")
            code = terminal.wait(30)
        finally:
            terminal.kill()
        self.assertEqual(code, 3, terminal.received)
        self.assertTrue(terminal.shown().endswith(CtrlCDuringAPrint.CANCELLED), terminal.shown())
        self.assertTrue(printer.ended_event.wait(10))
        self.assertEqual(printer.ended, "reset")
        self.assertLess(len(printer.received), self.SIZE)

    def test_the_twin_killed_stops_the_print(self):
        # A script's time-out kills the twin: vantrelo.exe, which nobody waits for any more, stops.
        printer = harness.SlowPrinter(self, rate=256 * 1024)
        self.box.write("big.prn", b"\x5a" * self.SIZE)
        twin = subprocess.Popen(["wine", self.com, "-f", "big.prn", "-p", printer.address], cwd=self.box.dir,
                                env=harness.wine_env(True), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(twin.wait)
        self.addCleanup(twin.kill)
        harness.driver("wait", cls="VantreloStopWatch", exe=self.box.win_exe, hidden=True, timeout=15000)
        found = subprocess.run(["pgrep", "-f", re.escape(self.win_com)], capture_output=True, text=True).stdout.split()
        self.assertTrue(found, "no twin runs")
        for pid in found:
            os.kill(int(pid), signal.SIGKILL)
        self.assertTrue(printer.ended_event.wait(15), "the print went on without the twin")
        self.assertEqual(printer.ended, "reset")
        self.assertLess(len(printer.received), self.SIZE)
        self.assertTrue(harness.poll(lambda: not subprocess.run(["pgrep", "-f", re.escape(self.box.win_exe)],
                                                                 capture_output=True).stdout, timeout=15),
                        "vantrelo.exe went on")

    def test_killed_in_mid_job_the_printer_sees_a_reset(self):
        printer = harness.SlowPrinter(self, rate=256 * 1024)
        self.box.write("big.prn", b"\x5a" * self.SIZE)
        app = self.box.start("-f", "big.prn", "-p", printer.address)
        self.addCleanup(app.kill)
        self.assertTrue(printer.connected.wait(15))
        self.assertTrue(harness.poll(lambda: len(printer.received) > 0, timeout=15))
        app.kill()
        self.assertTrue(printer.ended_event.wait(15), "the connection stayed open")
        self.assertEqual(printer.ended, "reset")


class CtrlCWithTheWindow(TwinTest):
    """Ctrl+C typed in the console that waits for the window: the window closes as with its Close
    button, a print it runs is cancelled first (and no box waits for a click), and the twin ends
    with exit code 0."""

    def start_window(self):
        self.terminal = Terminal(["wine", self.com], self.box.dir, display=True)
        self.addCleanup(self.terminal.kill)
        return self.box.window()

    def test_the_window_closes(self):
        win = self.start_window()
        self.terminal.type(b"\x03")
        harness.driver("wait-gone", hwnd=win["hwnd"], timeout=10000)
        self.assertEqual(self.terminal.wait(30), 0)

    def test_a_print_is_cancelled_and_the_window_closes(self):
        printer = harness.SlowPrinter(self, rate=0)
        self.box.write("vantrelo.ini", ("[NetworkPrinters]\r\nSlow=127.0.0.1:%d\r\n" % printer.port).encode())
        self.box.write("big.prn", b"\x5a" * (64 << 20))
        win = self.start_window()
        drive = lambda command, **o: harness.driver(command, hwnd=win["hwnd"], **o)  # noqa: E731
        controls = drive("controls")
        # The file field takes no typing: the file comes through the "..." button's dialog.
        browse = next(c for c in controls if c["class"].lower() == "button" and c["text"] == "...")
        drive("click", id=browse["id"])
        dialog = harness.driver("wait", cls="#32770", exe=self.box.win_exe, caption="Open", timeout=8000)[0]
        harness.driver("set-text", hwnd=dialog["hwnd"], id=1148, ctl_class="Edit",
                       value=harness.win_path(self.box.path("big.prn")))
        harness.driver("messagebox", hwnd=dialog["hwnd"], press="Open")
        harness.driver("wait-gone", hwnd=dialog["hwnd"], timeout=8000)
        # After the file, which chooses its own printer.
        combo = next(c for c in controls if c["class"].lower() == "combobox")
        drive("select", id=combo["id"], item="Slow")
        drive("click", text="Print", ctl_class="Button")
        self.assertTrue(harness.poll(lambda: any(c["text"] == "Cancel" for c in drive("controls")), timeout=10),
                        "the print did not start")
        self.terminal.type(b"\x03")
        harness.driver("wait-gone", hwnd=win["hwnd"], timeout=10000)
        self.assertEqual(self.terminal.wait(30), 0)
        self.assertLess(len(printer.received), 64 << 20)


class ConsoleCharacters(TwinTest):
    """A line with characters beyond ASCII, in a console window and in a pipe."""

    ARGS = ["--set-default=", "--ext=ラü"]
    LINE = "Printer for .ラü files: "

    def test_a_console_window_shows_the_characters(self):
        # Through the twin (the console's handles handed over), and vantrelo.exe started from a
        # console program.
        for argv in (["wine", self.com] + self.ARGS, ["wine", "cmd", "/c", "vantrelo.exe"] + self.ARGS):
            with self.subTest(argv=argv[1:3]):
                code, shown = run_in_terminal(argv, self.box.dir)
                # The terminal draws the trailing blank as an erase to the end of the line.
                self.assertIn(self.LINE.rstrip().encode() + b"\x1b[K\r", shown)
                self.assertEqual(code, 0)

    def test_a_pipe_gets_the_utf8_bytes(self):
        for exe in (self.com, self.box.exe):
            with self.subTest(program=os.path.basename(exe)):
                r = harness.run(exe, self.ARGS, cwd=self.box.dir, env={"LC_ALL": "C.UTF-8"}, pipe=True)
                self.assertEqual((r.returncode, r.stdout), (0, (self.LINE + "\r\n").encode()))


if __name__ == "__main__":
    unittest.main()
