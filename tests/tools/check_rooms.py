#!/usr/bin/env python3
"""Checks the rooms of src/, as src/rooms.txt lists them with their levels: every
#include "room/..." points to the file's own room or a room of a lower level, so no two rooms
include each other (app may include any room); src/ holds no other folder; and no file under
src/ is longer than MAX_LINES. Prints each fault and exits 1 when there is one.

    check_rooms.py [SRC_DIR]
"""
import os
import re
import sys

MAX_LINES = 600


def read_rooms(src):
    levels = {}
    with open(os.path.join(src, "rooms.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, level = line.split()
            levels[name] = int(level)
    return levels


def main(src):
    faults = []
    level = read_rooms(src)
    found = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)) and os.listdir(os.path.join(src, d)))
    if found != sorted(level):
        faults.append("src/ holds %s, the rooms are %s" % (found, sorted(level)))
    for room in level:
        folder = os.path.join(src, room)
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
            if len(lines) > MAX_LINES:
                faults.append("%s: %d lines, more than %d" % (path, len(lines), MAX_LINES))
            for number, line in enumerate(lines, 1):
                m = re.match(r'\s*#\s*include\s+"([^/"]+)/', line)
                if not m:
                    continue
                target = m.group(1)
                if target not in level:
                    faults.append("%s:%d: includes from %s/, which is no room" % (path, number, target))
                elif target != room and level[target] >= level[room]:
                    faults.append("%s:%d: %s/ includes %s/, which is not below it" % (path, number, room, target))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src")))
