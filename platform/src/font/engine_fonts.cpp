// The engine's font, string and transform objects handed to a driver's text entry points, and the glyph
// sets of 8-bit code pages. An object the platform made carries a tag in its private part; the services
// answer nothing (null, 0, FALSE) for an object without it, so a driver's stale or forged pointer is
// refused instead of read.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "../engine/draw_engine.h"
#include "font_engine.h"
#include "internal.h"
#include "win/codepage.h"
#include "win/gdi.h"

namespace {

// Creates and serves the FONTOBJ and STROBJ a driver sees, each embedded in a larger private
// record that the services find again before they answer. A font object is built either from a
// device's own metrics or from a realized TrueType font, and only the second kind can give glyphs
// or a font file. Glyphs are rendered at the first request and kept in the object under its lock,
// so what the driver receives lasts until the object is deleted. The glyph set part stands apart:
// it turns a range of 8-bit codes into runs of characters with handles, through a process-wide
// cache.
constexpr uint32_t kFontTag = 0x544E4F46;  // "FONT"
constexpr uint32_t kStrTag = 0x52525453;   // "STRR"

// The font's notional-to-device transform is an engine transform object (XFORMOBJ_* serve it).
using EngXform = plat::gdi::EngineXform;
plat::gdi::Matrix MatrixOf(const XFORML& x) { return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }

// The lock guards what is filled on demand (fileData, fileRead, bits and data); the other members
// are set up by PlatCreateFontObject.
struct EngFont {
    FONTOBJ fo{};
    uint32_t tag = kFontTag;
    EngXform xform;
    std::vector<BYTE> ifi;  // IFIMETRICS with its names
    std::shared_ptr<const plat::font::Font> font;
    std::shared_ptr<const std::string> fileData;  // the face's file image, shared, at the first request
    // Set at the first request whether or not the bytes could be had, so a failure is not tried
    // again.
    bool fileRead = false;
    std::mutex lock;
    // A map's nodes stay in place as it grows, so bitmaps and GLYPHDATA already handed out do not
    // move when further glyphs are added.
    std::map<HGLYPH, std::vector<BYTE>> bits;  // GLYPHBITS by glyph, kept for the object's life
    std::map<HGLYPH, GLYPHDATA> data;
};

// The STROBJ must stay the first member, because StrOf casts its address to the whole record. Its
// pwszOrg and pgp point into the two vectors, so neither may be resized once the object is made.
struct EngStr {
    STROBJ so{};
    uint32_t tag = kStrTag;
    std::vector<GLYPHPOS> pos;
    std::vector<WCHAR> text;
    DWORD codePage = 0;
    ULONG next = 0;  // enumeration position
};

// Reaches the record through pvProducer. The address check also refuses a FONTOBJ copied by value,
// whose pvProducer still leads to a tagged record but which is not the member inside it.
EngFont* FontOf(FONTOBJ* pfo) {
    if (!pfo || !pfo->pvProducer) return nullptr;
    auto* f = static_cast<EngFont*>(pfo->pvProducer);
    return f->tag == kFontTag && &f->fo == pfo ? f : nullptr;
}
EngStr* StrOf(STROBJ* pso) {
    if (!pso) return nullptr;
    auto* s = reinterpret_cast<EngStr*>(pso);
    return s->tag == kStrTag ? s : nullptr;
}

// Appends a zero-terminated name at an even offset and stores that offset, counted from the start
// of the record. The field is written last and through a fresh data() pointer, because the insert
// may move the buffer.
void AddName(std::vector<BYTE>& ifi, PTRDIFF IFIMETRICS::*field, const std::u16string& name) {
    while (ifi.size() % 2) ifi.push_back(0);
    const PTRDIFF at = static_cast<PTRDIFF>(ifi.size());
    const BYTE* b = reinterpret_cast<const BYTE*>(name.c_str());
    ifi.insert(ifi.end(), b, b + 2 * (name.size() + 1));
    reinterpret_cast<IFIMETRICS*>(ifi.data())->*field = at;
}

// The metrics GDI keeps of a TrueType face.
std::vector<BYTE> IfiOf(const plat::font::Font& font) {
    const plat::font::Face& f = font.face();
    std::vector<BYTE> ifi(sizeof(IFIMETRICS), 0);
    {
        // This reference lives only in the inner block: the AddName calls further down can
        // reallocate the buffer and would leave it dangling.
        IFIMETRICS& m = *reinterpret_cast<IFIMETRICS*>(ifi.data());
        const TEXTMETRICW& tm = font.metrics();
        m.jWinCharSet = tm.tmCharSet;
        // The family comes from the high four bits, but the pitch is set anew from the face: in a
        // TEXTMETRIC the lowest bit means variable pitch, the reverse of what its name says.
        m.jWinPitchAndFamily =
            static_cast<BYTE>((tm.tmPitchAndFamily & 0xF0) | (f.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH));
        m.usWinWeight = f.weight;
        m.flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP | FM_INFO_RETURNS_OUTLINES |
                   FM_INFO_RETURNS_BITMAPS | FM_INFO_RIGHT_HANDED | (f.fixedPitch ? FM_INFO_OPTICALLY_FIXED_PITCH : 0);
        // Only the face's own style is reported here; synthesized bold or italic shows in the
        // FO_SIM flags of the font object.
        m.fsSelection = static_cast<USHORT>((f.italic ? FM_SEL_ITALIC : 0) | (f.bold ? FM_SEL_BOLD : 0));
        if (!m.fsSelection) m.fsSelection = FM_SEL_REGULAR;
        m.fwdUnitsPerEm = static_cast<FWORD>(f.unitsPerEm);
        m.fwdWinAscender = static_cast<FWORD>(f.ascent);
        m.fwdWinDescender = static_cast<FWORD>(f.descent);
        m.fwdMacAscender = static_cast<FWORD>(f.hheaAscent);
        m.fwdMacDescender = static_cast<FWORD>(-f.hheaDescent);
        m.fwdMacLineGap = static_cast<FWORD>(f.lineGap);
        m.fwdTypoAscender = static_cast<FWORD>(f.hheaAscent);
        m.fwdTypoDescender = static_cast<FWORD>(-f.hheaDescent);
        m.fwdTypoLineGap = static_cast<FWORD>(f.lineGap);
        m.fwdAveCharWidth = static_cast<FWORD>(f.avgWidth);
        m.fwdMaxCharInc = static_cast<FWORD>(f.maxWidth);
        m.fsType = f.fsType;
        // The angle is 16.16 fixed-point degrees and becomes tenths: -12 degrees is -786432, and
        // -786432 * 10 / 65536 = -120.
        m.lItalicAngle = static_cast<LONG>(std::lround(f.italicAngle * 10.0 / 65536.0));
        m.fwdSubscriptXSize = static_cast<FWORD>(f.subscript[0]);
        m.fwdSubscriptYSize = static_cast<FWORD>(f.subscript[1]);
        m.fwdSubscriptXOffset = static_cast<FWORD>(f.subscript[2]);
        m.fwdSubscriptYOffset = static_cast<FWORD>(f.subscript[3]);
        m.fwdSuperscriptXSize = static_cast<FWORD>(f.superscript[0]);
        m.fwdSuperscriptYSize = static_cast<FWORD>(f.superscript[1]);
        m.fwdSuperscriptXOffset = static_cast<FWORD>(f.superscript[2]);
        m.fwdSuperscriptYOffset = static_cast<FWORD>(f.superscript[3]);
        m.fwdUnderscoreSize = static_cast<FWORD>(f.underlineSize);
        m.fwdUnderscorePosition = static_cast<FWORD>(f.underlinePos);
        m.fwdStrikeoutSize = static_cast<FWORD>(f.strikeoutSize);
        m.fwdStrikeoutPosition = static_cast<FWORD>(f.strikeoutPos);
        m.chFirstChar = 0x20;
        m.chLastChar = 0xFF;
        m.chDefaultChar = 0x1F;
        m.chBreakChar = 0x20;
        m.wcFirstChar = f.firstChar;
        m.wcLastChar = f.lastChar;
        m.wcDefaultChar = 0x1F;
        m.wcBreakChar = 0x20;
        m.ptlBaseline = {1, 0};
        m.ptlAspect = {1, 1};
        m.ptlCaret = {0, 1};
        // Font units run upwards, so the top of the box is yMax and the bottom yMin.
        m.rclFontBox = {f.xMin, f.yMax, f.xMax, f.yMin};
        std::memcpy(&m.panose, f.panose, sizeof m.panose);
    }
    // A leading @ is the Windows mark of a font for vertical writing; the family and face names
    // carry it, the unique name does not.
    const std::u16string family = (font.vertical() ? u"@" : u"") + f.family;
    AddName(ifi, &IFIMETRICS::dpwszFamilyName, family);
    AddName(ifi, &IFIMETRICS::dpwszStyleName, f.style);
    AddName(ifi, &IFIMETRICS::dpwszFaceName, (font.vertical() ? u"@" : u"") + f.fullName);
    AddName(ifi, &IFIMETRICS::dpwszUniqueName, f.fullName);
    while (ifi.size() % 8) ifi.push_back(0);
    // Written after the names and the padding, so the size covers the whole block and not just the
    // fixed record.
    reinterpret_cast<IFIMETRICS*>(ifi.data())->cjThis = static_cast<ULONG>(ifi.size());
    return ifi;
}

}  // namespace

// ---- font objects ----

WINPLAT_API FONTOBJ* APIENTRY PlatCreateFontObject(const LOGFONTW* plf, const IFIMETRICS* pifiDevice, ULONG iFace,
                                                   ULONG iUniq, const XFORML* pxf) {
    // One source is enough; when both are given the device metrics win and plf is not read.
    if (!plf && !pifiDevice) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* f = new (std::nothrow) EngFont();
    if (!f) return nullptr;
    f->fo.pvProducer = f;
    f->fo.iUniq = iUniq;
    f->fo.iFace = iFace;
    if (pxf) f->xform.m = MatrixOf(*pxf);
    if (pifiDevice) {
        // At least a full IFIMETRICS is copied even if cjThis says less, so the caller's record
        // must be that long.
        const ULONG cj = std::max<ULONG>(pifiDevice->cjThis, sizeof(IFIMETRICS));
        f->ifi.assign(reinterpret_cast<const BYTE*>(pifiDevice), reinterpret_cast<const BYTE*>(pifiDevice) + cj);
        f->fo.flFontType = FO_TYPE_DEVICE;
    } else {
        // The notional-to-device transform gives the size: the em's pixels on each axis.
        const plat::gdi::Matrix& m = f->xform.m;
        LOGFONTW lf = *plf;
        const auto faces = plat::font::MachineFaces();
        const plat::font::Face* face = plat::font::MapFont(*faces, lf);
        // With no mapped face, 2048 units keep the arithmetic below going, and Realize decides
        // whether there is a font.
        const double upem = face && face->unitsPerEm ? face->unitsPerEm : 2048;
        // The length of each transformed axis is the pixels per font unit, whatever the rotation.
        // With 0.01 on both axes and 2048 units, sx and sy are 20.48 and lfHeight becomes -20; the
        // negative sign asks for an em height, not a cell height.
        const double sy = std::hypot(m.m21, m.m22) * upem, sx = std::hypot(m.m11, m.m12) * upem;
        if (pxf) {
            lf.lfHeight = -static_cast<LONG>(std::lround(sy));
            lf.lfWidth = 0;
        }
        // Horizontal stretch travels as a ratio, as lfWidth is 0: sx = 30 and sy = 20 give 1.5.
        // The floor of 1.0 avoids dividing by zero when the transform collapses the vertical axis.
        f->font = plat::font::Font::Realize(lf, pxf ? sx / std::max(1.0, sy) : 1.0, 1.0);
        if (!f->font) {
            delete f;
            SetLastError(ERROR_NOT_FOUND);
            return nullptr;
        }
        f->ifi = IfiOf(*f->font);
        if (!pxf) {
            // With no transform given, one is derived from the realized size: a 16 pixel em of
            // 2048 units gives 0.0078125 pixels a unit. lfEscapement is in tenths of a degree, so
            // 900 becomes pi / 2.
            const double s = f->font->emHeight() / upem;
            const double a = lf.lfEscapement * 3.14159265358979323846 / 1800.0;
            // An escapement turns the baseline counter-clockwise on the page (device y runs down).
            f->xform.m = plat::gdi::Matrix{s * std::cos(a), -s * std::sin(a), s * std::sin(a), s * std::cos(a), 0, 0};
        }
        f->fo.flFontType =
            FO_TYPE_TRUETYPE | (f->font->synthBold() ? FO_SIM_BOLD : 0) | (f->font->synthItalic() ? FO_SIM_ITALIC : 0);
        f->fo.iTTUniq = iUniq;
        f->fo.cxMax = static_cast<ULONG>(f->font->metrics().tmMaxCharWidth);
    }
    f->fo.sizLogResPpi = {96, 96};
    return &f->fo;
}

// A refused pointer turns into null, and deleting null does nothing. The metrics, transform and
// glyph pointers obtained from the object end with it.
WINPLAT_API VOID APIENTRY PlatDeleteFontObject(FONTOBJ* pfo) { delete FontOf(pfo); }

// Gives the object's own buffer, not a copy, so the caller must not free it.
WINPLAT_API IFIMETRICS* APIENTRY FONTOBJ_pifi(FONTOBJ* pfo) {
    EngFont* f = FontOf(pfo);
    return f && !f->ifi.empty() ? reinterpret_cast<IFIMETRICS*>(f->ifi.data()) : nullptr;
}

WINPLAT_API XFORMOBJ* APIENTRY FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
    EngFont* f = FontOf(pfo);
    return f ? &f->xform.xo : nullptr;
}

WINPLAT_API PVOID APIENTRY FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
    EngFont* f = FontOf(pfo);
    // Cleared first, so each null return comes with a size of 0.
    if (pcjFile) *pcjFile = 0;
    if (!f || !f->font) return nullptr;
    std::lock_guard<std::mutex> lock(f->lock);
    if (!f->fileRead) {
        f->fileRead = true;
        f->fileData = plat::font::FontFileBytes(f->font->face().path);
    }
    if (!f->fileData || f->fileData->empty()) return nullptr;
    if (pcjFile) *pcjFile = static_cast<ULONG>(f->fileData->size());
    // Read only, as a view of the file would be: the image is shared by every font of the file.
    return const_cast<char*>(f->fileData->data());
}

// Looks the first handle up in the object's cache, renders it if it is new, and returns a pointer
// to the cached record. A larger cGlyph still yields one glyph and a result of 1, so the caller
// has to ask again for the rest. Device fonts give 0.
WINPLAT_API ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
    EngFont* f = FontOf(pfo);
    if (!f || !f->font || !phg || !ppvGlyph || cGlyph == 0) return 0;
    if (iMode != FO_GLYPHBITS && iMode != FO_HGLYPHS) return 0;
    std::lock_guard<std::mutex> lock(f->lock);
    // One glyph at a time, as GDI gives them.
    const HGLYPH hg = phg[0];
    auto known = f->data.find(hg);
    if (known == f->data.end()) {
        plat::font::GlyphBitmap bm;
        // Two levels mean a one-bit bitmap. A failure returns before anything is stored, so a
        // later request tries again.
        if (!f->font->Bitmap(hg, 2, nullptr, bm)) return 0;
        GLYPHDATA gd{};
        gd.hg = hg;
        // These fields are 28.4 fixed point: an advance of 9 pixels is stored as 144. The ptqD
        // pair is 32.32, with whole pixels in the upper half.
        gd.fxD = gd.fxAB = bm.box.advance * 16;
        gd.ptqD.x.QuadPart = static_cast<LONGLONG>(bm.box.cellIncX) << 32;
        gd.ptqD.y.QuadPart = -(static_cast<LONGLONG>(bm.box.cellIncY) << 32);  // device y runs down
        // A glyph with no bits, such as a space, counts as 0 by 0 whatever its black box says, so
        // the ink box is empty and no rows are copied.
        const LONG cx = bm.bits.empty() ? 0 : static_cast<LONG>(bm.box.blackBoxX);
        const LONG cy = bm.bits.empty() ? 0 : static_cast<LONG>(bm.box.blackBoxY);
        // origin.y counts upwards from the baseline while rclInk runs down. With origin.y = 10 and
        // cy = 12 the rectangle goes from -10 to 2, but fxInkTop and fxInkBottom keep y upwards
        // and become 160 and -32.
        gd.rclInk = {bm.box.origin.x, -bm.box.origin.y, bm.box.origin.x + cx, -bm.box.origin.y + cy};
        gd.fxInkTop = bm.box.origin.y * 16;
        gd.fxInkBottom = (bm.box.origin.y - cy) * 16;
        // GLYPHBITS: rows of whole bytes, top-down.
        const size_t row = static_cast<size_t>((cx + 7) / 8);
        std::vector<BYTE>& gb = f->bits[hg];
        // aj is the trailing array, so the size is its offset plus the rows: 9 by 12 pixels take 2
        // * 12 = 24 bytes. An empty glyph still gets one.
        gb.assign(offsetof(GLYPHBITS, aj) + std::max<size_t>(1, row * static_cast<size_t>(cy)), 0);
        GLYPHBITS* g = reinterpret_cast<GLYPHBITS*>(gb.data());
        g->ptlOrigin = {bm.box.origin.x, -bm.box.origin.y};
        g->sizlBitmap = {cx, cy};
        // Copied row by row because the source pitch can be wider than the packed row.
        for (LONG y = 0; y < cy; ++y)
            std::memcpy(g->aj + row * static_cast<size_t>(y), bm.bits.data() + bm.pitch * static_cast<size_t>(y), row);
        known = f->data.emplace(hg, gd).first;
    }
    GLYPHDATA& gd = known->second;
    // Set on each call and not when the glyph is cached: both modes share one record, and only
    // FO_GLYPHBITS gives the bitmap.
    gd.gdf.pgb = iMode == FO_GLYPHBITS ? reinterpret_cast<GLYPHBITS*>(f->bits[hg].data()) : nullptr;
    *ppvGlyph = &gd;
    return 1;
}

WINPLAT_API VOID APIENTRY FONTOBJ_vGetInfo(FONTOBJ* pfo, ULONG cjSize, FONTINFO* pfi) {
    EngFont* f = FontOf(pfo);
    // A refused object or a short buffer leaves *pfi untouched, and the caller gets no other sign
    // of it.
    if (!f || !pfi || cjSize < sizeof(FONTINFO)) return;
    FONTINFO info{};
    info.cjThis = sizeof info;
    info.flCaps = 0;  // bitmaps are one bit a pixel
    // Taken from the span of character codes, gaps included: 0x20 to 0xFF gives 224.
    info.cGlyphsSupported = f->font ? static_cast<ULONG>(f->font->face().lastChar - f->font->face().firstChar + 1) : 0;
    // Sized for the widest cell: 17 pixels by 20 rows gives 3 * 20 = 60 bytes.
    info.cjMaxGlyph1 =
        f->font ? static_cast<ULONG>(((f->font->metrics().tmMaxCharWidth + 7) / 8) * f->font->metrics().tmHeight) : 0;
    std::memcpy(pfi, &info, sizeof info);
}

// ---- string objects ----

WINPLAT_API STROBJ* APIENTRY PlatCreateStringObject(const WCHAR* text, ULONG count, const GLYPHPOS* positions,
                                                    FLONG flAccel, DWORD codePage) {
    // An empty run is refused too, since the first position seeds the box below.
    if (count == 0 || !text || !positions) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* s = new (std::nothrow) EngStr();
    if (!s) return nullptr;
    s->text.assign(text, text + count);
    s->text.push_back(0);
    s->pos.assign(positions, positions + count);
    s->codePage = codePage;
    s->so.cGlyphs = count;
    s->so.flAccel = flAccel;
    // These addresses are taken after the last change to the vectors; the terminator added above
    // may have moved the text.
    s->so.pwszOrg = s->text.data();
    s->so.pgp = s->pos.data();
    // Starts at the first glyph's origin and not at zero, or a run far from the corner would
    // stretch the box back to it.
    RECTL box{positions[0].ptl.x, positions[0].ptl.y, positions[0].ptl.x, positions[0].ptl.y};
    for (const GLYPHPOS& p : s->pos) {
        box.left = std::min(box.left, p.ptl.x);
        box.top = std::min(box.top, p.ptl.y);
        box.right = std::max(box.right, p.ptl.x);
        box.bottom = std::max(box.bottom, p.ptl.y);
    }
    s->so.rclBkGround = box;
    return &s->so;
}

WINPLAT_API VOID APIENTRY PlatDeleteStringObject(STROBJ* pstro) { delete StrOf(pstro); }

// Needed before a second pass: once a batch has been given, STROBJ_bEnum reports 0 glyphs until
// the position is reset.
WINPLAT_API VOID APIENTRY STROBJ_vEnumStart(STROBJ* pstro) {
    if (EngStr* s = StrOf(pstro)) s->next = 0;
}

// FALSE does not mean an empty batch, only that no other follows, so the caller has to use *pc
// glyphs before acting on the result.
WINPLAT_API BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
    EngStr* s = StrOf(pstro);
    if (!s || !pc || !ppgpos) return DDI_ERROR;
    // All glyphs in one batch.
    const ULONG left = s->so.cGlyphs - std::min(s->next, s->so.cGlyphs);
    *pc = left;
    *ppgpos = left ? s->pos.data() + s->next : nullptr;
    s->next += left;
    return FALSE;  // nothing more after this batch
}

WINPLAT_API DWORD APIENTRY STROBJ_dwGetCodePage(STROBJ* pstro) {
    EngStr* s = StrOf(pstro);
    return s ? s->codePage : 0;
}

// ---- glyph sets ----

namespace {

// Points each run at its handles: they follow the run table, run by run.
void PointRuns(FD_GLYPHSET* gs) {
    // Relies on cRuns and each run's cGlyphs being filled in, and on handles stored in run order.
    // Runs of 3 and 2 glyphs point at handles 0 and 3.
    HGLYPH* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(gs) + offsetof(FD_GLYPHSET, awcrun) +
                                                sizeof(WCRUN) * gs->cRuns);
    for (ULONG r = 0; r < gs->cRuns; ++r) {
        gs->awcrun[r].phg = handles;
        handles += gs->awcrun[r].cGlyphs;
    }
}

// The set laid out as it is handed out, in a zero-filled buffer; each copy points its own runs.
std::vector<BYTE> BuildGlyphSet(UINT cp, INT first, INT count) {
    // Each code decoded alone; codes the page does not define keep their own value.
    std::vector<std::pair<WCHAR, HGLYPH>> map;
    map.reserve(static_cast<size_t>(count));
    for (INT i = 0; i < count; ++i) {
        const CHAR b = static_cast<CHAR>(first + i);
        WCHAR w = 0;
        // The fallback goes through BYTE because CHAR can be signed: 0x81 must become 0x0081, not
        // 0xFF81.
        if (MultiByteToWideChar(cp, 0, &b, 1, &w, 1) != 1) w = static_cast<WCHAR>(static_cast<BYTE>(b));
        map.push_back({w, static_cast<HGLYPH>(first + i)});
    }
    // Pairs sort by character and then by handle, so when two codes decode to the same character,
    // the lower code is the one kept.
    std::sort(map.begin(), map.end());
    map.erase(std::unique(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              map.end());
    std::vector<std::pair<WCHAR, USHORT>> runs;
    for (const auto& m : map) {
        // A run grows while the characters are consecutive: 0x41, 0x42, 0x43 and 0x50 give a run
        // of 3 from 0x41 and a run of 1 from 0x50.
        if (!runs.empty() && runs.back().first + runs.back().second == m.first)
            ++runs.back().second;
        else
            runs.push_back({m.first, 1});
    }
    // Header, run table and handles share one block, so a set can be duplicated with a single
    // memcpy.
    const size_t head = offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * runs.size();
    std::vector<BYTE> block(head + sizeof(HGLYPH) * map.size());
    auto* gs = reinterpret_cast<FD_GLYPHSET*>(block.data());
    gs->cjThis = static_cast<ULONG>(block.size());
    gs->cGlyphsSupported = static_cast<ULONG>(map.size());
    gs->cRuns = static_cast<ULONG>(runs.size());
    HGLYPH* handles = reinterpret_cast<HGLYPH*>(block.data() + head);
    for (size_t r = 0; r < runs.size(); ++r) {
        gs->awcrun[r].wcLow = runs[r].first;
        gs->awcrun[r].cGlyphs = runs[r].second;
    }
    // Handles are the original 8-bit codes in character order, the order in which PointRuns walks
    // the runs.
    for (size_t k = 0; k < map.size(); ++k) handles[k] = map[k].second;
    return block;
}

// A set depends only on its arguments, so each one is built once a process; every caller gets a copy of
// its own. The page numbers that stand for the machine's current pages are built on every call, and the
// cache holds a bounded number of sets.
struct GlyphSetCache {
    std::mutex lock;
    std::map<std::tuple<UINT, INT, INT>, std::vector<BYTE>> sets;
};
// When the cache is full nothing is evicted; further sets are built on each call.
constexpr size_t kCachedGlyphSets = 32;

// What these numbers stand for can differ, CP_THREAD_ACP even between threads, so a cached set
// could belong to another page. CP_ACP is absent because EngComputeGlyphSet has already replaced
// it.
bool IsMachinePage(UINT cp) { return cp == CP_OEMCP || cp == CP_MACCP || cp == CP_THREAD_ACP; }

}  // namespace

WINPLAT_API FD_GLYPHSET* APIENTRY EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
    // The range must end by 256, and the subtraction form cannot overflow: 224 codes from 32 pass,
    // from 33 they do not.
    if (cChars <= 0 || cChars > 256 || nFirstChar < 0 || nFirstChar > 256 - cChars) return nullptr;
    const UINT cp = nCodePage == 0 ? 1252u : static_cast<UINT>(nCodePage);  // CP_ACP: the Western page
    static GlyphSetCache cache;
    std::vector<BYTE> built;
    const std::vector<BYTE>* block = &built;
    // Left open for machine pages, which do not touch the cache. Otherwise it is held through the
    // copy, since block may point into the map.
    std::unique_lock<std::mutex> held(cache.lock, std::defer_lock);
    if (IsMachinePage(cp)) {
        built = BuildGlyphSet(cp, nFirstChar, cChars);
    } else {
        held.lock();
        const auto key = std::make_tuple(cp, nFirstChar, cChars);
        auto it = cache.sets.find(key);
        if (it != cache.sets.end())
            block = &it->second;
        else if (cache.sets.size() < kCachedGlyphSets)
            block = &cache.sets.emplace(key, BuildGlyphSet(cp, nFirstChar, cChars)).first->second;
        else
            built = BuildGlyphSet(cp, nFirstChar, cChars);
    }
    // The copy belongs to the caller, who frees it with EngFreeMem.
    auto* gs = static_cast<FD_GLYPHSET*>(EngAllocMem(0, static_cast<ULONG>(block->size()), 0x73796C67));
    if (!gs) return nullptr;
    std::memcpy(gs, block->data(), block->size());
    // The copied block has no run pointers yet; they are absolute addresses and have to lead into
    // this copy.
    PointRuns(gs);
    return gs;
}
