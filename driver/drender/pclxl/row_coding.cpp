// Raster row coders and the ink tests of rows and paletted rows.
#include <cstdint>
#include <cstring>

#include "row_coding.h"

DWORD Rdr_PackBitsRow(BYTE* out, const BYTE* row, DWORD n) {
    if (!out || !row || n == 0) return 0;
    DWORD i = 0, o = 0;
    while (n - i >= 2) {
        if (row[i] == row[i + 1]) {
            DWORD count = 1;
            while (count < 128 && i + count < n && row[i + count] == row[i]) ++count;
            out[o++] = static_cast<BYTE>(1 - static_cast<int>(count));
            out[o++] = row[i];
            i += count;
            continue;
        }
        // A literal keeps the first byte of a following pair of equal bytes.
        DWORD length = 0;
        while (length < 128 && i + length < n) {
            const DWORD j = i + length++;
            if (j + 1 < n && row[j] == row[j + 1]) break;
        }
        out[o++] = static_cast<BYTE>(length - 1);
        std::memcpy(out + o, row + i, length);
        o += length;
        i += length;
    }
    if (i < n) {
        out[o++] = 0;
        out[o++] = row[i];
    }
    return o;
}

DWORD Rdr_DeltaRowFirst(const BYTE* row, BYTE* out, DWORD n) {
    if (!row || !out) return 0;
    DWORD o = 0, i = 0;
    for (; i + 8 <= n; i += 8) {
        out[o++] = 0xE0;
        std::memcpy(out + o, row + i, 8);
        o += 8;
    }
    if (i < n) {
        const DWORD r = n - i;
        out[o++] = static_cast<BYTE>((r - 1) * 32);
        std::memcpy(out + o, row + i, r);
        o += r;
    }
    return o;
}

namespace {

// Rows are compared eight bytes at a time: the xor of two words has a zero byte where the rows agree.
uint64_t Word(const BYTE* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The index of the lowest byte of `v` that is non-zero (v != 0), counting from the first byte in memory.
DWORD FirstSetByte(uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return static_cast<DWORD>(__builtin_clzll(v) / 8);
#else
    return static_cast<DWORD>(__builtin_ctzll(v) / 8);
#endif
}

// The first index from i on where the rows differ, or len.
DWORD NextChange(const BYTE* row, const BYTE* seed, DWORD i, DWORD len) {
    for (; len - i >= 8; i += 8)
        if (const uint64_t x = Word(row + i) ^ Word(seed + i)) return i + FirstSetByte(x);
    while (i < len && row[i] == seed[i]) ++i;
    return i;
}

// The first index from i on where the rows agree, or len.
DWORD NextSame(const BYTE* row, const BYTE* seed, DWORD i, DWORD len) {
    constexpr uint64_t kLow = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    for (; len - i >= 8; i += 8) {
        const uint64_t x = Word(row + i) ^ Word(seed + i);
        // The lowest flagged byte is the first zero byte of x (flags above it may be borrows).
        if (const uint64_t zero = (x - kLow) & ~x & kHigh) return i + FirstSetByte(zero);
    }
    while (i < len && row[i] != seed[i]) ++i;
    return i;
}

}  // namespace

DWORD Rdr_DeltaRow(const BYTE* row, const BYTE* seed, BYTE* out, LONG n) {
    if (!row || !seed || !out || n <= 0) return 0;
    const DWORD len = static_cast<DWORD>(n);
    DWORD o = 0, last = 0;  // last: end of the previous piece
    for (DWORD i = NextChange(row, seed, 0, len); i < len; i = NextChange(row, seed, i, len)) {
        const DWORD end = NextSame(row, seed, i, len);
        bool first = true;
        while (i < end) {
            const DWORD piece = end - i < 8 ? end - i : 8;
            DWORD offset = first ? i - last : 0;
            first = false;
            out[o++] = static_cast<BYTE>(((piece - 1) << 5) | (offset < 31 ? offset : 31));
            if (offset >= 31) {
                offset -= 31;
                while (offset >= 255) {
                    out[o++] = 255;
                    offset -= 255;
                }
                out[o++] = static_cast<BYTE>(offset);
            }
            std::memcpy(out + o, row + i, piece);
            o += piece;
            i += piece;
        }
        last = i;
    }
    return o;
}

namespace {

bool WhiteTriple(const BYTE* p) {
    const BYTE a = p[0], b = p[1], c = p[2];
    if ((a != 255 && a != 254) || (b != 255 && b != 254) || (c != 255 && c != 254)) return false;
    // (255, 254, 254) and (254, 255, 255) count as ink.
    return !((a == 255 && b == 254 && c == 254) || (a == 254 && b == 255 && c == 255));
}

}  // namespace

BOOL Rdr_RowHasInk(const BYTE* row, DWORD bitsPerPixel, DWORD rowBits) {
    if (!row) return FALSE;
    if (bitsPerPixel && bitsPerPixel < 16) {
        for (DWORD i = 0; i < rowBits / bitsPerPixel; ++i)
            if (row[i] != 255 && row[i] != 254) return TRUE;
        return FALSE;
    }
    if (bitsPerPixel == 16) {
        for (DWORD i = 0; i < rowBits / 16; ++i) {
            const WORD v = static_cast<WORD>(row[2 * i] | (row[2 * i + 1] << 8));
            if (v != 0x7FFF) return TRUE;
        }
        return FALSE;
    }
    if (bitsPerPixel == 24 || bitsPerPixel == 32) {
        const DWORD step = bitsPerPixel / 8;
        for (DWORD i = 0; i < rowBits / bitsPerPixel; ++i)
            if (!WhiteTriple(row + i * step)) return TRUE;
        return FALSE;
    }
    return FALSE;
}

BOOL Rdr_PaletteRowHasInk(RDR_PDEV* pdev, const BYTE* row, DWORD rowBytes, DWORD paletteKind, const BYTE* palette,
                          DWORD paletteLength, DWORD pixelKind, DWORD rowBits) {
    if (pdev && (pdev->xl.fPageMarks & XL_MARK_IMAGE)) return TRUE;
    if (!palette || !row) return FALSE;
    const DWORD entrySize = paletteKind == 2 ? 3 : 1;
    const DWORD entries = paletteLength / entrySize;
    auto white = [&](DWORD k) {
        const BYTE* e = palette + k * entrySize;
        return entrySize == 3 ? WhiteTriple(e) : (e[0] == 255 || e[0] == 254);
    };
    DWORD whites = 0;
    for (DWORD k = 0; k < entries; ++k) whites += white(k) ? 1 : 0;
    if (whites == entries) return FALSE;
    if (whites == 0) return TRUE;
    // Pixels within the row length and within the bytes given.
    DWORD pixels;
    switch (pixelKind) {
        case 1:
            pixels = rowBits;
            if (pixels > rowBytes * 8) pixels = rowBytes * 8;
            break;
        case 2:
            pixels = rowBits / 4;
            if (pixels > rowBytes * 2) pixels = rowBytes * 2;
            break;
        case 3:
            pixels = rowBits / 8;
            if (pixels > rowBytes) pixels = rowBytes;
            break;
        default: return FALSE;
    }
    auto pixel = [&](DWORD p) -> DWORD {
        if (pixelKind == 1) return (row[p / 8] >> (7 - p % 8)) & 1;
        if (pixelKind == 2) return (p % 2 == 0) ? row[p / 2] >> 4 : row[p / 2] & 0x0F;
        return row[p];
    };
    for (DWORD k = 0; k < entries; ++k) {
        if (white(k)) continue;
        for (DWORD p = 0; p < pixels; ++p)
            if (pixel(p) == k) return TRUE;
    }
    return FALSE;
}
