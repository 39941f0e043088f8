// DrvTextOut: one GDI text run as PCL XL. The run's extra and opaque rectangles are filled, the
// characters reach the printer in a resident font (a device font GDI realized, or a TrueType face the
// settings' table replaces by one) or in a downloaded soft font (TrueType outlines or glyph bitmaps),
// and one Text operator carries their codes with explicit spacing.
#include <cmath>
#include <cstring>
#include <memory>

#include "model_data.h"
#include "model_lookups.h"
#include "pclxl_writer.h"
#include "rdr_draw.h"
#include "rdr_fonts.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "rdr_soft_fonts.h"
#include "rdr_text.h"
#include "row_coding.h"
#include "win/codepage.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/strings.h"

namespace {

// 1,000 x sin and cos of tenths of a degree, cut to integers; only magnitudes are used. The table has
// 999 for the sine of 90 degrees (and 1,000 for the other quarter turns), as the printer's firmware
// tables were made.
struct SinCos {
    SHORT sinT[3601];
    SHORT cosT[3601];
    SinCos() {
        // Both ends are included, so 360 degrees, index 3600, has an entry of its own.
        for (int k = 0; k <= 3600; ++k) {
            const double a = k * 3.14159265358979323846 / 1800.0;
            auto cut = [](double v) {
                const double m = std::fabs(1000.0 * v);
                // The small addend keeps exact values from being cut one too low: 1000 times the
                // sine of 30 degrees comes out just under 500 in floating point and would become
                // 499.
                return static_cast<SHORT>(static_cast<int>(m + 1e-7));
            };
            sinT[k] = cut(std::sin(a));
            cosT[k] = cut(std::cos(a));
        }
        sinT[900] = 999;
    }
};
const SinCos& Tables() {
    static const SinCos t;
    return t;
}

POINTL Apply(XFORMOBJ* pxo, ULONG mode, LONG x, LONG y) {
    // The result starts as zero, so a transform that writes nothing yields the point 0,0.
    POINTL in{x, y}, out{};
    XFORMOBJ_bApplyXform(pxo, mode, 1, &in, &out);
    return out;
}

// The family name of GDI's metrics, 0-terminated, and whether it names the vertical form.
const WCHAR* FamilyOf(const IFIMETRICS* m) {
    return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(m) + m->dpwszFamilyName);
}

// Both styles together give 4, not the sum 3; code that tests a single style has to compare with 4
// as well.
DWORD StyleOf(bool bold, bool italic) { return bold && italic ? 4 : italic ? 2 : bold ? 1 : 0; }

// The glyph positions of the run, in one array.
std::unique_ptr<GLYPHPOS[]> Positions(STROBJ* pstro) {
    std::unique_ptr<GLYPHPOS[]> all(new (std::nothrow) GLYPHPOS[pstro->cGlyphs ? pstro->cGlyphs : 1]);
    if (!all) return nullptr;
    // GDI leaves pgp null when the positions come in batches. They are gathered into one array
    // because the spacing needs the position of the next glyph, which may lie in another batch.
    if (pstro->pgp) {
        std::memcpy(all.get(), pstro->pgp, sizeof(GLYPHPOS) * pstro->cGlyphs);
        return all;
    }
    STROBJ_vEnumStart(pstro);
    ULONG done = 0;
    for (bool more = true; more && done < pstro->cGlyphs;) {
        ULONG n = 0;
        GLYPHPOS* batch = nullptr;
        more = STROBJ_bEnum(pstro, &n, &batch) == TRUE;
        for (ULONG i = 0; i < n && done < pstro->cGlyphs; ++i) all[done++] = batch[i];
        // An empty batch ends the loop even if GDI announces more, or it would never finish. The
        // places not filled are zeroed below.
        if (n == 0) break;
    }
    for (; done < pstro->cGlyphs; ++done) all[done] = GLYPHPOS{};
    return all;
}

}  // namespace

LONG Rdr_CharCellHeight(FONTOBJ* pfo, XFORMOBJ* pxo, LONG E) {
    (void)pfo;
    // The em's upward vector is taken to device space, so its length is the height under any
    // rotation. XF_LTOFX returns sixteenths of a pixel, hence the division.
    const POINTL p = Apply(pxo, XF_LTOFX, 0, -E);
    return Rdr_IntHypot(p.x, p.y) / 16;
}

SHORT Rdr_TextAngle(FONTOBJ* pfo, XFORMOBJ* pxo, LONG E) {
    (void)pfo;
    // The upward vector of the em gives the direction: the result is its turn from upright in
    // whole degrees, counterclockwise, worked out in integers.
    const POINTL p = Apply(pxo, XF_LTOFX, 0, -E);
    const LONGLONG x = p.x, y = p.y;
    if (y == 0) return 270;
    LONGLONG t = x * 10000 / y;
    int s = 0;
    if (t > 10000) {
        // Slopes steeper than 45 degrees are inverted, since the series below is meant for ratios
        // up to 1; s remembers which way, and the angle is then taken from the quarter turn.
        t = 100000000 / t;
        s = 1;
    } else if (t < -10000) {
        t = 100000000 / t;
        s = -1;
    }
    LONGLONG g = 0;
    // A continued fraction for the arc tangent, evaluated from its innermost term, with ratios and
    // radians scaled by 10000. For t = 10000 it ends with h = 7854, and 7854 / 174 gives 45
    // degrees.
    for (LONGLONG n = 8; n >= 1; --n) g = n * n * t * t / (g + 10000 * (2 * n + 1));
    const LONGLONG h = t * 10000 / (g + 10000);
    const LONGLONG d = s == -1 ? -15707 - h : h;
    LONGLONG a = d / 174;
    if (s == 1) a = 90 - a;
    if (s == -1) {
        // The arc tangent cannot tell opposite directions apart, so the signs of x and y choose
        // the half. An up vector leaning right at 45 degrees has x > 0 and y < 0, gives -45 and
        // becomes 315.
        a += (x > 0 && y < 0) ? 360 : 180;
    } else if (x > 0 && y > 0) {
        a += 180;
    } else if (x > 0 && y < 0) {
        a += 360;
    } else if (x < 0 && y > 0) {
        a += 180;
    }
    return static_cast<SHORT>(a);
}

SHORT* Rdr_TextSpacing(RDR_PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, const GLYPHPOS* pos, LONG angle, BOOL deviceFont) {
    const ULONG n = pstro->cGlyphs;
    // The memory comes zeroed, so the last glyph, which has no successor, keeps a spacing of 0 in
    // both halves.
    auto* sp = static_cast<SHORT*>(GlobalAlloc(GPTR, sizeof(SHORT) * 2 * (n ? n : 1)));
    if (!sp) return nullptr;
    SHORT* xs = sp;
    SHORT* ys = sp + n;
    const FLONG all = SO_ZERO_BEARINGS | SO_CHAR_INC_EQUAL_BM_BASE | SO_MAXEXT_EQUAL_BM_SIDE;
    const SinCos& t = Tables();
    for (ULONG i = 0; i + 1 < n; ++i) {
        // Unless all three flags are set, the distance between neighbouring positions is the
        // spacing, rotated or not. With all of them set it is worked out from each glyph's advance
        // and the angle.
        if ((pstro->flAccel & all) != all) {
            xs[i] = static_cast<SHORT>(pos[i + 1].ptl.x - pos[i].ptl.x);
            ys[i] = static_cast<SHORT>(pos[i + 1].ptl.y - pos[i].ptl.y);
            continue;
        }
        LONG a = 0;
        if (deviceFont) {
            GLYPHDATA gd{};
            if (Rdr_DevFontData(pdev, pfo, QFD_GLYPHANDBITMAP, pos[i].hg, &gd, nullptr) == 0) a = gd.fxD / 16;
        } else {
            HGLYPH hg = pos[i].hg;
            GLYPHDATA* gd = nullptr;
            if (FONTOBJ_cGetGlyphs(pfo, FO_HGLYPHS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) == 1 && gd) a = gd->fxD / 16;
        }
        if (a == 0) continue;
        LONG k = angle * 10;
        if (k > 3600) k %= 3600;
        if (k < 0) k = 0;
        // The tables hold magnitudes, so the signs are put back below; y is negative for 0 to 180
        // degrees because device y grows downwards. An advance of 20 at 180 degrees gives x = -20,
        // and at 90 degrees y = -19, as the table has 999 there.
        LONG x = t.cosT[k] * a / 1000, y = t.sinT[k] * a / 1000;
        if (angle >= 90 && angle <= 270) x = -x;
        if (angle >= 0 && angle <= 180) y = -y;
        xs[i] = static_cast<SHORT>(x);
        ys[i] = static_cast<SHORT>(y);
    }
    return sp;
}

namespace {

// The substitution of a TrueType face by a device font: the entry index, or -1.
int Substitute(RDR_PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, const IFIMETRICS* gdi, const CHAR* family, bool vertical,
               DWORD codePage) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    if (dm->nTTFont != 0 || dm->SubFontEntryNum == 0 || (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT)) return -1;
    if (!(codePage == 0 || codePage == 932 || codePage == 1252 || (gdi->flInfo & FM_INFO_DSIG))) return -1;
    // A vertical face has an @ before its name, which the settings' table is matched without.
    const CHAR* name = vertical ? family + 1 : family;
    LONG key = 0;
    // The table is keyed by the sum of the name's bytes: "AB" gives 65 + 66 = 131.
    for (const CHAR* p = name; *p; ++p) key += static_cast<BYTE>(*p);
    const int rows = dm->SubFontEntryNum < OEMDEV_SUBFONT_MAX ? dm->SubFontEntryNum : OEMDEV_SUBFONT_MAX;
    int row = -1;
    for (int i = 0; i < rows && row < 0; ++i) {
        if (dm->SubTTFontNameNumber[i] != key) continue;
        // Different faces can share a byte sum: a row that carries its face's name must also match it.
        if (dm->SubTTFontName[i][0] && std::strncmp(dm->SubTTFontName[i], name, sizeof dm->SubTTFontName[i]) != 0)
            continue;
        row = i;
    }
    if (row < 0) return -1;
    const BYTE cs = gdi->jWinCharSet;
    const WCHAR* text = pstro->pwszOrg;
    const ULONG n = pstro->cGlyphs;
    if (!text) return -1;
    // From here on each character must exist in the device font. A single one it cannot print
    // refuses the substitution, and the whole run goes as a soft font.
    if (codePage != 1252 && cs != 128 && cs != 2) {
        for (ULONG i = 0; i < n; ++i)
            if (text[i] > 0xFF) return -1;
    }
    if (cs == 128) {
        for (ULONG i = 0; i < n; ++i)
            if (!Rdr_CharInDeviceRepertoire(text[i])) return -1;
    }
    if (cs == 2) {
        std::unique_ptr<CHAR[]> b(new (std::nothrow) CHAR[n + 1]());
        if (!b) return -1;
        Rdr_WideToCodePage(text, static_cast<int>(n), b.get(), static_cast<int>(n + 1), CP_SYMBOL);
        for (ULONG i = 0; i < n; ++i)
            if (b[i] == 0) return -1;
    }
    // Device fonts stand in groups of four: regular, bold, italic, bold italic. Font number 3 in
    // bold italic gives 2 * 4 + 3 = 11. Number 0 stays below zero with both styles added, so it is
    // refused.
    int j = (dm->bySubPrnFontIndex[row] - 1) * 4;
    if ((pfo->flFontType & FO_SIM_BOLD) || (gdi->fsSelection & FM_SEL_BOLD)) j += 1;
    if ((pfo->flFontType & FO_SIM_ITALIC) || (gdi->fsSelection & FM_SEL_ITALIC)) j += 2;
    if (j < 0 || j > 127) return -1;
    DevFontEntry* e = Rdr_DevFont(pdev, static_cast<ULONG>(j));
    // The character set must be the same, because Rdr_DrawText later chooses the coding of the
    // text by the device font's set.
    if (!e || !e->pIfi || e->pIfi->jWinCharSet != cs) return -1;
    return j;
}

}  // namespace

BOOL Rdr_DrawText(RDR_PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                  BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, MIX mix) {
    if (!pstro || !pfo || pstro->cGlyphs == 0) return TRUE;
    const ModelData* model = Rdr_Model();
    const bool wmRop =
        model && model->Watermark_DrawType == 2 && pdev->xl.bDriverDrawing && Rdr_OemDev(pdev)->WmkInfo.bBkGrnd;
    IFIMETRICS* gdi = FONTOBJ_pifi(pfo);
    const bool postscript = (pfo->flFontType & FO_POSTSCRIPT) || (gdi && (gdi->flInfo & FM_INFO_TECH_TYPE1));
    const DWORD codePage = STROBJ_dwGetCodePage(pstro);
    DWORD id = codePage + pfo->iUniq;

    Rdr_SelectClip(pdev, pco, nullptr);
    auto fill = [&](RECTL* r, BRUSHOBJ* brush, BYTE rop) {
        Rdr_SelectBrush(pdev, brush, nullptr, 1);
        if (wmRop)
            XL_SetROP(pdev, 0xA8);
        else
            XL_SetRasterOps(pdev, rop);
        Rdr_RealizePen(pdev, nullptr, nullptr, nullptr, 0);
        XL_SetFillMode(pdev, 1);
        const XlBox box{static_cast<SHORT>(r->left), static_cast<SHORT>(r->top), static_cast<SHORT>(r->right),
                        static_cast<SHORT>(r->bottom)};
        XL_Rectangle(pdev, &box);
    };
    // The list of extra rectangles ends with one whose four sides are zero. They take the
    // foreground brush and the low byte of the mix, the opaque rectangle the background brush and
    // the high byte. The opaque rectangle comes before the text so that it lies beneath it.
    if (prclExtra)
        for (RECTL* r = prclExtra; r->left || r->top || r->right || r->bottom; ++r)
            fill(r, pboFore, static_cast<BYTE>(Rdr_Rop2ToRop3(mix & 0xFF)));
    if (prclOpaque) fill(prclOpaque, pboOpaque, static_cast<BYTE>(Rdr_Rop2ToRop3((mix >> 8) & 0xFF)));

    // The fills above may have left another brush and raster operation, so both are set anew. The
    // mix serves the rectangles only; the characters use a fixed operation.
    Rdr_SelectBrush(pdev, pboFore, nullptr, 3);
    XL_SetRasterOps(pdev, wmRop ? 0xA8 : 0xFC);
    Rdr_RealizePen(pdev, nullptr, nullptr, nullptr, 0);
    XL_SetFillMode(pdev, 1);

    // The font.
    int j = -1;  // device-font entry
    bool soft = false, bitmap = false;
    const IFIMETRICS* M = nullptr;
    LONG E = 0;
    CHAR family[64] = {};
    bool vertical = false;
    DWORD simStyle = 0, nameStyle = 0;
    auto familyBytes = [&]() {
        const BYTE cs = gdi->jWinCharSet;
        const int cp = cs == 0 ? 1252 : cs == 128 ? 932 : CP_ACP;
        const WCHAR* f = FamilyOf(gdi);
        Rdr_WideToCodePage(f, lstrlenW(f), family, 63, cp);
        family[63] = 0;
        vertical = family[0] == '@';
    };
    // iFace counts the driver's own fonts from 1, the device-font table from 0.
    if (pfo->iFace >= 1 && pfo->iFace <= Rdr_DevFontCount(pdev) && (pfo->flFontType & FO_TYPE_DEVICE)) {
        j = static_cast<int>(pfo->iFace) - 1;
        DevFontEntry* e = Rdr_DevFont(pdev, static_cast<ULONG>(j));
        if (!e || !e->pIfi) return TRUE;
        M = e->pIfi;
        E = M->fwdUnitsPerEm;
        id = pfo->iUniq;
    } else if (pfo->flFontType & FO_TYPE_TRUETYPE) {
        if (!gdi || !Rdr_IsReadablePointer(gdi)) return TRUE;
        E = gdi->fwdUnitsPerEm;
        familyBytes();
        // simStyle is what GDI would simulate, which the printer has to imitate on outlines;
        // nameStyle is what the face itself has, and it tells downloaded fonts apart.
        simStyle = StyleOf(pfo->flFontType & FO_SIM_BOLD, pfo->flFontType & FO_SIM_ITALIC);
        nameStyle = StyleOf(gdi->fsSelection & FM_SEL_BOLD, gdi->fsSelection & FM_SEL_ITALIC);
        j = Substitute(pdev, pfo, pstro, gdi, family, vertical, codePage);
        if (j >= 0) {
            M = Rdr_DevFont(pdev, static_cast<ULONG>(j))->pIfi;
        } else {
            soft = true;
            M = gdi;
        }
    } else if (postscript) {
        if (!gdi || !Rdr_IsReadablePointer(gdi)) return TRUE;
        soft = bitmap = true;
        M = gdi;
        E = gdi->fwdUnitsPerEm;
        familyBytes();
        // The extra bit keeps these styles distinct from those of TrueType faces.
        nameStyle = 0x80 | StyleOf(gdi->fsSelection & FM_SEL_BOLD, gdi->fsSelection & FM_SEL_ITALIC);
    } else {
        return TRUE;  // a raster font: not drawn
    }

    // The transform and the angle.
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    XFORML xf{};
    bool haveXform = pxo && M && Rdr_IsReadablePointer(M) && XFORMOBJ_iGetXform(pxo, &xf) != DDI_ERROR;
    float a11 = 0, a12 = 0, a21 = 0, a22 = 0;
    LONG angle = 0;
    if (haveXform) {
        // The em in device pixels with eight binary places. The shift rounds down, so a remainder
        // of -0.3 pixels becomes -1 while 0.3 becomes 0; this is why -1 counts as zero in the
        // tests below.
        const float u = static_cast<float>(M->fwdUnitsPerEm) * 256.0f;
        a11 = u * xf.eM11, a12 = u * xf.eM12, a21 = u * xf.eM21, a22 = u * xf.eM22;
        const LONG t11 = static_cast<LONG>(a11) >> 8, t12 = static_cast<LONG>(a12) >> 8,
                   t21 = static_cast<LONG>(a21) >> 8, t22 = static_cast<LONG>(a22) >> 8;
        if ((t11 == 0 && t22 == 0) || (t11 == -1 && t22 == -1))
            angle = t12 > 0 ? 270 : 90;
        else if ((t12 == 0 && t21 == 0) || (t12 == -1 && t21 == -1))
            angle = t11 > 0 ? 0 : 180;
        else
            angle = Rdr_TextAngle(pfo, pxo, E);
    }
    XL_NewPath(pdev);

    const std::unique_ptr<GLYPHPOS[]> pos = Positions(pstro);
    if (!pos) return TRUE;
    CHAR softName[RDR_SOFT_FONT_NAME_SIZE] = {};
    if (soft) {
        if (Rdr_OemDev(pdev)->nFontDownLoad == 2) bitmap = true;
        if (vertical || postscript) {
            // The bitmaps already have their final shape, and the block that sets these values for
            // outlines is passed over for them. What an earlier run left set has to be cleared
            // here.
            XL_SetCharBoldValue(pdev, 0);
            XL_SetCharShear(pdev, 0, 0);
            XL_SetCharScale(pdev, 1.0f, 1.0f);
            XL_SetCharAngle(pdev, 0);
            bitmap = true;
        }
        // This has to come before SetFont, as the download decides the name the font is selected
        // by.
        if (Rdr_IsReadablePointer(M))
            Rdr_DownloadRun(pdev, pfo, pstro, pos.get(), family, id, nameStyle,
                            (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0, bitmap, softName);
    }
    // Without a transform neither size nor scale can be worked out, so the run ends with its
    // rectangles.
    if (!haveXform) return TRUE;

    if (!(soft && bitmap)) {
        const DevFontEntry* e = j >= 0 ? Rdr_DevFont(pdev, static_cast<ULONG>(j)) : nullptr;
        const bool bold = e ? ((j % 4 == 1 || j % 4 == 3) && e->bEmboldened) : (simStyle == 1 || simStyle == 4);
        const bool italic = e ? ((j % 4 == 2 || j % 4 == 3) && e->bSlanted) : (simStyle == 2 || simStyle == 4);
        if (bold) {
            // Emboldening and slant are set with the angle at 0; the run's own angle follows after
            // all of them.
            if (angle != 0) XL_SetCharAngle(pdev, 0);
            XL_SetCharBoldValue(pdev, 0.015f);
        } else {
            XL_SetCharBoldValue(pdev, 0);
        }
        float shear = 0;
        if (italic) {
            if (angle != 0) XL_SetCharAngle(pdev, 0);
            shear = 0.31623f;
        }
        XL_SetCharShear(pdev, shear, 0);
        // The character size carries the height alone, so the width goes as a horizontal scale: an
        // em 50 wide and 100 high gives 0.5. At quarter turns the em lies in the other two matrix
        // elements.
        float r = 1.0f;
        if (a11 != 0 && a22 != 0)
            r = a11 / a22;
        else if (a12 != 0 && a21 != 0)
            r = std::fabs(a12) / std::fabs(a21);
        if (r != 0) XL_SetCharScale(pdev, r, 1.0f);
    }
    XL_SetCharAngle(pdev, static_cast<SHORT>(soft && bitmap ? 0 : angle));

    // SetFont when the font changed.
    CHAR wanted[64] = {};
    // Where the code below reads dev, soft is false, and then j names a device font that was found
    // above.
    const DevFontEntry* dev = j >= 0 ? Rdr_DevFont(pdev, static_cast<ULONG>(j)) : nullptr;
    if (soft) {
        std::memcpy(wanted, softName, RDR_SOFT_FONT_NAME_SIZE);
    } else if (vertical) {
        wanted[0] = '@';
        std::memcpy(wanted + 1, dev->szXLFontName, 15);
    } else {
        std::memcpy(wanted, dev->szXLFontName, 16);
    }
    // The identifier alone is not enough: it is a sum of code page and GDI's number, so 932 + 5
    // and 0 + 937 meet, and the name settles it. A number of 0 means GDI gives the font no lasting
    // identity, so it is set each time. All 64 bytes are compared, hence the zero fill.
    if (id != pdev->dwCurFontId || pfo->iUniq == 0 || std::memcmp(wanted, pdev->szCurFontName, 64) != 0) {
        XlFontSelection sel{};
        std::memcpy(sel.szName, wanted, 64);
        const LONG h = Rdr_CharCellHeight(pfo, pxo, E);
        sel.wCharSize = static_cast<WORD>(h ? h : 1);
        sel.wSymbolSet = soft ? 0 : dev->wSymbolSet;
        XL_SetFont(pdev, &sel);
        std::memcpy(pdev->szCurFontName, wanted, 64);
    }
    pdev->dwCurFontId = id;

    XL_SetCursor(pdev, pos[0].ptl.x, pos[0].ptl.y);
    // A TrueType face replaced by a device font still takes its advances from GDI, so the line
    // keeps the layout the application computed.
    SHORT* spacing = Rdr_TextSpacing(pdev, pfo, pstro, pos.get(), angle, j >= 0 && (pfo->flFontType & FO_TYPE_DEVICE));
    if (!spacing) return TRUE;
    const ULONG n = pstro->cGlyphs;
    const WCHAR* text = pstro->pwszOrg;
    std::unique_ptr<WORD[]> wide;
    std::unique_ptr<CHAR[]> narrow;
    BOOL bWide = TRUE, dbcs = FALSE;
    const void* codes = nullptr;
    // Glyph-index runs and runs without text send GDI's handles.
    std::unique_ptr<WORD[]> handles;
    if (!text || (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT)) {
        handles.reset(new (std::nothrow) WORD[n]);
        if (handles)
            for (ULONG i = 0; i < n; ++i)
                handles[i] = text && !(pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) ? text[i] : static_cast<WORD>(pos[i].hg);
        codes = handles.get();
    } else {
        codes = text;
    }
    if (!soft && text && !(pstro->flAccel & SO_GLYPHINDEX_TEXTOUT)) {
        const BYTE cs = dev->pIfi->jWinCharSet;
        if (cs == 0 || cs == 2) {
            narrow.reset(new (std::nothrow) CHAR[n + 1]());
            if (narrow) {
                Rdr_WideToCodePage(text, static_cast<int>(n), narrow.get(), static_cast<int>(n + 1),
                                   cs == 0 ? 1252 : CP_SYMBOL);
                codes = narrow.get();
                bWide = FALSE;
            }
        } else if (cs == 128) {
            dbcs = TRUE;
            bool single = true;
            // If each character has a one-byte code, plain or half-width katakana, the run goes as
            // bytes. One other character makes the whole run 16-bit, so there is one code for each
            // spacing value.
            for (ULONG i = 0; i < n && single; ++i) single = text[i] < 0x7F || (text[i] >= 0xFF61 && text[i] <= 0xFF9F);
            if (single) {
                narrow.reset(new (std::nothrow) CHAR[n + 1]());
                if (narrow) {
                    Rdr_WideToCodePage(text, static_cast<int>(n), narrow.get(), static_cast<int>(n + 1), 932);
                    codes = narrow.get();
                    bWide = FALSE;
                }
            } else {
                wide.reset(new (std::nothrow) WORD[n]);
                if (wide) {
                    for (ULONG i = 0; i < n; ++i) {
                        CHAR mb[4] = {};
                        const int k = Rdr_WideToCodePage(text + i, 1, mb, 4, 932);
                        // The lead byte goes to the high half: U+3042 becomes 0x82A0, while the
                        // letter A stays 0x0041.
                        wide[i] = k >= 2 ? static_cast<WORD>((static_cast<BYTE>(mb[0]) << 8) | static_cast<BYTE>(mb[1]))
                                         : static_cast<BYTE>(mb[0]);
                    }
                    codes = wide.get();
                }
            }
        }
    }
    const BOOL glyphIndex = (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) ? TRUE : FALSE;
    if (codes) {
        // The y values start n entries after the x values. A single character has no distance to a
        // next one and goes without spacing.
        XL_Text(pdev, bWide, glyphIndex, dbcs, codes, n > 1 ? spacing : nullptr, n > 1 ? spacing + n : nullptr, n);
        Rdr_RecordTextArea(pdev, bWide, glyphIndex, dbcs, codes, n, pco, pstro);
    }
    GlobalFree(spacing);
    return TRUE;
}

BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                         BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    RDR_PDEV* pdev = Rdr_PdevOfSurface(pso);
    // A surface that is not the driver's own is left to GDI's engine.
    if (!pdev) return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
    pdev->bDrawCalled = 1;
    // Reported as done, so that GDI does not try the text another way.
    if (pdev->bDiscardOutput) return TRUE;
    return Rdr_DrawText(pdev, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, mix);
}
