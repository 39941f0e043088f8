// The display DC with the machine's fonts (a TrueType file of the host copied into the machine root),
// font data of a selected font against the file's own bytes, stale and busy handles, bitmaps and
// logical palettes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "test_root.h"
#include "win/gdi.h"

namespace {

namespace fs = std::filesystem;

// A TrueType file of the host: DejaVu Sans when it is there, else the first .ttf found.
std::string HostFont() {
    std::string first;
    std::error_code ec;
    // The error code keeps a missing directory from throwing: the loop does not start and the
    // empty result makes the fixture skip its tests.
    for (auto it = fs::recursive_directory_iterator("/usr/share/fonts", ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // The comparison is case-sensitive, so a file ending in ".TTF" is passed over.
        if (!it->is_regular_file() || it->path().extension() != ".ttf") continue;
        if (it->path().filename() == "DejaVuSans.ttf") return it->path().string();
        // The order of a directory walk is unspecified, so without DejaVu Sans the font may differ
        // between hosts. Tests must take their expectations from the file itself.
        if (first.empty()) first = it->path().string();
    }
    return first;
}

// Widens byte by byte, which is right for ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// GetFontData wants the first letter of the tag in the lowest byte. Copying the four bytes gives
// that on a little-endian machine: "head" becomes 0x64616568.
DWORD Tag(const char* t) {
    DWORD v;
    std::memcpy(&v, t, 4);
    return v;
}
// Numbers in a TrueType file are big-endian: 00 00 01 2C reads as 300. The casts come before the
// shifts because a byte of 0x80 or more shifted by 24 would not fit an int.
uint32_t BE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// What one callback call reported, copied so that nothing points into the enumerator's structures
// afterwards.
struct Seen {
    std::u16string face, fullName, style, script;
    DWORD type;
    BYTE charset;
    UINT emSize;
};

// The enumeration passes pointers to the larger structures that begin with LOGFONTW and the text
// metrics, hence the casts. param must point to a vector of Seen. Returning 1 keeps the
// enumeration going and becomes its final result, which Enum checks.
int CALLBACK Collect(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM param) {
    const auto* elf = reinterpret_cast<const ENUMLOGFONTEXW*>(lf);
    const auto* ntm = reinterpret_cast<const NEWTEXTMETRICEXW*>(tm);
    reinterpret_cast<std::vector<Seen>*>(param)->push_back({elf->elfLogFont.lfFaceName, elf->elfFullName, elf->elfStyle,
                                                            elf->elfScript, type, lf->lfCharSet, ntm->ntmTm.ntmSizeEM});
    return 1;
}

// Installs one host font, keeps its raw bytes in file_ and opens a display DC. The family name is
// taken from the enumeration, not the file name, so tests can compare what GDI reports for family_
// with file_. That holds only while the installed font is the first one enumerated.
class DisplayFonts : public zt::MachineTest {
protected:
    void SetUp() override {
        source_ = HostFont();
        if (source_.empty()) GTEST_SKIP() << "no TrueType font under /usr/share/fonts";
        ASSERT_TRUE(PlatInstallFont(Wide(source_).c_str()));
        std::ifstream in(source_, std::ios::binary);
        file_.assign(std::istreambuf_iterator<char>(in), {});
        // A font file opens with a 12-byte header, which TableOf reads without checking the size
        // again.
        ASSERT_GT(file_.size(), 12u);
        dc_ = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        ASSERT_NE(dc_, nullptr);
        // An empty face name with DEFAULT_CHARSET asks for every family, so the font must be
        // installed before this point.
        std::vector<Seen> all = Enum(u"", DEFAULT_CHARSET);
        ASSERT_FALSE(all.empty());
        family_ = all[0].face;
    }
    void TearDown() override {
        // Null when SetUp skipped, since TearDown still runs then, and after a test that deleted
        // the DC itself.
        if (dc_) {
            EXPECT_TRUE(DeleteDC(dc_));
        }
    }

    std::vector<Seen> Enum(const std::u16string& face, BYTE charset) {
        LOGFONTW lf{};
        lf.lfCharSet = charset;
        // The field holds 32 units. At most 31 are copied, so the zeroed last one stays as the
        // terminator; the factor 2 turns units into bytes.
        std::memcpy(lf.lfFaceName, face.c_str(), std::min<size_t>(face.size(), 31) * 2);
        std::vector<Seen> seen;
        // The result is 1 even when no font matches, so an unknown face shows up as an empty list
        // and not as a failed call.
        EXPECT_EQ(EnumFontFamiliesExW(dc_, &lf, Collect, reinterpret_cast<LPARAM>(&seen), 0), 1);
        return seen;
    }

    // The table's place in the file, from the file's own directory.
    bool TableOf(const char* tag, uint32_t& offset, uint32_t& length) const {
        // The number of tables is a big-endian 16-bit value at byte 4. The 16-byte entries start
        // at byte 12, each with tag, checksum, offset and length, so the second entry is at 28,
        // its offset at 36 and its length at 40.
        const uint32_t count = (file_[4] << 8) | file_[5];
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = file_.data() + 12 + 16 * i;
            if (std::memcmp(e, tag, 4) == 0) {
                offset = BE32(e + 8);
                length = BE32(e + 12);
                return true;
            }
        }
        return false;
    }

    HFONT Font(const std::u16string& face, LONG weight = FW_NORMAL) {
        LOGFONTW lf{};
        // A negative height asks for the character height instead of the cell height.
        lf.lfHeight = -24;
        lf.lfWeight = weight;
        std::memcpy(lf.lfFaceName, face.c_str(), std::min<size_t>(face.size(), 31) * 2);
        // The caller owns the font and must select it out of the DC before deleting it.
        return CreateFontIndirectW(&lf);
    }

    std::string source_;
    std::vector<uint8_t> file_;
    HDC dc_ = nullptr;
    std::u16string family_;
};

TEST_F(DisplayFonts, EnumeratesTheInstalledFileByFamilyAndCharset) {
    if (fs::path(source_).filename() == "DejaVuSans.ttf") {
        EXPECT_EQ(family_, u"DejaVu Sans");
    }
    uint32_t at, length;
    ASSERT_TRUE(TableOf("head", at, length));
    // Bytes 18 and 19 of the head table hold the units per em, big-endian: 08 00 is 2048. The
    // enumeration must report the same value.
    const UINT em = (file_[at + 18] << 8) | file_[at + 19];

    // The family by its name in another case: every entry a TrueType face of that family.
    std::u16string lower = family_;
    for (auto& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    const std::vector<Seen> byName = Enum(lower, DEFAULT_CHARSET);
    ASSERT_FALSE(byName.empty());
    std::set<BYTE> charsets;
    for (const Seen& s : byName) {
        EXPECT_EQ(s.face, family_);
        EXPECT_EQ(s.type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
        EXPECT_EQ(s.emSize, em);
        EXPECT_FALSE(s.fullName.empty());
        EXPECT_FALSE(s.script.empty());
        charsets.insert(s.charset);
    }
    // One charset filters to its own entries; a charset the face lacks, and an unknown face, to none.
    const BYTE first = *charsets.begin();
    const std::vector<Seen> one = Enum(family_, first);
    ASSERT_FALSE(one.empty());
    for (const Seen& s : one) EXPECT_EQ(s.charset, first);
    // The host's font may cover some of these, so only those missing from the full listing are
    // expected to be empty.
    for (BYTE cs : {BYTE(SHIFTJIS_CHARSET), BYTE(HANGUL_CHARSET), BYTE(THAI_CHARSET), BYTE(SYMBOL_CHARSET)})
        if (!charsets.count(cs)) {
            EXPECT_TRUE(Enum(family_, cs).empty()) << int(cs);
        }
    EXPECT_TRUE(Enum(u"No Such Face", DEFAULT_CHARSET).empty());

    // A callback that answers 0 ends the enumeration at once.
    int calls = 0;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // Without captures the lambda converts to a plain callback pointer, so the counter has to
    // travel through the LPARAM.
    auto stop = [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM p) -> int {
        ++*reinterpret_cast<int*>(p);
        return 0;
    };
    // The callback's last answer is the result, so stopping early returns 0.
    EXPECT_EQ(EnumFontFamiliesExW(dc_, &lf, stop, reinterpret_cast<LPARAM>(&calls), 0), 0);
    EXPECT_EQ(calls, 1);
    // Without a LOGFONTW the call fails before reaching Collect, which would otherwise write
    // through the null param.
    EXPECT_EQ(EnumFontFamiliesExW(dc_, nullptr, Collect, 0, 0), 0);
}

TEST_F(DisplayFonts, FontDataIsTheFilesBytes) {
    HFONT font = Font(family_);
    ASSERT_NE(font, nullptr);
    // The default font of the DC has no file.
    EXPECT_EQ(GetFontData(dc_, 0, 0, nullptr, 0), GDI_ERROR);
    // The previous font is kept because it has to go back into the DC before the test's own font
    // can be deleted.
    const HGDIOBJ old = SelectObject(dc_, font);
    ASSERT_NE(old, nullptr);

    uint32_t at, length;
    ASSERT_TRUE(TableOf("head", at, length));
    // With no buffer the call returns the size of the table.
    EXPECT_EQ(GetFontData(dc_, Tag("head"), 0, nullptr, 0), length);
    std::vector<uint8_t> buf(length);
    ASSERT_EQ(GetFontData(dc_, Tag("head"), 0, buf.data(), length), length);
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), file_.begin() + at));
    // From an offset, and cut to the buffer.
    uint8_t four[4];
    ASSERT_EQ(GetFontData(dc_, Tag("head"), 12, four, 4), 4u);
    EXPECT_EQ(std::memcmp(four, file_.data() + at + 12, 4), 0);  // the magic number 0x5F0F3CF5
    // Two bytes remain from this offset, so 2 is returned although the buffer has room for 4. An
    // offset past the end is an error, not an empty read.
    EXPECT_EQ(GetFontData(dc_, Tag("head"), length - 2, four, 4), 2u);
    EXPECT_EQ(GetFontData(dc_, Tag("head"), length + 1, four, 4), GDI_ERROR);
    // Table 0 is the whole file.
    EXPECT_EQ(GetFontData(dc_, 0, 0, nullptr, 0), file_.size());
    ASSERT_EQ(GetFontData(dc_, 0, 0, four, 4), 4u);
    EXPECT_EQ(std::memcmp(four, file_.data(), 4), 0);
    // A tag that the font does not have is an error as well.
    EXPECT_EQ(GetFontData(dc_, Tag("zzzz"), 0, nullptr, 0), GDI_ERROR);

    // A face that no file has.
    HFONT missing = Font(u"No Such Face");
    SelectObject(dc_, missing);
    EXPECT_EQ(GetFontData(dc_, Tag("head"), 0, nullptr, 0), GDI_ERROR);
    // SelectObject returns the font it replaces, which shows that the missing face had been
    // selected even though it has no data.
    EXPECT_EQ(SelectObject(dc_, old), missing);
    EXPECT_TRUE(DeleteObject(missing));
    EXPECT_TRUE(DeleteObject(font));
}

TEST_F(DisplayFonts, StaleAndBusyHandlesAreRefused) {
    HFONT font = Font(family_, FW_BOLD);
    LOGFONTW back{};
    // GetObjectW returns the number of bytes copied; without a buffer, as further down, it returns
    // the size needed.
    ASSERT_EQ(GetObjectW(font, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(std::u16string(back.lfFaceName), family_);
    EXPECT_EQ(GetObjectW(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTW)));

    const HGDIOBJ old = SelectObject(dc_, font);
    EXPECT_FALSE(DeleteObject(font)) << "a selected font stays";
    // The refused deletion must leave the font usable, so its data is still read through the DC.
    EXPECT_NE(GetFontData(dc_, Tag("head"), 0, nullptr, 0), GDI_ERROR);
    EXPECT_EQ(SelectObject(dc_, old), font);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));
    // A deleted font cannot be selected: the call returns null and sets ERROR_INVALID_HANDLE.
    EXPECT_EQ(SelectObject(dc_, font), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetObjectW(font, sizeof back, &back), 0);

    // A font held by a DC is freed with the DC.
    HFONT second = Font(family_);
    SelectObject(dc_, second);
    EXPECT_FALSE(DeleteObject(second));
    ASSERT_TRUE(DeleteDC(dc_));
    EXPECT_EQ(GetFontData(dc_, 0, 0, nullptr, 0), GDI_ERROR);
    EXPECT_EQ(SelectObject(dc_, second), nullptr);
    EXPECT_FALSE(DeleteDC(dc_));
    // Keeps TearDown from deleting the DC a second time, which would fail its check.
    dc_ = nullptr;
    // Deleting the DC only ended the selection. The font still exists and now has to be deleted by
    // its owner.
    EXPECT_TRUE(DeleteObject(second));
    // Handles of another kind are not taken for a font or a DC.
    const LOGPALETTE empty = {0x300, 0, {}};
    HPALETTE pal = CreatePalette(&empty);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(GetFontData(reinterpret_cast<HDC>(pal), 0, 0, nullptr, 0), GDI_ERROR);
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(pal), pal), nullptr);
    EXPECT_TRUE(DeleteObject(pal));
}

TEST(GdiObjects, PaletteRoundTrip) {
    // LOGPALETTE already contains one entry, so two more make room for three.
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    const PALETTEENTRY want[3] = {{1, 2, 3, 0}, {10, 20, 30, PC_NOCOLLAPSE}, {255, 0, 128, 0}};
    // The entries start at byte 4, behind the two 16-bit fields for version and count.
    std::memcpy(block.data() + 4, want, sizeof want);
    HPALETTE pal = CreatePalette(lp);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 3u);
    PALETTEENTRY got[5] = {};
    // Five are asked for from index 1, but only 3 - 1 = 2 remain, and that is the count returned.
    // Starting at index 3, the end, gives 0.
    ASSERT_EQ(GetPaletteEntries(pal, 1, 5, got), 2u);
    EXPECT_EQ(std::memcmp(got, want + 1, 2 * sizeof(PALETTEENTRY)), 0);
    EXPECT_EQ(GetPaletteEntries(pal, 3, 1, got), 0u);
    EXPECT_TRUE(DeleteObject(pal));
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 0u);
    EXPECT_FALSE(DeleteObject(pal));
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
}

TEST(GdiObjects, BitmapRecords) {
    struct Case {
        int width, height;
        UINT planes, bits;
        LONG widthBytes;  // 0: refused
    };
    // Each row of pixels is rounded up to a whole number of 16-bit words: 17 pixels of 1 bit take
    // 32 bits, so 4 bytes, and 5 pixels of 24 bits take 120, rounded to 128, so 16 bytes. The
    // refused rows have a zero width, a negative height, two planes and a depth of 3 bits.
    const Case cases[] = {
        {10, 3, 1, 1, 2}, {17, 2, 1, 1, 4}, {5, 4, 1, 24, 16}, {3, 1, 1, 32, 12}, {7, 7, 1, 4, 4},
        {0, 5, 1, 8, 0},  {5, -1, 1, 8, 0}, {4, 4, 2, 8, 0},   {4, 4, 1, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.bits << " bits");
        HBITMAP bm = CreateBitmap(c.width, c.height, c.planes, c.bits, nullptr);
        // A refused bitmap leaves no handle, so there is nothing to read or delete.
        if (!c.widthBytes) {
            EXPECT_EQ(bm, nullptr);
            continue;
        }
        ASSERT_NE(bm, nullptr);
        BITMAP rec{};
        EXPECT_EQ(GetObjectW(bm, sizeof rec - 1, &rec), 0) << "a record that does not fit";
        ASSERT_EQ(GetObjectW(bm, sizeof rec, &rec), static_cast<int>(sizeof rec));
        EXPECT_EQ(rec.bmWidth, c.width);
        EXPECT_EQ(rec.bmHeight, c.height);
        EXPECT_EQ(rec.bmWidthBytes, c.widthBytes);
        EXPECT_EQ(rec.bmPlanes, 1);
        EXPECT_EQ(rec.bmBitsPixel, c.bits);
        EXPECT_TRUE(DeleteObject(bm));
        EXPECT_EQ(GetObjectW(bm, sizeof rec, &rec), 0);
    }
}

}  // namespace

namespace {

// A face the machine lacks but a substitute stands for is listed under its own name, so that a caller
// looking the face up by enumeration finds it; a name with no substitute finds nothing.
TEST_F(DisplayFonts, AFaceOfASubstituteIsListedUnderItsOwnName) {
    if (family_ != u"DejaVu Sans") GTEST_SKIP() << "the substitute checked is DejaVu Sans";
    const std::vector<Seen> tahoma = Enum(u"Tahoma", DEFAULT_CHARSET);
    ASSERT_FALSE(tahoma.empty());
    for (const Seen& s : tahoma) {
        EXPECT_EQ(s.face, u"Tahoma");
        // The face carries the name asked for while the full name still shows the font behind it.
        // Only the first 11 characters, the length of "DejaVu Sans", are compared, so a style
        // after them does not matter.
        EXPECT_EQ(s.fullName.substr(0, 11), u"DejaVu Sans");
        EXPECT_EQ(s.type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
    }
    EXPECT_TRUE(Enum(u"No Such Face", DEFAULT_CHARSET).empty());
}

}  // namespace
