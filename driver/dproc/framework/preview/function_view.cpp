// The function view and the quality image of the preview pane.
#include "framework/preview/function_view.h"

#include <cstring>

#include "device_options.h"
#include "base/device_option_values.h"
#include "base/session_accessors.h"
#include "framework/gdi_helpers.h"
#include "framework/framework.h"
#include "framework/page_param.h"
#include "framework/preview/function_icons.h"
#include "framework/preview/picture_blits.h"
#include "framework/preview/sheet_geometry.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "win/gdi.h"
#include "win/resources.h"
#include "win/user.h"

namespace {

// An off-screen picture of the item's size; copied to the control at 0,0.
struct Offscreen {
    // The handles stay null until each creation succeeds, so the destructor undoes only the steps
    // that were really taken.
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    Offscreen(HDC target, int w, int h) {
        dc = CreateCompatibleDC(target);
        // The bitmap is matched to the target, not to the new memory DC: a fresh memory DC holds a
        // monochrome bitmap, and a match to it would lose all colour.
        bitmap = dc ? CreateCompatibleBitmap(target, w, h) : nullptr;
        if (bitmap) old = SelectObject(dc, bitmap);
    }
    ~Offscreen() {
        // The first bitmap goes back before ours is deleted, because GDI does not delete a bitmap
        // that is still selected into a DC.
        if (old) SelectObject(dc, old);
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
    }
    // A copy would release the same handles twice.
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;
    bool ok() const { return dc && bitmap; }
};

// An image of 0 means that the cell shows no picture.
struct Plain {
    LONG image, mask, tip;
};

void PlainCell(HDC hdc, const RECT& cell, HWND page, HWND tip, const Plain& p) {
    if (p.image) {
        // DrawFittedIcon shrinks its rectangle to the part drawn, so it works on a copy; the tip
        // must still cover the whole cell.
        RECT r = cell;
        DrawFittedIcon(hdc, &r, p.image, p.mask);
    }
    AddFunctionCellTips(page, tip, &cell, &p.tip, 1);
}

Plain PerfectBindingCell(const OEMDEV* s) {
    const BYTE mode = s->nCoverMode;
    // The flag and the cover mode must agree to give a picture: flag set with mode 3 gives 11164,
    // flag clear with mode 3 gives 11167. Flag clear with mode 0, or a mode above 4, falls through
    // to zeros, so nothing is drawn and tip entry 0 is registered.
    if (s->bPerfectBinding && mode == 1) return {11165, 11166, 261};
    if (s->bPerfectBinding && mode >= 2 && mode <= 4) return {11164, 11166, 261};
    if (!s->bPerfectBinding && mode >= 1 && mode <= 4) return {11167, 11168, 260};
    return {0, 0, 0};
}

Plain WatermarkCell(const ModelData* m, const OEMDEV* s, SheetPage* param) {
    const SheetSession* session = SessionOf(param);
    // Without a session the sheet counts as the core's own; otherwise a first byte of zero says
    // so.
    const bool core = !session || *reinterpret_cast<const BYTE*>(session) == 0;
    // A booklet imposed by the driver shows no watermark outside the core's own sheets.
    if (!s->bWmk || (m->BookletPrint && (s->nDuplex == 3 || s->nDuplex == 4) && !core)) return {907, 906, 150};
    return s->WmkInfo.bBkGrnd ? Plain{909, 906, 151} : Plain{908, 906, 152};
}

// A device-independent picture of the image library, checked against its resource's size.
struct PackedDib {
    const BITMAPINFOHEADER* header = nullptr;
    const BYTE* bits = nullptr;
    int cx = 0, cy = 0;
    explicit PackedDib(LONG id) {
        HMODULE module = PreviewImageModule();
        HRSRC info = module ? FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP) : nullptr;
        HGLOBAL data = info ? LoadResource(module, info) : nullptr;
        const auto* p = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
        const DWORD size = info ? SizeofResource(module, info) : 0;
        // The size test comes before the copy, which would otherwise read past the end of a short
        // resource.
        if (!p || size < sizeof(BITMAPINFOHEADER)) return;
        BITMAPINFOHEADER h;
        std::memcpy(&h, p, sizeof h);
        // The limits keep the sums below small and let the height be negated without overflow.
        // BI_RGB matters for the layout too: no colour masks follow the header, so the colour
        // table starts right at biSize.
        if (h.biSize < sizeof h || h.biSize > 124 || h.biWidth <= 0 || h.biWidth > 4096 || h.biHeight == 0 ||
            h.biHeight > 4096 || h.biHeight < -4096 || h.biCompression != BI_RGB || h.biPlanes != 1)
            return;
        const DWORD bpp = h.biBitCount;
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return;
        // Up to 8 bits a pixel the table has 2^bpp entries unless the header names fewer: 8 bits
        // with biClrUsed 16 gives 16, with biClrUsed 0 it gives 256.
        DWORD colours = bpp <= 8 ? (1u << bpp) : 0;
        if (colours && h.biClrUsed && h.biClrUsed < colours) colours = h.biClrUsed;
        const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, so (240 + 31) / 32 * 4
        // = 32 bytes.
        const unsigned long long stride = (static_cast<unsigned long long>(h.biWidth) * bpp + 31) / 32 * 4;
        const unsigned long long need = h.biSize + colours * 4ull + stride * static_cast<unsigned>(rows);
        // The fields are set only after this last test, so a rejected picture keeps a null header
        // and ok() stays false. On success they point into the resource itself, and nothing has to
        // be freed.
        if (need > size) return;
        header = reinterpret_cast<const BITMAPINFOHEADER*>(p);
        bits = p + h.biSize + colours * 4;
        cx = h.biWidth;
        cy = rows;
    }
    bool ok() const { return header != nullptr; }
};

// Draws the picture 1:1 at (x, y) with the palette of its own colour table realised.
HPALETTE DrawDib(HDC hdc, const PackedDib& dib, LONG id, int x, int y, DWORD rop) {
    // The palette is still selected into the DC on return. The caller must select another one
    // before deleting it; with no palette the picture is drawn with the one already there.
    HPALETTE palette = CreateDIBPalette(dib.header);
    if (palette) {
        SelectPalette(hdc, palette, FALSE);
        RealizePalette(hdc);
    }
    StretchDIBits(hdc, x, y, dib.cx, dib.cy, 0, 0, dib.cx, dib.cy, dib.bits,
                  reinterpret_cast<const BITMAPINFO*>(dib.header), DIB_RGB_COLORS, rop);
    NotePreviewBlit(PreviewBlit{id, rop, x, y, dib.cx, dib.cy});
    return palette;
}

}  // namespace

// Everything is composed off screen and copied in one step, so the control does not flicker and
// stays untouched if the bitmap cannot be made.
void DrawFunctionView(HDC hdc, LPCRECT item, HWND page, HWND tip) {
    if (!hdc || !item) return;
    const int w = item->right - item->left, h = item->bottom - item->top;
    if (w <= 0 || h <= 0) return;
    Offscreen mem(hdc, w, h);
    if (!mem.ok()) return;
    // Fill, cells and frame use the item's own coordinates while the final copy reads from 0,0, so
    // the item has to start at 0,0 to appear whole.
    FillRect(mem.dc, item, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    SheetPage* param = page ? PageOf(page) : nullptr;
    const OEMDEV* s = GetDocSettings(param);
    const ModelData* m = ProcModel();
    // Without settings or model data the pane is just white with its frame.
    if (s && m) {
        // Three pixels are kept free on each side, and the division drops the remainder: a width
        // of 108 gives cells of 102 / 5 = 20 and leaves 2 pixels blank at the right.
        const int x0 = item->left + 3, y0 = item->top + 3, cw = (w - 6) / 5, ch = (h - 6) / 3;
        // Rows and columns count from 1.
        auto cell = [&](int row, int column) {
            const int x = x0 + (column - 1) * cw, y = y0 + (row - 1) * ch;
            return RECT{x, y, x + cw, y + ch};
        };
        // Holds the cell for the drawers that take a pointer, since the address of the lambda's
        // temporary result cannot be taken.
        RECT c;
        HDC d = mem.dc;
        // Each icon has a fixed place, so a feature the model lacks leaves its cell empty and
        // without a tip instead of moving the others up.
        if (m->JobRetention) DrawOutputMethodIcon(m, d, &(c = cell(1, 1)), page, tip, s);
        if (m->ImageShift)
            PlainCell(d, cell(1, 2), page, tip, s->bImgShift ? Plain{819, 820, 21} : Plain{817, 818, 20});
        if (m->Chapter)
            PlainCell(d, cell(1, 3), page, tip, s->bChapterMode ? Plain{823, 824, 31} : Plain{821, 822, 30});
        if (m->DivideOutput)
            PlainCell(d, cell(1, 4), page, tip, s->bPageLoop ? Plain{827, 828, 41} : Plain{825, 826, 40});
        if (m->Folding || m->CenterStaple) DrawFoldTrimIcon(m, d, &(c = cell(1, 5)), page, tip, s);
        DrawCoverIcon(m, d, &(c = cell(2, 1)), page, tip, s);
        if (m->PerfectBinding) PlainCell(d, cell(2, 2), page, tip, PerfectBindingCell(s));
        if (m->OHP_Interleave)
            PlainCell(d, cell(2, 3), page, tip,
                      !s->bOHP           ? Plain{899, 898, 130}
                      : s->nOHPMode == 2 ? Plain{900, 898, 132}
                                         : Plain{897, 898, 131});
        // Overlay and watermark share this cell; a model with overlay does not show the watermark
        // icon here.
        if (m->Overlay)
            DrawOverlayIcon(m, d, &(c = cell(2, 4)), page, tip, s);
        else
            PlainCell(d, cell(2, 4), page, tip, WatermarkCell(m, s, param));
        if (m->CopyProtect) DrawCopyProtectIcon(m, d, &(c = cell(2, 5)), page, tip, s);
        const DEVOPTION* options = GetDevOption(param);
        const DeviceOptionRow* table = ProcDeviceOptionTable();
        // This test asks for the disabled value and the account test below for the enabled one. A
        // value that is neither therefore shows 950 here but 952 there.
        if (m->UserAuthentication)
            PlainCell(d, cell(3, 2), page, tip,
                      IsDevOptionValue(options, table, "DevUserAuthentication", "DevUserAuthentic_Dis")
                          ? Plain{948, 949, 200}
                          : Plain{950, 951, 201});
        if (m->AccountTrackSetting)
            PlainCell(d, cell(3, 3), page, tip,
                      IsDevOptionValue(options, table, "DevAccountTrack", "DevAccountTrack_Ena")
                          ? Plain{954, 955, 211}
                          : Plain{952, 953, 210});
        if (m->DateTimePage) DrawDateTimePageIcon(m, d, &(c = cell(3, 4)), page, tip, s);
        if (m->CropMark)
            PlainCell(d, cell(3, 5), page, tip, s->bCropMark ? Plain{11172, 11170, 340} : Plain{11171, 11170, 341});
    }
    // The frame goes on last so that no icon covers it.
    DrawPreviewFrame(mem.dc, item);
    BitBlt(hdc, 0, 0, w, h, mem.dc, 0, 0, SRCCOPY);
}

HPALETTE DrawQualityPicture(HDC hdc, const OEMDEV* s, int cx, int cy) {
    if (!hdc || !s) return nullptr;
    // Settings without a case of their own, such as 1 and 7, use this picture.
    LONG image = 371;
    switch (s->nColorMatch) {
        case 2: image = 389; break;
        case 3: image = 393; break;
        case 4: image = 383; break;
        case 5: image = 401; break;
        case 6: image = 375; break;
        case 8: image = 379; break;
        case 9: image = 1084; break;
        default: break;
    }
    // Each mask has the id after its picture. Both are checked before anything is drawn, so half a
    // pair never appears.
    const PackedDib picture(image), mask(image + 1);
    if (!picture.ok() || !mask.ok()) return nullptr;
    const int x = cx - picture.cx / 2, y = cy - picture.cy / 2;
    // Remembered because DrawDib leaves its own palette selected.
    HGDIOBJ oldPalette = GetCurrentObject(hdc, OBJ_PAL);
    const int oldMode = SetStretchBltMode(hdc, COLORONCOLOR);
    // The mask must come first. Its black pixels clear the target and its white ones keep it; the
    // XOR then puts the picture into the cleared area, and black picture pixels leave the rest as
    // it was.
    HPALETTE maskPalette = DrawDib(hdc, mask, image + 1, x, y, SRCAND);
    HPALETTE palette = DrawDib(hdc, picture, image, x, y, SRCINVERT);
    if (oldMode) SetStretchBltMode(hdc, oldMode);
    // This releases both palettes from the DC, so the mask's can be deleted here and the picture's
    // later by the caller.
    if (oldPalette) SelectPalette(hdc, static_cast<HPALETTE>(oldPalette), FALSE);
    if (maskPalette) DeleteObject(maskPalette);
    return palette;
}

void DrawQualityImage(HDC hdc, LPCRECT item, SheetPage* sheet, BOOL snapshot) {
    if (!hdc || !item) return;
    const int w = item->right - item->left, h = item->bottom - item->top;
    if (w <= 0 || h <= 0) return;
    // Missing settings are not an error here: DrawQualityPicture then returns no palette, and the
    // empty framed pane is copied.
    const OEMDEV* s = snapshot ? GetPreviewSnapshot(sheet) : GetDocSettings(sheet);
    Offscreen picture(hdc, w, h), field(hdc, w, h);
    if (!picture.ok() || !field.ok()) return;
    FillRect(field.dc, item, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    BitBlt(picture.dc, 0, 0, w, h, field.dc, 0, 0, SRCCOPY);
    DrawPreviewFrame(picture.dc, item);
    HPALETTE palette = DrawQualityPicture(picture.dc, s, item->left + w / 2, item->top + h / 2);
    // Drawn again because a picture larger than the item paints over the first frame.
    DrawPreviewFrame(picture.dc, item);
    if (palette) {
        // The control's DC needs the picture's palette realised before the copy, or a palette
        // display would show the wrong colours.
        HPALETTE old = SelectPalette(hdc, palette, FALSE);
        RealizePalette(hdc);
        BitBlt(hdc, 0, 0, w, h, picture.dc, 0, 0, SRCCOPY);
        // The old palette returns as a background one, which keeps it from taking the foreground
        // entries, and the picture's palette is then free to be deleted.
        SelectPalette(hdc, old, TRUE);
        RealizePalette(hdc);
        DeleteObject(palette);
    } else {
        BitBlt(hdc, 0, 0, w, h, picture.dc, 0, 0, SRCCOPY);
    }
}
