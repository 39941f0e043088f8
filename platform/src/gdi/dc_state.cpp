// The DC state calls every DC kind shares: mapping modes, window and viewport, the world transform,
// SaveDC/RestoreDC, the current position and the mixes, modes and colours.
#include "dc_state.h"

#include <algorithm>
#include <cmath>

#include "draw_objects.h"

namespace plat::gdi {

// Composes for row vectors: the result applies this map, then n, so order matters. Scale by 2 then
// shift by 5 gives dx = 0 * 1 + 5 = 5, while the shift first gives dx = 5 * 2 = 10.
Matrix Matrix::Then(const Matrix& n) const {
    Matrix r;
    r.m11 = m11 * n.m11 + m12 * n.m21;
    r.m12 = m11 * n.m12 + m12 * n.m22;
    r.m21 = m21 * n.m11 + m22 * n.m21;
    r.m22 = m21 * n.m12 + m22 * n.m22;
    // This map's offset passes through n's linear part before n's own offset is added.
    r.dx = dx * n.m11 + dy * n.m21 + n.dx;
    r.dy = dx * n.m12 + dy * n.m22 + n.dy;
    return r;
}

// Returns false and leaves out untouched when the determinant is not finite or too close to zero.
// The limit is absolute, so two scales of 1e-7 (determinant 1e-14) are refused too.
bool Matrix::Invert(Matrix& out) const {
    const double det = m11 * m22 - m12 * m21;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    Matrix r;  // out may be this matrix
    r.m11 = m22 / det;
    r.m12 = -m12 / det;
    r.m21 = -m21 / det;
    r.m22 = m11 / det;
    // The inverse offset is the old offset sent through the inverted linear part and negated. For
    // m11 = 2, dx = 10 it gives m11 = 0.5, dx = -5, so 12 maps back to 1.
    r.dx = -(dx * r.m11 + dy * r.m21);
    r.dy = -(dx * r.m12 + dy * r.m22);
    out = r;
    return true;
}

XFORM Matrix::ToXform() const {
    return XFORM{static_cast<FLOAT>(m11), static_cast<FLOAT>(m12), static_cast<FLOAT>(m21),
                 static_cast<FLOAT>(m22), static_cast<FLOAT>(dx),  static_cast<FLOAT>(dy)};
}

void DevicePath::MoveTo(DPoint p) {
    // Successive moves collapse into the last one, so no figure consists of a bare start point
    // followed by another start.
    if (!types.empty() && types.back() == kPtMoveTo) {
        points.back() = p;
        return;
    }
    points.push_back(p);
    types.push_back(kPtMoveTo);
}

void DevicePath::LineTo(DPoint p) {
    // An empty path gets p as its start point as well, so a figure begins with a move record.
    if (types.empty()) MoveTo(p);
    // Must run before the push: after Close it adds a move to the closed figure's start, so the
    // new line belongs to a new figure instead of trailing the closed one.
    Reopen(points, types);
    points.push_back(p);
    types.push_back(kPtLineTo);
}

void DevicePath::BezierTo(DPoint c1, DPoint c2, DPoint end) {
    if (types.empty()) MoveTo(c1);
    Reopen(points, types);
    // A curve takes three points and three equal type bytes; Flattened relies on that grouping,
    // and on the current point being the one before them.
    points.insert(points.end(), {c1, c2, end});
    types.insert(types.end(), {kPtBezierTo, kPtBezierTo, kPtBezierTo});
}

void DevicePath::Close() {
    // A figure with no segment yet has nothing to close, and the flag goes only on a line or curve
    // end point.
    if (types.empty() || types.back() == kPtMoveTo) return;
    types.back() |= kPtClose;
}

namespace {

// Appends points along the curve at equal parameter steps, leaving out p0, which the caller
// already has. The control points come by value because p0 is usually read from out itself, whose
// storage can move as it grows.
void FlattenBezier(DPoint p0, DPoint p1, DPoint p2, DPoint p3, std::vector<DPoint>& out) {
    auto len = [](double x, double y) { return std::sqrt(x * x + y * y); };
    // The larger second difference of the control points bounds how far the curve bends away from
    // its chords. With dd = 12 the count is ceil(sqrt(36)) = 6, and the error bound is 0.75 * 12 /
    // 36 = 0.25.
    const double dd = std::max(len(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                               len(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
    // Chord error of n segments is at most 3/4 dd / n^2: a quarter pixel.
    int n = std::isfinite(dd) ? static_cast<int>(std::ceil(std::sqrt(3.0 * dd))) : 1;
    // At least one segment, because evenly spaced collinear control points give dd = 0 and would
    // otherwise lose the end point. The upper bound limits the points one curve can add.
    n = std::clamp(n, 1, 4096);
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
}

}  // namespace

std::vector<std::vector<DPoint>> DevicePath::Flattened() const {
    std::vector<std::vector<DPoint>> figures;
    for (size_t i = 0; i < points.size(); ++i) {
        // The close flag is masked off to compare kinds and is not passed on: the returned figures
        // do not tell closed from open.
        const BYTE kind = types[i] & ~kPtClose;
        // The first point opens a figure whatever its kind, so figures.back() below has something
        // to refer to.
        if (kind == kPtMoveTo || figures.empty()) {
            figures.push_back({points[i]});
            continue;
        }
        if (kind == kPtBezierTo && i + 2 < points.size()) {
            FlattenBezier(figures.back().back(), points[i], points[i + 1], points[i + 2], figures.back());
            // Together with the loop's own increment this steps over all three points of the
            // curve.
            i += 2;
        } else {
            figures.back().push_back(points[i]);
        }
    }
    return figures;
}

// Allocated once and never destroyed, so it can still be locked while static objects are torn down
// at exit. It is not recursive: code that holds it must not enter a call that takes it again.
std::mutex& SelectionMutex() {
    static auto* m = new std::mutex();
    return *m;
}

namespace {

// Null also when the handle names an object of a kind that cannot be selected, such as a DC.
std::shared_ptr<SelectableObject> Selectable(HGDIOBJ h) {
    return std::dynamic_pointer_cast<SelectableObject>(GetAnyObject(h));
}

}  // namespace

// Each Selection counts as a use of its stock object from here on. The bitmap slot stays empty,
// and so does the font slot when the font code gives no system font.
DcBase::DcBase() {
    const HGDIOBJ pen = StockObject(BLACK_PEN), brush = StockObject(WHITE_BRUSH);
    const HGDIOBJ font = StockFontObject(SYSTEM_FONT), palette = StockObject(DEFAULT_PALETTE);
    state.pen = Selection(pen, Selectable(pen));
    state.brush = Selection(brush, Selectable(brush));
    if (font) state.font = Selection(font, Selectable(font));
    state.palette = Selection(palette, Selectable(palette));
}

// The returned pointer shares ownership, so the record outlives a handle deleted meanwhile. The
// lookup does not take the selection lock; callers that touch the state must do so.
std::shared_ptr<DcBase> DcOf(HDC hdc) {
    auto dc = std::dynamic_pointer_cast<DcBase>(GetAnyObject(hdc));
    if (!dc) SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

// Computes device = (logical - window origin) * viewport extent / window extent + viewport origin.
// The window extents must not be zero, which the extent setters ensure by refusing zero.
Matrix PageToDevice(const DcState& s) {
    Matrix m;
    const double sx = double(s.viewportExt.cx) / s.windowExt.cx, sy = double(s.viewportExt.cy) / s.windowExt.cy;
    m.m11 = sx;
    m.m22 = sy;
    // The window origin is scaled before it is subtracted: with scale 2, window origin 10 and
    // viewport origin 5, dx is -15 and logical 10 lands on device 5.
    m.dx = s.viewportOrg.x - s.windowOrg.x * sx;
    m.dy = s.viewportOrg.y - s.windowOrg.y * sy;
    // The outer map works on device units, so it has to come after the page mapping.
    return s.outer.IsIdentity() ? m : m.Then(s.outer);
}

Matrix WorldToDevice(const DcState& s) {
    const Matrix page = PageToDevice(s);
    // The world transform takes logical points to page units and therefore goes first; outside the
    // advanced mode it is ignored.
    return s.graphicsMode == GM_ADVANCED ? s.world.Then(page) : page;
}

Matrix TextToDevice(const DcState& s, const Matrix& toDevice) {
    // A recorded mode, when set, overrides the DC's own, so a played text record is laid out as it
    // was made.
    const int mode = s.recordTextMode ? s.recordTextMode : s.graphicsMode;
    if (mode == GM_ADVANCED) return toDevice;
    Matrix m = toDevice;
    // The length of the transformed x axis, never negative, so a mirrored x still runs left to
    // right. A quarter turn at scale 2 (m11 = 0, m12 = 2) gives 2.
    m.m11 = std::hypot(toDevice.m11, toDevice.m12);
    m.m12 = m.m21 = 0;
    // The y scale is likewise a length but keeps the sign of m22, so y-up modes stay y-up. A
    // quarter turn leaves m22 at zero, which counts as positive. The offsets dx and dy are kept.
    m.m22 = std::copysign(std::hypot(toDevice.m21, toDevice.m22), toDevice.m22 == 0 ? 1.0 : toDevice.m22);
    return m;
}

void FixedExtents(int mapMode, const DeviceGeometry& g, SIZE& window, SIZE& viewport) {
    LONG units = 0;  // logical units per inch
    switch (mapMode) {
        case MM_LOMETRIC:
        // The isotropic mode starts from the same extents as MM_LOMETRIC; later extent calls may
        // replace them.
        case MM_ISOTROPIC: units = 254; break;
        case MM_HIMETRIC: units = 2540; break;
        case MM_LOENGLISH: units = 100; break;
        case MM_HIENGLISH: units = 1000; break;
        case MM_TWIPS: units = 1440; break;
        default:
            window = SIZE{1, 1};
            viewport = SIZE{1, 1};
            return;
    }
    // One inch of logical units maps to one inch of pixels: at 96 dpi MM_TWIPS sets 1440 against
    // 96, or 15 units a pixel. The viewport height is negative because y grows upward in these
    // modes.
    window = SIZE{units, units};
    viewport = SIZE{g.dpiX, -g.dpiY};
}

ULONG NextClipUniq() {
    static std::atomic<ULONG> next{1};
    ULONG v = next++;
    // Zero means "no clip", so it is skipped when the counter wraps round.
    if (v == 0) v = next++;
    return v;
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

// Runs f on the DC's state under the selection lock; `fail` when hdc is no DC.
template <class R, class F>
R WithDc(HDC hdc, R fail, F f) {
    // The record is found before the lock is taken, and DcOf has already set the last error on
    // failure. Since dc is declared first, the lock is released before this reference is dropped.
    // f must not call another function built on WithDc, which would lock the same mutex twice.
    auto dc = DcOf(hdc);
    if (!dc) return fail;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    return f(*dc);
}

// MM_ISOTROPIC keeps one unit square on the device: the viewport extent of the larger scale is cut down.
void FitIsotropic(DcBase& dc) {
    DcState& s = dc.state;
    if (s.mapMode != MM_ISOTROPIC) return;
    const DeviceGeometry g = dc.Geometry();
    // Dividing by the resolution compares physical sizes, so a device with unequal dpi still gets
    // square units. With window 100 x 100, viewport 200 x 100 and 96 dpi, x has the larger scale
    // and its viewport extent is cut to 100.
    const double sx = std::fabs(double(s.viewportExt.cx) / s.windowExt.cx) / g.dpiX;
    const double sy = std::fabs(double(s.viewportExt.cy) / s.windowExt.cy) / g.dpiY;
    if (sx == sy) return;
    // Only the size of an extent is changed; its sign, and so the axis direction, is kept.
    auto sign = [](LONG v) { return v < 0 ? -1.0 : 1.0; };
    if (sx < sy) {
        s.viewportExt.cy =
            static_cast<LONG>(std::lround(sign(s.viewportExt.cy) * std::fabs(double(s.windowExt.cy)) * sx * g.dpiY));
        // An extent rounded down to zero would make the transform impossible to invert, so it
        // becomes 1.
        if (s.viewportExt.cy == 0) s.viewportExt.cy = 1;
    } else {
        s.viewportExt.cx =
            static_cast<LONG>(std::lround(sign(s.viewportExt.cx) * std::fabs(double(s.windowExt.cx)) * sy * g.dpiX));
        if (s.viewportExt.cx == 0) s.viewportExt.cx = 1;
    }
}

bool FreeMode(int mode) { return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC; }

// Accepts only finite, invertible transforms, so that device points can be mapped back. The
// inverse itself is thrown away.
bool ValidXform(const XFORM* x) {
    if (!x) return false;
    const Matrix m = Matrix::From(*x);
    Matrix inv;
    return std::isfinite(m.m11) && std::isfinite(m.m12) && std::isfinite(m.m21) && std::isfinite(m.m22) &&
           std::isfinite(m.dx) && std::isfinite(m.dy) && m.Invert(inv);
}

// Stores the new value and returns the previous one, which is what most of the setters below
// answer.
template <class T>
T Swap(T& slot, T value) {
    T old = slot;
    slot = value;
    return old;
}

}  // namespace

WINPLAT_API int WINAPI SetMapMode(HDC hdc, int iMode) {
    return WithDc(hdc, 0, [&](DcBase& dc) {
        if (iMode < MM_TEXT || iMode > MM_ANISOTROPIC) return Invalid(0);
        DcState& s = dc.state;
        const int old = s.mapMode;
        // The anisotropic mode keeps the extents in force, so a caller can pick a fixed mode first
        // and then adjust from its scale. The origins are untouched in every mode.
        if (iMode != MM_ANISOTROPIC) FixedExtents(iMode, dc.Geometry(), s.windowExt, s.viewportExt);
        s.mapMode = iMode;
        return old;
    });
}

WINPLAT_API int WINAPI GetMapMode(HDC hdc) {
    return WithDc(hdc, 0, [](DcBase& dc) { return dc.state.mapMode; });
}

WINPLAT_API BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) {
        DcState& s = dc.state;
        // The old extent is written before the checks, so the caller gets it even when the call
        // then changes nothing or is refused.
        if (lpsz) *lpsz = s.windowExt;
        // In a fixed mode the call succeeds but leaves the extents alone.
        if (!FreeMode(s.mapMode)) return TRUE;
        if (x == 0 || y == 0) return Invalid(FALSE);
        s.windowExt = SIZE{x, y};
        // The window extent stays as asked; in the isotropic mode it is the viewport that is
        // refitted.
        FitIsotropic(dc);
        return TRUE;
    });
}

WINPLAT_API BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) {
        DcState& s = dc.state;
        if (lpsz) *lpsz = s.viewportExt;
        if (!FreeMode(s.mapMode)) return TRUE;
        if (x == 0 || y == 0) return Invalid(FALSE);
        s.viewportExt = SIZE{x, y};
        // The stored viewport can differ from the one asked for: in a fresh isotropic mode at 96
        // dpi, asking for 200 x 100 against the 254 x 254 window stores 100 x 100.
        FitIsotropic(dc);
        return TRUE;
    });
}

WINPLAT_API BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) {
        if (lppt) *lppt = dc.state.windowOrg;
        dc.state.windowOrg = POINT{x, y};
        return TRUE;
    });
}

WINPLAT_API BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) {
        if (lppt) *lppt = dc.state.viewportOrg;
        dc.state.viewportOrg = POINT{x, y};
        return TRUE;
    });
}

WINPLAT_API BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) {
        POINT& o = dc.state.windowOrg;
        if (lppt) *lppt = o;
        o = POINT{o.x + x, o.y + y};
        return TRUE;
    });
}

WINPLAT_API BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) {
        POINT& o = dc.state.viewportOrg;
        if (lppt) *lppt = o;
        o = POINT{o.x + x, o.y + y};
        return TRUE;
    });
}

namespace {

BOOL ScaleExt(HDC hdc, bool window, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) {
        DcState& s = dc.state;
        SIZE& ext = window ? s.windowExt : s.viewportExt;
        if (lpsz) *lpsz = ext;
        if (!FreeMode(s.mapMode)) return TRUE;
        if (xd == 0 || yd == 0) return Invalid(FALSE);
        // The 64-bit product keeps large extents from overflowing before the division, which
        // truncates toward zero: 100 * 1 / 3 gives 33.
        const long long cx = static_cast<long long>(ext.cx) * xn / xd, cy = static_cast<long long>(ext.cy) * yn / yd;
        // A result of zero, such as 1 * 1 / 2, would break the mapping, and one that does not fit
        // a LONG cannot be stored; both leave the extent unchanged.
        if (cx == 0 || cy == 0 || cx != static_cast<LONG>(cx) || cy != static_cast<LONG>(cy)) return Invalid(FALSE);
        ext = SIZE{static_cast<LONG>(cx), static_cast<LONG>(cy)};
        FitIsotropic(dc);
        return TRUE;
    });
}

}  // namespace

WINPLAT_API BOOL WINAPI ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
    return ScaleExt(hdc, true, xn, xd, yn, yd, lpsz);
}

WINPLAT_API BOOL WINAPI ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
    return ScaleExt(hdc, false, xn, xd, yn, yd, lpsz);
}

WINPLAT_API BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize) {
    return WithDc(hdc, FALSE,
                  [&](DcBase& dc) { return lpsize ? (*lpsize = dc.state.windowExt, TRUE) : Invalid(FALSE); });
}

WINPLAT_API BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize) {
    return WithDc(hdc, FALSE,
                  [&](DcBase& dc) { return lpsize ? (*lpsize = dc.state.viewportExt, TRUE) : Invalid(FALSE); });
}

WINPLAT_API BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint) {
    return WithDc(hdc, FALSE,
                  [&](DcBase& dc) { return lppoint ? (*lppoint = dc.state.windowOrg, TRUE) : Invalid(FALSE); });
}

WINPLAT_API BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) {
    return WithDc(hdc, FALSE,
                  [&](DcBase& dc) { return lppoint ? (*lppoint = dc.state.viewportOrg, TRUE) : Invalid(FALSE); });
}

WINPLAT_API int WINAPI SetGraphicsMode(HDC hdc, int iMode) {
    return WithDc(hdc, 0, [&](DcBase& dc) {
        if (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED) return Invalid(0);
        DcState& s = dc.state;
        // Leaving the advanced mode needs the identity transform.
        if (iMode == GM_COMPATIBLE && s.graphicsMode == GM_ADVANCED && !s.world.IsIdentity()) return Invalid(0);
        return Swap(s.graphicsMode, iMode);
    });
}

WINPLAT_API int WINAPI GetGraphicsMode(HDC hdc) {
    return WithDc(hdc, 0, [](DcBase& dc) { return dc.state.graphicsMode; });
}

WINPLAT_API BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) {
        // A transform is refused outside the advanced mode, where WorldToDevice would ignore it.
        if (dc.state.graphicsMode != GM_ADVANCED || !ValidXform(lpxf)) return Invalid(FALSE);
        dc.state.world = Matrix::From(*lpxf);
        return TRUE;
    });
}

WINPLAT_API BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) {
        DcState& s = dc.state;
        if (s.graphicsMode != GM_ADVANCED) return Invalid(FALSE);
        Matrix next;
        switch (mode) {
            // next starts as the identity, so lpxf is not read here and may be null.
            case MWT_IDENTITY: break;
            case MWT_LEFTMULTIPLY:
                if (!lpxf) return Invalid(FALSE);
                // The new transform applies before the current one: a shift by 5 on a world scaled
                // by 2 moves the result by 10.
                next = Matrix::From(*lpxf).Then(s.world);
                break;
            case MWT_RIGHTMULTIPLY:
                if (!lpxf) return Invalid(FALSE);
                // Here it applies after the current one, so the same shift moves the result by 5.
                next = s.world.Then(Matrix::From(*lpxf));
                break;
            default: return Invalid(FALSE);
        }
        // The check runs on the FLOAT form, the one GetWorldTransform hands out, because a value
        // finite as a double can overflow it. The double matrix is what gets stored, so repeated
        // changes do not pile up FLOAT rounding.
        const XFORM x = next.ToXform();
        if (!ValidXform(&x)) return Invalid(FALSE);
        s.world = next;
        return TRUE;
    });
}

WINPLAT_API BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM lpxf) {
    return WithDc(hdc, FALSE,
                  [&](DcBase& dc) { return lpxf ? (*lpxf = dc.state.world.ToXform(), TRUE) : Invalid(FALSE); });
}

WINPLAT_API BOOL WINAPI CombineTransform(LPXFORM lpxfOut, const XFORM* lpxf1, const XFORM* lpxf2) {
    // Needs no DC and no lock. The product is complete before it is stored, so lpxfOut may be one
    // of the inputs.
    if (!lpxfOut || !lpxf1 || !lpxf2) return Invalid(FALSE);
    *lpxfOut = Matrix::From(*lpxf1).Then(Matrix::From(*lpxf2)).ToXform();
    return TRUE;
}

namespace {

LONG RoundToLong(double v) {
    // Infinities and NaN become 0; finite values are clamped before rounding so they fit a LONG.
    // Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
    if (!std::isfinite(v)) return 0;
    return static_cast<LONG>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// Maps the points in place, through WorldToDevice or its inverse. A round trip can lose detail: at
// 96 dpi in MM_TWIPS, 7 units are 0.47 pixel, round to 0 and come back as 0.
BOOL MapPoints(HDC hdc, LPPOINT pts, int c, bool toDevice) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) {
        // A count of zero succeeds even with a null array.
        if (c < 0 || (c > 0 && !pts)) return Invalid(FALSE);
        Matrix m = WorldToDevice(dc.state);
        // The inversion fails before any point is changed, so a refused call leaves the array as
        // it was.
        if (!toDevice && !m.Invert(m)) return Invalid(FALSE);
        for (int i = 0; i < c; ++i) {
            const DPoint p = m.Apply({double(pts[i].x), double(pts[i].y)});
            pts[i] = POINT{RoundToLong(p.x), RoundToLong(p.y)};
        }
        return TRUE;
    });
}

}  // namespace

WINPLAT_API BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) { return MapPoints(hdc, lppt, c, true); }
WINPLAT_API BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) { return MapPoints(hdc, lppt, c, false); }

// Saved states keep their selections (so those objects stay undeletable) and their clip.
WINPLAT_API int WINAPI SaveDC(HDC hdc) {
    return WithDc(hdc, 0, [](DcBase& dc) {
        // The copy raises the use count of each selected object. The path being recorded lies
        // outside DcState and is not saved.
        dc.saved.push_back(dc.state);
        return static_cast<int>(dc.saved.size());
    });
}

WINPLAT_API BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) {
        const int depth = static_cast<int>(dc.saved.size());
        // Positive values name a level counted from 1, as SaveDC returned it; negative ones count
        // back from the newest. At depth 3, -1 gives level 3, -3 gives level 1, and -4 gives 0,
        // which is refused.
        const int level = nSavedDC < 0 ? depth + nSavedDC + 1 : nSavedDC;
        if (nSavedDC == 0 || level < 1 || level > depth) return Invalid(FALSE);
        // Copied before the resize destroys the saved entry. The clip and its uniqueness number
        // come back together, so they still match.
        dc.state = dc.saved[static_cast<size_t>(level - 1)];
        // Drops the restored level and all those above it, releasing their selections; a level can
        // be restored only once.
        dc.saved.resize(static_cast<size_t>(level - 1));
        return TRUE;
    });
}

WINPLAT_API BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) { return lppt ? (*lppt = dc.state.position, TRUE) : Invalid(FALSE); });
}

WINPLAT_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) {
        if (lppt) *lppt = dc.state.position;
        dc.state.position = POINT{x, y};
        // The position stays logical, but the path takes the point as mapped now, so a later
        // mapping change moves the former and not the latter.
        if (dc.pathState == DcBase::PathState::Open)
            dc.path.MoveTo(WorldToDevice(dc.state).Apply({double(x), double(y)}));
        return TRUE;
    });
}

WINPLAT_API int WINAPI SetROP2(HDC hdc, int rop2) {
    return WithDc(hdc, 0, [&](DcBase& dc) {
        // The valid mixes run without gaps from 1, so 0 is free to mean failure.
        return rop2 >= R2_BLACK && rop2 <= R2_WHITE ? Swap(dc.state.rop2, rop2) : Invalid(0);
    });
}

WINPLAT_API int WINAPI GetROP2(HDC hdc) {
    return WithDc(hdc, 0, [](DcBase& dc) { return dc.state.rop2; });
}

WINPLAT_API int WINAPI SetPolyFillMode(HDC hdc, int mode) {
    return WithDc(hdc, 0, [&](DcBase& dc) {
        return mode == ALTERNATE || mode == WINDING ? Swap(dc.state.polyFillMode, mode) : Invalid(0);
    });
}

WINPLAT_API int WINAPI GetPolyFillMode(HDC hdc) {
    return WithDc(hdc, 0, [](DcBase& dc) { return dc.state.polyFillMode; });
}

WINPLAT_API int WINAPI SetBkMode(HDC hdc, int mode) {
    return WithDc(hdc, 0, [&](DcBase& dc) {
        return mode == TRANSPARENT || mode == OPAQUE ? Swap(dc.state.bkMode, mode) : Invalid(0);
    });
}

WINPLAT_API int WINAPI GetBkMode(HDC hdc) {
    return WithDc(hdc, 0, [](DcBase& dc) { return dc.state.bkMode; });
}

WINPLAT_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    // Dropping the high byte keeps a stored colour from ever equalling CLR_INVALID: 0x02112233 is
    // kept as 0x00112233.
    return WithDc(hdc, CLR_INVALID, [&](DcBase& dc) { return Swap(dc.state.bkColor, color & 0xFFFFFFu); });
}

WINPLAT_API COLORREF WINAPI GetBkColor(HDC hdc) {
    return WithDc(hdc, CLR_INVALID, [](DcBase& dc) { return dc.state.bkColor; });
}

WINPLAT_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    return WithDc(hdc, CLR_INVALID, [&](DcBase& dc) { return Swap(dc.state.textColor, color & 0xFFFFFFu); });
}

WINPLAT_API COLORREF WINAPI GetTextColor(HDC hdc) {
    return WithDc(hdc, CLR_INVALID, [](DcBase& dc) { return dc.state.textColor; });
}

WINPLAT_API UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    // The flags are stored unchecked; the failure value is GDI_ERROR because 0 is a valid
    // alignment (TA_LEFT with TA_TOP).
    return WithDc(hdc, GDI_ERROR, [&](DcBase& dc) { return Swap(dc.state.textAlign, align); });
}

WINPLAT_API UINT WINAPI GetTextAlign(HDC hdc) {
    return WithDc(hdc, GDI_ERROR, [](DcBase& dc) { return dc.state.textAlign; });
}

WINPLAT_API int WINAPI SetTextCharacterExtra(HDC hdc, int extra) {
    // Zero is the usual spacing, so failure needs a value of its own.
    return WithDc(hdc, static_cast<int>(0x80000000u), [&](DcBase& dc) { return Swap(dc.state.textCharExtra, extra); });
}

WINPLAT_API int WINAPI GetTextCharacterExtra(HDC hdc) {
    return WithDc(hdc, static_cast<int>(0x80000000u), [](DcBase& dc) { return dc.state.textCharExtra; });
}

WINPLAT_API BOOL WINAPI SetTextJustification(HDC hdc, int extra, int count) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) {
        if (count < 0) return Invalid(FALSE);
        // A count of zero switches justification off, and the extra is cleared with it so no stale
        // amount remains.
        dc.state.breakExtra = count ? extra : 0;
        dc.state.breakCount = count;
        return TRUE;
    });
}

WINPLAT_API BOOL WINAPI SetMiterLimit(HDC hdc, FLOAT limit, PFLOAT old) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) {
        // A miter is never shorter than the line is wide, so a limit below 1 has no meaning.
        // Unlike the extent calls, a refusal here leaves the caller's old value unwritten.
        if (!std::isfinite(limit) || limit < 1.0f) return Invalid(FALSE);
        if (old) *old = dc.state.miterLimit;
        dc.state.miterLimit = limit;
        return TRUE;
    });
}

WINPLAT_API BOOL WINAPI GetMiterLimit(HDC hdc, PFLOAT plimit) {
    return WithDc(hdc, FALSE,
                  [&](DcBase& dc) { return plimit ? (*plimit = dc.state.miterLimit, TRUE) : Invalid(FALSE); });
}

WINPLAT_API int WINAPI SetArcDirection(HDC hdc, int dir) {
    return WithDc(hdc, 0, [&](DcBase& dc) {
        return dir == AD_COUNTERCLOCKWISE || dir == AD_CLOCKWISE ? Swap(dc.state.arcDirection, dir) : Invalid(0);
    });
}

WINPLAT_API int WINAPI GetArcDirection(HDC hdc) {
    return WithDc(hdc, 0, [](DcBase& dc) { return dc.state.arcDirection; });
}

WINPLAT_API int WINAPI SetStretchBltMode(HDC hdc, int mode) {
    return WithDc(hdc, 0, [&](DcBase& dc) {
        // The stretch modes are consecutive from BLACKONWHITE to HALFTONE, so a range test is
        // enough.
        return mode >= BLACKONWHITE && mode <= HALFTONE ? Swap(dc.state.stretchBltMode, mode) : Invalid(0);
    });
}

WINPLAT_API int WINAPI GetStretchBltMode(HDC hdc) {
    return WithDc(hdc, 0, [](DcBase& dc) { return dc.state.stretchBltMode; });
}

WINPLAT_API BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) {
        if (lppt) *lppt = dc.state.brushOrg;
        dc.state.brushOrg = POINT{x, y};
        return TRUE;
    });
}

WINPLAT_API BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt) {
    return WithDc(hdc, FALSE, [&](DcBase& dc) { return lppt ? (*lppt = dc.state.brushOrg, TRUE) : Invalid(FALSE); });
}
