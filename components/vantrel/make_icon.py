#!/usr/bin/env python3
"""Draws the administration program's icon: a 32x32 and a 16x16 image (32-bit
DIBs with alpha) of a rounded key cap with a gear-like dot, into one .ico."""
import struct
import sys


def pixel(x, y, size):
    # A rounded square key cap, dark rim, blue face, white centre dot.
    r = size / 2.0
    cx = cy = r - 0.5
    dx, dy = abs(x - cx), abs(y - cy)
    corner = size * 0.25
    inside = not (dx > r - corner and dy > r - corner and
                  (dx - (r - corner)) ** 2 + (dy - (r - corner)) ** 2 > corner ** 2)
    if not inside:
        return (0, 0, 0, 0)
    if dx > r - size / 10.0 or dy > r - size / 10.0:
        return (0x20, 0x30, 0x60, 0xFF)
    if dx * dx + dy * dy < (size * 0.18) ** 2:
        return (0xFF, 0xFF, 0xFF, 0xFF)
    return (0x30, 0x70, 0xD0, 0xFF)


def dib(size):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b''
    for y in reversed(range(size)):
        rows += b''.join(struct.pack('<BBBB', p[2], p[1], p[0], p[3]) for p in (pixel(x, y, size) for x in range(size)))
    mask_stride = ((size + 31) // 32) * 4
    mask = b''
    for y in reversed(range(size)):
        row = bytearray(mask_stride)
        for x in range(size):
            if pixel(x, y, size)[3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
    return header + rows + mask


images = [(32, dib(32)), (16, dib(16))]
out = struct.pack('<HHH', 0, 1, len(images))
offset = 6 + 16 * len(images)
for size, data in images:
    out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
out += b''.join(data for _, data in images)
with open(sys.argv[1], 'wb') as f:
    f.write(out)
