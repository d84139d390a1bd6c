#!/usr/bin/env python3
"""Writes lumatest.ico: one image per decoder path, with pixel patterns that
resources_test.cpp recomputes (keep the two in step)."""
import struct, zlib

def dib(w, h, bpp, pixel, transparent, palette=None):
    hdr = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, bpp, 0, 0, 0, 0, len(palette or []), 0)
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in (palette or []))
    stride = ((w * bpp + 31) // 32) * 4
    xor = b''
    for y in reversed(range(h)):
        if bpp <= 8:
            bits = 0
            row = bytearray()
            acc, n = 0, 0
            for x in range(w):
                acc = (acc << bpp) | pixel(x, y)
                n += bpp
                if n == 8:
                    row.append(acc); acc, n = 0, 0
            row = bytes(row)
        elif bpp == 24:
            row = b''.join(struct.pack('<BBB', *reversed(pixel(x, y))) for x in range(w))
        else:
            row = b''.join(struct.pack('<BBBB', p[2], p[1], p[0], p[3]) for p in (pixel(x, y) for x in range(w)))
        xor += row + b'\0' * (stride - len(row))
    mstride = ((w + 31) // 32) * 4
    mask = b''
    for y in reversed(range(h)):
        row = bytearray(mstride)
        for x in range(w):
            if transparent(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
    return hdr + pal + xor + mask

def png(w, h, pixel):
    raw = b''.join(b'\0' + b''.join(struct.pack('BBBB', *pixel(x, y)) for x in range(w)) for y in range(h))
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))

pal16 = [(i * 16, 255 - i * 16, i) for i in range(16)]
pal256 = [(i, (i * 3) & 255, 255 - i) for i in range(256)]
images = [
    (16, 16, 16, 4, dib(16, 16, 4, lambda x, y: (x + y) % 16, lambda x, y: x < 2, pal16)),
    (32, 32, 0, 8, dib(32, 32, 8, lambda x, y: (x * 7 + y * 3) % 256, lambda x, y: y < 3, pal256)),
    (48, 48, 0, 24, dib(48, 48, 24, lambda x, y: (x * 5, y * 5, (x + y) * 2), lambda x, y: x == y)),
    (32, 32, 0, 32, dib(32, 32, 32, lambda x, y: (x * 8, y * 8, 128, (x * 8 + 7) & 255), lambda x, y: False)),
    (64, 64, 0, 32, png(64, 64, lambda x, y: (x * 4, y * 4, 0x40, 0 if x + y < 8 else 255))),
]
out = struct.pack('<HHH', 0, 1, len(images))
offset = 6 + 16 * len(images)
for w, h, colours, bpp, data in images:
    out += struct.pack('<BBBBHHII', w & 255, h & 255, colours, 0, 1, bpp, len(data), offset)
    offset += len(data)
out += b''.join(d for *_, d in images)
open('lumatest.ico', 'wb').write(out)
