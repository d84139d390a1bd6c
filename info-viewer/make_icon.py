#!/usr/bin/env python3
"""Draws Probelet's program icon: a chip on a green board under a magnifier,
as 32x32 and 16x16 images with the 16-colour palette, into an .ico file."""
import struct
import sys

# The classic 16-colour palette, (r, g, b).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREEN, DARKCYAN, SILVER, GREY, LIME, YELLOW, CYAN, WHITE, MAROON = 0, 2, 6, 7, 8, 10, 11, 14, 15, 1
CLEAR = None


def colour_at(u, v):
    """Colour of the point (u, v) in [0, 1)^2, or CLEAR."""
    # Magnifier over the lower right: ring, glass, handle.
    cx, cy, r = 0.66, 0.64, 0.22
    d2 = (u - cx) ** 2 + (v - cy) ** 2
    if 0.78 < u + v - 0.0 and u > 0.78 and v > 0.78 and abs((u - v)) < 0.09 and u < 0.98 and v < 0.98:
        return MAROON
    if (r - 0.06) ** 2 <= d2 <= r ** 2:
        return BLACK
    if d2 < (r - 0.06) ** 2:
        # Seen through the glass: the chip's body, lighter.
        if 0.28 <= u <= 0.72 and 0.28 <= v <= 0.72:
            return DARKCYAN
        return CYAN
    # The board.
    if 0.06 <= u <= 0.94 and 0.06 <= v <= 0.94:
        # The chip's body and its pins.
        if 0.28 <= u <= 0.72 and 0.28 <= v <= 0.72:
            if 0.32 <= u <= 0.38 and 0.32 <= v <= 0.38:
                return WHITE
            return BLACK
        pin = int(u * 10) % 2 == 0 if (0.28 <= u <= 0.72) else (int(v * 10) % 2 == 0 if 0.28 <= v <= 0.72 else False)
        near_body = (0.2 <= v < 0.28 or 0.72 < v <= 0.8) and 0.28 <= u <= 0.72 or \
                    (0.2 <= u < 0.28 or 0.72 < u <= 0.8) and 0.28 <= v <= 0.72
        if near_body and pin:
            return SILVER
        # Traces on the board.
        if abs(v - 0.14) < 0.025 or abs(u - 0.14) < 0.025:
            return YELLOW
        return GREEN
    return CLEAR


def image(size):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            row.append(colour_at((x + 0.5) / size, (y + 0.5) / size))
        rows.append(row)
    return rows


def dib(size):
    px = image(size)
    xor_stride = (size * 4 + 31) // 32 * 4
    and_stride = (size + 31) // 32 * 4
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):  # bottom-up
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x in range(size):
            c = px[y][x]
            index = 0 if c is CLEAR else c
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
            if c is CLEAR:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += line
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    return header + palette + bytes(xor) + bytes(mask)


def main(path):
    images = [(32, dib(32)), (16, dib(16))]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main(sys.argv[1])
