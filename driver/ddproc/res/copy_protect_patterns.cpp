// cppattern OUTDIR: writes the copy-protect mask bitmaps of the device-dependent library as monochrome,
// uncompressed, bottom-up BMP files (palette: 0 black, 1 white), the same bytes on every run.
//   cp_mask_a_{black,magenta,yellow}.bmp  colour mask A of the composite pattern (1001-1003)
//   cp_mask_b_{black,magenta,yellow}.bmp  colour mask B (1004-1006)
//   cp_back_1.bmp ... cp_back_8.bmp        background patterns (1011-1018)
// A clear bit takes the pattern's colour, a set bit stays white.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Pixel = std::function<bool(int x, int y)>;  // true: clear bit (ink)

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

bool Write(const std::string& path, int w, int h, const Pixel& ink) {
    const int stride = (w + 31) / 32 * 4;
    std::vector<uint8_t> b;
    const uint32_t bits = 14 + 40 + 8;
    b.push_back('B');
    b.push_back('M');
    Put32(b, bits + static_cast<uint32_t>(stride * h));
    Put32(b, 0);
    Put32(b, bits);
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(w));
    Put32(b, static_cast<uint32_t>(h));
    Put16(b, 1);
    Put16(b, 1);
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(stride * h));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 2);
    Put32(b, 2);
    Put32(b, 0x00000000);               // black
    Put32(b, 0x00FFFFFF);               // white
    for (int y = h - 1; y >= 0; --y) {  // bottom-up rows
        std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
        for (int x = 0; x < w; ++x)
            if (!ink(x, y)) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        b.insert(b.end(), row.begin(), row.end());
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cppattern OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    // Mask A: blocks of ink, offset per colour so that the colours' latent images differ.
    const char* colours[] = {"black", "magenta", "yellow"};
    for (int c = 0; c < 3; ++c) {
        ok &= Write(dir + "/cp_mask_a_" + colours[c] + ".bmp", 32, 32, [c](int x, int y) {
            const int bx = (x + 4 * c) / 8 % 2, by = y / 8 % 2;
            return bx == 0 && by == 0 && (x + y) % 2 == 0;
        });
        // Mask B: fine diagonal dots, a different spacing per colour.
        ok &= Write(dir + "/cp_mask_b_" + colours[c] + ".bmp", 32, 8,
                    [c](int x, int y) { return (x + (c + 1) * y) % 4 == 0 && y % 2 == c % 2; });
    }
    // Backgrounds: sparse ink on white, eight textures; every period divides the tile, so tiles join.
    const Pixel backs[8] = {
        [](int x, int y) { return x % 4 == 0 && y % 4 == 0; },                         // fine dots
        [](int x, int y) { return (x + y) % 8 == 0; },                                 // diagonal lines
        [](int x, int y) { return (x + y) % 8 == 0 || (x - y + 32) % 8 == 0; },        // cross-hatch
        [](int x, int) { return x % 8 == 0; },                                         // vertical lines
        [](int, int y) { return y % 8 == 0; },                                         // horizontal lines
        [](int x, int y) { return x % 8 < 2 && y % 8 < 2; },                           // coarse dots
        [](int x, int y) { return (x / 4 + y / 4) % 2 == 0 && (x + y) % 2 == 0; },     // checker of dots
        [](int x, int y) { return (y + (x % 16 < 8 ? x % 8 : 7 - x % 8)) % 8 == 0; },  // waves
    };
    for (int i = 0; i < 8; ++i) ok &= Write(dir + "/cp_back_" + std::to_string(i + 1) + ".bmp", 32, 32, backs[i]);
    return ok ? 0 : 1;
}
