#!/usr/bin/env python3
"""Measures vantrelo.exe against the floor programs on the rig and writes bench/RESULTS.md.
Run through bench/run, which builds what is needed and brings the rig up (and down again).

Every time figure is a set of rounds; in each round every program of the figure runs once, in an
order that rotates from round to round, timed by hyperfine (one run per command, the spooler
queue settled before each). A figure's ratio is the median of the per-round ratios Vantrelo /
floor, its spread the interquartile range of those ratios. The window figure is timed by
showtimer.exe (start until the window is visible), which stays up through all its rounds. The
hot folder's figures are measured by hot_folder.py.

    python3 bench/bench.py [--quick] [--only SECTION[,SECTION...]] [--out FILE]

--only measures some sections alone (bench/run --only window: the window figures in a minute or
two); its table is printed, and written to a file only when --out names one.
"""
import argparse
import datetime
import json
import os
import platform
import random
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
import confirm_cost  # noqa: E402
import harness  # noqa: E402
import hot_folder  # noqa: E402

PRINTER = "Bench"
MB = 1000 * 1000
BIG_SIZE = 100 * MB
HUGE_SIZE = 1000 * MB
TIME_TARGET, WINDOW_TARGET = 1.05, 1.05
MEMORY_SLACK = 8 * MB  # above the peak of a process that prints the label
SETTINGS_SIZE = 50 * MB  # a settings file of very many short lines
SETTINGS_FACTOR = 4  # what reading it may cost a print, in times its size
EXE_TARGET = 1.5 * MB


T0 = time.monotonic()


def log(msg):
    print("bench: %5.0f s  %s" % (time.monotonic() - T0, msg), file=sys.stderr, flush=True)


# ---- the spooler queue ----

def slot_dir():
    return harness._slot_dir(harness.queues()[PRINTER])


def settle_command(flush=False):
    """A command that waits (120 s at most) until CUPS holds no job for the printer and the
    virtual printer is receiving none; with `flush`, it then writes the page cache out, so that
    the writes of an earlier large job do not land in the next run. A shell, not Python: it runs
    before every timed run."""
    script = 'while [ -n "$(lpstat -o %s)" ] || ls %s | grep -q "part$"; do sleep 0.02; done' % (
        PRINTER, shlex.quote(slot_dir()))
    return ["timeout", "120", "sh", "-c", script + ("; sync" if flush else "")]


def settle():
    if subprocess.run(settle_command(), env=harness.wine_env()).returncode != 0:
        raise RuntimeError("the print queue did not empty within 120 s")


def collect_jobs(count, size, timeout=120, d=None):
    """Waits for `count` received jobs (of the bench printer, or in the virtual printer folder
    `d`), checks that each holds `size` bytes, and removes them."""
    d = d or slot_dir()
    end = time.monotonic() + timeout
    while True:
        jobs = sorted(f for f in os.listdir(d) if f.endswith(".bin"))
        if len(jobs) >= count or time.monotonic() > end:
            break
        time.sleep(0.05)
    sizes = [os.path.getsize(os.path.join(d, f)) for f in jobs]
    for f in os.listdir(d):
        os.remove(os.path.join(d, f))
    if len(jobs) != count or any(s != size for s in sizes):
        raise RuntimeError("the printer received jobs of %s bytes, expected %d of %d bytes" % (sizes, count, size))


# ---- statistics ----

def quartiles(values):
    if len(values) == 1:
        return values[0], values[0], values[0]
    q1, q2, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return q1, q2, q3


class Figure:
    """One row of the table. The target applies to the median ratio, or with `on_value` to
    Vantrelo's own median."""

    def __init__(self, name, unit, vantrelo, floor, ratios, target=None, target_text="none", on_value=False,
                 cpu_ratios=()):
        self.name, self.unit, self.target, self.target_text = name, unit, target, target_text
        self.vantrelo, self.floor, self.ratios, self.on_value = vantrelo, floor, ratios, on_value
        self.cpu_ratios = cpu_ratios

    def met(self):
        if self.target is None:
            return "—"
        value = quartiles(self.vantrelo if self.on_value else self.ratios)[1]
        verdict = "yes" if value <= self.target else "**no**"
        if not self.on_value:
            low, high = median_interval(self.ratios)
            if low <= self.target <= high:  # the run cannot tell
                verdict += " (95%% CI of the median %.3f–%.3f)" % (low, high)
        return verdict


def median_interval(values, resamples=2000):
    """A 95% bootstrap confidence interval of the median (fixed seed: the same data give the
    same interval)."""
    rng = random.Random(0)
    medians = sorted(statistics.median(rng.choices(values, k=len(values))) for _ in range(resamples))
    return medians[int(0.025 * resamples)], medians[int(0.975 * resamples) - 1]


def paired(rounds, a, b):
    return [r[a] / r[b] for r in rounds]


def timing(name, rounds, a, b, target=None, target_text="none"):
    """The figure of program `a` against program `b` in the same rounds."""
    cpu = paired(rounds, a + " cpu", b + " cpu") if a + " cpu" in rounds[0] else ()
    return Figure(name, "s", [r[a] for r in rounds], [r[b] for r in rounds], paired(rounds, a, b),
                  target, target_text, cpu_ratios=cpu)


# ---- timing with hyperfine ----

def hyperfine_round(commands, env, cwd, flush=False):
    """Runs each (name, argv) once, in the given order, settling the queue before each; returns
    {name: seconds} with the processor time (user and system) under "<name> cpu"."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        args = ["hyperfine", "-N", "--runs", "1", "--style", "none", "--export-json", out.name,
                "--prepare", " ".join(shlex.quote(a) for a in settle_command(flush))]
        for name, argv in commands:
            args += ["-n", name, " ".join(shlex.quote(a) for a in argv)]
        subprocess.run(args, env=env, cwd=cwd, check=True, stdout=subprocess.DEVNULL, timeout=1800)
        with open(out.name) as f:
            results = json.load(f)["results"]
        times = {r["command"]: r["times"][0] for r in results}
        times.update({r["command"] + " cpu": r["user"] + r["system"] for r in results})
        return times


class Plan:
    """How many rounds a figure gets: at least `least`, at most `most`, and no new one once
    `budget` seconds have gone by (so a busy machine still finishes in time)."""

    def __init__(self, least, most, budget, scale=1.0):
        self.least, self.most = max(2, int(least * scale)), max(2, int(most * scale))
        self.budget = budget * scale


def run_rounds(run_round, plan, warmup):
    """Warm-up rounds, then rounds as the plan allows; run_round(i) gives one round's results.
    Returns the rounds after the warm-up."""
    for i in range(warmup):
        run_round(i)
    results, start = [], time.monotonic()
    while len(results) < plan.most and (len(results) < plan.least or time.monotonic() - start < plan.budget):
        results.append(run_round(warmup + len(results)))
    return results


def timed_rounds(commands, plan, warmup, env, cwd, after_round=None, flush=False):
    """Interleaved rounds timed by hyperfine: the command order rotates by one each round.
    Returns a list of {name: seconds}, warm-up rounds left out."""
    def one(i):
        k = i % len(commands)
        r = hyperfine_round(commands[k:] + commands[:k], env, cwd, flush)
        if after_round:
            after_round()
        return r
    return run_rounds(one, plan, warmup)


def peak_rss(argv, env, cwd):
    """The peak resident set of a Wine process (Linux accounting), in bytes."""
    with tempfile.NamedTemporaryFile("r") as out:
        subprocess.run(["/usr/bin/time", "-o", out.name, "-f", "%M", *argv], env=env, cwd=cwd,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True, timeout=600)
        return int(out.read().split()[-1]) * 1024


# ---- the window ----

class ShowTimer:
    def __init__(self, cwd):
        self.proc = subprocess.Popen(["wine", harness.tool("showtimer.exe")], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     env=harness.wine_env(display=True), cwd=cwd)

    def run(self, exe):
        self.proc.stdin.write(('"%s"\n' % harness.win_path(exe)).encode())
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        r = json.loads(line) if line else {"error": "showtimer ended"}
        if "error" in r or r.get("exit") != 0:
            raise RuntimeError("%s: %s" % (os.path.basename(exe), r))
        return r["visible_ms"] / 1000

    def close(self):
        try:
            self.proc.stdin.write(b"\n")
            self.proc.stdin.close()
            self.proc.wait(30)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait()


def measure_window(exe, floors, work, plan):
    """Start to window visible: Vantrelo against the floor that does the main window's work
    (floor_window_full), once with no settings file and once with one that stores the default
    printer, each pair beside each other in a folder of its own; the bare window and the window
    that only lists the printers run in the same rounds, for context. Returns (figures, context,
    note or None)."""
    log("window: vantrelo.exe against floor_window_full (no settings, stored default), floor_window, "
        "floor_window_printers")
    progs = []
    for case in ("none", "stored"):
        d = os.path.join(work, "window-" + case)
        os.mkdir(d)
        if case == "stored":
            with open(os.path.join(d, "vantrelo.ini"), "w") as f:
                f.write("[Settings]\r\nDefaultPrinter=%s\r\n" % PRINTER)
        progs += [("v " + case, shutil.copy(exe, d)), ("full " + case, shutil.copy(floors["floor_window_full"], d))]
    progs += [("bare", floors["floor_window"]), ("printers", floors["floor_window_printers"])]
    timer = ShowTimer(work)
    try:
        def one(i):
            k = i % len(progs)
            return {name: timer.run(path) for name, path in progs[k:] + progs[:k]}
        rounds = run_rounds(one, plan, 2)
    finally:
        timer.close()
    target = "≤ %g" % WINDOW_TARGET
    figures = [timing("start to window visible, no settings file: `vantrelo.exe` / `floor_window_full`", rounds,
                      "v none", "full none", WINDOW_TARGET, target),
               timing("start to window visible, stored default printer: `vantrelo.exe` / `floor_window_full`",
                      rounds, "v stored", "full stored", WINDOW_TARGET, target)]
    context = [timing("context: window visible, stored default: `vantrelo.exe` / `floor_window` (a bare window)",
                      rounds, "v stored", "bare"),
               timing("context: window visible, stored default: `vantrelo.exe` / `floor_window_printers` (lists "
                      "the printers)", rounds, "v stored", "printers")]
    note = None
    if any(f.met() != "yes" for f in figures):
        ms = {k: statistics.median(r[k] for r in rounds) * 1000 for k in rounds[0]}
        note = ("The main window's floor (`floor_window_full`) is visible after %.0f ms with no settings file and "
                "%.0f ms with a stored default printer, Vantrelo after %.0f ms and %.0f ms; a bare window needs "
                "%.0f ms, one that only lists the printers %.0f ms."
                % (ms["full none"], ms["full stored"], ms["v none"], ms["v stored"], ms["bare"], ms["printers"]))
    return figures, context, note


# ---- the machine ----

def machine_line():
    cpu = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        ram = int(f.readline().split()[1]) * 1024
    wine = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    distro = ""
    try:
        with open("/etc/os-release") as f:
            distro = dict(line.rstrip().split("=", 1) for line in f if "=" in line).get("PRETTY_NAME", "").strip('"')
    except OSError:
        pass
    return "%s, %d cores, %.1f GiB RAM, %s, %s, Linux %s" % (cpu, os.cpu_count(), ram / 2**30, wine, distro,
                                                              platform.release())


def raise_priority():
    """Other work on a shared machine disturbs the timings: when allowed (as root), the benchmark
    (and so every program it starts) and the rig's servers run at nice -10 while it measures.
    Returns the rig's processes with their old priorities."""
    restore = []
    try:
        os.setpriority(os.PRIO_PROCESS, 0, -10)
    except OSError:
        return None
    for key in ("wineserver", "cupsd", "vprinter", "xvfb"):
        pid = harness.state()["pids"].get(key)
        try:
            restore.append((pid, os.getpriority(os.PRIO_PROCESS, pid)))
            os.setpriority(os.PRIO_PROCESS, pid, -10)
        except (OSError, TypeError):
            pass
    return restore


def restore_priority(restore):
    for pid, old in restore or ():
        try:
            os.setpriority(os.PRIO_PROCESS, pid, old)
        except OSError:
            pass


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


# ---- the report ----

def fmt(value, unit):
    if unit == "s":
        return "%.0f ms" % (value * 1000)
    if unit == "n":
        return "%d" % value
    return "%.1f MB" % (value / MB)


def cell(values, unit):
    if not values:
        return "—"
    q1, q2, q3 = quartiles(values)
    if len(values) == 1 or q1 == q3:
        return fmt(q2, unit)
    return "%s (%s–%s)" % (fmt(q2, unit), fmt(q1, unit).split()[0], fmt(q3, unit))


def row(fig):
    ratio = spread = "—"
    if fig.ratios:
        q1, q2, q3 = quartiles(fig.ratios)
        ratio, spread = "%.3f" % q2, "%.3f–%.3f" % (q1, q3)
    cpu = "%.3f" % quartiles(fig.cpu_ratios)[1] if fig.cpu_ratios else "—"
    return "| %s | %s | %s | %s | %s | %s | %s | %s |" % (
        fig.name, cell(fig.vantrelo, fig.unit), cell(fig.floor, fig.unit), ratio, spread, cpu, fig.target_text,
        fig.met())


def render_report(figures, info):
    lines = [
        "# Benchmark results",
        "",
        "Written by `bench/run` (do not edit by hand). Run of %s, commit %s, %s%s." % (
            info["date"], info["commit"], info["duration"], info["sections"]),
        "",
        "Machine: %s. Load average at start %s, at end %s (the machine may be shared; the benchmark ran "
        "at %s)." % (info["machine"], info["load_start"], info["load_end"], info["priority"]),
        "",
        "| figure | Vantrelo | floor | ratio | spread | CPU ratio | target | met |",
        "| --- | --- | --- | --- | --- | --- | --- | --- |",
    ]
    lines += [row(f) for f in figures]
    lines += [
        "",
        "Times are medians of whole processes under Wine, with their interquartile range in brackets "
        "(%s). The ratio is the median of the per-round ratios Vantrelo / floor: the programs of a figure "
        "run alternately, the order rotating each round, with the spooler queue idle before each run (and, "
        "for 100 MB, the page cache written out); the "
        "spread is the interquartile range of those ratios. The CPU ratio is the same median for the "
        "processor time (user and system) of the process, which other work on the machine disturbs less. "
        "The targets are on the ratio; where a run cannot tell (the target lies inside the 95%% bootstrap "
        "confidence interval of the median ratio) the interval is given. Processes are timed by hyperfine "
        "from start to exit, the window by `showtimer.exe` from start until a top-level window of the "
        "process is visible (it is then closed). Every print is checked: the virtual printer must receive "
        "the file's bytes." % info["rounds"] +
        (" Memory is the peak resident set of the Wine process (`/usr/bin/time`, nothing subtracted), median of "
         "%s; MB = 10^6 bytes." % info["memory_runs"] if info["memory_runs"] else ""),
        "",
        "Programs: `floor_exit.exe` starts and exits; `floor_rawprint.exe` opens the printer, asks its driver's "
        "kind (for the data type) and sends one raw document, the file read and written in pieces of 256 KiB; "
        "`floor_window_full.exe` does the main window's work in the plainest way: the same manifest (common "
        "controls 6, per-monitor density) and icon, one whole read of `vantrelo.ini` beside it, the spooler "
        "loaded from the system folder, its printers (level 2 local and level 4 names) and the Windows default "
        "printer, the message font at the window's density, the same 13 controls at about the same places, "
        "then hints once shown; `floor_window.exe` opens a bare window; "
        "`floor_window_printers.exe` opens a window with a drop-down list of the printers (one spooler "
        "enumeration). The window figures run each program from a folder of its own: without a settings "
        "file, or with one holding only the default printer. `%s` is a raw CUPS queue on the rig's virtual "
        "label printer; the label is %d bytes of ZPL, the .prn files %d and %d bytes."
        % (PRINTER, info["label_size"], BIG_SIZE, HUGE_SIZE),
        "`lp -o raw` (native, no Wine) prints the same files to the same queue, for context only. The 50 MB "
        "settings file holds its default printer and then 50 MB of lines `a=1`, five bytes each.",
        "",
    ]
    if info.get("notes"):
        lines += ["Notes:", ""] + ["- " + n for n in info["notes"]] + [""]
    return "\n".join(lines)


# ---- the run ----

SECTIONS = ("start", "label", "big", "network", "confirm", "hot", "huge", "window", "settings", "memory")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quick", action="store_true", help="few rounds, to try the benchmark out")
    ap.add_argument("--only", metavar="SECTION[,SECTION...]",
                    help="measure only these sections (%s); the table is printed, and written only with --out"
                         % ", ".join(SECTIONS))
    ap.add_argument("--out", help="the report to write (default: bench/RESULTS.md when every section runs)")
    a = ap.parse_args()
    only = set(a.only.split(",")) if a.only else set(SECTIONS)
    if not only <= set(SECTIONS):
        ap.error("unknown section %s: choose from %s" % (", ".join(sorted(only - set(SECTIONS))), ", ".join(SECTIONS)))
    out = a.out or (None if a.only else os.path.join(HERE, "RESULTS.md"))
    want = lambda section: section in only
    scale = 0.2 if a.quick else 1.0
    plans = {"start": Plan(20, 60, 30, scale), "label": Plan(15, 40, 75, scale), "big": Plan(3, 10, 70, scale),
             "huge": Plan(3, 3, 0, scale), "window": Plan(20, 60, 120, scale), "hot": Plan(15, 40, 60, scale)}
    counts = {}
    load_start = load_average()
    harness.set_printers([PRINTER])
    restore = raise_priority()
    for f in os.listdir(slot_dir()):
        os.remove(os.path.join(slot_dir(), f))
    work = tempfile.mkdtemp(prefix="vantrelo-bench-")
    figures, context, notes = [], [], []
    mem = {}
    try:
        exe = shutil.copy(harness.tool("vantrelo.exe"), work)
        floors = {name: shutil.copy(harness.tool(name + ".exe"), work)
                  for name in ("floor_exit", "floor_rawprint", "floor_window", "floor_window_printers",
                               "floor_window_full")}
        # The stored default printer of the bare-file form.
        with open(os.path.join(work, "vantrelo.ini"), "w") as f:
            f.write("[Settings]\r\nDefaultPrinter=%s\r\n" % PRINTER)
        with open(os.path.join(REPO, "tests", "e2e", "data", "sample_label.zpl"), "rb") as f:
            label = f.read() * 2  # two labels, about 2 KB
        with open(os.path.join(work, "label.zpl"), "wb") as f:
            f.write(label)
        if want("big") or want("network"):
            with open(os.path.join(work, "big.prn"), "wb") as f:
                f.write(random.Random(1).randbytes(BIG_SIZE))
        if want("huge"):
            with open(os.path.join(work, "huge.prn"), "wb") as f:
                rng = random.Random(2)
                for _ in range(HUGE_SIZE // MB):
                    f.write(rng.randbytes(MB))
        env = harness.wine_env()
        wine = lambda path, *args: ["wine", path, *args]
        lp = lambda name: ["lp", "-d", PRINTER, "-o", "raw", name]
        rss = lambda key: os.path.join(work, key + ".rss")
        timed = lambda key, argv: (key, ["/usr/bin/time", "-f", "%M", "-o", rss(key), *argv])

        if want("start"):
            log("start: vantrelo.exe -v against floor_exit")
            start_cmds = [("v", wine(exe, "-v")), ("floor", wine(floors["floor_exit"]))]
            rounds = timed_rounds(start_cmds, plans["start"], 2, env, work)
            counts["start"] = len(rounds)
            figures.append(timing("start and exit: `vantrelo.exe -v` / `floor_exit`", rounds, "v", "floor",
                                  TIME_TARGET, "≤ 1.05"))

        if want("label"):
            # Both command forms, the floor and lp, four prints per round.
            log("label: -f, bare file, floor_rawprint, lp")
            label_cmds = [("f", wine(exe, "-f", "label.zpl", "-p", PRINTER)), ("bare", wine(exe, "label.zpl")),
                          ("floor", wine(floors["floor_rawprint"], "label.zpl", PRINTER)), ("lp", lp("label.zpl"))]
            rounds = timed_rounds(label_cmds, plans["label"], 2, env, work,
                                  after_round=lambda: (settle(), collect_jobs(len(label_cmds), len(label))))
            counts["label"] = len(rounds)
            figures.append(timing("print 2 KB label: `-f label.zpl -p %s` / `floor_rawprint`" % PRINTER, rounds,
                                  "f", "floor", TIME_TARGET, "≤ 1.05"))
            figures.append(timing("print 2 KB label: bare file, stored default / `floor_rawprint`", rounds, "bare",
                                  "floor", TIME_TARGET, "≤ 1.05"))
            context.append(timing("context: 2 KB label, `-f` / `lp -o raw` (native)", rounds, "f", "lp"))

        if want("big"):
            # Each run's peak memory is read too (/usr/bin/time around every command).
            log("100 MB: -f, floor_rawprint, lp")
            big_cmds = [timed("f", wine(exe, "-f", "big.prn", "-p", PRINTER)),
                        timed("floor", wine(floors["floor_rawprint"], "big.prn", PRINTER)), timed("lp", lp("big.prn"))]
            big_mem = {"f": [], "floor": []}

            def after_big():
                settle()
                collect_jobs(len(big_cmds), BIG_SIZE)
                for key in big_mem:
                    with open(rss(key)) as f:
                        big_mem[key].append(int(f.read().split()[-1]) * 1024)

            rounds = timed_rounds(big_cmds, plans["big"], 1, env, work, after_round=after_big, flush=True)
            counts["100 MB"] = len(rounds)
            mem.update({key: values[1:] for key, values in big_mem.items()})  # without the warm-up round
            figures.append(timing("print 100 MB .prn: `-f big.prn -p %s` / `floor_rawprint`" % PRINTER, rounds,
                                  "f", "floor", TIME_TARGET, "≤ 1.05"))
            context.append(timing("context: 100 MB .prn, `-f` / `lp -o raw` (native)", rounds, "f", "lp"))

        net_dir = harness._slot_dir(harness.network_port())
        address = "socket://127.0.0.1:%s" % os.path.basename(net_dir)
        if want("network"):
            # The label and the 100 MB file straight to a virtual printer's address, next to the
            # same through the spooler.
            log("network: label and 100 MB by socket:// and through the spooler")

            def after_net(size):
                def after():
                    settle()
                    collect_jobs(1, size)
                    collect_jobs(1, size, d=net_dir)
                return after

            net_cmds = lambda name: [("net", wine(exe, "-f", name, "-p", address)),
                                     ("spool", wine(exe, "-f", name, "-p", PRINTER))]
            rounds = timed_rounds(net_cmds("label.zpl"), plans["label"], 2, env, work,
                                  after_round=after_net(len(label)))
            counts["network label"] = len(rounds)
            context.append(timing("context: 2 KB label to a network printer (`-p socket://`) / through the spooler",
                                  rounds, "net", "spool"))
            rounds = timed_rounds(net_cmds("big.prn"), plans["big"], 1, env, work, after_round=after_net(BIG_SIZE),
                                  flush=True)
            counts["network 100 MB"] = len(rounds)
            context.append(timing("context: 100 MB .prn to a network printer (`-p socket://`) / through the "
                                  "spooler", rounds, "net", "spool"))

        if want("confirm"):
            confirm_figures, counts["confirm"], confirm_notes = confirm_cost.measure(
                sys.modules[__name__], exe, work, env, label, plans["label"])
            context += confirm_figures
            notes += confirm_notes

        if want("hot"):
            hot_figures, counts["hot folder latency"], hot_notes = hot_folder.measure(
                sys.modules[__name__], exe, work, env, label, PRINTER, address, net_dir, plans["hot"])
            figures += hot_figures
            notes += hot_notes

        if want("huge"):
            # For its peak memory above all (a few rounds: each writes 3 GB to disk).
            log("1 GB: -f, floor_rawprint")
            huge_cmds = [timed("huge", wine(exe, "-f", "huge.prn", "-p", PRINTER)),
                         timed("huge_floor", wine(floors["floor_rawprint"], "huge.prn", PRINTER))]
            mem.update({"huge": [], "huge_floor": []})

            def after_huge():
                settle()
                collect_jobs(len(huge_cmds), HUGE_SIZE, timeout=600)
                for key in ("huge", "huge_floor"):
                    with open(rss(key)) as f:
                        mem[key].append(int(f.read().split()[-1]) * 1024)

            rounds = timed_rounds(huge_cmds, plans["huge"], 0, env, work, after_round=after_huge, flush=True)
            counts["1 GB (no warm-up)"] = len(rounds)
            figures.append(timing("print 1 GB .prn: `-f huge.prn -p %s` / `floor_rawprint`" % PRINTER, rounds,
                                  "huge", "huge_floor", TIME_TARGET, "≤ 1.05"))

        if want("window"):
            figures_w, context_w, note = measure_window(exe, floors, work, plans["window"])
            counts["window"] = len(context_w[0].ratios)
            figures += figures_w
            context = context_w + context
            notes += [note] if note else []
        figures += context

        if want("settings"):
            # A 50 MB settings file of short lines beside a copy of the program: what reading it
            # costs a print of the label (bare file, its stored default printer), against the small file.
            log("50 MB settings file: bare file")
            settings_dir = os.path.join(work, "large-settings")
            os.mkdir(settings_dir)
            settings_exe = shutil.copy(exe, settings_dir)
            head = b"[Settings]\r\nDefaultPrinter=%s\r\n\r\n[Notes]\r\n" % PRINTER.encode()
            with open(os.path.join(settings_dir, "vantrelo.ini"), "wb") as f:
                f.write(head + b"a=1\r\n" * ((SETTINGS_SIZE - len(head)) // 5))
            settings_cmds = [("large", wine(settings_exe, "label.zpl")), ("bare", wine(exe, "label.zpl"))]
            rounds = timed_rounds(settings_cmds, plans["big"], 1, env, work,
                                  after_round=lambda: (settle(), collect_jobs(len(settings_cmds), len(label))))
            counts["50 MB settings file"] = len(rounds)
            figures.append(timing("context: 2 KB label, bare file, 50 MB settings file / the same with a 46-byte "
                                  "one", rounds, "large", "bare"))
            for _ in range(3 if want("memory") else 0):
                settle()
                mem.setdefault("settings", []).append(peak_rss(wine(settings_exe, "label.zpl"), env, work))
                settle()
                collect_jobs(1, len(label))

        if want("memory"):
            # Wine's own memory: the peak of a process that prints the small label.
            log("peak memory, small label")
            for _ in range(3):
                for key, argv in (("label", wine(exe, "-f", "label.zpl", "-p", PRINTER)),
                                  ("label_floor", wine(floors["floor_rawprint"], "label.zpl", PRINTER))):
                    settle()
                    mem.setdefault(key, []).append(peak_rss(argv, env, work))
                    settle()
                    collect_jobs(1, len(label))
            ratios = lambda a, b: [x / y for x, y in zip(mem[a], mem[b])]
            base = statistics.median(mem["label"])
            limit = base + MEMORY_SLACK
            limit_text = "≤ label + 8 MB = %.1f MB" % (limit / MB)
            figures.append(Figure("peak memory, 2 KB label (Wine and spooler baseline)", "B", mem["label"],
                                  mem["label_floor"], ratios("label", "label_floor")))
            for key, floor_key, size in (("f", "floor", "100 MB"), ("huge", "huge_floor", "1 GB")):
                if key not in mem:
                    continue
                figures.append(Figure("peak memory, %s .prn" % size, "B", mem[key], mem[floor_key],
                                      ratios(key, floor_key), limit, limit_text, on_value=True))
                if statistics.median(mem[key]) > limit:
                    notes.append("The peak memory of the %s print is %.1f MB above the label's, more than the 8 MB "
                                 "allowed." % (size, (statistics.median(mem[key]) - base) / MB))
            if "settings" in mem:
                settings_limit = base + SETTINGS_FACTOR * SETTINGS_SIZE
                figures.append(Figure("peak memory, 2 KB label, bare file, 50 MB settings file / the 2 KB label", "B",
                                      mem["settings"], mem["label"], ratios("settings", "label"), settings_limit,
                                      "≤ label + %d × 50 MB = %.1f MB" % (SETTINGS_FACTOR, settings_limit / MB),
                                      on_value=True))
            figures.append(Figure("`vantrelo.exe` size", "B", [os.path.getsize(exe)], [], [], EXE_TARGET, "≤ 1.5 MB",
                                  on_value=True))

        commit = subprocess.run(["git", "-C", REPO, "describe", "--always", "--dirty"], capture_output=True,
                                text=True).stdout.strip() or "unknown"
        memory_runs = []
        for key, what in (("f", "100 MB"), ("huge", "1 GB")):
            if key in mem:
                memory_runs.append("%d runs for %s (the timed rounds)" % (len(mem[key]), what))
        if "label" in mem:
            memory_runs.append("3 for the label" + (" and for the label with the 50 MB settings file"
                                                    if "settings" in mem else ""))
        rounds_text = "rounds after warm-up: " + ", ".join("%s %d" % item for item in counts.items())
        if want("hot"):
            rounds_text += ("; the hot folder's 500 labels, 500 `-f` runs, its backlogs of 2,000 labels and 10,000 files "
                            "once each")
        info = {
            "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
            "commit": commit,
            "duration": "measured in %.0f s" % (time.monotonic() - T0),
            "machine": machine_line(),
            "load_start": load_start,
            "load_end": load_average(),
            "priority": "nice -10" if restore is not None else "normal priority",
            "rounds": rounds_text,
            "memory_runs": ", ".join(memory_runs),
            "label_size": len(label),
            "sections": "" if only == set(SECTIONS) else " (sections: %s)" % ", ".join(x for x in SECTIONS if x in only),
            "notes": notes,
        }
        log("done")
        report = render_report(figures, info)
        if out:
            with open(out, "w") as f:
                f.write(report)
        print(report)
    finally:
        restore_priority(restore)
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
