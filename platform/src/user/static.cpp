// STATIC: texts, icons, bitmaps, rectangles, frames, etched lines and owner-drawn statics; SS_NOTIFY
// sends STN_* to the parent.
#include "controls.h"

namespace user {
namespace {

// Shows a text, image or shape chosen by the type bits of the window style. StaticProc works on
// one Static state per window: for image kinds the window name is loaded at WM_NCCREATE,
// SizeToImage fits the window at WM_CREATE, and STM_ messages swap the image later. Paint reads
// state, style and text afresh, so a change only needs an invalidate. Replaced images are not
// destroyed here; the STM_ setters hand the old handle back to the caller.
struct Static : Control {
    HANDLE image = nullptr;
    UINT imageType = IMAGE_ICON;
};

UINT Kind(HWND h) { return Style(h) & SS_TYPEMASK; }

bool IsImageKind(UINT k) { return k == SS_ICON || k == SS_BITMAP; }

// Used for creation and for WM_SETTEXT. A null or empty name leaves the present image alone, while
// a failed load replaces it with null.
void LoadImageFor(HWND h, const CREATESTRUCTW* cs) {
    Static* s = State<Static>(h);
    if (!s || !cs || !cs->lpszName) return;
    const UINT k = Kind(h);
    if (!IsImageKind(k)) return;
    LPCWSTR name = cs->lpszName;
    // A name starting with 0xFFFF carries a resource number in its next character: {0xFFFF, 101}
    // loads resource 101.
    if (name[0] == 0xFFFF)
        name = MAKEINTRESOURCEW(name[1]);
    else if (!name[0])
        return;
    if (k == SS_ICON) {
        s->image = LoadImageW(cs->hInstance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
        // A cursor is still recorded as IMAGE_ICON, because GetIconInfo and DrawIconEx accept both
        // kinds of handle.
        if (!s->image) s->image = LoadImageW(cs->hInstance, name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
        s->imageType = IMAGE_ICON;
    } else {
        s->image = LoadImageW(cs->hInstance, name, IMAGE_BITMAP, 0, 0, LR_SHARED);
        s->imageType = IMAGE_BITMAP;
    }
}

void SizeToImage(HWND h) {
    Static* s = State<Static>(h);
    // With either of these styles the window keeps its own size and the image has to fit in it.
    if (!s || !s->image || (Style(h) & (SS_CENTERIMAGE | SS_REALSIZECONTROL))) return;
    int cx = 0, cy = 0;
    if (s->imageType == IMAGE_BITMAP) {
        BITMAP bm{};
        if (GetObjectW(s->image, sizeof bm, &bm)) {
            cx = bm.bmWidth;
            cy = bm.bmHeight;
        }
    } else {
        ICONINFO ii{};
        if (GetIconInfo(reinterpret_cast<HICON>(s->image), &ii)) {
            BITMAP bm{};
            // The size comes from the colour bitmap. An icon without one leaves cx and cy at 0,
            // and the window is not resized.
            if (ii.hbmColor && GetObjectW(ii.hbmColor, sizeof bm, &bm)) {
                cx = bm.bmWidth;
                cy = bm.bmHeight;
            }
        }
    }
    if (cx > 0 && cy > 0) SetWindowPos(h, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Paint(HWND h) {
    PaintScope paint(h);
    HDC dc = paint.dc();
    Static* s = State<Static>(h);
    const UINT k = Kind(h);
    const DWORD style = Style(h);
    RECT client = ClientRectOf(h);
    // The parent draws everything for this kind, so it returns before the colour query and the
    // sunken edge below.
    if (k == SS_OWNERDRAW) {
        SendDrawItem(nullptr, ODT_STATIC, h, 0, ODA_DRAWENTIRE, IsWindowEnabled(h) ? 0 : ODS_DISABLED, dc, client, 0);
        return;
    }
    if (!dc || !s) return;
    // Asked before the switch because the parent may also set text colours on the DC while
    // answering; the text branch then draws with them.
    HBRUSH brush = ControlColor(h, dc, WM_CTLCOLORSTATIC);
    switch (k) {
        case SS_BLACKRECT: FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
        case SS_GRAYRECT: FillRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW)); break;
        case SS_WHITERECT: FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW)); break;
        case SS_BLACKFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
        case SS_GRAYFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW)); break;
        case SS_WHITEFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOW)); break;
        case SS_ETCHEDHORZ: {
            // An etched edge is two pixels thick, so only that strip is drawn and the rest of the
            // client area is left as it was.
            RECT r{client.left, client.top, client.right, client.top + 2};
            DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
            break;
        }
        case SS_ETCHEDVERT: {
            RECT r{client.left, client.top, client.left + 2, client.bottom};
            DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
            break;
        }
        case SS_ETCHEDFRAME: DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT); break;
        case SS_ICON:
            FillRect(dc, &client, brush);
            if (s->image) {
                int x = 0, y = 0;
                if (style & SS_CENTERIMAGE) {
                    x = (client.right - GetSystemMetrics(SM_CXICON)) / 2;
                    y = (client.bottom - GetSystemMetrics(SM_CYICON)) / 2;
                }
                DrawIconEx(dc, x, y, reinterpret_cast<HICON>(s->image), 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
            }
            break;
        case SS_BITMAP:
            FillRect(dc, &client, brush);
            if (s->image) {
                BITMAP bm{};
                GetObjectW(s->image, sizeof bm, &bm);
                HDC mem = CreateCompatibleDC(dc);
                // Without a memory DC only the background fill remains visible.
                if (mem) {
                    HGDIOBJ old = SelectObject(mem, s->image);
                    int x = 0, y = 0;
                    if (style & SS_CENTERIMAGE) {
                        // A bitmap 40 wide in a client width of 100 starts at 30. One 200 wide
                        // starts at -50, so both sides are cut equally.
                        x = (client.right - bm.bmWidth) / 2;
                        y = (client.bottom - bm.bmHeight) / 2;
                    }
                    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, 0x00CC0020);
                    // A bitmap can be selected into only one memory DC at a time, so it must be
                    // released before the DC goes, or its owner and the next paint could not use
                    // it.
                    SelectObject(mem, old);
                    DeleteDC(mem);
                }
            }
            break;
        default: {
            FillRect(dc, &client, brush);
            // Holds 1023 characters and the terminator; longer text is drawn cut off.
            WCHAR buffer[1024];
            InternalGetWindowText(h, buffer, 1024);
            UINT format = 0;
            switch (k) {
                case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
                case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
                case SS_SIMPLE: format = DT_LEFT | DT_SINGLELINE; break;
                case SS_LEFTNOWORDWRAP: format = DT_LEFT | DT_EXPANDTABS; break;
                default: format = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS; break;
            }
            if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
            // DT_VCENTER works only together with DT_SINGLELINE, so word wrapping is dropped and
            // long text stays on one line.
            if (style & SS_CENTERIMAGE)
                format = (format & ~static_cast<UINT>(DT_WORDBREAK)) | DT_VCENTER | DT_SINGLELINE;
            switch (style & SS_ELLIPSISMASK) {
                case SS_ENDELLIPSIS: format |= DT_END_ELLIPSIS; break;
                case SS_PATHELLIPSIS: format |= DT_PATH_ELLIPSIS; break;
                case SS_WORDELLIPSIS: format |= DT_WORD_ELLIPSIS; break;
                default: break;
            }
            SetBkMode(dc, TRANSPARENT);
            // Comes after ControlColor so that grey wins over a text colour the parent has set.
            if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            DrawTextIn(dc, buffer, client, format);
        }
    }
    if (style & SS_SUNKEN) DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Static* s = State<Static>(h);
    // At WM_NCCREATE this 0 makes window creation fail.
    if (!s) return 0;
    const UINT k = Kind(h);
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
            if (IsImageKind(k)) {
                LoadImageFor(h, cs);
                return TRUE;  // an image static keeps no text
            }
            // A resource number is not text; returning here keeps it from DefWindowProcW, which
            // would store it as the title.
            if (cs && cs->lpszName && cs->lpszName[0] == 0xFFFF) return TRUE;
            break;
        }
        case WM_CREATE: SizeToImage(h); return 0;
        case WM_GETDLGCODE: return DLGC_STATIC;
        // HTTRANSPARENT passes the mouse on to the window beneath, so a static without SS_NOTIFY
        // gets no clicks.
        case WM_NCHITTEST: return (Style(h) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            if (msg == WM_LBUTTONUP && (Style(h) & SS_NOTIFY)) NotifyParent(h, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (Style(h) & SS_NOTIFY) NotifyParent(h, STN_DBLCLK);
            return 0;
        case WM_ENABLE:
            if (Style(h) & SS_NOTIFY) NotifyParent(h, wp ? STN_ENABLE : STN_DISABLE);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        // This depends on the window style, while STM_GETIMAGE compares the stored image type with
        // the one asked for.
        case STM_GETICON: return k == SS_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
        case STM_SETICON: {
            HANDLE old = s->image;
            s->image = reinterpret_cast<HANDLE>(wp);
            s->imageType = IMAGE_ICON;
            SizeToImage(h);
            InvalidateRect(h, nullptr, TRUE);
            // The caller gets the previous handle and decides its fate.
            return reinterpret_cast<LRESULT>(old);
        }
        case STM_GETIMAGE: return s->imageType == wp ? reinterpret_cast<LRESULT>(s->image) : 0;
        case STM_SETIMAGE: {
            HANDLE old = s->image;
            s->image = reinterpret_cast<HANDLE>(lp);
            s->imageType = static_cast<UINT>(wp);
            SizeToImage(h);
            InvalidateRect(h, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_SETTEXT:
            if (IsImageKind(k)) {
                // For an image kind the new text names a resource, so a minimal creation structure
                // is filled to reuse LoadImageFor.
                CREATESTRUCTW cs{};
                cs.lpszName = reinterpret_cast<LPCWSTR>(lp);
                cs.hInstance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(h, GWLP_HINSTANCE));
                LoadImageFor(h, &cs);
                InvalidateRect(h, nullptr, TRUE);
                return TRUE;
            }
            break;
        case WM_SETFONT:
        case WM_GETFONT: return FontMessage(h, msg, wp, lp);
        // Claims the background as erased, since Paint does its own filling.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: Paint(h); return 0;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace user
