#!/usr/bin/env python3
"""Builds the per-user MSI from packaging/vantrelo.wxs with wixl (msitools):

    python3 packaging/msi.py FOLDER VERSION OUT.msi

FOLDER holds vantrelo.exe and vantrelo.com (signed already, when the release is signed). VERSION is
project(VERSION) of CMakeLists.txt as scripts/package reads it; a test gives another one to build an
older package to upgrade from.

Two builds of the same files differ only in the summary's package code and its creation and save
times: wixl draws a new package code for every package (Windows Installer tells packages apart by
it) and stamps the time of the build. The product code is one per version (derived from the upgrade
code), component codes are fixed, and the files go into the cabinet with a fixed time, so every
table and stream is the same.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
WXS = os.path.join(HERE, "vantrelo.wxs")
ENVIRONMENT = os.path.join(HERE, "Environment.idt")
ICON = os.path.join(os.path.dirname(HERE), "src", "app", "vantrelo.ico")
PROGRAMS = ("vantrelo.exe", "vantrelo.com")
# The time of every file in the cabinet (2000-01-01 00:00 UTC): a build's own times stay out of it.
FILE_TIME = 946684800
# wixl makes no Environment table; these standard actions read it (their usual sequence numbers).
ENVIRONMENT_ACTIONS = (("RemoveEnvironmentStrings", 3300), ("WriteEnvironmentStrings", 5200))


class BuildError(Exception):
    pass


def upgrade_code():
    with open(WXS, encoding="utf-8") as f:
        m = re.search(r'UpgradeCode="([0-9A-Fa-f-]{36})"', f.read())
    if not m:
        raise BuildError("no UpgradeCode in %s" % WXS)
    return "{%s}" % m.group(1).upper()


def product_code(version):
    """One product code per version: a new version is a new product (a major upgrade), and two
    builds of one version are the same product."""
    return "{%s}" % str(uuid.uuid5(uuid.UUID(upgrade_code()), "Vantrelo " + version)).upper()


def _run(args, cwd=None):
    try:
        r = subprocess.run(args, cwd=cwd, capture_output=True, text=True, timeout=300,
                           env=dict(os.environ, TZ="UTC", LC_ALL="C"))
    except FileNotFoundError:
        raise BuildError("%s is not installed (scripts/deps installs it)" % args[0])
    if r.returncode != 0:
        raise BuildError("%s failed (exit code %d): %s" % (args[0], r.returncode, (r.stderr or r.stdout).strip()))
    # wixl reports some mistakes in the source only as warnings; none is expected.
    warnings = [line for line in r.stderr.splitlines() if "WARNING" in line or "CRITICAL" in line]
    if warnings:
        raise BuildError("%s: %s" % (args[0], "; ".join(warnings)))


def build(folder, version, out):
    if not re.fullmatch(r"\d+\.\d+\.\d+(\.\d+)?", version):
        raise BuildError("the version must be major.minor.build[.revision], not %r" % version)
    for name in PROGRAMS:
        if not os.path.isfile(os.path.join(folder, name)):
            raise BuildError("no %s in %s" % (name, folder))
    with tempfile.TemporaryDirectory(prefix="vantrelo-msi-") as work:
        stage = os.path.join(work, "files")
        os.mkdir(stage)
        for source in [os.path.join(folder, n) for n in PROGRAMS] + [ICON]:
            target = os.path.join(stage, os.path.basename(source))
            shutil.copyfile(source, target)
            os.utime(target, (FILE_TIME, FILE_TIME))
        msi = os.path.join(work, "vantrelo.msi")
        _run(["wixl", "--arch", "x64", "-D", "Version=" + version, "-D", "ProductCode=" + product_code(version),
              "-o", msi, WXS], cwd=stage)
        inserts = ["INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('%s', %d)" % a
                   for a in ENVIRONMENT_ACTIONS]
        _run(["msibuild", msi, "-i", ENVIRONMENT] + [x for q in inserts for x in ("-q", q)])
        # Written whole beside the target and renamed over it: never a half-written package.
        tmp = out + ".tmp"
        try:
            shutil.copyfile(msi, tmp)
            os.replace(tmp, out)
        except BaseException:
            if os.path.exists(tmp):
                os.remove(tmp)
            raise


def main(argv):
    if len(argv) != 3:
        print("usage: msi.py FOLDER VERSION OUT.msi", file=sys.stderr)
        return 2
    try:
        build(*argv)
    except (BuildError, OSError) as e:
        print("msi: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
