// Painting. Each top-level window owns a 32-bit picture of itself; the DC of a window draws into its part
// of that picture with its client corner as the origin. Pictures of windows (automation) repaint the
// whole tree, frames and captions included, and copy the pixels out.
#include <algorithm>

#include "controls.h"
#include "raster.h"
#include "../gdi/display_objects.h"
#include "../gdi/gdi_objects.h"
#include "win/strings.h"

using namespace user;

namespace {

// Draws windows into one off-screen surface per root window and tracks which client areas still
// need painting. Invalidation only merges a rectangle into the window's record; a later pass, from
// UpdateWindow or PaintTree, sends WM_PAINT, and BeginPaint then takes that rectangle and returns
// a DC over the root's surface, clipped to what shows. DCs over a surface are mapped to their
// window, which is how ReleaseDC and WindowFromDC recognize them. Window records and the DC map
// are used under Lock(), which the painting functions let go of before they send a message.
struct Picture {
    int width = 0, height = 0;
    std::shared_ptr<plat::raster::Surface> surface;  // 32-bit, 0x00RRGGBB
};

// A COLORREF (0x00BBGGRR) as a pixel (0x00RRGGBB).
uint32_t Px(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Allocated once and not deleted, so the map stays usable while other statics are destroyed at
// exit.
std::map<HWND, Picture>& Pictures() {
    static auto* m = new std::map<HWND, Picture>();
    return *m;
}
std::map<HDC, HWND>& DcOwners() {
    static auto* m = new std::map<HDC, HWND>();
    return *m;
}

// Both rectangles are in screen coordinates. With the root at (100,50), a child at
// (130,90)-(180,110) becomes (30,40)-(80,60).
RECT WindowRectInRoot(HWND h, HWND root) {
    RECT r{};
    GetWindowRect(h, &r);
    RECT rr{};
    GetWindowRect(root, &rr);
    OffsetRect(&r, -rr.left, -rr.top);
    return r;
}

// The offset runs from the root's outer corner, not its client corner, so the root's own frame and
// caption are counted in it.
RECT ClientRectInRoot(HWND h, HWND root) {
    POINT o{0, 0};
    ClientToScreen(h, &o);
    RECT rr{};
    GetWindowRect(root, &rr);
    RECT c = ClientRectOf(h);
    OffsetRect(&c, o.x - rr.left, o.y - rr.top);
    return c;
}

// The part of h's area that shows: clipped by every ancestor's client area.
RECT VisibleInRoot(HWND h, HWND root, const RECT& area) {
    RECT v = area;
    // For a window without WS_CHILD the loop does not run and the area comes back unclipped. Once
    // an intersection is empty it stays empty.
    for (HWND a = GetAncestor(h, GA_PARENT); a && (Style(h) & WS_CHILD); a = GetAncestor(a, GA_PARENT)) {
        const RECT c = ClientRectInRoot(a, root);
        IntersectRect(&v, &v, &c);
        if (a == root || !(Style(a) & WS_CHILD)) break;
    }
    return v;
}

Picture& PictureOf(HWND root) {
    RECT r{};
    GetWindowRect(root, &r);
    // The first use of a root creates an empty entry. std::map keeps the reference valid while
    // other entries come and go, until ForgetPicture erases this one.
    Picture& p = Pictures()[root];
    // A window of zero size still gets a picture of 1 by 1.
    const int w = std::max<LONG>(1, r.right - r.left), h = std::max<LONG>(1, r.bottom - r.top);
    // A change of size replaces the surface with one filled with the face color; the old pixels
    // are not copied over.
    if (p.width != w || p.height != h || !p.surface) {
        p.width = w;
        p.height = h;
        p.surface = std::make_shared<plat::raster::Surface>(plat::raster::Surface::Create(w, h, 32));
        if (p.surface->Valid()) p.surface->Fill(Px(GetSysColor(COLOR_BTNFACE)));
    }
    return p;
}

// A DC over `area` (root coordinates) of h's root picture, with its origin at `origin`.
HDC MakeDC(HWND h, const RECT& area, POINT origin) {
    HWND root = GetAncestor(h, GA_ROOT);
    if (!root) return nullptr;
    Picture& p = PictureOf(root);
    if (!p.surface->Valid()) return nullptr;
    RECT bounds{0, 0, p.width, p.height};
    RECT v = VisibleInRoot(h, root, area);
    // The ancestors may reach beyond the picture, so the clip is also held to its bounds. An empty
    // clip still yields a DC.
    IntersectRect(&v, &v, &bounds);
    HDC dc = SurfaceDC(p.surface, origin, v);
    if (!dc) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(Lock());
    DcOwners()[dc] = h;
    return dc;
}

HDC ClientDC(HWND h) {
    HWND root = GetAncestor(h, GA_ROOT);
    if (!root) return nullptr;
    const RECT c = ClientRectInRoot(h, root);
    // The origin is the unclipped client corner and may be negative when a child starts left of or
    // above the root. Only the clip shrinks, so drawing coordinates do not shift.
    return MakeDC(h, c, POINT{c.left, c.top});
}

// Like ClientDC, but (0,0) is the outer corner of the window, which is what PaintFrame's
// coordinates count from.
HDC FrameDC(HWND h) {
    HWND root = GetAncestor(h, GA_ROOT);
    if (!root) return nullptr;
    const RECT r = WindowRectInRoot(h, root);
    return MakeDC(h, r, POINT{r.left, r.top});
}

void AddUpdate(HWND h, const RECT* r, bool erase) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = Find(h);
    if (!w) return;
    // Client size is the window size less the insets: 200 wide with insets of 4 on both sides
    // gives 192.
    RECT client{0, 0, w->rect.right - w->rect.left - w->inset.left - w->inset.right,
                w->rect.bottom - w->rect.top - w->inset.top - w->inset.bottom};
    RECT add = r ? *r : client;
    IntersectRect(&add, &add, &client);
    // A given rectangle that misses the client area adds nothing, while a null one marks the
    // window even if its client area is empty.
    if (IsRectEmpty(&add) && r) return;
    // The pending area is a single bounding rectangle: (0,0,10,10) plus (50,50,60,60) becomes
    // (0,0,60,60), which covers more than was asked for.
    if (w->hasUpdate)
        UnionRect(&w->update, &w->update, &add);
    else
        w->update = add;
    w->hasUpdate = true;
    // Once asked for, erasing stays pending even if later calls do not ask for it.
    w->erase = w->erase || erase;
}

// Non-client parts: the frame, caption and standard scroll bars.
void PaintFrame(HWND h) {
    const DWORD style = Style(h);
    const DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE));
    HDC dc = FrameDC(h);
    if (!dc) return;
    RECT wr{};
    GetWindowRect(h, &wr);
    RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
    // Each branch shrinks r by what it drew, so the caption, edges and scroll bars below land
    // inside the frame. The order of the tests matters, because WS_CAPTION contains the WS_BORDER
    // bit and would otherwise match the thin border.
    if (style & WS_THICKFRAME) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        InflateRect(&r, -1, -1);
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        InflateRect(&r, -1, -1);
    } else if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME)) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        InflateRect(&r, -1, -1);
    } else if (style & WS_BORDER) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    // WS_CAPTION is two bits, so the whole mask is compared; a window with just a border gets no
    // caption.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        const int height = GetSystemMetrics((ex & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
        // The bar fills one row less than the caption height, while r.top later moves by the full
        // height.
        RECT cap{r.left, r.top, r.right, r.top + height - 1};
        // A window without WS_CHILD is drawn as active whichever window is active.
        const bool active = GetActiveWindow() == h || !(style & WS_CHILD);
        FillRect(dc, &cap, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        WCHAR title[256];
        InternalGetWindowText(h, title, 256);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        RECT text{cap.left + 4, cap.top, cap.right - 40, cap.bottom};
        DrawTextIn(dc, title, text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (old) SelectObject(dc, old);
        int x = cap.right - 2;
        const int button = height - 5;
        if (style & WS_SYSMENU) {
            // Buttons are laid out from the right. With height 23 and cap.right 196, button is 18
            // and x is 194, so close spans 174 to 194 and help spans 152 to 172.
            RECT b{x - button - 2, cap.top + 2, x, cap.top + 2 + button};
            DrawFrameControl(dc, &b, DFC_CAPTION, DFCS_CAPTIONCLOSE);
            x = b.left - 2;
            if (ex & WS_EX_CONTEXTHELP) {
                RECT hb{x - button - 2, cap.top + 2, x, cap.top + 2 + button};
                DrawFrameControl(dc, &hb, DFC_CAPTION, DFCS_CAPTIONHELP);
            }
        }
        r.top += height;
    }
    if (ex & WS_EX_CLIENTEDGE) {
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    }
    if (ex & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    // Standard scroll bars, arrows and track.
    const int sx = GetSystemMetrics(SM_CXVSCROLL), sy = GetSystemMetrics(SM_CYHSCROLL);
    if (style & WS_VSCROLL) {
        RECT bar{r.right - sx, r.top, r.right, r.bottom - ((style & WS_HSCROLL) ? sy : 0)};
        FillRect(dc, &bar, GetSysColorBrush(COLOR_SCROLLBAR));
        RECT up{bar.left, bar.top, bar.right, bar.top + sx}, down{bar.left, bar.bottom - sx, bar.right, bar.bottom};
        DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP);
        DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN);
        // If nothing is filled in, the zeros give a range of 1 and a page of 0, and no thumb is
        // drawn.
        SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(h, SB_VERT, &si);
        const int track = bar.bottom - bar.top - 2 * sx, range = si.nMax - si.nMin + 1;
        if (track > 8 && range > 0 && si.nPage && static_cast<int>(si.nPage) < range) {
            // With track 200, range 0 to 99, page 25 and position 30, the thumb is 50 long, span
            // is 75 and offset is 150 * 30 / 75 = 60. At position 75 the offset is 150 and the
            // thumb touches the lower arrow.
            const int thumb = std::max(8, MulDiv(track, static_cast<int>(si.nPage), range));
            const int span = range - static_cast<int>(si.nPage);
            const int offset = span > 0 ? MulDiv(track - thumb, si.nPos - si.nMin, span) : 0;
            RECT t{bar.left, up.bottom + offset, bar.right, up.bottom + offset + thumb};
            FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
            DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
        }
    }
    if (style & WS_HSCROLL) {
        RECT bar{r.left, r.bottom - sy, r.right - ((style & WS_VSCROLL) ? sx : 0), r.bottom};
        FillRect(dc, &bar, GetSysColorBrush(COLOR_SCROLLBAR));
        RECT left{bar.left, bar.top, bar.left + sy, bar.bottom}, right{bar.right - sy, bar.top, bar.right, bar.bottom};
        DrawFrameControl(dc, &left, DFC_SCROLL, DFCS_SCROLLLEFT);
        DrawFrameControl(dc, &right, DFC_SCROLL, DFCS_SCROLLRIGHT);
    }
    // Each bar stops short of the other, so the square where they would meet is filled separately.
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
        RECT corner{r.right - sx, r.bottom - sy, r.right, r.bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
    ReleaseDC(h, dc);
}

void PaintTree(HWND h) {
    // A hidden window ends the walk here, so its children are not painted either.
    if (!IsWindowVisible(h)) return;
    PaintFrame(h);
    bool needs = false;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* w = Find(h);
        needs = w && w->hasUpdate;
    }
    // Sent without the lock held by this function. The handler may destroy the window, so it is
    // looked up again afterwards instead of reusing w.
    if (needs) SendMessageW(h, WM_PAINT, 0, 0);
    {
        // A procedure that paints nothing still counts as painted.
        std::lock_guard<std::recursive_mutex> guard(Lock());
        if (Window* w = Find(h)) w->hasUpdate = false;
    }
    std::vector<HWND> children;
    // The handles are gathered before any child paints, so a handler that changes the sibling
    // order does not disturb the walk. GW_CHILD starts at the top of the z-order.
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    // Bottom first, so windows higher in the z-order paint over lower ones.
    for (auto it = children.rbegin(); it != children.rend(); ++it) PaintTree(*it);
}

// Every descendant needs its own mark, because PaintTree sends WM_PAINT just to windows that have
// a pending update.
void InvalidateTree(HWND h) {
    AddUpdate(h, nullptr, true);
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) InvalidateTree(c);
}

}  // namespace

namespace user {

// On success pixels holds width * height values, top row first, as 0x00RRGGBB. Width and height
// may already be set when an empty window makes it return false.
bool Capture(HWND h, std::vector<uint32_t>& pixels, int& width, int& height) {
    if (!IsWindow(h)) return false;
    HWND root = GetAncestor(h, GA_ROOT);
    // Hidden windows are pictured as if shown.
    std::vector<HWND> shown;
    // Parents are included because IsWindowVisible, which PaintTree checks, also needs every
    // ancestor visible. The style bit is set directly, so no show messages are sent, and shown
    // lists just the windows that were changed.
    for (HWND a = h; a; a = (Style(a) & WS_CHILD) ? GetParent(a) : nullptr) {
        if (!(Style(a) & WS_VISIBLE)) {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            if (Window* w = Find(a)) w->style |= WS_VISIBLE;
            shown.push_back(a);
        }
    }
    Picture& p = PictureOf(root);
    if (!p.surface->Valid()) return false;
    p.surface->Fill(Px(GetSysColor(COLOR_BTNFACE)));
    // Without this, PaintTree would draw the frames but send no WM_PAINT to windows that are up to
    // date.
    InvalidateTree(h);
    PaintTree(h);
    for (HWND a : shown) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        if (Window* w = Find(a)) w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
    const RECT r = WindowRectInRoot(h, root);
    RECT bounds{0, 0, p.width, p.height};
    RECT v{};
    IntersectRect(&v, &r, &bounds);
    width = r.right - r.left;
    height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return false;
    // Parts of the window outside the root's picture keep this color, as the loop below copies the
    // overlap alone.
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Px(GetSysColor(COLOR_BTNFACE)));
    // Picture coordinates are shifted to the window's corner: with r.left at -5, picture column 0
    // lands in output column 5.
    for (int y = v.top; y < v.bottom; ++y)
        for (int x = v.left; x < v.right; ++x)
            pixels[static_cast<size_t>(y - r.top) * static_cast<size_t>(width) + static_cast<size_t>(x - r.left)] =
                p.surface->Get(x, y) & 0xFFFFFF;
    return true;
}

// Does nothing for a window that has no picture. The surface itself lives on while another
// shared_ptr holds it.
void ForgetPicture(HWND h) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Pictures().erase(h);
}

}  // namespace user

namespace {
// A DC that measures like the screen but keeps no pixels.
HDC DisplayDC() {
    HDC hdc = plat::gdi::CreateDisplayDc();
    // ReleaseDC deletes a display DC only if it carries this mark.
    if (auto dc = plat::gdi::GetAs<plat::gdi::DisplayDcObject>(hdc)) dc->fromGetDC = true;
    return hdc;
}
}  // namespace

WINPLAT_API BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    if (!hWnd) return TRUE;  // the whole screen: nothing to do headless
    if (!FindOrFail(hWnd)) return FALSE;
    AddUpdate(hWnd, lpRect, bErase != FALSE);
    return TRUE;
}

// The region is not used; the whole client area is marked.
WINPLAT_API BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN, BOOL bErase) { return InvalidateRect(hWnd, nullptr, bErase); }

WINPLAT_API BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
    if (!hWnd) return TRUE;
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w) return FALSE;
    if (!lpRect) {
        w->hasUpdate = false;
        w->erase = false;
        return TRUE;
    }
    RECT rest{};
    // SubtractRect can only leave a rectangle. Taking (0,0,100,40) from (0,0,100,100) leaves
    // (0,40,100,100), but taking (0,0,50,50) leaves the area as it was.
    SubtractRect(&rest, &w->update, lpRect);
    w->update = rest;
    w->hasUpdate = !IsRectEmpty(&rest);
    return TRUE;
}

WINPLAT_API BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w) return FALSE;
    // The flag decides, because BeginPaint clears it and leaves the old rectangle in the record.
    // Reading does not clear the pending update.
    if (lpRect) *lpRect = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    return w->hasUpdate;
}

WINPLAT_API BOOL WINAPI UpdateWindow(HWND hWnd) {
    if (!FindOrFail(hWnd)) return FALSE;
    bool needs = false;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* w = Find(hWnd);
        // Looks at the window's own style bit, not at its ancestors.
        needs = w && w->hasUpdate && (w->style & WS_VISIBLE);
    }
    if (needs) {
        SendMessageW(hWnd, WM_PAINT, 0, 0);
        std::lock_guard<std::recursive_mutex> guard(Lock());
        if (Window* w = Find(hWnd)) w->hasUpdate = false;
    }
    return TRUE;
}

WINPLAT_API BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN, UINT flags) {
    if (!hWnd) return TRUE;
    if (!FindOrFail(hWnd)) return FALSE;
    if (flags & RDW_INVALIDATE) AddUpdate(hWnd, lprcUpdate, (flags & RDW_ERASE) != 0);
    if (flags & RDW_VALIDATE) ValidateRect(hWnd, lprcUpdate);
    // Children are marked in full and without the paint-now flags, so the whole tree is marked
    // before a single paint pass starts from the top.
    if (flags & RDW_ALLCHILDREN)
        for (HWND c = GetWindow(hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            RedrawWindow(c, nullptr, nullptr, flags & ~static_cast<UINT>(RDW_UPDATENOW | RDW_ERASENOW));
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        if (flags & RDW_ALLCHILDREN)
            PaintTree(hWnd);
        else
            UpdateWindow(hWnd);
    }
    return TRUE;
}

WINPLAT_API HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT ps) {
    if (!ps) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *ps = PAINTSTRUCT{};
    bool erase = false;
    RECT update{};
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* w = FindOrFail(hWnd);
        if (!w) return nullptr;
        // The pending state is taken and cleared in one locked step, before any message goes out,
        // so GetUpdateRect reports nothing pending during the erase.
        erase = w->erase;
        update = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
        w->hasUpdate = false;
        w->erase = false;
    }
    HDC dc = ClientDC(hWnd);
    // With no usable picture, the handler still gets a DC it can measure with.
    if (!dc) dc = DisplayDC();
    ps->hdc = dc;
    ps->rcPaint = update;
    // Clipping comes before the erase message so that the background is redrawn only inside the
    // update area. An empty update adds no clip.
    if (dc && !IsRectEmpty(&update)) IntersectClipRect(dc, update.left, update.top, update.right, update.bottom);
    // A handler that returns zero has not erased the background, so fErase tells the painter to do
    // it.
    if (erase) ps->fErase = !SendMessageW(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    return dc;
}

WINPLAT_API BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) ReleaseDC(hWnd, ps->hdc);
    return TRUE;
}

WINPLAT_API HDC WINAPI GetDC(HWND hWnd) {
    if (!hWnd) return DisplayDC();
    if (!FindOrFail(hWnd)) return nullptr;
    HDC dc = ClientDC(hWnd);
    return dc ? dc : DisplayDC();
}

// Unlike GetDC, a null window fails, and there is no fall back to a display DC.
WINPLAT_API HDC WINAPI GetWindowDC(HWND hWnd) {
    if (!hWnd || !FindOrFail(hWnd)) return nullptr;
    return FrameDC(hWnd);
}

WINPLAT_API HDC WINAPI GetDCEx(HWND hWnd, HRGN, DWORD flags) {
    return (flags & DCX_WINDOW) ? GetWindowDC(hWnd) : GetDC(hWnd);
}

// The window argument is not used. A DC missing from the owner map is deleted only if it is a
// marked display DC; otherwise the result is 0.
WINPLAT_API int WINAPI ReleaseDC(HWND, HDC hDC) {
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        auto it = DcOwners().find(hDC);
        if (it == DcOwners().end()) {
            auto dc = plat::gdi::GetAs<plat::gdi::DisplayDcObject>(hDC);
            if (!dc || !dc->fromGetDC) return 0;
            return plat::gdi::DeleteDisplayDc(hDC) ? 1 : 0;
        }
        DcOwners().erase(it);
    }
    DeleteDC(hDC);
    return 1;
}

WINPLAT_API HWND WINAPI WindowFromDC(HDC hDC) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    auto it = DcOwners().find(hDC);
    return it == DcOwners().end() ? nullptr : it->second;
}

// No pixels are moved. Children are shifted if asked, and SW_INVALIDATE marks the whole client
// area so that the window redraws itself at the new position. The scroll and clip rectangles are
// not used.
WINPLAT_API int WINAPI ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT*, const RECT*, HRGN, LPRECT prcUpdate,
                                      UINT flags) {
    if (!FindOrFail(hWnd)) return 0;  // ERROR
    if (flags & SW_SCROLLCHILDREN) {
        for (HWND c = GetWindow(hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            RECT r{};
            GetWindowRect(c, &r);
            POINT p{r.left, r.top};
            // SetWindowPos takes a child's position in its parent's client coordinates. A child at
            // (10,50) with dy of -20 moves to (10,30).
            ScreenToClient(hWnd, &p);
            SetWindowPos(c, nullptr, p.x + dx, p.y + dy, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
    }
    const RECT client = ClientRectOf(hWnd);
    if (prcUpdate) *prcUpdate = client;
    if (flags & SW_INVALIDATE) InvalidateRect(hWnd, nullptr, (flags & SW_ERASE) != 0);
    return 3;  // COMPLEXREGION
}

// Children move along only when the whole client area scrolls, that is, when lpRect is null.
WINPLAT_API BOOL WINAPI ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect) {
    return ScrollWindowEx(hWnd, XAmount, YAmount, lpRect, lpClipRect, nullptr, nullptr,
                          SW_INVALIDATE | SW_ERASE | (lpRect ? 0 : SW_SCROLLCHILDREN)) != 0;
}
