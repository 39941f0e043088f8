// Pens from GDI line attributes, and the clip (page, rectangle or path) with its caches.
#include <cmath>
#include <cstring>

#include "draw_engine.h"
#include "rdr_draw.h"
#include "rdr_services.h"
#include "win/memory.h"

// abLastValue bytes of the encoder state: line cap and join written (255 until then).
#define RDR_LAST_LINE_CAP 0
#define RDR_LAST_LINE_JOIN 1

BOOL Rdr_PenFromLineAttrs(RDR_PDEV* pdev, const LINEATTRS* la, XFORMOBJ* pxo, RdrPenDesc* pen) {
  std::memset(pen, 0, sizeof *pen);
  pen->nKind = RDR_PEN_SOLID;
  pen->nCap = 0;
  pen->nJoin = 3;
  pen->eMiterLimit = la->eMiterLimit;
  const bool geometric = (la->fl & LA_GEOMETRIC) != 0;
  if (la->pstyle && la->cstyle > 0) {
    const DWORD n = la->cstyle < RDR_PEN_MAX_DASHES ? la->cstyle : RDR_PEN_MAX_DASHES;
    bool any = false;
    for (DWORD i = 0; i < n; ++i) {
      LONG v = geometric ? static_cast<LONG>(la->pstyle[i].e) : la->pstyle[i].l * 12;
      if (v < 0) v = 0;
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
  LONG width;
  if (geometric) {
    const float w = la->elWidth.e;
    width = std::isfinite(w) && std::fabs(w) < 1e9f ? static_cast<LONG>(w) : 0;
    XFORML m{};
    if (pxo && rdr_engine::XFORMOBJ_iGetXform(pxo, &m) == GX_SCALE && std::isfinite(m.eM11) && std::fabs(m.eM11) < 65536.0f) {
      const LONG scale = static_cast<LONG>(m.eM11 * 256.0f);
      width = static_cast<LONG>(static_cast<int64_t>(width) * scale / 256);
    }
  } else {
    width = la->elWidth.l;
  }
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
  const LONG width = pen.nWidth < 0 ? 0 : (pen.nWidth > 0xFFFF ? 0xFFFF : pen.nWidth);
  XL_SetPenWidth(pdev, static_cast<WORD>(width));
  BYTE* last = pdev->xl.abLastValue;
  if (last[RDR_LAST_LINE_CAP] != 1) {
    XL_SetLineCap(pdev, 1);
    last[RDR_LAST_LINE_CAP] = 1;
  }
  if (last[RDR_LAST_LINE_JOIN] != 1) {
    XL_SetLineJoin(pdev, 1);
    last[RDR_LAST_LINE_JOIN] = 1;
  }
  if (pen.nDashes) {
    WORD dashes[RDR_PEN_MAX_DASHES];
    for (DWORD i = 0; i < pen.nDashes; ++i) dashes[i] = static_cast<WORD>(pen.adwDash[i]);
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
    default:
      ClipToPage(pdev);
      return TRUE;
  }
}
