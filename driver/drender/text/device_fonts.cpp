// The device-font table and GDI's font entry points: each font's IFIMETRICS as GDI must see it (the
// resources store them as the printer describes itself), its glyph set, widths, PCL XL name and symbol
// set, and the metrics of a realization measured through its transform.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pclxl_writer.h"
#include "rdr_fonts.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "rdr_soft_fonts.h"
#include "row_coding.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/strings.h"

namespace {

// Builds the value byte by byte, so it works at offsets with no alignment. The top byte is widened
// to DWORD first, because shifting it as an int could run into the sign bit.
DWORD Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

// A resource block the module holds, with its size.
const BYTE* FindResource(RDR_PDEV* pdev, ULONG id, int type, ULONG* size) {
    // Without a font module every lookup gives null, which the callers treat the same as a missing
    // resource.
    if (!pdev->hFontModule) return nullptr;
    return static_cast<const BYTE*>(EngFindResource(pdev->hFontModule, static_cast<int>(id), type, size));
}

// Offsets count from the start of the metrics block. Zero or less means the name is absent, and
// one whole WCHAR must fit within cjThis, so cjThis must be set before this is called.
WCHAR* NameAt(IFIMETRICS* m, PTRDIFF offset) {
    if (offset <= 0 || static_cast<ULONG>(offset) + 2 > m->cjThis) return nullptr;
    return reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(m) + offset);
}

// Symbol-font names live in the private-use area U+F000 to U+F0FF; GDI gets them plain.
void MaskName(IFIMETRICS* m, PTRDIFF offset) {
    WCHAR* s = NameAt(m, offset);
    if (!s) return;
    // The end of the block bounds the loop, so a name without a terminator stops there.
    const WCHAR* end = reinterpret_cast<const WCHAR*>(reinterpret_cast<BYTE*>(m) + m->cjThis);
    // Example: 0xF041 becomes 0x0041, 'A'. Plain characters below 0x1000 stay as they are, so two
    // offsets that share one string do no harm.
    for (; s < end && *s; ++s) *s = static_cast<WCHAR>(*s & 0x0FFF);
}

bool FixedPitch(const IFIMETRICS* m) { return (m->jWinPitchAndFamily & 1) != 0; }

// The double-byte glyph set: a copy whose runs point at their own handles.
FD_GLYPHSET* CopyDbcsGlyphSet(RDR_PDEV* pdev) {
    ULONG size = 0;
    const BYTE* res = FindResource(pdev, 1, RDR_RT_GLYPHSET, &size);
    if (!res || size < offsetof(FD_GLYPHSET, awcrun)) return nullptr;
    const ULONG runs = Le32(res + 12);
    // The handle array follows directly after the last run, so this offset is both the size of the
    // header with its runs and the start of the handles.
    const size_t head = offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * static_cast<size_t>(runs);
    if (head > size) return nullptr;
    auto* gs = static_cast<FD_GLYPHSET*>(GlobalAlloc(GMEM_FIXED, size));
    if (!gs) return nullptr;
    std::memcpy(gs, res, size);
    gs->flAccel = GS_UNICODE_HANDLES;
    HGLYPH* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(gs) + head);
    // Runs take their handles one after another. With runs of 3 and 5 glyphs, the first points at
    // handle 0, the second at handle 3, and the block must hold at least 8. The pointers have to
    // be set here because they depend on where the copy was allocated.
    size_t used = 0;
    const size_t room = (size - head) / sizeof(HGLYPH);
    for (ULONG r = 0; r < runs; ++r) {
        if (used + gs->awcrun[r].cGlyphs > room) {  // a run beyond the handles: the set is unusable
            GlobalFree(gs);
            return nullptr;
        }
        gs->awcrun[r].phg = handles + used;
        used += gs->awcrun[r].cGlyphs;
    }
    return gs;
}

// The double-byte fonts share one copy of the glyph set (GDI only reads it): the first one made for
// the table, else a new one.
FD_GLYPHSET* DbcsGlyphSet(RDR_PDEV* pdev) {
    const auto* table = static_cast<const DevFontEntry*>(pdev->pDevFontTable);
    // The entry being loaded already has its metrics but no glyph set yet, so it cannot match
    // itself. Entries not yet loaded are zero and are skipped.
    for (ULONG i = 0; table && i < RDR_DEVFONT_MAX; ++i)
        if (table[i].pIfi && table[i].pIfi->jWinCharSet == 128 && table[i].pGlyphSet) return table[i].pGlyphSet;
    return CopyDbcsGlyphSet(pdev);
}

// The Western and symbol fonts all take the engine's set of the first 256 characters: one set for the
// table, made for the first of them.
FD_GLYPHSET* WesternGlyphSet(RDR_PDEV* pdev) {
    const auto* table = static_cast<const DevFontEntry*>(pdev->pDevFontTable);
    for (ULONG i = 0; table && i < RDR_DEVFONT_MAX; ++i)
        if (table[i].pIfi && (table[i].pIfi->jWinCharSet == 0 || table[i].pIfi->jWinCharSet == 2) && table[i].pGlyphSet)
            return table[i].pGlyphSet;
    // This set is the engine's allocation, so Rdr_FreeFontTable returns it with EngFreeMem and not
    // GlobalFree.
    return EngComputeGlyphSet(0, 0, 256);
}

// Rounds a 28.4 fixed-point value to a whole pixel, a multiple of 16, with halves going up: 23
// gives 16, 24 gives 32 and -8 gives 0.
LONG RoundPixel(LONG fx) { return (fx + 8) & ~15L; }

}  // namespace

// Takes the resource identifier, which is the table index plus one. A PCL symbol set is coded as
// number * 32 + letter - 64, so 19U is 19 * 32 + 85 - 64 = 629.
WORD Rdr_DevFontSymbolSet(ULONG id) {
    if (id >= 77 && id <= 84) return 621;      // 19M
    if (id >= 101 && id <= 104) return 18540;  // 579L
    if (id >= 109 && id <= 112) return 460;    // 14L
    if (id >= 113 && id <= 128) return 619;    // 19K
    return 629;                                // 19U
}

ULONG Rdr_DevFontCount(RDR_PDEV* pdev) {
    // The count comes from the device settings and is capped because the table always has
    // RDR_DEVFONT_MAX entries.
    const ULONG n = Rdr_OemDev(pdev)->byDeviceFontCount;
    return n >= RDR_DEVFONT_MAX ? RDR_DEVFONT_MAX : n;
}

// The index starts at 0, while GDI's iFace starts at 1. An entry whose resource failed to load is
// still returned, so callers must check pIfi.
DevFontEntry* Rdr_DevFont(RDR_PDEV* pdev, ULONG index) {
    if (!pdev->pDevFontTable || index >= Rdr_DevFontCount(pdev)) return nullptr;
    return static_cast<DevFontEntry*>(pdev->pDevFontTable) + index;
}

BOOL Rdr_LoadDevFont(RDR_PDEV* pdev, DevFontEntry* e, ULONG i) {
    ULONG size = 0;
    const BYTE* res = FindResource(pdev, i + 1, RDR_RT_DEVFONT, &size);
    // The last offset in the record's header is the DWORD at byte 20, hence at least 24 bytes.
    if (!res || size < 24) return FALSE;
    const DWORD ifiAt = Le32(res + 8), descAt = Le32(res + 12), widthsAt = Le32(res + 20);
    // A record whose metrics do not lie inside it is taken as missing.
    if (ifiAt + 4 > size) return FALSE;
    const DWORD cj = Le32(res + ifiAt);
    // The block's first DWORD is its length. It must cover a whole IFIMETRICS, because the
    // adjustments below write to its fixed fields.
    if (cj < sizeof(IFIMETRICS) || cj > size - ifiAt) return FALSE;
    auto* m = static_cast<IFIMETRICS*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, cj));
    if (!m) return TRUE;
    std::memcpy(m, res + ifiAt, cj);
    m->cjThis = cj;
    e->pIfi = m;

    // The metrics as GDI must see a printer outline font.
    const bool fixed = (m->jWinPitchAndFamily & 0x0F) == 1;
    // The stored flags are replaced outright. Rdr_DevFontData later reads the DBCS fixed-pitch and
    // constant-width bits from this value, so a change here also changes the measured metrics.
    m->flInfo = 0x82038;
    if (fixed) m->flInfo = m->jWinCharSet == 128 ? 0x10482038 : 0x483038;
    if (m->fsSelection == 0) m->fsSelection = FM_SEL_REGULAR;
    m->fsType = 2;
    m->ulPanoseCulture = 0;
    if (m->jWinCharSet == 2) {
        m->lCharBias = 0;
        MaskName(m, m->dpwszFamilyName);
        MaskName(m, m->dpwszStyleName);
        MaskName(m, m->dpwszFaceName);
        MaskName(m, m->dpwszUniqueName);
    }
    std::memset(&m->panose, 0, sizeof m->panose);
    m->panose.bSerifStyle = (m->jWinPitchAndFamily & 0xF0) == 0x20 ? 11 : 0;
    // Maps the Windows weight to the PANOSE scale: 400 gives 5 and 700 gives 8.
    m->panose.bWeight = static_cast<BYTE>(m->usWinWeight / 100 + 1);
    m->panose.bProportion = (m->jWinPitchAndFamily & 1) ? 9 : 0;

    // Other character sets keep a null glyph set, which DrvQueryFontTree then returns.
    if (m->jWinCharSet == 0 || m->jWinCharSet == 2)
        e->pGlyphSet = WesternGlyphSet(pdev);
    else if (m->jWinCharSet == 128)
        e->pGlyphSet = DbcsGlyphSet(pdev);

    if (!fixed && m->chLastChar >= m->chFirstChar) {
        // One slot more than the number of characters: a range of 32 to 255 has 224 characters and
        // gets 225 entries, 450 bytes.
        const ULONG count = static_cast<ULONG>(m->chLastChar - m->chFirstChar) + 2;
        e->cbWidths = static_cast<WORD>(count * 2);
        if (!e->pWidths) {
            e->pWidths = static_cast<WORD*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, e->cbWidths));
            // The copy stops at the end of the resource; since the block starts zeroed, entries
            // not covered have width 0.
            if (e->pWidths && widthsAt && widthsAt < size)
                std::memcpy(e->pWidths, res + widthsAt, std::min<ULONG>(e->cbWidths, size - widthsAt));
        }
    } else {
        e->cbWidths = 0;
        e->pWidths = nullptr;
    }

    // Fonts come in groups of four by index, so the order of the resources matters: remainder 1
    // can be emboldened, 2 slanted and 3 both. The descriptor's 'B' and 'I' bytes must agree
    // before a flag is set.
    const ULONG style = i % 4;
    if (descAt && descAt + 25 <= size) {
        std::memcpy(e->szXLFontName, res + descAt + 6, 16);
        e->szXLFontName[16] = 0;
        e->bEmboldened = (style == 1 || style == 3) && res[descAt + 23] == 'B';
        e->bSlanted = (style == 2 || style == 3) && res[descAt + 24] == 'I';
    }
    e->wSymbolSet = Rdr_DevFontSymbolSet(i + 1);
    return TRUE;
}

BOOL Rdr_LoadDevFontTable(RDR_PDEV* pdev) {
    auto* table =
        static_cast<DevFontEntry*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(DevFontEntry) * RDR_DEVFONT_MAX));
    // The table is published before any font is loaded, because the glyph-set helpers search it
    // through pdev to share sets between entries.
    pdev->pDevFontTable = table;
    if (!table) return FALSE;
    const ULONG n = Rdr_DevFontCount(pdev);
    // Results are ignored on purpose of the loop's outcome: a font that cannot be loaded leaves
    // its entry without metrics and the others still load.
    for (ULONG i = 0; i < n; ++i) Rdr_LoadDevFont(pdev, table + i, i);
    return TRUE;
}

void Rdr_FreeFontTable(RDR_PDEV* pdev) {
    auto* table = static_cast<DevFontEntry*>(pdev->pDevFontTable);
    if (!table) return;
    FD_GLYPHSET* dbcs = nullptr;
    FD_GLYPHSET* western = nullptr;
    // Walks the full table and not the current count; unused entries are zero and free nothing.
    for (ULONG i = 0; i < RDR_DEVFONT_MAX; ++i) {
        DevFontEntry& e = table[i];
        // The Western and symbol set comes from the engine, the double-byte set is the table's own
        // copy; each is one for all its fonts.
        if (e.pGlyphSet) {
            // The character set decides which allocator owns the glyph set, so the metrics must be
            // freed after it.
            if (e.pIfi && e.pIfi->jWinCharSet == 128) {
                // The last freed pointer is remembered, so a set shared by several entries is
                // freed at the first and skipped at the rest.
                if (e.pGlyphSet != dbcs) GlobalFree(e.pGlyphSet);
                dbcs = e.pGlyphSet;
            } else {
                if (e.pGlyphSet != western) EngFreeMem(e.pGlyphSet);
                western = e.pGlyphSet;
            }
        }
        if (e.pWidths) GlobalFree(e.pWidths);
        if (e.pIfi) GlobalFree(e.pIfi);
    }
    GlobalFree(table);
    // With the pointer cleared, a second call returns at once and Rdr_DevFont gives null.
    pdev->pDevFontTable = nullptr;
}

// Returns -1 when the font or mode is not handled. Glyph mode returns 0, and extents mode returns
// the structure size, also when pdm is null.
LONG Rdr_DevFontData(RDR_PDEV* pdev, FONTOBJ* pfo, ULONG mode, HGLYPH hg, GLYPHDATA* pgd, FD_DEVICEMETRICS* pdm) {
    if (!pfo || pfo->iFace < 1 || pfo->iFace > Rdr_DevFontCount(pdev) || !pdev->pDevFontTable) return -1;
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    IFIMETRICS* gdi = FONTOBJ_pifi(pfo);
    if (!pxo || !gdi) return -1;
    // The realization must be one of the device fonts (by family name).
    const WCHAR* family = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(gdi) + gdi->dpwszFamilyName);
    // The family may match any entry; the metrics used afterwards come from the entry that iFace
    // names.
    bool known = false;
    for (ULONG i = 0; i < Rdr_DevFontCount(pdev) && !known; ++i) {
        DevFontEntry* e = Rdr_DevFont(pdev, i);
        if (!e->pIfi) continue;
        const WCHAR* name = NameAt(e->pIfi, e->pIfi->dpwszFamilyName);
        known = name && lstrcmpW(name, family) == 0;
    }
    if (!known) return -1;
    DevFontEntry* e = Rdr_DevFont(pdev, pfo->iFace - 1);
    if (!e) return -1;
    XFORML xf{};
    XFORMOBJ_iGetXform(pxo, &xf);
    std::memcpy(e->xfLast, &xf, sizeof e->xfLast);
    IFIMETRICS* M = e->pIfi;
    if (!M) return -1;
    const bool dbcs = M->jWinCharSet == 128, fixed = FixedPitch(M);
    // Despite its name this returns the transformed vector, and len below gives its length.
    // XF_LTOFX yields 28.4 fixed point, XF_LTOL whole device units.
    auto lengthOf = [pxo](ULONG xmode, LONG x, LONG y) {
        POINTL in{x, y}, out{};
        XFORMOBJ_bApplyXform(pxo, xmode, 1, &in, &out);
        return POINTL{out.x, out.y};
    };
    auto len = [&](ULONG xmode, LONG x, LONG y) {
        const POINTL p = lengthOf(xmode, x, y);
        return Rdr_IntHypot(p.x, p.y);
    };

    if (mode == QFD_GLYPHANDBITMAP) {
        if (!pgd) return 0;
        LONG w = 0;
        if (hg < 256 && e->pWidths) {
            ULONG pos = (hg >= M->chFirstChar && hg <= M->chLastChar) ? hg - M->chFirstChar : M->chDefaultChar;
            // cbWidths counts bytes, so half of it is the number of entries; a position past the
            // end gets width 0.
            w = pos < e->cbWidths / 2u ? e->pWidths[pos] : 0;
        } else {
            // Handles from 256 up, and fonts without a width table, share one advance taken from
            // the metrics.
            w = (M->flInfo & FM_INFO_DBCS_FIXED_PITCH) ? M->fwdMaxCharInc : M->fwdAveCharWidth;
        }
        LONG bottom = len(XF_LTOFX, 0, M->rclFontBox.bottom);
        // A length carries no sign, so the sign of the font box edge is put back; a box bottom
        // below the baseline stays negative.
        if (M->rclFontBox.bottom < 0) bottom = -bottom;
        LONG top = len(XF_LTOFX, 0, M->rclFontBox.top);
        if (M->rclFontBox.top < 0) top = -top;
        pgd->fxInkBottom = RoundPixel(bottom);
        pgd->fxInkTop = RoundPixel(top);
        // Transforming 4096 units and scaling by the width afterwards keeps precision. If 4096
        // units measure 8192, a width of 500 gives 8192 * 500 >> 12 = 1000, rounded to 1008, or 63
        // pixels. The 64-bit product avoids overflow.
        const POINTL d = lengthOf(XF_LTOFX, 4096, 0);
        const LONG L = Rdr_IntHypot(d.x, d.y);
        pgd->fxD = pgd->fxAB = RoundPixel(static_cast<LONG>((static_cast<LONGLONG>(L) * w) >> 12));
        // The advance is kept as a vector so that rotated text moves along its baseline; the
        // fixed-point value goes into the high 32 bits.
        pgd->ptqD.x.QuadPart =
            static_cast<LONGLONG>(RoundPixel(static_cast<LONG>((static_cast<LONGLONG>(d.x) * w) >> 12))) << 32;
        pgd->ptqD.y.QuadPart =
            static_cast<LONGLONG>(RoundPixel(static_cast<LONG>((static_cast<LONGLONG>(d.y) * w) >> 12))) << 32;
        pgd->fxA = 0;
        pgd->hg = hg;
        return 0;
    }
    if (mode != QFD_MAXEXTENTS) return -1;
    if (!pdm) return sizeof(FD_DEVICEMETRICS);
    const LONG E = M->fwdUnitsPerEm;
    // The fallback also keeps the division by R below from being by zero.
    const LONG R = Rdr_OemDev(pdev)->nResoV > 0 ? Rdr_OemDev(pdev)->nResoV : 600;
    pdm->flRealizedType = 0;
    POINTL b = lengthOf(XF_LTOFX, E, 0);
    LONG L = Rdr_IntHypot(b.x, b.y);
    // The base and side directions are unit vectors; a transform that collapses the em gives a
    // zero vector instead of a division by zero.
    pdm->pteBase = L ? POINTE{static_cast<FLOATL>(b.x) / L, static_cast<FLOATL>(b.y) / L} : POINTE{0, 0};
    POINTL sd = lengthOf(XF_LTOFX, 0, -E);
    L = Rdr_IntHypot(sd.x, sd.y);
    pdm->pteSide = L ? POINTE{static_cast<FLOATL>(sd.x) / L, static_cast<FLOATL>(sd.y) / L} : POINTE{0, 0};
    // L now holds the em height from the side vector, so this must follow that step. P is that
    // height in pixels and S in points: L = 1600 at 600 dpi gives P = 100 and S = 12.
    const ULONG P = static_cast<ULONG>(std::labs(L)) / 16;
    const ULONG S = P * 72 / static_cast<ULONG>(R);
    LONG leading;
    if (M->jWinPitchAndFamily & 0x10)
        leading = 2;
    else if (M->jWinPitchAndFamily & 0x20)
        leading = S <= 12 ? 2 : S == 13 ? 3 : 4;
    else
        leading = static_cast<LONG>(S * 196 / 1000);
    const LONG box = M->rclFontBox.top - M->rclFontBox.bottom;
    // Leading in points becomes 28.4 pixels (16 / 72 = 2 / 9), less what the font box exceeds 1000
    // units by. With leading 2, R 600, P 100 and box 1150: 266 is cut to 256, minus 16 * 15 = 240,
    // leaves 16, one pixel.
    LONG ext = ((leading * R * 2 / 9) & ~15L) - 16 * ((box - 1000) * static_cast<LONG>(P) / 1000);
    if (ext < 0 || box < 1000 || fixed || (M->flInfo & FM_INFO_DBCS_FIXED_PITCH)) ext = 0;
    pdm->lNonLinearExtLeading = ext;
    // For other fonts the field keeps the value the caller put there.
    if (fixed || (dbcs && (M->flInfo & FM_INFO_DBCS_FIXED_PITCH))) pdm->lNonLinearIntLeading = 0;
    pdm->cxMax = static_cast<ULONG>(len(XF_LTOL, M->fwdMaxCharInc, 0));
    // A nonzero lD tells GDI that all glyphs advance equally, so proportional fonts must report 0.
    pdm->lD = ((!dbcs && fixed) || (dbcs && (M->flInfo & FM_INFO_CONSTANT_WIDTH))) ? static_cast<LONG>(pdm->cxMax) : 0;
    pdm->fxMaxAscender = RoundPixel(len(XF_LTOFX, 0, M->rclFontBox.top));
    LONG desc = std::labs(M->rclFontBox.bottom);
    if (fixed && !(dbcs && (M->flInfo & FM_INFO_DBCS_FIXED_PITCH))) {
        // Trims or extends the descent so that ascent plus descent make 1000 units: top 850 and
        // bottom -200 give 200 + 1000 - 1050 = 150. A negative result is set to 0, since len would
        // turn it positive.
        desc += 1000 + M->rclFontBox.bottom - M->rclFontBox.top;
        if (desc < 0) desc = 0;
    }
    pdm->fxMaxDescender = RoundPixel(len(XF_LTOFX, 0, desc));
    // Font units count upward and device y downward, hence the negated positions.
    pdm->ptlUnderline1 = lengthOf(XF_LTOL, 0, -M->fwdUnderscorePosition);
    pdm->ptlStrikeOut = lengthOf(XF_LTOL, 0, -M->fwdStrikeoutPosition);
    pdm->ptlULThickness = lengthOf(XF_LTOL, 0, M->fwdUnderscoreSize);
    pdm->ptlSOThickness = pdm->ptlULThickness;
    return sizeof(FD_DEVICEMETRICS);
}

// ---- GDI's font entry points ----

namespace {
RDR_PDEV* CheckedFontPdev(DHPDEV dhpdev) {
    RDR_PDEV* pdev = reinterpret_cast<RDR_PDEV*>(dhpdev);
    if (Rdr_CheckPdev(pdev)) return pdev;
    // The entry points that use this check return their own failure value, null or -1, with the
    // last error already set.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}
}  // namespace

PIFIMETRICS APIENTRY DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG_PTR* pid) {
    RDR_PDEV* pdev = CheckedFontPdev(dhpdev);
    if (pid) *pid = 0;
    if (!pdev || iFace < 1) return nullptr;
    DevFontEntry* e = Rdr_DevFont(pdev, iFace - 1);
    // GDI receives the table's own copy, not a new one, so it stays valid only until
    // Rdr_FreeFontTable. The zero in pid marks that there is nothing to release separately.
    return e ? e->pIfi : nullptr;
}

PVOID APIENTRY DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
    RDR_PDEV* pdev = CheckedFontPdev(dhpdev);
    if (pid) *pid = 0;
    // Only the glyph set is offered; other requests, such as kerning pairs, get null.
    if (!pdev || iMode != QFT_GLYPHSET || iFace < 1) return nullptr;
    DevFontEntry* e = Rdr_DevFont(pdev, iFace - 1);
    return e ? e->pGlyphSet : nullptr;
}

LONG APIENTRY DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG) {
    RDR_PDEV* pdev = CheckedFontPdev(dhpdev);
    if (!pdev) return -1;
    return Rdr_DevFontData(pdev, pfo, iMode, hg, pgd, static_cast<FD_DEVICEMETRICS*>(pv));
}

LONG APIENTRY DrvQueryTrueTypeOutline(DHPDEV dhpdev, FONTOBJ*, HGLYPH, BOOL, GLYPHDATA*, ULONG, TTPOLYGONHEADER*) {
    // A valid device gets 0 with no outline data written; only a bad handle is an error.
    return CheckedFontPdev(dhpdev) ? 0 : -1;
}

ULONG APIENTRY DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }

VOID APIENTRY DrvDestroyFont(FONTOBJ* pfo) {
    if (!pfo || !pfo->pvConsumer) return;
    Rdr_FreeTrueTypeCache(pfo->pvConsumer);
    // Cleared so that a repeated call for the same font object does not free the cache twice.
    pfo->pvConsumer = nullptr;
}
