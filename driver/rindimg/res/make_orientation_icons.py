#!/usr/bin/env python3
"""Writes the two 16 x 16 orientation marks of the media list (icon 473 portrait, 474 landscape): a
sheet of paper upright or on its side, with text lines and a folded corner. Run from this folder; the
outputs are kept in the source tree.
"""
import struct

OUTLINE, PAPER, LINES, FOLD = (64, 64, 64), (255, 255, 255), (0, 90, 170), (200, 200, 200)


def sheet(w, h):
    """The picture as rows of colours (None: transparent) of a w x h sheet centred in 16 x 16."""
    grid = [[None] * 16 for _ in range(16)]
    x0, y0 = (16 - w) // 2, (16 - h) // 2
    x1, y1 = x0 + w - 1, y0 + h - 1
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            grid[y][x] = OUTLINE if edge else PAPER
    # the folded top right corner: cut off, its fold drawn below the cut
    for i in range(4):
        for j in range(4 - i):
            grid[y0 + i][x1 - j] = None
        grid[y0 + i][x1 - 3 + i] = OUTLINE
        for j in range(i):
            grid[y0 + i][x1 - 3 + j] = FOLD
        grid[y0 + 3][x1 - 3 + i] = OUTLINE
        grid[y0 + i][x1 - 3] = OUTLINE
    # text lines
    for y in range(y0 + 5, y1 - 1, 2):
        for x in range(x0 + 2, x1 - 1):
            grid[y][x] = LINES
    return grid


def write_ico(path, grid):
    xor = bytearray()
    for row in reversed(grid):
        for c in row:
            if c is None:
                xor += bytes((0, 0, 0, 0))
            else:
                xor += bytes((c[2], c[1], c[0], 255))
    mask = bytearray()
    for row in reversed(grid):
        bits = 0
        for x, c in enumerate(row):
            if c is None:
                bits |= 1 << (15 - x)
        mask += struct.pack(">H", bits) + b"\0\0"
    header = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(image), 22)
    with open(path, "wb") as f:
        f.write(directory + image)


write_ico("orient473.ico", sheet(10, 14))
write_ico("orient474.ico", sheet(14, 10))
