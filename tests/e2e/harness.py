"""End-to-end test helpers: the real vantrelo.exe under Wine, on the rig that `scripts/rig up` starts.

The rig's state (Wine prefix, X display, private CUPS server, virtual printer) is read from
$VANTRELO_RIG_DIR/state.json (default <repo>/build/rig). The build folder is
$VANTRELO_BUILD_DIR (default <repo>/build/windows).

Printers: Wine reads the CUPS queues into its printer list when a process loads winspool.drv
while no other process has it loaded, and makes the CUPS default queue the Windows default (or,
without one, the first queue). So printers are changed only while no vantrelo.exe runs, and
every change is followed by a probe process that brings Wine's list up to date and checks it.
"""
import atexit
import contextlib
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
BUILD_DIR = os.path.abspath(os.environ.get("VANTRELO_BUILD_DIR") or os.path.join(REPO, "build", "windows"))
RIG_DIR = os.environ.get("VANTRELO_RIG_DIR") or os.path.join(REPO, "build", "rig")

CAPTION = "Corvanti Vantrelo Utility"
# The console lines that several commands answer with.
FILE_MISSING = b"The specified file does not exist!\r\n"
PRINTER_MISSING = b"The specified printer does not exist!\r\n"
DLL_OVERRIDES = "winemenubuilder.exe=d;mscoree=;mshtml="
WINDOWS_KEY = r"HKCU\Software\Microsoft\Windows NT\CurrentVersion\Windows"


class RigNotUp(Exception):
    pass


_state = None


def state():
    """The running rig's state; raises RigNotUp when the rig is not up."""
    global _state
    if _state is None:
        try:
            with open(os.path.join(RIG_DIR, "state.json")) as f:
                s = json.load(f)
        except (OSError, ValueError):
            raise RigNotUp("no rig state in %s (run scripts/rig up)" % RIG_DIR)
        if not all(os.path.exists("/proc/%d" % pid) for pid in s.get("pids", {}).values()) or "vprinter" not in s:
            raise RigNotUp("the rig in %s is not fully up (run scripts/rig up)" % RIG_DIR)
        _state = s
    return _state


def wine_env(display=False):
    """Environment for a Wine process. Without `display` there is no X display: a window or a
    message box cannot appear at all."""
    s = state()
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "LPDEST", "PRINTER", "WAYLAND_DISPLAY")}
    env.update(WINEPREFIX=s["wineprefix"], WINEDEBUG="-all,err+virtual", WINEDLLOVERRIDES=DLL_OVERRIDES,
               CUPS_SERVER=s["cups_server"])
    if display:
        env["DISPLAY"] = s["display"]
    return env


def win_path(path):
    """The Windows path under which Wine shows a Linux path (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def tool(name):
    return os.path.join(BUILD_DIR, name)


# ---- running programs ----

class Result:
    def __init__(self, returncode, stdout, stderr):
        self.returncode, self.stdout, self.stderr = returncode, stdout, stderr

    def __repr__(self):
        return "Result(rc=%r, stdout=%r, stderr=%r)" % (self.returncode, self.stdout, self.stderr[-500:])


# What Wine's launcher prints when it could not start a program at all, which happens now and
# then on a busy machine: the program never ran, so it is started again.
NOT_STARTED = b"Application could not be started"
# What Wine says (on standard error, the only message it is let print) when it could not lay out a
# new process's memory, which happens now and then too (exit code 1, nothing run): started again.
NOT_MAPPED = "failed to map the shared user data"


def run(exe, args=(), timeout=30, display=False, cwd=None, no_stdout=False, env=None, pipe=False):
    """Runs a Windows program to its end. Standard output goes to a file (with `pipe`, a pipe)
    and comes back as the exact bytes written. With `no_stdout` the program starts with no
    standard output at all (as from a shortcut). `env` adds to (or replaces) the Wine variables.
    A program still running after `timeout` seconds is killed and the test fails."""
    for attempt in range(3):
        r = _run_once(exe, args, timeout, display, cwd, no_stdout, env, pipe)
        if attempt == 2 or not (r.returncode == 1 and (r.stdout.startswith(NOT_STARTED) or NOT_MAPPED in r.stderr)):
            return r


def _run_once(exe, args, timeout, display, cwd, no_stdout, env, pipe):
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        preexec = (lambda: os.close(1)) if no_stdout else None
        p = subprocess.Popen(["wine", exe, *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE if pipe else out,
                             stderr=err, env=dict(wine_env(display), **(env or {})), cwd=cwd, preexec_fn=preexec)
        try:
            piped, _ = p.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            raise AssertionError("%s %s did not end within %s s" % (os.path.basename(exe), list(args), timeout))
        out.seek(0)
        err.seek(0)
        return Result(p.returncode, piped if pipe else out.read(), err.read().decode(errors="replace"))


def spawn(exe, command_line, cwd=None, timeout=30):
    """Runs `exe` (a Windows path) with exactly `command_line` as its command line, through
    wintool.exe, where \\uXXXX is one UTF-16 code unit and \\\\ a backslash. The program has
    wintool's standard handles: its output comes back as in run()."""
    return run(tool("wintool.exe"), ["spawn", exe, command_line, "--timeout", str(timeout * 1000)],
               timeout=timeout + 15, cwd=cwd)


class Background:
    """A Windows program running in the background (a window test). Its stdout goes to a file."""

    def __init__(self, exe, args=(), display=True, cwd=None, env=None):
        self.out = tempfile.TemporaryFile()
        self.args = list(args)
        self.proc = subprocess.Popen(["wine", exe, *args], stdin=subprocess.DEVNULL, stdout=self.out,
                                     stderr=subprocess.DEVNULL, env=dict(wine_env(display), **(env or {})), cwd=cwd)

    def wait(self, timeout=15):
        """The exit code; kills the program and fails when it does not end in time."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("program %s did not end within %s s" % (self.args, timeout))

    def stdout(self):
        self.out.seek(0)
        return self.out.read()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def poll(probe, timeout=10, interval=0.05):
    """Calls `probe` until it gives a true value or `timeout` seconds have passed; returns its
    last value. For a state that comes about by itself (a window that rescales, a focus that
    returns): the caller then checks that value exactly."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value or time.monotonic() > end:
            return value
        time.sleep(interval)


# ---- the UI driver ----

class DriverError(AssertionError):
    def __init__(self, command, lines, returncode):
        super().__init__("uidriver %s failed (%s): %s" % (command, returncode, lines))
        self.lines, self.returncode = lines, returncode


def _driver_args(command, options):
    args = [command]
    for key, value in options.items():
        key = "--" + ("class" if key == "cls" else key.replace("_", "-"))
        if value is True:
            args.append(key)
        elif value is not None and value is not False:
            args += [key, str(value)]
    return args


class _DriverSession:
    """One long-lived `uidriver serve` process: a Wine process start per command would cost a
    third of a second."""

    def __init__(self):
        self.proc = subprocess.Popen(["wine", tool("uidriver.exe"), "serve"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=wine_env(True))
        self.buf = b""

    def call(self, words, timeout):
        self.proc.stdin.write(("\x1f".join(words) + "\n").encode())
        self.proc.stdin.flush()
        lines, end = [], time.monotonic() + timeout
        while True:
            while b"\n" not in self.buf:
                left = end - time.monotonic()
                if left <= 0 or not select.select([self.proc.stdout], [], [], left)[0]:
                    self.close()
                    raise AssertionError("uidriver %s gave no answer within %s s" % (words, timeout))
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    self.close()
                    raise AssertionError("uidriver ended during %s" % words)
                self.buf += chunk
            line, self.buf = self.buf.split(b"\n", 1)
            if line.strip():
                obj = json.loads(line)
                if list(obj) == ["done"]:
                    return lines, obj["done"]
                lines.append(obj)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


_session = None


def driver(command, check=True, **options):
    """Runs one uidriver command; returns its JSON lines as dicts. Options become --key value
    (underscores turn into dashes, cls into class; True makes a flag). With `check`, a failure
    raises DriverError."""
    global _session
    wait_ms = int(options.get("timeout", 5000)) + int(options.get("duration", 0))
    if _session is None or _session.proc.poll() is not None:
        _session = _DriverSession()
        atexit.register(_session.close)
    lines, rc = _session.call(_driver_args(command, options), wait_ms / 1000 + 20)
    if check and rc != 0:
        raise DriverError(command, lines, rc)
    return lines


class Watch:
    """Watches, in the background, for a window that matches the filters, until stop() (or the
    duration runs out). stop() gives the window seen, or None."""

    def __init__(self, duration_ms=30000, **filters):
        self.stop_file = tempfile.mktemp(prefix="vantrelo-watch-")
        args = _driver_args("watch", dict(filters, duration=duration_ms, stop_file=win_path(self.stop_file)))
        self.proc = subprocess.Popen(["wine", tool("uidriver.exe"), *args], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=wine_env(True))
        self.timeout = duration_ms / 1000 + 20
        first = self.proc.stdout.readline()  # {"watching":true} once it polls
        if b"watching" not in first:
            self.proc.kill()
            raise AssertionError("uidriver watch did not start: %r" % first)

    def stop(self):
        open(self.stop_file, "w").close()
        try:
            out, _ = self.proc.communicate(timeout=self.timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise AssertionError("uidriver watch did not end")
        finally:
            os.remove(self.stop_file)
        result = json.loads(out.decode().strip().splitlines()[-1])
        return result if result.get("seen") else None


# ---- printers: private CUPS queues on the virtual printer ----

def _cups(*args, check=True):
    r = subprocess.run(list(args), env=wine_env(), stdin=subprocess.DEVNULL, capture_output=True, text=True,
                       timeout=30)
    if check and r.returncode != 0:
        raise AssertionError("%s failed: %s" % (" ".join(args), r.stderr.strip()))
    return r.stdout


def queues():
    """{queue name: virtual printer port} of the CUPS queues, in CUPS's order."""
    out = _cups("lpstat", "-v", check=False)
    return {m.group(1): int(m.group(2))
            for m in re.finditer(r"^device for (\S+): socket://127\.0\.0\.1:(\d+)", out, re.M)}


def wait_until_delivered(timeout=30):
    """Waits (within `timeout` seconds) until CUPS holds no job and no virtual printer is still
    receiving one: every job sent so far has then arrived whole. A program hands its job to CUPS
    before it ends, so after it ended this is the moment to count what it printed, and to see
    that it printed nothing."""
    end = time.monotonic() + timeout
    dirs = [slot["dir"] for slot in state()["vprinter"]["slots"]]
    while _cups("lpstat", "-o", check=False).strip() or any(
            n.endswith(".part") for d in dirs for n in os.listdir(d)):
        if time.monotonic() > end:
            raise AssertionError("jobs still pending after %d s: %s" % (timeout, _cups("lpstat", "-o", check=False)))
        time.sleep(0.05)


def cancel_stuck_jobs(settle=2.0, timeout=30):
    """Lets the jobs under way arrive, then cancels the ones that stay in CUPS: a Wine program
    killed while it hands a job to CUPS leaves one that never completes (Windows' spooler deletes
    the jobs of a program that ended). Returns how many were cancelled."""
    end = time.monotonic() + timeout
    dirs = [slot["dir"] for slot in state()["vprinter"]["slots"]]
    last, since = None, time.monotonic()
    while time.monotonic() < end:
        pending = _cups("lpstat", "-o", check=False).strip()
        if pending != last or any(n.endswith(".part") for d in dirs for n in os.listdir(d)):
            last, since = pending, time.monotonic()
        elif time.monotonic() - since >= settle:
            break
        time.sleep(0.1)
    stuck = len(last.splitlines()) if last else 0
    if stuck:
        _cups("cancel", "-a", check=False)
        wait_until_delivered(timeout)
    return stuck


def clear_jobs(timeout=30):
    """Lets every job still under way arrive, then forgets every job the virtual printers
    received: a test sees only its own, also on a printer it keeps from the test before."""
    wait_until_delivered(timeout)
    for slot in state()["vprinter"]["slots"]:
        for n in os.listdir(slot["dir"]):
            os.remove(os.path.join(slot["dir"], n))


def jobs_by_printer():
    """{printer: number of jobs received} of every printer that received any, once every job
    under way has arrived."""
    wait_until_delivered()
    return {name: len(jobs_for(name)) for name in queues() if jobs_for(name)}


def _slot_dir(port):
    for slot in state()["vprinter"]["slots"]:
        if slot["port"] == port:
            return slot["dir"]
    raise AssertionError("port %d is no virtual printer port" % port)


def _add_queue(name):
    used = set(queues().values())
    free = [s for s in state()["vprinter"]["slots"] if s["port"] not in used]
    if not free:
        raise AssertionError("all virtual printer ports are in use")
    slot = free[0]
    for f in os.listdir(slot["dir"]):  # the new printer starts with no jobs
        os.remove(os.path.join(slot["dir"], f))
    _cups("lpadmin", "-p", name, "-E", "-v", "socket://127.0.0.1:%d" % slot["port"])


def windows_printers(restore=(), no_default=False):
    """(printer names in the spooler's order, Windows default or None) as a Windows program sees
    them. The probe also brings Wine's printer list up to date with CUPS (see spoolprobe.cpp for
    `restore` and `no_default`)."""
    args = ["list"] + [a for n in restore for a in ("--restore", n)] + (["--no-default"] if no_default else [])
    r = run(tool("spoolprobe.exe"), args, timeout=30)
    if r.returncode != 0:
        raise AssertionError("spoolprobe failed: %r" % r)
    lines = [json.loads(line) for line in r.stdout.decode().splitlines()]
    names = [line["printer"] for line in lines if "printer" in line]
    default = next((line["default"] for line in lines if "default" in line), None)
    return names, default


def set_printers(names, default=""):
    """Makes the installed printers exactly `names` (a new one gets a fresh virtual printer) and
    sets the Windows default: `default` names it, None leaves Windows with no default printer,
    and by default the first of `names` is the default. Checks that a Windows program sees
    exactly that."""
    names = list(names)
    if default == "" and names:
        default = names[0]
    current = queues()
    for name in current:
        if name not in names:
            _cups("lpadmin", "-x", name)
    for name in names:
        if name not in current:
            _add_queue(name)
    if names:
        # Wine makes the CUPS default queue the Windows default; for "no default", the probe
        # then takes away what Wine needs for that (see spoolprobe.cpp).
        _cups("lpadmin", "-d", default or names[0])
    listed, seen_default = windows_printers(restore=names, no_default=default is None)
    if sorted(listed) != sorted(names) or seen_default != (default or None):
        raise AssertionError("Wine shows printers %s with default %r, wanted %s with default %r (is a "
                             "vantrelo.exe still running?)" % (listed, seen_default, sorted(names), default))


def add_printer(name):
    """Adds printer `name`; the Windows default stays as it is."""
    names, default = windows_printers()
    set_printers(names + [name], default=default)


def remove_printer(name):
    """Removes printer `name`; when it was the Windows default, the first remaining one is."""
    names, default = windows_printers()
    set_printers([n for n in names if n != name], default="" if default == name else default)


def set_windows_default(name):
    """Makes `name` the Windows default printer; None leaves Windows with no default printer."""
    set_printers(windows_printers()[0], default=name)


def hold_spooling(test):
    """Stops the rig's CUPS server until `test` ends (or resume_spooling): a Wine program that
    hands it a job then blocks inside the spooler, as a print to a slow printer would."""
    os.kill(state()["pids"]["cupsd"], signal.SIGSTOP)
    test.addCleanup(resume_spooling)


def resume_spooling():
    os.kill(state()["pids"]["cupsd"], signal.SIGCONT)


def network_port():
    """A virtual printer port that no CUPS queue prints to: a network label printer listening on
    127.0.0.1, for the tests that print straight to an address. Take it after setting the
    printers, which may give a new queue a free port."""
    used = set(queues().values())
    for slot in state()["vprinter"]["slots"]:
        if slot["port"] not in used:
            return slot["port"]
    raise AssertionError("all virtual printer ports are in use")


class SlowPrinter:
    """A network label printer on 127.0.0.1 that takes one connection and reads `rate` bytes a
    second (0: nothing at all), in a thread of its own; `received` is what it took so far, and once
    the sender has ended the job it closes the connection. For the prints that must still be
    running when a test acts on them."""

    def __init__(self, test, rate=0):
        self.rate, self.received, self.connected = rate, bytearray(), threading.Event()
        # How the sender ended the connection: "closed" (a normal close), "reset", or None (not yet).
        self.ended, self.ended_event = None, threading.Event()
        self.listener = socket.socket()
        # A small receive buffer: what the printer has not read stays with the sender.
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.address = "socket://127.0.0.1:%d" % self.port
        self.stopped = threading.Event()
        self.conn = None
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()
        test.addCleanup(self.close)

    def _serve(self):
        try:
            self.conn, _ = self.listener.accept()
        except OSError:
            return
        self.connected.set()
        while not self.stopped.is_set():
            try:
                if self.rate == 0:
                    # Reads nothing, but looks at how the connection stands.
                    if select.select([self.conn], [], [], 0.1)[0] and not self.conn.recv(1, socket.MSG_PEEK):
                        self._end("closed")
                        return
                    self.stopped.wait(0.1)
                    continue
                chunk = self.conn.recv(max(1, self.rate // 10))
            except ConnectionResetError:
                self._end("reset")
                return
            except OSError:
                return
            if not chunk:
                self._end("closed")
                self.conn.close()  # the job has ended: a printer closes its side too
                return
            self.received += chunk
            self.stopped.wait(0.1)

    def _end(self, how):
        self.ended = how
        self.ended_event.set()

    def close(self):
        self.stopped.set()
        for s in (self.conn, self.listener):
            if s is not None:
                s.close()
        self.thread.join(5)


class Receiver:
    """A network label printer on 127.0.0.1 that takes any number of jobs at once, one per
    connection, each read to its end in a thread of its own. Its port is fixed when it is made; it
    listens only from start() on (a printer switched on later refuses connections until then).
    `jobs` holds each job's bytes in the order they ended. A connection that never ends (a Wine
    program killed while it sends: its wine server keeps the socket open) holds only its own
    thread, and is closed when the test ends."""

    def __init__(self, test):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        self.address = "socket://127.0.0.1:%d" % self.port
        self.jobs, self.listener, self.thread, self.open = [], None, None, set()
        self.lock = threading.Lock()
        test.addCleanup(self.close)

    def start(self):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", self.port))
        self.listener.listen(64)
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            with self.lock:
                self.open.add(conn)
            threading.Thread(target=self._receive, args=(conn,), daemon=True).start()

    def _receive(self, conn):
        data = bytearray()
        try:
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                data += chunk
        except OSError:
            pass
        with self.lock:
            self.open.discard(conn)
            if data:
                self.jobs.append(bytes(data))
        conn.close()

    def close(self):
        if self.listener is not None:
            self.listener.close()
        if self.thread is not None:
            self.thread.join(5)
        with self.lock:
            for conn in list(self.open):
                try:
                    conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass


def ZplPrinter(test, **options):
    """The virtual ZPL printer of tests/tools/zpl_printer.py on a free port of 127.0.0.1, started,
    and closed when the test ends. `options` are its paces (parse_rate, formats_per_second,
    label_seconds, ...); a test changes its state while a job runs (`state("paper_out")`)."""
    tools = os.path.join(REPO, "tests", "tools")
    if tools not in sys.path:
        sys.path.insert(0, tools)
    import zpl_printer
    printer = zpl_printer.ZplPrinter(**options).start()
    test.addCleanup(printer.close)
    return printer


class Watcher:
    """vantrelo.exe --watch=<folder> running in the background, its standard output in a file."""

    def __init__(self, box, folder, *args, display=False):
        self.box, self.folder = box, folder
        self.proc = box.start("--watch=" + win_path(folder), *args, display=display)

    def lines(self):
        return self.proc.stdout().decode("utf-8", errors="replace").splitlines()

    def wait_for(self, text, count=1, timeout=30):
        """Waits until `count` lines hold `text`; returns the lines."""
        end = time.monotonic() + timeout
        while True:
            lines = self.lines()
            if sum(text in line for line in lines) >= count:
                return lines
            if time.monotonic() > end or self.proc.proc.poll() is not None:
                raise AssertionError("the watcher did not say %r %d time(s) within %s s; it said %s (exit %s)"
                                     % (text, count, timeout, lines[-20:], self.proc.proc.poll()))
            time.sleep(0.05)

    def printed(self):
        """The names the watcher said it printed, in its order."""
        return [line.split(" ")[1] for line in self.lines() if line.startswith("Printed ")]

    def wait(self, timeout=30):
        return self.proc.wait(timeout)


def jobs_for(name):
    """The jobs that printer `name` received so far, oldest first, each as its exact bytes."""
    return jobs_at(queues()[name])


def jobs_at(port):
    """The jobs that the virtual printer on `port` received so far, oldest first."""
    d = _slot_dir(port)
    jobs = []
    for f in sorted(n for n in os.listdir(d) if n.endswith(".bin")):
        with open(os.path.join(d, f), "rb") as fh:
            jobs.append(fh.read())
    return jobs


def wait_for_jobs(name, count=1, timeout=15):
    """Waits until printer `name` has received `count` jobs; returns them (all received)."""
    end = time.monotonic() + timeout
    while True:
        jobs = jobs_for(name)
        if len(jobs) >= count or time.monotonic() > end:
            break
        time.sleep(0.05)
    if len(jobs) < count:
        raise AssertionError("printer %s received %d job(s) in %s s, expected %d; CUPS jobs: %s"
                             % (name, len(jobs), timeout, count, _cups("lpstat", "-W", "all", "-o", check=False)))
    return jobs


def wait_for_job(name, timeout=15):
    """Waits for the first job of printer `name` and returns its bytes."""
    return wait_for_jobs(name, 1, timeout)[0]


# ---- registry ----

CLASSES = r"HKCU\Software\Classes"
FILE_CLASS = "Vantrelo.RawFile"
CLASS = CLASSES + "\\" + FILE_CLASS
# What --register and --unregister print.
REGISTERED = b"These file types will now be printed with Vantrelo: "
REMOVED = b"Removed file associations: "


def reg(*args):
    """Runs Wine's reg.exe with `args`."""
    return run("reg", list(args), timeout=30)


def _unquote(text, start):
    """The .reg string that starts at text[start] (a double quote) and the index after it."""
    out, i = [], start + 1
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            out.append(text[i + 1])
            i += 2
        elif c == '"':
            return "".join(out), i + 1
        else:
            out.append(c)
            i += 1
    raise AssertionError("unterminated string in reg export: %r" % text)


def tree(key):
    """{subkey path relative to `key` ('' for the key itself): {value name ('' for the default
    value): data}} of `key` and all its subkeys, or None when `key` does not exist. Text values
    come back exactly (reg export writes UTF-16); other types as reg export spells them."""
    fd, path = tempfile.mkstemp(suffix=".reg")
    os.close(fd)
    try:
        if reg("export", key, win_path(path), "/y").returncode != 0:
            return None
        with open(path, "rb") as f:
            text = f.read().decode("utf-16")
    finally:
        os.remove(path)
    root = "HKEY_CURRENT_USER" + key[len("HKCU"):]
    keys, current = {}, None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            name = line[1:-1]
            assert name.lower().startswith(root.lower()), (name, root)
            current = keys.setdefault(name[len(root):].lstrip("\\"), {})
        elif line.startswith("@=") or line.startswith('"'):
            if line.startswith("@="):
                name, at = "", 1
            else:
                name, at = _unquote(line, 0)
            assert line[at] == "=", line
            data = line[at + 1:]
            current[name] = _unquote(data, 0)[0] if data.startswith('"') else data
    return keys


def default_value(key):
    t = tree(key)
    return None if t is None else t[""].get("")


def subkeys(key):
    """The names of the subkeys of `key`, in the registry's order."""
    out = reg("query", key).stdout.decode("utf-8", errors="replace")
    prefix = "HKEY_CURRENT_USER" + key[len("HKCU"):] + "\\"
    return [line.strip()[len(prefix):] for line in out.splitlines() if line.strip().startswith(prefix)]


def set_default(key, data):
    r = reg("add", key, "/ve", "/d", data, "/f")
    assert r.returncode == 0, r


def set_value(key, name, data):
    r = reg("add", key, "/v", name, "/d", data, "/f")
    assert r.returncode == 0, r


def delete_keys(keys):
    """Deletes the given keys with all their subkeys, in one run of reg.exe; missing ones are no error."""
    fd, path = tempfile.mkstemp(suffix=".reg")
    with os.fdopen(fd, "w", encoding="utf-16", newline="") as f:
        f.write("Windows Registry Editor Version 5.00\r\n")
        for key in keys:
            f.write("\r\n[-HKEY_CURRENT_USER%s]\r\n" % key[len("HKCU"):])
    try:
        # Wine's reg.exe now and then fails an import without a word (a key still open in a
        # process that is ending): the same import is tried again.
        for attempt in range(3):
            r = reg("import", win_path(path))
            if r.returncode == 0:
                break
            time.sleep(0.5)
        assert r.returncode == 0, r
    finally:
        os.remove(path)


def save_keys(keys):
    """Exports `keys` to a new folder, whose name it returns, for restore_keys."""
    saved = tempfile.mkdtemp(prefix="vantrelo-reg-")
    for i, key in enumerate(keys):
        reg("export", key, win_path(os.path.join(saved, "%d.reg" % i)), "/y")
    return saved


def restore_keys(keys, saved):
    """Puts `keys` back as save_keys found them (a key that did not exist then is gone)."""
    delete_keys(keys)
    for name in sorted(os.listdir(saved)):
        reg("import", win_path(os.path.join(saved, name)))
    shutil.rmtree(saved, ignore_errors=True)


class KeysKept:
    """Saves registry keys when a test module starts and puts them back when it ends, so that a
    run leaves the registry as it found it. In a module:

        _keys = harness.KeysKept(TOUCHED)
        setUpModule, tearDownModule = _keys.save, _keys.restore
    """

    def __init__(self, keys):
        self.keys, self.saved = list(keys), None

    def save(self):
        state()
        self.saved = save_keys(self.keys)

    def restore(self):
        if self.saved is not None:
            restore_keys(self.keys, self.saved)
            self.saved = None


def reg_query(key, value):
    """A registry value's data as `reg query` shows it, or None when it is missing."""
    r = run("reg", ["query", key, "/v", value], timeout=30)
    for line in r.stdout.decode(errors="replace").splitlines():
        parts = line.strip().split("    ")
        if len(parts) >= 2 and parts[0].lower() == value.lower():
            return parts[2] if len(parts) > 2 else ""
    return None


def reg_add(key, value, data, kind="REG_SZ"):
    r = run("reg", ["add", key, "/v", value, "/t", kind, "/d", data, "/f"], timeout=30)
    if r.returncode != 0:
        raise AssertionError("reg add failed: %r" % r)


def reg_delete(key, value=None):
    """Deletes a value, or the whole key when `value` is None; a missing one is no error."""
    run("reg", ["delete", key] + (["/v", value] if value is not None else []) + ["/f"], timeout=30)


# ---- write protection ----

def write_protect(test, *paths):
    """Makes files and folders unwritable even for root (the ext4 immutable flag) until `test`
    ends. Fails the test when that cannot be done: every test that asks for it checks what a
    write-protected folder or file must do, which it could not check otherwise."""
    for path in paths:
        r = subprocess.run(["chattr", "+i", path], capture_output=True, timeout=30)
        test.assertEqual(r.returncode, 0, "chattr +i %s: %s" % (path, r.stderr.decode(errors="replace")))
        test.addCleanup(subprocess.run, ["chattr", "-i", path], capture_output=True, timeout=30)
    for folder in (p for p in paths if os.path.isdir(p)):
        probe = os.path.join(folder, "vantrelo-write-probe")
        try:
            open(probe, "wb").close()
        except OSError:
            continue
        os.remove(probe)
        test.fail("the write-protected folder %s is still writable" % folder)


# ---- files held by another program ----

@contextlib.contextmanager
def held(path, share):
    """Keeps `path` open in another process with the given sharing (none, read, write, rw, rwd)."""
    p = subprocess.Popen(["wine", tool("wintool.exe"), "hold", win_path(path), "--share", share, "--seconds", "120"],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=wine_env())
    try:
        line = p.stdout.readline()
        if json.loads(line or b"{}").get("held") is not True:
            raise AssertionError("wintool could not hold %s: %r" % (path, line))
        yield
    finally:
        p.stdin.close()
        try:
            p.wait(30)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


# ---- a private copy of the program ----

class Sandbox:
    """A temporary folder holding a copy of vantrelo.exe, so that its vantrelo.ini (kept beside
    the executable) is the test's own. Programs started here are killed at cleanup."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="vantrelo-e2e-")
        self.exe = os.path.join(self.dir, "vantrelo.exe")
        shutil.copy2(os.path.join(BUILD_DIR, "vantrelo.exe"), self.exe)
        self.ini = os.path.join(self.dir, "vantrelo.ini")
        self.win_exe = win_path(self.exe)
        self._background = []

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def files(self):
        return sorted(os.listdir(self.dir))

    def run(self, *args, timeout=30, display=False, no_stdout=False):
        """Runs vantrelo.exe with `args`, in the sandbox folder, to its end."""
        return run(self.exe, args, timeout=timeout, display=display, cwd=self.dir, no_stdout=no_stdout)

    def start(self, *args, display=True):
        """Starts vantrelo.exe with `args` in the background (a window test)."""
        b = Background(self.exe, args, display=display, cwd=self.dir)
        self._background.append(b)
        return b

    def start_tool(self, name, args, display=False):
        """Starts a test tool of the build with `args` in the background, in the sandbox folder."""
        b = Background(tool(name), args, display=display, cwd=self.dir)
        self._background.append(b)
        return b

    def window(self, timeout=30000, caption=CAPTION):
        """Waits for this copy's main window and describes it. The bound is generous: on a busy
        machine Wine's first start of a new copy can take several seconds. When no window comes,
        the failure says what became of the programs started and which windows the copy has."""
        try:
            return driver("wait", caption=caption, exe=self.win_exe, timeout=timeout)[0]
        except DriverError as e:
            programs = ["%s: %s, output %r" % (b.args, "running" if b.proc.poll() is None else
                                               "ended with %s" % b.proc.returncode, b.stdout()[-400:])
                        for b in self._background]
            windows = driver("windows", check=False, exe=self.win_exe, hidden=True)
            raise AssertionError("no window %r of %s within %d ms (%s); programs: %s; its windows: %s"
                                 % (caption, self.win_exe, timeout, e, programs or "none", windows)) from None

    def cleanup(self):
        for b in self._background:
            b.kill()
        shutil.rmtree(self.dir, ignore_errors=True)


class TestCase(unittest.TestCase):
    """A test with its own sandbox (self.box), removed with everything it started."""

    def setUp(self):
        state()
        clear_jobs()
        self.box = Sandbox()
        self.addCleanup(self.box.cleanup)
