// Imposition predicates and the small services of the job control, the drawing code and the font
// download: TrueType table access, wide text to a code page, the output-method guard, the readable-
// pointer test, the sheet count and the watermark hatch pattern.
#include <cstring>
#include <memory>
#include <new>

#include "model_lookups.h"
#include "pclxl_writer.h"
#include "rdr_helpers.h"
#include "win/codepage.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "setting_kinds.h"

// Decides from the device settings and model flags whether the driver itself lays pages out on a
// sheet: a layout kind of 0 means no N-up, and a poster reports 0 even with N-up on. Job control
// asks this before every page to choose between one page per side and shared sheets. The font
// routines go through one directory search that vouches only for the directory entry, so each
// caller checks the table's data range before touching it. The hatch routine writes straight into
// the PCL XL stream, so its calls must keep their order.
BYTE Rdr_LayoutKind(const OEMDEV* settings) {
    if (!settings || !settings->bNup || Rdr_IsPoster(settings)) return 0;
    return settings->nNup;
}

// A booklet setting alone is not enough; model flag 0 must also be set before the driver arranges
// the pages itself.
BOOL Rdr_IsBookletByDriver(RDR_PDEV* pdev) { return Rdr_IsBookletKind(Rdr_OemDev(pdev)->nDuplex) && Rdr_ModelFlag(0); }

BOOL Rdr_NeedsImposition(RDR_PDEV* pdev) {
    return Rdr_LayoutKind(Rdr_OemDev(pdev)) != 0 || Rdr_IsBookletByDriver(pdev);
}

BOOL Rdr_IsFrontCoverByDriver(RDR_PDEV* pdev) { return Rdr_OemDev(pdev)->bFrontCover && Rdr_ModelFlag(2); }
BOOL Rdr_IsBackCoverByDriver(RDR_PDEV* pdev) { return Rdr_OemDev(pdev)->bBackCover && Rdr_ModelFlag(3); }

// ---- TrueType tables ----

namespace {

// Each byte is widened before the shift, so a first byte of 0x80 or more never reaches the sign
// bit of an int. The caller must have checked that four bytes are readable.
DWORD BE32(const BYTE* p) {
    return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) | (static_cast<DWORD>(p[2]) << 8) | p[3];
}

// The directory entry of a table in the image, or null; the entry itself lies inside the image.
const BYTE* FindTable(const BYTE* image, DWORD imageSize, const BYTE tag[4]) {
    if (!image || imageSize < 12) return nullptr;
    const DWORD count = (static_cast<DWORD>(image[4]) << 8) | image[5];
    for (DWORD i = 0; i < count; ++i) {
        const uint64_t at = 12 + 16ull * i;
        // Entries are 16 bytes after a 12-byte header. A directory that claims more entries than
        // the image holds ends the search here instead of reading past the end.
        if (at + 16 > imageSize) return nullptr;
        if (std::memcmp(image + at, tag, 4) == 0) return image + at;
    }
    return nullptr;
}

}  // namespace

// Reads from exactly one source, the device context or the font image; passing both or neither
// gives 0. For a named table in the image the result is the table's full length, even when fewer
// bytes are copied, and a null buffer just asks for that length.
DWORD Rdr_FontTableData(HDC hdc, const BYTE* image, DWORD imageSize, DWORD tag, DWORD offset, void* buffer,
                        DWORD length, DWORD bias) {
    if (hdc && !image) return GetFontData(hdc, tag, offset, buffer, length);
    if (hdc || !image) return 0;
    if (tag == 0) {
        if (!buffer) return 0;
        if (static_cast<uint64_t>(offset) + length > imageSize) return 0;
        std::memcpy(buffer, image + offset, length);
        return length;
    }
    BYTE tagBytes[4];
    // The tag is compared in memory order, the form GetFontData takes, so its first character is
    // the lowest byte.
    std::memcpy(tagBytes, &tag, 4);
    const BYTE* entry = FindTable(image, imageSize, tagBytes);
    if (!entry) return 0;
    const DWORD tableLength = BE32(entry + 12);
    if (buffer) {
        // The bias is taken off the directory's offset: table offset 1000, offset 4 and bias 200
        // read from image byte 804. Signed 64-bit arithmetic lets a bias that is too large show up
        // as a negative start.
        const int64_t from = static_cast<int64_t>(BE32(entry + 8)) + offset - bias;
        if (from < 0 || static_cast<uint64_t>(from) + length > imageSize) return 0;
        std::memcpy(buffer, image + from, length);
    }
    return tableLength;
}

DWORD Rdr_FontTablesSize(const BYTE* image, DWORD imageSize) {
    static const char* const kTables[] = {"cvt ", "fpgm", "gdir", "head", "maxp", "prep"};
    DWORD total = 0;
    for (const char* name : kTables) {
        const BYTE* entry = FindTable(image, imageSize, reinterpret_cast<const BYTE*>(name));
        // A table counts only when its data lies inside the image.
        if (entry && static_cast<uint64_t>(BE32(entry + 8)) + BE32(entry + 12) <= imageSize)
            total += (BE32(entry + 12) + 3) & ~3u;
    }
    return total;
}

// ---- text ----

int Rdr_WideToCodePage(LPCWSTR text, int count, LPSTR buffer, int bufferBytes, int codePage) {
    if (!buffer || bufferBytes <= 0) return 0;
    // Clearing first means every later failure leaves an empty string in the buffer.
    std::memset(buffer, 0, static_cast<size_t>(bufferBytes));
    if (!text || count == 0) return 0;
    const UINT cp = codePage == -1 ? CP_ACP : static_cast<UINT>(codePage);
    // The text is converted whole and then cut, because WideCharToMultiByte fails on a short
    // buffer instead of truncating. With 10 bytes needed and room for 8, 7 are kept before the
    // terminator.
    const int need = WideCharToMultiByte(cp, 0, text, count, nullptr, 0, nullptr, nullptr);
    if (need <= 0) return 0;
    std::unique_ptr<char[]> all(new (std::nothrow) char[static_cast<size_t>(need) + 1]());
    if (!all) return 0;
    WideCharToMultiByte(cp, 0, text, count, all.get(), need, nullptr, nullptr);
    const int keep = need < bufferBytes - 1 ? need : bufferBytes - 1;
    std::memcpy(buffer, all.get(), static_cast<size_t>(keep));
    buffer[bufferBytes - 1] = 0;
    // Counting up to the first zero leaves out the terminator that a count of -1 includes in the
    // conversion.
    return static_cast<int>(std::strlen(buffer));
}

// ---- settings ----

BOOL Rdr_TakeOutputMethod(BYTE* target, const BYTE* source, HANDLE hPrinter) {
    if (!target || !source) return FALSE;
    RdrFixSetting fixed{};
    // Only a setting that was read and lists the feature as fixed blocks the copy; if the read
    // fails, the copy goes ahead.
    if (Rdr_ReadFixSetting(hPrinter, &fixed) && Rdr_IsFixedFeature(&fixed, "OutputMethod")) return FALSE;
    *target = *source;
    return TRUE;
}

// ---- other services ----

// The kernel is asked about the byte itself: reading the mapping table for each check was most of a
// page's system time.
BOOL Rdr_IsReadablePointer(const void* address) { return address && !IsBadReadPtr(address, 1); }

DWORD Rdr_SheetCount(RDR_PDEV* pdev) {
    const XlEncoderState& s = pdev->xl;
    if ((pdev->nSideCount & 1) == 0) return s.nSidesTotal / 2;
    const DEVMODEW& dm = pdev->dmWork.DevMode.dmPublic;
    const bool collated = dm.dmCollate == 1 || Rdr_OemDev(pdev)->bCollate;
    // An odd side count leaves the last sheet half used in every copy, so the missing backs are
    // added before halving. Three sides in two uncollated copies give 6 sides, k = 2 and 4 sheets.
    const DWORD k = collated && dm.dmCopies != 1 ? 1 : s.nSheetCopies;
    return (s.nSidesTotal + k) / 2;
}

BOOL Rdr_DefineWatermarkHatch(RDR_PDEV* pdev) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    const DWORD color = static_cast<DWORD>(dm->WmkInfo.crColor);
    const BYTE red = static_cast<BYTE>(color), green = static_cast<BYTE>(color >> 8),
               blue = static_cast<BYTE>(color >> 16);
    BOOL ok;
    if (dm->nColorMode == ColorMode_Grayscale) {
        // The weights add up to 100, so the grey stays within a byte: pure red gives 7650 / 100 =
        // 76. Entry 0 is the watermark colour and entry 1 white, as in the colour palette below.
        const BYTE palette[2] = {static_cast<BYTE>((red * 30 + green * 59 + blue * 11) / 100), 255};
        ok = XL_SetColorSpace(pdev, 1, palette, 2);
    } else {
        const BYTE palette[6] = {red, green, blue, 255, 255, 255};
        ok = XL_SetColorSpace(pdev, 2, palette, 6);
    }
    const LONG mode = Rdr_ModelValue(RDR_MODEL_PATTERN_SCALE_MODE);
    const bool poster = Rdr_IsPoster(dm);
    const bool rescale = mode == 3 && !poster;
    // The pattern is defined at scale 1 (1000000), so the page's own scale has to be put back
    // after it ends.
    if (rescale) ok = XL_SetPageDefaultCTM(pdev) && XL_SetPageScale(pdev, 1000000, 1000000) && ok;
    // From here the call stands before "&& ok", so an earlier failure does not skip it and a begun
    // pattern still gets its end.
    ok = XL_BeginRastPattern(pdev, static_cast<SHORT>(pdev->xl.wBrushId), 16, 16, 16, 16, 1, 1) && ok;
    if (mode != 2) {
        // A 4 x 4 checkerboard: rows 0, 4, 8 and 12 change the seed, the rows between repeat it.
        BYTE rows[44];
        DWORD n = 0;
        for (int r = 0; r < 16; ++r) {
            // Each row starts with its byte count, low byte first. Four changed rows of 5 bytes
            // and twelve repeated rows of 2 fill the 44 bytes exactly.
            rows[n++] = (r % 4 == 0) ? 3 : 0;
            rows[n++] = 0;
            if (r % 4 == 0) {
                const BYTE v = (r / 4) % 2 == 0 ? 0xF0 : 0x0F;
                rows[n++] = 0x20;
                rows[n++] = v;
                rows[n++] = v;
            }
        }
        ok = XL_ReadRastPattern(pdev, rows, 0, 16, static_cast<WORD>(n), 254) && ok;
    } else {
        // Zero bits select palette entry 0, so the whole cell takes the watermark colour. Each
        // 16-pixel row is padded to 4 bytes, which makes 64.
        static const BYTE kSolid[64] = {};
        ok = XL_ReadRastPattern(pdev, kSolid, 0, 16, sizeof kSolid, 0) && ok;
    }
    ok = XL_EndPatternAndSelect(pdev) && ok;
    if (rescale) {
        const LONG r = Rdr_ReductionPercent(pdev);
        // The division comes before the factor 10000, so the scale is cut to a whole percent:
        // nScale 70 with a reduction of 80 gives 87, or 870000.
        LONG factor = r > 0 ? dm->nScale * 100 / r * 10000 : 1000000;
        if (dm->bScaleAuto && !dm->bNup) {
            RdrPaperGeometry pg{};
            Rdr_PagePaperGeometry(&pg, dm, dm->nOrientation);
            const LONG w = static_cast<LONG>(pdev->adwPageGeometry[0][6]),
                       h = static_cast<LONG>(pdev->adwPageGeometry[0][7]);
            if (w > 0 && h > 0) {
                // The smaller ratio wins so that both directions fit: 2000 of 4000 dots across and
                // 2700 of 6000 down give 450000. The product needs 64 bits, since 4000 dots times
                // a million already overflows a LONG.
                const int64_t fx = static_cast<int64_t>(pg.printableRightPx - pg.marginLeftPx) * 1000000 / w;
                const int64_t fy = static_cast<int64_t>(pg.printableBottomPx - pg.marginTopPx) * 1000000 / h;
                factor = static_cast<LONG>(fx < fy ? fx : fy);
            }
        }
        // Binding mode 1 replaces whichever factor was worked out above.
        if (dm->nBindingMode == 1) factor = Rdr_BindingScale(pdev);
        ok = XL_SetPageOrigin(pdev) && XL_SetPageScale(pdev, factor, factor) && ok;
    }
    ok = XL_SetPaintTxMode(pdev, 1) && ok;
    ok = XL_SetSourceTxMode(pdev, 1) && ok;
    return ok;
}
