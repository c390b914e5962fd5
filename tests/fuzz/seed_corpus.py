#!/usr/bin/env python3
"""Makes the seed corpus of one fuzz target (a build step; see fuzz.cmake):

    seed_corpus.py --out DIR [--copy DIR] [--ini-fixtures DIR]

--copy takes the hand-made inputs of a folder as they are. --ini-fixtures takes every settings
file of the unit tests' fixtures (*.ini) and writes it three times, once behind each edit that
ini_file_fuzz.cpp reads from the front of its input: a read, a write and a delete. The fixtures
stay the only copy of those files in the sources.
"""
import argparse
import os
import shutil

# FuzzedDataProvider: three strings from the front, each ended by a backslash and another byte;
# the operation (0 read, 1 write, 2 delete) from the last byte.
EDITS = [
    (b"S\\|k\\|\"q\"\\|", 0),
    (b"Settings\\|DefaultPrinter\\|Office Laser\\|", 1),
    (b"Extensions\\|zpl\\|\\|", 2),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--copy")
    ap.add_argument("--ini-fixtures")
    a = ap.parse_args()
    if os.path.isdir(a.out):
        shutil.rmtree(a.out)
    os.makedirs(a.out)
    if a.copy:
        for name in sorted(os.listdir(a.copy)):
            shutil.copyfile(os.path.join(a.copy, name), os.path.join(a.out, name))
    if a.ini_fixtures:
        for name in sorted(n for n in os.listdir(a.ini_fixtures) if n.endswith(".ini")):
            with open(os.path.join(a.ini_fixtures, name), "rb") as f:
                data = f.read()
            for head, op in EDITS:
                with open(os.path.join(a.out, "%s.op%d" % (name[:-len(".ini")], op)), "wb") as f:
                    f.write(head + data + bytes([op]))


if __name__ == "__main__":
    main()
