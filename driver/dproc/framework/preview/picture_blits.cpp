// Drawing the image resource library's pictures with their masks.
#include "framework/preview/picture_blits.h"

#include <algorithm>

#include "framework/gdi_helpers.h"
#include "proc_state.h"
#include "win/gdi.h"
#include "win/resources.h"
#include "win/user.h"

namespace {

// Loads bitmaps by id from the picture module and copies them to a device context, telling an
// optional recorder of each copy. Every drawing function works the same way: Loaded guards fetch
// the bitmaps, a memory context takes them one after another as source, and the old bitmap is
// selected back before the context is deleted. That order matters because the guards delete their
// bitmaps on return, and GDI does not delete a bitmap still selected into a context.
HMODULE g_module = nullptr;  // UI thread only
PreviewBlitRecorder g_recorder = nullptr;
void* g_recorderContext = nullptr;

struct Loaded {
    HBITMAP bitmap = nullptr;
    int cx = 0, cy = 0;
    explicit Loaded(LONG id) {
        HMODULE m = PreviewImageModule();
        // A resource id has 16 bits; a larger one would be cut by MAKEINTRESOURCEW and could name
        // another picture.
        if (!m || id <= 0 || id > 0xFFFF) return;
        bitmap = LoadBitmapW(m, MAKEINTRESOURCEW(id));
        const ULONGLONG size = bitmap ? GetBitmapSize(bitmap) : 0;
        // The size comes packed, width in the low half and height in the high half.
        cx = static_cast<int>(size & 0xFFFFFFFFu);
        cy = static_cast<int>(size >> 32);
    }
    ~Loaded() {
        if (bitmap) DeleteObject(bitmap);
    }
    // A copy would delete the same bitmap handle twice.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    bool ok() const { return bitmap && cx > 0 && cy > 0; }
};

void Blit(HDC hdc, HDC src, LONG id, DWORD rop, int x, int y, int cx, int cy) {
    BitBlt(hdc, x, y, cx, cy, src, 0, 0, rop);
    // The recorder hears of the blit whether or not BitBlt succeeded.
    if (g_recorder) g_recorder(g_recorderContext, PreviewBlit{id, rop, x, y, cx, cy});
}

}  // namespace

void SetPreviewImageModule(HMODULE module) { g_module = module; }
HMODULE PreviewImageModule() { return g_module ? g_module : ProcImageResourceModule(); }
void SetPreviewBlitRecorder(PreviewBlitRecorder recorder, void* context) {
    g_recorder = recorder;
    g_recorderContext = context;
}

BOOL GetPictureSize(LONG imageId, int* cx, int* cy) {
    Loaded p(imageId);
    // On failure the caller's variables keep their old values.
    if (!p.ok()) return FALSE;
    if (cx) *cx = p.cx;
    if (cy) *cy = p.cy;
    return TRUE;
}

// Where the mask is white, AND keeps the background and a black image pixel leaves it so under
// XOR; where the mask is black, AND clears to 0 and XOR puts in the image: 0x5A becomes 0, then
// 0x33.
BOOL DrawPicturePair(HDC hdc, int x, int y, LONG imageId, LONG maskId) {
    if (!hdc) return FALSE;
    Loaded image(imageId), mask(maskId);
    if (!image.ok() || !mask.ok()) return FALSE;
    HDC src = CreateCompatibleDC(hdc);
    if (!src) return FALSE;
    HGDIOBJ old = SelectObject(src, mask.bitmap);
    Blit(hdc, src, maskId, SRCAND, x, y, image.cx, image.cy);
    SelectObject(src, image.bitmap);
    Blit(hdc, src, imageId, SRCINVERT, x, y, image.cx, image.cy);
    SelectObject(src, old);
    DeleteDC(src);
    return TRUE;
}

BOOL DrawPicturePairStretched(HDC hdc, LPCRECT to, LONG imageId, LONG maskId) {
    if (!hdc || !to) return FALSE;
    Loaded image(imageId), mask(maskId);
    if (!image.ok() || !mask.ok()) return FALSE;
    HDC src = CreateCompatibleDC(hdc);
    if (!src) return FALSE;
    const int x = to->left, y = to->top, cx = to->right - to->left, cy = to->bottom - to->top;
    HGDIOBJ old = SelectObject(src, mask.bitmap);
    // Each bitmap is scaled from its own size, so mask and image need not match.
    StretchBlt(hdc, x, y, cx, cy, src, 0, 0, mask.cx, mask.cy, SRCAND);
    NotePreviewBlit(PreviewBlit{maskId, SRCAND, x, y, cx, cy});
    SelectObject(src, image.bitmap);
    StretchBlt(hdc, x, y, cx, cy, src, 0, 0, image.cx, image.cy, SRCINVERT);
    NotePreviewBlit(PreviewBlit{imageId, SRCINVERT, x, y, cx, cy});
    SelectObject(src, old);
    DeleteDC(src);
    return TRUE;
}

void NotePreviewBlit(const PreviewBlit& blit) {
    if (g_recorder) g_recorder(g_recorderContext, blit);
}

BOOL DrawPictureAnd(HDC hdc, int x, int y, LONG imageId) { return DrawPictureRop(hdc, x, y, imageId, SRCAND); }

BOOL TilePicture(HDC hdc, LPCRECT rect, LONG imageId) {
    if (!hdc || !rect) return FALSE;
    Loaded image(imageId);
    if (!image.ok()) return FALSE;
    HDC src = CreateCompatibleDC(hdc);
    if (!src) return FALSE;
    HGDIOBJ old = SelectObject(src, image.bitmap);
    // Width 100 with a 40 pixel picture gives columns of 40, 40 and 20. ok() guarantees steps
    // above zero, so the loops end.
    for (LONG y = rect->top; y < rect->bottom; y += image.cy)
        for (LONG x = rect->left; x < rect->right; x += image.cx)
            Blit(hdc, src, imageId, SRCCOPY, x, y, std::min<LONG>(image.cx, rect->right - x),
                 std::min<LONG>(image.cy, rect->bottom - y));
    SelectObject(src, old);
    DeleteDC(src);
    return TRUE;
}

BOOL DrawPictureRop(HDC hdc, int x, int y, LONG imageId, DWORD rop) {
    if (!hdc) return FALSE;
    Loaded image(imageId);
    if (!image.ok()) return FALSE;
    HDC src = CreateCompatibleDC(hdc);
    if (!src) return FALSE;
    HGDIOBJ old = SelectObject(src, image.bitmap);
    Blit(hdc, src, imageId, rop, x, y, image.cx, image.cy);
    SelectObject(src, old);
    DeleteDC(src);
    return TRUE;
}
