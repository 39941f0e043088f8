// Stand-ins for the engine's object and raster services while the platform does not offer them all: each
// forwards to the platform's own service when the process has it and otherwise behaves as an engine
// without it would (a path enumerates empty, a brush is not realized, a raster service fails with
// ERROR_NOT_SUPPORTED). They are weak, so a definition linked in beside them takes over, and the
// library's export list keeps them its own, so the forwarding finds the platform's at run time.
#include <dlfcn.h>

#include "draw_engine.h"
#include "win/errors.h"

#define RDR_PENDING __attribute__((weak))

namespace {

template <typename F>
F Platform(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

BOOL NotYet() {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

}  // namespace

#define RDR_FORWARD(name, ...)                                              \
  using Fn = decltype(&name);                                               \
  static const Fn platform = Platform<Fn>(#name);                           \
  if (platform && platform != &name) return platform(__VA_ARGS__);

extern "C" {
RDR_PENDING VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  RDR_FORWARD(PATHOBJ_vEnumStart, ppo)
}
RDR_PENDING BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  RDR_FORWARD(PATHOBJ_bEnum, ppo, ppd)
  if (ppd) *ppd = PATHDATA{};
  return FALSE;
}
RDR_PENDING VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx) {
  RDR_FORWARD(PATHOBJ_vGetBounds, ppo, prectfx)
  if (prectfx) *prectfx = RECTFX{};
}
RDR_PENDING PATHOBJ* APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  RDR_FORWARD(CLIPOBJ_ppoGetPath, pco)
  return nullptr;
}
RDR_PENDING VOID APIENTRY EngDeletePath(PATHOBJ* ppo) {
  RDR_FORWARD(EngDeletePath, ppo)
}
RDR_PENDING PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  RDR_FORWARD(BRUSHOBJ_pvAllocRbrush, pbo, cj)
  return nullptr;
}
RDR_PENDING PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  RDR_FORWARD(BRUSHOBJ_pvGetRbrush, pbo)
  return pbo ? pbo->pvRbrush : nullptr;
}
RDR_PENDING ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  RDR_FORWARD(XLATEOBJ_iXlate, pxlo, iColor)
  if (pxlo && pxlo->pulXlate && iColor < pxlo->cEntries) return pxlo->pulXlate[iColor];
  return iColor;
}
RDR_PENDING BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                               BRUSHOBJ* pboStroke, LINEATTRS* pla, BRUSHOBJ* pboFill,
                                               POINTL* pptl, MIX mix, FLONG fl) {
  RDR_FORWARD(EngStrokeAndFillPath, pso, ppo, pco, pxo, pboStroke, pla, pboFill, pptl, mix, fl)
  return NotYet();
}
RDR_PENDING BOOL APIENTRY EngCopyBits(SURFOBJ* d, SURFOBJ* s, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prcl, POINTL* pptl) {
  RDR_FORWARD(EngCopyBits, d, s, pco, pxlo, prcl, pptl)
  return NotYet();
}
RDR_PENDING BOOL APIENTRY EngStretchBlt(SURFOBJ* d, SURFOBJ* s, SURFOBJ* m, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                        COLORADJUSTMENT* pca, POINTL* ht, RECTL* rd, RECTL* rs, POINTL* pm,
                                        ULONG mode) {
  RDR_FORWARD(EngStretchBlt, d, s, m, pco, pxlo, pca, ht, rd, rs, pm, mode)
  return NotYet();
}
RDR_PENDING BOOL APIENTRY EngStretchBltROP(SURFOBJ* d, SURFOBJ* s, SURFOBJ* m, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                           COLORADJUSTMENT* pca, POINTL* ht, RECTL* rd, RECTL* rs, POINTL* pm,
                                           ULONG mode, BRUSHOBJ* pbo, DWORD rop4) {
  RDR_FORWARD(EngStretchBltROP, d, s, m, pco, pxlo, pca, ht, rd, rs, pm, mode, pbo, rop4)
  return NotYet();
}
RDR_PENDING BOOL APIENTRY EngGradientFill(SURFOBJ* d, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* v, ULONG nv, PVOID mesh,
                                          ULONG nm, RECTL* ext, POINTL* dither, ULONG mode) {
  RDR_FORWARD(EngGradientFill, d, pco, pxlo, v, nv, mesh, nm, ext, dither, mode)
  return NotYet();
}
}
