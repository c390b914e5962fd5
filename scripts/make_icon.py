#!/usr/bin/env python3
"""Draws Vantrelo's icon (a label printer feeding out a barcode label) into src/app/vantrelo.ico.

Sizes 16, 24, 32, 48 as 32-bit DIBs and 256 as PNG, the usual layout of a Windows icon file.
Run it again after changing the drawing; the output is deterministic.
"""
import os
import struct
import sys
import zlib

SS = 4  # supersampling per axis, for smooth edges


def inside_round_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def shade(u, v):
    """Colour (r, g, b, a) of the point (u, v) in the unit square, or None."""
    # Label coming out of the top slot, with a barcode.
    if 0.26 <= u <= 0.74 and 0.06 <= v <= 0.52:
        if 0.32 <= u <= 0.68 and 0.12 <= v <= 0.34:
            bars = [0.32, 0.35, 0.37, 0.41, 0.44, 0.46, 0.50, 0.52, 0.56, 0.59, 0.61, 0.65, 0.68]
            for i in range(0, len(bars) - 1, 2):
                if bars[i] <= u < bars[i + 1]:
                    return (20, 24, 32, 255)
        if 0.32 <= u <= 0.60 and 0.40 <= v <= 0.44:
            return (120, 128, 140, 255)
        return (250, 250, 246, 255)
    # Printer body.
    if inside_round_rect(u, v, 0.08, 0.44, 0.92, 0.92, 0.08):
        if 0.20 <= u <= 0.80 and 0.50 <= v <= 0.55:
            return (18, 22, 30, 255)  # paper slot
        if inside_round_rect(u, v, 0.70, 0.74, 0.82, 0.82, 0.03):
            return (60, 200, 110, 255)  # ready light
        top = (0, 122, 204)
        bottom = (0, 84, 150)
        t = (v - 0.44) / 0.48
        return tuple(int(top[k] + (bottom[k] - top[k]) * t) for k in range(3)) + (255,)
    return None


def render(size):
    px = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SS):
                for sx in range(SS):
                    c = shade((x + (sx + 0.5) / SS) / size, (y + (sy + 0.5) / SS) / size)
                    if c:
                        for k in range(3):
                            acc[k] += c[k] * c[3]
                        acc[3] += c[3]
            n = SS * SS
            a = acc[3] / n
            if a > 0:
                row.append(tuple(int(acc[k] / acc[3] + 0.5) for k in range(3)) + (int(a + 0.5),))
            else:
                row.append((0, 0, 0, 0))
        px.append(row)
    return px


def dib(size, px):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    data = bytearray()
    for y in reversed(range(size)):
        for (r, g, b, a) in px[y]:
            data += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(size)):
        bits = bytearray(mask_row)
        for x in range(size):
            if px[y][x][3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(data) + bytes(mask)


def png(size, px):
    raw = bytearray()
    for row in px:
        raw.append(0)
        for p in row:
            raw += bytes(p)

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src", "app", "vantrelo.ico")
    sizes = [16, 24, 32, 48, 256]
    images = []
    for s in sizes:
        px = render(s)
        images.append(png(s, px) if s == 256 else dib(s, px))
    head = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    entries = b""
    for s, img in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(out, "wb") as f:
        f.write(head + entries + b"".join(images))


if __name__ == "__main__":
    main()
