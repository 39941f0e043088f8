// The copy-protect pattern: mask combination, bitmap loading and the page hook's conditions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "drender_fixture.h"
#include "model_data.h"
#include "model_fixture.h"
#include "model_lookups.h"
#include "win/modules.h"
#include "rdr_helpers.h"
#include "test_root.h"
#include "win/gdi.h"

struct RdrPatternBitmap {
    BITMAP bm;
    BYTE* pBits;
};
void Rdr_OrPattern(RdrPatternBitmap* target, const RdrPatternBitmap* source, int kind);
DWORD Rdr_LoadPatternBitmap(HMODULE module, RdrPatternBitmap* out, WORD id);
BOOL Rdr_RenderCopyProtectText(RDR_PDEV* pdev, RdrPatternBitmap* text, RdrPatternBitmap* pattern);

namespace {

RdrPatternBitmap Make(std::vector<BYTE>& bits, LONG width, LONG height) {
    RdrPatternBitmap b{};
    b.bm.bmWidth = width;
    b.bm.bmHeight = height;
    b.bm.bmWidthBytes = (width + 7) / 8;
    bits.assign(static_cast<size_t>(b.bm.bmWidthBytes) * height, 0);
    b.pBits = bits.data();
    return b;
}

TEST(CopyProtectMasks, BuiltInPatternsAndTiledSources) {
    std::vector<BYTE> tb, sb;
    RdrPatternBitmap t = Make(tb, 32, 20);
    Rdr_OrPattern(&t, nullptr, 1);
    EXPECT_EQ(tb[0], 0x0F);
    EXPECT_EQ(tb[1], 0xFF);
    EXPECT_EQ(tb[8 * 4 + 1], 0x0F);   // rows 8 to 11: 0xFF 0x0F
    EXPECT_EQ(tb[16 * 4 + 2], 0x0F);  // row 16 repeats row 0
    RdrPatternBitmap u = Make(tb, 16, 5);
    Rdr_OrPattern(&u, nullptr, 2);
    EXPECT_EQ((std::vector<BYTE>{tb[0], tb[2], tb[4], tb[6], tb[8]}),
              (std::vector<BYTE>{0x77, 0xFF, 0xDD, 0xFF, 0x77}));
    RdrPatternBitmap v = Make(tb, 24, 3);
    RdrPatternBitmap s = Make(sb, 8, 2);
    sb[0] = 0x01;
    sb[1] = 0x80;
    Rdr_OrPattern(&v, &s, 1);
    EXPECT_EQ(tb, (std::vector<BYTE>{0x01, 0x01, 0x01, 0x80, 0x80, 0x80, 0x01, 0x01, 0x01}));
}

TEST(CopyProtectMasks, MissingModuleOrBitmapLoadsNothing) {
    RdrPatternBitmap b{};
    EXPECT_EQ(Rdr_LoadPatternBitmap(nullptr, &b, 1011), 0u);
    EXPECT_EQ(b.pBits, nullptr);
}

class CopyProtectHook : public zt::PdevTest {};

TEST_F(CopyProtectHook, WithoutTheDriverModeNothingIsTiled) {
    dm().bCopyProtect = 1;
    dm().nCPE_SS_Placement = 0;
    pdev->dwCpTileWidth = 100;
    pdev->dwCpTileHeight = 100;
    EXPECT_FALSE(Rdr_CopyProtectPageHook(pdev, 0));
    EXPECT_TRUE(Take().empty());
}

// A model that draws the pattern in the driver, and a job that asks for it where the device-dependent
// library (and so the masks) cannot be found: the job's output stops instead of printing unprotected.
TEST_F(CopyProtectHook, AJobThatCannotDrawItsPatternStops) {
    zt::ScopedRoot root;
    const auto folder = zt::FixtureFolder("copyprotect");
    std::string source = zt::kTestModelSource;
    source.replace(source.find("settings FeatureSetting\n"), 24, "settings FeatureSetting\n  CopyProtect = Driver\n");
    ASSERT_TRUE(zt::CompileFixture(source, folder / "ZELTOR_D.ZPD"));
    ASSERT_TRUE(Rdr_LoadModelDataFrom(zt::WideFolder(folder).c_str()));
    ASSERT_EQ(Rdr_Model()->CopyProtect, 256);
    dm().bCopyProtect = 1;
    dm().bCompositeMethod = 0;
    dm().nCPE_SS_Placement = 1;
    EXPECT_FALSE(Rdr_CopyProtectPageHook(pdev, 0)) << "the other phase does nothing";
    EXPECT_EQ(pdev->fJobState & RDR_JOB_OUTPUT_STOPPED, 0u);
    EXPECT_FALSE(Rdr_CopyProtectPageHook(pdev, 1));
    EXPECT_NE(pdev->fJobState & RDR_JOB_OUTPUT_STOPPED, 0u);
    while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
    std::filesystem::remove_all(folder);
}

// The device-dependent library of the driver folder holds every mask the pattern asks for, each a
// monochrome bitmap the loader takes.
TEST(CopyProtectMasks, TheDriverFolderHoldsEveryMask) {
    const std::string path = zt::BinDir() + "/ZELTOR_D.DLL";
    HMODULE lib = LoadLibraryExW(std::u16string(path.begin(), path.end()).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(lib, nullptr) << path;
    for (WORD id : {1001, 1002, 1003, 1004, 1005, 1006, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018}) {
        RdrPatternBitmap b{};
        EXPECT_GT(Rdr_LoadPatternBitmap(lib, &b, id), 0u) << id;
        EXPECT_GT(b.bm.bmWidth, 0) << id;
        EXPECT_EQ(b.bm.bmBitsPixel, 1) << id;
        size_t ink = 0, all = static_cast<size_t>(b.bm.bmWidthBytes) * static_cast<size_t>(b.bm.bmHeight);
        for (size_t i = 0; i < all; ++i) ink += static_cast<size_t>(8 - __builtin_popcount(b.pBits[i]));
        EXPECT_GT(ink, 0u) << id << ": some ink";
        EXPECT_LT(ink, all * 4) << id << ": mostly white";
        delete[] b.pBits;
    }
    FreeLibrary(lib);
}

}  // namespace

// The pattern's text in a font of the machine, the user's text, 48 points.
class CopyProtectText : public CopyProtectHook {
protected:
    void SetUp() override {
        CopyProtectHook::SetUp();
        const char font[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
        std::FILE* probe = std::fopen(font, "rb");
        if (!probe) GTEST_SKIP() << font << " is not installed";
        std::fclose(probe);
        root_.emplace();
        const std::string path(font);
        ASSERT_TRUE(PlatInstallFont(std::u16string(path.begin(), path.end()).c_str()));
        dm().nFixedStamp = 100;
        std::memcpy(dm().szCPFontName, u"Liberation Sans", 32);
        dm().nPatternSize = 0;
    }
    void TearDown() override {
        root_.reset();
        CopyProtectHook::TearDown();
    }
    std::optional<zt::ScopedRoot> root_;
};

// With the machine's fonts the pattern text is rendered from its glyph bitmaps: the text bitmap has ink,
// its width is the extent plus two heights rounded up to the background's width, and the pattern's
// description becomes the inverse of the text.
TEST_F(CopyProtectText, TextRendersFromTheGlyphBitmaps) {
    std::memcpy(dm().szCPText, u"AB", 6);
    dm().nAngle = 1;  // upright
    dm().nResoV = 600;
    RdrPatternBitmap pattern{};
    pattern.bm.bmWidth = 16;
    pattern.bm.bmHeight = 16;
    pattern.bm.bmWidthBytes = 2;
    pattern.pBits = new BYTE[32]();
    RdrPatternBitmap text{};
    ASSERT_TRUE(Rdr_RenderCopyProtectText(pdev, &text, &pattern));
    EXPECT_EQ(text.bm.bmWidth % 16, 0);
    EXPECT_EQ(text.bm.bmHeight % 16, 0);
    EXPECT_GT(text.bm.bmHeight, 0);
    size_t ink = 0;
    for (LONG i = 0; i < text.bm.bmWidthBytes * text.bm.bmHeight; ++i) {
        ink += static_cast<size_t>(__builtin_popcount(text.pBits[i]));
        EXPECT_EQ(pattern.pBits[i], static_cast<BYTE>(~text.pBits[i]));
    }
    EXPECT_GT(ink, 1000u) << "48-point A and B at 600 dpi";
    delete[] text.pBits;
    delete[] pattern.pBits;
}

// A text turned by 45 degrees (either way) climbs or falls along its baseline: the bitmap holds all of
// it, so it carries as much ink as the upright text, and is taller than one line.
TEST_F(CopyProtectText, ATurnedTextIsKeptWhole) {
    std::memcpy(dm().szCPText, u"COPY", 10);
    dm().nResoV = 300;
    struct Rendered {
        LONG height = 0;
        size_t ink = 0;
    };
    const auto render = [this](SHORT angle) {
        dm().nAngle = angle;
        RdrPatternBitmap pattern{};
        pattern.bm.bmWidth = 16;
        pattern.bm.bmHeight = 16;
        pattern.bm.bmWidthBytes = 2;
        pattern.pBits = new BYTE[32]();
        RdrPatternBitmap text{};
        Rendered r;
        EXPECT_TRUE(Rdr_RenderCopyProtectText(pdev, &text, &pattern));
        r.height = text.bm.bmHeight;
        for (LONG i = 0; text.pBits && i < text.bm.bmWidthBytes * text.bm.bmHeight; ++i)
            r.ink += static_cast<size_t>(__builtin_popcount(text.pBits[i]));
        delete[] text.pBits;
        delete[] pattern.pBits;
        return r;
    };
    const Rendered upright = render(1), climbing = render(0), falling = render(2);
    ASSERT_GT(upright.ink, 1000u);
    for (const Rendered& turned : {climbing, falling}) {
        EXPECT_GT(turned.height, upright.height * 3 / 2);
        EXPECT_GT(turned.ink, upright.ink * 8 / 10);
        EXPECT_LT(turned.ink, upright.ink * 12 / 10);
    }
}
