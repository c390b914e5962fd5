#!/usr/bin/env python3
"""Checks the rooms of src/: every #include "room/..." points to the file's own room or a room
below it, in the order of ROOMS, so no two rooms include each other; app/ may include any room.
Prints each include that points up and exits 1 when there is one.

    check_rooms.py [SRC_DIR]
"""
import os
import re
import sys

ROOMS = ["base", "settings", "printing", "associations", "watch", "cli", "window", "app"]
# Rooms on one level know nothing of each other.
LEVEL = {"base": 0, "settings": 1, "printing": 2, "associations": 2, "watch": 3, "cli": 4, "window": 5, "app": 6}


def main(src):
    faults = []
    found = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)) and os.listdir(os.path.join(src, d)))
    if found != sorted(ROOMS):
        faults.append("src/ holds %s, the rooms are %s" % (found, ROOMS))
    for room in ROOMS:
        folder = os.path.join(src, room)
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = re.match(r'\s*#\s*include\s+"([^/"]+)/', line)
                    if not m:
                        continue
                    target = m.group(1)
                    if target not in LEVEL:
                        faults.append("%s:%d: includes from %s/, which is no room" % (path, number, target))
                    elif target != room and LEVEL[target] >= LEVEL[room]:
                        faults.append("%s:%d: %s/ includes %s/, which is not below it" % (path, number, room, target))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src")))
