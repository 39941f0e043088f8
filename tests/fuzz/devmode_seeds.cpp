// Writes the seed corpus of the DEVMODE merge target into the folder named: inputs that lay small
// values over the fields the merge reads in a valid driver DEVMODE, with and without changed sizes,
// and raw DEVMODE heads. Each input is the target's own layout: mode, offset (2), size (2), flags, bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "win/gdi.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const size_t fields[] = {offsetof(DEVMODEW, dmFields),
                             offsetof(DEVMODEW, dmOrientation),
                             offsetof(DEVMODEW, dmPaperSize),
                             offsetof(DEVMODEW, dmPaperLength),
                             offsetof(DEVMODEW, dmPaperWidth),
                             offsetof(DEVMODEW, dmScale),
                             offsetof(DEVMODEW, dmCopies),
                             offsetof(DEVMODEW, dmDefaultSource),
                             offsetof(DEVMODEW, dmPrintQuality),
                             offsetof(DEVMODEW, dmColor),
                             offsetof(DEVMODEW, dmDuplex),
                             offsetof(DEVMODEW, dmYResolution),
                             offsetof(DEVMODEW, dmCollate),
                             offsetof(DEVMODEW, dmFormName),
                             offsetof(DEVMODEW, dmMediaType),
                             sizeof(DEVMODEW),
                             sizeof(DEVMODEW) + 8,
                             sizeof(DEVMODEW) + 64};
    const std::vector<uint8_t> values[] = {{0, 0}, {1, 0}, {0xFF, 0xFF}, {0xFF, 0x7F}, {0, 0x80, 0, 0}, {9, 0, 0, 0}};
    int n = 0;
    auto write = [&](const std::vector<uint8_t>& bytes) {
        const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(n++);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        return std::fclose(f) == 0;
    };
    for (size_t at : fields)
        for (const auto& v : values)
            for (uint8_t mode : {1, 3, 5}) {
                const uint16_t newSize =
                    static_cast<uint16_t>(mode == 3 ? sizeof(DEVMODEW) - 2 * (n % 3) : sizeof(DEVMODEW));
                std::vector<uint8_t> in = {mode,
                                           static_cast<uint8_t>(at),
                                           static_cast<uint8_t>(at >> 8),
                                           static_cast<uint8_t>(newSize),
                                           static_cast<uint8_t>(newSize >> 8),
                                           static_cast<uint8_t>(n & 3)};
                in.insert(in.end(), v.begin(), v.end());
                if (!write(in)) return 1;
            }
    // Raw heads: a DEVMODE of each size with no private part, and one claiming more than it has. The bytes
    // always reach past the size fields they set (a 68-byte DEVMODE ends where its dmSize begins).
    for (uint16_t size : {uint16_t{68}, uint16_t{156}, uint16_t{sizeof(DEVMODEW)}}) {
        std::vector<uint8_t> in(6 + std::max<size_t>(size, offsetof(DEVMODEW, dmFields)), 0);
        in[6 + offsetof(DEVMODEW, dmSize)] = static_cast<uint8_t>(size);
        in[6 + offsetof(DEVMODEW, dmSize) + 1] = static_cast<uint8_t>(size >> 8);
        in[6 + offsetof(DEVMODEW, dmDriverExtra)] = size == 68 ? 0x40 : 0;
        if (!write(in)) return 1;
    }
    return 0;
}
