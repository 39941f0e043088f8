# Decodes PackBits rows with Pillow's own decoder: each input line is "length hex", each output line the
# decoded row as hex.
import sys

from PIL import Image

for line in sys.stdin:
    length, data = line.split()
    image = Image.frombytes("L", (int(length), 1), bytes.fromhex(data), "packbits", "L")
    print(image.tobytes().hex())
