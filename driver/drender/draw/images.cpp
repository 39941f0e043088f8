// The raster image writer: palettes, indexed, grey and RGB rows, the choice of compression (none,
// run-length, delta row, JPEG through ZELTOR_J), ReadImage blocks, the marks test of the blank-page
// features, and the grey and print-black conversions of colour bitmaps.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "../../ljpeg/jpeg_interface.h"
#include "draw_engine.h"
#include "model_data.h"
#include "model_lookups.h"
#include "pclxl_writer.h"
#include "rdr_draw.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "row_coding.h"
#include "win/modules.h"

namespace {

// A translation object may exist without a table; indexed pixels can be given colours here only
// when there are entries to read.
bool HasTable(const XLATEOBJ* pxlo) { return pxlo && pxlo->pulXlate && pxlo->cEntries > 0; }

DWORD Translate(XLATEOBJ* pxlo, DWORD v) { return pxlo ? rdr_engine::XLATEOBJ_iXlate(pxlo, v) : v; }

// Takes red from the low byte, then green, then blue. The weights add up to 100, so white gives
// exactly 255, the value the print-black tests compare with; pure red gives 255 * 30 / 100 = 76.
BYTE GrayOfRgb(DWORD t) {
    return static_cast<BYTE>(((t & 0xFF) * 30 + ((t >> 8) & 0xFF) * 59 + ((t >> 16) & 0xFF) * 11) / 100);
}

bool PrintBlackInForce(RDR_PDEV* pdev) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    return dm->bPrintBlack && dm->nPrintBlack == 1 && !pdev->xl.bDriverDrawing;
}

// The region clipped to the source; FALSE when nothing is left.
bool ClipRegion(const SURFOBJ* pso, SIZEL& size, POINTL& origin) {
    // A negative origin loses the part that lies outside the bitmap: origin -5 with width 20
    // becomes origin 0 with width 15. This comes before the upper bounds, which are measured from
    // the corrected origin.
    if (origin.x < 0) {
        size.cx += origin.x;
        origin.x = 0;
    }
    if (origin.y < 0) {
        size.cy += origin.y;
        origin.y = 0;
    }
    if (size.cx > pso->sizlBitmap.cx - origin.x) size.cx = pso->sizlBitmap.cx - origin.x;
    if (size.cy > pso->sizlBitmap.cy - origin.y) size.cy = pso->sizlBitmap.cy - origin.y;
    // An origin beyond the bitmap's far edge has made the size zero or negative by now, so it
    // counts as nothing left.
    return size.cx > 0 && size.cy > 0;
}

// Multiplies in ptrdiff_t because lDelta is signed: in a bitmap with a negative lDelta each
// following row lies at a lower address.
const BYTE* RowOf(const SURFOBJ* pso, LONG y) {
    return static_cast<const BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta;
}

// The drawn area of an image: the destination, cut to the clip's bounds.
void RecordImageArea(RDR_PDEV* pdev, const RECTL* dest, const CLIPOBJ* pco) {
    // Either rectangle may be null: the one present is taken alone, and with neither, or with an
    // empty intersection, nothing is recorded.
    RECTL area{};
    if (dest && pco) {
        if (!Rdr_IntersectRect(&area, *dest, pco->rclBounds)) return;
    } else if (dest) {
        area = *dest;
    } else if (pco) {
        area = pco->rclBounds;
    } else {
        return;
    }
    Rdr_RecordArea(pdev, &area);
}

// Shared by the grey and the print-black entry points. Pixels are written at their source
// coordinates in the 8-bit target, not moved to its corner, so the target is laid out like the
// source.
BOOL GrayConvert(RDR_PDEV*, SURFOBJ* src, SIZEL size, POINTL origin, XLATEOBJ* pxlo, SURFOBJ* target, bool black) {
    if (!src || !target || !src->pvScan0 || !target->pvScan0 || target->iBitmapFormat != BMF_8BPP) return FALSE;
    if (!ClipRegion(src, size, origin)) return FALSE;
    const DWORD bits = Rdr_BitsOfFormat(src->iBitmapFormat);
    if (!bits) return FALSE;
    BYTE palette[256] = {};
    if (bits <= 8) {
        // An index means nothing without its colour table, so indexed sources without one are
        // refused; entries missing from a short table keep the palette's initial 0.
        if (!HasTable(pxlo)) return FALSE;
        const DWORD entries = 1u << bits;
        for (DWORD i = 0; i < entries && i < pxlo->cEntries; ++i) palette[i] = GrayOfRgb(pxlo->pulXlate[i]);
    }
    for (LONG y = 0; y < size.cy; ++y) {
        const LONG sy = origin.y + y;
        // The region was clipped to the source only; this test and the one on sx keep the writes
        // inside a smaller target.
        if (sy >= target->sizlBitmap.cy) break;
        const BYTE* row = RowOf(src, sy);
        BYTE* out = static_cast<BYTE*>(target->pvScan0) + static_cast<ptrdiff_t>(sy) * target->lDelta;
        for (LONG x = 0; x < size.cx; ++x) {
            const LONG sx = origin.x + x;
            if (sx >= target->sizlBitmap.cx) break;
            BYTE g;
            switch (bits) {
                // The leftmost pixel is in the highest bit: sx 10 reads byte 1 shifted right by 5.
                // Four-bit pixels likewise have the even one in the high half.
                case 1: g = palette[(row[sx >> 3] >> (7 - (sx & 7))) & 1]; break;
                case 4: g = palette[(sx & 1) ? (row[sx >> 1] & 0x0F) : (row[sx >> 1] >> 4)]; break;
                case 8: g = palette[row[sx]]; break;
                case 16: {
                    const DWORD p = row[2 * sx] | (row[2 * sx + 1] << 8);
                    const DWORD t = pxlo ? rdr_engine::XLATEOBJ_iXlate(pxlo, p)
                                         : (((p & 0x1F) << 3) | (((p >> 5) & 0x1F) << 11) | (((p >> 10) & 0x1F) << 19));
                    g = GrayOfRgb(t);
                    break;
                }
                default: {
                    const BYTE* p = row + static_cast<size_t>(sx) * (bits / 8);
                    // Print-black asks the translation for the colour before weighing it; the grey
                    // path weighs the stored bytes directly, the first by 11 and the third by 30.
                    if (black) {
                        DWORD v = p[0] | (p[1] << 8) | (static_cast<DWORD>(p[2]) << 16);
                        if (bits == 32) v |= static_cast<DWORD>(p[3]) << 24;
                        g = GrayOfRgb(Translate(pxlo, v));
                    } else {
                        g = static_cast<BYTE>((p[0] * 11 + p[1] * 59 + p[2] * 30) / 100);
                    }
                    break;
                }
            }
            // Print-black keeps only exact white: a grey of 254 already becomes 0.
            out[sx] = black ? (g == 255 ? 255 : 0) : g;
        }
    }
    return TRUE;
}

// ---- JPEG through ZELTOR_J ----

bool JpegHasMarks(const JpegEncodeParams& p) {
    // Walks the rows upward from the lowest address, so only the size of the pitch counts. Row
    // order does not matter, since one row with ink settles the answer.
    const DWORD pitch = static_cast<DWORD>(p.lPitch < 0 ? -p.lPitch : p.lPitch);
    for (DWORD y = 0; y < p.nHeight; ++y) {
        const BYTE* row = p.pInput + static_cast<size_t>(y) * pitch;
        if ((p.wBitsPerPixel == 16 || p.wBitsPerPixel == 24 || p.wBitsPerPixel == 32) &&
            Rdr_RowHasInk(row, p.wBitsPerPixel, p.nWidth * p.wBitsPerPixel))
            return true;
    }
    return false;
}

// Sends a direct-colour image as one JPEG block. The module is loaded for this image and released
// at the end. Nothing of the image is written until the coding has succeeded, so on FALSE the
// caller can still send the same picture with another coding.
BOOL EncodeJpegImage(RDR_PDEV* pdev, SURFOBJ* pso, POINTL origin, SIZEL size, DWORD bits, const RECTL* dest,
                     XLATEOBJ* pxlo, DWORD flags, LONG quality, LONG sampling, CLIPOBJ* pco) {
    WCHAR path[MAX_PATH];
    if (!Rdr_ModuleFolder(path)) return FALSE;
    size_t n = 0;
    while (path[n]) ++n;
    static const char16_t kName[] = u"ZELTOR_J.DLL";
    // The array's length includes the terminator, so the folder's n characters plus 13 must fit in
    // MAX_PATH; the copy below then ends the string as well.
    if (n + sizeof kName / sizeof kName[0] > MAX_PATH) return FALSE;
    std::memcpy(path + n, kName, sizeof kName);
    pdev->hJpegModule = LoadLibraryW(path);
    if (!pdev->hJpegModule) return FALSE;
    auto encode = reinterpret_cast<PFN_JPEG_ENCODESTART>(GetProcAddress(pdev->hJpegModule, "Jpeg_EncodeStart"));
    BYTE* copy = nullptr;
    BYTE* output = nullptr;
    BOOL result = FALSE;
    JpegEncodeParams p{};
    if (encode) {
        const bool whole =
            origin.x == 0 && origin.y == 0 && size.cx == pso->sizlBitmap.cx && size.cy == pso->sizlBitmap.cy;
        // The encoder can only exchange red and blue itself: pixels that need any other translation are
        // translated into 24-bit rows first.
        const DWORD srcBits = bits;
        // True for 24 and 32-bit pixels whose translation is neither the identity nor an exchange
        // of red and blue. From here bits describes the rows handed over, while srcBits still
        // gives the step through the source.
        const bool translate = srcBits >= 24 && (flags & 2) && !(flags & 4) && !(flags & 8);
        if (translate) bits = 24;
        // Rows are padded to four bytes: five 24-bit pixels are 120 bits, which gives 16 bytes.
        const DWORD rowLength = (bits * static_cast<DWORD>(size.cx) + 31) / 32 * 4;
        // Only a complete bitmap with a negative pitch and no translation is read in place;
        // everything else goes through a copy.
        if (whole && pso->lDelta < 0 && !translate) {
            const DWORD pitch = static_cast<DWORD>(-pso->lDelta);
            p.pInput = RowOf(pso, size.cy - 1);  // the lowest address holds the bottom row
            p.cbInput = pitch * static_cast<DWORD>(size.cy);
            p.lPitch = pso->lDelta;
        } else {
            copy = new (std::nothrow) BYTE[static_cast<size_t>(rowLength) * size.cy];
            if (copy) {
                const size_t bytes = (static_cast<size_t>(bits) * size.cx + 7) / 8;
                for (LONG y = 0; y < size.cy; ++y) {
                    const BYTE* src = RowOf(pso, origin.y + y) + static_cast<size_t>(origin.x) * (srcBits / 8);
                    // The copy is filled from its end, so the top row comes last and the bottom
                    // row is at the lowest address, the same memory order as the bitmap read in
                    // place.
                    BYTE* dst = copy + static_cast<size_t>(size.cy - 1 - y) * rowLength;
                    if (translate)
                        Rdr_RowToRgb(src, dst, pxlo, 2, srcBits, static_cast<DWORD>(size.cx));
                    else
                        std::memcpy(dst, src, bytes);
                }
                p.pInput = copy;
                p.cbInput = rowLength * static_cast<DWORD>(size.cy);
                p.lPitch = static_cast<LONG>(rowLength);
            }
        }
        if (p.pInput) {
            p.nWidth = static_cast<DWORD>(size.cx);
            p.nHeight = static_cast<DWORD>(size.cy);
            p.wBitsPerPixel = static_cast<WORD>(bits);
            // A quality outside a byte's range is passed as 0 instead of being cut to its low
            // eight bits.
            p.bQuality = static_cast<BYTE>(quality < 0 || quality > 255 ? 0 : quality);
            p.bSampling = static_cast<BYTE>(sampling);
            p.bChannelOrder = (bits == 16 || (!translate && (flags & 4))) ? 1 : 0;
            const OEMDEV* dm = Rdr_OemDev(pdev);
            // The scan is skipped once the page is known to carry an image mark, as it would read
            // the whole picture for nothing new.
            if (dm->bStopBlankPaper && !(pdev->xl.fPageMarks & XL_MARK_IMAGE) && JpegHasMarks(p))
                pdev->xl.fPageMarks |= XL_MARK_IMAGE;
            if (Rdr_CoverageRecording(pdev) && JpegHasMarks(p)) RecordImageArea(pdev, dest, pco);
            // One encode into room for three bytes a pixel, which a picture's JPEG file does not outgrow in
            // practice; only one that does is measured and encoded again.
            const uint64_t room = static_cast<uint64_t>(p.nWidth) * p.nHeight * 3 + 4096;
            bool encoded = false;
            // The encoder's lengths are 32-bit, so a picture whose room would exceed that goes
            // straight to the measuring pass. A picture of 1000 by 1000 gets 3,004,096 bytes.
            if (room <= 0xFFFFFFFFu && (output = new (std::nothrow) BYTE[room])) {
                p.pOutput = output;
                p.cbOutput = static_cast<DWORD>(room);
                // cbOutput goes in as the room available and comes back as the coded length, which
                // is what XL_ReadImage is given below.
                encoded = encode(&p, JPEG_MODE_ENCODE) == 0 && p.cbOutput > 0;
            }
            // The first buffer is dropped and both output fields cleared before measuring, because
            // the measuring call is to report the size through cbOutput.
            if (!encoded) {
                delete[] output;
                output = nullptr;
                p.pOutput = nullptr;
                p.cbOutput = 0;
                if (encode(&p, JPEG_MODE_MEASURE) == 0 && p.cbOutput > 0 &&
                    (output = new (std::nothrow) BYTE[p.cbOutput])) {
                    p.pOutput = output;
                    encoded = encode(&p, JPEG_MODE_ENCODE) == 0 && p.cbOutput > 0;
                }
            }
            if (encoded) {
                const RECT d{dest->left, dest->top, dest->right, dest->bottom};
                // The casts to WORD rely on Rdr_WriteImage having refused sizes above 0xFFFF.
                XL_BeginImage(pdev, static_cast<WORD>(size.cx), static_cast<WORD>(size.cy), 5, 0, &d);
                XL_ReadImage(pdev, output, 0, static_cast<WORD>(size.cy), p.cbOutput, 2);
                XL_EndImage(pdev);
                result = TRUE;
            }
        }
    }
    delete[] copy;
    delete[] output;
    // Reached whether the coding worked or not, so each successful load is matched by one release;
    // clearing the handle keeps a stale one out of pdev.
    FreeLibrary(pdev->hJpegModule);
    pdev->hJpegModule = nullptr;
    return result;
}

// The coded rows of one ReadImage block.
struct Block {
    // The buffer is allocated and freed by Rdr_WriteImage; the block does not own it.
    BYTE* data = nullptr;
    DWORD fill = 0;
    DWORD rows = 0;
    // Number of the block's first row within the image; SendBlock moves it on by the rows sent.
    DWORD start = 0;
    // One coding for all rows of the block: 0 rows as they are, 1 run-length, 3 delta row. JPEG,
    // mode 2, does not pass through a Block.
    BYTE mode = 0;
};

// The coded blocks of the pictures a job drew last: one drawn again with the same rows and the same
// coding is sent from here instead of being converted and coded again. Only pictures whose rows are
// coded from their bytes alone are kept (no colour translation of their own), within a bound of memory.
struct CodedPicture {
    // These fields and mode are the key, together with the source rows. shift is the bit position
    // of the first pixel in its byte, which changes how the bytes are read.
    DWORD width = 0, height = 0, srcBits = 0, flags = 0, shift = 0, rowBytes = 0;
    LONG mode = 0;
    std::vector<BYTE> source;  // rowBytes a row, as the writer read them
    std::vector<BYTE> coded;   // the blocks' bytes one after the other
    // Holds no offset into coded: the blocks lie there in sending order, so the sum of the lengths
    // before one gives its place.
    struct Sent {
        DWORD start, rows, length;
        BYTE mode;
    };
    std::vector<Sent> blocks;
    bool lost = false;  // memory ran out while it was recorded: not kept
    size_t Bytes() const { return source.size() + coded.size(); }
};

constexpr size_t kPictureLimit = 8u << 20;    // the source and coded bytes of one picture kept
constexpr size_t kPicturesLimit = 24u << 20;  // of all pictures kept
constexpr size_t kPicturesKept = 8;

struct PictureCache {
    std::vector<CodedPicture> pictures;  // the last used first
};

// Creates the cache when the first picture is kept. Null after a failed allocation only means that
// nothing is kept.
PictureCache* CacheOf(RDR_PDEV* pdev) {
    if (!pdev->pImageCache) pdev->pImageCache = new (std::nothrow) PictureCache();
    return static_cast<PictureCache*>(pdev->pImageCache);
}

// The rows of the picture are coded from its bytes alone: indexed rows (the palette is sent apart),
// direct rows copied or with red and blue exchanged, 16-bit rows without a translation.
bool CodedFromBytesAlone(DWORD srcBits, DWORD flags, const XLATEOBJ* pxlo) {
    // Flag 2 asks for a conversion of each pixel, and 4 or 8 narrows it to an exchange or a plain
    // copy of the colour bytes. With 2 alone the result depends on the translation object, which
    // the cache key does not hold.
    if (srcBits <= 8 || !(flags & 2)) return true;
    if (srcBits == 16) return !pxlo;
    return (flags & (4 | 8)) != 0;
}

// Compares whole bytes, so neighbouring pixels that share the first or last byte count too; a
// difference there costs only a missed match. Width, depth and shift must have been found equal
// first, since they fix rowBytes.
bool SameRows(const CodedPicture& c, const SURFOBJ* pso, POINTL origin, DWORD byteOffset) {
    for (DWORD y = 0; y < c.height; ++y) {
        const BYTE* src = RowOf(pso, origin.y + static_cast<LONG>(y)) + byteOffset;
        if (std::memcmp(src, c.source.data() + static_cast<size_t>(y) * c.rowBytes, c.rowBytes) != 0) return false;
    }
    return true;
}

CodedPicture* FindPicture(RDR_PDEV* pdev, const CodedPicture& key, const SURFOBJ* pso, POINTL origin,
                          DWORD byteOffset) {
    PictureCache* cache = static_cast<PictureCache*>(pdev->pImageCache);
    if (!cache) return nullptr;
    auto& list = cache->pictures;
    for (size_t i = 0; i < list.size(); ++i) {
        const CodedPicture& c = list[i];
        // The cheap fields are compared first, and the rows are read only when all of them agree.
        if (c.width != key.width || c.height != key.height || c.srcBits != key.srcBits || c.flags != key.flags ||
            c.shift != key.shift || c.mode != key.mode || !SameRows(c, pso, origin, byteOffset))
            continue;
        // Moves the match to the front and keeps the order of the others: a hit on C in A, B, C
        // gives C, A, B. The reference c no longer names the match afterwards, hence the return of
        // the front element.
        std::rotate(list.begin(), list.begin() + static_cast<ptrdiff_t>(i),
                    list.begin() + static_cast<ptrdiff_t>(i) + 1);
        return &list.front();
    }
    return nullptr;
}

void KeepPicture(RDR_PDEV* pdev, CodedPicture&& picture) {
    PictureCache* cache = CacheOf(pdev);
    if (!cache) return;
    auto& list = cache->pictures;
    try {
        // The newest goes first, so the trimming below drops the pictures unused for longest. If
        // the list cannot grow, the picture is not kept and the job goes on.
        list.insert(list.begin(), std::move(picture));
    } catch (const std::bad_alloc&) {
        return;
    }
    size_t total = 0, keep = 0;
    for (; keep < list.size() && keep < kPicturesKept; ++keep) {
        // Stops at the first picture that does not fit, and everything older goes with it. Three
        // pictures of 8 MiB just reach the limit; a fourth pushes out the last.
        if (total + list[keep].Bytes() > kPicturesLimit) break;
        total += list[keep].Bytes();
    }
    list.resize(keep);
}

// Writes the pending rows as one ReadImage, adds them to the record if there is one, and empties
// the block for the rows that follow. An empty block is a success and writes nothing.
BOOL SendBlock(RDR_PDEV* pdev, Block& b, CodedPicture* record) {
    if (!b.rows) return TRUE;
    const BOOL ok = XL_ReadImage(pdev, b.data, static_cast<WORD>(b.start), static_cast<WORD>(b.rows), b.fill, b.mode);
    if (record && !record->lost) {
        try {
            record->blocks.push_back({b.start, b.rows, b.fill, b.mode});
            record->coded.insert(record->coded.end(), b.data, b.data + b.fill);
        } catch (const std::bad_alloc&) {
            // The block has already been sent, so running out of memory spoils only the record,
            // which is then not kept.
            record->lost = true;
        }
    }
    // The next block begins where this one ended; its mode is set again when its first row
    // arrives.
    b.start += b.rows;
    b.rows = 0;
    b.fill = 0;
    return ok;
}

}  // namespace

// ---- the choice of compression ----

BOOL Rdr_ModelAllowsDeltaRow() {
    const ModelData* model = Rdr_Model();
    // Of the versions from 2.0 up only 2.0 itself is refused: 2.1 and 3.0 both pass. Without model
    // data the answer is no.
    return model && (model->PDLType_Major > 2 || model->PDLType_Minor != 0);
}

// Settles the coding in steps: the job's choice, then the limits on JPEG, then the model's rule
// for delta row. The result is 1 for run-length, 2 for JPEG or 3 for delta row; any other
// configured value passes through unless the last rule replaces it.
LONG Rdr_ChooseCompression(RDR_PDEV* pdev, LONG m, LONG h, BOOL fromBitBlt) {
    const BYTE setting = Rdr_OemDev(pdev)->nCompressMode;
    const LONG modelRule = Rdr_ModelAllowsDeltaRow() ? 3 : 1;
    LONG mode = pdev->nImageCompression == -1 ? 1 : pdev->nImageCompression;
    if (mode == 2) {
        // The smallest picture taken as JPEG depends on the sampling: 16 by 16 for 0, 8 by 8 for
        // 2, and 16 by 8 otherwise.
        const LONG mcuW = pdev->nJpegSampling == 2 ? 8 : 16;
        const LONG mcuH = pdev->nJpegSampling == 0 ? 16 : 8;
        if (m < mcuW || h < mcuH)
            mode = h < mcuH ? 1 : 3;
        else if (setting != 5 && m < 1280)
            mode = 3;
    }
    if (mode == 3) mode = modelRule;
    // Comes last, so for a BitBlt it replaces even a run-length choice by the model's rule, unless
    // the setting is 5.
    if (setting != 5 && fromBitBlt) mode = modelRule;
    return mode;
}

// ---- row helpers ----

DWORD Rdr_RowCopyMode(XLATEOBJ* pxlo, DWORD bits, BOOL gradient) {
    // Builds the flags that Rdr_RowToRgb and the image writer read: 2 convert each pixel, 4
    // exchange the first and third byte, 8 take the first three bytes in order. Zero means the row
    // can be copied.
    if (!pxlo || bits < 16) return 0;
    if (bits == 32 && gradient) return 10;
    if (bits == 24 || bits == 32) {
        // Four probes, one for each byte of the pixel, stand for the whole translation. An
        // identity or an exchange is accepted only if the fourth byte adds nothing to the colour.
        const DWORD r = rdr_engine::XLATEOBJ_iXlate(pxlo, 0x0000FF), g = rdr_engine::XLATEOBJ_iXlate(pxlo, 0x00FF00),
                    b = rdr_engine::XLATEOBJ_iXlate(pxlo, 0xFF0000), a = rdr_engine::XLATEOBJ_iXlate(pxlo, 0xFF000000);
        if (r == 0x0000FF && g == 0x00FF00 && b == 0xFF0000 && a == 0) return bits == 24 ? 0 : 8;
        if (r == 0xFF0000 && g == 0x00FF00 && b == 0x0000FF && a == 0) return 6;
        return 2;
    }
    return 2;
}

// Moves a run of bits that starts shift bits into src to the start of dst. The shift must be from
// 0 to 7.
void Rdr_ShiftRowBits(const BYTE* src, BYTE* dst, DWORD bits, DWORD shift) {
    const DWORD bytes = (bits + 7) / 8;
    const DWORD readable = (bits + shift + 7) / 8;  // source bytes that hold the run
    for (DWORD i = 0; i < bytes; ++i) {
        const BYTE hi = static_cast<BYTE>(src[i] << shift);
        // The next byte is read only if it still holds bits of the run: 8 bits at shift 3 need two
        // source bytes, but 12 bits at shift 3 end within the second, so a third is not touched.
        const BYTE lo = shift && i + 1 < readable ? static_cast<BYTE>(src[i + 1] >> (8 - shift)) : 0;
        dst[i] = static_cast<BYTE>(hi | lo);
    }
}

// Clearing the pointer lets CacheOf start a new cache afterwards; freeing twice or without a cache
// does nothing.
void Rdr_FreeImageCache(RDR_PDEV* pdev) {
    delete static_cast<PictureCache*>(pdev->pImageCache);
    pdev->pImageCache = nullptr;
}

// Writes three bytes for each pixel, so dst needs 3 * count. The translated colour is stored low
// byte first. For 16-bit pixels the flags are not consulted.
void Rdr_RowToRgb(const BYTE* src, BYTE* dst, XLATEOBJ* pxlo, DWORD flags, DWORD bits, DWORD count) {
    for (DWORD i = 0; i < count; ++i, dst += 3) {
        if (bits == 16) {
            const DWORD p = src[2 * i] | (src[2 * i + 1] << 8);
            if (pxlo) {
                const DWORD t = rdr_engine::XLATEOBJ_iXlate(pxlo, p);
                dst[0] = static_cast<BYTE>(t);
                dst[1] = static_cast<BYTE>(t >> 8);
                dst[2] = static_cast<BYTE>(t >> 16);
            } else {
                dst[0] = static_cast<BYTE>((p & 0x1F) << 3);
                dst[1] = static_cast<BYTE>(((p >> 5) & 0x1F) << 3);
                dst[2] = static_cast<BYTE>(((p >> 10) & 0x1F) << 3);
            }
            continue;
        }
        const BYTE* p = src + static_cast<size_t>(i) * (bits / 8);
        // Tested before flag 8, and both avoid a call to the translation for each pixel.
        if (flags & 4) {
            dst[0] = p[2];
            dst[1] = p[1];
            dst[2] = p[0];
        } else if (flags & 8) {
            dst[0] = p[0];
            dst[1] = p[1];
            dst[2] = p[2];
        } else {
            DWORD v = p[0] | (p[1] << 8) | (static_cast<DWORD>(p[2]) << 16);
            if (bits == 32) v |= static_cast<DWORD>(p[3]) << 24;
            const DWORD t = Translate(pxlo, v);
            dst[0] = static_cast<BYTE>(t);
            dst[1] = static_cast<BYTE>(t >> 8);
            dst[2] = static_cast<BYTE>(t >> 16);
        }
    }
}

// Leaves the full range of greys, where the print-black variant below reduces each pixel to 0 or
// 255.
BOOL Rdr_BitmapToGray(RDR_PDEV* pdev, SURFOBJ* src, SIZEL size, POINTL origin, XLATEOBJ* pxlo, SURFOBJ* target) {
    return GrayConvert(pdev, src, size, origin, pxlo, target, false);
}

BOOL Rdr_BitmapToPrintBlack(RDR_PDEV* pdev, SURFOBJ* src, SIZEL size, POINTL origin, XLATEOBJ* pxlo, SURFOBJ* target) {
    return GrayConvert(pdev, src, size, origin, pxlo, target, true);
}

// ---- the image writer ----

BOOL Rdr_WriteImage(RDR_PDEV* pdev, CLIPOBJ* pco, SURFOBJ* pso, SIZEL size, POINTL origin, const RECTL* dest,
                    XLATEOBJ* pxlo, BOOL fromBitBlt, BOOL gradient) {
    if (!pso || !pso->pvScan0 || !dest) return FALSE;
    const bool printBlack = PrintBlackInForce(pdev);
    const OEMDEV* dm = Rdr_OemDev(pdev);
    // A region wholly outside the bitmap is a success with nothing drawn, not a failure.
    if (!ClipRegion(pso, size, origin)) return TRUE;
    if (size.cx > 0xFFFF || size.cy > 0xFFFF) return FALSE;
    LONG mode = Rdr_ChooseCompression(pdev, size.cx, size.cy, fromBitBlt);
    const LONG modelRule = Rdr_ModelAllowsDeltaRow() ? 3 : 1;

    const DWORD srcBits = Rdr_BitsOfFormat(pso->iBitmapFormat);
    if (!srcBits) return FALSE;
    const bool indexed = srcBits <= 8;
    // Indexed pixels keep their depth and are sent with a palette; everything deeper leaves as
    // three bytes a pixel.
    const DWORD outBits = indexed ? srcBits : 24;
    const BYTE depthKind = srcBits == 1 ? 1 : srcBits == 4 ? 2 : srcBits == 8 ? 3 : 5;
    const BYTE mapping = indexed && (!pxlo || HasTable(pxlo)) ? 1 : 0;
    const DWORD w = static_cast<DWORD>(size.cx), h = static_cast<DWORD>(size.cy);
    // The pair differs by the padding to four bytes: ten 1-bit pixels take 2 bytes unpadded and 4
    // padded.
    const DWORD unpadded = (outBits * w + 7) / 8;
    const DWORD padded = (outBits * w + 31) / 32 * 4;
    // Splits below into whole bytes and a remainder: a 1-bit image from x 13 starts in byte 1 at
    // shift 5. Depths of 8 bits and more leave no remainder, so flag 1 concerns only shallower
    // ones.
    const DWORD bitOffset = static_cast<DWORD>(origin.x) * srcBits;
    DWORD flags = Rdr_RowCopyMode(pxlo, srcBits, gradient);
    // Direct rows are always sent as three bytes a pixel: 32-bit rows drop their fourth byte and 16-bit
    // rows are converted even without a colour translation.
    if (srcBits == 32 && flags == 0) flags = 8;
    if (srcBits == 16) flags |= 2;
    if (bitOffset % 8) flags |= 1;

    // Position: the destination's top-left (the clip limits what is painted).
    const LONG px = dest->left, py = dest->top;

    // Colour space and palette.
    const bool gray = Rdr_IsGrayOutput(pdev) != 0;
    // Grey output turns only the palette into grey here; direct pixels stay in the three-byte
    // colour space.
    const BYTE space = indexed && gray ? 1 : 2;
    std::vector<BYTE> palette;
    if (indexed) {
        if (mapping) {
            const DWORD entries = 1u << srcBits;
            for (DWORD i = 0; i < entries; ++i) {
                DWORD c;
                if (!pxlo)
                    c = i * 0x010101;
                else
                    c = i < pxlo->cEntries && pxlo->pulXlate ? pxlo->pulXlate[i] : 0xFFFFFF;
                if (space == 1) {
                    BYTE g = pxlo ? GrayOfRgb(c) : static_cast<BYTE>(i);
                    if (printBlack) g = g == 255 ? 255 : 0;
                    palette.push_back(g);
                } else {
                    palette.push_back(static_cast<BYTE>(c));
                    palette.push_back(static_cast<BYTE>(c >> 8));
                    palette.push_back(static_cast<BYTE>(c >> 16));
                }
            }
            XL_SetColorSpace(pdev, space, palette.data(), static_cast<WORD>(palette.size()));
        } else {
            XL_SetColorSpace(pdev, space, nullptr, 0);
        }
    } else {
        XL_SetColorSpace(pdev, 2, nullptr, 0);
    }

    if (!indexed && mode == 2) {
        // JPEG is tried for setting 5 or for bitmaps with a negative pitch. If the attempt fails,
        // control falls through to the row coders, which set the cursor again.
        if (dm->nCompressMode == 5 || pso->lDelta < 0) {
            XL_SetCursor(pdev, px, py);
            if (EncodeJpegImage(pdev, pso, origin, size, srcBits, dest, pxlo, flags, pdev->nJpegQuality,
                                pdev->nJpegSampling, pco))
                return TRUE;
        }
    }
    // What is not sent as JPEG follows the choice, and delta row only where the model allows it.
    if (mode != 1) mode = modelRule;

    // A picture drawn before with the same rows and coding is sent as it was coded then.
    const DWORD byteOffset = bitOffset / 8;
    CodedPicture key;
    key.width = w;
    key.height = h;
    key.srcBits = srcBits;
    key.flags = flags;
    key.shift = bitOffset % 8;
    key.mode = mode;
    // Counts the bytes the row touches, including the bits before the first pixel: ten 1-bit
    // pixels at shift 5 span 2 bytes.
    key.rowBytes = (key.shift + w * srcBits + 7) / 8;
    const bool cacheable =
        CodedFromBytesAlone(srcBits, flags, pxlo) && static_cast<size_t>(key.rowBytes) * h <= kPictureLimit;
    // The pointer leads into the cache's list and stays valid because KeepPicture runs only on the
    // path where nothing was found.
    const CodedPicture* kept = cacheable ? FindPicture(pdev, key, pso, origin, byteOffset) : nullptr;

    // Working memory first, so that a failure leaves no image half begun.
    const DWORD maxRows = padded > 32766 ? 1 : (65532 / padded) / 2;
    // Six rows hold what either coder makes of one row (PackBits of alternating runs and literals
    // outgrows the row by half).
    const DWORD codedMax = 6 * padded;
    // Both rows start as zeros and the conversions write only the first unpadded bytes, so the
    // padding that run-length and plain rows send stays zero.
    BYTE* row = new (std::nothrow) BYTE[padded]();
    BYTE* seed = new (std::nothrow) BYTE[padded]();
    BYTE* coded = new (std::nothrow) BYTE[codedMax];
    // An indexed image's coding is ours to choose: the block's rows as they are, sent instead of their
    // delta row coding where that is larger. Direct images are delta-row coded as the rule says.
    const bool mayFallBack = indexed && mode != 1 && !kept;
    BYTE* plain = mayFallBack ? new (std::nothrow) BYTE[static_cast<size_t>(maxRows) * padded] : nullptr;
    Block block;
    // Room for the largest number of rows at their largest coded size, so appending a row needs no
    // check. With 300 padded bytes, 65532 / 300 is 218, and half of that gives 109 rows.
    block.data = new (std::nothrow) BYTE[static_cast<size_t>(maxRows) * codedMax];
    if (!row || !seed || !coded || !block.data || (mayFallBack && !plain)) {
        delete[] row;
        delete[] seed;
        delete[] coded;
        delete[] plain;
        delete[] block.data;
        return FALSE;
    }

    XL_SetCursor(pdev, px, py);
    const RECT d{dest->left, dest->top, dest->right, dest->bottom};
    // ok gathers the results of the writer's calls; further down it decides whether the recorded
    // blocks may be kept.
    BOOL ok = XL_BeginImage(pdev, static_cast<WORD>(w), static_cast<WORD>(h), depthKind, mapping, &d);
    const bool testPageMark = dm->bStopBlankPaper != 0;
    const bool testCoverage = Rdr_CoverageRecording(pdev) != 0;
    bool coverageMark = false;
    const size_t srcBytes = (static_cast<size_t>(srcBits) * w + 7) / 8;
    // Brings one source row into the form that is sent, in row. The coders, the palette marks test
    // and the plain copy all read it from there.
    auto convertRow = [&](const BYTE* src) {
        if (indexed) {
            if (flags & 1)
                Rdr_ShiftRowBits(src, row, w * srcBits, bitOffset % 8);
            else
                std::memcpy(row, src, srcBytes);
            // Bits past the last pixel are not the picture's.
            const DWORD tail = (w * srcBits) % 8;
            // Ten 1-bit pixels leave a tail of 2, so the last byte is masked with 0xC0. Otherwise
            // the neighbours' bits could be taken for ink and would enter the coding.
            if (tail) row[unpadded - 1] &= static_cast<BYTE>(0xFF << (8 - tail));
        } else if (flags & 2) {
            Rdr_RowToRgb(src, row, pxlo, flags, srcBits, w);
        } else if (flags == 8) {
            for (DWORD x = 0; x < w; ++x) std::memcpy(row + 3 * x, src + 4 * x, 3);
        } else {
            std::memcpy(row, src, unpadded);
        }
    };
    // Marks: indexed rows with their palette, direct rows read as pixels of their own depth. False once
    // no later row needs the test.
    auto testMarks = [&](const BYTE* src, bool converted) {
        const bool needPage = testPageMark && !(pdev->xl.fPageMarks & XL_MARK_IMAGE);
        const bool needCoverage = testCoverage && !coverageMark;
        if (!needPage && !needCoverage) return false;
        // When a kept picture is sent the rows have not been converted, so an indexed one is
        // converted here, and only while a test still needs it.
        if (indexed && !converted) convertRow(src);
        bool mark;
        if (!palette.empty())
            mark = Rdr_PaletteRowHasInk(pdev, row, padded, space, palette.data(), static_cast<DWORD>(palette.size()),
                                        depthKind, w * outBits);
        else if (indexed)
            mark = Rdr_RowHasInk(row, 8, unpadded * 8);
        else
            mark = Rdr_RowHasInk(src, srcBits, w * srcBits);
        if (mark && needPage) pdev->xl.fPageMarks |= XL_MARK_IMAGE;
        if (mark) coverageMark = true;
        return true;
    };

    if (kept) {
        // Kept blocks skip the coding but not the marks, which belong to the current page; the
        // loop ends as soon as no test is waiting.
        for (DWORD y = 0; y < h && testMarks(RowOf(pso, origin.y + static_cast<LONG>(y)) + byteOffset, false); ++y) {}
        size_t at = 0;
        for (const CodedPicture::Sent& b : kept->blocks) {
            // The call stands before the test of ok, so a failed block does not stop the remaining
            // ones from being sent.
            ok = XL_ReadImage(pdev, kept->coded.data() + at, static_cast<WORD>(b.start), static_cast<WORD>(b.rows),
                              b.length, b.mode) &&
                 ok;
            at += b.length;
        }
    } else {
        CodedPicture record;
        bool recorded = cacheable;
        if (cacheable) {
            // Takes over the key's fields; the source rows and the blocks are added as the image
            // is written.
            record = key;
            try {
                record.source.resize(static_cast<size_t>(key.rowBytes) * h);
            } catch (const std::bad_alloc&) {
                recorded = false;
            }
        }
        CodedPicture* recording = recorded ? &record : nullptr;
        // A block of delta rows goes out coded only while the image's delta rows so far are no larger than
        // their rows; else it goes as its rows and the rest of the image run-length (which needs no seed),
        // so that no indexed image outgrows its rows.
        DWORD deltaSent = 0, plainSent = 0;
        auto sendBlock = [&]() {
            if (mayFallBack && block.mode == 3 && block.rows) {
                const DWORD rows = block.rows * padded;
                // With 900 coded bytes sent for 1000 of rows, a block of 1000 goes out coded at
                // 1050 (1950 against 2000) but as plain rows at 1200 (2100 against 2000).
                if (deltaSent + block.fill > plainSent + rows) {
                    std::memcpy(block.data, plain, rows);
                    block.fill = rows;
                    block.mode = 0;
                    mode = 1;
                } else {
                    deltaSent += block.fill;
                    plainSent += rows;
                }
            }
            return SendBlock(pdev, block, recording);
        };
        for (DWORD y = 0; y < h; ++y) {
            const BYTE* src = RowOf(pso, origin.y + static_cast<LONG>(y)) + byteOffset;
            // Stores the bytes as read, before any conversion, since SameRows compares against raw
            // source rows.
            if (recording) std::memcpy(record.source.data() + static_cast<size_t>(y) * key.rowBytes, src, key.rowBytes);
            convertRow(src);
            testMarks(src, true);

            // A full block is settled before the next row is coded, because sendBlock may switch
            // mode to run-length and this row must then follow the new mode.
            if (mayFallBack && mode != 1 && block.rows >= maxRows) ok = sendBlock() && ok;
            BYTE rowMode;
            DWORD n;
            const BYTE* out;
            if (mode == 1) {
                n = Rdr_PackBitsRow(coded, row, padded);
                // A row that run-length would enlarge goes as it is, so in this mode no row takes
                // more than its padded size.
                if (n > padded || n == 0) {
                    rowMode = 0;
                    n = padded;
                    out = row;
                } else {
                    rowMode = 1;
                    out = coded;
                }
            } else {
                // The first row has no predecessor and uses its own coder. Later rows are coded
                // against seed, which always holds the row before. Delta rows cover only the
                // unpadded bytes.
                const DWORD c = y == 0 ? Rdr_DeltaRowFirst(row, coded + 2, unpadded)
                                       : Rdr_DeltaRow(row, seed, coded + 2, static_cast<LONG>(unpadded));
                // Each delta row is preceded by its length in two bytes, low byte first: 300 is
                // written as 0x2C, 0x01.
                coded[0] = static_cast<BYTE>(c);
                coded[1] = static_cast<BYTE>(c >> 8);
                n = c + 2;
                out = coded;
                rowMode = 3;
                // Must follow the coding, which still needs the previous row in seed.
                std::memcpy(seed, row, unpadded);
                // block.rows has not been raised yet, so it is this row's place within the pending
                // block, and plain always mirrors the rows that block holds.
                if (plain) std::memcpy(plain + static_cast<size_t>(block.rows) * padded, row, padded);
            }
            // A block carries one coding, so a change of mode closes it just as a full one does.
            if (block.rows && (block.rows >= maxRows || block.mode != rowMode))
                ok = SendBlock(pdev, block, recording) && ok;
            block.mode = rowMode;
            std::memcpy(block.data + block.fill, out, n);
            block.fill += n;
            ++block.rows;
        }
        // Sends the rows still pending after the last one, with the same choice between delta and
        // plain rows.
        ok = sendBlock() && ok;
        // Kept only when each write succeeded and the record is complete; the limit is tested
        // again because the coded bytes now count with the source.
        if (recording && ok && !record.lost && record.Bytes() <= kPictureLimit) KeepPicture(pdev, std::move(record));
    }
    // Called even after a failed block, so that an image begun is also ended.
    ok = XL_EndImage(pdev) && ok;
    // Recorded once for the whole image: one row with ink is enough to count its full drawn area.
    if (coverageMark) RecordImageArea(pdev, dest, pco);
    delete[] row;
    delete[] seed;
    delete[] coded;
    delete[] plain;
    delete[] block.data;
    return TRUE;
}
