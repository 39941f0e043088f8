#!/usr/bin/env python3
# Writes the small clips of the animation tests (run once; the outputs are kept in the tree).
#   plain.avi: 6 x 4, 8-bit, 3 frames at 100 ms, filled red, green, blue; the top-left pixel magenta.
#   rle.avi:   6 x 4, RLE8, 2 frames: red with a magenta top-left pixel, then a delta turning the
#              bottom row's first two pixels blue.
#   bad.avi:   a format chunk claiming more bytes than the file has.
import struct

def chunk(tag, data):
    pad = b"\0" if len(data) % 2 else b""
    return tag + struct.pack("<I", len(data)) + data + pad

def lst(kind, *parts):
    return chunk(b"LIST", kind + b"".join(parts))

PALETTE = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in
                   [(255, 0, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255)] + [(0, 0, 0)] * 252)

def clip(frames, compression, tag):
    w, h = 6, 4
    avih = struct.pack("<10I4I", 100000, 0, 0, 0, len(frames), 0, 1, 0, w, h, 0, 0, 0, 0)
    strh = b"vids" + b"\0\0\0\0" + struct.pack("<IHHIIIIIIII4h", 0, 0, 0, 0, 1, 10, 0, len(frames), 0, 0, 0, 0, 0, w, h)
    bih = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, compression, 0, 0, 0, 256, 0)
    movi = lst(b"movi", *[chunk(tag, f) for f in frames])
    body = b"AVI " + lst(b"hdrl", chunk(b"avih", avih), lst(b"strl", chunk(b"strh", strh), chunk(b"strf", bih + PALETTE))) + movi
    return chunk(b"RIFF", body)

def rgb_frame(index):
    rows = []
    for y in range(4):  # bottom-up: the last row written is the top
        row = [index] * 6
        if y == 3:
            row[0] = 0
        rows.append(bytes(row) + b"\0\0")  # 8-byte stride
    return b"".join(rows)

with open("plain.avi", "wb") as f:
    f.write(clip([rgb_frame(1), rgb_frame(2), rgb_frame(3)], 0, b"00db"))

key = b"".join([bytes([6, 1, 0, 0])] * 3) + bytes([1, 0, 5, 1, 0, 0]) + bytes([0, 1])
delta = bytes([2, 3, 0, 1])  # two blue pixels at the start of the bottom row, then the end
with open("rle.avi", "wb") as f:
    f.write(clip([key, delta], 1, b"00dc"))

good = clip([rgb_frame(1)], 0, b"00db")
at = good.index(b"strf")
bad = good[:at + 4] + struct.pack("<I", 0x7FFFFFF0) + good[at + 8:]
with open("bad.avi", "wb") as f:
    f.write(bad)

# strip.bmp: an 8 x 4 24-bit bitmap of two 4 x 4 images, red then blue, each with a magenta top-left pixel
# (for the image list loaded from a bitmap resource).
rows = []
for y in range(4):  # bottom-up
    row = b""
    for x in range(8):
        r, g, b = ((255, 0, 255) if (y == 3 and x % 4 == 0) else ((255, 0, 0) if x < 4 else (0, 0, 255)))
        row += bytes([b, g, r])
    rows.append(row)  # 24 bytes: already 4-byte aligned
bits = b"".join(rows)
info = struct.pack("<IiiHHIIiiII", 40, 8, 4, 1, 24, 0, len(bits), 0, 0, 0, 0)
with open("strip.bmp", "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 14 + len(info) + len(bits), 0, 0, 14 + len(info)) + info + bits)
