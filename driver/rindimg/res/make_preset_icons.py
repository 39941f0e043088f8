#!/usr/bin/env python3
"""Writes the preset icons (a vertical strip of 80 pictures of 16 x 16, bitmap 480, mask 481) and the
shared/private marks of the preset lists (two pictures of 16 x 16, bitmap 482, mask 483).

Pictures are a sheet of paper with what the preset is about drawn on it: staples (icons 6, 7 and 32
to 43), punch holes (3 to 5 and 44 to 55), the settings mark (56) and coloured signs for the rest.
Drawn like the marks of make_marks.py: image with SRCINVERT (black outside), mask with SRCAND.
Run from this folder; the outputs are kept in the source tree.
"""
from make_marks import write_bmp, BLACK, NAVY, GREY, SILVER, YELLOW, BLUE, WHITE, OLIVE

RED, GREEN, MAROON, TEAL, PURPLE, LIME, CYAN, MAGENTA, DKGREEN = 9, 10, 1, 6, 5, 10, 14, 13, 2
COLOURS = [RED, BLUE, GREEN, OLIVE, PURPLE, TEAL, MAROON, NAVY, MAGENTA, GREY, DKGREEN, CYAN]


def sheet():
    """A portrait sheet with a folded corner, 12 x 15 at (2, 0)."""
    img = [[0] * 16 for _ in range(16)]
    mask = [[WHITE] * 16 for _ in range(16)]
    for y in range(0, 16):
        for x in range(2, 14):
            if x - 2 + (15 - y) < 0:
                continue
            if y < 4 and x > 9 + y:  # folded corner cut away
                continue
            mask[y][x] = BLACK
            edge = x in (2, 13) or y in (0, 15) or (y < 4 and x == 9 + y)
            img[y][x] = GREY if edge else WHITE
    for y in range(0, 4):
        for x in range(10, 10 + y):
            img[y][x] = SILVER
    return img, mask


def put(img, x, y, c):
    if 0 <= x < 16 and 0 <= y < 16:
        img[y][x] = c


def staple(img, where, colour):
    if where == 0:    # top left, slanted
        for i in range(4):
            put(img, 4 + i, 5 - i, colour)
    elif where == 1:  # top right
        for i in range(4):
            put(img, 8 + i, 3 + i, colour)
    elif where == 2:  # two on the left
        for y in (4, 10):
            for i in range(3):
                put(img, 4, y + i, colour)
    else:             # two at the top
        for x in (5, 9):
            for i in range(3):
                put(img, x + i, 2, colour)


def holes(img, where, colour):
    spots = {0: [(4, 4), (4, 10)], 1: [(4, 3), (4, 7), (4, 11)], 2: [(5, 2), (9, 2)], 3: [(4, 3), (4, 6), (4, 9), (4, 12)]}
    for x, y in spots[where]:
        for dx in (0, 1):
            for dy in (0, 1):
                put(img, x + dx, y + dy, colour)


def sign(img, shape, colour):
    if shape == 0:    # lines of text
        for y in (5, 8, 11):
            for x in range(4, 12):
                put(img, x, y, colour)
    elif shape == 1:  # a filled square
        for y in range(6, 12):
            for x in range(5, 11):
                put(img, x, y, colour)
    elif shape == 2:  # a disc
        for y in range(5, 13):
            for x in range(4, 12):
                if (x - 7.5) ** 2 + (y - 8.5) ** 2 <= 12:
                    put(img, x, y, colour)
    elif shape == 3:  # a band across the top
        for y in range(4, 7):
            for x in range(3, 13):
                put(img, x, y, colour)
    elif shape == 4:  # a cross
        for i in range(4, 12):
            put(img, i, i + 1, colour)
            put(img, 15 - i, i + 1, colour)
    elif shape == 5:  # two pages side by side
        for y in range(6, 12):
            for x in (4, 5, 6, 9, 10, 11):
                put(img, x, y, colour)
    else:             # a triangle
        for y in range(5, 13):
            for x in range(8 - (y - 5) // 2, 8 + (y - 5) // 2 + 1):
                put(img, x, y, colour)


def icon(n):
    img, mask = sheet()
    if n in (6, 7) or 32 <= n <= 43:
        k = (n - 6) if n < 8 else (n - 32)
        staple(img, k % 4, [BLACK, NAVY, MAROON][k // 4 % 3])
    elif 3 <= n <= 5 or 44 <= n <= 55:
        k = (n - 3) if n < 6 else (n - 44)
        holes(img, k % 4, [GREY, BLACK, NAVY][k // 4 % 3])
    elif n == 56:     # the settings mark: a green tick
        for i, (x, y) in enumerate([(4, 8), (5, 9), (6, 10), (7, 11), (8, 10), (9, 9), (10, 8), (11, 7), (12, 6)]):
            put(img, x, y, GREEN)
            put(img, x, y - 1, GREEN)
    else:
        k = n if n < 3 else n - 8 + 3 if n < 32 else n - 57 + 27
        sign(img, k % 7, COLOURS[k % len(COLOURS)])
    return img, mask


def main():
    strip = [icon(n) for n in range(80)]
    write_bmp("preset480.bmp", [row for img, _ in strip for row in img])
    write_bmp("preset481.bmp", [row for _, m in strip for row in m])


if __name__ == "__main__":
    main()
