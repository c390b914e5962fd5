"""The hot folder's figures for bench.py: the latency from a file renamed into a watched folder to
its last byte at the virtual printer beside one `vantrelo -f` process for the same file; 500
labels dropped at once beside 500 `vantrelo -f` runs one after another; a backlog of 2,000 labels
waiting at the start, to a network printer and through the spooler (the pace of one file after
another, beside the same 500 `-f` runs); the watcher's memory and handles after 10,000 files
beside after its first 100.

The watchers print to the bench's CUPS queue (and, for context, to a network printer's address):
a file's last byte at the printer is the moment the virtual printer's job file appears."""
import os
import subprocess
import time

import harness

LATENCY_TARGET, THROUGHPUT_TARGET = 1.0, 0.25
BURST = 500
BACKLOG = 2000
# At least 100 files a second to a network printer that reads at once.
BACKLOG_NET_TARGET = 0.010
MANY, FIRST = 10000, 100
MEMORY_GROWTH, HANDLE_GROWTH = 2 * 1000 * 1000, 20


class Watcher:
    """vantrelo.exe --watch=<work>/<name> -p <printer>, with a staging folder beside it from which
    files are renamed in."""

    def __init__(self, exe, work, name, printer, env, waiting=None):
        """`waiting`: (data, count), files of `data` put into the folder before the watcher starts."""
        self.exe, self.work, self.env = exe, work, env
        self.folder, self.staging = os.path.join(work, name), os.path.join(work, name + "-staging")
        os.mkdir(self.folder)
        os.mkdir(self.staging)
        self.made = 0
        if waiting:
            self.land(self.stage(*waiting))
        self.out_path = os.path.join(work, name + ".out")
        self.out = open(self.out_path, "wb")
        self.started = time.monotonic()
        self.proc = subprocess.Popen(["wine", exe, "--watch=" + harness.win_path(self.folder), "-p", printer],
                                     stdin=subprocess.DEVNULL, stdout=self.out, stderr=subprocess.DEVNULL, env=env,
                                     cwd=work)
        if not harness.poll(lambda: b"Watching " in open(self.out_path, "rb").read(), 30):
            self.stop()
            raise RuntimeError("the watcher of %s did not start" % name)

    def stage(self, data, count):
        """Makes `count` files of `data` beside the folder; returns their names."""
        names = []
        for _ in range(count):
            self.made += 1
            names.append("label-%06d.zpl" % self.made)
            with open(os.path.join(self.staging, names[-1]), "wb") as f:
                f.write(data)
        return names

    def land(self, names):
        for name in names:
            os.rename(os.path.join(self.staging, name), os.path.join(self.folder, name))

    def stop(self):
        subprocess.run(["wine", self.exe, "--unwatch=" + harness.win_path(self.folder)], env=self.env, cwd=self.work,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        try:
            self.proc.wait(60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise RuntimeError("the watcher of %s did not stop" % self.folder)
        self.out.close()


def received(d):
    return sum(n.endswith(".bin") for n in os.listdir(d))


def wait_received(d, count, timeout=300):
    """Waits until the virtual printer folder `d` holds `count` whole jobs; the moment it did."""
    end = time.monotonic() + timeout
    while received(d) < count:
        if time.monotonic() > end:
            raise RuntimeError("%d of %d jobs arrived in %d s" % (received(d), count, timeout))
        time.sleep(0.001)
    return time.monotonic()


def resident(pid):
    """The resident memory of a Linux process, in bytes."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmRSS for process %d" % pid)


def handles(env):
    """The handles of the one running vantrelo.exe, as the system's handle table counts them."""
    r = subprocess.run(["wine", harness.tool("wintool.exe"), "procinfo", "vantrelo.exe"], env=env,
                       capture_output=True, timeout=60)
    lines = [line for line in r.stdout.decode().splitlines() if line.startswith("{")]
    if len(lines) != 1:
        raise RuntimeError("expected one vantrelo.exe, wintool procinfo gave %s" % lines)
    return int(lines[0].split('"handles":')[1].rstrip("}"))


def measure(b, exe, work, env, label, printer, net_address, net_dir, plan):
    """The figures, as bench.Figure rows; `b` is the bench module (Figure, settle, collect_jobs,
    hyperfine_round, run_rounds, paired, slot_dir, log). Returns (figures, rounds, notes)."""
    wine = lambda *args: ["wine", exe, *args]
    d = b.slot_dir()
    for f in os.listdir(net_dir):  # jobs an earlier run (a test) left at the network printer
        os.remove(os.path.join(net_dir, f))
    with open(os.path.join(work, "label.zpl"), "rb") as f:
        assert f.read() == label

    # Latency: a file renamed in, to its last byte at the printer; beside one -f process (hyperfine),
    # and for context the same -f from its start to the last byte at the printer.
    b.log("hot folder: latency against -f, through the spooler and to a network printer")
    spool = Watcher(exe, work, "hot-spool", printer, env)
    try:
        net = Watcher(exe, work, "hot-net", net_address, env)
    except BaseException:
        spool.stop()
        raise
    try:
        def latency(watcher, jobs):
            b.settle()
            name = watcher.stage(label, 1)
            start = time.monotonic()
            watcher.land(name)
            took = wait_received(jobs, 1, 60) - start
            b.collect_jobs(1, len(label), d=jobs)
            return took

        def f_to_printer(target, jobs):
            b.settle()
            start = time.monotonic()
            subprocess.run(wine("-f", "label.zpl", "-p", target), env=env, cwd=work, check=True,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            took = wait_received(jobs, 1, 60) - start
            b.collect_jobs(1, len(label), d=jobs)
            return took

        def one(i):
            r = {}
            steps = [lambda: r.update(hot=latency(spool, d)), lambda: r.update(hot_net=latency(net, net_dir)),
                     lambda: r.update(b.hyperfine_round([("f", wine("-f", "label.zpl", "-p", printer)),
                                                         ("f_net", wine("-f", "label.zpl", "-p", net_address))],
                                                        env, work)),
                     lambda: r.update(f_last=f_to_printer(printer, d))]
            for step in steps[i % len(steps):] + steps[:i % len(steps)]:
                step()
                if "f" in r and "f_collected" not in r:
                    b.settle()
                    b.collect_jobs(1, len(label))
                    b.collect_jobs(1, len(label), d=net_dir)
                    r["f_collected"] = True
            return r

        rounds = b.run_rounds(one, plan, 2)
    except BaseException:
        spool.stop()  # the burst below would have stopped it
        raise
    finally:
        net.stop()
    seconds = lambda key: [r[key] for r in rounds]
    figures = [
        b.Figure("hot folder latency: renamed in to last byte at the printer / one `-f` process, same label, "
                 "through the spooler", "s", seconds("hot"), seconds("f"), b.paired(rounds, "hot", "f"),
                 LATENCY_TARGET, "≤ 1.0"),
        b.Figure("context: hot folder latency to a network printer (`-p socket://`) / one `-f` process to it",
                 "s", seconds("hot_net"), seconds("f_net"), b.paired(rounds, "hot_net", "f_net")),
        b.Figure("context: hot folder latency, through the spooler / one `-f` process from its start to the last "
                 "byte at the printer", "s", seconds("hot"), seconds("f_last"), b.paired(rounds, "hot", "f_last")),
    ]

    # Throughput: 500 labels dropped at once, until the last is at the printer; 500 -f runs one after
    # another, until the last is at the printer.
    b.log("hot folder: 500 labels at once against 500 -f runs")
    try:
        b.settle()
        names = spool.stage(label, BURST)
        start = time.monotonic()
        spool.land(names)
        hot_burst = wait_received(d, BURST) - start
        b.collect_jobs(BURST, len(label))
    finally:
        spool.stop()
    b.settle()
    start = time.monotonic()
    for _ in range(BURST):
        subprocess.run(wine("-f", "label.zpl", "-p", printer), env=env, cwd=work, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    f_burst = wait_received(d, BURST) - start
    b.collect_jobs(BURST, len(label))
    figures.append(b.Figure("hot folder: %d labels dropped at once / %d `-f` runs one after another, until the "
                            "last is at the printer" % (BURST, BURST), "s", [hot_burst], [f_burst],
                            [hot_burst / f_burst], THROUGHPUT_TARGET, "≤ 0.25"))

    # A backlog: 2,000 labels waiting when the watcher starts, from its start to the last at the
    # printer, to a network printer and through the spooler; beside the 500 -f runs, file by file.
    backlog = {}
    for key, target, jobs in (("net", net_address, net_dir), ("spool", printer, d)):
        b.log("hot folder: %d labels waiting at the start, to %s" % (BACKLOG, target))
        b.settle()
        watcher = Watcher(exe, work, "hot-backlog-" + key, target, env, waiting=(label, BACKLOG))
        try:
            backlog[key] = wait_received(jobs, BACKLOG, timeout=900) - watcher.started
            b.log("hot folder: %d labels in %.1f s, %.0f a second" % (BACKLOG, backlog[key], BACKLOG / backlog[key]))
            b.collect_jobs(BACKLOG, len(label), d=jobs)
        finally:
            watcher.stop()
    per_file = lambda key: backlog[key] / BACKLOG
    figures.append(b.Figure("hot folder backlog: %d labels waiting at its start, to a network printer that reads at "
                            "once (`-p socket://`), time a file from the watcher's start to the last at the printer"
                            % BACKLOG, "s", [per_file("net")], [], [], BACKLOG_NET_TARGET,
                            "≤ 10 ms (≥ 100 files a second)", on_value=True))
    figures.append(b.Figure("hot folder backlog: %d labels waiting at its start, through the spooler, time a file / "
                            "one of %d `-f` runs one after another" % (BACKLOG, BURST), "s", [per_file("spool")],
                            [f_burst / BURST], [per_file("spool") / (f_burst / BURST)], 1.0, "≤ 1.0"))

    # Memory and handles of one watcher after its first 100 files and after 10,000, landed in
    # bursts of 500 (each received before the next lands).
    b.log("hot folder: memory and handles after %d and after %d files" % (FIRST, MANY))
    watcher = Watcher(exe, work, "hot-many", printer, env)
    try:
        def feed(count):
            b.settle()
            watcher.land(watcher.stage(label, count))
            wait_received(d, count)
            b.collect_jobs(count, len(label))
            time.sleep(1)  # the watcher at rest

        feed(FIRST)
        memory_first, handles_first = resident(watcher.proc.pid), handles(env)
        for _ in range((MANY - FIRST) // BURST):
            feed(BURST)
        feed((MANY - FIRST) % BURST)
        memory_many, handles_many = resident(watcher.proc.pid), handles(env)
        printed = len(os.listdir(os.path.join(watcher.folder, "Printed")))
    finally:
        watcher.stop()
    if printed != MANY:
        raise RuntimeError("%d of %d files were printed" % (printed, MANY))
    figures.append(b.Figure("hot folder memory (resident) after %d files / after its first %d" % (MANY, FIRST), "B",
                            [memory_many], [memory_first], [memory_many / memory_first], memory_first + MEMORY_GROWTH,
                            "≤ first + 2 MB = %.1f MB" % ((memory_first + MEMORY_GROWTH) / b.MB), on_value=True))
    figures.append(b.Figure("hot folder handles after %d files / after its first %d" % (MANY, FIRST), "n",
                            [handles_many], [handles_first], [handles_many / handles_first],
                            handles_first + HANDLE_GROWTH, "≤ first + 20 = %d" % (handles_first + HANDLE_GROWTH),
                            on_value=True))
    notes = ["Hot folder: the watchers print through the `%s` queue (and for context to a network printer on "
             "127.0.0.1); a file is renamed into the watched folder from a folder beside it, and its last byte at "
             "the printer is the moment the virtual printer's job file appears (it is written when the sender "
             "closes). While a watcher runs it keeps the spooler loaded, so the `-f` runs of these figures skip "
             "Wine's reading of the CUPS queues: they are faster than the label figures above, the ratios the "
             "harder for it. Memory is the resident set of the watcher's Wine process (`/proc`), handles as "
             "the system's handle table lists them (`wintool procinfo`); %d files landed in bursts of %d, each "
             "burst printed before the next. Measured: %.1f MB and %d handles after the first %d files, %.1f MB "
             "and %d after %d. The backlog of %d labels: %.0f files a second to the network printer (%.1f s in "
             "all), %.0f through the spooler (%.1f s, until CUPS had handed the last to the printer); %d `-f` runs "
             "took %.1f s (%.1f a second). A network print under Wine ends with a look at the system's TCP table "
             "(Wine reads `/proc/net/tcp`, which grows with every connection still in TIME_WAIT: 2,000 by the end "
             "of the backlog), which costs a network file more the longer the backlog runs." % (
                 printer, MANY, BURST, memory_first / b.MB, handles_first, FIRST, memory_many / b.MB, handles_many,
                 MANY, BACKLOG, BACKLOG / backlog["net"], backlog["net"], BACKLOG / backlog["spool"],
                 backlog["spool"], BURST, f_burst, BURST / f_burst)]
    return figures, len(rounds), notes
