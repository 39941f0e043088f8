// Image lists: images of one size in 32-bit colour, each with its mask (from a mask bitmap, a mask colour or
// an icon's AND mask), drawn normal, transparent, as the mask, or blended for selection and focus.
#include <algorithm>
#include <mutex>
#include <set>

#include "comctl_internal.h"
#include "win/gdi.h"

namespace {

// Keeps image lists as arrays of 32-bit pixels with a transparency map, so that drawing needs no
// mask bitmaps. Bitmaps and icons come in through Pixels, which turns them into plain words;
// AddStrip then cuts and scales them to the list's size, and ImageList_DrawEx composes one image
// with the destination's own pixels. A handle is the address of a List and is valid while that
// address is in the set behind Lists(), so the exported functions look it up with Get before they
// use it.
struct Image {
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
    std::vector<uint8_t> clear;    // 1 where the mask makes the pixel transparent
};

constexpr size_t kMaxImages = 65536;  // more than any list needs; a larger strip is refused

// The object behind an HIMAGELIST. Both vectors of an image hold cx * cy elements, and drawing
// indexes them without a further check, so the size must not change once images exist.
struct List {
    int cx = 0, cy = 0;
    UINT flags = 0;
    // With CLR_NONE the clear pixels leave the destination as it was.
    COLORREF back = CLR_NONE;
    std::vector<Image> images;
};

// Guards the set of lists, not their contents, which are read and changed after the lock is
// released.
std::mutex g_lock;
// The set is allocated once and not destroyed, so it can still be used while static objects are
// torn down at exit.
std::set<List*>& Lists() {
    static auto* s = new std::set<List*>();
    return *s;
}

// Compares the address with the known lists before anything is read through it; null or an address
// not in the set gives null and ERROR_INVALID_HANDLE.
List* Get(HIMAGELIST h) {
    auto* l = reinterpret_cast<List*>(h);
    std::lock_guard<std::mutex> guard(g_lock);
    if (!l || !Lists().count(l)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return l;
}

bool Masked(const List& l) { return (l.flags & ILC_MASK) != 0; }
// Swaps red and blue between COLORREF and the pixel layout: 0x112233 becomes 0x332211.
uint32_t Rgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The bitmap's pixels as 32-bit words, top row first.
bool Pixels(HBITMAP bm, std::vector<uint32_t>& out, int& w, int& h) {
    BITMAP info{};
    if (!bm || GetObjectW(bm, sizeof info, &info) != sizeof info || info.bmWidth <= 0 || info.bmHeight <= 0)
        return false;
    w = info.bmWidth;
    h = info.bmHeight;
    // The product is formed in 64 bits so it cannot overflow; the limit equals 8192 by 8192
    // pixels.
    if (static_cast<long long>(w) * h > (1LL << 26)) return false;  // no list needs a bitmap that large
    out.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height asks GetDIBits for the top row first.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    const int lines = GetDIBits(dc, bm, 0, static_cast<UINT>(h), out.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    // The fourth byte of a BI_RGB pixel has no defined value; it is cleared so that pixels can be
    // compared with Rgb() results.
    for (uint32_t& p : out) p &= 0xFFFFFFu;
    return lines == h;
}

// Cuts a strip of images (side by side) out of the pixels, scaled to the list's size when they differ.
void AddStrip(List& l, const std::vector<uint32_t>& px, const std::vector<uint8_t>* clear, int w, int h, int count,
              int srcCx) {
    for (int n = 0; n < count; ++n) {
        Image im;
        im.pixels.resize(static_cast<size_t>(l.cx) * static_cast<size_t>(l.cy));
        im.clear.assign(im.pixels.size(), 0);
        for (int y = 0; y < l.cy; ++y)
            for (int x = 0; x < l.cx; ++x) {
                // Takes the nearest source pixel. With 32-pixel sources and a 16-pixel list, x = 5
                // of image n = 2 reads column 64 + 10 = 74.
                const int sx = n * srcCx + x * srcCx / l.cx, sy = y * h / l.cy;
                const size_t d = static_cast<size_t>(y) * static_cast<size_t>(l.cx) + static_cast<size_t>(x);
                const size_t s = static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx);
                im.pixels[d] = px[s];
                im.clear[d] = clear ? (*clear)[s] : 0;
            }
        l.images.push_back(std::move(im));
    }
}

// Returns the index of the first image added, or -1 with the list unchanged. A mask colour takes
// precedence over a mask bitmap; with neither, the images are opaque.
int AddBitmap(HIMAGELIST himl, HBITMAP image, HBITMAP mask, const COLORREF* maskColor) {
    List* l = Get(himl);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    if (!l || !Pixels(image, px, w, h)) return -1;
    // Columns left over at the right are ignored: a strip 70 wide in a list of 16 gives 4 images.
    const int count = w / l->cx;
    if (count <= 0 || l->images.size() + static_cast<size_t>(count) > kMaxImages) return -1;
    std::vector<uint8_t> clear(px.size(), 0);
    bool haveMask = false;
    if (maskColor) {
        for (size_t i = 0; i < px.size(); ++i) clear[i] = px[i] == Rgb(*maskColor);
        haveMask = true;
    } else if (mask) {
        std::vector<uint32_t> m;
        int mw = 0, mh = 0;
        // The mask may be larger than the image but not smaller, since it is read at the image's
        // coordinates with its own row length.
        if (!Pixels(mask, m, mw, mh) || mw < w || mh < h) return -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                clear[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                    (m[static_cast<size_t>(y) * static_cast<size_t>(mw) + static_cast<size_t>(x)] & 0xFFFFFF) != 0;
        haveMask = true;
    }
    const int first = static_cast<int>(l->images.size());
    // A list made without ILC_MASK stores its images opaque even when a mask was given.
    AddStrip(*l, px, haveMask && Masked(*l) ? &clear : nullptr, w, h, count, l->cx);
    return first;
}

// An icon's colour and AND mask as one image of the list's size.
bool IconImage(const List& l, HICON icon, Image& out) {
    ICONINFO ii{};
    if (!icon || !GetIconInfo(icon, &ii)) return false;
    std::vector<uint32_t> color, mask;
    int cw = 0, ch = 0, mw = 0, mh = 0;
    bool ok = Pixels(ii.hbmMask, mask, mw, mh);
    if (ok && ii.hbmColor) {
        ok = Pixels(ii.hbmColor, color, cw, ch) && mw >= cw && mh >= ch;
    } else if (ok) {
        // A monochrome icon: the AND mask over the XOR image in one bitmap of twice the height.
        ch = mh / 2;
        // A 32 by 64 mask bitmap gives a 32 by 32 icon: rows 32 to 63 become the colour, rows 0 to
        // 31 stay as the mask.
        cw = mw;
        color.assign(mask.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(ch) * static_cast<size_t>(mw)),
                     mask.end());
        mask.resize(static_cast<size_t>(ch) * static_cast<size_t>(mw));
        mh = ch;
        ok = ch > 0;
    }
    // GetIconInfo hands both bitmaps to the caller, so they are deleted here before the failure
    // return as well.
    if (ii.hbmColor) DeleteObject(ii.hbmColor);
    if (ii.hbmMask) DeleteObject(ii.hbmMask);
    if (!ok) return false;
    std::vector<uint8_t> clear(color.size(), 0);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            clear[static_cast<size_t>(y) * static_cast<size_t>(cw) + static_cast<size_t>(x)] =
                (mask[static_cast<size_t>(y) * static_cast<size_t>(mw) + static_cast<size_t>(x)] & 0xFFFFFF) != 0;
    // A temporary list of the same size lets AddStrip do the scaling.
    List one;
    one.cx = l.cx;
    one.cy = l.cy;
    AddStrip(one, color, Masked(l) ? &clear : nullptr, cw, ch, 1, cw);
    out = std::move(one.images.front());
    return true;
}

// Mixes each channel separately, percent being the share of the second colour: 255 blended with 0
// at 25 gives 191.
uint32_t Blend(uint32_t c, uint32_t with, int percent) {
    auto mix = [&](int shift) {
        const int a = static_cast<int>((c >> shift) & 0xFF), b = static_cast<int>((with >> shift) & 0xFF);
        return static_cast<uint32_t>((a * (100 - percent) + b * percent) / 100) << shift;
    };
    return mix(16) | mix(8) | mix(0);
}

}  // namespace

WINPLAT_API HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* l = new List();
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    // The initial count only reserves room; the new list holds no images.
    l->images.reserve(static_cast<size_t>(std::clamp(cInitial, 0, 256)));
    (void)cGrow;
    std::lock_guard<std::mutex> guard(g_lock);
    Lists().insert(l);
    return reinterpret_cast<HIMAGELIST>(l);
}

WINPLAT_API BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
    List* l = Get(himl);
    if (!l) return FALSE;
    {
        // Once the address is out of the set, Get refuses the handle; the lock is released before
        // the list is deleted.
        std::lock_guard<std::mutex> guard(g_lock);
        Lists().erase(l);
    }
    delete l;
    return TRUE;
}

WINPLAT_API int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
    List* l = Get(himl);
    return l ? static_cast<int>(l->images.size()) : 0;
}

WINPLAT_API int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
    return AddBitmap(himl, hbmImage, hbmMask, nullptr);
}

WINPLAT_API int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
    return AddBitmap(himl, hbmImage, nullptr, &crMask);
}

WINPLAT_API int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
    List* l = Get(himl);
    Image im;
    // An index of -1 appends; other indexes must name an existing image.
    if (!l || i < -1 || i >= static_cast<int>(l->images.size()) || !IconImage(*l, hicon, im)) return -1;
    if (i == -1) {
        if (l->images.size() >= kMaxImages) return -1;
        l->images.push_back(std::move(im));
        return static_cast<int>(l->images.size()) - 1;
    }
    l->images[static_cast<size_t>(i)] = std::move(im);
    return i;
}

WINPLAT_API BOOL WINAPI ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask) {
    List* l = Get(himl);
    if (!l || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
    // The new bitmap is appended first, so a failure leaves image i as it was. Its first image
    // then moves to i, and the resize drops everything that was appended.
    const int added = AddBitmap(himl, hbmImage, hbmMask, nullptr);
    if (added < 0) return FALSE;
    l->images[static_cast<size_t>(i)] = std::move(l->images[static_cast<size_t>(added)]);
    l->images.resize(static_cast<size_t>(added));
    return TRUE;
}

WINPLAT_API BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i) {
    List* l = Get(himl);
    if (!l || i < -1 || i >= static_cast<int>(l->images.size())) return FALSE;
    if (i == -1)
        l->images.clear();
    else
        l->images.erase(l->images.begin() + i);
    return TRUE;
}

WINPLAT_API COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
    List* l = Get(himl);
    if (!l) return CLR_NONE;
    const COLORREF before = l->back;
    l->back = clrBk;
    return before;
}

WINPLAT_API COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl) {
    List* l = Get(himl);
    return l ? l->back : CLR_NONE;
}

WINPLAT_API BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    List* l = Get(himl);
    if (!l || !cx || !cy) return FALSE;
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

WINPLAT_API BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
    return ImageList_DrawEx(himl, i, hdcDst, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, fStyle);
}

WINPLAT_API BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy,
                                         COLORREF rgbBk, COLORREF rgbFg, UINT fStyle) {
    List* l = Get(himl);
    if (!l || !hdcDst || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
    const Image& im = l->images[static_cast<size_t>(i)];
    // A width or height of 0 or less means the full size, and a larger one is cut to it.
    const int w = dx > 0 ? std::min(dx, l->cx) : l->cx, h = dy > 0 ? std::min(dy, l->cy) : l->cy;
    // The area under the image is taken out, composed with the image and put back.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(hdcDst, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) return FALSE;
    HDC mem = CreateCompatibleDC(hdcDst);
    HGDIOBJ old = SelectObject(mem, dib);
    // The destination is copied first so that pixels skipped below keep what was there.
    BitBlt(mem, 0, 0, w, h, hdcDst, x, y, SRCCOPY);
    auto* out = static_cast<uint32_t*>(bits);
    const COLORREF back = rgbBk == CLR_DEFAULT ? l->back : rgbBk;
    const bool seeThrough = (fStyle & ILD_TRANSPARENT) || back == CLR_NONE;
    // ILD_BLEND50 wins when both blend flags are set.
    const int blend = (fStyle & ILD_BLEND50) ? 50 : (fStyle & ILD_BLEND25) ? 25 : 0;
    const uint32_t with = Rgb(rgbFg == CLR_DEFAULT || rgbFg == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : rgbFg);
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) {
            // The image's rows are l->cx long, but the composed area's rows are w long, so a
            // clipped draw needs two different strides.
            const size_t s = static_cast<size_t>(yy) * static_cast<size_t>(l->cx) + static_cast<size_t>(xx);
            uint32_t& d = out[static_cast<size_t>(yy) * static_cast<size_t>(w) + static_cast<size_t>(xx)];
            const bool clear = Masked(*l) && im.clear[s];
            if (fStyle & ILD_MASK) {
                // The mask is drawn white where the image is clear and black where it is solid.
                d = clear ? 0xFFFFFFu : 0;
                continue;
            }
            if (clear) {
                if (!seeThrough) d = Rgb(back);
                continue;
            }
            d = blend ? Blend(im.pixels[s], with, blend) : im.pixels[s];
        }
    BitBlt(hdcDst, x, y, w, h, mem, 0, 0, SRCCOPY);
    // The bitmap must leave the device context before it can be deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
    return TRUE;
}

WINPLAT_API HIMAGELIST WINAPI ImageList_LoadImageW(HINSTANCE hi, LPCWSTR lpbmp, int cx, int cGrow, COLORREF crMask,
                                                   UINT uType, UINT uFlags) {
    if (uType != IMAGE_BITMAP) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto bm = static_cast<HBITMAP>(LoadImageW(hi, lpbmp, IMAGE_BITMAP, 0, 0, uFlags | LR_CREATEDIBSECTION));
    BITMAP info{};
    if (!bm || GetObjectW(bm, sizeof info, &info) != sizeof info) {
        if (bm) DeleteObject(bm);
        return nullptr;
    }
    // Without a width the images are taken to be square: a strip 64 by 16 gives four images.
    if (cx <= 0) cx = info.bmHeight;
    HIMAGELIST list = ImageList_Create(cx, info.bmHeight, (crMask != CLR_NONE ? ILC_MASK : 0) | ILC_COLOR32, 4, cGrow);
    const int added = !list                ? -1
                      : crMask != CLR_NONE ? ImageList_AddMasked(list, bm, crMask)
                                           : ImageList_Add(list, bm, nullptr);
    // The pixels were copied into the list, so the bitmap is no longer needed.
    DeleteObject(bm);
    // A strip narrower than one image adds nothing, and the empty list is then destroyed instead
    // of returned.
    if (added < 0 && list) {
        ImageList_Destroy(list);
        return nullptr;
    }
    return list;
}
