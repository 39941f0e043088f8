// The copy-protect pattern: a text rendered into a one-bit bitmap, combined with the background and
// colour masks of the device-dependent library, recorded once per job as the user stream "CP0" and
// tiled over the printable area at page start or end.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "model_data.h"
#include "model_lookups.h"
#include "pclxl_writer.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/strings.h"

#include "rdr_screen_fonts.h"
#include "setting_codes.h"

// A monochrome bitmap: its description and its bits (rows of bmWidthBytes, top row first), owned.
struct RdrPatternBitmap {
    BITMAP bm;
    BYTE* pBits;
};

namespace {

constexpr LONG kCopyProtectDriver = 256;
constexpr LONG kMaxPatternSide = 32767;  // the stream's coordinates are 16-bit: a larger tile is refused
// The masks' pixels are laid out for this many dots per inch. On a finer device each grows to a block
// of device pixels, so that the pattern has one size on paper and reads alike at every resolution:
// single device pixels would vanish or run together wherever the page is printed or viewed at another
// resolution than the job's.
constexpr LONG kMaskDotsPerInch = 100;
constexpr UINT kGgoBitmap = 1;
constexpr DWORD kGetGlyphMissing = 1;  // GGI_MARK_NONEXISTING_GLYPHS
constexpr BYTE kOpPushGS = 0x61;

void FreeBitmap(RdrPatternBitmap* b) {
    delete[] b->pBits;
    b->pBits = nullptr;
    std::memset(&b->bm, 0, sizeof b->bm);
}

// Built-in masks used in place of a colour mask that cannot be loaded.
BYTE BuiltIn(int kind, LONG row, LONG col) {
    if (kind == 1) {
        static const BYTE a[16][2] = {{0x0F, 0xFF}, {0x0F, 0xFF}, {0x0F, 0xFF}, {0x0F, 0xFF},
                                      {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF},
                                      {0xFF, 0x0F}, {0xFF, 0x0F}, {0xFF, 0x0F}, {0xFF, 0x0F},
                                      {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}};
        return a[row % 16][col % 2];
    }
    static const BYTE b[4] = {0x77, 0xFF, 0xDD, 0xFF};
    return b[row % 4];
}

}  // namespace

// ---- bitmaps ----

DWORD Rdr_LoadPatternBitmap(HMODULE module, RdrPatternBitmap* out, WORD id) {
    if (!module || !out) return 0;
    std::memset(out, 0, sizeof *out);
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
    if (!res) return 0;
    const DWORD size = SizeofResource(module, res);
    const BYTE* dib = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
    if (!dib || size < sizeof(BITMAPINFOHEADER)) return 0;
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    // A monochrome, uncompressed bitmap of sane size only.
    if (h.biSize < sizeof h || h.biSize > size || h.biBitCount != 1 || h.biPlanes != 1 || h.biCompression != BI_RGB ||
        h.biWidth <= 0 || h.biWidth > kMaxPatternSide || h.biHeight == 0 || h.biHeight > kMaxPatternSide ||
        h.biHeight < -kMaxPatternSide)
        return 0;
    const DWORD colours = h.biClrUsed ? h.biClrUsed : 2;
    if (colours > 2) return 0;
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const DWORD srcStride = ((static_cast<DWORD>(h.biWidth) + 31) / 32) * 4;
    const DWORD bitsAt = h.biSize + colours * 4;
    if (bitsAt > size || static_cast<unsigned long long>(srcStride) * height > size - bitsAt) return 0;
    // GetBitmapBits form: rows of an even number of bytes, top row first.
    const DWORD stride = ((static_cast<DWORD>(h.biWidth) + 15) / 16) * 2;
    const DWORD total = stride * static_cast<DWORD>(height);
    BYTE* bits = new (std::nothrow) BYTE[total];
    if (!bits) return 0;
    for (LONG r = 0; r < height; ++r) {
        const LONG src = h.biHeight < 0 ? r : height - 1 - r;
        std::memcpy(bits + r * stride, dib + bitsAt + src * srcStride, stride);
    }
    out->bm.bmType = 0;
    out->bm.bmWidth = h.biWidth;
    out->bm.bmHeight = height;
    out->bm.bmWidthBytes = static_cast<LONG>(stride);
    out->bm.bmPlanes = 1;
    out->bm.bmBitsPixel = 1;
    out->bm.bmBits = bits;
    out->pBits = bits;
    return total;
}

void Rdr_OrPattern(RdrPatternBitmap* target, const RdrPatternBitmap* source, int kind) {
    if (!target || !target->pBits) return;
    const bool useSource = source && source->pBits && source->bm.bmHeight > 0 && source->bm.bmWidth >= 8;
    for (LONG r = 0; r < target->bm.bmHeight; ++r) {
        BYTE* row = target->pBits + r * target->bm.bmWidthBytes;
        for (LONG c = 0; c < target->bm.bmWidthBytes; ++c) {
            if (useSource) {
                const LONG cols = source->bm.bmWidth / 8;
                row[c] |= source->pBits[(r % source->bm.bmHeight) * source->bm.bmWidthBytes + c % cols];
            } else {
                row[c] |= BuiltIn(kind, r, c);
            }
        }
    }
}

namespace {

bool AllocBitmap(RdrPatternBitmap* b, LONG width, LONG height) {
    const LONG stride = (width + 7) / 8;
    b->pBits = new (std::nothrow) BYTE[static_cast<size_t>(stride) * height]();
    if (!b->pBits) return false;
    b->bm.bmWidth = width;
    b->bm.bmHeight = height;
    b->bm.bmWidthBytes = stride;
    b->bm.bmPlanes = 1;
    b->bm.bmBitsPixel = 1;
    b->bm.bmBits = b->pBits;
    return true;
}

LONG RoundUp(LONG v, LONG m) { return m > 0 ? (v + m - 1) / m * m : v; }

// The pattern's text: the user's, or the model's stamp row of that number; "Copy Protect" when empty.
void PatternText(const OEMDEV* dm, WCHAR (&text)[64]) {
    std::memset(text, 0, sizeof text);
    if (dm->nFixedStamp == DriverStamp_Custom) {
        for (int i = 0; i < 31 && dm->szCPText[i]; ++i) text[i] = dm->szCPText[i];
    } else if (const RdrStampText* rows = Rdr_StampTexts()) {
        for (int r = 0; r < RDR_STAMP_ROWS && rows[r].szName[0]; ++r)
            if (rows[r].nValue == dm->nFixedStamp) {
                for (int i = 0; i < 48 && rows[r].szText[i]; ++i) text[i] = rows[r].szText[i];
                break;
            }
    }
    if (!text[0]) std::memcpy(text, u"Copy Protect", sizeof(u"Copy Protect"));
}

// The longer of the printable width and height of the settings' paper, in device pixels.
LONG LongestPrintableSide(const OEMDEV* dm) {
    RdrPaperGeometry g{};
    Rdr_PagePaperGeometry(&g, dm, dm->nOrientation);
    const LONG w = g.printableRightPx - g.marginLeftPx, h = g.printableBottomPx - g.marginTopPx;
    return w > h ? w : h;
}

int TextLength(const WCHAR* t) {
    int n = 0;
    while (t[n]) ++n;
    return n;
}

// A font of that face for the text, or null when it is no TrueType font or lacks a glyph of the text.
HFONT PatternFont(const rdr_screen::FontApi* api, HDC hdc, const WCHAR* face, const OEMDEV* dm, const WCHAR* text) {
    LOGFONTW lf{};
    if (!face || !face[0] || !Rdr_FindTrueTypeFont(hdc, face, FALSE, &lf)) return nullptr;
    const int points = dm->nPatternSize == 3 ? 78 : dm->nPatternSize != 0 ? 63 : 48;
    lf.lfHeight = -MulDiv(points, dm->nResoV, 72);
    lf.lfEscapement = lf.lfOrientation = dm->nAngle == 0 ? 450 : dm->nAngle == 2 ? -450 : 0;
    HFONT font = api->createFontIndirectW(&lf);
    if (!font) return nullptr;
    HGDIOBJ old = api->selectObject(hdc, font);
    const int n = TextLength(text);
    WORD glyphs[64] = {};
    const DWORD got = api->getGlyphIndicesW(hdc, text, n, glyphs, kGetGlyphMissing);
    api->selectObject(hdc, old);
    bool complete = got != GDI_ERROR;
    for (int i = 0; complete && i < n; ++i)
        if (glyphs[i] == 0xFFFF) complete = false;
    if (!complete) {
        api->deleteObject(font);
        return nullptr;
    }
    return font;
}

}  // namespace

BOOL Rdr_RenderCopyProtectText(RDR_PDEV* pdev, RdrPatternBitmap* text, RdrPatternBitmap* pattern) {
    const rdr_screen::FontApi* api = Rdr_ScreenFontApi();
    if (!api || !text || !pattern || pattern->bm.bmWidth <= 0 || pattern->bm.bmHeight <= 0) return FALSE;
    const OEMDEV* dm = Rdr_OemDev(pdev);
    WCHAR str[64];
    PatternText(dm, str);
    const int n = TextLength(str);
    HDC hdc = api->getDC(nullptr);
    if (!hdc) return FALSE;
    BOOL ok = FALSE;
    HFONT font = PatternFont(api, hdc, dm->szCPFontName, dm, str);
    if (!font) font = PatternFont(api, hdc, Rdr_StampDefaultFont(), dm, str);
    if (font) {
        HGDIOBJ old = api->selectObject(hdc, font);
        SIZE ext{};
        TEXTMETRICW tm{};
        api->getTextExtentPoint32W(hdc, str, n, &ext);
        api->getTextMetricsW(hdc, &tm);
        // Where each glyph goes: the pen moves by the cell increments, which count upward as the glyph
        // origins do, so a row below the baseline lies at pen y minus the origin's y.
        static const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        struct Placed {
            GLYPHMETRICS gm;
            DWORD size;
            LONG penX, penY;
        } placed[64] = {};
        LONG penX = 0, penY = 0, minLeft = 0, minTop = 0, maxRight = 0, maxBottom = 0;
        bool measured = true;
        for (int i = 0; i < n && measured; ++i) {
            Placed& g = placed[i];
            g.size = api->getGlyphOutlineW(hdc, str[i], kGgoBitmap, &g.gm, 0, nullptr, &identity);
            measured = g.size != GDI_ERROR;
            g.penX = penX, g.penY = penY;
            const LONG left = penX + g.gm.gmptGlyphOrigin.x, top = penY - g.gm.gmptGlyphOrigin.y;
            const LONG right = left + static_cast<LONG>(g.gm.gmBlackBoxX),
                       bottom = top + static_cast<LONG>(g.gm.gmBlackBoxY);
            minLeft = i == 0 || left < minLeft ? left : minLeft;
            minTop = i == 0 || top < minTop ? top : minTop;
            maxRight = i == 0 || right > maxRight ? right : maxRight;
            maxBottom = i == 0 || bottom > maxBottom ? bottom : maxBottom;
            penX += g.gm.gmCellIncX;
            penY -= g.gm.gmCellIncY;
        }
        // An upright text starts one text height in, its baseline at the ascent. A turned text climbs or
        // falls along its baseline: the bitmap takes the box of its glyphs, so that none is cut away.
        const bool turned = penY != 0;
        const LONG x0 = turned ? ext.cy - minLeft : ext.cy, y0 = turned ? -minTop : tm.tmAscent;
        LONG wanted = ext.cx + 2 * ext.cy, tall = ext.cy;
        if (turned && maxRight - minLeft + 2 * ext.cy > wanted) wanted = maxRight - minLeft + 2 * ext.cy;
        if (turned && maxBottom - minTop > tall) tall = maxBottom - minTop;
        // The first tile of a row spans the page, so a text longer than the page is cut at the page's
        // longest side: what lies beyond it would never print.
        const LONG page = LongestPrintableSide(dm);
        const LONG width = RoundUp(page > 0 && wanted > page ? page : wanted, pattern->bm.bmWidth);
        const LONG height = RoundUp(tall, pattern->bm.bmHeight);
        RdrPatternBitmap inverse{};
        if (measured && width > 0 && height > 0 && width <= kMaxPatternSide && height <= kMaxPatternSide &&
            AllocBitmap(text, width, height) && AllocBitmap(&inverse, width, height)) {
            ok = TRUE;
            for (int i = 0; i < n && ok; ++i) {
                Placed& p = placed[i];
                if (p.size == 0) continue;
                std::unique_ptr<BYTE[]> g(new (std::nothrow) BYTE[p.size]);
                if (!g ||
                    api->getGlyphOutlineW(hdc, str[i], kGgoBitmap, &p.gm, p.size, g.get(), &identity) == GDI_ERROR) {
                    ok = FALSE;
                    break;
                }
                const DWORD stride = (p.gm.gmBlackBoxX + 31) / 32 * 4;
                const LONG gx = x0 + p.penX + p.gm.gmptGlyphOrigin.x, gy = y0 + p.penY - p.gm.gmptGlyphOrigin.y;
                for (UINT r = 0; r < p.gm.gmBlackBoxY && (r + 1) * stride <= p.size; ++r) {
                    const LONG y = gy + static_cast<LONG>(r);
                    if (y < 0 || y >= height) continue;
                    for (UINT c = 0; c < p.gm.gmBlackBoxX; ++c) {
                        const LONG x = gx + static_cast<LONG>(c);
                        if (x < 0 || x >= width) continue;
                        if (g[r * stride + c / 8] & (0x80 >> (c % 8)))
                            text->pBits[y * text->bm.bmWidthBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
                    }
                }
            }
            if (ok) {
                for (LONG i = 0; i < text->bm.bmWidthBytes * height; ++i)
                    inverse.pBits[i] = static_cast<BYTE>(~text->pBits[i]);
                // The inverse takes the place of the pattern's description.
                FreeBitmap(pattern);
                *pattern = inverse;
                inverse.pBits = nullptr;
            } else {
                FreeBitmap(text);
            }
        }
        FreeBitmap(&inverse);
        api->selectObject(hdc, old);
        api->deleteObject(font);
    }
    api->releaseDC(nullptr, hdc);
    return ok;
}

namespace {

DWORD ColourOf(LONG setting) { return setting == 6 ? 0xFF00FFu : setting == 7 ? 0xFFFF00u : 0u; }

// A colour mask: the chosen resource, then the other colour's, then the plain one.
bool LoadMask(HMODULE lib, RdrPatternBitmap* out, LONG colour, WORD base) {
    WORD order[3];
    if (colour == 6)
        order[0] = base + 1, order[1] = base + 2, order[2] = base;
    else if (colour == 7)
        order[0] = base + 2, order[1] = base + 1, order[2] = base;
    else
        order[0] = base, order[1] = 0, order[2] = 0;
    for (WORD id : order)
        if (id && Rdr_LoadPatternBitmap(lib, out, id)) return true;
    return false;
}

// The built-in mask of its kind as a bitmap: kind 1 two bytes wide and 16 rows, kind 2 one byte and 4 rows.
bool BuiltInBitmap(int kind, RdrPatternBitmap* out) {
    const LONG rows = kind == 1 ? 16 : 4, bytes = kind == 1 ? 2 : 1;
    if (!AllocBitmap(out, bytes * 8, rows)) return false;
    for (LONG r = 0; r < rows; ++r)
        for (LONG c = 0; c < bytes; ++c) out->pBits[r * bytes + c] = BuiltIn(kind, r, c);
    return true;
}

// A copy of the bitmap with its own bits.
bool CopyBitmap(const RdrPatternBitmap& from, RdrPatternBitmap* to) {
    const size_t bytes = static_cast<size_t>(from.bm.bmWidthBytes) * static_cast<size_t>(from.bm.bmHeight);
    to->pBits = new (std::nothrow) BYTE[bytes ? bytes : 1];
    if (!to->pBits) return false;
    std::memcpy(to->pBits, from.pBits, bytes);
    to->bm = from.bm;
    to->bm.bmBits = to->pBits;
    return true;
}

// Each pixel of the mask grown to a block of kx by ky device pixels, in place.
bool ScaleMask(RdrPatternBitmap* b, LONG kx, LONG ky) {
    if (!b->pBits || (kx == 1 && ky == 1)) return b->pBits != nullptr;
    RdrPatternBitmap big{};
    const LONG w = b->bm.bmWidth * kx, h = b->bm.bmHeight * ky;
    if (w > kMaxPatternSide || h > kMaxPatternSide || !AllocBitmap(&big, w, h)) return false;
    for (LONG y = 0; y < h; ++y) {
        const BYTE* src = b->pBits + (y / ky) * b->bm.bmWidthBytes;
        BYTE* dst = big.pBits + y * big.bm.bmWidthBytes;
        for (LONG x = 0; x < w; ++x)
            if (src[(x / kx) / 8] & (0x80 >> ((x / kx) % 8))) dst[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
    FreeBitmap(b);
    *b = big;
    return true;
}

LONG MaskScale(LONG dpi) { return dpi > kMaskDotsPerInch ? dpi / kMaskDotsPerInch : 1; }

// The two-colour 1-bit image of the pattern as PCL XL image operators (rows padded to 4 bytes).
bool WritePatternImage(RDR_PDEV* pdev, const RdrPatternBitmap* b, DWORD colour0, DWORD colour1) {
    const BYTE palette[6] = {static_cast<BYTE>(colour0),       static_cast<BYTE>(colour0 >> 8),
                             static_cast<BYTE>(colour0 >> 16), static_cast<BYTE>(colour1),
                             static_cast<BYTE>(colour1 >> 8),  static_cast<BYTE>(colour1 >> 16)};
    const LONG w = b->bm.bmWidth, h = b->bm.bmHeight;
    const DWORD stride = (static_cast<DWORD>(w) + 31) / 32 * 4;
    const RECT dest{0, 0, w, h};
    // The image is placed at the cursor, as the bit-block image path places its images.
    bool ok = XL_SetColorSpace(pdev, 2, palette, 6) && XL_SetROP(pdev, 0x88) &&
              XL_SetCursor(pdev, dest.left, dest.top) &&
              XL_BeginImage(pdev, static_cast<WORD>(w), static_cast<WORD>(h), 1, 1, &dest);
    const LONG block =
        static_cast<LONG>(RDR_STORE_CHUNK / stride) > 0 ? static_cast<LONG>(RDR_STORE_CHUNK / stride) : 1;
    std::vector<BYTE> rows;
    for (LONG y = 0; ok && y < h; y += block) {
        const LONG n = y + block > h ? h - y : block;
        rows.assign(stride * static_cast<DWORD>(n), 0);
        for (LONG r = 0; r < n; ++r)
            std::memcpy(rows.data() + r * stride, b->pBits + (y + r) * b->bm.bmWidthBytes, b->bm.bmWidthBytes);
        ok = XL_ReadImage(pdev, rows.data(), static_cast<WORD>(y), static_cast<WORD>(n),
                          static_cast<DWORD>(rows.size()), 0);
    }
    return ok && XL_EndImage(pdev);
}

}  // namespace

BOOL Rdr_DrawCopyProtectPattern(RDR_PDEV* pdev, const OEMDEV* dm) {
    WCHAR path[MAX_PATH] = {};
    if (!Rdr_ModuleFolder(path) || lstrlenW(path) + 12 >= MAX_PATH) return FALSE;
    lstrcatW(path, u"ZELTOR_D.DLL");
    HMODULE lib = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!lib) return FALSE;
    RdrPatternBitmap a{}, b{}, p{}, t{};
    bool haveA = false, haveB = false;
    if (dm->bCompositeMethod) {
        haveA = LoadMask(lib, &a, dm->nCPE_CP_Color, 1001);
        haveB = LoadMask(lib, &b, dm->nCPE_CP_Color, 1004);
    }
    const LONG back = dm->nBackPattern;
    const WORD pid = back == 2 ? 1012 : back >= 3 && back <= 8 ? static_cast<WORD>(1010 + back) : 1011;
    bool haveP = Rdr_LoadPatternBitmap(lib, &p, pid) != 0;
    FreeLibrary(lib);
    // Every mask at the device's size of its pixels; a mask that cannot be loaded is its built-in kind.
    const LONG kx = MaskScale(dm->nResoH), ky = MaskScale(dm->nResoV);
    if (dm->bCompositeMethod) {
        if (!haveA) haveA = BuiltInBitmap(1, &a);
        if (!haveB) haveB = BuiltInBitmap(2, &b);
        haveA = haveA && ScaleMask(&a, kx, ky);
        haveB = haveB && ScaleMask(&b, kx, ky);
    }
    haveP = haveP && ScaleMask(&p, kx, ky);
    RdrPatternBitmap bg{};
    const bool haveBg = haveP && CopyBitmap(p, &bg);
    BOOL ok = FALSE;
    if (haveBg && Rdr_RenderCopyProtectText(pdev, &t, &p)) {
        // After the text, p holds the inverse N; bg keeps the background for the combination.
        RdrPatternBitmap& n = p;
        RdrPatternBitmap out{};
        DWORD c0, c1;
        if (haveBg && AllocBitmap(&out, t.bm.bmWidth, t.bm.bmHeight)) {
            if (dm->bCompositeMethod) {
                const RdrPatternBitmap* x = dm->nPattern == 1 ? (haveB ? &b : nullptr) : (haveA ? &a : nullptr);
                const RdrPatternBitmap* y = dm->nPattern == 1 ? (haveA ? &a : nullptr) : (haveB ? &b : nullptr);
                Rdr_OrPattern(&n, &bg, 0);
                Rdr_OrPattern(&n, x, dm->nPattern == 1 ? 2 : 1);
                Rdr_OrPattern(&bg, y, dm->nPattern == 1 ? 1 : 2);
                const LONG cols = bg.bm.bmWidth / 8 > 0 ? bg.bm.bmWidth / 8 : 1;
                for (LONG r = 0; r < out.bm.bmHeight; ++r)
                    for (LONG c = 0; c < out.bm.bmWidthBytes; ++c) {
                        const BYTE pb = bg.pBits[(r % bg.bm.bmHeight) * bg.bm.bmWidthBytes + c % cols];
                        const BYTE tb = t.pBits[r * t.bm.bmWidthBytes + c];
                        const BYTE nb = n.pBits[r * n.bm.bmWidthBytes + c];
                        out.pBits[r * out.bm.bmWidthBytes + c] = static_cast<BYTE>((pb | tb) & nb);
                    }
                c0 = ColourOf(dm->nCPE_CP_Color);
                c1 = 0xFFFFFF;
            } else {
                std::memcpy(out.pBits, t.pBits, static_cast<size_t>(t.bm.bmWidthBytes) * t.bm.bmHeight);
                c0 = 0xFFFFFF;
                c1 = ColourOf(dm->nCPE_SS_Color);
            }
            // Recorded into a store of its own, then defined as the user stream.
            PageStore* store = Rdr_StoreCreate(0, RDR_STORE_MEMORY);
            if (store) {
                const DWORD keepHold = pdev->bHoldJob;
                PageStore* keepStore = pdev->pPageStore;
                pdev->bHoldJob = 1;
                pdev->pPageStore = store;
                const bool recorded = XL_SetPageScale(pdev, 1000000, 1000000) && WritePatternImage(pdev, &out, c0, c1);
                pdev->bHoldJob = keepHold;
                pdev->pPageStore = keepStore;
                PageSegment seg;
                Rdr_SegmentInit(&seg, 0, store, nullptr);
                std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[RDR_STORE_CHUNK]);
                if (recorded && buffer && Rdr_DefineOverlayStream(pdev, &seg, "CP0", buffer.get())) {
                    pdev->dwCpTileWidth = static_cast<DWORD>(out.bm.bmWidth);
                    pdev->dwCpTileHeight = static_cast<DWORD>(out.bm.bmHeight);
                    ok = TRUE;
                }
                Rdr_StoreFree(store);
            }
        }
        FreeBitmap(&out);
    }
    FreeBitmap(&bg);
    FreeBitmap(&a);
    FreeBitmap(&b);
    FreeBitmap(&p);
    FreeBitmap(&t);
    return ok;
}

BOOL Rdr_CopyProtectPageHook(RDR_PDEV* pdev, int phase) {
    const ModelData* model = Rdr_Model();
    OEMDEV* dm = Rdr_OemDev(pdev);
    if (!model || model->CopyProtect != kCopyProtectDriver || !dm->bCopyProtect) return FALSE;
    const int placement = dm->bCompositeMethod ? dm->nCPE_CP_Placement : dm->nCPE_SS_Placement;
    if (phase != placement || pdev->bCpPatternOff) return FALSE;
    if (pdev->dwCpTileWidth == 0 || pdev->dwCpTileHeight == 0) {
        if (!Rdr_DrawCopyProtectPattern(pdev, dm) || pdev->dwCpTileWidth == 0 || pdev->dwCpTileHeight == 0) {
            // A copy-protected job never prints without its pattern: its output stops and the document ends
            // with an error.
            pdev->fJobState |= RDR_JOB_OUTPUT_STOPPED;
            OutputDebugStringW(u"ZELTOR_X: the copy-protect pattern cannot be drawn; the job is stopped\n");
            return FALSE;
        }
    }
    RdrPaperGeometry g{};
    Rdr_PagePaperGeometry(&g, dm, dm->nOrientation);
    const LONG tw = static_cast<LONG>(pdev->dwCpTileWidth), th = static_cast<LONG>(pdev->dwCpTileHeight);
    BOOL tiled = FALSE;
    for (LONG y = g.marginTopPx; y < g.printableBottomPx; y += th) {
        for (LONG x = g.marginLeftPx; x < g.printableRightPx; x += tw) {
            Rdr_WriteBytes(pdev, &kOpPushGS, 1);
            XL_SetPageDefaultCTM(pdev);
            const SHORT kx = pdev->xl.ptPageOriginX, ky = pdev->xl.ptPageOriginY;
            pdev->xl.ptPageOriginX = static_cast<SHORT>(x);
            pdev->xl.ptPageOriginY = static_cast<SHORT>(y);
            XL_SetPageOrigin(pdev);
            pdev->xl.ptPageOriginX = kx;
            pdev->xl.ptPageOriginY = ky;
            const XlBox box{0, 0, static_cast<SHORT>(g.printableRightPx), static_cast<SHORT>(g.printableBottomPx)};
            XL_SetClipRectangle(pdev, &box);
            XL_ExecStream(pdev, "CP0");
            XL_PopGS(pdev);
            tiled = TRUE;
        }
    }
    return tiled;
}
