// ZELTOR_F's four exports over its real generated resources and over hand-made ones, with the model
// data's filter, and the font resources the rendering core reads.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devfont_records.h"
#include "test_root.h"
#include "win/engine.h"
#include "win/modules.h"
#include "win/resources.h"
#include "xlfont_list.h"
#include "zpdc.h"

namespace {

// Widens byte by byte without decoding, so it suits only ASCII paths and names.
std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Owns the loaded module and its four entry points. Pass it by reference, as the helpers below do,
// because the destructor of a copy would release the same module again.
struct FontLibrary {
    HMODULE module = nullptr;
    PFN_InitXLFontData Init = nullptr;
    PFN_GetXLFontCount Count = nullptr;
    PFN_GetXLFontData Data = nullptr;
    PFN_TermXLFontData Term = nullptr;
    // Returns false if the library or one of its exports is missing. What was obtained by then
    // stays in the members, and the destructor releases it.
    bool Load(const std::string& path) {
        module = LoadLibraryW(W(path).c_str());
        if (!module) return false;
        Init = reinterpret_cast<PFN_InitXLFontData>(GetProcAddress(module, "InitXLFontData"));
        Count = reinterpret_cast<PFN_GetXLFontCount>(GetProcAddress(module, "GetXLFontCount"));
        Data = reinterpret_cast<PFN_GetXLFontData>(GetProcAddress(module, "GetXLFontData"));
        Term = reinterpret_cast<PFN_TermXLFontData>(GetProcAddress(module, "TermXLFontData"));
        return Init && Count && Data && Term;
    }
    ~FontLibrary() {
        if (module) {
            // Term lies inside the module, so it has to run before FreeLibrary; it is null when
            // Load stopped early.
            if (Term) Term(0);
            FreeLibrary(module);
        }
    }
    // Walks the list in index order and asks for the number alone, passing null for the name and
    // kind. A refused index is reported as a failure and leaves a 0 in the result.
    std::vector<WORD> Numbers() {
        std::vector<WORD> n;
        for (WORD i = 0; i < Count(); ++i) {
            WORD number = 0;
            EXPECT_TRUE(Data(i, &number, nullptr, 0, nullptr));
            n.push_back(number);
        }
        return n;
    }
};

std::u16string WideName(FontLibrary& lib, WORD index) {
    WCHAR name[32] = {};
    // The size is given in bytes, not characters. The name is only wide after Init(0); a list
    // built with Init(1) needs NarrowName.
    EXPECT_TRUE(lib.Data(index, nullptr, name, sizeof name, nullptr));
    return std::u16string(name);
}

std::string NarrowName(FontLibrary& lib, WORD index) {
    char name[64] = {};
    EXPECT_TRUE(lib.Data(index, nullptr, name, sizeof name, nullptr));
    return std::string(name);
}

TEST(FontList, BuiltFromTheRealResources) {
    FontLibrary lib;
    ASSERT_TRUE(lib.Load(zt::BinDir() + "/ZELTOR_F.DLL"));
    // Loading alone builds nothing: the list is empty until Init has run.
    EXPECT_EQ(lib.Count(), 0);
    ASSERT_TRUE(lib.Init(0));
    ASSERT_EQ(lib.Count(), 32);
    std::vector<WORD> all;
    // With no font filtered out, the numbers run from 1 to 32 without a gap, each one more than
    // its index.
    for (WORD n = 1; n <= 32; ++n) all.push_back(n);
    EXPECT_EQ(lib.Numbers(), all);

    struct Known {
        WORD index;
        const char* name;
        WORD kind;
    } known[] = {{0, "Courier", 0},    {4, "Arial", 0},     {19, "Symbol", 2},
                 {25, "Wingdings", 2}, {28, "Mincho", 128}, {31, "@Gothic", 128}};
    for (const Known& k : known) {
        SCOPED_TRACE(k.name);
        // Neither 0 nor 99 is an expected answer for its field, so a value that Data failed to
        // write is noticed.
        WORD number = 0, kind = 99;
        WCHAR name[32] = {};
        ASSERT_TRUE(lib.Data(k.index, &number, name, sizeof name, &kind));
        EXPECT_EQ(number, k.index + 1);
        EXPECT_EQ(std::u16string(name), W(k.name));  // symbol names come back as plain characters
        EXPECT_EQ(kind, k.kind);
    }
    int kinds[3] = {};
    for (WORD i = 0; i < lib.Count(); ++i) {
        WORD kind = 0;
        ASSERT_TRUE(lib.Data(i, nullptr, nullptr, 0, &kind));
        // Kind 0 goes to the first slot, 2 to the second and everything else to the third, so an
        // unexpected kind would push the third above its 4. The three expected counts add up to
        // the 32 fonts.
        kinds[kind == 0 ? 0 : kind == 2 ? 1 : 2]++;
    }
    EXPECT_EQ(kinds[0], 24);
    EXPECT_EQ(kinds[1], 4);
    EXPECT_EQ(kinds[2], 4);

    // The 8-bit list: the same fonts, the face names of the type 258 records.
    ASSERT_TRUE(lib.Init(1));
    ASSERT_EQ(lib.Count(), 32);
    EXPECT_EQ(NarrowName(lib, 0), "Courier");
    EXPECT_EQ(NarrowName(lib, 19), "Symbol");
    EXPECT_EQ(NarrowName(lib, 28), "Mincho");
    WORD kind = 0;
    ASSERT_TRUE(lib.Data(28, nullptr, nullptr, 0, &kind));
    EXPECT_EQ(kind, 128);

    EXPECT_TRUE(lib.Term(0));
    EXPECT_EQ(lib.Count(), 0);
    WORD untouched = 77;
    // After Term even index 0 is out of range, and a refused call must leave the caller's variable
    // alone.
    EXPECT_FALSE(lib.Data(0, &untouched, nullptr, 0, nullptr));
    EXPECT_EQ(untouched, 77);
}

TEST(FontList, NameCopyIsBoundedByBufferAndField) {
    FontLibrary lib;
    ASSERT_TRUE(lib.Load(zt::BinDir() + "/ZELTOR_F.DLL"));
    ASSERT_TRUE(lib.Init(1));
    // "New Century Schoolbook" (index 12) is longer than 10 bytes.
    BYTE small[16];
    // The 0xAB fill makes each byte that Data didn't write recognizable afterwards.
    std::memset(small, 0xAB, sizeof small);
    ASSERT_TRUE(lib.Data(12, nullptr, small, 10, nullptr));
    // Ten bytes leave no room for a terminator, so the name is compared as raw bytes; the byte
    // after them must still hold the fill.
    EXPECT_EQ(std::memcmp(small, "New Centur", 10), 0);
    EXPECT_EQ(small[10], 0xAB);
    BYTE big[100];
    std::memset(big, 0xAB, sizeof big);
    ASSERT_TRUE(lib.Data(12, nullptr, big, sizeof big, nullptr));
    EXPECT_STREQ(reinterpret_cast<char*>(big), "New Century Schoolbook");
    EXPECT_EQ(big[63], 0);     // the name field is zero-padded
    EXPECT_EQ(big[64], 0xAB);  // and only its 64 bytes are copied
    WORD number = 5, kindOut = 5;
    // Valid indexes end at 31, so 32 is the first one refused, and the number and kind keep their
    // 5.
    EXPECT_FALSE(lib.Data(32, &number, big, sizeof big, &kindOut));
    EXPECT_EQ(number, 5);
    EXPECT_EQ(kindOut, 5);
}

// A copy of a library in a folder of its own, with a model data file compiled from `source` beside it.
class FontListFolder : public zt::MachineTest {
protected:
    // Returns the path of the copy, which is named ZELTOR_F.DLL whatever the source library is
    // called. A null source leaves the folder without a data file.
    std::string Make(const std::string& library, const char* source) {
        std::string dir = zt::ScratchDir("xlfont");
        std::filesystem::copy_file(library, dir + "/ZELTOR_F.DLL");
        if (source) WriteData(dir, source);
        return dir + "/ZELTOR_F.DLL";
    }
    // Overwrites the data file in dir, so a test can change the filter while the library stays
    // loaded. The ASSERT leaves only this function, not the test that called it.
    void WriteData(const std::string& dir, const char* source) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(CompileZpd(source, dir + "/fixture.zpds", bytes, error)) << error;
        std::string image(bytes.begin(), bytes.end());
        size_t twin = image.find("CG TIMEZ");
        // Offset 7 is the final Z. The search runs on a text copy, but the change goes into bytes
        // at the same offset; a source without that name is written unchanged.
        if (twin != std::string::npos) bytes[twin + 7] = 'S';
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the library is asked to read it.
        std::ofstream(dir + "/ZELTOR_D.ZPD", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

// Only the first item removes a font. Mincho shows that an enable value other than 1 keeps its
// font, and the last item names no font in the list, so it has no effect.
const char* const kFilter =
    "kind xl_user_device_font 36\n"
    "  name char[32] @0\n"
    "  enable u32 @32\n"
    "end\n"
    "key XLUserDeviceFont xl_user_device_font\n"
    "  item name=\"cg times\" enable=0\n"  // the first item of a name decides, case-blind:
    "  item name=\"CG TIMEZ\" enable=1\n"  // becomes "CG TIMES" in the file (the compiler refuses twins)
    "  item name=\"Mincho\" enable=7\n"
    "  item name=\"Not A Font\" enable=0\n"
    "end\n";

// A valid data file that lacks the font section, which is a different case from having no file at
// all.
const char* const kNoFilter = "key Other\nend\n";

TEST_F(FontListFolder, FilterRemovesFontsAndKeepsNumbers) {
    FontLibrary lib;
    ASSERT_TRUE(lib.Load(Make(zt::BinDir() + "/ZELTOR_F.DLL", kFilter)));
    // CG Times is number 2, so the expected numbers are 1 and then 3 to 32, 31 in all.
    std::vector<WORD> want = {1};
    for (WORD n = 3; n <= 32; ++n) want.push_back(n);
    for (DWORD kind : {0u, 1u}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(lib.Init(kind));
        EXPECT_EQ(lib.Count(), 31);
        EXPECT_EQ(lib.Numbers(), want);
    }
    // The indexes close up while the numbers don't: index 1 now gives Univers, which still carries
    // number 3.
    EXPECT_EQ(NarrowName(lib, 1), "Univers");
    ASSERT_TRUE(lib.Init(0));
    EXPECT_EQ(WideName(lib, 1), u"Univers");
}

// The order of writes and Init calls is the test: each rewrite of the file is followed by an Init
// whose count, 32 or 31, tells whether the old or the new content was used.
TEST_F(FontListFolder, FilterIsReadOnceAndAgainAfterTerm) {
    FontLibrary lib;
    std::string path = Make(zt::BinDir() + "/ZELTOR_F.DLL", kNoFilter);
    std::string dir = path.substr(0, path.find_last_of('/'));
    ASSERT_TRUE(lib.Load(path));
    ASSERT_TRUE(lib.Init(0));
    EXPECT_EQ(lib.Count(), 32);  // no section: no filter
    // Without a section the file is read again at the next call.
    WriteData(dir, kFilter);
    ASSERT_TRUE(lib.Init(0));
    EXPECT_EQ(lib.Count(), 31);
    // With one, it is kept until TermXLFontData.
    WriteData(dir, kNoFilter);
    ASSERT_TRUE(lib.Init(0));
    // The file no longer has the section, so a count of 31 can only come from the filter read
    // earlier.
    EXPECT_EQ(lib.Count(), 31);
    lib.Term(0);
    ASSERT_TRUE(lib.Init(0));
    EXPECT_EQ(lib.Count(), 32);
}

// A missing file makes Init fail, whereas a file without the font section gives the full list.
TEST_F(FontListFolder, NoDataFileBuildsNoList) {
    FontLibrary lib;
    ASSERT_TRUE(lib.Load(Make(zt::BinDir() + "/ZELTOR_F.DLL", nullptr)));
    EXPECT_FALSE(lib.Init(0));
    EXPECT_EQ(lib.Count(), 0);
}

TEST_F(FontListFolder, HostileFilterCountIsBounded) {
    std::string path = Make(zt::BinDir() + "/ZELTOR_F.DLL", kFilter);
    std::string data = path.substr(0, path.find_last_of('/')) + "/ZELTOR_D.ZPD";
    std::vector<char> bytes;
    {
        // The inner scope closes the input stream before the same file is opened for writing
        // below.
        std::ifstream in(data, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The key entry's name, then its list header 52 bytes on: claim four billion items.
    std::string image(bytes.begin(), bytes.end());
    size_t entry = image.find("XLUserDeviceFont");
    ASSERT_NE(entry, std::string::npos);
    // The four bytes to overwrite are at entry + 52 to entry + 55, so this keeps the memset inside
    // the buffer.
    ASSERT_LT(entry + 56, bytes.size());
    // All bits set gives 4294967295 in either byte order. Nothing else in the file changes, so the
    // filter's own items remain readable.
    std::memset(bytes.data() + entry + 52, 0xFF, 4);
    std::ofstream(data, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FontLibrary lib;
    // The library is loaded only after the file has been altered, so its first Init already meets
    // the false count.
    ASSERT_TRUE(lib.Load(path));
    ASSERT_TRUE(lib.Init(0));
    EXPECT_EQ(lib.Count(), 31);  // the real items still count; index entries past them read as none
}

TEST_F(FontListFolder, TooFewOrBrokenResources) {
    FontLibrary lib;
    ASSERT_TRUE(lib.Load(Make(XLFONT_FIXTURE, kNoFilter)));
    // Three type 258 records: no room for a group of four.
    ASSERT_TRUE(lib.Init(1));
    EXPECT_EQ(lib.Count(), 0);
    // Type 259 records whose IFIMETRICS lies outside them: no list.
    EXPECT_FALSE(lib.Init(0));
    EXPECT_EQ(lib.Count(), 0);
}

// ---- the resources as the rendering core reads them ----

class FontResources : public ::testing::Test {
protected:
    void SetUp() override {
        std::u16string path = W(zt::BinDir() + "/ZELTOR_F.DLL");
        // data() is used rather than c_str() because it gives a writable pointer on a non-const
        // string.
        module_ = EngLoadModule(path.data());
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override { EngFreeModule(module_); }
    // Takes type before id, the reverse of EngFindResource. The pointer refers to the module's own
    // data and must not be used after TearDown has freed it.
    const BYTE* Find(int type, int id, ULONG& size) {
        return static_cast<const BYTE*>(EngFindResource(module_, id, type, &size));
    }
    HANDLE module_ = nullptr;
};

TEST_F(FontResources, EveryDeviceFontHasMetricsDescriptorAndWidths) {
    // Ids run in groups of four styles per listed font: the font at index i has its first style at
    // id 4 * i + 1, so Arial at index 4 starts at 17.
    for (int id = 1; id <= DEVFONT_COUNT; ++id) {
        SCOPED_TRACE(id);
        ULONG size = 0;
        const BYTE* p = Find(DEVFONT_RT_METRICS, id, size);
        ASSERT_NE(p, nullptr);
        DevFontMetricsHeader h;
        ASSERT_GE(size, sizeof h);
        // The structures are copied out of the resource because p and the offsets in it need not
        // be aligned for them.
        std::memcpy(&h, p, sizeof h);
        // The header repeats the length of the whole resource, and the offsets below are checked
        // against that length.
        EXPECT_EQ(h.dwSize, size);
        IFIMETRICS ifi;
        // Two steps: the fixed part must fit before cjThis can be read from it, and then the full
        // length, which includes the names behind the structure, must fit as well.
        ASSERT_LE(h.loIfiMetrics + sizeof ifi, size);
        std::memcpy(&ifi, p + h.loIfiMetrics, sizeof ifi);
        ASSERT_LE(h.loIfiMetrics + ifi.cjThis, size);
        EXPECT_EQ(ifi.fwdUnitsPerEm, 1000);
        EXPECT_GT(ifi.fwdAveCharWidth, 0);
        EXPECT_GE(ifi.fwdMaxCharInc, ifi.fwdAveCharWidth);
        // The y axis points up, so the top of the box has the larger value.
        EXPECT_GT(ifi.rclFontBox.top, ifi.rclFontBox.bottom);
        // The name's offset counts from the start of IFIMETRICS, not from the start of the
        // resource, hence the comparison with cjThis.
        EXPECT_LT(ifi.dpwszFamilyName, static_cast<PTRDIFF>(ifi.cjThis));
        // Gives the place within the group of four: id 17 gives 0, id 18 gives 1 and id 20 gives
        // 3. The second and fourth styles are the bold ones.
        int style = (id - 1) % 4;
        EXPECT_EQ((ifi.fsSelection & FM_SEL_BOLD) != 0, style == 1 || style == 3);
        DevFontDescriptor d;
        ASSERT_NE(h.loDescriptor, 0u);
        ASSERT_LE(h.loDescriptor + sizeof d, size);
        std::memcpy(&d, p + h.loDescriptor, sizeof d);
        // Each character of the field must be printable ASCII, so a short name is filled up with
        // spaces and a zero byte would fail.
        for (char c : d.szXLFontName) EXPECT_TRUE(c >= 0x20 && c < 0x7F);
        // The low four bits hold the pitch, and 1 is FIXED_PITCH. Such a font has one advance and
        // therefore no width table, which an offset of 0 expresses.
        bool fixed = (ifi.jWinPitchAndFamily & 0x0F) == 1;
        if (fixed) {
            EXPECT_EQ(h.loWidths, 0u);
        } else {
            ASSERT_NE(h.loWidths, 0u);
            // Two bytes per character and one entry beyond the last: for 0x20 to 0xFF that is 225
            // entries, or 450 bytes.
            EXPECT_LE(h.loWidths + 2u * (ifi.chLastChar - ifi.chFirstChar + 2), size);
        }
        // Byte 19 and the face name of the type 258 record agree with the metrics.
        ULONG infoSize = 0;
        const BYTE* info = Find(DEVFONT_RT_FONTINFO, id, infoSize);
        ASSERT_NE(info, nullptr);
        // Makes sure the record is long enough before byte 19 is read.
        ASSERT_GT(infoSize, 43u);
        EXPECT_EQ(info[19], ifi.jWinCharSet);
    }
}

TEST_F(FontResources, KnownFontsMeasureAsTheirFreeTwins) {
    // Arial regular (id 17): proportional Swiss, 1,000-unit em; widths from its metric twin.
    ULONG size = 0;
    const BYTE* p = Find(DEVFONT_RT_METRICS, 17, size);
    ASSERT_NE(p, nullptr);
    DevFontMetricsHeader h;
    std::memcpy(&h, p, sizeof h);
    IFIMETRICS ifi;
    std::memcpy(&ifi, p + h.loIfiMetrics, sizeof ifi);
    EXPECT_EQ(ifi.jWinCharSet, 0);
    EXPECT_EQ(ifi.jWinPitchAndFamily, 0x22);
    EXPECT_EQ(ifi.usWinWeight, 400);
    EXPECT_EQ(ifi.fsSelection, FM_SEL_REGULAR);
    EXPECT_EQ(ifi.chFirstChar, 0x20);
    EXPECT_EQ(ifi.chLastChar, 0xFF);
    // One entry per character from 0x20 to 0xFF and one more, 225 in all. An entry is found by the
    // character code minus 0x20, so 'A' is at 33.
    std::vector<uint16_t> widths(0xFF - 0x20 + 2);
    std::memcpy(widths.data(), p + h.loWidths, widths.size() * 2);
    EXPECT_EQ(widths['A' - 0x20], 667);  // the advances of the metric-compatible design
    EXPECT_EQ(widths[' ' - 0x20], 278);
    EXPECT_EQ(widths['i' - 0x20], 222);
    DevFontDescriptor d;
    std::memcpy(&d, p + h.loDescriptor, sizeof d);
    // The name field has no terminator; the explicit length of 16 takes the padding into the
    // comparison.
    EXPECT_EQ(std::string(d.szXLFontName, 16), "Arial           ");
    EXPECT_EQ(d.bPrinterBold, 0);

    // Symbol (id 77): names in U+F000..U+F0FF, widths through the symbol encoding, styles made by the printer.
    p = Find(DEVFONT_RT_METRICS, 78, size);
    ASSERT_NE(p, nullptr);
    std::memcpy(&h, p, sizeof h);
    std::memcpy(&ifi, p + h.loIfiMetrics, sizeof ifi);
    EXPECT_EQ(ifi.jWinCharSet, 2);
    WCHAR first;
    // Both offsets are added because the family name is placed relative to IFIMETRICS, which is
    // itself placed relative to the resource.
    std::memcpy(&first, p + h.loIfiMetrics + ifi.dpwszFamilyName, 2);
    EXPECT_EQ(first, 0xF000 | 'S');
    std::memcpy(widths.data(), p + h.loWidths, widths.size() * 2);
    EXPECT_EQ(widths[0x41 - 0x20], 722);  // Alpha
    std::memcpy(&d, p + h.loDescriptor, sizeof d);
    EXPECT_EQ(d.bPrinterBold, 'B');
    EXPECT_EQ(d.bPrinterItalic, 'I');

    // Mincho (id 113): fixed-pitch double-byte, half and full widths, no width table.
    p = Find(DEVFONT_RT_METRICS, 113, size);
    ASSERT_NE(p, nullptr);
    std::memcpy(&h, p, sizeof h);
    std::memcpy(&ifi, p + h.loIfiMetrics, sizeof ifi);
    EXPECT_EQ(ifi.jWinCharSet, 128);
    EXPECT_EQ(ifi.jWinPitchAndFamily & 0x0F, 1);
    EXPECT_TRUE(ifi.flInfo & FM_INFO_DBCS_FIXED_PITCH);
    // Against an em of 1000, the average is the half-width advance and the maximum is the
    // full-width one.
    EXPECT_EQ(ifi.fwdAveCharWidth, 500);
    EXPECT_EQ(ifi.fwdMaxCharInc, 1000);
    EXPECT_EQ(h.loWidths, 0u);
}

TEST_F(FontResources, MissingResourceIsNotFound) {
    // Starts at a nonzero value so that the check below shows the failed lookup itself setting the
    // size to 0.
    ULONG size = 5;
    EXPECT_EQ(Find(DEVFONT_RT_METRICS, DEVFONT_COUNT + 1, size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(Find(DEVFONT_RT_GLYPHSET, 2, size), nullptr);
}

}  // namespace
