// Bitmaps on printer DCs through a recording core: which entry point each call reaches, with which
// rectangles, raster operation, clip and colour translation (the corner pixels' colours as the core reads
// them through it), the engine taking what the core declines, and bad DIBs refused before any call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "recording_printer.h"
#include "win/gdi.h"
#include "win/spooler.h"

namespace {

// Red at the top-left pixel, blue everywhere else: the core sees them as 0x00BBGGRR.
constexpr COLORREF kRed = 0x0000FF;
const std::string kFirstRedLastBlue = "first=0000FF last=FF0000";

// A packed DIB (header, masks, table, bits) whose top-left pixel is red and the rest blue.
struct Dib {
    std::vector<BYTE> info;
    std::vector<BYTE> bits;
    const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

Dib MakeDib(WORD bpp, LONG w, LONG h, bool topDown, DWORD compression = 0, std::vector<DWORD> masks = {}) {
    Dib d;
    BITMAPINFOHEADER head{};
    head.biSize = sizeof head;
    head.biWidth = w;
    head.biHeight = topDown ? -h : h;
    head.biPlanes = 1;
    head.biBitCount = bpp;
    head.biCompression = compression;
    d.info.resize(sizeof head);
    std::memcpy(d.info.data(), &head, sizeof head);
    for (DWORD m : masks) {
        const size_t at = d.info.size();
        d.info.resize(at + 4);
        std::memcpy(d.info.data() + at, &m, 4);
    }
    if (bpp <= 8) {
        std::vector<RGBQUAD> table(size_t(1) << bpp, RGBQUAD{0, 0, 0, 0});
        table[0] = RGBQUAD{255, 0, 0, 0};  // blue
        table[1] = RGBQUAD{0, 0, 255, 0};  // red
        const size_t at = d.info.size();
        d.info.resize(at + 4 * table.size());
        std::memcpy(d.info.data() + at, table.data(), 4 * table.size());
    }
    const size_t stride = (static_cast<size_t>(w) * bpp + 31) / 32 * 4;
    d.bits.assign(stride * static_cast<size_t>(h), 0);
    const auto put = [&](LONG x, LONG y, bool red) {  // y from the top
        BYTE* row = d.bits.data() + stride * static_cast<size_t>(topDown ? y : h - 1 - y);
        switch (bpp) {
            case 1:
                if (red) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
                break;
            case 4:
                if (red) row[x / 2] |= static_cast<BYTE>(x % 2 ? 0x01 : 0x10);
                break;
            case 8: row[x] = red ? 1 : 0; break;
            case 16: {
                // 5-5-5, or the 5-6-5 masks given.
                const WORD v = masks.empty() ? (red ? 0x7C00 : 0x001F) : static_cast<WORD>(red ? masks[0] : masks[2]);
                std::memcpy(row + 2 * x, &v, 2);
                break;
            }
            case 24:
                row[3 * x] = red ? 0 : 255;
                row[3 * x + 2] = red ? 255 : 0;
                break;
            default: {
                const DWORD v = masks.empty() ? (red ? 0xFF0000u : 0x0000FFu) : (red ? masks[0] : masks[2]);
                std::memcpy(row + 4 * x, &v, 4);
                break;
            }
        }
    };
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) put(x, y, x == 0 && y == 0);
    return d;
}

// A printer whose driver folder holds the recording core, with a page open on its DC.
class PrinterBitmaps : public zt::RecordingPrinterTest {
protected:
    void SetUp() override {
        RecordingPrinterTest::SetUp();
        Take();
    }
    // The drawing calls noted since the last time, "<name> | <details>".
    std::vector<std::string> Take() { return TakeLines(); }
    // The one call noted, checked to be of that entry point.
    std::string One(const std::string& entry) {
        const auto calls = Take();
        EXPECT_EQ(calls.size(), 1u) << ::testing::PrintToString(calls);
        if (calls.empty()) return "(no call)";
        EXPECT_EQ(calls[0].rfind(entry + " #1 | ", 0), 0u) << calls[0];
        return calls[0];
    }
    static void Has(const std::string& line, const std::string& part) {
        EXPECT_NE(line.find(part), std::string::npos) << "'" << part << "' not in: " << line;
    }
};

// Each call reaches the entry point GDI picks for it, with the device rectangles it maps to.
TEST_F(PrinterBitmaps, EachCallReachesTheEntryPointForIt) {
    const Dib dib = MakeDib(24, 4, 3, false);
    struct Case {
        const char* name;
        std::function<bool(HDC)> draw;
        const char* entry;
        std::vector<std::string> parts;
    } cases[] = {
        {"StretchDIBits 1:1 copies",
         [&](HDC dc) {
             return StretchDIBits(dc, 100, 50, 4, 3, 0, 0, 4, 3, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS, SRCCOPY) ==
                    3;
         },
         "CopyBits",
         {"trg=100,50,104,53", "pt=0,0", "clip=trivial", "xlate=8/0", kFirstRedLastBlue}},
        {"StretchDIBits enlarged stretches",
         [&](HDC dc) {
             return StretchDIBits(dc, 10, 20, 40, 30, 0, 0, 4, 3, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS,
                                  SRCCOPY) == 3;
         },
         "StretchBlt",
         {"trg=10,20,50,50", "src=0,0,4,3", "mode=1", kFirstRedLastBlue}},
        {"a negative width mirrors the target",
         [&](HDC dc) {
             return StretchDIBits(dc, 50, 20, -40, 30, 0, 0, 4, 3, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS,
                                  SRCCOPY) == 3;
         },
         "StretchBlt",
         {"trg=50,20,10,50", "src=0,0,4,3"}},
        {"a raster operation with the source at 1:1",
         [&](HDC dc) {
             return StretchDIBits(dc, 0, 0, 4, 3, 0, 0, 4, 3, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS, SRCAND) == 3;
         },
         "BitBlt",
         {"trg=0,0,4,3", "rop=8888", kFirstRedLastBlue}},
        {"a raster operation with a pattern, stretched",
         [&](HDC dc) {
             return StretchDIBits(dc, 0, 0, 8, 6, 0, 0, 4, 3, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS, MERGECOPY) ==
                    3;
         },
         "StretchBltROP",
         {"trg=0,0,8,6", "rop=C0C0", "brush=FFFFFF"}},
        {"part of the source, counted from a bottom-up DIB's bottom row",
         [&](HDC dc) {
             return StretchDIBits(dc, 0, 0, 2, 2, 0, 1, 2, 2, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS, SRCCOPY) == 2;
         },
         "CopyBits",
         {"trg=0,0,2,2", "pt=0,0", "first=0000FF last=FF0000"}},
        {"a source rectangle past the DIB is cut, the target with it",
         [&](HDC dc) {
             return StretchDIBits(dc, 0, 0, 8, 3, 0, 0, 8, 3, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS, SRCCOPY) > 0;
         },
         "CopyBits",
         {"trg=0,0,4,3"}},
        {"SetDIBitsToDevice places device pixels",
         [&](HDC dc) {
             return SetDIBitsToDevice(dc, 7, 9, 4, 3, 0, 0, 0, 3, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS) == 3;
         },
         "CopyBits",
         {"trg=7,9,11,12", kFirstRedLastBlue}},
        {"PatBlt paints the brush through the blit",
         [&](HDC dc) { return PatBlt(dc, 5, 6, 20, 10, PATCOPY) != FALSE; },
         "BitBlt",
         {"trg=5,6,25,16", "pt=(none)", "rop=F0F0", "brush=FFFFFF"}},
        {"WHITENESS needs no brush",
         [&](HDC dc) { return PatBlt(dc, 0, 0, 3, 3, WHITENESS) != FALSE; },
         "BitBlt",
         {"rop=FFFF", "trg=0,0,3,3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.draw(dc_));
        const std::string line = One(c.entry);
        for (const auto& part : c.parts) Has(line, part);
    }
}

// The pixels of every depth and layout reach the core with a translation that gives their colours.
TEST_F(PrinterBitmaps, SourcesOfEveryDepthTranslateToTheirColours) {
    struct Case {
        const char* name;
        Dib dib;
        const char* xlate;  // iSrcType / cEntries
    } cases[] = {
        {"1 bit", MakeDib(1, 37, 2, false), "xlate=1/2"},
        {"4 bits top-down", MakeDib(4, 5, 3, true), "xlate=1/16"},
        {"8 bits", MakeDib(8, 3, 3, false), "xlate=1/256"},
        {"16 bits 5-5-5", MakeDib(16, 3, 2, false), "xlate=2/0"},
        {"16 bits 5-6-5 bit fields", MakeDib(16, 3, 2, true, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}), "xlate=2/0"},
        {"24 bits top-down", MakeDib(24, 5, 2, true), "xlate=8/0"},
        {"32 bits", MakeDib(32, 2, 2, false), "xlate=8/0"},
        {"32 bits with other masks", MakeDib(32, 2, 2, false, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}),
         "xlate=2/0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LONG w = c.dib.bmi()->bmiHeader.biWidth, h = std::abs(c.dib.bmi()->bmiHeader.biHeight);
        ASSERT_EQ(StretchDIBits(dc_, 0, 0, w, h, 0, 0, w, h, c.dib.bits.data(), c.dib.bmi(), DIB_RGB_COLORS, SRCCOPY),
                  h);
        const std::string line = One("CopyBits");
        Has(line, c.xlate);
        Has(line, kFirstRedLastBlue);
    }
}

// A memory DC's bitmap is a source too; a monochrome one takes the printer DC's text and back colours.
TEST_F(PrinterBitmaps, MemoryDcBitmapsAreSources) {
    HDC mem = CreateCompatibleDC(dc_);
    ASSERT_NE(mem, nullptr);
    const Dib dib = MakeDib(32, 6, 4, false);
    void* pixels = nullptr;
    HBITMAP bm = CreateDIBSection(mem, dib.bmi(), DIB_RGB_COLORS, &pixels, nullptr, 0);
    ASSERT_NE(bm, nullptr);
    std::memcpy(pixels, dib.bits.data(), dib.bits.size());
    HGDIOBJ old = SelectObject(mem, bm);
    EXPECT_TRUE(BitBlt(dc_, 30, 40, 6, 4, mem, 0, 0, SRCCOPY));
    std::string line = One("CopyBits");
    Has(line, "trg=30,40,36,44");
    Has(line, kFirstRedLastBlue);
    EXPECT_TRUE(StretchBlt(dc_, 0, 0, 60, 40, mem, 1, 1, 3, 2, SRCCOPY));
    line = One("StretchBlt");
    Has(line, "trg=0,0,60,40");
    Has(line, "src=1,1,4,3");
    Has(line, "first=FF0000");

    HBITMAP mono = CreateBitmap(8, 1, 1, 1, nullptr);
    ASSERT_NE(mono, nullptr);
    SelectObject(mem, mono);
    SetTextColor(dc_, RGB(0, 128, 0));
    SetBkColor(dc_, RGB(255, 255, 0));
    EXPECT_TRUE(BitBlt(dc_, 0, 0, 8, 1, mem, 0, 0, SRCCOPY));
    line = One("CopyBits");
    Has(line, "xlate=1/2");
    Has(line, "first=008000");
    SelectObject(mem, old);
    DeleteObject(mono);
    DeleteObject(bm);
    DeleteDC(mem);
}

// The clip narrows a 1:1 target and goes along as the clip object; the mapping places the target.
TEST_F(PrinterBitmaps, ClipAndMappingShapeTheTarget) {
    const Dib dib = MakeDib(8, 100, 100, false);
    IntersectClipRect(dc_, 20, 30, 60, 200);
    ASSERT_EQ(StretchDIBits(dc_, 0, 0, 100, 100, 0, 0, 100, 100, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS, SRCCOPY),
              100);
    std::string line = One("CopyBits");
    Has(line, "trg=20,30,60,100");
    Has(line, "pt=20,30");
    Has(line, "clip=trivial");  // the one clip rectangle holds the cut target
    ExcludeClipRect(dc_, 30, 40, 40, 50);
    ASSERT_GT(StretchDIBits(dc_, 0, 0, 100, 100, 0, 0, 100, 100, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS, SRCCOPY),
              0);
    line = One("CopyBits");
    Has(line, "clip=complex:20,30,60,200");
    SelectClipRgn(dc_, nullptr);
    // Nothing visible: no call, and success.
    IntersectClipRect(dc_, 500, 500, 510, 510);
    EXPECT_GT(StretchDIBits(dc_, 0, 0, 100, 100, 0, 0, 100, 100, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS, SRCCOPY),
              0);
    EXPECT_TRUE(Take().empty());
    SelectClipRgn(dc_, nullptr);

    SetMapMode(dc_, MM_ANISOTROPIC);
    SetWindowExtEx(dc_, 100, 100, nullptr);
    SetViewportExtEx(dc_, 300, -300, nullptr);
    SetViewportOrgEx(dc_, 0, 900, nullptr);
    ASSERT_EQ(StretchDIBits(dc_, 10, 10, 100, 100, 0, 0, 100, 100, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS, SRCCOPY),
              100);
    line = One("StretchBlt");
    Has(line, "trg=30,870,330,570");  // y runs up: the target is mirrored top to bottom
    Has(line, "src=0,0,100,100");
}

// What the core declines goes to the engine, which cannot draw on a device surface: the call then fails
// with the engine's error.
TEST_F(PrinterBitmaps, DeclinedCallsGoToTheEngine) {
    const Dib dib = MakeDib(24, 4, 4, false);
    struct Case {
        const char* refused;
        int w, h;
        DWORD rop;
    } cases[] = {
        {"CopyBits", 4, 4, SRCCOPY},
        {"BitBlt", 4, 4, SRCINVERT},
        {"StretchBlt", 8, 8, SRCCOPY},
        {"StretchBltROP", 8, 8, SRCPAINT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        setenv("ZELTOR_FAKECORE_FAIL", c.refused, 1);
        SetLastError(0);
        EXPECT_EQ(StretchDIBits(dc_, 0, 0, c.w, c.h, 0, 0, 4, 4, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS, c.rop), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
        One(c.refused);
    }

    // PatBlt that the blit declines is painted as an area instead.
    setenv("ZELTOR_FAKECORE_FAIL", "BitBlt", 1);
    PatBlt(dc_, 0, 0, 4, 4, PATCOPY);
    const auto calls = Take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].rfind("BitBlt", 0), 0u);
}

// Bad DIBs are refused with a clear error before the core is called.
TEST_F(PrinterBitmaps, BadDibsAreRefused) {
    const Dib good = MakeDib(8, 4, 4, false);
    const auto changed = [&](std::function<void(BITMAPINFOHEADER&)> f) {
        Dib d = good;
        BITMAPINFOHEADER h;
        std::memcpy(&h, d.info.data(), sizeof h);
        f(h);
        std::memcpy(d.info.data(), &h, sizeof h);
        return d;
    };
    struct Case {
        const char* name;
        Dib dib;
        bool bits = true;
    } cases[] = {
        {"JPEG bits that are not a JPEG", changed([](BITMAPINFOHEADER& h) { h.biCompression = BI_JPEG; })},
        {"PNG bits that are not a PNG", changed([](BITMAPINFOHEADER& h) { h.biCompression = BI_PNG; })},
        {"four-bit runs on 8 bits a pixel", changed([](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE4; })},
        {"top-down runs", changed([](BITMAPINFOHEADER& h) {
             h.biCompression = BI_RLE8;
             h.biHeight = -h.biHeight;
         })},
        {"3 bits a pixel", changed([](BITMAPINFOHEADER& h) { h.biBitCount = 3; })},
        {"bit fields on 8 bits", changed([](BITMAPINFOHEADER& h) { h.biCompression = BI_BITFIELDS; })},
        {"a short header", changed([](BITMAPINFOHEADER& h) { h.biSize = 12; })},
        {"no width", changed([](BITMAPINFOHEADER& h) { h.biWidth = 0; })},
        {"two planes", changed([](BITMAPINFOHEADER& h) { h.biPlanes = 2; })},
        {"a huge size", changed([](BITMAPINFOHEADER& h) { h.biWidth = 1 << 20; })},
        {"no bits", good, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(StretchDIBits(dc_, 0, 0, 4, 4, 0, 0, 4, 4, c.bits ? c.dib.bits.data() : nullptr, c.dib.bmi(),
                                DIB_RGB_COLORS, SRCCOPY),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(SetDIBitsToDevice(dc_, 0, 0, 4, 4, 0, 0, 0, 4, c.bits ? c.dib.bits.data() : nullptr, c.dib.bmi(),
                                    DIB_RGB_COLORS),
                  0);
        EXPECT_TRUE(Take().empty());
    }
    // A usage that is neither kind, and a memory DC source that is no DC.
    EXPECT_EQ(StretchDIBits(dc_, 0, 0, 4, 4, 0, 0, 4, 4, good.bits.data(), good.bmi(), 7, SRCCOPY), 0);
    EXPECT_FALSE(BitBlt(dc_, 0, 0, 4, 4, reinterpret_cast<HDC>(0x1234), 0, 0, SRCCOPY));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(Take().empty());
}

// A run-length DIB reaches the core decoded; the pixels its runs leave out are not drawn, so the blit
// is clipped to the ones given, and one that gives none draws nothing.
TEST_F(PrinterBitmaps, RunLengthPixelsLeftOutAreNotDrawn) {
    const Dib base = MakeDib(8, 4, 2, false);
    const auto rle = [&](std::vector<BYTE> bits) {
        Dib d = base;
        BITMAPINFOHEADER h;
        std::memcpy(&h, d.info.data(), sizeof h);
        h.biCompression = BI_RLE8;
        h.biSizeImage = static_cast<DWORD>(bits.size());
        std::memcpy(d.info.data(), &h, sizeof h);
        d.bits = std::move(bits);
        return d;
    };
    struct Case {
        const char* name;
        Dib dib;
        const char* entry;  // nullptr: nothing drawn
        std::vector<std::string> parts;
    } cases[] = {
        {"every pixel given",
         rle({0x04, 0x00, 0x00, 0x00, 0x01, 0x01, 0x03, 0x00, 0x00, 0x01}),
         "CopyBits",
         {"clip=trivial", kFirstRedLastBlue}},
        {"the top row cut short",
         rle({0x04, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01}),
         "CopyBits",
         {"clip=complex:10,20,14,22", "first=0000FF"}},
        {"nothing given", rle({0x00, 0x01}), nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StretchDIBits(dc_, 10, 20, 4, 2, 0, 0, 4, 2, c.dib.bits.data(), c.dib.bmi(), DIB_RGB_COLORS, SRCCOPY),
                  2);
        if (!c.entry) {
            EXPECT_TRUE(Take().empty());
            continue;
        }
        const std::string line = One(c.entry);
        for (const auto& part : c.parts) Has(line, part);
        EXPECT_EQ(SetDIBitsToDevice(dc_, 10, 20, 4, 2, 0, 0, 0, 2, c.dib.bits.data(), c.dib.bmi(), DIB_RGB_COLORS), 2);
        EXPECT_EQ(One(c.entry), line);
    }
}

// SetDIBitsToDevice takes a band of rows, counted from the bottom of a bottom-up DIB.
TEST_F(PrinterBitmaps, SetDIBitsToDeviceDrawsTheRowsGiven) {
    const Dib whole = MakeDib(24, 4, 6, false);
    const size_t stride = 12;
    // Rows 0 and 1 from the bottom: the band is the lowest two rows, all blue.
    ASSERT_EQ(SetDIBitsToDevice(dc_, 0, 0, 4, 6, 0, 0, 0, 2, whole.bits.data(), whole.bmi(), DIB_RGB_COLORS), 2);
    std::string line = One("CopyBits");
    Has(line, "trg=0,4,4,6");
    Has(line, "first=FF0000 last=FF0000");
    // The top two rows (4 and 5 from the bottom): the red pixel is the band's first.
    ASSERT_EQ(
        SetDIBitsToDevice(dc_, 0, 0, 4, 6, 0, 0, 4, 2, whole.bits.data() + 4 * stride, whole.bmi(), DIB_RGB_COLORS), 2);
    line = One("CopyBits");
    Has(line, "trg=0,0,4,2");
    Has(line, kFirstRedLastBlue);
    // A start past the DIB is refused.
    EXPECT_EQ(SetDIBitsToDevice(dc_, 0, 0, 4, 6, 0, 0, 6, 1, whole.bits.data(), whole.bmi(), DIB_RGB_COLORS), 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(PrinterBitmaps, NothingIsDrawnOutsideAPage) {
    const Dib dib = MakeDib(24, 2, 2, false);
    ASSERT_GT(EndPage(dc_), 0);
    Take();
    SetLastError(0);
    EXPECT_EQ(StretchDIBits(dc_, 0, 0, 2, 2, 0, 0, 2, 2, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
    ASSERT_GT(StartPage(dc_), 0);
}

}  // namespace

namespace {

// ---- Metafile bitmap records played onto the printer DC ----

void Put(std::vector<BYTE>& out, size_t at, DWORD v) {
    if (out.size() < at + 4) out.resize(at + 4, 0);
    std::memcpy(out.data() + at, &v, 4);
}

// A record of the given type: fixed fields of `fixed` bytes (words at their offsets), then the DIB's
// header and bits, whose offsets and sizes go at bmiAt (offBmi, cbBmi, offBits, cbBits).
std::vector<BYTE> BitmapRecord(DWORD type, size_t fixed, const std::vector<std::pair<size_t, DWORD>>& words,
                               const Dib* dib, size_t bmiAt) {
    std::vector<BYTE> r(fixed, 0);
    Put(r, 0, type);
    for (const auto& [at, v] : words) Put(r, at, v);
    if (dib) {
        Put(r, bmiAt, static_cast<DWORD>(fixed));
        Put(r, bmiAt + 4, static_cast<DWORD>(dib->info.size()));
        Put(r, bmiAt + 8, static_cast<DWORD>(fixed + dib->info.size()));
        Put(r, bmiAt + 12, static_cast<DWORD>(dib->bits.size()));
        r.insert(r.end(), dib->info.begin(), dib->info.end());
        r.insert(r.end(), dib->bits.begin(), dib->bits.end());
    }
    r.resize((r.size() + 3) & ~size_t(3), 0);
    Put(r, 4, static_cast<DWORD>(r.size()));
    return r;
}

// A one-record metafile whose frame is 1000 x 1000 reference pixels, played 1:1 onto (0, 0, 1000, 1000).
std::vector<BYTE> OneRecordMetafile(const std::vector<BYTE>& record) {
    std::vector<BYTE> m(108, 0);
    Put(m, 0, EMR_HEADER);
    Put(m, 4, 108);
    Put(m, 32, 9999);  // frame in 0.01 mm
    Put(m, 36, 9999);
    Put(m, 40, ENHMETA_SIGNATURE);
    Put(m, 44, 0x10000);
    Put(m, 56, 1);
    Put(m, 72, 1000);  // 1000 x 1000 pixels on 100 x 100 mm
    Put(m, 76, 1000);
    Put(m, 80, 100);
    Put(m, 84, 100);
    m.insert(m.end(), record.begin(), record.end());
    const std::vector<BYTE> eof = [] {
        std::vector<BYTE> e(20, 0);
        Put(e, 0, EMR_EOF);
        Put(e, 4, 20);
        Put(e, 12, 16);
        Put(e, 16, 20);
        return e;
    }();
    m.insert(m.end(), eof.begin(), eof.end());
    Put(m, 48, static_cast<DWORD>(m.size()));
    Put(m, 52, 3);
    return m;
}

constexpr RECT kFrame{0, 0, 1000, 1000};

std::vector<BYTE> StretchDibRecord(const Dib& dib, LONG x, LONG y, LONG cx, LONG cy, DWORD rop = SRCCOPY) {
    const LONG w = dib.bmi()->bmiHeader.biWidth, h = std::abs(dib.bmi()->bmiHeader.biHeight);
    return BitmapRecord(81, 80,
                        {{24, static_cast<DWORD>(x)},
                         {28, static_cast<DWORD>(y)},
                         {40, static_cast<DWORD>(w)},
                         {44, static_cast<DWORD>(h)},
                         {68, rop},
                         {72, static_cast<DWORD>(cx)},
                         {76, static_cast<DWORD>(cy)}},
                        &dib, 48);
}

using Records = PrinterBitmaps;

// Each bitmap record reaches the core as the call it records.
TEST_F(Records, BitmapRecordsPlayAsTheirCalls) {
    const Dib dib = MakeDib(24, 8, 4, false);
    const XFORM identity{1, 0, 0, 1, 0, 0};
    DWORD xf[6];
    std::memcpy(xf, &identity, sizeof xf);
    const auto blt = [&](DWORD type, DWORD rop, const Dib* d, std::vector<std::pair<size_t, DWORD>> more) {
        std::vector<std::pair<size_t, DWORD>> w = {{24, 100}, {28, 200}, {32, 8}, {36, 4}, {40, rop}};
        for (int i = 0; i < 6; ++i) w.push_back({52 + 4 * i, xf[i]});
        w.insert(w.end(), more.begin(), more.end());
        return BitmapRecord(type, type == 76 ? 100 : 108, w, d, 84);
    };
    struct Case {
        const char* name;
        std::vector<BYTE> record;
        const char* entry;
        std::vector<std::string> parts;
    } cases[] = {
        {"STRETCHDIBITS at 1:1",
         StretchDibRecord(dib, 10, 20, 8, 4),
         "CopyBits",
         {"trg=10,20,18,24", kFirstRedLastBlue}},
        {"STRETCHDIBITS enlarged",
         StretchDibRecord(dib, 10, 20, 80, 40),
         "StretchBlt",
         {"trg=10,20,90,60", "src=0,0,8,4", kFirstRedLastBlue}},
        {"SETDIBITSTODEVICE",
         BitmapRecord(80, 76, {{24, 5}, {28, 6}, {40, 8}, {44, 4}, {72, 4}}, &dib, 48),
         "CopyBits",
         {"trg=5,6,13,10", kFirstRedLastBlue}},
        {"BITBLT with its source", blt(76, SRCCOPY, &dib, {}), "CopyBits", {"trg=100,200,108,204", kFirstRedLastBlue}},
        {"BITBLT of the brush alone", blt(76, PATCOPY, nullptr, {}), "BitBlt", {"trg=100,200,108,204", "rop=F0F0"}},
        {"STRETCHBLT from part of its source",
         blt(77, SRCCOPY, &dib, {{100, 4}, {104, 2}}),
         "StretchBlt",
         {"trg=100,200,108,204", "src=0,0,4,2", "first=0000FF"}},
        {"SETPIXELV as one device pixel",
         BitmapRecord(15, 20, {{8, 300}, {12, 400}, {16, kRed}}, nullptr, 0),
         "BitBlt",
         {"trg=300,400,301,401", "rop=F0F0", "brush=0000FF"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = OneRecordMetafile(c.record);
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(emf, nullptr);
        EXPECT_TRUE(PlayEnhMetaFile(dc_, emf, &kFrame));
        const std::string line = One(c.entry);
        for (const auto& part : c.parts) Has(line, part);
        UINT played = 0, skipped = 0;
        PlatEnhMetaFilePlayCounts(emf, &played, &skipped);
        EXPECT_EQ(skipped, 0u);
        DeleteEnhMetaFile(emf);
    }
}

// Records whose bitmap lies outside them, or says it is larger than the record holds, are refused
// without a call to the core.
TEST_F(Records, DamagedBitmapRecordsAreRefused) {
    const Dib dib = MakeDib(8, 4, 4, false);
    const std::vector<BYTE> good = StretchDibRecord(dib, 0, 0, 4, 4);
    const auto with = [&](size_t at, DWORD v) {
        auto r = good;
        Put(r, at, v);
        return r;
    };
    auto shortBits = good;  // the bits one row short, the record cut to them
    Put(shortBits, 60, static_cast<DWORD>(dib.bits.size() - 4));
    shortBits.resize(shortBits.size() - 4);
    Put(shortBits, 4, static_cast<DWORD>(shortBits.size()));
    auto shortRecord = std::vector<BYTE>(good.begin(), good.begin() + 64);  // fixed fields cut off
    Put(shortRecord, 4, 64);
    struct Case {
        const char* name;
        std::vector<BYTE> record;
    } cases[] = {
        {"header offset past the record", with(48, 100000)},
        {"header size past the record", with(52, 100000)},
        {"bits offset past the record", with(56, 0xFFFFFFF0u)},
        {"bits size past the record", with(60, 100000)},
        {"a header shorter than its own size", with(52, 20)},
        {"a table cut short", with(52, 40 + 16)},
        {"bits shorter than the header says", shortBits},
        {"the fixed fields cut off", shortRecord},
        {"a JPEG bitmap", with(80 + 16, BI_JPEG)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = OneRecordMetafile(c.record);
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(emf, nullptr);
        SetLastError(0);
        EXPECT_FALSE(PlayEnhMetaFile(dc_, emf, &kFrame));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        EXPECT_TRUE(Take().empty());
        DeleteEnhMetaFile(emf);
    }
}

// The corpus letter's picture (a 24-bit 320 x 200 DIB) is sent as one stretched image.
TEST_F(Records, CorpusLetterSendsItsPicture) {
    std::ifstream in(std::string("/work/shared/corpus/letter.emf"), std::ios::binary);
    if (!in) GTEST_SKIP() << "no corpus";
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(emf, nullptr);
    const RECT page{0, 0, 2400, 3300};
    PlayEnhMetaFile(dc_, emf, &page);
    int images = 0;
    for (const auto& line : Take()) {
        if (line.rfind("StretchBlt #1", 0) != 0) continue;
        ++images;
        Has(line, "src=0,0,320,200");
        Has(line, "xlate=8/0");
    }
    EXPECT_EQ(images, 1);
    DeleteEnhMetaFile(emf);
}

}  // namespace

namespace {

// ---- Masks, parallelograms, gradients, blending and transparency on the printer DC ----

// A memory DC holding a DIB section of the DIB.
class SourceDc {
public:
    SourceDc(HDC printer, const Dib& dib) {
        dc = CreateCompatibleDC(printer);
        void* pixels = nullptr;
        bitmap = CreateDIBSection(dc, dib.bmi(), DIB_RGB_COLORS, &pixels, nullptr, 0);
        if (pixels) std::memcpy(pixels, dib.bits.data(), dib.bits.size());
        old = SelectObject(dc, bitmap);
    }
    ~SourceDc() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

using Composed = PrinterBitmaps;

TEST_F(Composed, MaskBltSendsItsMaskWithTheFourPartOperation) {
    const Dib dib = MakeDib(24, 8, 8, false);
    SourceDc src(dc_, dib);
    const BYTE rows[16] = {0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0};
    HBITMAP mask = CreateBitmap(8, 8, 1, 1, rows);
    ASSERT_NE(mask, nullptr);
    const DWORD copyWhereSet = MAKEROP4(SRCCOPY, 0x00AA0029u);
    EXPECT_TRUE(MaskBlt(dc_, 10, 20, 8, 8, src.dc, 0, 0, mask, 0, 0, copyWhereSet));
    std::string line = One("BitBlt");
    Has(line, "trg=10,20,18,28");
    Has(line, "rop=AACC");
    Has(line, "mask=8x8@0,0");
    Has(line, kFirstRedLastBlue);
    // Part of the mask, from its point.
    EXPECT_TRUE(MaskBlt(dc_, 0, 0, 4, 4, src.dc, 2, 2, mask, 3, 1, copyWhereSet));
    Has(One("BitBlt"), "mask=8x8@3,1");
    // No mask: a blit of the foreground operation.
    EXPECT_TRUE(MaskBlt(dc_, 0, 0, 8, 8, src.dc, 0, 0, nullptr, 0, 0, copyWhereSet));
    One("CopyBits");
    // A mask too small for the blit, or one of colour, is refused.
    SetLastError(0);
    EXPECT_FALSE(MaskBlt(dc_, 0, 0, 8, 8, src.dc, 0, 0, mask, 1, 0, copyWhereSet));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(MaskBlt(dc_, 0, 0, 8, 8, src.dc, 0, 0, src.bitmap, 0, 0, copyWhereSet));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(Take().empty());
    DeleteObject(mask);
}

TEST_F(Composed, PlgBltStretchesLevelParallelogramsAndResamplesTurnedOnes) {
    const Dib dib = MakeDib(24, 4, 3, false);
    SourceDc src(dc_, dib);
    const POINT level[3] = {{100, 50}, {140, 50}, {100, 80}};
    EXPECT_TRUE(PlgBlt(dc_, level, src.dc, 0, 0, 4, 3, nullptr, 0, 0));
    std::string line = One("StretchBlt");
    Has(line, "trg=100,50,140,80");
    Has(line, kFirstRedLastBlue);
    // A quarter turn: the source's top row runs down the right-hand column.
    const POINT turned[3] = {{10, 10}, {10, 14}, {7, 10}};
    EXPECT_TRUE(PlgBlt(dc_, turned, src.dc, 0, 0, 4, 3, nullptr, 0, 0));
    line = One("CopyBits");
    Has(line, "trg=7,10,10,14");
    Has(line, "first=FF0000");
    // An eighth of a turn: drawn inside the parallelogram only.
    const POINT sheared[3] = {{200, 200}, {300, 300}, {150, 250}};
    EXPECT_TRUE(PlgBlt(dc_, sheared, src.dc, 0, 0, 4, 3, nullptr, 0, 0));
    line = One("CopyBits");
    Has(line, "clip=complex:");
    // A mask on a turned parallelogram cannot be done here; on a level one it goes with the stretch.
    HBITMAP mask = CreateBitmap(4, 3, 1, 1, nullptr);
    SetLastError(0);
    EXPECT_FALSE(PlgBlt(dc_, sheared, src.dc, 0, 0, 4, 3, mask, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_TRUE(PlgBlt(dc_, level, src.dc, 0, 0, 4, 3, mask, 0, 0));
    line = One("StretchBltROP");
    Has(line, "rop=AACC");
    Has(line, "mask@0,0");
    DeleteObject(mask);
}

TEST_F(Composed, GradientFillSendsDeviceVerticesAndExtents) {
    TRIVERTEX v[3] = {{10, 20, 0xFF00, 0, 0, 0}, {110, 70, 0, 0, 0xFF00, 0}, {10, 120, 0, 0xFF00, 0, 0}};
    GRADIENT_RECT rect{0, 1};
    ASSERT_TRUE(GradientFill(dc_, v, 2, &rect, 1, GRADIENT_FILL_RECT_H));
    std::string line = One("GradientFill");
    Has(line, "extents=10,20,110,70");
    Has(line, "dither=0,0");
    Has(line, "mode=0");
    Has(line, "clip=trivial");
    Has(line, "v0=10,20:0000FF");
    Has(line, "v1=110,70:FF0000");
    // Triangles, clipped: the extents are cut to the clip.
    IntersectClipRect(dc_, 0, 0, 60, 60);
    GRADIENT_TRIANGLE tri{0, 1, 2};
    ASSERT_TRUE(GradientFill(dc_, v, 3, &tri, 1, GRADIENT_FILL_TRIANGLE));
    line = One("GradientFill");
    Has(line, "extents=10,20,60,60");
    Has(line, "mode=2");
    SelectClipRgn(dc_, nullptr);
    // A mapping that mirrors turns rectangles into two triangles each, coloured as the rectangle runs.
    SetMapMode(dc_, MM_ANISOTROPIC);
    SetViewportExtEx(dc_, -1, 1, nullptr);
    SetViewportOrgEx(dc_, 500, 0, nullptr);
    ASSERT_TRUE(GradientFill(dc_, v, 2, &rect, 1, GRADIENT_FILL_RECT_H));
    line = One("GradientFill");
    Has(line, "mode=2");
    Has(line, "vertices=4 meshes=2");
    Has(line, "v0=490,20:0000FF");
    Has(line, "v1=390,20:FF0000");
    Has(line, "v3=490,70:0000FF");
    // A mesh that names a vertex past the list is refused before the core sees it.
    GRADIENT_RECT bad{0, 2};
    SetLastError(0);
    EXPECT_FALSE(GradientFill(dc_, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(GradientFill(dc_, v, 2, &rect, 1, 3));
    EXPECT_TRUE(Take().empty());
}

TEST_F(Composed, AlphaBlendBlendsOntoThePagesWhite) {
    const Dib dib = MakeDib(24, 4, 2, false);
    SourceDc src(dc_, dib);
    // Half of red over white is (255, 127, 127); half of blue (127, 127, 255).
    EXPECT_TRUE(AlphaBlend(dc_, 0, 0, 4, 2, src.dc, 0, 0, 4, 2, BLENDFUNCTION{AC_SRC_OVER, 0, 128, 0}));
    std::string line = One("CopyBits");
    Has(line, "first=7F7FFF last=FF7F7F");
    // Per-pixel alpha (premultiplied): the transparent pixels are left out of the area drawn.
    Dib alpha = MakeDib(32, 4, 2, true);
    for (size_t i = 3; i < alpha.bits.size(); i += 4) alpha.bits[i] = 0;  // all transparent, blue zeroed
    for (size_t i = 0; i < alpha.bits.size(); ++i)
        if (i % 4 != 3) alpha.bits[i] = 0;
    const BYTE opaqueRed[4] = {0, 0, 255, 255};
    std::memcpy(alpha.bits.data(), opaqueRed, 4);  // the top-left pixel
    SourceDc premultiplied(dc_, alpha);
    EXPECT_TRUE(AlphaBlend(dc_, 10, 10, 40, 20, premultiplied.dc, 0, 0, 4, 2,
                           BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
    line = One("StretchBlt");
    Has(line, "trg=10,10,50,30");
    Has(line, "clip=rect:10,10,20,20");  // the one opaque pixel's part of the target
    Has(line, "first=0000FF");
    // Bad blend functions and sources past their bitmap are refused.
    SetLastError(0);
    EXPECT_FALSE(AlphaBlend(dc_, 0, 0, 4, 2, src.dc, 0, 0, 4, 2, BLENDFUNCTION{1, 0, 128, 0}));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(AlphaBlend(dc_, 0, 0, 4, 2, src.dc, 2, 0, 4, 2, BLENDFUNCTION{AC_SRC_OVER, 0, 128, 0}));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(AlphaBlend(dc_, 0, 0, -4, 2, src.dc, 0, 0, 4, 2, BLENDFUNCTION{AC_SRC_OVER, 0, 128, 0}));
    EXPECT_TRUE(Take().empty());
}

TEST_F(Composed, TransparentBltLeavesOutTheKeyColour) {
    const Dib dib = MakeDib(8, 4, 4, false);
    SourceDc src(dc_, dib);
    // Blue is the key: only the red pixel is drawn, so the target shrinks to it.
    EXPECT_TRUE(TransparentBlt(dc_, 10, 10, 4, 4, src.dc, 0, 0, 4, 4, RGB(0, 0, 255)));
    std::string line = One("CopyBits");
    Has(line, "trg=10,10,11,11");
    Has(line, "first=0000FF last=0000FF");
    // A key no pixel has: the whole source.
    EXPECT_TRUE(TransparentBlt(dc_, 10, 10, 8, 8, src.dc, 0, 0, 4, 4, RGB(1, 2, 3)));
    line = One("StretchBlt");
    Has(line, "trg=10,10,18,18");
    Has(line, "clip=trivial");
}

// The metafile records of these calls play as the calls.
TEST_F(Records, MaskPlgAlphaTransparentAndGradientRecordsPlay) {
    const Dib dib = MakeDib(24, 8, 4, false);
    const Dib mask = MakeDib(1, 8, 4, false);
    const XFORM identity{1, 0, 0, 1, 0, 0};
    DWORD xf[6];
    std::memcpy(xf, &identity, sizeof xf);
    const auto withXform = [&](size_t at, std::vector<std::pair<size_t, DWORD>> w) {
        for (int i = 0; i < 6; ++i) w.push_back({at + 4 * i, xf[i]});
        return w;
    };
    // MASKBLT: two bitmaps, the source's at 84 and the mask's at 112.
    auto maskBlt = BitmapRecord(
        78, 128, withXform(52, {{24, 10}, {28, 20}, {32, 8}, {36, 4}, {40, MAKEROP4(SRCCOPY, 0x00AA0029u)}}), &dib, 84);
    {
        const size_t at = maskBlt.size();
        Put(maskBlt, 112, static_cast<DWORD>(at));
        Put(maskBlt, 116, static_cast<DWORD>(mask.info.size()));
        Put(maskBlt, 120, static_cast<DWORD>(at + mask.info.size()));
        Put(maskBlt, 124, static_cast<DWORD>(mask.bits.size()));
        maskBlt.insert(maskBlt.end(), mask.info.begin(), mask.info.end());
        maskBlt.insert(maskBlt.end(), mask.bits.begin(), mask.bits.end());
        Put(maskBlt, 4, static_cast<DWORD>(maskBlt.size()));
    }
    const auto plg = BitmapRecord(
        79, 140, withXform(64, {{24, 100}, {28, 50}, {32, 140}, {36, 50}, {40, 100}, {44, 80}, {56, 8}, {60, 4}}), &dib,
        96);
    const BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    DWORD blend;
    std::memcpy(&blend, &half, 4);
    const auto alpha = BitmapRecord(
        114, 108, withXform(52, {{24, 0}, {28, 0}, {32, 8}, {36, 4}, {40, blend}, {100, 8}, {104, 4}}), &dib, 84);
    const auto transparent = BitmapRecord(
        116, 108, withXform(52, {{24, 0}, {28, 0}, {32, 8}, {36, 4}, {40, RGB(0, 0, 255)}, {100, 8}, {104, 4}}), &dib,
        84);
    std::vector<BYTE> gradient(36 + 32 + 8, 0);
    Put(gradient, 0, 118);
    Put(gradient, 4, static_cast<DWORD>(gradient.size()));
    Put(gradient, 24, 2);
    Put(gradient, 28, 1);
    Put(gradient, 32, GRADIENT_FILL_RECT_V);
    const TRIVERTEX gv[2] = {{5, 6, 0xFF00, 0, 0, 0}, {50, 60, 0, 0, 0xFF00, 0}};
    std::memcpy(gradient.data() + 36, gv, 32);
    Put(gradient, 68, 0);
    Put(gradient, 72, 1);
    struct Case {
        const char* name;
        std::vector<BYTE> record;
        const char* entry;
        std::vector<std::string> parts;
    } cases[] = {
        {"MASKBLT", maskBlt, "BitBlt", {"trg=10,20,18,24", "rop=AACC", "mask=8x4@0,0"}},
        {"PLGBLT", plg, "StretchBlt", {"trg=100,50,140,80", kFirstRedLastBlue}},
        {"ALPHABLEND", alpha, "CopyBits", {"first=7F7FFF"}},
        {"TRANSPARENTBLT", transparent, "CopyBits", {"trg=0,0,1,1", "first=0000FF"}},
        {"GRADIENTFILL", gradient, "GradientFill", {"extents=5,6,50,60", "mode=1", "v1=50,60:FF0000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = OneRecordMetafile(c.record);
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(emf, nullptr);
        EXPECT_TRUE(PlayEnhMetaFile(dc_, emf, &kFrame));
        const std::string line = One(c.entry);
        for (const auto& part : c.parts) Has(line, part);
        DeleteEnhMetaFile(emf);
    }
    // Damaged: a mask outside the record, gradient counts past it, a mesh naming a missing vertex.
    auto maskOutside = maskBlt;
    Put(maskOutside, 120, 0x7FFFFFF0u);
    auto manyVertices = gradient;
    Put(manyVertices, 24, 0x10000000u);
    auto manyMeshes = gradient;
    Put(manyMeshes, 28, 1000);
    auto missingVertex = gradient;
    Put(missingVertex, 72, 5);
    for (const auto& record : {maskOutside, manyVertices, manyMeshes, missingVertex}) {
        const auto bytes = OneRecordMetafile(record);
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(emf, nullptr);
        EXPECT_FALSE(PlayEnhMetaFile(dc_, emf, &kFrame));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        EXPECT_TRUE(Take().empty());
        DeleteEnhMetaFile(emf);
    }
}

}  // namespace
