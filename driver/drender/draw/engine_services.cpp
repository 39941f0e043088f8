// The engine services of draw_engine.h: looked up by name once (in the host program, then in the
// platform library), with the behaviour of an engine that lacks them where neither has them.
#include "draw_engine.h"
#include "win/errors.h"
#include "win/modules.h"

namespace {

// A C function by name: the host program's own (a test program's stand-ins), else the platform's; or
// null.
template <typename F>
F Service(const char* name) {
    // The host program's exports are asked first, so a function it exports under the same name
    // takes precedence over the platform library's.
    FARPROC f = GetProcAddress(GetModuleHandleW(nullptr), name);
    if (!f) {
        // GetModuleHandleW finds the library only if the process has already loaded it; it neither
        // loads it nor adds a reference. When it is absent, f stays null and the wrapper falls
        // back.
        if (HMODULE platform = GetModuleHandleW(u"libwinplat.so")) f = GetProcAddress(platform, name);
    }
    return reinterpret_cast<F>(f);
}

// Sets the error and yields FALSE in one expression, so the wrappers can use it as the other arm
// of their conditional; it runs only when no service was found.
BOOL NotSupported() {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

}  // namespace

// Declares Fn and a function-local static in the wrapper's body, so the lookup runs at the first
// call of that wrapper. A null result is kept as well: a library loaded after that first call is
// not noticed.
#define RDR_SERVICE(ret, name, params) \
    using Fn = ret(APIENTRY*) params;  \
    static const Fn service = Service<Fn>(#name);

namespace rdr_engine {

VOID PATHOBJ_vEnumStart(PATHOBJ* ppo) {
    RDR_SERVICE(VOID, PATHOBJ_vEnumStart, (PATHOBJ*))
    if (service) service(ppo);
}

BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
    RDR_SERVICE(BOOL, PATHOBJ_bEnum, (PATHOBJ*, PATHDATA*))
    if (service) return service(ppo, ppd);
    // The zeroed record has no points, and FALSE ends the enumeration, so a caller that handles
    // the record before testing the result still sees an empty path.
    if (ppd) *ppd = PATHDATA{};
    return FALSE;
}

VOID PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx) {
    RDR_SERVICE(VOID, PATHOBJ_vGetBounds, (PATHOBJ*, RECTFX*))
    if (service)
        service(ppo, prectfx);
    else if (prectfx)
        *prectfx = RECTFX{};
}

// A path obtained here belongs to the caller, who releases it with EngDeletePath; null means there
// is no path to walk.
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
    RDR_SERVICE(PATHOBJ*, CLIPOBJ_ppoGetPath, (CLIPOBJ*))
    return service ? service(pco) : nullptr;
}

VOID EngDeletePath(PATHOBJ* ppo) {
    RDR_SERVICE(VOID, EngDeletePath, (PATHOBJ*))
    if (service) service(ppo);
}

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
    RDR_SERVICE(PVOID, BRUSHOBJ_pvAllocRbrush, (BRUSHOBJ*, ULONG))
    return service ? service(pbo, cj) : nullptr;
}

// Without a service the brush's own pvRbrush field is the store, so a realization already put
// there is still found; a null brush gives null.
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
    RDR_SERVICE(PVOID, BRUSHOBJ_pvGetRbrush, (BRUSHOBJ*))
    if (service) return service(pbo);
    return pbo ? pbo->pvRbrush : nullptr;
}

// The fallback leaves pxform unwritten, so the matrix may be read only when the result is not
// GX_IDENTITY.
ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
    RDR_SERVICE(ULONG, XFORMOBJ_iGetXform, (XFORMOBJ*, XFORML*))
    return service ? service(pxo, pxform) : GX_IDENTITY;
}

ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
    RDR_SERVICE(ULONG, XLATEOBJ_iXlate, (XLATEOBJ*, ULONG))
    if (service) return service(pxlo, iColor);
    // The fallback uses the table for indices inside it and returns anything else unchanged: with
    // 16 entries, 3 gives pulXlate[3], while 0x00FF00 comes back as it is.
    if (pxlo && pxlo->pulXlate && iColor < pxlo->cEntries) return pxlo->pulXlate[iColor];
    return iColor;
}

BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke, LINEATTRS* pla,
                          BRUSHOBJ* pboFill, POINTL* pptl, MIX mix, FLONG fl) {
    RDR_SERVICE(BOOL, EngStrokeAndFillPath,
                (SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX, FLONG))
    return service ? service(pso, ppo, pco, pxo, pboStroke, pla, pboFill, pptl, mix, fl) : NotSupported();
}

BOOL EngCopyBits(SURFOBJ* d, SURFOBJ* s, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prcl, POINTL* pptl) {
    RDR_SERVICE(BOOL, EngCopyBits, (SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*))
    return service ? service(d, s, pco, pxlo, prcl, pptl) : NotSupported();
}

BOOL EngStretchBlt(SURFOBJ* d, SURFOBJ* s, SURFOBJ* m, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* ht,
                   RECTL* rd, RECTL* rs, POINTL* pm, ULONG mode) {
    RDR_SERVICE(
        BOOL, EngStretchBlt,
        (SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG))
    return service ? service(d, s, m, pco, pxlo, pca, ht, rd, rs, pm, mode) : NotSupported();
}

BOOL EngStretchBltROP(SURFOBJ* d, SURFOBJ* s, SURFOBJ* m, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                      POINTL* ht, RECTL* rd, RECTL* rs, POINTL* pm, ULONG mode, BRUSHOBJ* pbo, DWORD rop4) {
    RDR_SERVICE(BOOL, EngStretchBltROP,
                (SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*,
                 ULONG, BRUSHOBJ*, DWORD))
    return service ? service(d, s, m, pco, pxlo, pca, ht, rd, rs, pm, mode, pbo, rop4) : NotSupported();
}

BOOL EngGradientFill(SURFOBJ* d, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* v, ULONG nv, PVOID mesh, ULONG nm, RECTL* ext,
                     POINTL* dither, ULONG mode) {
    RDR_SERVICE(BOOL, EngGradientFill,
                (SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*, ULONG))
    return service ? service(d, pco, pxlo, v, nv, mesh, nm, ext, dither, mode) : NotSupported();
}

// The bitmap lies over pvBits rather than a copy, so those pixels must outlive it. Its handle is
// locked for drawing, then unlocked and deleted through the three calls below.
HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
    RDR_SERVICE(HBITMAP, EngCreateBitmap, (SIZEL, LONG, ULONG, FLONG, PVOID))
    return service ? service(sizl, lWidth, iFormat, fl, pvBits) : nullptr;
}

SURFOBJ* EngLockSurface(HSURF hsurf) {
    RDR_SERVICE(SURFOBJ*, EngLockSurface, (HSURF))
    return service ? service(hsurf) : nullptr;
}

VOID EngUnlockSurface(SURFOBJ* pso) {
    RDR_SERVICE(VOID, EngUnlockSurface, (SURFOBJ*))
    if (service) service(pso);
}

// Unlike the raster services, a missing service here gives a plain FALSE and leaves the last error
// alone.
BOOL EngDeleteSurface(HSURF hsurf) {
    RDR_SERVICE(BOOL, EngDeleteSurface, (HSURF))
    return service ? service(hsurf) : FALSE;
}

}  // namespace rdr_engine
