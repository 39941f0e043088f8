// The recolouring of the colour matching panel's previews: a tone table from contrast and brightness
// around the picture's median lightness, and a saturation change of the colour table.
#include "dialogs/colour/color_tone.h"

#include <cstring>
#include <new>

#include "dproc_exports.h"
#include "framework/gdi_helpers.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/modules.h"
#include "win/resources.h"

namespace {

// Recolours a copy of a preview picture and draws it through a mask, and draws colour bars from
// bitmap resources. DrawColorPreview loads the picture and mask, turns slider values into
// percentages, and changes the copy in place: first its tone through BuildToneTable and
// ApplyToneTable, then its saturation through ChangeDibSaturation. The tone comes first because
// its pivot is the median lightness of the unchanged picture. The functions that take a DIB expect
// a packed one, with header, colour table and pixel rows one after another.
LONG Clamp(LONG v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : v; }

// Rounded to the nearest, halves away from zero; 0 for a zero divisor.
LONG MulDivRound(LONG a, LONG b, LONG c) {
    if (!c) return 0;
    // The product is taken in 64 bits, as two LONG values can overflow 32.
    const long long p = static_cast<long long>(a) * b;
    const bool negative = (p < 0) != (c < 0);
    const long long ap = p < 0 ? -p : p, ac = c < 0 ? -static_cast<long long>(c) : c;
    // Adding half the divisor to the magnitudes rounds halves away from zero once the sign is put
    // back: 5 * 100 / 9 gives (500 + 4) / 9 = 56, and -5 gives -56.
    const long long q = (ap + ac / 2) / ac;
    return static_cast<LONG>(negative ? -q : q);
}

// The header is a copy, while table and bits point into the caller's buffer. Writing through them
// changes the DIB itself, and they are valid only as long as it is.
struct DibView {
    BITMAPINFOHEADER h{};
    DWORD colours = 0, stride = 0, rows = 0;
    BYTE* table = nullptr;
    BYTE* bits = nullptr;
};

bool View(BYTE* dib, DibView* v) {
    if (!dib) return false;
    std::memcpy(&v->h, dib, sizeof v->h);
    // Only the plain BITMAPINFOHEADER is accepted, because the colour table is looked for right
    // behind it. A negative height, meaning rows stored from the top down, is allowed. The
    // buffer's length is unknown here, so the caller must supply one that holds all the header
    // promises.
    if (v->h.biSize != sizeof(BITMAPINFOHEADER) || v->h.biWidth <= 0 || v->h.biHeight == 0) return false;
    v->colours = GetDibColorCount(dib);
    // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32
    // * 4 gives 16 bytes for 15 bytes of pixels.
    v->stride = (static_cast<DWORD>(v->h.biWidth) * v->h.biBitCount + 31) / 32 * 4;
    v->rows = static_cast<DWORD>(v->h.biHeight < 0 ? -v->h.biHeight : v->h.biHeight);
    v->table = dib + sizeof(BITMAPINFOHEADER);
    v->bits = v->table + v->colours * 4;
    return true;
}

}  // namespace

// Maps -9..9 to -100..100: 9 gives 100, 5 gives 56 and -1 gives -11. Larger slider values are held
// at the ends.
LONG ColorSliderPercent(LONG value) { return Clamp(MulDivRound(value, 100, 9), -100, 100); }

DWORD GetDibColorCount(const BYTE* dib) {
    if (!dib) return 0;
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    // Zero in biClrUsed means the full table for the depth, 256 entries for 8 bits. A 24-bit
    // picture normally has no table, but a count given in the header is respected there too.
    if (h.biClrUsed) return h.biClrUsed;
    return h.biBitCount == 1 ? 2 : h.biBitCount == 4 ? 16 : h.biBitCount == 8 ? 256 : 0;
}

// Total size of header, colour table and padded rows. LoadDib compares it with the resource size,
// and DrawColorPreview allocates its copy by it, so both depend on it matching the layout in View.
// The pointer must not be null.
SIZE_T DibBytes(const BYTE* dib) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    const DWORD stride = (static_cast<DWORD>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    const DWORD rows = static_cast<DWORD>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    return sizeof(BITMAPINFOHEADER) + GetDibColorCount(dib) * 4 + static_cast<SIZE_T>(stride) * rows;
}

BOOL BuildLightnessHistogram(DWORD* counts, BYTE* dib) {
    DibView v;
    if (!counts || !View(dib, &v)) return FALSE;
    std::memset(counts, 0, 256 * sizeof(DWORD));
    const DWORD width = static_cast<DWORD>(v.h.biWidth);
    for (DWORD y = 0; y < v.rows; ++y) {
        const BYTE* row = v.bits + static_cast<size_t>(y) * v.stride;
        for (DWORD x = 0; x < width; ++x) {
            int r = 0, g = 0, b = 0;
            if (v.h.biBitCount == 8) {
                const DWORD i = row[x];
                // Table entries are stored as blue, green, red and a fourth byte. An index beyond
                // the table leaves all three at 0 and counts as black.
                if (i < v.colours) b = v.table[i * 4], g = v.table[i * 4 + 1], r = v.table[i * 4 + 2];
            } else if (v.h.biBitCount == 24) {
                b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
            } else {
                // Other depths are not decoded; their pixels count as lightness 0, so the counts
                // still add up to the number of pixels.
                ++counts[0];
                continue;
            }
            const int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
            const int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
            // Lightness is the middle of the largest and smallest component: red 200, green 100,
            // blue 50 gives (200 + 50) / 2 = 125.
            ++counts[(mx + mn) / 2];
        }
    }
    return TRUE;
}

// Returns 768 bytes, 256 each for red, green and blue in that order, which the caller frees with
// delete[]; null when memory runs out. The three parts are equal here, but ApplyToneTable looks up
// each component in its own part.
BYTE* BuildToneTable(LONG contrast, LONG brightness, BYTE* dib) {
    const LONG c = Clamp(contrast, -100, 100), b = Clamp(brightness, -100, 100);
    BYTE* table = new (std::nothrow) BYTE[768];
    if (!table) return nullptr;
    for (int i = 0; i < 256; ++i) table[i] = table[256 + i] = table[512 + i] = static_cast<BYTE>(i);
    if (c) {
        // 128, the middle of the scale, serves as the pivot when the histogram can't be built.
        LONG m = 128;
        DWORD* counts = new (std::nothrow) DWORD[256];
        if (counts && BuildLightnessHistogram(counts, dib)) {
            BITMAPINFOHEADER h;
            std::memcpy(&h, dib, sizeof h);
            const unsigned long long half = static_cast<unsigned long long>(h.biWidth) *
                                            static_cast<unsigned>(h.biHeight < 0 ? -h.biHeight : h.biHeight) / 2;
            unsigned long long sum = 0;
            // The pivot is the first lightness at which the running count passes half the pixels.
            // If that has not happened by 253, it stays 254.
            m = 254;
            for (LONG i = 0; i <= 253; ++i) {
                sum += counts[i];
                if (sum > half) {
                    m = i;
                    break;
                }
            }
        }
        delete[] counts;
        // Negative contrast narrows the output range and positive contrast the input range, both
        // around the pivot m. For m = 100 and c = -50 the output runs from 50 to 177, and 100 maps
        // to 50 + 127 * 100 / 255, which is 100 again. With c = 50 the input runs from 50 to 177,
        // and 100 maps to 255 * 50 / 127, also 100.
        LONG inLo = 0, inHi = 255, outLo = 0, outHi = 255;
        if (c < 0)
            outLo = MulDivRound(m, -c, 100), outHi = 255 - MulDivRound(255 - m, -c, 100);
        else
            inLo = MulDivRound(m, c, 100), inHi = 255 - MulDivRound(255 - m, c, 100);
        for (LONG i = 0; i < 256; ++i) {
            LONG out;
            // At c = 100 both input ends meet at m and there is no slope to divide by. The table
            // becomes a step, with 0 below m and 255 from m upwards.
            if (inHi == inLo)
                out = i < inLo ? 0 : 255;
            else
                out = outLo + MulDivRound(outHi - outLo, i - inLo, inHi - inLo);
            // Inputs outside the narrowed range run past the scale: with inputs 50 to 177,
            // lightness 20 gives -60 and is held at 0.
            out = Clamp(out, 0, 255);
            table[i] = table[256 + i] = table[512 + i] = static_cast<BYTE>(out);
        }
    }
    // Brightness is added after contrast, as a number of levels and not as a share: 200 with b =
    // 56 would be 256 and is held at 255.
    for (int i = 0; i < 256; ++i) {
        const BYTE v = static_cast<BYTE>(Clamp(table[i] + b, 0, 255));
        table[i] = table[256 + i] = table[512 + i] = v;
    }
    return table;
}

BOOL ApplyToneTable(const BYTE* table, BYTE* dib) {
    DibView v;
    if (!table || !View(dib, &v)) return FALSE;
    // With 8 bits the pixels are only indexes, so changing the colour table recolours the whole
    // picture and the rows stay as they are.
    if (v.h.biBitCount == 8) {
        for (DWORD i = 0; i < v.colours; ++i) {
            BYTE* e = v.table + i * 4;
            e[2] = table[e[2]], e[1] = table[256 + e[1]], e[0] = table[512 + e[0]];
        }
        return TRUE;
    }
    if (v.h.biBitCount == 24) {
        for (DWORD y = 0; y < v.rows; ++y) {
            BYTE* row = v.bits + static_cast<size_t>(y) * v.stride;
            for (LONG x = 0; x < v.h.biWidth; ++x) {
                BYTE* p = row + x * 3;
                p[2] = table[p[2]], p[1] = table[256 + p[1]], p[0] = table[512 + p[0]];
            }
        }
        return TRUE;
    }
    // Other depths are left unchanged. DrawColorPreview does not look at this result and draws
    // such a picture without the tone change.
    return FALSE;
}

// Gives hue in degrees and saturation and value on a scale of 0 to 255, as HsvToRgbPalette expects
// them. Each array must have room for count entries.
void RgbToHsvPalette(const BYTE* table, double* h, double* s, double* v, DWORD count) {
    for (DWORD i = 0; i < count; ++i) {
        const double b = table[i * 4], g = table[i * 4 + 1], r = table[i * 4 + 2];
        const double mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
        const double mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
        const double d = mx - mn;
        double hue = 0;
        // A grey has no spread, so d is 0 and must not be divided by; its hue stays 0.
        if (mx != mn) {
            // Ties are settled by the order of the tests: yellow, 255 red and 255 green, takes the
            // green branch and gets 60. Magenta takes the blue branch and gets 300.
            if (g == mx)
                hue = b == mn ? 60 + 60 * (mx - r) / d : 120 + 60 * (b - mn) / d;
            else if (b == mx)
                hue = r == mn ? 180 + 60 * (mx - g) / d : 240 + 60 * (r - mn) / d;
            else
                hue = b == mn ? 60 * (g - mn) / d : 300 + 60 * (mx - b) / d;
        }
        h[i] = hue;
        s[i] = mx ? d / mx * 255 : 0;
        v[i] = mx;
    }
}

void HsvToRgbPalette(BYTE* table, const double* h, const double* s, const double* v, DWORD count) {
    for (DWORD i = 0; i < count; ++i) {
        const double V = v[i], S = s[i], H = h[i];
        // low is the smallest component and span its distance to the largest. V = 200 with S =
        // 127.5 gives low 100 and span 100, so at hue 30 the result is red 200, green 150, blue
        // 100.
        const double low = V - V * S / 255, span = V - low;
        double r, g, b;
        if (H < 60)
            r = V, g = low + span * H / 60, b = low;
        else if (H < 120)
            g = V, r = V - span * (H - 60) / 60, b = low;
        else if (H < 180)
            g = V, r = low, b = low + span * (H - 120) / 60;
        else if (H < 240)
            b = V, r = low, g = V - span * (H - 180) / 60;
        else if (H < 300)
            b = V, g = low, r = low + span * (H - 240) / 60;
        else
            r = V, g = low, b = V - span * (H - 300) / 60;
        // Values are limited to 0..255 and their fraction is then cut off, not rounded. The fourth
        // byte of each entry is not touched.
        auto byte = [](double x) { return static_cast<BYTE>(x < 0 ? 0 : x > 255 ? 255 : static_cast<int>(x)); };
        table[i * 4] = byte(b), table[i * 4 + 1] = byte(g), table[i * 4 + 2] = byte(r);
    }
}

namespace {

typedef void(WINAPI* PFN_ColorRGBToHLS)(COLORREF, WORD*, WORD*, WORD*);
typedef COLORREF(WINAPI* PFN_ColorHLSToRGB)(WORD, WORD, WORD);

// One entry through the system's conversion; false when the library or a function is missing.
bool SystemSaturate(BYTE* e, LONG chroma) {
    // Both functions are looked up at run time, and the library is released on each way out once
    // it has been loaded. The entry is written only after the conversion, so a false result leaves
    // it unchanged.
    HMODULE lib = LoadLibraryW(u"shlwapi.dll");
    if (!lib) return false;
    auto toHls = reinterpret_cast<PFN_ColorRGBToHLS>(GetProcAddress(lib, "ColorRGBToHLS"));
    auto toRgb = reinterpret_cast<PFN_ColorHLSToRGB>(GetProcAddress(lib, "ColorHLSToRGB"));
    if (!toHls || !toRgb) {
        FreeLibrary(lib);
        return false;
    }
    WORD h = 0, l = 0, s = 0;
    toHls(RGB(e[2], e[1], e[0]), &h, &l, &s);
    // Negative chroma shrinks the saturation in proportion, while positive chroma covers that
    // share of the distance to 240, the top of this scale. From 120, -50 gives 60 and 50 gives
    // 180.
    LONG ns = chroma < 0 ? MulDivRound(s, chroma + 100, 100) : s + MulDivRound(240 - s, chroma, 100);
    // The lower bound is 1, so even -100 does not hand a saturation of 0 to the conversion back.
    ns = Clamp(ns, 1, 240);
    const COLORREF c = toRgb(h, l, static_cast<WORD>(ns));
    FreeLibrary(lib);
    e[2] = GetRValue(c), e[1] = GetGValue(c), e[0] = GetBValue(c);
    return true;
}

}  // namespace

void ChangeDibSaturation(BYTE* dib, LONG chroma) {
    DibView v;
    // Zero chroma leaves at once, so the colours don't go through a conversion and back. Only
    // 8-bit pictures are changed, since the work is done on the colour table alone.
    if (!chroma || !View(dib, &v) || v.h.biBitCount != 8) return;
    HMODULE probe = LoadLibraryW(u"shlwapi.dll");
    // Both functions are checked before the first entry, so the choice between the system's
    // conversion and the local one is made for the whole table.
    const bool system = probe && GetProcAddress(probe, "ColorRGBToHLS") && GetProcAddress(probe, "ColorHLSToRGB");
    if (probe) FreeLibrary(probe);
    if (system) {
        for (DWORD i = 0; i < v.colours; ++i) SystemSaturate(v.table + i * 4, chroma);
        return;
    }
    const DWORD n = v.colours;
    double* h = new (std::nothrow) double[n ? n : 1];
    double* s = new (std::nothrow) double[n ? n : 1];
    double* val = new (std::nothrow) double[n ? n : 1];
    double* ns = new (std::nothrow) double[n ? n : 1];
    // If one of the arrays could not be allocated, the table keeps its colours; delete[] accepts
    // the null pointers below.
    if (h && s && val && ns) {
        RgbToHsvPalette(v.table, h, s, val, n);
        // Works like the system path but on a scale of 255: from 100, 50 gives 100 + 155 * 50 /
        // 100 = 177.5 and -50 gives 50. Hue and value go back unchanged.
        for (DWORD i = 0; i < n; ++i)
            ns[i] = chroma > 0 ? s[i] + (255 - s[i]) * chroma / 100 : s[i] + s[i] * chroma / 100;
        HsvToRgbPalette(v.table, h, ns, val, n);
    }
    delete[] h;
    delete[] s;
    delete[] val;
    delete[] ns;
}

namespace {

// A bitmap resource of the image library checked against its size; null when missing or damaged.
const BYTE* LoadDib(LONG id) {
    HMODULE module = GetImgResInst();
    HRSRC info = module ? FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP) : nullptr;
    HGLOBAL data = info ? LoadResource(module, info) : nullptr;
    // The pointer leads into the loaded module's resource data, which the caller must neither
    // write to nor free. This is why DrawColorPreview recolours a copy.
    const auto* p = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
    const DWORD size = info ? SizeofResource(module, info) : 0;
    if (!p || size < sizeof(BITMAPINFOHEADER)) return nullptr;
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    // The limits on width, height and table length also keep the 32-bit sums in DibBytes from
    // overflowing, so they must come before that call.
    if (h.biSize != sizeof h || h.biWidth <= 0 || h.biWidth > 1024 || h.biHeight == 0 || h.biHeight > 1024 ||
        h.biHeight < -1024 || h.biCompression != BI_RGB || h.biClrUsed > 256)
        return nullptr;
    if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24) return nullptr;
    // A resource shorter than its header promises is refused, as later reads would run past its
    // end.
    return DibBytes(p) <= size ? p : nullptr;
}

}  // namespace

void DrawColorPreview(const DRAWITEMSTRUCT* item, LONG pictureId, LONG maskId, LONG brightness, LONG contrast,
                      LONG chroma) {
    if (!item || !item->hDC) return;
    const BYTE* picture = LoadDib(pictureId);
    const BYTE* mask = LoadDib(maskId);
    // Both pictures are needed for the masked drawing, and leaving before SaveDC means there is no
    // state to restore.
    if (!picture || !mask) return;
    HDC dc = item->hDC;
    const int saved = SaveDC(dc);
    const LONG b = ColorSliderPercent(brightness), c = ColorSliderPercent(contrast), s = ColorSliderPercent(chroma);
    const SIZE_T bytes = DibBytes(picture);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    BYTE* copy = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
    if (copy) {
        std::memcpy(copy, picture, bytes);
        // If the tone table can't be allocated, the picture is still drawn, only without the
        // brightness and contrast change.
        if (BYTE* table = BuildToneTable(c, b, copy)) {
            ApplyToneTable(table, copy);
            delete[] table;
        }
        ChangeDibSaturation(copy, s);
        BITMAPINFOHEADER ph, mh;
        std::memcpy(&ph, copy, sizeof ph);
        std::memcpy(&mh, mask, sizeof mh);
        // The palette is made after the recolouring, so it holds the changed colours.
        HPALETTE palette = CreateDIBPalette(reinterpret_cast<const BITMAPINFOHEADER*>(copy));
        HPALETTE before = palette ? SelectPalette(dc, palette, TRUE) : nullptr;
        if (palette) RealizePalette(dc);
        SetStretchBltMode(dc, COLORONCOLOR);
        const RECT& r = item->rcItem;
        // Picture and mask are both centred on this point of the item, so they line up with each
        // other whatever the button's size.
        const int x = r.left + (r.right - r.left) / 2, y = r.top + (r.bottom - r.top) / 2;
        const int pw = ph.biWidth, phh = ph.biHeight < 0 ? -ph.biHeight : ph.biHeight;
        const int mw = mh.biWidth, mhh = mh.biHeight < 0 ? -mh.biHeight : mh.biHeight;
        const BYTE* pbits = copy + sizeof(BITMAPINFOHEADER) + GetDibColorCount(copy) * 4;
        const BYTE* mbits = mask + sizeof(BITMAPINFOHEADER) + GetDibColorCount(mask) * 4;
        const auto* pinfo = reinterpret_cast<const BITMAPINFO*>(copy);
        const auto* minfo = reinterpret_cast<const BITMAPINFO*>(mask);
        // The three steps must keep this order. Where the mask is black, the AND clears the first
        // XOR and the second one leaves the picture; where it is white, the two XORs cancel and
        // the background returns.
        StretchDIBits(dc, x - pw / 2, y - phh / 2, pw, phh, 0, 0, pw, phh, pbits, pinfo, DIB_RGB_COLORS, SRCINVERT);
        StretchDIBits(dc, x - mw / 2, y - mhh / 2, mw, mhh, 0, 0, mw, mhh, mbits, minfo, DIB_RGB_COLORS, SRCAND);
        StretchDIBits(dc, x - pw / 2, y - phh / 2, pw, phh, 0, 0, pw, phh, pbits, pinfo, DIB_RGB_COLORS, SRCINVERT);
        if (palette) {
            // The earlier palette goes back in before the deletion, because a palette must not be
            // deleted while a device context still holds it.
            SelectPalette(dc, before, FALSE);
            RealizePalette(dc);
            DeleteObject(palette);
        }
    }
    if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
    RestoreDC(dc, saved);
}

void DrawColorBar(const DRAWITEMSTRUCT* item, LONG bitmapId) {
    if (!item || !item->hDC) return;
    HBITMAP bitmap = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(bitmapId));
    if (!bitmap) return;
    BITMAP info = {};
    GetObjectW(bitmap, sizeof info, &info);
    HDC mem = CreateCompatibleDC(item->hDC);
    if (mem) {
        HGDIOBJ old = SelectObject(mem, bitmap);
        const RECT& r = item->rcItem;
        // The bar is centred across the item, starts at its top and is not scaled: a bitmap 60
        // wide in an item from 0 to 100 starts at 50 - 30 = 20.
        BitBlt(item->hDC, r.left + (r.right - r.left) / 2 - info.bmWidth / 2, r.top, info.bmWidth, info.bmHeight, mem,
               0, 0, SRCCOPY);
        // The bitmap has to leave the memory context first, since DeleteObject fails on a bitmap
        // that is still selected.
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    DeleteObject(bitmap);
}
