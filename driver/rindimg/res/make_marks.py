#!/usr/bin/env python3
"""Writes the info-balloon marks and the hint lamp of the dialogs as 4-bit bitmaps with their masks.

Each picture has an image (drawn with SRCINVERT: its colours, black outside) and a mask (drawn first
with SRCAND: black where the picture is, white outside). Run from this folder; the outputs are kept
in the source tree.
"""
import struct

PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, NAVY, GREY, SILVER, YELLOW, BLUE, WHITE, OLIVE = 0, 4, 8, 7, 11, 12, 15, 3


def write_bmp(path, pixels):
    h, w = len(pixels), len(pixels[0])
    row_bytes = ((w + 1) // 2 + 3) // 4 * 4
    data = bytearray()
    for row in reversed(pixels):
        packed = bytearray()
        for x in range(0, w, 2):
            hi = row[x]
            lo = row[x + 1] if x + 1 < w else 0
            packed.append(hi << 4 | lo)
        packed.extend(b"\0" * (row_bytes - len(packed)))
        data.extend(packed)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, len(data), 2835, 2835, 16, 0)
    offset = 14 + len(header) + len(palette)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + palette + data)


def balloon(w, h, body, tail):
    """body: (x0, y0, x1, y1) of the ellipse; tail: three points of the tail triangle."""
    x0, y0, x1, y1 = body
    cx, cy, rx, ry = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2

    def in_body(x, y):
        return ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0

    def in_tail(x, y):
        (ax, ay), (bx, by), (qx, qy) = tail
        px, py = x + 0.5, y + 0.5
        d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by)
        d2 = (px - qx) * (by - qy) - (bx - qx) * (py - qy)
        d3 = (px - ax) * (qy - ay) - (qx - ax) * (py - ay)
        return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))

    inside = [[in_body(x, y) or in_tail(x, y) for x in range(w)] for y in range(h)]
    image = [[0] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if not inside[y][x]:
                continue
            edge = any(not (0 <= x + dx < w and 0 <= y + dy < h and inside[y + dy][x + dx])
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            image[y][x] = NAVY if edge else BLUE
    # The "i": a dot and a stem in the middle of the body.
    mx, my = int(cx), int(cy)
    for y in range(my - 4, my - 2):
        image[y][mx] = WHITE
    for y in range(my - 1, my + 4):
        image[y][mx] = WHITE
        image[y][mx + (1 if w % 2 == 0 else 0)] = WHITE
    mask = [[BLACK if inside[y][x] else WHITE for x in range(w)] for y in range(h)]
    return image, mask


def lamp():
    w = h = 32
    image = [[0] * w for _ in range(h)]
    mask = [[WHITE] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            bulb = (x + 0.5 - 16) ** 2 + (y + 0.5 - 12) ** 2 <= 10.5 ** 2
            neck = 11 <= x <= 20 and 20 <= y <= 24
            base = 12 <= x <= 19 and 25 <= y <= 29
            if bulb or neck:
                image[y][x] = YELLOW if bulb and (x + 0.5 - 16) ** 2 + (y + 0.5 - 12) ** 2 <= 9.5 ** 2 else OLIVE
                mask[y][x] = BLACK
            elif base:
                image[y][x] = GREY if (y - 25) % 2 else SILVER
                mask[y][x] = BLACK
    for y in range(7, 13):  # a highlight
        image[y][11] = WHITE
    return image, mask


def main():
    marks = {
        198: balloon(21, 22, (0, 0, 21, 16), ((7, 14), (13, 14), (6, 22))),       # tail down
        202: balloon(26, 17, (0, 0, 21, 17), ((18, 5), (18, 11), (26, 12))),      # tail right
        403: balloon(21, 22, (0, 6, 21, 22), ((7, 8), (13, 8), (14, 0))),         # tail up
        405: balloon(21, 22, (0, 0, 21, 16), ((4, 12), (10, 14), (0, 22))),       # tail down and left
        410: lamp(),
    }
    for image_id, (image, mask) in marks.items():
        write_bmp(f"mark{image_id}.bmp", image)
        write_bmp(f"mark{image_id + 1}.bmp", mask)


if __name__ == "__main__":
    main()
