// Imposition predicates, TrueType table access, wide text to a code page, the readable-pointer test,
// the sheet count and the watermark hatch.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drender_fixture.h"
#include "rdr_helpers.h"
#include "test_root.h"
#include "win/gdi.h"

namespace {

using Names = std::vector<std::string>;

// A font image with the given tables (tag, length), their data after the directory.
std::vector<uint8_t> FontImage(const std::vector<std::pair<const char*, DWORD>>& tables) {
    // The directory starts at byte 12 and takes 16 bytes a table, so table data is appended from
    // 12 + 16 * n on: for seven tables, from byte 124.
    std::vector<uint8_t> image(12 + 16 * tables.size());
    image[4] = 0;
    image[5] = static_cast<uint8_t>(tables.size());
    for (size_t i = 0; i < tables.size(); ++i) {
        // push_back below may move the storage, so the entry pointer is taken anew in each pass
        // and the entry is complete before the data is appended.
        uint8_t* e = image.data() + 12 + 16 * i;
        std::memcpy(e, tables[i].first, 4);
        // The offset is the image's size before this table's bytes go in; tables therefore lie
        // back to back without padding, and the checksum field at e + 4 stays zero.
        const DWORD at = static_cast<DWORD>(image.size()), len = tables[i].second;
        for (int k = 0; k < 4; ++k) e[8 + k] = static_cast<uint8_t>(at >> (24 - 8 * k));
        for (int k = 0; k < 4; ++k) e[12 + k] = static_cast<uint8_t>(len >> (24 - 8 * k));
        for (DWORD k = 0; k < len; ++k) image.push_back(static_cast<uint8_t>(i * 16 + k));
    }
    return image;
}

// Keeps the characters in memory order, the form GetFontData takes for a table; t must have at
// least four characters.
DWORD Tag(const char* t) {
    DWORD v;
    std::memcpy(&v, t, 4);
    return v;
}

TEST(FontTables, SizesAndBytesFromTheImage) {
    const auto image = FontImage(
        {{"cvt ", 6}, {"fpgm", 100}, {"gdir", 100}, {"head", 100}, {"maxp", 100}, {"prep", 100}, {"glyf", 50}});
    const DWORD size = static_cast<DWORD>(image.size());
    // 508 is the 6 bytes of cvt rounded up to 8 plus the five tables of 100; the 50 bytes of glyf
    // are not in the sum.
    EXPECT_EQ(Rdr_FontTablesSize(image.data(), size), 8u + 5 * 100);
    EXPECT_EQ(Rdr_FontTableData(nullptr, image.data(), size, Tag("glyf"), 0, nullptr, 0, 0), 50u);
    EXPECT_EQ(Rdr_FontTableData(nullptr, image.data(), size, Tag("kern"), 0, nullptr, 0, 0), 0u);
    BYTE buf[4];
    // From an image, a named table answers with its full length, 50, even when four bytes are
    // copied. Byte 2 of table 6 was written as 6 * 16 + 2 = 98.
    ASSERT_EQ(Rdr_FontTableData(nullptr, image.data(), size, Tag("glyf"), 2, buf, 4, 0), 50u);
    EXPECT_EQ(buf[0], 6 * 16 + 2);
    // Tag 0 addresses the whole image, so offset 12 is the first directory entry and starts with
    // its tag; here the answer is the number of bytes copied.
    EXPECT_EQ(Rdr_FontTableData(nullptr, image.data(), size, 0, 12, buf, 4, 0), 4u);
    EXPECT_EQ(std::memcmp(buf, "cvt ", 4), 0);
    EXPECT_EQ(Rdr_FontTableData(nullptr, image.data(), size, 0, 12, nullptr, 4, 0), 0u);
    // Pieces outside the image are refused rather than read.
    EXPECT_EQ(Rdr_FontTableData(nullptr, image.data(), size, Tag("glyf"), 48, buf, 4, 0), 0u);
    // Four bytes from 48 would end at 52 of 50; four bytes from size - 2 would end two past the
    // image.
    EXPECT_EQ(Rdr_FontTableData(nullptr, image.data(), size, 0, size - 2, buf, 4, 0), 0u);
    // 40 bytes hold the header, one whole entry and 12 bytes of the second, while the count says
    // seven.
    EXPECT_EQ(Rdr_FontTablesSize(image.data(), 40), 0u) << "a directory cut short";
    EXPECT_EQ(Rdr_FontTableData(nullptr, nullptr, 0, Tag("glyf"), 0, nullptr, 0, 0), 0u);
}

// With a device context the bytes come from the file of the font selected into it.
TEST(FontTables, FromTheFontOfADeviceContext) {
    std::string host;
    // With an error code a missing folder ends the loop at once instead of throwing, and the test
    // is skipped.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/fonts", ec);
         !ec && it != std::filesystem::end(it) && host.empty(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".ttf") host = it->path().string();
    if (host.empty()) GTEST_SKIP() << "no TrueType font under /usr/share/fonts";
    zt::ScopedRoot root;
    ASSERT_TRUE(PlatInstallFont(std::u16string(host.begin(), host.end()).c_str()));
    std::ifstream in(host, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});

    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // This has to run before SelectObject below: without a font the answer is GDI_ERROR, not 0.
    EXPECT_EQ(Rdr_FontTableData(dc, nullptr, 0, Tag("head"), 0, nullptr, 0, 0), GDI_ERROR) << "no font selected";
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // lf is both the query and, through the LPARAM, the place for the result; returning 0 stops
    // the enumeration at the first font.
    auto first = [](const LOGFONTW* found, const TEXTMETRICW*, DWORD, LPARAM p) -> int {
        *reinterpret_cast<LOGFONTW*>(p) = *found;
        return 0;
    };
    EnumFontFamiliesExW(dc, &lf, first, reinterpret_cast<LPARAM>(&lf), 0);
    HFONT font = CreateFontIndirectW(&lf);
    const HGDIOBJ old = SelectObject(dc, font);

    const DWORD size = static_cast<DWORD>(file.size());
    EXPECT_EQ(Rdr_FontTableData(dc, nullptr, 0, 0, 0, nullptr, 0, 0), size);
    BYTE buf[16];
    ASSERT_EQ(Rdr_FontTableData(dc, nullptr, 0, 0, 4, buf, 16, 0), 16u);
    EXPECT_EQ(std::memcmp(buf, file.data() + 4, 16), 0);
    const DWORD head = Rdr_FontTableData(dc, nullptr, 0, Tag("head"), 0, nullptr, 0, 0);
    EXPECT_EQ(head, Rdr_FontTableData(nullptr, file.data(), size, Tag("head"), 0, nullptr, 0, 0));
    ASSERT_EQ(Rdr_FontTableData(dc, nullptr, 0, Tag("head"), 12, buf, 4, 0), 4u);
    EXPECT_EQ(buf[0], 0x5F);  // the table's magic number
    // Both a context and an image: neither is read.
    EXPECT_EQ(Rdr_FontTableData(dc, file.data(), size, Tag("head"), 0, nullptr, 0, 0), 0u);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

TEST(WideToCodePage, CutsToTheBuffer) {
    char buf[4];
    // The fill shows a missing terminator: four bytes take three characters and the zero, and the
    // result does not count the zero.
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(Rdr_WideToCodePage(u"abcdefghij", 10, buf, 4, 1252), 3);
    EXPECT_STREQ(buf, "abc");
    char big[16];
    EXPECT_EQ(Rdr_WideToCodePage(u"ab", 2, big, 16, -1), 2);
    EXPECT_STREQ(big, "ab");
}

TEST(ReadablePointer, CommittedReadableMemoryOnly) {
    int local = 1;
    EXPECT_TRUE(Rdr_IsReadablePointer(&local));
    EXPECT_FALSE(Rdr_IsReadablePointer(nullptr));
}

class Imposition : public zt::PdevTest {};

TEST_F(Imposition, PredicatesFollowTheSettingsAndTheModel) {
    dm().nDuplex = 3;
    EXPECT_FALSE(Rdr_IsBookletByDriver(pdev)) << "no model loaded: the booklet flag is off";
    EXPECT_FALSE(Rdr_NeedsImposition(pdev));
    dm().bNup = 1;
    dm().nNup = 8;
    EXPECT_FALSE(Rdr_NeedsImposition(pdev)) << "posters are not imposed";
    dm().nNup = 4;
    EXPECT_TRUE(Rdr_NeedsImposition(pdev));
    EXPECT_EQ(Rdr_LayoutKind(&dm()), 4);
    dm().bFrontCover = 1;
    EXPECT_FALSE(Rdr_IsFrontCoverByDriver(pdev));
}

TEST_F(Imposition, SheetCount) {
    struct Case {
        DWORD sides, total;
        WORD lastCopies;
        short dmCopies, dmCollate;
        DWORD sheets;
    } cases[] = {
        {6, 12, 2, 2, 0, 6},  // three one-sided pages, two copies
        {3, 5, 1, 1, 0, 3},   // odd: the last sheet's copies
        {3, 5, 2, 2, 1, 3},   // odd and collated with copies: 1
    };
    // The expected counts agree with two sides a sheet, an odd total being filled up first: 12 / 2
    // = 6 and (5 + 1) / 2 = 3.
    for (const Case& c : cases) {
        pdev->nSideCount = c.sides;
        pdev->xl.nSidesTotal = c.total;
        pdev->xl.nSheetCopies = c.lastCopies;
        pdev->dmWork.DevMode.dmPublic.dmCopies = c.dmCopies;
        pdev->dmWork.DevMode.dmPublic.dmCollate = c.dmCollate;
        EXPECT_EQ(Rdr_SheetCount(pdev), c.sheets);
    }
}

TEST_F(Imposition, WatermarkHatchIsACheckerboardPattern) {
    dm().WmkInfo.crColor = 0x00FF0000;  // blue
    pdev->xl.wBrushId = 6;
    ASSERT_TRUE(Rdr_DefineWatermarkHatch(pdev));
    const zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), (Names{"SetColorSpace", "BeginRastPattern", "ReadRastPattern", "EndRastPattern",
                                "SetBrushSource", "SetPaintTxMode", "SetSourceTxMode"}));
    // The length is given because the palette holds zero bytes; it is two RGB entries, blue and
    // white.
    EXPECT_EQ(s.ops[0].Text(XL_ATTR_PALETTE_DATA), std::string("\x00\x00\xFF\xFF\xFF\xFF", 6));
    EXPECT_EQ(s.ops[1].Int(XL_ATTR_PATTERN_DEFINE_ID), 6);
    const zt::XlOperator& read = s.ops[2];
    EXPECT_EQ(read.Int(XL_ATTR_COMPRESS_MODE), 3);
    // 44 is 16 row counts of two bytes plus 12 bytes of commands: rows 0, 4, 8 and 12 differ from
    // the row before and take three bytes each.
    ASSERT_EQ(read.data.size(), 44u);
    // Decode the 16 delta rows: each a 16-bit count and its commands.
    std::vector<uint8_t> seed(2, 0), row;
    size_t at = 0;
    for (int r = 0; r < 16; ++r) {
        const size_t n = read.data[at] | (read.data[at + 1] << 8);
        at += 2;
        ASSERT_TRUE(
            zt::DecodeDeltaRow(seed, std::vector<uint8_t>(read.data.begin() + at, read.data.begin() + at + n), row));
        at += n;
        const uint8_t want = (r / 4) % 2 == 0 ? 0xF0 : 0x0F;
        EXPECT_EQ(row, (std::vector<uint8_t>{want, want})) << "row " << r;
        // Delta rows are coded against the row before, the first against zeros.
        seed = row;
    }
    EXPECT_EQ(s.ops[5].Int(XL_ATTR_TX_MODE), 1);
    EXPECT_EQ(s.ops[6].Int(XL_ATTR_TX_MODE), 1);
    dm().nColorMode = 1;
    Rdr_DefineWatermarkHatch(pdev);
    EXPECT_EQ(Ops().ops[0].Text(XL_ATTR_PALETTE_DATA), std::string("\x1C\xFF", 2)) << "(255 x 11) / 100 = 28";
}

}  // namespace
