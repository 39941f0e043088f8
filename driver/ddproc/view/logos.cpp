// The maker's logos: on the document pages above control 1074 (bitmaps 500 and 501) and centred on
// the Version page (502, with the mask 503 when there is one). Every call loads and frees its bitmaps.
#include "dd_module.h"
#include "dd_proc_exports.h"
#include "win/gdi.h"
#include "win/modules.h"
#include "win/user.h"
#include "ids/mytab_ids.h"
#include "ids/page_variants_ids.h"

namespace {

// Draws bitmaps from the library's resources onto a dialog, through a mask where there is one.
// DrawLogoImage takes its position from the dialog's controls, DrawLogoVersionTab from a centre
// point. Both return the result of the last DeleteObject, or 0 when no bitmap was loaded, so TRUE
// does not tell that a logo was drawn.
SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    return SIZE{info.bmWidth, info.bmHeight};
}

void Blit(HDC target, int x, int y, SIZE size, HBITMAP bitmap, DWORD rop) {
    HDC memory = CreateCompatibleDC(target);
    if (!memory) return;
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(target, x, y, size.cx, size.cy, memory, 0, 0, rop);
    // A bitmap cannot be deleted while it is selected into a DC, and the callers delete theirs
    // soon after.
    SelectObject(memory, old);
    DeleteDC(memory);
}

RECT ClientRectOf(HWND dialog, int id) {
    RECT r{};
    HWND item = GetDlgItem(dialog, id);
    if (!item) return r;
    GetWindowRect(item, &r);
    // The corners go from screen to client coordinates, which MoveWindow needs for a child
    // control. A missing control gives an all-zero rectangle.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(dialog, &corners[0]);
    ScreenToClient(dialog, &corners[1]);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

HBITMAP Load(int id) { return LoadBitmapW(DdModule(), MAKEINTRESOURCEW(id)); }

}  // namespace

DRVEXPORT BOOL WINAPI DrawLogoImage(HDC dc, HWND dialog, const RECT*, WORD kind) {
    HBITMAP image = Load(500), mask = Load(501);
    BOOL result = 0;
    if (image && mask && dc && dialog) {
        if (kind == 6)
            if (HWND box = GetDlgItem(dialog, IDC_PAGE_VARIANTS_FONT_SETTING)) {
                const RECT r = ClientRectOf(dialog, IDC_PAGE_VARIANTS_FONT_SETTING);
                const RECT below = ClientRectOf(dialog, 1007);
                // Puts the box directly on top of control 1007 with its size unchanged: with that
                // control at 200 and a height of 50, the top becomes 150.
                MoveWindow(box, r.left, below.top - (r.bottom - r.top), r.right - r.left, r.bottom - r.top, FALSE);
            }
        const RECT anchor = ClientRectOf(dialog, IDC_MYTAB_PREVIEW_DIVIDER);
        const SIZE size = BitmapSize(image);
        // Right-aligned with the anchor, 8 pixels above it: for a right edge of 300, a top of 200
        // and a 100 by 40 bitmap this gives 200, 152.
        const int x = anchor.right - size.cx, y = anchor.top - 8 - size.cy;
        // The OR turns the target white where the mask is white, and the AND then sets the image
        // there. In the reverse order the white would wipe out the image.
        Blit(dc, x, y, size, mask, SRCPAINT);
        Blit(dc, x, y, size, image, SRCAND);
    }
    if (image) result = DeleteObject(image);
    if (mask) result = DeleteObject(mask);
    return result;
}

DRVEXPORT BOOL WINAPI DrawLogoVersionTab(HDC dc, HWND, LONG x, LONG y) {
    HBITMAP image = Load(502), mask = Load(503);
    BOOL result = 0;
    if (image && dc) {
        const SIZE size = BitmapSize(image);
        const int left = x - size.cx / 2, top = y - size.cy / 2;
        if (mask) {
            Blit(dc, left, top, size, mask, SRCPAINT);
            Blit(dc, left, top, size, image, SRCAND);
        } else {
            Blit(dc, left, top, size, image, SRCCOPY);
        }
    }
    if (image) result = DeleteObject(image);
    if (mask) result = DeleteObject(mask);
    return result;
}
