// The double-byte glyph set in ZELTOR_F (type 260, id 1) against an independent decoder of code page
// 932: glibc's iconv WINDOWS-31J.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "devfont_records.h"
#include "test_root.h"
#include "win/engine.h"

namespace {

// The repertoire by its rule: every character the code page decodes from one code, less the control
// codes, U+0080 and the private-use values.
std::set<char16_t> IconvRepertoire() {
    // Tries the codes one by one and gathers the results in a set, so a character that two codes
    // decode to counts once. If the converter cannot be opened, the set stays empty and the
    // failure is already recorded.
    std::set<char16_t> set;
    iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-31J");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    if (cd == reinterpret_cast<iconv_t>(-1)) return set;
    // Decodes one code of n bytes, n being 1 or 2, and drops it unless it yields exactly one
    // UTF-16 unit. The bare iconv call resets the converter, so a rejected code cannot affect the
    // next one.
    auto decode = [&](const unsigned char* bytes, size_t n) {
        char in[2];
        std::memcpy(in, bytes, n);
        char16_t out[4];
        char* ip = in;
        char* op = reinterpret_cast<char*>(out);
        size_t il = n, ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Requires success, all input used and exactly 2 bytes written; a code that yields a pair
        // of units is left out.
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 || sizeof out - ol != 2) return;
        char16_t c = out[0];
        if (c < 0x20 || c == 0x7F || c == 0x80 || (c >= 0xE000 && c <= 0xE757) || (c >= 0xF8F0 && c <= 0xF8F3)) return;
        set.insert(c);
    };
    // Bytes that open a two-byte code. They are skipped as single codes and serve as the first
    // byte in the loops below.
    auto lead = [](int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
    for (int b = 0; b < 0x100; ++b) {
        if (lead(b)) continue;
        unsigned char one = static_cast<unsigned char>(b);
        decode(&one, 1);
    }
    for (int l = 0x81; l <= 0xFC; ++l) {
        if (!lead(l)) continue;
        // Second bytes are tried over the whole span without sorting out the invalid ones, since
        // decode drops what iconv refuses.
        for (int t = 0x40; t <= 0xFC; ++t) {
            unsigned char two[2] = {static_cast<unsigned char>(l), static_cast<unsigned char>(t)};
            decode(two, 2);
        }
    }
    iconv_close(cd);
    return set;
}

// Loads the library and copies the glyph set resource into bytes_, so the tests read plain memory
// by offset.
class GlyphSet : public ::testing::Test {
protected:
    void SetUp() override {
        std::u16string path;
        // Widens the path character by character, which is right for ASCII paths only.
        for (char c : zt::BinDir() + "/ZELTOR_F.DLL") path.push_back(static_cast<char16_t>(c));
        module_ = EngLoadModule(path.data());
        ASSERT_NE(module_, nullptr);
        ULONG size = 0;
        auto* p = static_cast<const BYTE*>(EngFindResource(module_, DEVFONT_GLYPHSET_ID, DEVFONT_RT_GLYPHSET, &size));
        ASSERT_NE(p, nullptr);
        bytes_.assign(p, p + size);
    }
    void TearDown() override { EngFreeModule(module_); }
    // Copies instead of casting, so the offset need not be aligned. There is no range check: the
    // caller keeps at + 4 within the data.
    uint32_t U32(size_t at) const {
        uint32_t v;
        std::memcpy(&v, bytes_.data() + at, 4);
        return v;
    }
    HANDLE module_ = nullptr;
    std::vector<BYTE> bytes_;
};

TEST_F(GlyphSet, LayoutAndCounts) {
    // Only the fixed part before awcrun is copied into the header, so the size is checked against
    // that part first.
    ASSERT_GE(bytes_.size(), offsetof(FD_GLYPHSET, awcrun));
    FD_GLYPHSET head;
    std::memcpy(&head, bytes_.data(), offsetof(FD_GLYPHSET, awcrun));
    EXPECT_EQ(head.cGlyphsSupported, 7484u);
    EXPECT_EQ(head.cRuns, 4247u);
    EXPECT_EQ(head.flAccel, GS_UNICODE_HANDLES);
    const size_t runs = offsetof(FD_GLYPHSET, awcrun), handles = runs + sizeof(WCRUN) * head.cRuns;
    EXPECT_EQ(head.cjThis, handles);  // the header and the runs
    // The handles follow the last run directly and end the resource, one for each glyph, with
    // nothing after them.
    ASSERT_EQ(bytes_.size(), handles + sizeof(HGLYPH) * head.cGlyphsSupported);
    // Runs ascend with gaps between them; each run's handles are its characters, run by run.
    size_t h = handles;
    uint32_t total = 0, previousEnd = 0;
    for (uint32_t r = 0; r < head.cRuns; ++r) {
        WCRUN run;
        std::memcpy(&run, bytes_.data() + runs + r * sizeof run, sizeof run);
        ASSERT_GT(run.cGlyphs, 0);
        if (r) {
            // previousEnd is one past the run before, and even that value is refused, since
            // touching runs should be one. A run of 3 from 0x100 gives 0x103, so the next starts
            // at 0x104 or later.
            ASSERT_GT(run.wcLow, previousEnd) << "run " << r;
        }
        // h is not reset between runs: the handles form one array across them, and each equals its
        // character's code.
        for (uint32_t g = 0; g < run.cGlyphs; ++g, h += 4) ASSERT_EQ(U32(h), run.wcLow + g);
        previousEnd = run.wcLow + run.cGlyphs;  // one past the run: the next run starts after a gap
        total += run.cGlyphs;
    }
    EXPECT_EQ(total, 7484u);
}

TEST_F(GlyphSet, SameSetAsAnIndependentDecoder) {
    std::set<char16_t> want = IconvRepertoire();
    // Checks the decoder's own count first, so a difference in iconv is not blamed on the
    // resource.
    ASSERT_EQ(want.size(), 7484u);
    std::set<char16_t> have;
    // Offset 12 is the run count in the header, after three 32-bit fields. Handles are character
    // codes, as the layout test proves, so they can be read as the set itself.
    const size_t handles = offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * U32(12);
    for (size_t at = handles; at + 4 <= bytes_.size(); at += 4) have.insert(static_cast<char16_t>(U32(at)));
    EXPECT_EQ(have, want);

    struct Sample {
        char16_t c;
        bool in;
    } samples[] = {{0x0020, true},  {0x001F, false}, {0x007E, true}, {0x007F, false}, {0x00A6, false},
                   {0x00A7, true},  {0x3000, true},  {0x4E00, true}, {0x9FA5, false}, {0xFF60, false},
                   {0xFF61, true},  {0xFF9F, true},  {0xFFE5, true}, {0xFFE6, false}, {0xFFFF, false},
                   {0xE000, false}, {0xD800, false}, {0x3042, true}, {0x2225, true}};
    // The samples sit mostly at the edges, such as 0xFF60 outside and 0xFF61 inside, to name the
    // character when a border slips.
    for (const Sample& s : samples) EXPECT_EQ(have.count(s.c) == 1, s.in) << std::hex << static_cast<unsigned>(s.c);
    // The set is ordered, so its ends are the lowest and highest characters.
    EXPECT_EQ(static_cast<unsigned>(*have.begin()), 0x0020u);
    EXPECT_EQ(static_cast<unsigned>(*have.rbegin()), 0xFFE5u);
}

}  // namespace
