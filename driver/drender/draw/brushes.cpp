// The realized brush and the brush source: solid colours, the six hatches as downloaded 8 x 8 patterns
// and pattern bitmaps as downloaded raster patterns; grey output and print black.
#include <cstring>
#include <new>
#include <vector>

#include "draw_engine.h"
#include "pclxl_writer.h"
#include "rdr_draw.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "row_coding.h"
#include "win/errors.h"
#include "setting_kinds.h"

namespace {

// 8 x 8 one-bit hatch rows, top row first, bit 7 leftmost, 0 = foreground; by hatch number 1 to 6.
const BYTE kHatchRows[6][8] = {
    {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // horizontal
    {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},  // vertical
    {0x7E, 0xFC, 0xF9, 0xF3, 0xE7, 0xCF, 0x9F, 0x3F},  // backward diagonal
    {0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC, 0x7E},  // forward diagonal
    {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},  // cross
    {0x7E, 0x3C, 0x99, 0xC3, 0xC3, 0x99, 0x3C, 0x7E},  // diagonal cross
};
// HS_HORIZONTAL ... HS_DIAGCROSS to hatch numbers.
const WORD kHatchNumber[6] = {1, 2, 4, 3, 5, 6};

// A translation object without entry data counts as no table, so callers fall back to their
// default colours.
bool HasTable(const XLATEOBJ* pxlo) { return pxlo && pxlo->pulXlate && pxlo->cEntries > 0; }
// An index past the end gives the default too: entry 1 of a one-entry table returns `otherwise`
// instead of reading beyond the array.
DWORD Entry(const XLATEOBJ* pxlo, ULONG i, DWORD otherwise) {
    return HasTable(pxlo) && i < pxlo->cEntries ? pxlo->pulXlate[i] : otherwise;
}

// Keeps the low 15 bits so a surface id stays positive as a SHORT: 0x12345 becomes 0x2345. A
// missing surface, an id of 0 or one whose low bits are all clear, such as 0x8000, gives -2, so
// the result is never 0, the value TakePatternId refuses.
SHORT PatternId(const SURFOBJ* pattern) {
    if (!pattern || pattern->iUniq == 0) return -2;
    const SHORT id = static_cast<SHORT>(pattern->iUniq & 0x7FFF);
    return id ? id : -2;
}

// The size is checked before the cast to ULONG, which could otherwise cut a large size_t down to a
// small allocation. A null result is left to the caller to report.
void* AllocBrush(BRUSHOBJ* pbo, size_t size) {
    if (size > 0x7FFFFFFF) return nullptr;
    return rdr_engine::BRUSHOBJ_pvAllocRbrush(pbo, static_cast<ULONG>(size));
}

BYTE GrayForPrint(RDR_PDEV* pdev, DWORD color, int mode) { return Rdr_PrintBlackGray(pdev, Rdr_GrayOf(color), mode); }

// The solid brush source of a colour.
BOOL SelectSolid(RDR_PDEV* pdev, DWORD color, int mode) {
    // A value above 24 bits is not an RGB colour. It gets an empty brush source, the same output
    // Rdr_SelectBrush writes for RDR_BRUSH_NONE.
    if (color > 0xFFFFFF) {
        XL_SetColorSpace(pdev, Rdr_IsGrayOutput(pdev) ? 1 : 2, nullptr, 0);
        return XL_SetBrushSource(pdev, nullptr, 0);
    }
    if (Rdr_IsGrayOutput(pdev)) {
        XL_SetColorSpace(pdev, 1, nullptr, 0);
        const BYTE g = GrayForPrint(pdev, color, mode);
        return XL_SetBrushSource(pdev, &g, 1);
    }
    XL_SetColorSpace(pdev, 2, nullptr, 0);
    // Colours hold red in the low byte, so 0xFF8000 is sent as 0x00, 0x80, 0xFF: red, green, blue.
    const BYTE rgb[3] = {static_cast<BYTE>(color), static_cast<BYTE>(color >> 8), static_cast<BYTE>(color >> 16)};
    return XL_SetBrushSource(pdev, rgb, 3);
}

// The pattern identifier of the brush being selected, checked before use: it must be the brush's own
// (not that of whichever brush was realized last) and a valid PCL XL pattern id.
bool TakePatternId(RDR_PDEV* pdev, const RdrRealizedBrush* rb) {
    // Solid brushes keep the id 0 from Rdr_FillRbrush, so 0 means that no pattern id was given. On
    // success the id is left in xl.wBrushId, where SelectHatch and SelectPattern read it back; -2
    // is held there as 0xFFFE.
    if (rb->nId == 0) return false;
    pdev->xl.wBrushId = static_cast<WORD>(rb->nId);
    return true;
}

BOOL SelectHatch(RDR_PDEV* pdev, const RdrRealizedBrush* rb, int mode) {
    // The range test guards the index wHatch - 1 into kHatchRows. It comes before TakePatternId,
    // so a rejected hatch leaves the device's current id untouched.
    if (rb->wHatch < 1 || rb->wHatch > 6 || !TakePatternId(pdev, rb)) return FALSE;
    if (Rdr_IsGrayOutput(pdev)) {
        // Palette entry 0 is the foreground because a 0 bit in the hatch rows means foreground;
        // swapping the two would invert the hatch.
        const BYTE pal[2] = {GrayForPrint(pdev, rb->crFore, mode), GrayForPrint(pdev, rb->crBack, mode)};
        XL_SetColorSpace(pdev, 1, pal, 2);
    } else {
        const BYTE pal[6] = {static_cast<BYTE>(rb->crFore),       static_cast<BYTE>(rb->crFore >> 8),
                             static_cast<BYTE>(rb->crFore >> 16), static_cast<BYTE>(rb->crBack),
                             static_cast<BYTE>(rb->crBack >> 8),  static_cast<BYTE>(rb->crBack >> 16)};
        XL_SetColorSpace(pdev, 2, pal, 6);
    }
    // Raised for the download and the select, then lowered, whatever state the last Rdr_FillRbrush
    // left behind.
    pdev->bBrushChanged = 1;
    const SHORT id = static_cast<SHORT>(pdev->xl.wBrushId);
    BOOL ok = XL_DefineBitmapPattern(pdev, id, kHatchRows[rb->wHatch - 1], 8, 8, 8);
    // The call stands before `&& ok` so that the pattern is selected even if its definition
    // reported failure; the failure still reaches the caller.
    ok = XL_SelectPattern(pdev, id) && ok;
    pdev->bBrushChanged = 0;
    return ok;
}

// Every other pixel of an 8 x 8 cell (bit 7 leftmost, 0 = the watermark colour): page content shows
// between the watermark's pixels.
const BYTE kWatermarkRows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
// Pattern identifiers of realized brushes come from surface ids (1 to 0x7FFF, or -2): this one is apart.
constexpr SHORT kWatermarkPatternId = -3;

// Returns 0 for formats SelectPattern cannot send. 16 and 32 bit patterns do not reach it in those
// formats, since DrvRealizeBrush stores them as 24 bit.
DWORD BitsOfFormat(DWORD format) {
    switch (format) {
        case BMF_1BPP: return 1;
        case BMF_4BPP: return 4;
        case BMF_8BPP: return 8;
        case BMF_24BPP: return 24;
        default: return 0;
    }
}

// Sends the pixels stored behind the brush header as a raster pattern: colour space first, then
// delta-coded rows gathered into blocks, then the end-and-select call. Palette colours get their
// print-black treatment here because it depends on `mode`, which is not known when the brush is
// realized.
BOOL SelectPattern(RDR_PDEV* pdev, const RdrRealizedBrush* rb, int mode) {
    const DWORD bits = BitsOfFormat(rb->iFormat);
    // Width and height are later cast to WORD, so larger values are refused here. The id is taken
    // last, once the other checks have passed.
    if (!bits || rb->cx <= 0 || rb->cy <= 0 || rb->cx > 0xFFFF || rb->cy > 0xFFFF || !TakePatternId(pdev, rb))
        return FALSE;
    // Rows are padded to 32 bits and must match the layout DrvRealizeBrush wrote: 10 pixels of 24
    // bits are 240 bits, (240 + 31) / 32 = 8 words, 32 bytes.
    const DWORD rowSize = (static_cast<DWORD>(rb->cx) * bits + 31) / 32 * 4;
    const BYTE* pixels = reinterpret_cast<const BYTE*>(rb) + sizeof(RdrRealizedBrush);
    const bool gray = Rdr_IsGrayOutput(pdev);
    std::vector<BYTE> palette;
    BYTE mapping = 0;
    const BYTE depthKind = bits == 1 ? 1 : bits == 4 ? 2 : bits == 8 ? 3 : 5;
    BYTE space = gray ? 1 : 2;
    // The table lies at a byte offset from the brush start, behind the pixels, so it can only be
    // found through dwTableOffset.
    if (bits <= 8 && (rb->flPattern & RDR_RBRUSH_TABLE)) {
        const DWORD entries = 1u << bits;
        const DWORD* table = reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(rb) + rb->dwTableOffset);
        for (DWORD i = 0; i < entries; ++i) {
            // The palette is filled up to the full 2^bits entries with white. An 8 bit pattern
            // with a 16-entry table gets 240 white entries, so no pixel value points outside it.
            const DWORD c = i < rb->nTableEntries ? table[i] : 0xFFFFFF;
            if (gray) {
                palette.push_back(GrayForPrint(pdev, c, mode));
            } else {
                palette.push_back(static_cast<BYTE>(c));
                palette.push_back(static_cast<BYTE>(c >> 8));
                palette.push_back(static_cast<BYTE>(c >> 16));
            }
        }
        mapping = 1;
        XL_SetColorSpace(pdev, space, palette.data(), static_cast<WORD>(palette.size()));
    } else {
        // A direct pattern needs a plain colour space (a palette left by a hatch would not do).
        if (bits == 24) space = 2;
        // 24 bit pixels have three channels and are therefore sent in space 2 even when the output
        // is grey.
        XL_SetColorSpace(pdev, space, nullptr, 0);
    }

    // Work buffers: one row, the seed and a coding buffer, and the block of coded rows.
    BYTE* row = new (std::nothrow) BYTE[rowSize];
    BYTE* seed = new (std::nothrow) BYTE[rowSize];
    // Delta row coding can cost one command byte for every eight bytes of changed data, hence the
    // extra eighth: a 32-byte row gets 32 + 4 + 16 = 52 bytes.
    BYTE* coded = new (std::nothrow) BYTE[rowSize + rowSize / 8 + 16];
    BYTE* block = new (std::nothrow) BYTE[65536];
    // If a buffer is missing, the pattern is never begun and FALSE is returned; delete[] below
    // accepts the null pointers.
    BOOL ok = row && seed && coded && block;
    if (ok) {
        ok = XL_BeginCurrentPattern(pdev, static_cast<WORD>(rb->cx), static_cast<WORD>(rb->cy), depthKind, mapping);
        bool marks = false;
        const bool testMarks = Rdr_OemDev(pdev)->bStopBlankPaper != 0;
        DWORD fill = 0, start = 0, rowsInBlock = 0;
        for (LONG y = 0; y < rb->cy; ++y) {
            // Rows go out top first. A bottom-up brush is read from its end: with 8 rows, y = 0
            // takes stored row 7.
            const LONG src = (rb->flPattern & RDR_RBRUSH_TOPDOWN) ? y : rb->cy - 1 - y;
            std::memcpy(row, pixels + static_cast<size_t>(src) * rowSize, rowSize);
            // The test stops at the first row with ink, since one such row settles the answer for
            // the whole pattern.
            if (testMarks && !marks) {
                const DWORD rowBits = static_cast<DWORD>(rb->cx) * bits;
                // With a palette the pixel values are indexes, so ink depends on the colours they
                // select; without one the row's own bits are tested.
                marks = palette.empty() ? Rdr_RowHasInk(row, bits, rowBits)
                                        : Rdr_PaletteRowHasInk(pdev, row, rowSize, space, palette.data(),
                                                               static_cast<DWORD>(palette.size()), depthKind, rowBits);
            }
            // The first row has no predecessor and uses its own coder; later rows are coded as
            // differences from the seed, the row before.
            const DWORD n = y == 0 ? Rdr_DeltaRowFirst(row, coded, rowSize)
                                   : Rdr_DeltaRow(row, seed, coded, static_cast<LONG>(rowSize));
            // The seed may be replaced only after coding; done earlier, the row would be compared
            // with itself and its changes lost.
            std::memcpy(seed, row, rowSize);
            // Blocks stay within 65,532 bytes of coded rows.
            if (rowsInBlock && fill + 2 + n > 65532) {
                ok = XL_ReadRastPattern(pdev, block, static_cast<WORD>(start), static_cast<WORD>(rowsInBlock),
                                        static_cast<WORD>(fill), 254) &&
                     ok;
                start += rowsInBlock;
                rowsInBlock = 0;
                fill = 0;
            }
            // Each row is preceded by its coded length, low byte first: 300 is stored as 0x2C,
            // 0x01.
            block[fill++] = static_cast<BYTE>(n);
            block[fill++] = static_cast<BYTE>(n >> 8);
            std::memcpy(block + fill, coded, n);
            fill += n;
            ++rowsInBlock;
        }
        // Sends the rows left over after the last full block; for a small pattern this is the only
        // block.
        if (rowsInBlock)
            ok = XL_ReadRastPattern(pdev, block, static_cast<WORD>(start), static_cast<WORD>(rowsInBlock),
                                    static_cast<WORD>(fill), 254) &&
                 ok;
        // Records under this id whether the pattern is free of ink. `marks` is only worked out
        // when bStopBlankPaper is set, so without it nothing is recorded.
        if (testMarks) Rdr_PatternIdSet(pdev, pdev->xl.wBrushId, !marks);
        pdev->bBrushChanged = 0;
        // Called even after a failed block, so that the pattern begun above is ended; `ok` keeps
        // the earlier failure.
        ok = XL_EndPatternAndSelect(pdev) && ok;
        const BYTE idBytes[2] = {static_cast<BYTE>(pdev->xl.wBrushId), static_cast<BYTE>(pdev->xl.wBrushId >> 8)};
        // The cache must name this pattern as the current source, or it would still describe the
        // brush selected before.
        Rdr_SetBrushCache(pdev, XL_BRUSH_PATTERN, idBytes, 2);
        pdev->xl.Brush.bWhite = 0;
    }
    delete[] row;
    delete[] seed;
    delete[] coded;
    delete[] block;
    return ok;
}

}  // namespace

// ---- colours ----

BYTE Rdr_GrayOf(DWORD c) {
    // Weighted mean of red, green and blue. The weights add up to 100, so white stays 255, while
    // pure red gives 255 * 30 / 100 = 76. Bits above the low 24 are ignored.
    return static_cast<BYTE>(((c & 0xFF) * 30 + ((c >> 8) & 0xFF) * 59 + ((c >> 16) & 0xFF) * 11) / 100);
}

BOOL Rdr_IsGrayOutput(RDR_PDEV* pdev) { return Rdr_OemDev(pdev)->nColorMode == ColorMode_Grayscale; }

// Turns any grey but pure white into black: 254 becomes 0, 255 stays. It needs grey output,
// bPrintBlack and bit 0 of `mode`; when nPrintBlack is 2, bit 1 of `mode` is needed as well. The
// driver's own drawing keeps its greys.
BYTE Rdr_PrintBlackGray(RDR_PDEV* pdev, BYTE gray, int mode) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    if (dm->nColorMode == ColorMode_Grayscale && dm->bPrintBlack && (mode & 1) && !pdev->xl.bDriverDrawing &&
        (dm->nPrintBlack != 2 || (mode & 2)) && gray != 255)
        return 0;
    return gray;
}

// ---- the realized brush ----

BOOL Rdr_FillRbrush(RDR_PDEV* pdev, const RdrBrushDesc* desc, RdrRealizedBrush* rb) {
    // Clears the header, so fields the descriptor does not carry, such as the size, table offset
    // and flags, must be set by the caller after this call.
    std::memset(rb, 0, sizeof *rb);
    // Rdr_BrushPaints and Rdr_SelectBrush refuse a brush whose dwValid is not 1.
    rb->dwValid = 1;
    rb->cxCell = rb->cyCell = 16;
    rb->nKind = desc->nKind;
    switch (desc->nKind) {
        case RDR_BRUSH_HATCH:
            rb->cxCell = rb->cyCell = 32;
            rb->nId = desc->nId;
            rb->wHatch = desc->wHatch;
            break;
        case RDR_BRUSH_PATTERN: rb->nId = desc->nId; break;
        case RDR_BRUSH_NONE: rb->wHatch = 0xFFFF; break;
        default: break;
    }
    rb->crFore = desc->nKind == RDR_BRUSH_NONE ? 0xFFFFFFFF : desc->crFore;
    rb->crBack = desc->nKind == RDR_BRUSH_NONE ? 0xFFFFFFFF : desc->crBack;
    const WORD id = static_cast<WORD>(rb->nId);
    // The brush counts as unchanged only if id and both colours match what the device last
    // recorded; a new colour under the same pattern id is a change.
    if (id == pdev->xl.wBrushId && rb->crFore == pdev->crBrushFore && rb->crBack == pdev->crBrushBack) {
        pdev->bBrushChanged = 0;
    } else {
        pdev->bBrushChanged = 1;
        // A brush without an id leaves the last pattern id standing, so xl.wBrushId need not
        // belong to the brush realized last.
        if (id) pdev->xl.wBrushId = id;
        pdev->crBrushFore = rb->crFore;
        pdev->crBrushBack = rb->crBack;
    }
    return TRUE;
}

// Builds one of three brushes: a hatch for iHatch 0 to 5, a pattern when usable bits are given,
// otherwise a plain colour. Each is a single block of header, then pixels if any, then the colour
// table if any. pvRbrush is set only once the block is complete, so a failure leaves it as it was.
BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo,
                              ULONG iHatch) {
    RDR_PDEV* pdev = Rdr_PdevOfSurface(psoTarget);
    if (!pdev || !pbo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Tables above 256 entries are treated as absent, as an index of at most 8 bits cannot reach
    // further.
    const DWORD tableEntries = HasTable(pxlo) && pxlo->cEntries <= 256 ? pxlo->cEntries : 0;
    RdrBrushDesc desc{};
    if (iHatch <= 5) {
        const size_t size = RDR_RBRUSH_HEAD + 4u * tableEntries;
        auto* rb = static_cast<RdrRealizedBrush*>(AllocBrush(pbo, size));
        if (!rb) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        desc.nKind = RDR_BRUSH_HATCH;
        desc.nId = PatternId(psoPattern);
        desc.wHatch = kHatchNumber[iHatch];
        // For hatches entry 1 is the foreground and entry 0 the background, the reverse of the
        // pattern branch below. Without a table the hatch is black on white.
        desc.crFore = Entry(pxlo, 1, 0);
        desc.crBack = Entry(pxlo, 0, 0xFFFFFF);
        Rdr_FillRbrush(pdev, &desc, rb);
        rb->dwTableOffset = RDR_RBRUSH_HEAD;
        rb->nTableEntries = tableEntries;
        if (tableEntries) {
            std::memcpy(reinterpret_cast<BYTE*>(rb) + RDR_RBRUSH_HEAD, pxlo->pulXlate, 4u * tableEntries);
            rb->flPattern |= RDR_RBRUSH_TABLE;
        }
        pbo->pvRbrush = rb;
        return TRUE;
    }

    // A pattern without bits or with a size outside 1 to 0xFFFF is not an error here; it falls
    // through to the plain colour at the end.
    if (psoPattern && psoPattern->pvScan0 && psoPattern->sizlBitmap.cx > 0 && psoPattern->sizlBitmap.cy > 0 &&
        psoPattern->sizlBitmap.cx <= 0xFFFF && psoPattern->sizlBitmap.cy <= 0xFFFF) {
        SURFOBJ* source = psoPattern;
        HSURF grayBitmap = nullptr;
        SURFOBJ* grayLocked = nullptr;
        const DWORD srcFormat = psoPattern->iBitmapFormat;
        const bool direct = srcFormat == BMF_16BPP || srcFormat == BMF_24BPP || srcFormat == BMF_32BPP;
        // Direct colour pixels have no palette that SelectPattern could turn grey later, so they
        // are converted now into a temporary 8 bit bitmap.
        if (Rdr_IsGrayOutput(pdev) && direct) {
            grayBitmap =
                reinterpret_cast<HSURF>(EngCreateBitmap(psoPattern->sizlBitmap, 0, BMF_8BPP, BMF_TOPDOWN, nullptr));
            grayLocked = grayBitmap ? EngLockSurface(grayBitmap) : nullptr;
            const OEMDEV* dm = Rdr_OemDev(pdev);
            const POINTL origin{0, 0};
            // No `mode` is available at this point, so print black is applied only for nPrintBlack
            // 1; the value 2, which depends on `mode`, gets ordinary grey.
            const BOOL converted =
                grayLocked &&
                ((dm->bPrintBlack && dm->nPrintBlack == 1 && !pdev->xl.bDriverDrawing)
                     ? Rdr_BitmapToPrintBlack(pdev, psoPattern, psoPattern->sizlBitmap, origin, pxlo, grayLocked)
                     : Rdr_BitmapToGray(pdev, psoPattern, psoPattern->sizlBitmap, origin, pxlo, grayLocked));
            if (!converted) {
                if (grayLocked) EngUnlockSurface(grayLocked);
                if (grayBitmap) EngDeleteSurface(grayBitmap);
                return FALSE;
            }
            source = grayLocked;
        }
        const DWORD format = source->iBitmapFormat;
        const DWORD bits = format == BMF_1BPP ? 1 : format == BMF_4BPP ? 4 : format == BMF_8BPP ? 8 : 24;
        const bool toRgb = format == BMF_16BPP || format == BMF_32BPP;
        const LONG cx = source->sizlBitmap.cx, cy = source->sizlBitmap.cy;
        const size_t rowSize = (static_cast<size_t>(cx) * bits + 31) / 32 * 4;
        const size_t bitsSize = rowSize * static_cast<size_t>(cy);
        // The converted bitmap holds grey values, not indexes, so the caller's table no longer
        // applies to it.
        const DWORD entries = source == psoPattern ? tableEntries : 0;
        const size_t size = RDR_RBRUSH_HEAD + bitsSize + 4u * entries;
        auto* rb = static_cast<RdrRealizedBrush*>(AllocBrush(pbo, size));
        if (!rb) {
            if (grayLocked) EngUnlockSurface(grayLocked);
            if (grayBitmap) EngDeleteSurface(grayBitmap);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        desc.nKind = RDR_BRUSH_PATTERN;
        // The id comes from the original pattern even when the pixels come from the temporary grey
        // bitmap.
        desc.nId = PatternId(psoPattern);
        desc.crFore = entries ? Entry(pxlo, 0, 0) : 0;
        desc.crBack = entries ? Entry(pxlo, 1, 0) : 0;
        Rdr_FillRbrush(pdev, &desc, rb);
        rb->nTableEntries = entries;
        rb->dwTableOffset = static_cast<DWORD>(RDR_RBRUSH_HEAD + bitsSize);
        rb->cx = cx;
        rb->cy = cy;
        rb->iFormat = bits == 24 ? BMF_24BPP : format;
        // The copy loop below starts at pvScan0 and follows lDelta, which may be negative, so the
        // stored rows are top first whatever the source's direction.
        rb->flPattern = RDR_RBRUSH_TOPDOWN | (entries ? RDR_RBRUSH_TABLE : 0);
        BYTE* out = reinterpret_cast<BYTE*>(rb) + sizeof(RdrRealizedBrush);
        const size_t srcBytes = format == BMF_16BPP ? 2 : format == BMF_32BPP ? 4 : 0;
        // The source stride may differ from the padded rowSize, so just the bytes holding pixels
        // are read: 10 pixels of 4 bits take 5 bytes of an 8-byte row.
        const size_t copyBytes = (static_cast<size_t>(cx) * bits + 7) / 8;
        for (LONG y = 0; y < cy; ++y) {
            const BYTE* src = static_cast<const BYTE*>(source->pvScan0) + static_cast<ptrdiff_t>(y) * source->lDelta;
            BYTE* dst = out + static_cast<size_t>(y) * rowSize;
            if (toRgb) {
                for (LONG x = 0; x < cx; ++x) {
                    DWORD px = 0;
                    // A 16 bit pixel fills only the low two bytes, which is why px starts at 0.
                    std::memcpy(&px, src + x * srcBytes, srcBytes);
                    const DWORD t = pxlo ? rdr_engine::XLATEOBJ_iXlate(pxlo, px) : px;
                    dst[3 * x] = static_cast<BYTE>(t);
                    dst[3 * x + 1] = static_cast<BYTE>(t >> 8);
                    dst[3 * x + 2] = static_cast<BYTE>(t >> 16);
                }
            } else {
                std::memcpy(dst, src, copyBytes);
            }
        }
        if (entries) std::memcpy(reinterpret_cast<BYTE*>(rb) + rb->dwTableOffset, pxlo->pulXlate, 4u * entries);
        // The temporary bitmap can go only now, as the loop above read its rows through `source`.
        if (grayLocked) EngUnlockSurface(grayLocked);
        if (grayBitmap) EngDeleteSurface(grayBitmap);
        pbo->pvRbrush = rb;
        return TRUE;
    }

    auto* rb = static_cast<RdrRealizedBrush*>(AllocBrush(pbo, RDR_RBRUSH_HEAD));
    if (!rb) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    desc.crFore = pxlo ? Entry(pxlo, 0, 0) : 0;
    desc.crBack = pxlo ? Entry(pxlo, 1, 0xFFFFFF) : 0xFFFFFF;
    const DWORD c = desc.crFore;
    // Brightness in sixteenths, from weights 5, 9 and 2: a grey of 7 in each channel gives 112 /
    // 16 = 7 and is dark, a grey of 8 is light. Rdr_SelectBrush paints both kinds with crFore.
    desc.nKind =
        (5 * (c & 0xFF) + 9 * ((c >> 8) & 0xFF) + 2 * ((c >> 16) & 0xFF)) / 16 <= 7 ? RDR_BRUSH_DARK : RDR_BRUSH_LIGHT;
    Rdr_FillRbrush(pdev, &desc, rb);
    pbo->pvRbrush = rb;
    return TRUE;
}

// Returns null for a solid colour, which has no realized brush. Otherwise a brush already attached
// is used, and GDI is asked for one only when pvRbrush is empty, which can lead into
// DrvRealizeBrush.
RdrRealizedBrush* Rdr_RealizedBrushOf(BRUSHOBJ* pbo) {
    if (!pbo || pbo->iSolidColor != 0xFFFFFFFF) return nullptr;
    void* rb = pbo->pvRbrush ? pbo->pvRbrush : rdr_engine::BRUSHOBJ_pvGetRbrush(pbo);
    return static_cast<RdrRealizedBrush*>(rb);
}

// Tells whether the brush would put anything on the page, without selecting it. RDR_BRUSH_NONE
// gives FALSE here, although Rdr_SelectBrush succeeds for it.
BOOL Rdr_BrushPaints(RDR_PDEV*, BRUSHOBJ* pbo) {
    if (!pbo) return FALSE;
    if (pbo->iSolidColor != 0xFFFFFFFF) return TRUE;
    const RdrRealizedBrush* rb = Rdr_RealizedBrushOf(pbo);
    if (!rb || rb->dwValid != 1) return FALSE;
    return rb->nKind == RDR_BRUSH_DARK || rb->nKind == RDR_BRUSH_LIGHT || rb->nKind == RDR_BRUSH_HATCH ||
           rb->nKind == RDR_BRUSH_PATTERN;
}

BOOL Rdr_SelectWatermarkPattern(RDR_PDEV* pdev) {
    const DWORD color = static_cast<DWORD>(Rdr_OemDev(pdev)->WmkInfo.crColor) & 0xFFFFFF;
    if (Rdr_IsGrayOutput(pdev)) {
        // The grey is taken straight from Rdr_GrayOf, bypassing print black, so the watermark
        // keeps its shade. Entry 0 is the watermark colour to match the 0 bits of the rows; entry
        // 1 is white.
        const BYTE pal[2] = {Rdr_GrayOf(color), 255};
        XL_SetColorSpace(pdev, 1, pal, 2);
    } else {
        const BYTE pal[6] = {
            static_cast<BYTE>(color), static_cast<BYTE>(color >> 8), static_cast<BYTE>(color >> 16), 255, 255, 255};
        XL_SetColorSpace(pdev, 2, pal, 6);
    }
    BOOL ok = XL_DefineBitmapPattern(pdev, kWatermarkPatternId, kWatermarkRows, 8, 8, 8);
    ok = XL_SelectPattern(pdev, kWatermarkPatternId) && ok;
    // The brush source written last is this pattern now, not a cached colour.
    const BYTE idBytes[2] = {static_cast<BYTE>(kWatermarkPatternId), static_cast<BYTE>(kWatermarkPatternId >> 8)};
    Rdr_SetBrushCache(pdev, XL_BRUSH_PATTERN, idBytes, 2);
    pdev->xl.Brush.bWhite = 0;
    return ok;
}

// -1 stands for a null brush, a solid colour or a pattern that could not be realized.
LONG Rdr_BrushKind(BRUSHOBJ* pbo) {
    const RdrRealizedBrush* rb = Rdr_RealizedBrushOf(pbo);
    return rb ? rb->nKind : -1;
}

// Chooses the output by brush kind; FALSE means the caller has no usable brush. A null brush still
// writes an empty source first, so the previous brush does not stay selected.
BOOL Rdr_SelectBrush(RDR_PDEV* pdev, BRUSHOBJ* pbo, void*, int mode) {
    if (!pbo) {
        XL_SetBrushSource(pdev, nullptr, 0);
        return FALSE;
    }
    const RdrRealizedBrush* rb = Rdr_RealizedBrushOf(pbo);
    if (!rb) {
        if (pbo->iSolidColor == 0xFFFFFFFF) return FALSE;  // a pattern that could not be realized
        // Only solid colours drawn by the driver itself become the watermark pattern, and only
        // with bBkGrnd set; the colour then comes from WmkInfo, not from the brush object.
        if (pdev->xl.bDriverDrawing && Rdr_OemDev(pdev)->WmkInfo.bBkGrnd) return Rdr_SelectWatermarkPattern(pdev);
        return SelectSolid(pdev, pbo->iSolidColor, mode);
    }
    if (rb->dwValid != 1) return FALSE;
    switch (rb->nKind) {
        case RDR_BRUSH_DARK:
        case RDR_BRUSH_LIGHT: return SelectSolid(pdev, rb->crFore, mode);
        case RDR_BRUSH_HATCH: return SelectHatch(pdev, rb, mode);
        case RDR_BRUSH_PATTERN: return SelectPattern(pdev, rb, mode);
        // Painting nothing is a valid choice, so this returns TRUE after writing the empty source.
        case RDR_BRUSH_NONE:
            XL_SetColorSpace(pdev, Rdr_IsGrayOutput(pdev) ? 1 : 2, nullptr, 0);
            XL_SetBrushSource(pdev, nullptr, 0);
            return TRUE;
        default: return FALSE;
    }
}
