"""vantrelo.com, the console twin, and console output: the twin starts vantrelo.exe beside it with
its command line unchanged and its standard handles, waits for it and ends with its exit code;
a console window shows the characters of a line, a pipe or a file gets its UTF-8 bytes."""
import os
import pty
import select
import shutil
import tempfile
import time
import unittest

import harness

VERSION_LINE = b"Corvanti Vantrelo Utility 1.1.0.0\r\n"
FILE_MISSING = b"The specified file does not exist!\r\n"
PRINTER_MISSING = b"The specified printer does not exist!\r\n"
LABEL = b"^XA^FO50,50^A0N,40,40^FDTwin^FS^XZ\r\n"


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


def run_in_terminal(argv, cwd, timeout=30):
    """Runs `argv` (a Wine command) in `cwd` in a new pseudo-terminal, so that Wine gives a
    console program a real console drawn on that terminal; returns (exit code, every byte the
    terminal received). The terminal's character set is UTF-8."""
    for attempt in range(3):
        code, received = _run_in_terminal_once(argv, cwd, timeout)
        if attempt == 2 or not (code == 1 and harness.NOT_STARTED in received):
            return code, received


def _run_in_terminal_once(argv, cwd, timeout):
    env = dict(harness.wine_env(), LC_ALL="C.UTF-8")
    pid, fd = pty.fork()
    if pid == 0:  # the child becomes the command
        try:
            os.chdir(cwd)
            os.execvpe(argv[0], argv, env)
        finally:
            os._exit(127)
    received, end = b"", time.monotonic() + timeout
    try:
        while time.monotonic() < end:
            if not select.select([fd], [], [], 0.2)[0]:
                continue
            try:
                chunk = os.read(fd, 65536)
            except OSError:  # EIO: the terminal's other side is closed, the command has ended
                break
            if not chunk:
                break
            received += chunk
    finally:
        os.close(fd)
    while True:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status), received
        if time.monotonic() > end:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
            raise AssertionError("%s did not end within %s s; it showed %r" % (argv, timeout, received))
        time.sleep(0.05)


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
        for args, line, code in ((["-v"], VERSION_LINE, 0),
                                 (["-f", "missing.zpl", "-p", "Zebra"], FILE_MISSING, 1),
                                 (["-f", "label.zpl", "-p", "Nowhere"], PRINTER_MISSING, 2),
                                 (["-f", "label.zpl", "-p", "Zebra"], b"", 0)):
            with self.subTest(args=args):
                r = harness.run(self.com, args, cwd=self.box.dir)
                self.assertEqual((r.returncode, r.stdout), (code, line), r)
        self.assertEqual(harness.jobs_for("Zebra"), [LABEL])
        self.assertEqual(self.box.files(), ["label.zpl", "vantrelo.com", "vantrelo.exe"])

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
            ('\t-f  "label ü ラ.zpl"  -p  "Nowhere "', PRINTER_MISSING, 2),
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
