// Pens from GDI line attributes, and the clip (page, rectangle or path) with its caches.
#include <cmath>
#include <cstring>

#include "draw_engine.h"
#include "pclxl_writer.h"
#include "rdr_draw.h"
#include "rdr_helpers.h"
#include "rdr_output.h"
#include "row_coding.h"
#include "win/memory.h"

// abLastValue bytes of the encoder state: line cap and join written (255 until then).
#define RDR_LAST_LINE_CAP 0
#define RDR_LAST_LINE_JOIN 1

namespace {

// A geometric length (world units) as a whole number, 0 for a value that is not a plain number.
LONG WholeLength(FLOATL v) { return std::isfinite(v) && std::fabs(v) < 1e9f ? static_cast<LONG>(v) : 0; }

// A geometric length in device units: scaled by the transform's first element in 24.8 fixed point.
LONG ToDevice(LONG v, LONG scale) {
    const int64_t d = static_cast<int64_t>(v) * scale / 256;
    return static_cast<LONG>(d > 0x7FFFFFFF ? 0x7FFFFFFF : (d < -0x7FFFFFFF ? -0x7FFFFFFF : d));
}

// The pen's cap and join as the stream writes them; 1 (round) for cosmetic pens and where no join is given.
BYTE StreamCap(const RdrPenDesc& pen, bool geometric) { return geometric ? static_cast<BYTE>(pen.nCap) : 1; }
BYTE StreamJoin(const RdrPenDesc& pen, bool geometric) {
    return geometric && pen.nJoin <= 2 ? static_cast<BYTE>(pen.nJoin) : 1;
}

WORD Clamp16(int64_t v) { return static_cast<WORD>(v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v)); }

}  // namespace

BOOL Rdr_PenFromLineAttrs(RDR_PDEV* pdev, const LINEATTRS* la, XFORMOBJ* pxo, RdrPenDesc* pen) {
    std::memset(pen, 0, sizeof *pen);
    pen->nKind = RDR_PEN_SOLID;
    pen->nCap = 0;
    pen->nJoin = 3;
    pen->eMiterLimit = la->eMiterLimit;
    const bool geometric = (la->fl & LA_GEOMETRIC) != 0;
    // Geometric widths and dashes come in world units: both go to device units by the same factor, its
    // size only (a mirrored page keeps its line widths and dashes).
    LONG scale = 256;
    if (geometric) {
        XFORML m{};
        if (pxo && rdr_engine::XFORMOBJ_iGetXform(pxo, &m) == GX_SCALE && std::isfinite(m.eM11) &&
            std::fabs(m.eM11) < 65536.0f)
            scale = static_cast<LONG>(std::fabs(m.eM11) * 256.0f);
    }
    if (la->pstyle && la->cstyle > 0) {
        const DWORD n = la->cstyle < RDR_PEN_MAX_DASHES ? la->cstyle : RDR_PEN_MAX_DASHES;
        bool any = false;
        for (DWORD i = 0; i < n; ++i) {
            int64_t v = geometric ? ToDevice(WholeLength(la->pstyle[i].e), scale) : int64_t{la->pstyle[i].l} * 12;
            if (v < 0) v = 0;
            if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
            pen->adwDash[i] = static_cast<DWORD>(v);
            any = any || v != 0;
        }
        pen->nDashes = any ? n : 0;
        pen->nKind = any ? RDR_PEN_DASHED : RDR_PEN_SOLID;
    }
    switch (la->iEndCap) {
        case ENDCAP_ROUND: pen->nCap = 1; break;
        case ENDCAP_SQUARE: pen->nCap = 2; break;
        default: pen->nCap = 0; break;
    }
    switch (la->iJoin) {
        case JOIN_ROUND: pen->nJoin = 1; break;
        case JOIN_BEVEL: pen->nJoin = 2; break;
        case JOIN_MITER: pen->nJoin = 0; break;
        default: break;
    }
    LONG width = geometric ? ToDevice(WholeLength(la->elWidth.e), scale) : la->elWidth.l;
    if (width < 0) width = pdev->dwLogPixelsX == 300 ? 4 : 8;
    pen->nWidth = width;
    return TRUE;
}

BOOL Rdr_RealizePen(RDR_PDEV* pdev, const LINEATTRS* la, BRUSHOBJ* pbo, XFORMOBJ* pxo, int mode) {
    if (!la) {
        XL_SetPenSource(pdev, nullptr, TRUE);
        return FALSE;
    }
    const bool gray = Rdr_IsGrayOutput(pdev) != 0;
    XL_SetColorSpace(pdev, gray ? 1 : 2, nullptr, 0);
    RdrPenDesc pen;
    Rdr_PenFromLineAttrs(pdev, la, pxo, &pen);
    DWORD color = 0;
    if (pbo) {
        if (pbo->iSolidColor != 0xFFFFFFFF) {
            color = pbo->iSolidColor;
        } else if (const RdrRealizedBrush* rb = Rdr_RealizedBrushOf(pbo)) {
            color = rb->crFore;
        }
    }
    if (gray) {
        const BYTE g = Rdr_PrintBlackGray(pdev, Rdr_GrayOf(color), mode);
        XL_SetPenSource(pdev, &g, FALSE);
    } else {
        const BYTE rgb[3] = {static_cast<BYTE>(color), static_cast<BYTE>(color >> 8), static_cast<BYTE>(color >> 16)};
        XL_SetPenSource(pdev, rgb, FALSE);
    }
    XL_SetPenWidth(pdev, Clamp16(pen.nWidth));
    // A wide pen's own ends and corners: round ones would fill a dash's gaps and lengthen every line.
    const bool geometric = (la->fl & LA_GEOMETRIC) != 0;
    BYTE* last = pdev->xl.abLastValue;
    const BYTE cap = StreamCap(pen, geometric), join = StreamJoin(pen, geometric);
    if (last[RDR_LAST_LINE_CAP] != cap) {
        XL_SetLineCap(pdev, cap);
        last[RDR_LAST_LINE_CAP] = cap;
    }
    if (last[RDR_LAST_LINE_JOIN] != join) {
        XL_SetLineJoin(pdev, join);
        last[RDR_LAST_LINE_JOIN] = join;
    }
    if (pen.nDashes) {
        WORD dashes[RDR_PEN_MAX_DASHES];
        for (DWORD i = 0; i < pen.nDashes; ++i) dashes[i] = Clamp16(pen.adwDash[i]);
        XL_SetLineDash(pdev, dashes, static_cast<int>(pen.nDashes));
    } else {
        XL_SetLineDash(pdev, nullptr, -1);
    }
    return TRUE;
}

// ---- clips ----

void Rdr_FreeClipCache(RDR_PDEV* pdev) {
    if (pdev->pClipPoints) {
        const SIZE_T slots = GlobalSize(pdev->pClipPoints) / sizeof(BYTE*);
        for (DWORD i = 0; i < pdev->nClipRecords && i < slots; ++i)
            if (pdev->pClipPoints[i]) GlobalFree(pdev->pClipPoints[i]);
        GlobalFree(pdev->pClipPoints);
    }
    if (pdev->pClipSizes) GlobalFree(pdev->pClipSizes);
    pdev->pClipPoints = nullptr;
    pdev->pClipSizes = nullptr;
    pdev->nClipRecords = 0;
}

void Rdr_ForgetClip(RDR_PDEV* pdev) {
    pdev->dwClipUniq = 0;
    pdev->bClipComplexity = pdev->bClipFComplexity = pdev->bClipMode = pdev->bClipOptions = 0;
}

namespace {

BOOL ClipToPage(RDR_PDEV* pdev) {
    BOOL ok = XL_SetClipToPage(pdev) && XL_SetClipMode(pdev, 0);
    Rdr_FreeClipCache(pdev);
    return ok;
}

}  // namespace

BOOL Rdr_SelectClip(RDR_PDEV* pdev, CLIPOBJ* pco, void*) {
    if (pdev->bTabSheet) return TRUE;  // a tab sheet keeps its own clip
    if (!pco) {
        Rdr_ForgetClip(pdev);
        ClipToPage(pdev);
        return TRUE;
    }
    if (pco->iUniq != 0 && pco->iUniq == pdev->dwClipUniq && pco->iDComplexity == pdev->bClipComplexity &&
        pco->iDComplexity == DC_RECT && std::memcmp(&pco->rclBounds, &pdev->rclClip, sizeof(RECTL)) == 0)
        return TRUE;
    if (pco->iUniq != 0) {
        pdev->dwClipUniq = pco->iUniq;
        pdev->bClipComplexity = pco->iDComplexity;
        pdev->bClipFComplexity = pco->iFComplexity;
        pdev->bClipMode = pco->iMode;
        pdev->bClipOptions = pco->fjOptions;
        if (pco->iDComplexity == DC_RECT) pdev->rclClip = pco->rclBounds;
    } else {
        Rdr_ForgetClip(pdev);
    }
    switch (pco->iDComplexity) {
        case DC_RECT: {
            XL_SetClipToPage(pdev);
            XL_SetClipMode(pdev, 1);
            if (!(pdev->xl.bDriverDrawing && !Rdr_OemDev(pdev)->bScaleAuto)) {
                const RECTL& r = pco->rclBounds;
                const XlBox box{Rdr_ClampToDevice(r.left), Rdr_ClampToDevice(r.top), Rdr_ClampToDevice(r.right),
                                Rdr_ClampToDevice(r.bottom)};
                XL_SetClipRectangle(pdev, &box);
                // The page clip has to be written again before the next page-wide or rectangle clip.
                pdev->xl.dwPageClip = 0;
                XL_ClipToPageBox(pdev);
            }
            Rdr_FreeClipCache(pdev);
            return TRUE;
        }
        case DC_COMPLEX: {
            PATHOBJ* ppo = rdr_engine::CLIPOBJ_ppoGetPath(pco);
            if (!ppo) return ClipToPage(pdev), TRUE;
            Rdr_ConvertPath(pdev, ppo, 1);
            rdr_engine::EngDeletePath(ppo);
            return TRUE;
        }
        default: ClipToPage(pdev); return TRUE;
    }
}
