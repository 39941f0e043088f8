// Weak stand-ins for the engine's object and raster services that the platform does not offer yet; each
// gives way to the platform's own as it arrives. Without them a path enumerates empty, a brush cannot be
// realized and a raster service fails with ERROR_NOT_SUPPORTED.
#include "draw_engine.h"
#include "win/errors.h"

#define RDR_PENDING __attribute__((weak))

namespace {
BOOL NotYet() {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
}  // namespace

extern "C" {
RDR_PENDING VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ*) {}
RDR_PENDING BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ*, PATHDATA* ppd) {
  if (ppd) *ppd = PATHDATA{};
  return FALSE;
}
RDR_PENDING VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ*, RECTFX* prectfx) {
  if (prectfx) *prectfx = RECTFX{};
}
RDR_PENDING PATHOBJ* APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ*) { return nullptr; }
RDR_PENDING VOID APIENTRY EngDeletePath(PATHOBJ*) {}
RDR_PENDING PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ*, ULONG) { return nullptr; }
RDR_PENDING PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) { return pbo ? pbo->pvRbrush : nullptr; }
RDR_PENDING ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  if (pxlo && pxlo->pulXlate && iColor < pxlo->cEntries) return pxlo->pulXlate[iColor];
  return iColor;
}
RDR_PENDING BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*,
                                               BRUSHOBJ*, POINTL*, MIX, FLONG) {
  return NotYet();
}
RDR_PENDING BOOL APIENTRY EngCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) { return NotYet(); }
RDR_PENDING BOOL APIENTRY EngStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                        RECTL*, RECTL*, POINTL*, ULONG) {
  return NotYet();
}
RDR_PENDING BOOL APIENTRY EngStretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                                           POINTL*, RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD) {
  return NotYet();
}
RDR_PENDING BOOL APIENTRY EngGradientFill(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*,
                                          POINTL*, ULONG) {
  return NotYet();
}
}
