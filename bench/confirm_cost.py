"""What --confirm costs, for bench.py: the same label to the address of the virtual ZPL printer
(tests/tools/zpl_printer.py, printing one label every LABEL_SECONDS), once without and once with
--confirm. The confirmed print waits for the printer's own printing; what it adds beyond that is the
status questions (one before the job, then one every 50 ms while the printer holds it), and the
stop watch's hidden window that every print running longer than half a second makes."""
import os
import socket
import statistics
import sys
import time

LABEL_SECONDS = 0.1


def round_trip(port, count=50):
    """The median time from ~HS sent to its whole answer, from a native client on the loopback."""
    times = []
    with socket.create_connection(("127.0.0.1", port)) as s:
        for _ in range(count):
            start, got = time.perf_counter(), b""
            s.sendall(b"~HS")
            while got.count(b"\x03") < 3:
                got += s.recv(4096)
            times.append(time.perf_counter() - start)
    return statistics.median(times)


def measure(b, exe, work, env, label, plan):
    """The figure (as a bench.Figure row), its rounds and its notes; `b` is the bench module."""
    sys.path.insert(0, os.path.join(b.REPO, "tests", "tools"))
    import zpl_printer
    labels = label.count(b"^XZ")
    printer = zpl_printer.ZplPrinter(label_seconds=LABEL_SECONDS).start()
    try:
        address = printer.address
        cmds = [("plain", ["wine", exe, "-f", "label.zpl", "-p", address]),
                ("confirm", ["wine", exe, "-f", "label.zpl", "-p", address, "--confirm"])]
        done = {"jobs": 0}

        def idle(p):
            s = p.status()
            return p.printed == done["jobs"] * labels and not (s["formats"] or s["partial"] or s["labels_remaining"])

        def one(i):
            k = i % len(cmds)
            times = {}
            for name, argv in cmds[k:] + cmds[:k]:
                # Each print starts with the printer idle: none waits for the labels of another.
                if not printer.wait_for(idle, timeout=60):
                    raise RuntimeError("the ZPL printer did not print the labels of the last job")
                times.update(b.hyperfine_round([(name, argv)], env, work))
                done["jobs"] += 1
                jobs = printer.jobs
                if len(jobs) != done["jobs"] or bytes(jobs[-1].data) != label:
                    raise RuntimeError("the ZPL printer did not receive the label as it is")
            return times

        b.log("confirm: a label to a ZPL printer's address, with and without --confirm")
        rounds = b.run_rounds(one, plan, 2)
        printer.wait_for(idle, timeout=60)
        rtt = round_trip(printer.port)
    finally:
        printer.close()
    added = statistics.median(r["confirm"] - r["plain"] for r in rounds)
    printing = labels * LABEL_SECONDS
    figure = b.timing("context: 2 KB label to a ZPL printer's address, `--confirm` / without (%d labels, %.1f s "
                      "each)" % (labels, LABEL_SECONDS), rounds, "confirm", "plain")
    note = ("`--confirm` added %.3f s to the label's print (median of the per-round differences); the printer's own "
            "printing time is %.3f s (%d labels of %.1f s), a status round trip on the loopback %.2f ms (a native "
            "client; under Wine a few milliseconds). Beyond the printing: the question before the job, the answer "
            "after it (the virtual printer reads the job and answers within tens of milliseconds), up to 50 ms until "
            "the next question sees the last label out, and the stop watch's hidden window that any print running "
            "longer than half a second makes." % (added, printing, labels, LABEL_SECONDS, rtt * 1000))
    return [figure], len(rounds), [note]
