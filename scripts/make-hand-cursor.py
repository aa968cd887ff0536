#!/usr/bin/env python3
"""Draws Vantorel's hand pointer and writes it as a Windows cursor file (data/HAND-M.CUR).

The hand is a union of rounded shapes (a raised index finger, three folded fingers, the thumb and
the palm), outlined in black and filled in white, anti-aliased by 4x4 supersampling. The file is a
single 32x32 image at 32 bits per pixel with straight alpha plus the 1-bit mask that older readers
use, and the hot spot sits on the tip of the index finger.

Run it again after changing the drawing: python3 scripts/make-hand-cursor.py
"""

import math
import os
import struct
import sys

SIZE = 32
HOTSPOT = (12, 1)
OUTLINE = 1.35
SUBSAMPLES = 4


def capsule(px, py, ax, ay, bx, by, radius):
    """Signed distance from a point to a capsule (a segment widened by radius)."""
    abx, aby = bx - ax, by - ay
    t = ((px - ax) * abx + (py - ay) * aby) / (abx * abx + aby * aby)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - (ax + t * abx), py - (ay + t * aby)) - radius


def rounded_box(px, py, left, top, right, bottom, radius):
    """Signed distance from a point to a box with rounded corners."""
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def hand(px, py):
    """Distance to the hand's silhouette: negative inside."""
    return min(
        capsule(px, py, 12.0, 3.2, 12.0, 17.0, 2.6),  # index finger, pointing up
        capsule(px, py, 16.6, 11.6, 16.6, 17.0, 2.4),  # middle finger, folded
        capsule(px, py, 21.0, 12.8, 21.0, 18.0, 2.3),  # ring finger, folded
        capsule(px, py, 25.0, 15.0, 25.0, 19.0, 2.1),  # little finger, folded
        capsule(px, py, 5.2, 15.6, 10.5, 22.5, 2.5),  # thumb, reaching forward
        rounded_box(px, py, 9.6, 15.5, 27.0, 30.0, 4.2),  # palm
    )


# Short creases that show where the folded fingers meet, drawn inside the silhouette only.
CREASES = [
    (14.3, 12.5, 14.3, 17.4),
    (18.8, 13.6, 18.8, 18.2),
    (23.0, 15.4, 23.0, 19.0),
]


def sample(px, py):
    """Colour of one subsample: None (transparent), 0 (black) or 255 (white)."""
    d = hand(px, py)
    if d > 0:
        return None
    if d > -OUTLINE:
        return 0
    for crease in CREASES:
        if capsule(px, py, *crease, 0.55) <= 0:
            return 0
    return 255


def render():
    """Rows of (grey, alpha) pixels, top row first."""
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            opaque, grey_sum = 0, 0
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    colour = sample(x + (sx + 0.5) / SUBSAMPLES, y + (sy + 0.5) / SUBSAMPLES)
                    if colour is not None:
                        opaque += 1
                        grey_sum += colour
            total = SUBSAMPLES * SUBSAMPLES
            alpha = round(255 * opaque / total)
            grey = round(grey_sum / opaque) if opaque else 0
            row.append((grey, alpha))
        rows.append(row)
    return rows


def cursor_file(rows):
    """The bytes of a one-image cursor file."""
    pixels = bytearray()
    for row in reversed(rows):  # the bitmap is stored bottom row first
        for grey, alpha in row:
            pixels += bytes((grey, grey, grey, alpha))
    mask = bytearray()
    for row in reversed(rows):
        bits = 0
        for x, (_, alpha) in enumerate(row):
            if alpha == 0:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)  # 32 pixels make exactly one padded row
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    image = header + pixels + mask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, HOTSPOT[0], HOTSPOT[1], len(image),
                        6 + 16)
    return directory + entry + image


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "HAND-M.CUR")
    rows = render()
    with open(target, "wb") as out:
        out.write(cursor_file(rows))
    for row in rows:  # a quick look in the terminal
        print("".join(" " if a == 0 else ("#" if g < 128 else ".") for g, a in row))


if __name__ == "__main__":
    main()
