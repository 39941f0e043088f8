// The font engine through the display DC: the mapper (families, substitutes from the registry and the
// built-in table, weight and slant, fallbacks), the metrics GDI reports at a size where pixels equal
// font units, outlines and bitmaps of GetGlyphOutlineW against the font's own glyphs, the mapping mode of
// the DC, SaveDC / RestoreDC, and faces of a TrueType collection.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_root.h"
#include "win/gdi.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

// Tests refer to entries by index: 0 is Sans, 3 is Serif and 4 is Mono, so new fonts belong at the
// end. Serif has no bold file here, which is what makes the mapper test simulate one.
const char* const kFonts[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf",
};

// Widens char by char, so it suits ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Font files store numbers with the high byte first, whatever the host's own order.
uint32_t BE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
// Writes the high byte first, with shifts of 24, 16, 8 and 0. The four bytes must already exist,
// since the vector is not grown.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int k = 0; k < 4; ++k) v[at + k] = static_cast<uint8_t>(x >> (24 - 8 * k));
}

// A collection of single-face files: the header, then each face's directory and tables, offsets moved.
std::vector<uint8_t> MakeCollection(const std::vector<std::vector<uint8_t>>& fonts) {
    // 12 bytes of header and one 4-byte offset per face, filled in once the place of the face is
    // known. Two fonts take 20 bytes.
    std::vector<uint8_t> out(12 + 4 * fonts.size(), 0);
    std::memcpy(out.data(), "ttcf", 4);
    Put32(out, 4, 0x00010000);
    Put32(out, 8, static_cast<uint32_t>(fonts.size()));
    for (size_t f = 0; f < fonts.size(); ++f) {
        const std::vector<uint8_t>& font = fonts[f];
        while (out.size() % 4) out.push_back(0);
        // Taken after the padding, so the directory starts on a multiple of 4.
        const size_t dirAt = out.size();
        Put32(out, 12 + 4 * f, static_cast<uint32_t>(dirAt));
        // The number of tables sits at byte 4 of a single font file.
        const uint16_t count = BE16(font.data() + 4);
        // Copies the 12-byte font header and its 16-byte table records as they are; the loop below
        // then corrects the offsets in the copy.
        out.insert(out.end(), font.begin(), font.begin() + 12 + 16 * count);
        for (uint16_t i = 0; i < count; ++i) {
            const uint8_t* e = font.data() + 12 + 16 * i;
            // In a table record the offset is at byte 8 and the length at byte 12. This offset
            // counts from the start of the single file.
            const uint32_t at = BE32(e + 8), length = BE32(e + 12);
            while (out.size() % 4) out.push_back(0);
            // Offsets in a collection count from the start of the whole collection, so the record
            // gets the present end of out, where the table is about to go. The length stays as it
            // was.
            Put32(out, dirAt + 12 + 16 * i + 8, static_cast<uint32_t>(out.size()));
            out.insert(out.end(), font.begin() + at, font.begin() + at + length);
        }
    }
    return out;
}

// Holds a display DC and makes sure that test fonts are neither leaked nor deleted while selected.
// Tests change fonts through Select; one that calls SelectObject itself has to put things back on
// its own.
class FontEngine : public zt::MachineTest {
protected:
    // Installs the fonts before it asks for the DC. If one is missing the test is skipped and dc_
    // stays null, which TearDown allows for.
    void SetUp() override {
        for (const char* f : kFonts) {
            if (!fs::exists(f)) GTEST_SKIP() << f << " is not installed";
            ASSERT_TRUE(PlatInstallFont(Wide(f).c_str()));
        }
        dc_ = GetDC(nullptr);
        ASSERT_NE(dc_, nullptr);
    }
    // Puts the DC's first font back, which also deletes the last test font, before the DC is
    // released.
    void TearDown() override {
        if (dc_) {
            Select(nullptr);
            EXPECT_EQ(ReleaseDC(nullptr, dc_), 1);
        }
    }
    // Selects a new font (deleting the one selected before); null selects nothing new.
    void Select(const LOGFONTW* lf) {
        // The new font is made and selected before the old one is deleted, because a font still
        // selected in a DC cannot be deleted.
        HFONT font = lf ? CreateFontIndirectW(lf) : nullptr;
        if (lf) {
            ASSERT_NE(font, nullptr);
        }
        if (font) {
            // On the first call the displaced object is the DC's own font, kept in first_ and not
            // deleted; on later calls it is the previous test font, which is.
            HGDIOBJ old = SelectObject(dc_, font);
            if (!first_)
                first_ = old;
            else
                DeleteObject(old);
        } else if (first_) {
            // SelectObject returns the test font it displaces, so putting the first font back and
            // deleting the last one is a single step.
            DeleteObject(SelectObject(dc_, first_));
            first_ = nullptr;
        }
    }
    // A negative height asks for the em size rather than the cell height. At most 31 units of the
    // name are copied, and the zeroed structure supplies the terminator.
    LOGFONTW Logical(const std::u16string& face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0) {
        LOGFONTW lf{};
        lf.lfHeight = height;
        lf.lfWeight = weight;
        lf.lfItalic = italic;
        std::memcpy(lf.lfFaceName, face.c_str(), std::min<size_t>(face.size(), 31) * 2);
        return lf;
    }
    // The family that the mapper settled on, which may differ from the name asked for.
    std::u16string Face() {
        WCHAR name[LF_FACESIZE] = {};
        EXPECT_GT(GetTextFaceW(dc_, LF_FACESIZE, name), 0);
        return name;
    }
    HDC dc_ = nullptr;
    // The font the DC came with; null as long as no test font is selected.
    HGDIOBJ first_ = nullptr;
};

// A FIXED holds its fraction first and then its whole part, so {0, 1} is 1.0, and this matrix
// leaves outlines unchanged.
const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// Checks both the family chosen and the weight and slant reported, since a right family with the
// wrong style would look fine by name alone.
TEST_F(FontEngine, MapperPicksFaceWeightAndSlant) {
    // The first five fields are what is asked for, the last three what the DC must report. Pitch,
    // family and charset decide only when the name leads nowhere: an unknown face with FF_MODERN
    // gives Liberation Mono, an empty name with the Japanese charset IPAGothic.
    struct Case {
        const char16_t* face;
        LONG weight;
        BYTE italic;
        BYTE pitchAndFamily;
        BYTE charset;
        const char16_t* family;
        LONG tmWeight;
        BYTE tmItalic;
    } cases[] = {
        {u"Arial", FW_NORMAL, 0, 0, 0, u"Liberation Sans", 400, 0},
        {u"arial", FW_BOLD, 0, 0, 0, u"Liberation Sans", 700, 0},
        {u"Arial", FW_NORMAL, 1, 0, 0, u"Liberation Sans", 400, 255},
        {u"Times New Roman", FW_NORMAL, 0, 0, 0, u"Liberation Serif", 400, 0},
        {u"Times New Roman", FW_BOLD, 0, 0, 0, u"Liberation Serif", 700, 0},  // simulated bold
        {u"Courier New", FW_NORMAL, 0, 0, 0, u"Liberation Mono", 400, 0},
        {u"MS Gothic", FW_NORMAL, 0, 0, SHIFTJIS_CHARSET, u"IPAGothic", 400, 0},
        {u"@MS Gothic", FW_NORMAL, 0, 0, SHIFTJIS_CHARSET, u"IPAGothic", 400, 0},
        {u"MS Mincho", FW_NORMAL, 0, 0, SHIFTJIS_CHARSET, u"IPAMincho", 400, 0},
        {u"Liberation Sans Bold", FW_NORMAL, 0, 0, 0, u"Liberation Sans", 700, 0},  // a full name
        // A family written without its blank, as programs that export pages name faces.
        {u"LiberationSerif", FW_NORMAL, 0, 0, 0, u"Liberation Serif", 400, 0},
        {u"liberationsans", FW_BOLD, 0, FF_ROMAN, 0, u"Liberation Sans", 700, 0},
        {u"No Such Face", FW_NORMAL, 0, FF_ROMAN | VARIABLE_PITCH, 0, u"Liberation Serif", 400, 0},
        {u"No Such Face", FW_NORMAL, 0, FF_MODERN | FIXED_PITCH, 0, u"Liberation Mono", 400, 0},
        {u"", FW_NORMAL, 0, 0, SHIFTJIS_CHARSET, u"IPAGothic", 400, 0},
        {u"", FW_NORMAL, 0, 0, 0, u"Liberation Sans", 400, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face, c.face + std::char_traits<char16_t>::length(c.face)).c_str());
        LOGFONTW lf = Logical(c.face, -20, c.weight, c.italic);
        lf.lfPitchAndFamily = c.pitchAndFamily;
        lf.lfCharSet = c.charset;
        Select(&lf);
        EXPECT_EQ(Face(), c.family);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
        // The weight is that of the face in use, not the one requested: "Liberation Sans Bold"
        // asked for with FW_NORMAL still reports 700.
        EXPECT_EQ(tm.tmWeight, c.tmWeight);
        EXPECT_EQ(tm.tmItalic, c.tmItalic);
    }
}

// The mapper test shows that Arial gives Liberation Sans without these entries. Getting the serif
// face here proves that the registry is asked before the built-in table.
TEST_F(FontEngine, RegistrySubstitutesComeFirst) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Kept as arrays so that sizeof gives the size in bytes with the terminator, as a REG_SZ value
    // needs.
    const char16_t serif[] = u"Liberation Serif";
    const char16_t mono[] = u"Liberation Mono,0";
    ASSERT_EQ(RegSetValueExW(key, u"Arial", 0, REG_SZ, reinterpret_cast<const BYTE*>(serif), sizeof serif),
              ERROR_SUCCESS);
    // The name and the data both carry a charset after a comma, yet the plain name "Fancy Face"
    // must find the entry and the ",0" must not become part of the face name.
    ASSERT_EQ(RegSetValueExW(key, u"Fancy Face,0", 0, REG_SZ, reinterpret_cast<const BYTE*>(mono), sizeof mono),
              ERROR_SUCCESS);
    RegCloseKey(key);
    LOGFONTW lf = Logical(u"Arial", -20);
    Select(&lf);
    EXPECT_EQ(Face(), u"Liberation Serif");
    lf = Logical(u"Fancy Face", -20);
    Select(&lf);
    EXPECT_EQ(Face(), u"Liberation Mono");
    // The file of a substituted face is the substitute's.
    EXPECT_EQ(GetFontData(dc_, 0, 0, nullptr, 0), ReadFile(kFonts[4]).size());
}

// At an em of 2048 pixels Liberation Sans measures in its own font units.
TEST_F(FontEngine, MetricsInFontUnits) {
    // The font has 2048 units per em, so a height of -2048 makes one pixel equal one unit, and
    // values can be compared with no rounding.
    LOGFONTW lf = Logical(u"Liberation Sans", -2048);
    Select(&lf);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
    EXPECT_EQ(tm.tmAscent, 1854);  // usWinAscent
    EXPECT_EQ(tm.tmDescent, 434);  // usWinDescent
    // 1854 + 434 = 2288, ascent plus descent.
    EXPECT_EQ(tm.tmHeight, 2288);
    // The part of the cell beyond the em: 2288 - 2048 = 240.
    EXPECT_EQ(tm.tmInternalLeading, 240);
    EXPECT_EQ(tm.tmExternalLeading, 67);
    EXPECT_EQ(tm.tmAveCharWidth, 1187);
    EXPECT_EQ(tm.tmMaxCharWidth, 2740);
    EXPECT_EQ(tm.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH),
              TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH);  // the bit set means variable pitch

    int widths[3] = {};
    ASSERT_TRUE(GetCharWidth32W(dc_, u'A', u'C', widths));
    EXPECT_EQ(widths[0], 1366);
    ABC abc[1] = {};
    ASSERT_TRUE(GetCharABCWidthsW(dc_, u'l', u'l', abc));
    EXPECT_EQ(abc[0].abcA, 138);
    EXPECT_EQ(abc[0].abcB, 180u);
    // The three parts add up to the advance of 455: 138 before the stem, 180 of stem and 137 after
    // it.
    EXPECT_EQ(abc[0].abcC, 455 - 138 - 180);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"AHl O", 5, &size));
    // The plain sum of the advances of A, H, l, blank and O, 5462 in all.
    EXPECT_EQ(size.cx, 1366 + 1479 + 455 + 569 + 1593);
    EXPECT_EQ(size.cy, 2288);

    WORD glyphs[3] = {};
    // The font has no glyph for U+4E00. With the flag its place is marked 0xFFFF; without it, as
    // in the second call, it becomes glyph 0.
    EXPECT_EQ(GetGlyphIndicesW(dc_, u"A\x4E00l", 3, glyphs, GGI_MARK_NONEXISTING_GLYPHS), 3u);
    EXPECT_NE(glyphs[0], 0);
    EXPECT_EQ(glyphs[1], 0xFFFF);
    EXPECT_EQ(GetGlyphIndicesW(dc_, u"\x4E00", 1, glyphs, 0), 1u);
    EXPECT_EQ(glyphs[0], 0);
}

// GGO_NATIVE of 'l', a rectangle of four on-curve points: one polygon of straight lines.
TEST_F(FontEngine, NativeOutlineIsTheGlyph) {
    LOGFONTW lf = Logical(u"Liberation Sans", -2048);
    Select(&lf);
    GLYPHMETRICS gm{};
    // The first call passes no buffer and learns the size, the second fills a buffer of just that
    // size.
    const DWORD size = GetGlyphOutlineW(dc_, u'l', GGO_NATIVE, &gm, 0, nullptr, &kIdentity);
    ASSERT_NE(size, GDI_ERROR);
    ASSERT_GT(size, sizeof(TTPOLYGONHEADER));
    std::vector<uint8_t> buf(size);
    ASSERT_EQ(GetGlyphOutlineW(dc_, u'l', GGO_NATIVE, &gm, size, buf.data(), &kIdentity), size);
    // The stem runs from x 138 to 318, so it is 180 wide. The origin is the upper left corner of
    // the box, with y counted upwards from the baseline.
    EXPECT_EQ(gm.gmBlackBoxX, 180u);
    EXPECT_EQ(gm.gmBlackBoxY, 1484u);
    EXPECT_EQ(gm.gmptGlyphOrigin.x, 138);
    EXPECT_EQ(gm.gmptGlyphOrigin.y, 1484);
    EXPECT_EQ(gm.gmCellIncX, 455);
    EXPECT_EQ(gm.gmCellIncY, 0);
    TTPOLYGONHEADER h;
    std::memcpy(&h, buf.data(), sizeof h);
    // The header's byte count covers the entire buffer, so there is no second polygon.
    EXPECT_EQ(h.cb, size);
    EXPECT_EQ(h.dwType, static_cast<DWORD>(TT_POLYGON_TYPE));
    std::vector<std::pair<int, int>> points{{h.pfxStart.x.value, h.pfxStart.y.value}};
    // After the header come curve records: a 2-byte type, a 2-byte count and that many 8-byte
    // points. They are copied out with memcpy because the buffer is only bytes.
    for (size_t at = sizeof h; at < size;) {
        WORD type, count;
        std::memcpy(&type, buf.data() + at, 2);
        std::memcpy(&count, buf.data() + at + 2, 2);
        EXPECT_EQ(type, TT_PRIM_LINE);
        for (WORD i = 0; i < count; ++i) {
            POINTFX p;
            std::memcpy(&p, buf.data() + at + 4 + 8 * i, sizeof p);
            EXPECT_EQ(p.x.fract, 0);
            points.push_back({p.x.value, p.y.value});
        }
        at += 4 + 8u * count;
    }
    // The start point comes from the header, the rest from the line records. The last point
    // repeats the first, so the outline is closed explicitly.
    const std::vector<std::pair<int, int>> want{{138, 0}, {138, 1484}, {318, 1484}, {318, 0}, {138, 0}};
    EXPECT_EQ(points, want);

    // 'O' has two contours drawn with quadratic splines.
    const DWORD o = GetGlyphOutlineW(dc_, u'O', GGO_NATIVE, &gm, 0, nullptr, &kIdentity);
    ASSERT_NE(o, GDI_ERROR);
    buf.assign(o, 0);
    ASSERT_EQ(GetGlyphOutlineW(dc_, u'O', GGO_NATIVE, &gm, o, buf.data(), &kIdentity), o);
    int polygons = 0, splines = 0;
    // The outer loop steps from polygon to polygon by the header's byte count, the inner one
    // through the curve records of one polygon.
    for (size_t at = 0; at < o;) {
        std::memcpy(&h, buf.data() + at, sizeof h);
        // Also keeps the walk going forward: a count of 0 would leave the loop on the same header
        // for good.
        ASSERT_GT(h.cb, sizeof h);
        ++polygons;
        for (size_t c = at + sizeof h; c < at + h.cb;) {
            WORD type, count;
            std::memcpy(&type, buf.data() + c, 2);
            std::memcpy(&count, buf.data() + c + 2, 2);
            splines += type == TT_PRIM_QSPLINE;
            c += 4 + 8u * count;
        }
        at += h.cb;
    }
    EXPECT_EQ(polygons, 2);
    EXPECT_GT(splines, 0);
    // A blank has no outline and one pixel of black box; a short buffer and missing arguments fail.
    EXPECT_EQ(GetGlyphOutlineW(dc_, u' ', GGO_NATIVE, &gm, 0, nullptr, &kIdentity), 0u);
    EXPECT_EQ(gm.gmBlackBoxX, 1u);
    EXPECT_EQ(gm.gmCellIncX, 569);
    uint8_t small[8];
    // 8 bytes cannot hold even the polygon header, so nothing usable could be returned.
    EXPECT_EQ(GetGlyphOutlineW(dc_, u'l', GGO_NATIVE, &gm, sizeof small, small, &kIdentity), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(dc_, u'l', GGO_NATIVE, nullptr, 0, nullptr, &kIdentity), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(dc_, u'l', 77, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(nullptr, u'l', GGO_NATIVE, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
}

// Checks the layout and the range of values of the four bitmap formats, then how a turned font
// changes the metrics.
TEST_F(FontEngine, BitmapsAndRotation) {
    LOGFONTW lf = Logical(u"Liberation Sans", -100);
    Select(&lf);
    GLYPHMETRICS gm{};
    struct Case {
        UINT format;
        // The value of a fully covered pixel. GGO_BITMAP has -1 and skips that check, because its
        // bytes hold eight pixels each and not a level.
        int maxLevel;
    } cases[] = {{GGO_BITMAP, -1}, {GGO_GRAY2_BITMAP, 4}, {GGO_GRAY4_BITMAP, 16}, {GGO_GRAY8_BITMAP, 64}};
    for (const Case& c : cases) {
        const DWORD size = GetGlyphOutlineW(dc_, u'H', c.format, &gm, 0, nullptr, &kIdentity);
        ASSERT_NE(size, GDI_ERROR);
        // Rows are padded to 4 bytes. For a box 70 wide, one bit per pixel gives (101 / 32) * 4 =
        // 12 bytes, and one byte per pixel gives 73 & ~3 = 72.
        const UINT pitch = c.format == GGO_BITMAP ? ((gm.gmBlackBoxX + 31) / 32) * 4 : (gm.gmBlackBoxX + 3) & ~3u;
        EXPECT_EQ(size, pitch * gm.gmBlackBoxY);
        std::vector<uint8_t> bits(size);
        ASSERT_EQ(GetGlyphOutlineW(dc_, u'H', c.format, &gm, size, bits.data(), &kIdentity), size);
        int top = 0;
        bool any = false;
        for (uint8_t b : bits) {
            top = std::max<int>(top, b);
            any |= b != 0;
        }
        EXPECT_TRUE(any);
        if (c.maxLevel > 0) {
            EXPECT_EQ(top, c.maxLevel) << "a full pixel has the top level";
        }
    }
    // A quarter turn: the advance runs up the page, the black box turns with it.
    GLYPHMETRICS upright{};
    ASSERT_NE(GetGlyphOutlineW(dc_, u'l', GGO_METRICS, &upright, 0, nullptr, &kIdentity), GDI_ERROR);
    // Angles are in tenths of a degree, so 900 is a quarter turn.
    lf.lfEscapement = lf.lfOrientation = 900;
    Select(&lf);
    ASSERT_NE(GetGlyphOutlineW(dc_, u'l', GGO_METRICS, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
    // The advance of the upright glyph moves from x to y, and the width and height of the box
    // change places.
    EXPECT_EQ(gm.gmCellIncX, 0);
    EXPECT_EQ(gm.gmCellIncY, upright.gmCellIncX);
    EXPECT_EQ(gm.gmBlackBoxX, upright.gmBlackBoxY);
    EXPECT_EQ(gm.gmBlackBoxY, upright.gmBlackBoxX);
}

TEST_F(FontEngine, MappingModeScalesAndSaveDcRestores) {
    // The height stays 254 logical units throughout; only the mapping changes how many pixels that
    // makes.
    LOGFONTW lf = Logical(u"Liberation Sans", -254);  // 2.54 cm: an inch
    Select(&lf);
    int atText = 0;
    ASSERT_TRUE(GetCharWidth32W(dc_, u'H', u'H', &atText));
    const int saved = SaveDC(dc_);
    // SaveDC returns the level it saved, 1 for the first, and RestoreDC takes that number.
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(SetMapMode(dc_, MM_ANISOTROPIC), MM_TEXT);
    // The extents count only in a mode that lets them be set, so the mode comes first. 254 units
    // then cover 600 pixels.
    ASSERT_TRUE(SetWindowExtEx(dc_, 254, 254, nullptr));
    ASSERT_TRUE(SetViewportExtEx(dc_, 600, 600, nullptr));  // tenths of a millimetre at 600 dpi
    GLYPHMETRICS gm{};
    ASSERT_NE(GetGlyphOutlineW(dc_, u'H', GGO_METRICS, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
    // An em of 600 pixels: H advances 1479 / 2048 of it; widths come back in logical units.
    EXPECT_EQ(gm.gmCellIncX, 433);
    int logical = 0;
    ASSERT_TRUE(GetCharWidth32W(dc_, u'H', u'H', &logical));
    // 433 * 254 / 600 = 183.3, so 183 logical units.
    EXPECT_EQ(logical, 183);  // 433 pixels as tenths of a millimetre at 600 dpi
    SIZE ext{};
    ASSERT_TRUE(GetViewportExtEx(dc_, &ext));
    EXPECT_EQ(ext.cx, 600);
    // A zero extent is refused, as it would leave nothing to divide by when scaling.
    EXPECT_FALSE(SetWindowExtEx(dc_, 0, 254, nullptr));

    // A font selected after SaveDC goes back with the state; the saved font stays held.
    LOGFONTW other = Logical(u"Liberation Mono", -254);
    HFONT mono = CreateFontIndirectW(&other);
    // Selected directly rather than through Select, which would try to delete the Sans font that
    // the saved state still needs.
    HGDIOBJ kept = SelectObject(dc_, mono);
    EXPECT_EQ(Face(), u"Liberation Mono");
    EXPECT_FALSE(DeleteObject(kept)) << "a font kept by SaveDC is still in use";
    // Only level 1 was saved. The refused call must leave that level in place for the restore that
    // follows.
    EXPECT_FALSE(RestoreDC(dc_, 2));
    // -1 stands for the state saved last, and it brings back the font, the mapping mode and with
    // them the widths.
    ASSERT_TRUE(RestoreDC(dc_, -1));
    EXPECT_EQ(Face(), u"Liberation Sans");
    EXPECT_EQ(GetMapMode(dc_), MM_TEXT);
    int again = 0;
    ASSERT_TRUE(GetCharWidth32W(dc_, u'H', u'H', &again));
    EXPECT_EQ(again, atText);
    // Possible only now that the restore has taken the font out of the DC; the fixture does not
    // know of it and would not delete it.
    EXPECT_TRUE(DeleteObject(mono));
    EXPECT_FALSE(RestoreDC(dc_, -1)) << "nothing left to restore";
}

// Builds a two-face collection from known single files, so that what the engine reads for each
// face can be compared with its source.
TEST_F(FontEngine, CollectionFacesAreReadAlone) {
    const std::vector<uint8_t> sans = ReadFile(kFonts[0]), serif = ReadFile(kFonts[3]);
    const std::vector<uint8_t> ttc = MakeCollection({sans, serif});
    const std::string path = zt::ScratchDir("ttc") + "/pair.ttc";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(ttc.data()), static_cast<std::streamsize>(ttc.size()));
    }
    // Only the collection: the single files go.
    for (const char* f : {"LiberationSans-Regular.ttf", "LiberationSerif-Regular.ttf"})
        fs::remove(fs::path(root_.path()) / "drive_c" / "Windows" / "Fonts" / f);
    // With the single files removed, Sans Regular and Serif Regular can come only from the
    // collection.
    ASSERT_TRUE(PlatInstallFont(Wide(path).c_str()));
    // Serif, the second face, is asked for first, so an engine that just opened the first face
    // would fail at once.
    for (const auto& [face, file] : {std::pair{u"Liberation Serif", &serif}, std::pair{u"Liberation Sans", &sans}}) {
        LOGFONTW lf = Logical(face, -2048);
        Select(&lf);
        EXPECT_EQ(Face(), face);
        // The face's own tables, and the whole collection as the file.
        const DWORD head = 0x64616568;  // "head"
        std::vector<uint8_t> mine(54);
        ASSERT_EQ(GetFontData(dc_, head, 0, mine.data(), 54), 54u);
        uint32_t at = 0;
        // Searches the table directory of the single file for "head" and takes its offset, to have
        // the expected bytes at hand.
        for (uint16_t i = 0; i < BE16(file->data() + 4); ++i)
            if (std::memcmp(file->data() + 12 + 16 * i, "head", 4) == 0) at = BE32(file->data() + 12 + 16 * i + 8);
        // Skips the first 12 of the 54 bytes, whose last 4 are the checksum adjustment, and
        // compares the next 40.
        EXPECT_EQ(std::memcmp(mine.data() + 12, file->data() + at + 12, 40), 0);  // past the checksum adjustment
        // Asking for table 0 gives the size of the whole collection, while a named table comes
        // from the selected face only.
        EXPECT_EQ(GetFontData(dc_, 0, 0, nullptr, 0), ttc.size());
        int w = 0;
        ASSERT_TRUE(GetCharWidth32W(dc_, u'l', u'l', &w));
        // The two faces differ in the width of "l", 455 units against 569, so this shows that the
        // metrics follow the face as well.
        EXPECT_EQ(w, face == std::u16string(u"Liberation Sans") ? 455 : 569);
    }
}

}  // namespace
