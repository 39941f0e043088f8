// Device fonts, the double-byte repertoire and TrueType soft fonts: the device-font table from the font
// library built by the project, its IFIMETRICS fixes and metrics; the repertoire against Python's
// cp932; the soft-font download against the tables as fontTools reads them (cmap 4, loca, hmtx,
// composites, the GT table copy and its padding), the ring of 200 fonts, the memory budget and the
// collection face choice.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "drender_fixture.h"
#include "rdr_fonts.h"
#include "rdr_soft_fonts.h"
#include "rdr_text.h"
#include "test_root.h"
#include "win/gdi.h"
#include "win/memory.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// The SoftFonts fixture skips its tests when one of these three files is absent and installs them
// otherwise, so face names such as "Liberation Sans" lead to the same bytes the tests read from
// disk.
const char kSans[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char kSerif[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
const char kGothic[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// Gives back what the command wrote to standard output. The exit status is dropped and a failed
// popen gives an empty string, so callers judge success from the text alone.
std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}
std::string Script() { return zt::SourceDir() + "/tests/drender/text/font_tables.py"; }
// The shell runs echo only after the import succeeded, so "yes" in the output is the proof.
// Redirecting stderr keeps the traceback of a failed import out of the test log.
bool HaveFontTools() {
    return Shell("/usr/bin/python3 -c 'import fontTools' 2>&1 && echo yes").find("yes") != std::string::npos;
}

// A file that cannot be opened gives an empty vector, not an error, so a caller that indexes into
// the result has to know the size first.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
// Takes two digits at a time: "0aff" gives 0x0A, 0xFF. The test i + 1 < size leaves out an odd
// last digit and makes an empty string give no bytes. std::stoi throws on a pair that does not
// begin with a hex digit.
std::vector<uint8_t> Unhex(const std::string& h) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        v.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return v;
}
// Font files and the download headers are big-endian. Each of the upper bytes is widened to
// uint32_t before its shift, because a byte of 0x80 or more shifted by 24 as a signed int would
// run into the sign bit.
uint32_t BE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
// The bytes 0x01 0x02 give 0x0102, which is 258. Signed fields such as a left side bearing need a
// further cast to int16_t at the caller.
uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// What fontTools says of a font.
struct Tables {
    // Holds just the codes passed to Read. The tests look them up with at(), which throws for a
    // code that was not asked for.
    std::map<int, int> glyph;                                      // code -> glyph index
    // The offset counts from the start of the glyf table, not of the file, so a reader of the raw
    // file has to add glyf's own place.
    std::map<int, std::pair<int, int>> loca;                       // glyph -> offset, length
    std::map<int, std::pair<int, int>> hmtx;                       // glyph -> advance, lsb
    // Filled only when Read is called with composites set.
    std::map<int, std::vector<int>> comp;                          // composite glyph -> components
    // A vector and not a map, because the order is that in which the tables are expected in the
    // download.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> gt;  // the GT tables present, in order
    int numGlyphs = 0;
};
// Runs the script once and reads its answer word by word: the first word of a line names the kind
// and the numbers after it are the fields. "glyph 65 36" would set glyph[65] to 36. If the script
// prints nothing the result is an empty Tables with numGlyphs 0.
Tables Read(const std::string& font, const std::vector<int>& codes, bool composites = false) {
    std::string cmd = "/usr/bin/python3 " + Script() + " font " + font + (composites ? " --comp" : "");
    for (int c : codes) cmd += " " + std::to_string(c);
    std::istringstream in(Shell(cmd));
    Tables t;
    std::string kind;
    // Both the end of the output and a field that is not a number end the loop, since either puts
    // the stream in a failed state.
    while (in >> kind) {
        if (kind == "glyph") {
            int c, g;
            in >> c >> g;
            t.glyph[c] = g;
        } else if (kind == "loca" || kind == "hmtx") {
            // Both kinds have the same shape, a glyph and two numbers, so they share one branch
            // and differ just in the map they fill.
            int g, a, b;
            in >> g >> a >> b;
            (kind == "loca" ? t.loca : t.hmtx)[g] = {a, b};
        } else if (kind == "comp") {
            // The number of components varies, so the rest of the line is cut off and read through
            // a stream of its own. Reading numbers straight from the main stream would fail at the
            // next line's keyword and end the outer loop too early.
            std::string line;
            std::getline(in, line);
            std::istringstream l(line);
            int g, c;
            l >> g;
            while (l >> c) t.comp[g].push_back(c);
        } else if (kind == "table") {
            // The hex digits alone decide how many bytes are stored; the length is read to step
            // over its field.
            std::string tag, hex;
            int len;
            in >> tag >> len >> hex;
            // Reading with >> cannot keep a trailing blank, so the script's "cvt" is made the
            // four-character tag "cvt " again, as it stands in a font directory.
            t.gt.push_back({tag == "cvt" ? "cvt " : tag, Unhex(hex)});
        } else if (kind == "numGlyphs") {
            in >> t.numGlyphs;
        }
    }
    return t;
}

// ---- the repertoire ----

TEST(DeviceRepertoire, EdgeCases) {
    // Several codes come in pairs across a boundary, such as 0x1F and 0x20, 0x7E and 0x7F, 0xFF60
    // and 0xFF61, 0xFFE5 and 0xFFE6, so a range that is off by one at either end fails.
    struct Case {
        WORD code;
        BOOL in;
    } cases[] = {{0x0020, 1}, {0x001F, 0}, {0x007E, 1}, {0x007F, 0}, {0x00A6, 0}, {0x00A7, 1}, {0x3000, 1},
                 {0x4E00, 1}, {0x9FA5, 0}, {0xFF60, 0}, {0xFF61, 1}, {0xFF9F, 1}, {0xFFE5, 1}, {0xFFE6, 0},
                 {0xFFFF, 0}, {0xE000, 0}, {0xD800, 0}, {0x0080, 0}, {0xF8F0, 0}};
    for (const Case& c : cases) EXPECT_EQ(Rdr_CharInDeviceRepertoire(c.code), c.in) << std::hex << c.code;
    EXPECT_EQ(Rdr_CharInRepertoireLow(0x8000), 0) << "the low test answers below 0x8000 only";
}

TEST(DeviceRepertoire, IsPythonsCp932) {
    std::istringstream in(Shell("/usr/bin/python3 " + Script() + " repertoire"));
    std::string word;
    int count = 0;
    // The script's output starts with the word "count" and the number, then lists the codes. The
    // assertion stops the test here when Python gave nothing, instead of reporting thousands of
    // mismatches.
    ASSERT_TRUE(in >> word >> count);
    ASSERT_EQ(word, "count");
    EXPECT_EQ(count, 7484);
    std::set<int> want;
    int u;
    while (in >> u) want.insert(u);
    // The set drops repeats, so a size equal to the announced count shows that the list came
    // through whole and that no code stands in it twice.
    ASSERT_EQ(want.size(), 7484u);
    // The loop counts each mismatch but names just the first four: ++mismatches < 5 holds for 1 to
    // 4. The total is checked at the end.
    int mismatches = 0;
    // The counter is an int because a WORD would wrap from 0xFFFF to 0 and the loop would not end.
    for (int c = 0; c <= 0xFFFF; ++c)
        if ((Rdr_CharInDeviceRepertoire(static_cast<WORD>(c)) != 0) != (want.count(c) != 0) && ++mismatches < 5)
            ADD_FAILURE() << "U+" << std::hex << c;
    EXPECT_EQ(mismatches, 0);
}

// ---- device fonts ----

class DeviceFonts : public zt::PdevTest {
protected:
    // The order matters: the base class sets up pdev, and both the module and the font count have
    // to be in place before the table is loaded. CountFromTheSettings shows that a later change of
    // the count needs a fresh load.
    void SetUp() override {
        zt::PdevTest::SetUp();
        const std::string lib = zt::BinDir() + "/ZELTOR_F.DLL";
        // Widens the path byte by byte, which is right for ASCII paths.
        std::u16string path(lib.begin(), lib.end());
        pdev->hFontModule = EngLoadModule(const_cast<LPWSTR>(path.c_str()));
        ASSERT_NE(pdev->hFontModule, nullptr);
        // More than the library holds: TableFromTheLibrary finds 128 fonts with this setting and
        // CountFromTheSettings finds 12 when 12 are set, so the number acts as an upper limit.
        dm().byDeviceFontCount = 200;
        dm().nResoV = 600;
        ASSERT_TRUE(Rdr_LoadDevFontTable(pdev));
    }
    // Undoes SetUp backwards. The font objects were made from the table's metrics, so they go
    // before the table, the table before the module it was loaded from, and pdev last.
    void TearDown() override {
        for (FONTOBJ* f : fonts_) PlatDeleteFontObject(f);
        Rdr_FreeFontTable(pdev);
        EngFreeModule(pdev->hFontModule);
        zt::PdevTest::TearDown();
    }
    // The name is found by a byte offset from the start of the metrics, so the addition is done on
    // a BYTE pointer; on the struct pointer it would step by whole structures. The text runs to
    // its terminating zero.
    std::u16string Family(const IFIMETRICS* m) {
        return reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(m) + m->dpwszFamilyName);
    }
    // A realization of device font iFace at a scale of `scale` device units a font unit.
    FONTOBJ* Realize(ULONG iFace, float scale, const IFIMETRICS* as = nullptr) {
        // The scale stands on the diagonal, with no rotation and no shift.
        const XFORML xf{scale, 0, 0, scale, 0, 0};
        // GDI counts device faces from 1 and Rdr_DevFont counts entries from 0, so face 5 is entry
        // 4. Passing other metrics keeps the face number but changes what the font says of itself.
        FONTOBJ* f = PlatCreateFontObject(nullptr, as ? as : Rdr_DevFont(pdev, iFace - 1)->pIfi, iFace, 7, &xf);
        fonts_.push_back(f);
        return f;
    }
    // The Drv entry points take the device as an opaque handle, which is the pdev pointer itself.
    DHPDEV dh() { return reinterpret_cast<DHPDEV>(pdev); }
    std::vector<FONTOBJ*> fonts_;
};

TEST_F(DeviceFonts, TableFromTheLibrary) {
    EXPECT_EQ(Rdr_DevFontCount(pdev), 128u);
    // Starts at a value the call would not give, so the 0 checked below shows that the id is
    // written even when the query finds no face.
    ULONG_PTR id = 99;
    EXPECT_EQ(DrvQueryFont(dh(), 0, 0, &id), nullptr);
    EXPECT_EQ(id, 0u);
    // Faces 0 and 129 lie just outside the range 1 to 128.
    EXPECT_EQ(DrvQueryFont(dh(), 0, 129, &id), nullptr);
    // The rows cover the Western (0), symbol (2) and Japanese (128) character sets. In each row
    // widths is the opposite of fixed: a fixed-pitch font carries no width table.
    struct Case {
        ULONG face;
        BYTE charset;
        WORD symbolSet;
        bool fixed;
        bool widths;
    } cases[] = {
        {1, 0, 629, true, false},   // Courier
        {5, 0, 629, false, true},   // CG Times
        {77, 2, 621, false, true},  // Symbol
        {101, 2, 18540, false, true}, {109, 2, 460, false, true},   {112, 2, 460, false, true},
        {113, 128, 619, true, false}, {128, 128, 619, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        IFIMETRICS* m = DrvQueryFont(dh(), 0, c.face, &id);
        ASSERT_NE(m, nullptr);
        const DevFontEntry* e = Rdr_DevFont(pdev, c.face - 1);
        EXPECT_EQ(m->jWinCharSet, c.charset);
        // The entry is packed: its fields are read by value.
        const WORD symbolSet = e->wSymbolSet, cbWidths = e->cbWidths;
        const WORD* widths = e->pWidths;
        const FD_GLYPHSET* glyphSet = e->pGlyphSet;
        EXPECT_EQ(symbolSet, c.symbolSet);
        EXPECT_NE(m->fsSelection, 0);
        EXPECT_EQ(m->fsType, 2);
        EXPECT_EQ(widths != nullptr, c.widths);
        EXPECT_EQ(cbWidths != 0, c.widths);
        // Ties the PANOSE weight to the Windows weight: 400 gives 400 / 100 + 1 = 5, and 700 gives
        // 8.
        EXPECT_EQ(m->panose.bWeight, m->usWinWeight / 100 + 1);
        // The limit of 17 lets the result be 16 only if the seventeenth byte is the terminating
        // zero; a name without one would give 17. Shorter names are filled with blanks, as in "CG
        // Times        ".
        EXPECT_EQ(strnlen(e->szXLFontName, 17), 16u);
        if (c.charset == 128) {
            EXPECT_EQ(m->flInfo, 0x10482038u);
            ASSERT_NE(glyphSet, nullptr);
            // The same number that the repertoire tests find in code page 932, so the glyph set
            // and the repertoire agree in size.
            EXPECT_EQ(glyphSet->cGlyphsSupported, 7484u);
            EXPECT_EQ(glyphSet->cRuns, 4247u);
            EXPECT_EQ(glyphSet->flAccel, GS_UNICODE_HANDLES);
            // With Unicode handles the last handle of the last run is the highest character of the
            // set. That is 0xFFE5, the code at which EdgeCases finds the repertoire to end.
            const WCRUN& last = glyphSet->awcrun[glyphSet->cRuns - 1];
            EXPECT_EQ(last.phg[last.cGlyphs - 1], 0xFFE5u);
        } else {
            // The two values differ by the bits 0x401000, which the fixed-pitch fonts have in
            // addition.
            EXPECT_EQ(m->flInfo, c.fixed ? 0x483038u : 0x82038u);
            ASSERT_NE(glyphSet, nullptr);
            EXPECT_EQ(glyphSet->cGlyphsSupported, 256u);
        }
        if (c.charset == 2) {
            for (char16_t ch : Family(m)) EXPECT_LT(ch, 0x1000) << "a symbol name is plain";
        }
        // Compares addresses, not contents: the tree query has to hand out the very glyph set the
        // entry points to.
        EXPECT_EQ(DrvQueryFontTree(dh(), 0, c.face, QFT_GLYPHSET, &id), static_cast<const void*>(glyphSet));
        EXPECT_EQ(DrvQueryFontTree(dh(), 0, c.face, QFT_KERNPAIRS, &id), nullptr);
    }
    // GDI only reads a glyph set: the fonts of one character kind share theirs.
    auto setOf = [&](ULONG face) { return DrvQueryFontTree(dh(), 0, face, QFT_GLYPHSET, &id); };
    EXPECT_EQ(setOf(5), setOf(1));
    EXPECT_EQ(setOf(77), setOf(1)) << "the symbol fonts take the Western set";
    EXPECT_EQ(setOf(128), setOf(113));
    EXPECT_NE(setOf(113), setOf(1));
    // Bold members the printer makes from the regular design.
    const BYTE bold = Rdr_DevFont(pdev, 113)->bEmboldened, notBold = Rdr_DevFont(pdev, 112)->bEmboldened,
               slanted = Rdr_DevFont(pdev, 114)->bSlanted;
    // The entries counted from 0 are 113, 112 and 114 here, which are faces 114, 113 and 115.
    EXPECT_TRUE(bold);  // Mincho bold
    EXPECT_FALSE(notBold);
    EXPECT_TRUE(slanted);
    EXPECT_EQ(DrvGetGlyphMode(dh(), nullptr), static_cast<ULONG>(FO_GLYPHBITS));
    // With a valid device the answer is 0, no outline; the call with a null device at the end of
    // this test gives -1, an error.
    EXPECT_EQ(DrvQueryTrueTypeOutline(dh(), nullptr, 0, FALSE, nullptr, 0, nullptr), 0);
    EXPECT_EQ(DrvQueryFont(nullptr, 0, 1, &id), nullptr);
    // Read straight after the failing query, because a later call may replace the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(DrvQueryTrueTypeOutline(nullptr, nullptr, 0, FALSE, nullptr, 0, nullptr), -1);
}

TEST_F(DeviceFonts, CountFromTheSettings) {
    // The fixture has already loaded a table with its own count, so that one is freed before the
    // count changes. The table of 12 fonts loaded last is left for TearDown.
    Rdr_FreeFontTable(pdev);
    dm().byDeviceFontCount = 0;
    // A count of 0 is no failure: the load succeeds and even face 1 is then unknown.
    ASSERT_TRUE(Rdr_LoadDevFontTable(pdev));
    ULONG_PTR id;
    EXPECT_EQ(DrvQueryFont(dh(), 0, 1, &id), nullptr);
    EXPECT_EQ(DrvQueryFontTree(dh(), 0, 1, QFT_GLYPHSET, &id), nullptr);
    Rdr_FreeFontTable(pdev);
    dm().byDeviceFontCount = 12;
    ASSERT_TRUE(Rdr_LoadDevFontTable(pdev));
    EXPECT_NE(DrvQueryFont(dh(), 0, 12, &id), nullptr);
    EXPECT_EQ(DrvQueryFont(dh(), 0, 13, &id), nullptr);
}

TEST_F(DeviceFonts, GlyphMetricsThroughTheTransform) {
    // CG Times (proportional) at one device unit a font unit: widths come out as stored, in 28.4.
    FONTOBJ* times = Realize(5, 1.0f);
    const DevFontEntry* e = Rdr_DevFont(pdev, 4);
    const IFIMETRICS* m = e->pIfi;
    GLYPHDATA gd{};
    ASSERT_EQ(DrvQueryFontData(dh(), times, QFD_GLYPHANDBITMAP, 'A', &gd, nullptr, 0), 0);
    // The width table starts at the font's first character, so that code is taken off before
    // indexing.
    const LONG wA = e->pWidths['A' - m->chFirstChar];
    EXPECT_GT(wA, 0);
    // The driver rounds to whole device units in 28.4, where 16 is one unit. At this scale nothing
    // is lost: a width of 700 gives 11200 + 8 = 11208, and clearing the low four bits gives 11200
    // again.
    EXPECT_EQ(gd.fxD, ((16 * wA) + 8) & ~15);
    // The 64-bit advance carries the same 28.4 number in its upper half.
    EXPECT_EQ(gd.ptqD.x.HighPart, ((16 * wA) + 8) & ~15);
    EXPECT_EQ(gd.hg, static_cast<HGLYPH>('A'));
    // Below the first character: the default character's entry; from 256 on: the average width.
    ASSERT_EQ(DrvQueryFontData(dh(), times, QFD_GLYPHANDBITMAP, 1, &gd, nullptr, 0), 0);
    EXPECT_EQ(gd.fxD, ((16 * e->pWidths[m->chDefaultChar]) + 8) & ~15);
    ASSERT_EQ(DrvQueryFontData(dh(), times, QFD_GLYPHANDBITMAP, 300, &gd, nullptr, 0), 0);
    EXPECT_EQ(gd.fxD, ((16 * m->fwdAveCharWidth) + 8) & ~15);
    // The packed entry may leave these floats unaligned, so they are copied out before a test
    // macro takes a reference to one.
    FLOATL last[6];
    std::memcpy(last, e->xfLast, sizeof last);
    EXPECT_EQ(last[0], 1.0f);

    // A fixed-pitch Japanese font: every glyph measures its maximum increment.
    FONTOBJ* gothic = Realize(121, 0.5f);
    const IFIMETRICS* g = Rdr_DevFont(pdev, 120)->pIfi;
    ASSERT_EQ(DrvQueryFontData(dh(), gothic, QFD_GLYPHANDBITMAP, 0x4E00, &gd, nullptr, 0), 0);
    // A scale of 0.5 makes the factor 16 / 2 = 8, and here the rounding can show: an increment of
    // 5 units gives 40 + 8 = 48, three whole device units for 2.5.
    EXPECT_EQ(gd.fxD, ((8 * g->fwdMaxCharInc) + 8) & ~15);

    FD_DEVICEMETRICS dm{};
    // Without a buffer the call just answers how many bytes it would fill; with one it fills them
    // and returns the same number.
    EXPECT_EQ(DrvQueryFontData(dh(), times, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
    EXPECT_EQ(DrvQueryFontData(dh(), times, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof dm), 124);
    EXPECT_FLOAT_EQ(dm.pteBase.x, 1.0f);
    // At a scale of 1 the extent in device units equals the font's own figure.
    EXPECT_EQ(dm.cxMax, static_cast<ULONG>(m->fwdMaxCharInc));
    EXPECT_EQ(dm.lD, 0) << "a proportional font has no fixed advance";
    EXPECT_EQ(DrvQueryFontData(dh(), times, 2, 0, &gd, nullptr, 0), -1);

    // A realization whose family is no device font, and faces out of range.
    IFIMETRICS other = *m;
    // Copies the full cjThis bytes and not just the structure, because the names lie behind it and
    // are reached by offset. Changing one letter then gives a family that no device font has, with
    // everything else left as it was.
    std::vector<BYTE> renamed(m->cjThis);
    std::memcpy(renamed.data(), m, m->cjThis);
    auto* r = reinterpret_cast<IFIMETRICS*>(renamed.data());
    reinterpret_cast<WCHAR*>(renamed.data() + r->dpwszFamilyName)[0] = u'#';
    FONTOBJ* stranger = Realize(5, 1.0f, r);
    EXPECT_EQ(DrvQueryFontData(dh(), stranger, QFD_GLYPHANDBITMAP, 'A', &gd, nullptr, 0), -1);
    FONTOBJ* beyond = Realize(5, 1.0f);
    // Changed after the realization was made, so its metrics stay those of a real font and the
    // face number alone is out of range.
    beyond->iFace = 129;
    EXPECT_EQ(DrvQueryFontData(dh(), beyond, QFD_GLYPHANDBITMAP, 'A', &gd, nullptr, 0), -1);
    (void)other;
}

// ---- soft fonts ----

class SoftFonts : public zt::PdevTest {
protected:
    // The checks that may skip come before anything is created. The fonts are installed into the
    // scoped root before the base class sets up the device.
    void SetUp() override {
        for (const char* f : {kSans, kSerif, kGothic})
            if (!fs::exists(f)) GTEST_SKIP() << f << " is not installed";
        if (!HaveFontTools()) GTEST_SKIP() << "python3-fonttools is not installed";
        root_ = std::make_unique<zt::ScopedRoot>();
        for (const char* f : {kSans, kSerif, kGothic}) {
            std::string s(f);
            ASSERT_TRUE(PlatInstallFont(std::u16string(s.begin(), s.end()).c_str()));
        }
        zt::PdevTest::SetUp();
        ASSERT_TRUE(Rdr_NewSoftFontList(pdev));
        // The bitmap font test finds this resolution again in the "BR" piece of its header.
        dm().nResoH = dm().nResoV = 600;
    }
    // DrvDestroyFont runs while the FONTOBJ still exists, because the driver keeps its cache for
    // the font in that object's pvConsumer. The root goes last, after everything that was made
    // inside it.
    void TearDown() override {
        for (FONTOBJ* f : fonts_) {
            DrvDestroyFont(f);
            PlatDeleteFontObject(f);
        }
        for (STROBJ* s : strings_) PlatDeleteStringObject(s);
        // Googletest also runs TearDown after a skip in SetUp, and pdev may then not have been set
        // up.
        if (pdev) Rdr_FreeSoftFontList(pdev);
        zt::PdevTest::TearDown();
        root_.reset();
    }
    FONTOBJ* Font(const char16_t* face, ULONG uniq) {
        LOGFONTW lf{};
        // A negative height asks for the character height, without internal leading.
        lf.lfHeight = -100;
        // Copies the name without its terminator, which the zeroed LOGFONTW supplies. The name has
        // to be shorter than the 32 characters of lfFaceName.
        std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * 2);
        FONTOBJ* f = PlatCreateFontObject(&lf, nullptr, 0, uniq, nullptr);
        fonts_.push_back(f);
        return f;
    }
    // Makes a run as GDI would hand it to the driver. The family is taken from the font's own
    // metrics, so the indices come from the same face as the FONTOBJ.
    STROBJ* String(FONTOBJ* f, const std::u16string& text) {
        // GDI's handles of a TrueType font are its glyph indices.
        std::vector<GLYPHPOS> pos(text.size());
        std::vector<WORD> index(text.size());
        HDC dc = GetDC(nullptr);
        LOGFONTW lf{};
        const IFIMETRICS* ifi = FONTOBJ_pifi(f);
        const auto* family =
            reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
        std::memcpy(lf.lfFaceName, family, std::char_traits<char16_t>::length(family) * 2);
        HGDIOBJ old = SelectObject(dc, CreateFontIndirectW(&lf));
        GetGlyphIndicesW(dc, reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<int>(text.size()), index.data(),
                         0);
        // Selecting the old font back returns the one created above, which can then be deleted; a
        // font still selected into a device context must not be.
        DeleteObject(SelectObject(dc, old));
        ReleaseDC(nullptr, dc);
        for (size_t i = 0; i < text.size(); ++i) {
            pos[i].hg = index[i];
            // The glyphs stand 100 units apart on the line y = 500, so the third is at (200, 500).
            pos[i].ptl = {static_cast<LONG>(100 * i), 500};
        }
        STROBJ* s = PlatCreateStringObject(reinterpret_cast<const WCHAR*>(text.c_str()),
                                           static_cast<ULONG>(text.size()), pos.data(), 0, 1252);
        strings_.push_back(s);
        return s;
    }
    // Sends one run and returns the operators it wrote, so an empty result means that the printer
    // already had the font and its characters. The font's name on the printer is left in name_.
    zt::XlStream Download(FONTOBJ* f, const std::u16string& text, const char* family, DWORD id, BOOL bitmap = FALSE) {
        STROBJ* s = String(f, text);
        Rdr_DownloadRun(pdev, f, s, s->pgp, family, id, 0, FALSE, bitmap, name_);
        return Ops();
    }
    std::unique_ptr<zt::ScopedRoot> root_;
    std::vector<FONTOBJ*> fonts_;
    std::vector<STROBJ*> strings_;
    CHAR name_[RDR_SOFT_FONT_NAME_SIZE] = {};
};

TEST_F(SoftFonts, OutlineDownloadMatchesTheFontsTables) {
    const std::u16string text = u"A\u00C1";  // A and A-acute, a composite of A and acute.uc
    // U+001F is asked for as well because its glyph is the one expected for the default character
    // further down.
    const Tables t = Read(kSans, {'A', 0xC1, 0x1F}, true);
    FONTOBJ* f = Font(u"Liberation Sans", 11);
    const zt::XlStream s = Download(f, text, "Liberation Sans", 1252 + 11);
    // The name is "BP", the id in eight digits (1252 + 11 = 1263) and the family.
    EXPECT_STREQ(name_, "BP00001263Liberation Sans");
    const Names names = s.Names();
    ASSERT_GE(names.size(), 10u);
    EXPECT_EQ(names[0], "BeginFontHeader");
    EXPECT_EQ(s.ops[0].Text(XL_ATTR_FONT_NAME), name_);
    // The header pieces: 8-byte header, GT head, offset table, directory, one piece a table, GC, null.
    std::vector<std::vector<uint8_t>> pieces;
    // Declared outside the loop, since the place where the header pieces end is where the test
    // goes on, first with EndFontHeader and then with the characters.
    size_t i = 1;
    for (; i < s.ops.size() && s.ops[i].Name() == "ReadFontHeader"; ++i) pieces.push_back(s.ops[i].data);
    // Four pieces stand before the tables and two after them, so a font with five of the tables
    // gives 4 + 5 + 2 = 11.
    ASSERT_EQ(pieces.size(), 4 + t.gt.size() + 2);
    EXPECT_EQ(pieces[0], (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 4, 0}));
    // Each table counts with its padding: (5 + 3) & ~3 makes 8 of a 5-byte table.
    uint32_t rounded = 0;
    for (const auto& [tag, bytes] : t.gt) rounded += (bytes.size() + 3) & ~3u;
    EXPECT_EQ(std::string(pieces[1].begin(), pieces[1].begin() + 2), "GT");
    // 108 is the 12-byte offset table plus six directory entries of 16 bytes, which the announced
    // length includes.
    EXPECT_EQ(BE32(pieces[1].data() + 2), 108 + rounded);
    EXPECT_EQ(BE16(pieces[2].data() + 4), 6);
    // 96 is the size of the directory, 6 entries of 16 bytes.
    EXPECT_EQ(BE16(pieces[2].data() + 6), 96);
    // The directory lists these six tags in this order whether or not the font has the table.
    const char* tags[6] = {"cvt ", "fpgm", "gdir", "head", "maxp", "prep"};
    // Offsets count from the offset table, so the first table starts right behind it and the
    // directory, at 12 + 96.
    uint32_t place = 108;
    // Counted apart from k, because a table the font lacks has a directory entry but no piece of
    // its own.
    size_t present = 0;
    for (int k = 0; k < 6; ++k) {
        // An entry is the tag, the checksum, the offset and the length, four bytes each.
        const uint8_t* e = pieces[3].data() + 16 * k;
        EXPECT_EQ(std::string(e, e + 4), tags[k]);
        EXPECT_EQ(BE32(e + 4), 0u) << "checksums are not sent";
        const auto it = std::find_if(t.gt.begin(), t.gt.end(), [&](const auto& p) { return p.first == tags[k]; });
        if (it == t.gt.end()) {
            EXPECT_EQ(BE32(e + 8), 0u);
            EXPECT_EQ(BE32(e + 12), 0u);
            continue;
        }
        EXPECT_EQ(BE32(e + 8), place);
        // The length is the table's own, without padding, while the next offset moves on by the
        // padded size. A 5-byte table at 108 has length 5 and the next one starts at 116.
        EXPECT_EQ(BE32(e + 12), it->second.size());
        // The table's bytes, zero-padded to four.
        std::vector<uint8_t> want = it->second;
        want.resize((want.size() + 3) & ~3u, 0);
        EXPECT_EQ(pieces[4 + present], want) << tags[k];
        place += static_cast<uint32_t>(want.size());
        ++present;
    }
    // After the two letters come four bytes of length, 6, and then the six bytes it announces. The
    // closing piece is built alike, with the mark 0xFFFF and length 0.
    EXPECT_EQ(pieces[4 + present], (std::vector<uint8_t>{'G', 'C', 0, 0, 0, 6, 0, 0, 0xFF, 0xFF, 0, 0}));
    EXPECT_EQ(pieces[5 + present], (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(names[i], "EndFontHeader");

    // Then the default character (code 0xFFFF, glyph 0), and the run's characters with the components.
    std::vector<const zt::XlOperator*> chars;
    for (; i < s.ops.size(); ++i)
        if (s.ops[i].Name() == "ReadChar") chars.push_back(&s.ops[i]);
    // Two blocks hold all the characters: the default character has one to itself, and the run's
    // characters share the other with their components.
    EXPECT_EQ(s.Count(0x52), 2u);  // BeginChar
    EXPECT_EQ(s.Count(0x54), 2u);  // EndChar
    const int gA = t.glyph.at('A'), gAacute = t.glyph.at(0xC1);
    // Makes sure that the script found components before at() looks for them.
    ASSERT_EQ(t.comp.count(gAacute), 1u);
    const std::vector<int>& comps = t.comp.at(gAacute);
    // One default character, two of the run and the components; with two components that makes
    // five.
    ASSERT_EQ(chars.size(), 1 + 2 + comps.size());
    const std::vector<uint8_t> file = ReadFile(kSans);
    // Checks one outline character. Its data are ten bytes (two leading ones, a length, the side
    // bearing, the advance and a glyph index) followed by the glyph itself.
    auto check = [&](const zt::XlOperator* op, int code, int glyph, int idField, bool hmtx) {
        SCOPED_TRACE(glyph);
        EXPECT_EQ(op->Int(0xA2), code);  // CharCode
        const auto [at, len] = t.loca.at(glyph);
        ASSERT_EQ(op->data.size(), static_cast<size_t>(len) + 10);
        EXPECT_EQ(op->data[0], 1);
        EXPECT_EQ(op->data[1], 1);
        // The length counts from its own field on, so it leaves out the two leading bytes: a glyph
        // of 100 bytes makes 110 bytes of data and a length of 108.
        EXPECT_EQ(BE16(op->data.data() + 2), len + 8);
        EXPECT_EQ(BE16(op->data.data() + 8), idField);
        if (hmtx) {
            // The bearing may be negative, so the 16 bits are read as signed before the
            // comparison.
            EXPECT_EQ(static_cast<int16_t>(BE16(op->data.data() + 4)), t.hmtx.at(glyph).second);
            EXPECT_EQ(BE16(op->data.data() + 6), t.hmtx.at(glyph).first);
        }
        // The glyph's bytes as glyf holds them.
        uint32_t glyf = 0;
        // Walks the directory of the plain font file: the count is at byte 4, the 16-byte entries
        // start at byte 12 and the table's offset is 8 bytes into its entry.
        for (uint16_t k = 0; k < BE16(file.data() + 4); ++k)
            if (std::memcmp(file.data() + 12 + 16 * k, "glyf", 4) == 0) glyf = BE32(file.data() + 12 + 16 * k + 8);
        EXPECT_TRUE(std::equal(op->data.begin() + 10, op->data.end(), file.begin() + glyf + at));
    };
    check(chars[0], 0xFFFF, t.glyph.at(0x1F), 0, true);  // the default character U+001F
    check(chars[1], 'A', gA, gA, true);
    check(chars[2], 0xC1, gAacute, gAacute, true);
    // Components carry no character code of their own, just 0xFFFF. Their glyph index is sent
    // because the composite refers to them by it, and their metrics are not compared here.
    for (size_t k = 0; k < comps.size(); ++k) check(chars[3 + k], 0xFFFF, comps[k], comps[k], false);

    // The same font and characters again: nothing is sent.
    const zt::XlStream again = Download(f, text, "Liberation Sans", 1252 + 11);
    EXPECT_EQ(again.ops.size(), 0u);
    // One new character: only it.
    const zt::XlStream more = Download(f, u"AB", "Liberation Sans", 1252 + 11);
    EXPECT_EQ(more.Names(), (Names{"BeginChar", "ReadChar", "EndChar"}));
}

TEST_F(SoftFonts, CmapAndLocaLookupsAgreeWithFontTools) {
    struct Face {
        const char* file;
        const char16_t* name;
        std::vector<int> codes;
    } faces[] = {
        {kSans, u"Liberation Sans", {' ', 'A', 'z', 0xE9, 0x20AC, 0x4E00, 0xFFFD, 0x10}},
        {kGothic, u"IPAGothic", {'A', 0x3042, 0x4E00, 0x9F9C, 0xFF61, 0xE000, 0xFFE5}},
    };
    for (const Face& face : faces) {
        SCOPED_TRACE(face.file);
        const Tables t = Read(face.file, face.codes);
        FONTOBJ* f = Font(face.name, 3);
        ULONG size = 0;
        const BYTE* image = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(f, &size));
        ASSERT_NE(image, nullptr);
        // The last member is the place of the face's table directory, which is 0 for a file that
        // is no collection.
        const RdrFontFile file{image, size, 0};
        // One count-only download fills the font's cache.
        Rdr_DownloadTrueTypeFont(pdev, f, "x", 'A', 0, FALSE, file, FALSE, TRUE);
        // The download leaves the cache in the font object, and both lookups below work on it.
        auto* cache = static_cast<TTFontCache*>(f->pvConsumer);
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->numGlyphs, t.numGlyphs);
        for (int c : face.codes) EXPECT_EQ(Rdr_CmapLookup(cache, static_cast<WORD>(c)), t.glyph.at(c)) << std::hex << c;
        // Takes the first glyphs, one from the middle and the last. A glyph's length comes from
        // the loca entry after its own, so the last glyph is the one that reads the table's
        // closing entry.
        for (int g : {0, 1, 2, t.numGlyphs / 2, t.numGlyphs - 1}) {
            DWORD at = 0, len = 0;
            ASSERT_TRUE(Rdr_LocaLookup(cache, file, static_cast<WORD>(g), &at, &len));
            EXPECT_EQ(static_cast<int>(at), t.loca.at(g).first) << g;
            EXPECT_EQ(static_cast<int>(len), t.loca.at(g).second) << g;
        }
        DWORD at, len;
        EXPECT_FALSE(Rdr_LocaLookup(cache, file, static_cast<WORD>(t.numGlyphs), &at, &len));
        // A glyph index at or beyond the font's count sends nothing.
        EXPECT_EQ(Rdr_DownloadTrueTypeFont(pdev, f, "x", static_cast<WORD>(t.numGlyphs), 0, FALSE, file, TRUE, TRUE),
                  0u);
        Take();
    }
}

// Offsets and lengths crafted so that a 32-bit sum wraps past the file's end: nothing is read outside
// the file, and a bad cmap record is passed over for the next good one.
TEST_F(SoftFonts, CraftedTablePlacesStayInsideTheFile) {
    const std::vector<uint8_t> font = ReadFile(kSans);
    ASSERT_GT(font.size(), 12u);
    // Writes a big-endian number, highest byte first: k = 0 shifts by 24 and k = 3 by 0.
    const auto put32 = [](std::vector<uint8_t>& v, size_t at, uint32_t x) {
        for (int k = 0; k < 4; ++k) v[at + k] = static_cast<uint8_t>(x >> (24 - 8 * k));
    };
    // The cmap table's place and its encoding records.
    const RdrFontFile plain{font.data(), static_cast<DWORD>(font.size()), 0};
    DWORD cmap = 0, cmapLen = 0;
    ASSERT_TRUE(Rdr_FindFontTable(plain, "cmap", &cmap, &cmapLen));
    // The cmap table holds its record count at byte 2; the 8-byte records start at byte 4, each
    // with its subtable's offset in the last four bytes.
    const uint16_t records = BE16(font.data() + cmap + 2);
    // The second case spoils the first record and needs another one to fall back on.
    ASSERT_GE(records, 2u);
    FONTOBJ* f = Font(u"Liberation Sans", 21);
    // Measured on the untouched file, this is what the second case has to reach again through its
    // remaining records.
    const DWORD good = Rdr_DownloadTrueTypeFont(pdev, f, "x", 'A', 0, FALSE, plain, FALSE, TRUE);
    ASSERT_GT(good, 0u);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> craft;
        DWORD sent;  // glyph bytes counted for 'A'
    } cases[] = {
        {"every cmap subtable 7 bytes short of 4 GB",
         [&](std::vector<uint8_t>& v) {
             // For record 1 this is cmap + 4 + 8 + 4 = cmap + 16. The offset written is 2^32 - 7,
             // so in 32 bits cmap plus the offset comes out as cmap - 7, a place inside the file
             // that a check of the wrapped sum would accept.
             for (uint16_t i = 0; i < records; ++i) put32(v, cmap + 4 + 8 * i + 4, 0xFFFFFFF9u);
         },
         0},
        {"the first cmap subtable past the file, the next one good",
         [&](std::vector<uint8_t>& v) { put32(v, cmap + 4 + 4, 0xFFFFFFF9u); }, good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> v = font;
        c.craft(v);
        // A new font object for each case, because the cache kept in pvConsumer would otherwise
        // answer from tables read earlier.
        FONTOBJ* g = Font(u"Liberation Sans", 22);
        const RdrFontFile file{v.data(), static_cast<DWORD>(v.size()), 0};
        EXPECT_EQ(Rdr_DownloadTrueTypeFont(pdev, g, "x", 'A', 0, FALSE, file, FALSE, TRUE), c.sent);
    }
    // A face whose directory would start 8 bytes short of 4 GB has no tables.
    DWORD at = 0, len = 0;
    EXPECT_FALSE(
        Rdr_FindFontTable(RdrFontFile{font.data(), static_cast<DWORD>(font.size()), 0xFFFFFFF8u}, "head", &at, &len));
    Take();
}

TEST_F(SoftFonts, TheRingReplacesTheOldestFont) {
    FONTOBJ* f = Font(u"Liberation Sans", 1);
    // Each id gives a name of its own, so one glyph of one face fills the whole ring.
    for (DWORD id = 1; id <= 200; ++id) Download(f, u"A", "F", id, TRUE);
    EXPECT_EQ(pdev->nSoftFonts, 200);
    // After 200 additions the next place has come round to slot 0, where the oldest font stands.
    EXPECT_EQ(pdev->iSoftFontNext, 0);
    const zt::XlStream s = Download(f, u"A", "F", 201, TRUE);
    ASSERT_GE(s.ops.size(), 2u);
    EXPECT_EQ(s.ops[0].Name(), "RemoveFont");
    EXPECT_EQ(s.ops[0].Text(XL_ATTR_FONT_NAME), "BP00000001F");
    EXPECT_EQ(s.ops[1].Name(), "BeginFontHeader");
    EXPECT_EQ(s.ops[1].Text(XL_ATTR_FONT_NAME), "BP00000201F");
    EXPECT_EQ(pdev->nSoftFonts, 200);
    // The new font took slot 0, so the next to be replaced is slot 1, which holds id 2.
    EXPECT_EQ(pdev->iSoftFontNext, 1);
    EXPECT_STREQ(pdev->pSoftFonts[0].szName, "BP00000201F");
    // The second-oldest is still known and sends nothing.
    EXPECT_EQ(Download(f, u"A", "F", 2, TRUE).ops.size(), 0u);
}

TEST_F(SoftFonts, TheBudgetRemovesEveryFontBeforeItOverflows) {
    FONTOBJ* f = Font(u"Liberation Sans", 1);
    Download(f, u"A", "Liberation Sans", 1253);  // the font is known from here on
    // One more character of about 100 bytes of glyph data would pass 50,000.
    pdev->dwFontMemorySize = 50000;
    // Ten bytes short of the budget, so even a small glyph goes past it.
    pdev->xl.dwFontBytesSent = 49990;
    const zt::XlStream s = Download(f, u"B", "Liberation Sans", 1253);
    ASSERT_FALSE(s.ops.empty());
    EXPECT_EQ(s.ops[0].Name(), "RemoveFont");
    // 0x4F is BeginFontHeader. The removal took this font away as well, so its header has to come
    // before the new character.
    EXPECT_EQ(s.Count(0x4F), 1u) << "the font comes again with its header";
    // The count of bytes sent starts afresh after the removal and then holds just what was sent
    // since.
    EXPECT_LT(pdev->xl.dwFontBytesSent, 49990u);
    // With room to spare nothing is removed.
    pdev->dwFontMemorySize = 1000000;
    // 0x55 is RemoveFont.
    EXPECT_EQ(Download(f, u"C", "Liberation Sans", 1253).Count(0x55), 0u);
}

TEST_F(SoftFonts, NamesAndGlyphBits) {
    CHAR a[RDR_SOFT_FONT_NAME_SIZE], b[RDR_SOFT_FONT_NAME_SIZE];
    Rdr_SoftFontName(-5, "Short", a);
    // The minus sign takes one of the eight places of the number and leaves seven digits.
    EXPECT_STREQ(a, "BP-0000005Short");
    // The two families differ in their 70th character alone, well behind the point where a name of
    // 63 characters is cut, so a plain cut would give both the same name.
    const std::string longA(70, 'x'), longB = std::string(69, 'x') + "y";
    Rdr_SoftFontName(1, longA.c_str(), a);
    Rdr_SoftFontName(1, longB.c_str(), b);
    EXPECT_EQ(std::strlen(a), 63u);
    EXPECT_STRNE(a, b) << "families that differ only after 63 characters keep two fonts";
    // The shortened name has to come out the same each time, or a font already sent would not be
    // found again.
    Rdr_SoftFontName(1, longA.c_str(), b);
    EXPECT_STREQ(a, b);

    ASSERT_TRUE(Rdr_AddSoftFont(pdev, "N", 0, 0, 0, -1, FALSE));
    // The result tells whether the glyph had been sent before. With FALSE as the last argument the
    // call also marks it, with TRUE it just asks; that is why the second call for 65535 still
    // gives false and the last one gives true.
    EXPECT_FALSE(Rdr_MarkGlyphSent(pdev, 0, FALSE));
    EXPECT_FALSE(Rdr_MarkGlyphSent(pdev, 65535, TRUE));
    EXPECT_FALSE(Rdr_MarkGlyphSent(pdev, 65535, FALSE));
    EXPECT_TRUE(Rdr_MarkGlyphSent(pdev, 65535, TRUE));
    const auto* set = static_cast<const GlyphSetItem*>(pdev->pSoftFonts[0].ppGlyphSets[0]);
    // The bits run from the top of each word, so glyph 0 is bit 31 of word 0. Glyph 65535 is in
    // word 65535 / 32 = 2047 with remainder 31, the lowest bit, hence 1.
    EXPECT_EQ(set->adwSent[0], 0x80000000u);
    EXPECT_EQ(set->adwSent[2047], 1u);
}

TEST_F(SoftFonts, StylesOfOneNameGetHeadersOfTheirOwn) {
    FONTOBJ* f = Font(u"Liberation Sans", 1);
    STROBJ* s = String(f, u"A");
    CHAR first[RDR_SOFT_FONT_NAME_SIZE], second[RDR_SOFT_FONT_NAME_SIZE];
    // The two calls differ just in the seventh argument, 0 and 1. Font object, run, family and id
    // are the same.
    Rdr_DownloadRun(pdev, f, s, s->pgp, "Liberation Sans", 9, 0, FALSE, FALSE, first);
    Rdr_DownloadRun(pdev, f, s, s->pgp, "Liberation Sans", 9, 1, FALSE, FALSE, second);
    const zt::XlStream x = Ops();
    EXPECT_EQ(x.Count(0x4F), 2u);
    EXPECT_STRNE(first, second);
    // Reads the names back from the stream, so the test covers what the printer is told and not
    // just the two buffers.
    std::set<std::string> headers;
    for (const auto& op : x.ops)
        if (op.code == 0x4F) headers.insert(op.Text(XL_ATTR_FONT_NAME));
    EXPECT_EQ(headers.size(), 2u);
}

TEST_F(SoftFonts, BitmapCharactersAreWholeWords) {
    FONTOBJ* f = Font(u"Liberation Sans", 1);
    const zt::XlStream s = Download(f, u"W", "Liberation Sans", 1253, TRUE);
    const zt::XlOperator* header = s.First(0x50);
    ASSERT_NE(header, nullptr);
    // The fifth byte is 254 for a bitmap font, where the outline download has 1.
    EXPECT_EQ(header->data, (std::vector<uint8_t>{0, 0, 0, 0, 254, 0, 4, 0}));
    // Operator 0 is BeginFontHeader and operator 1 the 8-byte header, so this is the second header
    // piece.
    const zt::XlOperator* br = &s.ops[2];
    EXPECT_EQ(std::string(br->data.begin(), br->data.begin() + 2), "BR");
    EXPECT_EQ(BE16(br->data.data() + 6), 600);
    const zt::XlOperator* ch = s.First(0x53);
    ASSERT_NE(ch, nullptr);
    // The glyph of W as the engine gives it: rows padded to whole 32-bit words.
    HGLYPH hg = strings_.back()->pgp[0].hg;
    GLYPHDATA* gd = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(f, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
    const LONG cx = gd->gdf.pgb->sizlBitmap.cx;
    EXPECT_GT(cx, 0);
    const uint16_t width = BE16(ch->data.data() + 6), height = BE16(ch->data.data() + 8);
    // A glyph 70 pixels wide gives (70 + 31) / 32 = 3 words, which is 96 pixels.
    EXPECT_EQ(width, ((cx + 31) / 32) * 32);
    EXPECT_EQ(height, gd->gdf.pgb->sizlBitmap.cy);
    // Ten bytes stand before the rows, and a row takes width / 8 bytes: 12 for a width of 96.
    EXPECT_EQ(ch->data.size(), 10u + height * (width / 8u));
    // Both leading bytes are 0 for a bitmap character; for an outline character they are 1.
    EXPECT_EQ(ch->data[0], 0);
    EXPECT_EQ(ch->data[1], 0);
}

TEST_F(SoftFonts, CollectionFaceByFamily) {
    // A collection of Liberation Sans and Liberation Serif: each face is found by its family.
    const std::vector<uint8_t> sans = ReadFile(kSans), serif = ReadFile(kSerif);
    // The collection header takes 12 bytes and the two directory offsets 4 each. The bytes set
    // below are the signature, version 1.0 and the number of fonts, 2.
    std::vector<uint8_t> ttc(20, 0);
    std::memcpy(ttc.data(), "ttcf", 4);
    ttc[5] = 1;
    ttc[11] = 2;
    // Appends one font: it notes the directory's place in the header slot, copies the directory,
    // then copies the tables and corrects their offsets, which in a collection count from the
    // start of the whole file. Places are kept as indices because the vector may move as it grows.
    auto add = [&](const std::vector<uint8_t>& font, int slot) {
        while (ttc.size() % 4) ttc.push_back(0);
        const uint32_t dir = static_cast<uint32_t>(ttc.size());
        for (int k = 0; k < 4; ++k) ttc[12 + 4 * slot + k] = static_cast<uint8_t>(dir >> (24 - 8 * k));
        const uint16_t n = BE16(font.data() + 4);
        ttc.insert(ttc.end(), font.begin(), font.begin() + 12 + 16 * n);
        for (uint16_t i = 0; i < n; ++i) {
            // Read from the source font, whose entries still hold the old places; those in the
            // copy are being overwritten.
            const uint32_t at = BE32(font.data() + 12 + 16 * i + 8), len = BE32(font.data() + 12 + 16 * i + 12);
            while (ttc.size() % 4) ttc.push_back(0);
            // Taken after the padding, so the entry points at the table's first byte and not at
            // the filler.
            const uint32_t moved = static_cast<uint32_t>(ttc.size());
            for (int k = 0; k < 4; ++k) ttc[dir + 12 + 16 * i + 8 + k] = static_cast<uint8_t>(moved >> (24 - 8 * k));
            ttc.insert(ttc.end(), font.begin() + at, font.begin() + at + len);
        }
        return dir;
    };
    // The first directory starts right behind the header, at byte 20, which needs no padding.
    const uint32_t first = add(sans, 0), second = add(serif, 1);
    FONTOBJ* f = Font(u"Liberation Serif", 1);
    IFIMETRICS* ifi = FONTOBJ_pifi(f);
    EXPECT_EQ(Rdr_FindCollectionFace(ifi, ttc.data(), static_cast<DWORD>(ttc.size())), second);
    FONTOBJ* g = Font(u"Liberation Sans", 2);
    EXPECT_EQ(Rdr_FindCollectionFace(FONTOBJ_pifi(g), ttc.data(), static_cast<DWORD>(ttc.size())), first);
    // A family no face has: the first face. A cut collection gives no face past its end.
    std::vector<BYTE> renamed(ifi->cjThis);
    std::memcpy(renamed.data(), ifi, ifi->cjThis);
    auto* r = reinterpret_cast<IFIMETRICS*>(renamed.data());
    reinterpret_cast<WCHAR*>(renamed.data() + r->dpwszFamilyName)[0] = u'#';
    EXPECT_EQ(Rdr_FindCollectionFace(r, ttc.data(), static_cast<DWORD>(ttc.size())), first);
    // Sixteen bytes end after the first of the two offsets, and the directory that one points to,
    // at byte 20, is past the end as well.
    EXPECT_EQ(Rdr_FindCollectionFace(ifi, ttc.data(), 16), 0u);
    // The tables of the chosen face are read at the collection's offsets.
    const RdrFontFile file{ttc.data(), static_cast<DWORD>(ttc.size()), second};
    DWORD at, len;
    ASSERT_TRUE(Rdr_FindFontTable(file, "head", &at, &len));
    // A head table has a fixed length of 54 bytes.
    EXPECT_EQ(len, 54u);
    EXPECT_GT(at, second);
}

}  // namespace

// ---- text output ----

class TextOut : public DeviceFonts {
protected:
    void SetUp() override {
        DeviceFonts::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so this one has
        // to look for itself before it uses pdev.
        if (HasFatalFailure()) return;
        pdev->dwFontMemorySize = 0;
        ASSERT_TRUE(Rdr_NewSoftFontList(pdev));
    }
    // The strings and the soft-font list go first, because the base class takes down pdev.
    void TearDown() override {
        for (STROBJ* s : strings_) PlatDeleteStringObject(s);
        Rdr_FreeSoftFontList(pdev);
        DeviceFonts::TearDown();
    }
    // The glyph handles are the character codes themselves, as the device fonts use them. With the
    // default step the glyphs stand at x = 100, 150, 200 on the line y = 300.
    STROBJ* Str(const std::u16string& text, DWORD codePage, FLONG accel = 0, LONG step = 50) {
        std::vector<GLYPHPOS> pos(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            pos[i].hg = text[i];
            pos[i].ptl = {static_cast<LONG>(100 + step * i), 300};
        }
        STROBJ* s = PlatCreateStringObject(reinterpret_cast<const WCHAR*>(text.c_str()),
                                           static_cast<ULONG>(text.size()), pos.data(), accel, codePage);
        strings_.push_back(s);
        return s;
    }
    // A device-font realization as GDI gives it (FO_TYPE_DEVICE).
    FONTOBJ* DeviceRun(ULONG face, float scale) {
        FONTOBJ* f = Realize(face, scale);
        return f;
    }
    std::vector<STROBJ*> strings_;
};

TEST_F(TextOut, AngleFromTheTransform) {
    // The angle wanted is 360 less the direction of (m11, m12): 0.866 and 0.5 point to 30 degrees,
    // which gives 330, and (0, -1) points to -90, which gives 90.
    struct Case {
        float m11, m12, m21, m22;
        LONG angle;
    } cases[] = {
        {1, 0, 0, 1, 0},
        {-1, 0, 0, -1, 180},
        {0, 1, -1, 0, 270},
        {0, -1, 1, 0, 90},
        {0.866f, 0.5f, -0.5f, 0.866f, 330},  // 30 degrees counter-clockwise on the page
        {0.866f, -0.5f, 0.5f, 0.866f, 30},
    };
    for (const Case& c : cases) {
        const XFORML xf{c.m11, c.m12, c.m21, c.m22, 0, 0};
        FONTOBJ* f = PlatCreateFontObject(nullptr, Rdr_DevFont(pdev, 4)->pIfi, 5, 1, &xf);
        fonts_.push_back(f);
        // The function is called directly for the oblique cases; the right angles are checked
        // through the written operator alone.
        if (c.m11 != 0 && c.m12 != 0) {
            EXPECT_EQ(Rdr_TextAngle(f, FONTOBJ_pxoGetXform(f), 1000), c.angle) << c.m11 << " " << c.m12;
        }
        // The whole run: the angle written before the font.
        Rdr_DrawText(pdev, Str(u"AB", 1252), f, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D);
        const zt::XlStream s = Ops();
        const zt::XlOperator* angle = nullptr;
        for (const auto& op : s.ops)
            if (op.code == 0x64) angle = &op;
        if (c.angle == 0 && !angle) continue;  // 0 is the state after a reset: nothing to write
        ASSERT_NE(angle, nullptr) << c.angle;
        EXPECT_EQ(angle->Int(0xA1), c.angle);
    }
}

TEST_F(TextOut, SpacingFromPositionsOrFromAdvances) {
    FONTOBJ* f = Realize(5, 0.05f);
    // Positions: differences of the glyph positions, the last glyph 0.
    SHORT* sp = Rdr_TextSpacing(pdev, f, Str(u"ABC", 1252, 0, 37), Str(u"ABC", 1252, 0, 37)->pgp, 0, TRUE);
    ASSERT_NE(sp, nullptr);
    // The array holds the x steps of the run and then its y steps: for three glyphs 0 to 2 are x
    // and 3 is the first y. The caller frees it with GlobalFree.
    EXPECT_EQ(sp[0], 37);
    EXPECT_EQ(sp[1], 37);
    EXPECT_EQ(sp[2], 0);
    EXPECT_EQ(sp[3], 0);
    GlobalFree(sp);
    // All three accelerators: the advances split by the angle (90 degrees: all along -y).
    const FLONG all = SO_ZERO_BEARINGS | SO_CHAR_INC_EQUAL_BM_BASE | SO_MAXEXT_EQUAL_BM_SIDE;
    STROBJ* s = Str(u"AB", 1252, all, 999);
    GLYPHDATA gd{};
    ASSERT_EQ(DrvQueryFontData(dh(), f, QFD_GLYPHANDBITMAP, 'A', &gd, nullptr, 0), 0);
    sp = Rdr_TextSpacing(pdev, f, s, s->pgp, 90, TRUE);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp[0], 0);
    // For two glyphs index 2 is the first y step. The sine is held as 999 thousandths, so an
    // advance of 36 gives 999 * 36 / 1000 = 35 in whole numbers, with a minus sign.
    EXPECT_EQ(sp[2], -(999 * (gd.fxD / 16) / 1000));
    GlobalFree(sp);
    sp = Rdr_TextSpacing(pdev, f, s, s->pgp, 0, TRUE);
    EXPECT_EQ(sp[0], gd.fxD / 16);  // cos 0 is kept as 1,000, sin 90 as 999
    GlobalFree(sp);
}

TEST_F(TextOut, DeviceFontCodesAndSubstitution) {
    // A Japanese device font: ASCII and half-width katakana go as bytes, one kanji makes the run 16-bit.
    FONTOBJ* gothic = Realize(121, 0.05f);
    struct Case {
        std::u16string text;
        bool wide;
    } runs[] = {{u"AB\uFF71", false}, {u"A\u4E00", true}};
    // One character outside the single-byte range changes the form of the whole run, so the "A"
    // before the kanji is sent as 16 bits too.
    for (const Case& c : runs) {
        Rdr_DrawText(pdev, Str(c.text, 932), gothic, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D);
        const zt::XlStream s = Ops();
        const zt::XlOperator* text = s.First(0xA8);
        ASSERT_NE(text, nullptr);
        const zt::XlAttr* data = text->Find(0xAB);  // TextData
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->value.tag == 0xC9, c.wide) << "uint16 array for a wide run";
        if (c.wide) {
            EXPECT_EQ(data->value.ints[1], 0x88EA) << "U+4E00 is 0x88EA in code page 932";
        }
    }
    // Substitution of a TrueType face by the row whose key is the byte sum of its family.
    LOGFONTW lf{};
    std::memcpy(lf.lfFaceName, u"DejaVu Sans", 22);
    (void)lf;
    // Adds the bytes as unsigned values. "Abc" gives 65 + 98 + 99 = 262 and "Acb" gives the same,
    // so the key alone cannot tell the two apart and the stored name has to decide.
    auto sum = [](const char* s) {
        LONG k = 0;
        for (; *s; ++s) k += static_cast<BYTE>(*s);
        return k;
    };
    dm().nTTFont = 0;
    dm().SubFontEntryNum = 1;
    dm().SubTTFontNameNumber[0] = sum("Abc");
    // Row value n stands for four entries, starting at face 4n - 3: 2 gives face 5, and its bold
    // is face 6.
    dm().bySubPrnFontIndex[0] = 2;  // CG Times
    std::memset(dm().SubTTFontName[0], 0, sizeof dm().SubTTFontName[0]);
    std::strcpy(dm().SubTTFontName[0], "Abc");
    // A TrueType realization whose family is "Abc" (the metrics of the CG Times resource, renamed).
    const IFIMETRICS* m = Rdr_DevFont(pdev, 4)->pIfi;
    // Puts the family name behind a copy of the metrics and points the offset there, so its length
    // does not depend on the name it replaces. The 64 added zero bytes hold up to 31 characters
    // and the terminator.
    auto trueTypeNamed = [&](const char16_t* family, bool bold) {
        std::vector<BYTE> ifi(m->cjThis + 64, 0);
        std::memcpy(ifi.data(), m, m->cjThis);
        auto* r = reinterpret_cast<IFIMETRICS*>(ifi.data());
        r->dpwszFamilyName = static_cast<PTRDIFF>(m->cjThis);
        std::memcpy(ifi.data() + m->cjThis, family, std::char_traits<char16_t>::length(family) * 2);
        // The size grows with the block, so that a copy made by cjThis takes the new name along.
        r->cjThis = static_cast<ULONG>(ifi.size());
        r->fsSelection = bold ? FM_SEL_BOLD : FM_SEL_REGULAR;
        const XFORML xf{0.05f, 0, 0, 0.05f, 0, 0};
        FONTOBJ* f = PlatCreateFontObject(nullptr, r, 0, 77, &xf);
        // Set after creation, so that Rdr_DrawText treats metrics taken from a device font as
        // those of a TrueType face.
        f->flFontType = FO_TYPE_TRUETYPE;
        fonts_.push_back(f);
        return f;
    };
    // The rows change one thing at a time: the weight, the order of the letters in the family, and
    // for the same text the code page.
    struct Sub {
        const char16_t* family;
        bool bold;
        std::u16string text;
        DWORD codePage;
        const char* font;  // the SetFont name wanted, empty: a soft font
    } subs[] = {
        {u"Abc", false, u"Hi", 1252, "CG Times        "},
        {u"Abc", true, u"Hi", 1252, "CG Times      Bd"},  // bold: entry 4n - 3 + 1
        {u"Acb", false, u"Hi", 1252, ""},                 // same byte sum, another face: not replaced
        {u"Abc", false, u"H\u0101", 0, ""},               // a character above 0xFF outside code page 1252
        {u"Abc", false, u"H\u0101", 1252, "CG Times        "},
    };
    for (const Sub& c : subs) {
        SCOPED_TRACE(std::string(c.font));
        FONTOBJ* f = trueTypeNamed(c.family, c.bold);
        Rdr_DrawText(pdev, Str(c.text, c.codePage), f, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D);
        const zt::XlStream s = Ops();
        // 0x6F is SetFont. Its name tells the two outcomes apart: a printer font by its padded
        // name, a soft font by the leading "BP".
        const zt::XlOperator* set = s.First(0x6F);
        ASSERT_NE(set, nullptr);
        if (*c.font) {
            EXPECT_EQ(set->Text(XL_ATTR_FONT_NAME), c.font);
        } else {
            EXPECT_EQ(set->Text(XL_ATTR_FONT_NAME).substr(0, 2), "BP");
        }
        // Forgets the current font, so that the next case has to write a SetFont of its own for
        // the test to find.
        pdev->dwCurFontId = 0;
    }
}

TEST_F(TextOut, DiscardedOutputAndUnknownFonts) {
    FONTOBJ* f = Realize(5, 0.05f);
    // A raster font (neither TrueType, PostScript nor device): nothing.
    f->flFontType = FO_TYPE_RASTER;
    // An unsupported font type still returns TRUE: the text is dropped without reporting an error
    // to the caller.
    EXPECT_TRUE(Rdr_DrawText(pdev, Str(u"A", 1252), f, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D));
    EXPECT_EQ(Ops().Count(0xA8), 0u);
    // A single glyph carries no spacing.
    f->flFontType = FO_TYPE_DEVICE;
    Rdr_DrawText(pdev, Str(u"A", 1252), f, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D);
    const zt::XlStream s = Ops();
    const zt::XlOperator* text = s.First(0xA8);
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->Has(0xAF));  // XSpacingData
}
