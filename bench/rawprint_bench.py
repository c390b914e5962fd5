#!/usr/bin/env python3
"""Times `vantrelo.exe -f` against the raw-print floor program (bench/floor_rawprint.cpp) on the
rig (scripts/rig up first), for a small label and a 100 MB file, and reads the peak memory of each
for the large file. Medians come from one hyperfine run per file, both programs side by side.

    python3 bench/rawprint_bench.py [--runs N]
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
import harness  # noqa: E402

PRINTER = "Bench"


def clear_jobs():
    """Removes the printer's jobs once the last one has fully arrived (jobs reach the virtual
    printer after the program has ended)."""
    d = harness._slot_dir(harness.queues()[PRINTER])
    end = time.monotonic() + 120
    while any(f.endswith(".part") for f in os.listdir(d)) and time.monotonic() < end:
        time.sleep(0.1)
    time.sleep(1)
    for f in os.listdir(d):
        try:
            os.remove(os.path.join(d, f))
        except FileNotFoundError:
            pass


def peak_rss_kib(exe, args, env, cwd):
    with tempfile.NamedTemporaryFile("r") as out:
        subprocess.run(["/usr/bin/time", "-o", out.name, "-f", "%M", "wine", exe, *args], env=env, cwd=cwd,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True, timeout=300)
        return int(out.read().split()[-1])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=10)
    a = ap.parse_args()
    harness.set_printers([PRINTER])
    env = harness.wine_env()
    work = tempfile.mkdtemp(prefix="vantrelo-bench-")
    try:
        exe = shutil.copy(harness.tool("vantrelo.exe"), work)
        floor = shutil.copy(harness.tool("floor_rawprint.exe"), work)
        shutil.copy(os.path.join(REPO, "tests", "e2e", "data", "sample_label.zpl"), os.path.join(work, "label.zpl"))
        with open(os.path.join(work, "big.prn"), "wb") as f:
            f.write(random.Random(1).randbytes(100 * 1000 * 1000))
        results = {}
        for name, runs in (("label.zpl", a.runs), ("big.prn", max(3, a.runs // 2))):
            out = os.path.join(work, "hf.json")
            clear_jobs()
            subprocess.run(["hyperfine", "-N", "--warmup", "2", "--runs", str(runs), "--export-json", out,
                            "-n", "vantrelo -f", "wine %s -f %s -p %s" % (exe, name, PRINTER),
                            "-n", "floor", "wine %s %s %s" % (floor, name, PRINTER)],
                           env=env, cwd=work, check=True, timeout=1800)
            with open(out) as f:
                for r in json.load(f)["results"]:
                    results[(name, r["command"])] = r["median"]
            clear_jobs()
        for (name, cmd), median in results.items():
            print("%-10s %-12s median %.3f s" % (name, cmd, median))
        for label, prog, args in (("vantrelo -f", exe, ["-f", "big.prn", "-p", PRINTER]),
                                  ("floor", floor, ["big.prn", PRINTER])):
            print("big.prn    %-12s peak RSS %.1f MiB" % (label, peak_rss_kib(prog, args, env, work) / 1024))
        clear_jobs()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
