// The two records of a device-font member, measured with FreeType from its font file and scaled to an
// em of 1,000 units: the font information record (type 258) and the metrics record (type 259).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "devfont_records.h"
#include "fontgen.h"
#include "win/codepage.h"
#include "win/engine.h"

namespace fontgen {
namespace {

constexpr int kEm = 1000;
// 224 codes, which sets the length of the width tables in both records.
constexpr uint8_t kFirst = 0x20, kLast = 0xFF;
constexpr char kDevice[] = "PCL XL";

// Font files by name under the font folders, found once.
const std::string* FindFont(const std::vector<std::string>& dirs, const std::string& name) {
    // The map is filled by the first call and not changed afterwards, so the returned pointers
    // stay valid. Later calls do not look at dirs; each call has to pass the same folders.
    static std::map<std::string, std::string> files;
    static bool scanned = false;
    if (!scanned) {
        scanned = true;
        for (const std::string& d : dirs) {
            std::error_code ec;
            for (auto it = std::filesystem::recursive_directory_iterator(d, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                // emplace keeps an entry that is already there, so of two files with the same name
                // the one found first wins, and earlier folders go before later ones.
                if (it->is_regular_file(ec)) files.emplace(it->path().filename().string(), it->path().string());
            }
        }
    }
    auto it = files.find(name);
    return it == files.end() ? nullptr : &it->second;
}

FT_Library Library() {
    // Runs once, at the first call. A failed start is remembered as null, which BuildMember
    // reports for each member.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return lib;
}

// Owns one FreeType face and closes it on every way out of BuildMember. A copy would close the
// same face twice.
struct Face {
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

// Turns a font's design units into units of a 1,000-unit em, rounded to the nearest. With 2,048
// units per em, 1,229 becomes 1,229,000 / 2,048 = 600.1, stored as 600.
class Scale {
public:
    // An em size of zero or less would break the division; such a font is taken as measured in
    // 1,000 units already.
    explicit Scale(int unitsPerEm) : em_(unitsPerEm > 0 ? unitsPerEm : kEm) {}
    int16_t operator()(long v) const {
        double s = std::round(static_cast<double>(v) * kEm / em_);
        // Held to the 16-bit range, so that an extreme table value ends at the limit instead of
        // wrapping to the other sign.
        return static_cast<int16_t>(s < -32768 ? -32768 : s > 32767 ? 32767 : s);
    }

private:
    int em_;
};

// Glyph names of the Symbol encoding (codes 0x20 to 0xFE), for symbol fonts whose own encoding
// table is empty; "" where the encoding has no character.
const char* const kSymbolEncoding[0xFF - 0x20] = {
    "space",
    "exclam",
    "universal",
    "numbersign",
    "existential",
    "percent",
    "ampersand",
    "suchthat",
    "parenleft",
    "parenright",
    "asteriskmath",
    "plus",
    "comma",
    "minus",
    "period",
    "slash",
    "zero",
    "one",
    "two",
    "three",
    "four",
    "five",
    "six",
    "seven",
    "eight",
    "nine",
    "colon",
    "semicolon",
    "less",
    "equal",
    "greater",
    "question",
    "congruent",
    "Alpha",
    "Beta",
    "Chi",
    "Delta",
    "Epsilon",
    "Phi",
    "Gamma",
    "Eta",
    "Iota",
    "theta1",
    "Kappa",
    "Lambda",
    "Mu",
    "Nu",
    "Omicron",
    "Pi",
    "Theta",
    "Rho",
    "Sigma",
    "Tau",
    "Upsilon",
    "sigma1",
    "Omega",
    "Xi",
    "Psi",
    "Zeta",
    "bracketleft",
    "therefore",
    "bracketright",
    "perpendicular",
    "underscore",
    "radicalex",
    "alpha",
    "beta",
    "chi",
    "delta",
    "epsilon",
    "phi",
    "gamma",
    "eta",
    "iota",
    "phi1",
    "kappa",
    "lambda",
    "mu",
    "nu",
    "omicron",
    "pi",
    "theta",
    "rho",
    "sigma",
    "tau",
    "upsilon",
    "omega1",
    "omega",
    "xi",
    "psi",
    "zeta",
    "braceleft",
    "bar",
    "braceright",
    "similar",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",  // 0x80-0x8F
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",  // 0x90-0x9F
    "Euro",
    "Upsilon1",
    "minute",
    "lessequal",
    "fraction",
    "infinity",
    "florin",
    "club",
    "diamond",
    "heart",
    "spade",
    "arrowboth",
    "arrowleft",
    "arrowup",
    "arrowright",
    "arrowdown",
    "degree",
    "plusminus",
    "second",
    "greaterequal",
    "multiply",
    "proportional",
    "partialdiff",
    "bullet",
    "divide",
    "notequal",
    "equivalence",
    "approxequal",
    "ellipsis",
    "arrowvertex",
    "arrowhorizex",
    "carriagereturn",
    "aleph",
    "Ifraktur",
    "Rfraktur",
    "weierstrass",
    "circlemultiply",
    "circleplus",
    "emptyset",
    "intersection",
    "union",
    "propersuperset",
    "reflexsuperset",
    "notsubset",
    "propersubset",
    "reflexsubset",
    "element",
    "notelement",
    "angle",
    "gradient",
    "registerserif",
    "copyrightserif",
    "trademarkserif",
    "product",
    "radical",
    "dotmath",
    "logicalnot",
    "logicaland",
    "logicalor",
    "arrowdblboth",
    "arrowdblleft",
    "arrowdblup",
    "arrowdblright",
    "arrowdbldown",
    "lozenge",
    "angleleft",
    "registersans",
    "copyrightsans",
    "trademarksans",
    "summation",
    "parenlefttp",
    "parenleftex",
    "parenleftbt",
    "bracketlefttp",
    "bracketleftex",
    "bracketleftbt",
    "bracelefttp",
    "braceleftmid",
    "braceleftbt",
    "braceex",
    "",
    "angleright",
    "integral",
    "integraltp",
    "integralex",
    "integralbt",
    "parenrighttp",
    "parenrightex",
    "parenrightbt",
    "bracketrighttp",
    "bracketrightex",
    "bracketrightbt",
    "bracerighttp",
    "bracerightmid",
    "bracerightbt",
};

// The Unicode value of an 8-bit code of the ANSI page 1252; 0 when the page leaves it undefined.
char16_t Ansi(uint8_t code) {
    // The flag makes the conversion fail on an invalid code instead of putting a substitute
    // character there. Code 0x80 gives 0x20AC, so the results reach far beyond 0xFF.
    char in = static_cast<char>(code);
    WCHAR out[2];
    return MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, &in, 1, out, 2) == 1 ? out[0] : 0;
}

// Copies the bytes as they lie in memory, so the records take on the structure layout and byte
// order of the machine that builds them.
void Append(std::vector<uint8_t>& v, const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    v.insert(v.end(), b, b + n);
}

// Adds zero bytes up to the next multiple of a, and none when the size is one already: 13 bytes
// aligned to 4 become 16.
void AlignTo(std::vector<uint8_t>& v, size_t a) {
    while (v.size() % a) v.push_back(0);
}

// Overwrites bytes that are already there and does not grow the vector, so the room has to be
// reserved first. Both records use it to fill in their header last.
template <class T>
void PutAt(std::vector<uint8_t>& v, size_t at, const T& x) {
    std::memcpy(v.data() + at, &x, sizeof x);
}

// Each byte becomes one UTF-16 unit without decoding. For a symbol font the unit moves up by
// 0xF000, so 'S' (0x53) becomes 0xF053, the same range as the font's character codes.
std::u16string Wide(const std::string& s, bool symbol) {
    std::u16string w;
    for (char c : s) w.push_back(static_cast<char16_t>((symbol ? 0xF000 : 0) | static_cast<unsigned char>(c)));
    return w;
}

}  // namespace

// Measures the member's font file first, then fills the IFIMETRICS, then writes type 259 and type
// 258 from those values. Every failure returns before out is touched, so out changes only on
// success.
bool BuildMember(const Group& g, Style style, const std::vector<std::string>& fontDirs, MemberRecords& out,
                 std::string& error) {
    const Member& m = g.members[static_cast<int>(style)];
    const std::string* path = FindFont(fontDirs, m.file);
    if (!path) {
        error = "font file '" + m.file + "' of \"" + g.name + "\" is not under the font folders";
        return false;
    }
    if (!Library()) {
        error = "FreeType does not start";
        return false;
    }
    Face f;
    if (FT_New_Face(Library(), path->c_str(), 0, &f.face) != 0) {
        error = "cannot read font file " + *path;
        return false;
    }
    FT_Face face = f.face;
    // These tables belong to the face: they are not freed here and may be read only while f lives.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    if (!os2 || !hhea || !post) {
        error = *path + " lacks its OS/2, hhea or post table";
        return false;
    }
    const Scale S(face->units_per_EM);
    // Only symbol fonts select a character map below; for the others FT_New_Face has already
    // chosen the Unicode map where the font has one.
    const bool symbol = g.charset == 2, dbcs = g.charset == 128;
    // Symbol fonts are measured through their own encoding (code = byte), the others through Unicode.
    if (symbol && FT_Select_Charmap(face, FT_ENCODING_ADOBE_CUSTOM) != 0 &&
        FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) != 0) {
        error = *path + " has no symbol encoding";
        return false;
    }
    // A symbol font's code through its own encoding, else by the glyph's name in the Symbol encoding.
    auto glyphOf = [&](FT_ULong code) -> FT_UInt {
        // Index 0 is FreeType's answer for a character the font lacks, so it serves as "no glyph"
        // throughout. The name table ends at 0xFE, hence the bound on code before it is indexed.
        FT_UInt gi = FT_Get_Char_Index(face, code);
        if (!gi && symbol && code >= 0x20 && code < 0xFF && FT_HAS_GLYPH_NAMES(face) && *kSymbolEncoding[code - 0x20])
            gi = FT_Get_Name_Index(face, kSymbolEncoding[code - 0x20]);
        return gi;
    };
    // Gives -1 for a missing glyph, because 0 is a valid advance. FT_LOAD_NO_SCALE keeps the value
    // in design units, which is what Scale expects.
    auto advanceOf = [&](FT_ULong code) -> int {
        FT_UInt gi = glyphOf(code);
        FT_Fixed adv = 0;
        if (!gi || FT_Get_Advance(face, gi, FT_LOAD_NO_SCALE, &adv) != 0) return -1;
        return S(adv);
    };
    // The top of the glyph above the baseline, or 0 where there is no such glyph. It stands in for
    // heights that the OS/2 table does not give.
    auto heightOf = [&](FT_ULong code) -> int {
        FT_UInt gi = glyphOf(code);
        if (!gi || FT_Load_Glyph(face, gi, FT_LOAD_NO_SCALE) != 0) return 0;
        return S(face->glyph->metrics.horiBearingY);
    };

    const bool bold = style == Style::Bold || style == Style::BoldItalic;
    const bool italic = style == Style::Italic || style == Style::BoldItalic;
    // The printer does the slanting here, so the angle and caret below are set for its slant and
    // not taken from the font file.
    const bool slantedByPrinter = italic && g.printerItalic;
    const bool designItalic = (os2->fsSelection & 1) != 0;
    // The font's own weight goes first; 0 counts as not given.
    USHORT weight = os2->usWeightClass ? os2->usWeightClass : (bold ? 700 : 400);
    // With printer-made bold the file may hold the regular design, whose own weight would be too
    // light for a bold member.
    if (bold && g.printerBold) weight = 700;

    // Widths of the 8-bit codes; a code without a glyph measures as the space.
    const FT_ULong spaceCode = 0x20;
    int space = advanceOf(spaceCode);
    // 250 units when the font has no space. From here on space is not negative and can stand in
    // for missing widths.
    if (space < 0) space = kEm / 4;
    std::vector<uint16_t> widths;
    char16_t wcFirst = 0xFFFF, wcLast = 0;
    for (int c = kFirst; c <= kLast; ++c) {
        FT_ULong code = symbol ? static_cast<FT_ULong>(c) : Ansi(static_cast<uint8_t>(c));
        int w = code ? advanceOf(code) : -1;
        widths.push_back(static_cast<uint16_t>(w < 0 ? space : w));
        char16_t u = symbol ? static_cast<char16_t>(0xF000 | c) : static_cast<char16_t>(code);
        // The range follows the encoding, not the glyphs present: a character without a glyph
        // still counts. The ANSI page gives 0x20 to 0x2122, a symbol font 0xF020 to 0xF0FF.
        if (u && (symbol || code)) {
            if (u < wcFirst) wcFirst = u;
            if (u > wcLast) wcLast = u;
        }
    }
    // With this entry the table has 225 widths. Type 259 stores all of them, type 258 leaves this
    // one out.
    widths.push_back(static_cast<uint16_t>(space));  // the one past chLastChar: the default character

    int aveWidth = S(os2->xAvgCharWidth), maxInc = S(hhea->advance_Width_Max);
    // A fixed-pitch font has one width, so the advance of the space replaces the average and
    // maximum of the font's tables.
    if (g.fixedPitch) aveWidth = maxInc = space;
    if (dbcs) {
        // One half-width letter and one hiragana letter stand for the two widths of a double-byte
        // font.
        int half = advanceOf('A'), full = advanceOf(0x3042);
        if (half <= 0 || full <= 0) {
            error = *path + " lacks the half- and full-width characters of a double-byte font";
            return false;
        }
        // Replaces the fixed-pitch values set above, since the average and the maximum differ
        // here. The range is set by hand because the loop saw only 8-bit codes.
        aveWidth = half;
        maxInc = full;
        wcFirst = 0x20;
        wcLast = 0xFFE5;
    }

    // ---- IFIMETRICS and its names ----
    static const char* const styleNames[] = {"Regular", "Bold", "Italic", "Bold Italic"};
    const std::string styleName = styleNames[static_cast<int>(style)];
    // The regular member carries the bare group name, the others add the style: "Courier",
    // "Courier Bold".
    const std::string faceName = style == Style::Regular ? g.name : g.name + " " + styleName;
    IFIMETRICS ifi{};
    std::vector<uint8_t> names;
    auto addName = [&](const std::string& s) {
        // A byte offset from the start of the IFIMETRICS, valid because the names are appended
        // right behind it. "Courier" and its NUL take 16 bytes, so the next name starts 16 further
        // on.
        PTRDIFF at = static_cast<PTRDIFF>(sizeof(IFIMETRICS) + names.size());
        for (char16_t c : Wide(s, symbol)) Append(names, &c, 2);
        char16_t nul = 0;
        Append(names, &nul, 2);
        return at;
    };
    ifi.dpwszFamilyName = addName(g.name);
    ifi.dpwszStyleName = addName(styleName);
    ifi.dpwszFaceName = addName(faceName);
    ifi.dpwszUniqueName = addName(faceName);
    // Has to come before cjThis is set, so that the size includes the padding.
    AlignTo(names, 8);
    ifi.cjThis = static_cast<ULONG>(sizeof(IFIMETRICS) + names.size());
    ifi.jWinCharSet = g.charset;
    // The low bits are 1 for fixed and 2 for variable pitch, so a fixed modern font gets 0x31.
    // Type 258 marks pitch the other way round, see dfPitchAndFamily.
    ifi.jWinPitchAndFamily = static_cast<BYTE>((g.fixedPitch ? 1 : 2) | g.family);
    ifi.usWinWeight = weight;
    ifi.flInfo = FM_INFO_TECH_OUTLINE_NOT_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP | FM_INFO_NOT_CONTIGUOUS |
                 FM_INFO_RIGHT_HANDED;
    // A double-byte font is fixed in pitch but has two widths, so it must not claim a constant
    // width.
    if (g.fixedPitch)
        ifi.flInfo |= FM_INFO_OPTICALLY_FIXED_PITCH | (dbcs ? FM_INFO_DBCS_FIXED_PITCH : FM_INFO_CONSTANT_WIDTH);
    // A file whose design is italic is marked so even in the regular or bold member.
    ifi.fsSelection = static_cast<USHORT>((italic || designItalic ? FM_SEL_ITALIC : 0) | (bold ? FM_SEL_BOLD : 0));
    if (!ifi.fsSelection) ifi.fsSelection = FM_SEL_REGULAR;
    ifi.fsType = FM_TYPE_LICENSED;
    ifi.fwdUnitsPerEm = kEm;
    ifi.fwdLowestPPEm = 3;
    ifi.fwdWinAscender = S(os2->usWinAscent);
    // The Windows descent is a positive distance below the baseline, while the hhea and
    // typographic descenders are normally negative heights. Each keeps its table's sign.
    ifi.fwdWinDescender = S(os2->usWinDescent);
    ifi.fwdMacAscender = S(hhea->Ascender);
    ifi.fwdMacDescender = S(hhea->Descender);
    ifi.fwdMacLineGap = S(hhea->Line_Gap);
    ifi.fwdTypoAscender = S(os2->sTypoAscender);
    ifi.fwdTypoDescender = S(os2->sTypoDescender);
    ifi.fwdTypoLineGap = S(os2->sTypoLineGap);
    ifi.fwdAveCharWidth = static_cast<FWORD>(aveWidth);
    ifi.fwdMaxCharInc = static_cast<FWORD>(maxInc);
    // The OS/2 table has this field only from version 2 on. An older table, or a zero, makes the
    // top of the capital H the height; a symbol font uses code 0x41. The x-height below works
    // alike.
    ifi.fwdCapHeight =
        os2->version >= 2 && os2->sCapHeight ? S(os2->sCapHeight) : static_cast<FWORD>(heightOf(symbol ? 0x41 : 'H'));
    ifi.fwdXHeight =
        os2->version >= 2 && os2->sxHeight ? S(os2->sxHeight) : static_cast<FWORD>(heightOf(symbol ? 0x78 : 'x'));
    ifi.fwdSubscriptXSize = S(os2->ySubscriptXSize);
    ifi.fwdSubscriptYSize = S(os2->ySubscriptYSize);
    ifi.fwdSubscriptXOffset = S(os2->ySubscriptXOffset);
    ifi.fwdSubscriptYOffset = S(os2->ySubscriptYOffset);
    ifi.fwdSuperscriptXSize = S(os2->ySuperscriptXSize);
    ifi.fwdSuperscriptYSize = S(os2->ySuperscriptYSize);
    ifi.fwdSuperscriptXOffset = S(os2->ySuperscriptXOffset);
    ifi.fwdSuperscriptYOffset = S(os2->ySuperscriptYOffset);
    ifi.fwdUnderscoreSize = S(post->underlineThickness);
    ifi.fwdUnderscorePosition = S(post->underlinePosition);
    ifi.fwdStrikeoutSize = S(os2->yStrikeoutSize);
    ifi.fwdStrikeoutPosition = S(os2->yStrikeoutPosition);
    ifi.chFirstChar = kFirst;
    ifi.chLastChar = kLast;
    ifi.chDefaultChar = 0x20;
    ifi.chBreakChar = 0x20;
    ifi.wcFirstChar = wcFirst;
    ifi.wcLastChar = wcLast;
    ifi.wcDefaultChar = symbol ? 0xF020 : 0x0020;
    ifi.wcBreakChar = symbol ? 0xF020 : 0x0020;
    ifi.ptlBaseline = {1, 0};
    ifi.ptlAspect = {1, 1};
    // The table holds a 16.16 fixed-point number: -786,432 / 65,536 is -12 degrees, a lean to the
    // right.
    double angle = static_cast<double>(post->italicAngle) / 65536.0;  // degrees, counter-clockwise
    if (slantedByPrinter) angle = -12.0;
    // Stored in tenths of a degree, so -12 becomes -120.
    ifi.lItalicAngle = static_cast<LONG>(std::lround(angle * 10));
    // The caret is a direction, run before rise. The tangent of 12 degrees is 0.2126, hence 213 to
    // 1,000, in keeping with the angle above. A rise of 0 in the font falls back to upright.
    if (slantedByPrinter)
        ifi.ptlCaret = {213, 1000};
    else if (hhea->caret_Slope_Rise)
        ifi.ptlCaret = {hhea->caret_Slope_Run, hhea->caret_Slope_Rise};
    else
        ifi.ptlCaret = {0, 1};
    // Heights grow upwards here, so the top is yMax and the bottom yMin.
    ifi.rclFontBox = {S(face->bbox.xMin), S(face->bbox.yMax), S(face->bbox.xMax), S(face->bbox.yMin)};
    std::memcpy(ifi.achVendId, os2->achVendID, 4);
    std::memcpy(&ifi.panose, os2->panose, sizeof ifi.panose);

    // ---- type 259: header, IFIMETRICS with names, descriptor, widths ----
    std::vector<uint8_t>& r = out.metrics;
    // Reserves the header as zeros. Its offsets are known only as the parts are appended, so it is
    // written last.
    r.assign(sizeof(DevFontMetricsHeader), 0);
    DevFontMetricsHeader h{};
    h.dwVersion = DEVFONT_METRICS_VERSION;
    h.loIfiMetrics = static_cast<DWORD>(r.size());
    Append(r, &ifi, sizeof ifi);
    r.insert(r.end(), names.begin(), names.end());
    AlignTo(r, 8);
    h.loDescriptor = static_cast<DWORD>(r.size());
    DevFontDescriptor d{};
    d.wSize = sizeof d;
    d.wVersion = 1;
    d.jCharSet = g.charset;
    // Exactly 16 bytes and no NUL; the blanks added by ReadFontList guarantee that many.
    std::memcpy(d.szXLFontName, m.xlName.data(), 16);
    // Both flags describe the group and are the same in all four members, the regular one
    // included.
    d.bPrinterBold = g.printerBold ? 'B' : 0;
    d.bPrinterItalic = g.printerItalic ? 'I' : 0;
    Append(r, &d, sizeof d);
    // A fixed-pitch font gets no table, and loWidths stays 0 to say so; its single width is in the
    // IFIMETRICS. Otherwise 225 widths take 450 bytes.
    if (!g.fixedPitch) {
        h.loWidths = static_cast<DWORD>(r.size());
        Append(r, widths.data(), widths.size() * 2);
    }
    AlignTo(r, 4);
    // Taken after the padding, so the size covers the whole record.
    h.dwSize = static_cast<DWORD>(r.size());
    PutAt(r, 0, h);

    // ---- type 258: font information, extended metrics, extents, names ----
    std::vector<uint8_t>& i = out.info;
    i.assign(sizeof(DevFontInfo), 0);
    DevFontInfo fi{};
    int ascent = S(os2->usWinAscent), height = S(os2->usWinAscent) + S(os2->usWinDescent);
    fi.dfType = 0x0080;  // realized by the device
    fi.dfPoints = 10;
    // At 7,200 dots per inch a 10-point font is 10 / 72 * 7,200 = 1,000 dots high, exactly the em,
    // so the scaled values serve as device units unchanged.
    fi.dfVertRes = 7200;
    fi.dfHorizRes = 7200;
    fi.dfAscent = static_cast<WORD>(ascent);
    // The part of the cell height that exceeds the em: a height of 1,127 gives 127, one of 950
    // gives 0.
    fi.dfInternalLeading = static_cast<WORD>(height > kEm ? height - kEm : 0);
    fi.dfExternalLeading = static_cast<WORD>(hhea->Line_Gap > 0 ? S(hhea->Line_Gap) : 0);
    fi.dfItalic = italic || designItalic;
    fi.dfWeight = weight;
    fi.dfCharSet = g.charset;
    // Zero tells readers that the widths vary and are to be taken from the extent table.
    fi.dfPixWidth = static_cast<WORD>(g.fixedPitch ? aveWidth : 0);
    fi.dfPixHeight = static_cast<WORD>(height);
    // Here the low bit means variable pitch: a fixed modern font gets 0x30, against 0x31 in the
    // IFIMETRICS.
    fi.dfPitchAndFamily = static_cast<BYTE>((g.fixedPitch ? 0 : 1) | g.family);
    fi.dfAvgWidth = static_cast<WORD>(aveWidth);
    fi.dfMaxWidth = static_cast<WORD>(maxInc);
    fi.dfFirstChar = kFirst;
    fi.dfLastChar = kLast;
    // Counted from dfFirstChar, so 0 stands for code 0x20; chDefaultChar in the other record holds
    // the code itself.
    fi.dfDefaultChar = 0;  // the space
    fi.dfBreakChar = 0;
    fi.dfSizeFields = 30;
    fi.dfExtMetricsOffset = static_cast<DWORD>(i.size());
    DevFontExtTextMetric etm{};
    etm.etmSize = sizeof etm;
    etm.etmPointSize = 200;  // twentieths of a point: the 10-point master size
    etm.etmMasterHeight = kEm;
    etm.etmMinScale = 3;
    etm.etmMaxScale = 32767;
    etm.etmMasterUnits = kEm;
    // Taken from the IFIMETRICS just built and not measured again, so the two records cannot
    // disagree.
    etm.etmCapHeight = ifi.fwdCapHeight;
    etm.etmXHeight = ifi.fwdXHeight;
    etm.etmLowerCaseAscent = static_cast<SHORT>(heightOf(symbol ? 0x64 : 'd'));
    // The typographic descender is normally negative and this field counts downwards, so -250
    // becomes 250. The superscript and underline offsets below change sign for the same reason.
    etm.etmLowerCaseDescent = static_cast<SHORT>(-ifi.fwdTypoDescender);
    // Tenths of a degree become hundredths: -120 gives -1,200.
    etm.etmSlant = static_cast<SHORT>(ifi.lItalicAngle * 10);
    etm.etmSuperScript = static_cast<SHORT>(-ifi.fwdSuperscriptYOffset);
    etm.etmSubScript = ifi.fwdSubscriptYOffset;
    etm.etmSuperScriptSize = ifi.fwdSuperscriptYSize;
    etm.etmSubScriptSize = ifi.fwdSubscriptYSize;
    etm.etmUnderlineOffset = static_cast<SHORT>(-ifi.fwdUnderscorePosition);
    etm.etmUnderlineWidth = ifi.fwdUnderscoreSize;
    etm.etmStrikeOutOffset = ifi.fwdStrikeoutPosition;
    etm.etmStrikeOutWidth = ifi.fwdStrikeoutSize;
    Append(i, &etm, sizeof etm);
    if (!g.fixedPitch) {
        fi.dfExtentTable = static_cast<DWORD>(i.size());
        // Leaves out the extra default entry: 224 widths, one for each code from dfFirstChar to
        // dfLastChar.
        Append(i, widths.data(), (widths.size() - 1) * 2);
    }
    fi.dfDevice = static_cast<DWORD>(i.size());
    // sizeof counts the closing NUL, so 7 bytes are written.
    Append(i, kDevice, sizeof kDevice);
    fi.dfFace = static_cast<DWORD>(i.size());
    // The 8-bit name with its NUL, without the 0xF000 shift that symbol names get in the other
    // record.
    Append(i, g.name.c_str(), g.name.size() + 1);
    fi.dfDriverInfo = static_cast<DWORD>(i.size());
    // The XL name is stored with all its padding, followed by the NUL pushed next.
    Append(i, m.xlName.data(), 16);
    i.push_back(0);
    AlignTo(i, 4);
    // Only now are all the offsets known, so the header goes over the zeros reserved at the start.
    PutAt(i, 0, fi);
    return true;
}

}  // namespace fontgen
