// DIBs as applications store them, read by every call that takes one: run-length bits with each kind
// of run, short colour tables, bit-field masks, and JPEG and PNG pictures. The bits are written into a
// bitmap through SetDIBits and read back, so each pixel shows what the reading made of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "test_root.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

// A 16 x 16 red JPEG.
const char kRedJpeg[] =
    "FFD8FFE000104A46494600010100000100010000FFDB0043001B12141714111B1716171E1C1B2028422B28252528513A3D30"
    "42605565645F555D5B6A7899816A7190735B5D85B586909EA3ABADAB6780BCC9BAA6C799A8ABA4FFDB0043011C1E1E282328"
    "4E2B2B4EA46E5D6EA4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4"
    "A4A4A4A4A4A4A4A4FFC00011080010001003012200021101031101FFC4001F00000105010101010101000000000000000001"
    "02030405060708090A0BFFC400B5100002010303020403050504040000017D01020300041105122131410613516107227114"
    "328191A1082342B1C11552D1F02433627282090A161718191A25262728292A3435363738393A434445464748494A53545556"
    "5758595A636465666768696A737475767778797A838485868788898A92939495969798999AA2A3A4A5A6A7A8A9AAB2B3B4B5"
    "B6B7B8B9BAC2C3C4C5C6C7C8C9CAD2D3D4D5D6D7D8D9DAE1E2E3E4E5E6E7E8E9EAF1F2F3F4F5F6F7F8F9FAFFC4001F010003"
    "0101010101010101010000000000000102030405060708090A0BFFC400B51100020102040403040705040400010277000102"
    "031104052131061241510761711322328108144291A1B1C109233352F0156272D10A162434E125F11718191A262728292A35"
    "363738393A434445464748494A535455565758595A636465666768696A737475767778797A82838485868788898A92939495"
    "969798999AA2A3A4A5A6A7A8A9AAB2B3B4B5B6B7B8B9BAC2C3C4C5C6C7C8C9CAD2D3D4D5D6D7D8D9DAE2E3E4E5E6E7E8E9EA"
    "F2F3F4F5F6F7F8F9FAFFDA000C03010002110311003F00A145145719F487FFD9";
// A 2 x 1 PNG: red, then blue wholly transparent.
const char kRedClearPng[] =
    "89504E470D0A1A0A0000000D4948445200000002000000010806000000F4227F8A000000114944415478DA63F8CFC0F09F81"
    "E13F03000EFA02FE9F050A520000000049454E44AE426082";

std::vector<BYTE> FromHex(const char* hex) {
    std::vector<BYTE> out;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        out.push_back(static_cast<BYTE>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return out;
}

// A DIB: header, table (index i is RGB(0x10, i, 0)) and bits.
struct Dib {
    std::vector<BYTE> info;
    std::vector<BYTE> bits;
    const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

Dib MakeDib(LONG w, LONG h, WORD bpp, DWORD compression, std::vector<BYTE> bits, DWORD tableSize = 16,
            std::vector<DWORD> masks = {}) {
    Dib d;
    BITMAPINFOHEADER head{};
    head.biSize = sizeof head;
    head.biWidth = w;
    head.biHeight = h;
    head.biPlanes = 1;
    head.biBitCount = bpp;
    head.biCompression = compression;
    head.biSizeImage = compression == BI_RGB || compression == BI_BITFIELDS ? 0 : static_cast<DWORD>(bits.size());
    head.biClrUsed = bpp <= 8 && bpp > 0 ? tableSize : 0;
    d.info.resize(sizeof head);
    std::memcpy(d.info.data(), &head, sizeof head);
    for (DWORD m : masks) d.info.insert(d.info.end(), reinterpret_cast<BYTE*>(&m), reinterpret_cast<BYTE*>(&m) + 4);
    for (DWORD i = 0; bpp <= 8 && bpp > 0 && i < tableSize; ++i)
        d.info.insert(d.info.end(), {0, static_cast<BYTE>(i), 0x10, 0});
    d.bits = std::move(bits);
    return d;
}

// A 32-bit bitmap of w x h filled with grey, the DIB written into it; the pixels read back as rows of
// characters from the top: the table's colours as their index (hex digit), '.' for pixels left grey,
// '#' for black, '?' for anything else.
struct Painted {
    bool ok = false;
    std::vector<std::string> rows;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
};

constexpr uint32_t kGrey = 0x808080;

Painted Paint(const Dib& dib, LONG w, LONG h, UINT usage = DIB_RGB_COLORS) {
    Painted p;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> grey(static_cast<size_t>(w) * static_cast<size_t>(h), kGrey);
    HBITMAP bm = CreateDIBitmap(nullptr, &bmi.bmiHeader, CBM_INIT, grey.data(), &bmi, DIB_RGB_COLORS);
    if (!bm) return p;
    p.ok = SetDIBits(nullptr, bm, 0, static_cast<UINT>(h), dib.bits.data(), dib.bmi(), usage) > 0;
    p.pixels.assign(grey.size(), 0);
    GetDIBits(nullptr, bm, 0, static_cast<UINT>(h), p.pixels.data(), &bmi, DIB_RGB_COLORS);
    DeleteObject(bm);
    for (LONG y = 0; y < h; ++y) {
        std::string row;
        for (LONG x = 0; x < w; ++x) {
            const uint32_t c = p.pixels[static_cast<size_t>(y) * w + x];
            if (c == kGrey)
                row += '.';
            else if (c == 0)
                row += '#';
            else if ((c >> 16) == 0x10 && (c & 0xFF) == 0 && ((c >> 8) & 0xFF) < 16)
                row += "0123456789abcdef"[(c >> 8) & 0xF];
            else
                row += '?';
        }
        p.rows.push_back(row);
    }
    return p;
}

// Every kind of run, and runs that would pass their row or the bitmap, which are cut.
TEST(DibDecoding, RunLengthBitsExpandAsTheirRunsSay) {
    struct Case {
        const char* name;
        LONG w, h;
        DWORD compression;
        std::vector<BYTE> bits;
        std::vector<std::string> rows;  // from the top
        DWORD table = 16;
    } cases[] = {
        {"repeated and absolute runs, end of line, a delta, end of bitmap",
         4,
         3,
         BI_RLE8,
         {0x03, 0x01, 0x00, 0x00,              // bottom row: three 1s
          0x00, 0x03, 0x02, 0x03, 0x04, 0x00,  // absolute 2 3 4, padded to a word
          0x00, 0x00,                          // end of line
          0x00, 0x02, 0x01, 0x00, 0x01, 0x05,  // one right, then a 5
          0x00, 0x01},                         // end of bitmap
         {".5..", "234.", "111."}},
        {"a delta up leaves whole rows out",
         3,
         3,
         BI_RLE8,
         {0x01, 0x07, 0x00, 0x02, 0x01, 0x02, 0x02, 0x08, 0x00, 0x01},
         {"..8", "...", "7.."}},
        {"a run past its row is cut, not wrapped",
         4,
         2,
         BI_RLE8,
         {0x06, 0x07, 0x00, 0x00, 0x02, 0x08, 0x00, 0x01},
         {"88..", "7777"}},
        {"an absolute run past its row is cut",
         2,
         2,
         BI_RLE8,
         {0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x01, 0x05, 0x00, 0x01},
         {"5.", "12"}},
        {"runs past the top and a delta past the right are cut",
         2,
         2,
         BI_RLE8,
         {0x02, 0x06, 0x00, 0x02, 0x09, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0x00, 0x01},
         {"..", "66"}},
        {"bits that end without an end mark end the picture", 3, 2, BI_RLE8, {0x02, 0x09, 0x00}, {"...", "99."}},
        {"four-bit runs alternate their two indexes; absolute runs pad to a word",
         5,
         3,
         BI_RLE4,
         {0x05, 0x12, 0x00, 0x00,                           // 1 2 1 2 1
          0x00, 0x03, 0x34, 0x50, 0x00, 0x00,               // 3 4 5
          0x00, 0x05, 0x67, 0x89, 0xA0, 0x00, 0x00, 0x01},  // 6 7 8 9 a
         {"6789a", "345..", "12121"}},
        {"indexes past a short table are black", 3, 1, BI_RLE8, {0x01, 0x01, 0x01, 0x0F, 0x00, 0x01}, {"1#."}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool four = c.compression == BI_RLE4;
        const Painted p = Paint(MakeDib(c.w, c.h, four ? 4 : 8, c.compression, c.bits, c.table), c.w, c.h);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.rows, c.rows);
    }
}

// Plain rows: short tables at every indexed depth, and bit-field masks of any width.
TEST(DibDecoding, PlainRowsTakeTheirTablesAndMasks) {
    struct Case {
        const char* name;
        Dib dib;
        std::vector<uint32_t> pixels;  // the first row, 0x00RRGGBB
    } cases[] = {
        {"1 bit, two entries", MakeDib(3, 1, 1, BI_RGB, {0x40, 0, 0, 0}, 2), {0x100000, 0x100100, 0x100000}},
        {"4 bits, a table of three", MakeDib(4, 1, 4, BI_RGB, {0x12, 0x3F, 0, 0}, 3), {0x100100, 0x100200, 0, 0}},
        {"8 bits, a table of two", MakeDib(3, 1, 8, BI_RGB, {1, 0, 200, 0}, 2), {0x100100, 0x100000, 0}},
        {"16 bits 5-6-5",
         MakeDib(2, 1, 16, BI_BITFIELDS, {0x00, 0xF8, 0x1F, 0x00}, 0, {0xF800, 0x07E0, 0x001F}),
         {0xFF0000, 0x0000FF}},
        {"32 bits 10-10-10",
         MakeDib(2, 1, 32, BI_BITFIELDS, {0x00, 0x00, 0xF0, 0x3F, 0x00, 0xFC, 0x0F, 0x00}, 0,
                 {0x3FF00000, 0x000FFC00, 0x000003FF}),
         {0xFF0000, 0x00FF00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LONG w = c.dib.bmi()->bmiHeader.biWidth;
        const Painted p = Paint(c.dib, w, 1);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(std::vector<uint32_t>(p.pixels.begin(), p.pixels.begin() + w), c.pixels);
    }
}

// JPEG and PNG bits are decoded; transparent PNG pixels leave what was there.
TEST(DibDecoding, JpegAndPngPicturesAreDecoded) {
    const Painted jpeg = Paint(MakeDib(16, 16, 0, BI_JPEG, FromHex(kRedJpeg)), 16, 16);
    ASSERT_TRUE(jpeg.ok);
    const uint32_t middle = jpeg.pixels[8 * 16 + 8];
    EXPECT_GE(middle >> 16, 0xE0u);
    EXPECT_LE((middle >> 8) & 0xFF, 0x20u);
    EXPECT_LE(middle & 0xFF, 0x20u);
    const Painted png = Paint(MakeDib(2, 1, 0, BI_PNG, FromHex(kRedClearPng)), 2, 1);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.pixels, (std::vector<uint32_t>{0xFF0000, kGrey}));

    // Damaged pictures, or pictures of another size than their header's, are refused.
    std::vector<BYTE> cut = FromHex(kRedJpeg);
    cut.resize(cut.size() / 3);
    struct Bad {
        const char* name;
        Dib dib;
    } bad[] = {
        {"a cut JPEG", MakeDib(16, 16, 0, BI_JPEG, cut)},
        {"a JPEG of another size", MakeDib(8, 16, 0, BI_JPEG, FromHex(kRedJpeg))},
        {"PNG bits that are JPEG", MakeDib(16, 16, 0, BI_PNG, FromHex(kRedJpeg))},
        {"run-length bits of 24 bits a pixel", MakeDib(2, 1, 24, BI_RLE8, {0x02, 0x01, 0x00, 0x01})},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_FALSE(Paint(b.dib, 16, 16).ok);
    }
    // A DIB section is made of plain rows only.
    void* bits = nullptr;
    EXPECT_EQ(
        CreateDIBSection(nullptr, MakeDib(2, 1, 8, BI_RLE8, {0x00, 0x01}).bmi(), DIB_RGB_COLORS, &bits, nullptr, 0),
        nullptr);
}

// A bitmap file (or resource) of run-length bits loads with its pixels; a run-length file whose bits
// are cut off after the table loads nothing.
TEST(DibDecoding, RunLengthBitmapFilesLoad) {
    const Dib dib = MakeDib(4, 2, 8, BI_RLE8, {0x04, 0x01, 0x00, 0x00, 0x02, 0x03, 0x02, 0x05, 0x00, 0x01});
    auto file = [&](size_t keep) {
        std::vector<BYTE> f = {'B', 'M'};
        f.resize(14, 0);
        const DWORD offset = static_cast<DWORD>(14 + dib.info.size());
        std::memcpy(f.data() + 10, &offset, 4);
        f.insert(f.end(), dib.info.begin(), dib.info.end());
        f.insert(f.end(), dib.bits.begin(), dib.bits.end());
        f.resize(std::min(f.size(), keep));
        const std::string path = zt::ScratchDir("rle") + "/picture.bmp";
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(f.data(), 1, f.size(), out);
        std::fclose(out);
        return std::u16string(path.begin(), path.end());
    };
    zt::ScopedRoot root;
    const std::u16string whole = file(SIZE_MAX);
    HBITMAP bm = static_cast<HBITMAP>(LoadImageW(nullptr, whole.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(bm, nullptr);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = 4;
    bmi.bmiHeader.biHeight = -2;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> pixels(8, 0);
    ASSERT_EQ(GetDIBits(nullptr, bm, 0, 2, pixels.data(), &bmi, DIB_RGB_COLORS), 2);
    DeleteObject(bm);
    // The table's index i is RGB(0x10, i, 0); the top row is the second run of the bits.
    EXPECT_EQ(pixels,
              (std::vector<uint32_t>{0x100300, 0x100300, 0x100500, 0x100500, 0x100100, 0x100100, 0x100100, 0x100100}));
    const std::u16string cut = file(14 + dib.info.size());
    EXPECT_EQ(LoadImageW(nullptr, cut.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

}  // namespace
