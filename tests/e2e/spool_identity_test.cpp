// Representative jobs printed through the whole chain must spool exactly the bytes they spooled before
// the print path was made faster: text in TrueType faces downloaded as outlines and as bitmaps, pictures
// under each compression, and the corpus letter twice in one job. Each job's file, with the job's own
// identifier and date masked, is compared by hash against the one recorded from the earlier build. A
// change meant to alter what a job prints (or another version of the system's fonts) records them again:
// the failure message gives each job's new hash.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "oemdev.h"
#include "printer_dc_fixture.h"
#include "run_program.h"
#include "rgb_picture.h"
#include "settings_records.h"
#include "spool_files.h"
#include "test_root.h"
#include "win/gdi.h"
#include "win/spooler.h"
#include "win/strings.h"

namespace {

namespace fs = std::filesystem;

// FNV-1a over the bytes.
uint64_t Hash(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// The job's bytes without what differs from one print of it to the next: the job identifier and the date
// in the PJL header (the page description after it is kept whole).
std::string Masked(const std::string& bytes) {
    const size_t body = bytes.find(") HP-PCL XL;");
    std::string head = bytes.substr(0, body);
    static const std::regex varying("(QZJOBID=\"?)[0-9A-F]+|(DATE[A-Z]*=\"?)[0-9]+");
    head = std::regex_replace(head, varying, "$1$2*");
    return body == std::string::npos ? head : head + bytes.substr(body);
}

// w x h 24-bit bottom-up rows of smooth colour with some grain, as a photograph has.
struct Picture {
    BITMAPINFO info{};
    std::vector<BYTE> bits;
    Picture(int w, int h) {
        info = e2e::Rgb24Info(w, h);
        const size_t pitch = e2e::Rgb24Pitch(w);
        bits.assign(pitch * static_cast<size_t>(h), 255);
        uint32_t seed = 12345;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int grain = static_cast<int>((seed >> 16) & 7);
                BYTE* p = bits.data() + static_cast<size_t>(y) * pitch + 3 * static_cast<size_t>(x);
                // A white band every so often, so that rows repeat and runs appear.
                if ((y / 16) % 5 == 4) continue;
                p[0] = static_cast<BYTE>(x * 255 / w);
                p[1] = static_cast<BYTE>((y * 255 / h + grain) & 0xFF);
                p[2] = static_cast<BYTE>(((x + y) * 127 / (w + h) + 64 + (x / 32 % 2) * grain) & 0xFF);
            }
    }
};

class SpoolIdentity : public zt::MachineTest {
protected:
    void SetUp() override { ASSERT_TRUE(e2e::InstallBuildPrinter()); }

    // The printer's DEVMODE with the compression and the font download chosen (0: the driver's own).
    static std::vector<BYTE> DevMode(BYTE compression, BYTE download) {
        std::vector<BYTE> dm = e2e::PrinterDevMode();
        if (dm.size() < sizeof(DriverDevMode)) return {};
        OEMDEV& oem = reinterpret_cast<DriverDevMode*>(dm.data())->OEMDev;
        if (compression) oem.nCompressMode = compression;
        if (download) oem.nFontDownLoad = download;
        OEMDevStoreChecksum(&oem);
        return dm;
    }

    // Prints `pages` pages drawn by `draw` (given the DC and the page's number) with that DEVMODE; the
    // job's masked bytes, or "" with a test failure.
    static std::string Print(const std::vector<BYTE>& dm, int pages, const std::function<bool(HDC, int)>& draw) {
        HDC dc = CreateDCW(u"WINSPOOL", e2e::kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
        EXPECT_NE(dc, nullptr);
        if (!dc) return {};
        DOCINFOW info{};
        info.cbSize = sizeof info;
        info.lpszDocName = u"Same bytes";
        const int job = StartDocW(dc, &info);
        bool ok = job > 0;
        for (int page = 0; ok && page < pages; ++page) ok = StartPage(dc) > 0 && draw(dc, page) && EndPage(dc) > 0;
        ok = EndDoc(dc) > 0 && ok;
        DeleteDC(dc);
        EXPECT_TRUE(ok);
        return ok ? Masked(zt::ReadSpoolFile(e2e::kPrinter, static_cast<DWORD>(job))) : std::string();
    }
};

// Lines in several faces, styles and sizes; the second page repeats some characters and adds others.
bool DrawText(HDC dc, int page) {
    struct Run {
        const char16_t* face;
        int points, weight;
        bool italic;
    } runs[] = {{u"Liberation Sans", 11, FW_NORMAL, false},
                {u"Liberation Serif", 14, FW_BOLD, false},
                {u"Liberation Serif", 9, FW_NORMAL, true},
                {u"DejaVu Sans Mono", 10, FW_NORMAL, false}};
    const std::u16string lines[] = {u"The quick brown fox jumps over the lazy dog 0123456789.",
                                    u"Invoice 2041: 17 items, total 1,284.50 (paid)."};
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    int y = dpi;
    bool ok = true;
    for (const Run& r : runs) {
        LOGFONTW lf{};
        lf.lfHeight = -MulDiv(r.points, dpi, 72);
        lf.lfWeight = r.weight;
        lf.lfItalic = r.italic;
        std::memcpy(lf.lfFaceName, r.face, (std::char_traits<char16_t>::length(r.face) + 1) * sizeof(char16_t));
        HGDIOBJ old = SelectObject(dc, CreateFontIndirectW(&lf));
        const std::u16string& text = lines[(page + (r.points & 1)) % 2];
        ok = TextOutW(dc, dpi, y, text.c_str(), static_cast<int>(text.size())) && ok;
        DeleteObject(SelectObject(dc, old));
        y += dpi / 3;
    }
    return ok;
}

// The picture stretched over a band of the page and again small, mirrored.
bool DrawPictures(HDC dc, int) {
    static const Picture picture(240, 160);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    return StretchDIBits(dc, dpi, dpi, 4 * dpi, 2 * dpi, 0, 0, 240, 160, picture.bits.data(), &picture.info,
                         DIB_RGB_COLORS, SRCCOPY) > 0 &&
           StretchDIBits(dc, 6 * dpi, 4 * dpi, -dpi, dpi, 0, 0, 240, 160, picture.bits.data(), &picture.info,
                         DIB_RGB_COLORS, SRCCOPY) > 0;
}

// The picture whole on each page, one of its pixels changed on the middle page of three: a picture drawn
// again is sent as before only while its rows are the same.
bool DrawPictureChangedOnce(HDC dc, int page) {
    static const Picture picture(240, 160);
    static const std::vector<BYTE> changed = [] {
        std::vector<BYTE> bits = picture.bits;
        bits[e2e::Rgb24Pitch(240) * 100 + 3 * 37 + 1] ^= 0x40;
        return bits;
    }();
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    return StretchDIBits(dc, dpi, dpi, 4 * dpi, 2 * dpi, 0, 0, 240, 160,
                         page % 3 == 1 ? changed.data() : picture.bits.data(), &picture.info, DIB_RGB_COLORS,
                         SRCCOPY) > 0;
}

TEST_F(SpoolIdentity, JobsSpoolTheBytesTheyDidBefore) {
    std::ifstream in((fs::path(zt::SourceDir()) / ".." / "shared" / "corpus" / "letter.emf").string(),
                     std::ios::binary);
    const std::vector<char> letterBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HENHMETAFILE letter = letterBytes.empty() ? nullptr
                                              : SetEnhMetaFileBits(static_cast<UINT>(letterBytes.size()),
                                                                   reinterpret_cast<const BYTE*>(letterBytes.data()));
    const auto drawLetter = [letter](HDC dc, int) {
        const int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
        const RECT page{-offX, -offY, GetDeviceCaps(dc, PHYSICALWIDTH) - offX,
                        GetDeviceCaps(dc, PHYSICALHEIGHT) - offY};
        return PlayEnhMetaFile(dc, letter, &page) != FALSE;
    };
    struct Case {
        const char* what;
        BYTE compression, download;
        int pages;
        std::function<bool(HDC, int)> draw;
        uint64_t hash;
        bool needsLetter;
    } cases[] = {
        {"text, outlines", 0, 0, 2, DrawText, 0x52a54c30d33bc1b4ull, false},
        {"text, bitmaps", 0, 2, 2, DrawText, 0x02770363c99dd2e2ull, false},
        {"pictures, run-length", 2, 0, 1, DrawPictures, 0xe5f7512ad912be99ull, false},
        {"pictures, delta row", 3, 0, 2, DrawPictures, 0xa18255cd4cdf10e4ull, false},
        {"pictures, JPEG", 5, 0, 1, DrawPictures, 0xdd0950bbac3205cdull, false},
        {"letter twice", 0, 0, 2, drawLetter, 0xfc26639b843927bfull, true},
        {"a picture changed on the middle page, run-length", 2, 0, 3, DrawPictureChangedOnce, 0x1c94b90359c33e4eull,
         false},
        {"a picture changed on the middle page, delta row", 3, 0, 3, DrawPictureChangedOnce, 0x57d36ba6f3a2a857ull,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsLetter && !letter) {
            std::printf("no corpus letter beside the project: \"%s\" not checked\n", c.what);
            continue;
        }
        const std::vector<BYTE> dm = DevMode(c.compression, c.download);
        ASSERT_FALSE(dm.empty());
        const std::string bytes = Print(dm, c.pages, c.draw);
        ASSERT_FALSE(bytes.empty());
        char hex[20];
        std::snprintf(hex, sizeof hex, "0x%016llx", static_cast<unsigned long long>(Hash(bytes)));
        EXPECT_EQ(Hash(bytes), c.hash) << "spooled " << bytes.size() << " bytes, hash " << hex;
    }
    if (letter) DeleteEnhMetaFile(letter);
}

// Every corpus page printed twice in one job by zprint, as a user prints it: the second page draws
// what the first drew.
TEST_F(SpoolIdentity, CorpusPagesSpoolTheBytesTheyDidBefore) {
    const fs::path source(zt::SourceDir());
    const struct {
        fs::path emf;
        uint64_t hash;
    } pages[] = {
        {source / ".." / "shared" / "corpus" / "letter.emf", 0x0d7f3f4e0d35cd5bull},
        {source / ".." / "shared" / "corpus" / "shapes.emf", 0xbc773630718c4943ull},
        {source / "tests" / "corpus" / "sheet.emf", 0x5300e05311d54b11ull},
        {source / "tests" / "corpus" / "widesheet.emf", 0x014e338e576d3dcaull},
        {source / "tests" / "corpus" / "letter.emf", 0x0dd6ef16a60b40aaull},
        {source / "tests" / "corpus" / "report.emf", 0x16f2b3f4aeee9facull},
        {source / "tests" / "corpus" / "photo.emf", 0xe6e06cd53dacd24bull},
        {source / "tests" / "corpus" / "slide.emf", 0xc644ae0b360fa938ull},
        {source / "tests" / "corpus" / "drawing.emf", 0x20188c9f9226cab4ull},
        {source / "tests" / "corpus" / "landscape.emf", 0xcb054e6ff1def10bull},
    };
    const fs::path scratch = zt::ScratchDir("corpus-identity");
    for (const auto& page : pages) {
        SCOPED_TRACE(page.emf.string());
        if (!fs::exists(page.emf)) {
            std::printf("no corpus page %s: not checked\n", page.emf.string().c_str());
            continue;
        }
        const fs::path job = scratch / (page.emf.stem().string() + ".prn");
        const zt::ProgramRun run = zt::RunProgram({(fs::path(zt::BinDir()) / "zprint").string(), "--emf",
                                                   page.emf.string(), page.emf.string(), "--output", job.string()});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::ifstream in(job, std::ios::binary);
        const std::string bytes =
            Masked(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        ASSERT_FALSE(bytes.empty());
        char hex[20];
        std::snprintf(hex, sizeof hex, "0x%016llx", static_cast<unsigned long long>(Hash(bytes)));
        EXPECT_EQ(Hash(bytes), page.hash) << "spooled " << bytes.size() << " bytes, hash " << hex;
    }
}

}  // namespace
