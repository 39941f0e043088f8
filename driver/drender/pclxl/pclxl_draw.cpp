// The drawing writers: pen, brush and dash sources, raster patterns, the cursor, paths with the page
// marks of the blank-page check, clips (with the clip to the page box of imposed and scaled pages),
// character download and attributes, fonts and text; and the resets of the encoder state.
#include <cstring>
#include <new>

#include "model_lookups.h"
#include "pclxl_internal.h"
#include "rdr_draw.h"
#include "rdr_helpers.h"
#include "setting_kinds.h"

using xl::Bytes;

namespace {

// Sets a page-mark bit when the blank-page check is on and the paint marks something.
void Mark(RDR_PDEV* pdev, DWORD bit) {
    // The test reads the cached pen and brush, so both must be set before the path or paint call
    // that marks the page. Rdr_StorePage throws the page away when no bit was set.
    if (Rdr_OemDev(pdev)->bStopBlankPaper && Rdr_WillPaint(pdev)) pdev->xl.fPageMarks |= bit;
}

// The head must already end with the data length, because the payload follows it in the stream
// with nothing between them.
BOOL WithData(RDR_PDEV* pdev, Bytes& head, const void* data, DWORD length) {
    if (!head.Write(pdev)) return FALSE;
    return length ? Rdr_WriteBytes(pdev, data, length) : TRUE;
}

// Points as sint16 pairs, little-endian.
BOOL WritePoints(RDR_PDEV* pdev, const XlPoint* points, DWORD count, bool lowBytesOnly) {
    BYTE chunk[512];
    DWORD used = 0;
    for (DWORD i = 0; i < count; ++i) {
        const WORD x = static_cast<WORD>(points[i].x), y = static_cast<WORD>(points[i].y);
        chunk[used++] = static_cast<BYTE>(x);
        if (!lowBytesOnly) chunk[used++] = static_cast<BYTE>(x >> 8);
        chunk[used++] = static_cast<BYTE>(y);
        if (!lowBytesOnly) chunk[used++] = static_cast<BYTE>(y >> 8);
        // Flushes when fewer than four bytes are left, the most one point can need. With 16-bit
        // coordinates that is after 128 points, at 512 bytes; with byte coordinates it is after
        // 255 points, at 510 bytes.
        if (used + 4 > sizeof(chunk)) {
            if (!Rdr_WriteBytes(pdev, chunk, used)) return FALSE;
            used = 0;
        }
    }
    return used ? Rdr_WriteBytes(pdev, chunk, used) : TRUE;
}

// Writes the point count and type, the operator, the data length and then the coordinates. The
// count travels as a 16-bit value, so a longer path is refused before anything is written. Type 1
// sends the low byte of each coordinate; the other types send two bytes.
BOOL PointArrayPath(RDR_PDEV* pdev, DWORD count, const XlPoint* points, BYTE pointType, int op) {
    if (count > 0xFFFF) return FALSE;
    const bool bytePoints = pointType == 1;
    const DWORD length = count * (bytePoints ? 2 : 4);
    Bytes b;
    b.UInt16(static_cast<WORD>(count), XL_ATTR_NUMBER_OF_POINTS);
    b.UByte(pointType, XL_ATTR_POINT_TYPE);
    b.Op(op);
    // The limits keep the length within the single byte of the short form: 127 byte points make
    // 254 bytes and 63 word points make 252, while 128 or 64 would make 256 and need the long
    // form.
    if (count < (bytePoints ? 128u : 64u)) {
        b.U8(XL_TAG_DATA_LENGTH_BYTE);
        b.U8(static_cast<BYTE>(length));
    } else {
        b.LongDataLength(length);
    }
    if (!b.Write(pdev)) return FALSE;
    return WritePoints(pdev, points, count, bytePoints);
}

bool Imposed(RDR_PDEV* pdev) { return Rdr_LayoutKind(Rdr_OemDev(pdev)) != 0 || Rdr_IsBookletByDriver(pdev); }

// The page box of an imposed page, enlarged by the reduction unless the scale is automatic.
void ImposedBox(RDR_PDEV* pdev, LONG& w, LONG& h) {
    Rdr_ImposedClipSize(pdev, &w, &h);
    const OEMDEV* dm = Rdr_OemDev(pdev);
    if (dm->bScaleAuto) return;
    const LONG r = Rdr_ReductionPercent(pdev);
    if (r <= 0) return;
    // k is the chosen scale as a percentage of the reduction. With nScale 35 and a reduction of
    // 70, k is 50 and a width of 1000 becomes 2000. Both guards keep a zero out of the divisions.
    const LONG k = dm->nScale * 100 / r;
    if (k <= 0) return;
    w = w * 100 / k;
    h = h * 100 / k;
}

// The output paper is drawn at the document's own size.
bool PlainPage(RDR_PDEV* pdev) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    // The sizes are compared only when the settings do not already say that output and original
    // match; a failed paper lookup leaves the page not plain. Even matching paper is not plain
    // unless the scale is automatic.
    bool same = Rdr_IsOutputSameAsOriginal(dm) != 0;
    if (!same) {
        LONG w = 0, l = 0;
        if (Rdr_GetOutputPaperSize(dm, &w, &l, nullptr))
            same = w == static_cast<LONG>(pdev->adwPageGeometry[0][0]) &&
                   l == static_cast<LONG>(pdev->adwPageGeometry[0][1]);
    }
    return same && dm->bScaleAuto;
}

// Both sizes must lie between 0 and 65535, since the cast keeps just the low 16 bits.
XlBoxU BoxOf(LONG w, LONG h) { return XlBoxU{0, 0, static_cast<WORD>(w), static_cast<WORD>(h)}; }

}  // namespace

// ---- pen, brush, line ----

BOOL XL_SetPenSource(RDR_PDEV* pdev, const BYTE* color, BOOL bNull) {
    // color holds one byte when the output is gray and three otherwise; bNull ignores it. A source
    // equal to the cached one writes nothing, so whatever changes the printer's pen by another
    // route must also reset the cache.
    XlEncoderState& s = pdev->xl;
    Bytes b;
    if (bNull) {
        if (s.Pen.byKind == XL_PEN_NULL) return TRUE;
        b.UByte(0, XL_ATTR_NULL_PEN);
        b.Op(XLO_SET_PEN_SOURCE);
        Rdr_SetPenCache(pdev, XL_PEN_NULL, nullptr, 0);
        s.Pen.bWhite = 0;
        return b.Write(pdev);
    }
    if (!color) return FALSE;
    if (Rdr_IsGrayOutput(pdev)) {
        if (Rdr_PenCacheMatches(pdev, XL_PEN_GRAY, color, 1)) return TRUE;
        b.UByte(color[0], XL_ATTR_GRAY_LEVEL);
        b.Op(XLO_SET_PEN_SOURCE);
        BOOL ok = b.Write(pdev);
        // The white flag is updated only when the cache took the colour, so it describes the
        // cached pen. Rdr_WillPaint treats a white pen like a null one.
        if (Rdr_SetPenCache(pdev, XL_PEN_GRAY, color, 1)) s.Pen.bWhite = color[0] == 255;
        return ok;
    }
    if (Rdr_PenCacheMatches(pdev, XL_PEN_RGB, color, 3)) return TRUE;
    BOOL ok = xl::WriteUByteArrayAttr(pdev, color, 3, XL_ATTR_RGB_COLOR) && XL_WriteOperator(pdev, XLO_SET_PEN_SOURCE);
    if (Rdr_SetPenCache(pdev, XL_PEN_RGB, color, 3))
        s.Pen.bWhite = color[0] == 255 && color[1] == 255 && color[2] == 255;
    return ok;
}

BOOL XL_SetPenWidth(RDR_PDEV* pdev, WORD width) {
    // Rdr_ResetGraphicsState leaves -1 here, so after a reset widths up to 32767 are written even
    // when they equal the last one sent.
    if (pdev->xl.nPenWidth == static_cast<SHORT>(width)) return TRUE;
    pdev->xl.nPenWidth = static_cast<SHORT>(width);
    Bytes b;
    b.UInt16(width, XL_ATTR_PEN_WIDTH);
    b.Op(XLO_SET_PEN_WIDTH);
    return b.Write(pdev);
}

BOOL XL_SetFillMode(RDR_PDEV* pdev, BYTE mode) {
    // A reset leaves 255, which makes the next ordinary mode go out, while Rdr_PageEndReset may
    // set 0 to say that mode 0 already holds.
    if (pdev->xl.byFillMode == mode) return TRUE;
    pdev->xl.byFillMode = mode;
    Bytes b;
    b.UByte(mode, XL_ATTR_FILL_MODE);
    b.Op(XLO_SET_FILL_MODE);
    return b.Write(pdev);
}

BOOL XL_SetLineDash(RDR_PDEV* pdev, const WORD* dashes, int count) {
    Bytes b;
    // A count of -1 asks for a solid line, and dashes is not looked at.
    if (count == -1) {
        if (pdev->xl.Dash.byKind == XL_DASH_SOLID) return TRUE;
        b.UByte(0, XL_ATTR_SOLID_LINE);
        b.Op(XLO_SET_LINE_DASH);
        Rdr_SetDashCache(pdev, XL_DASH_SOLID, nullptr, 0);
        return b.Write(pdev);
    }
    if (!dashes || count <= 0) return TRUE;  // no array: nothing to write
    // The limit matches the local buffer and keeps the byte count of the cache key, 2 * 32767 =
    // 65534, within a WORD.
    if (count > 0x7FFF) return FALSE;
    BYTE bytes[2 * 0x7FFF];
    const WORD n = static_cast<WORD>(count);
    for (WORD i = 0; i < n; ++i) {
        // The cache key is built low byte first, so a dash of 300 (0x012C) is held as 2C 01. The
        // lookup compares the whole array, and an unchanged dash pattern costs no output.
        bytes[2 * i] = static_cast<BYTE>(dashes[i]);
        bytes[2 * i + 1] = static_cast<BYTE>(dashes[i] >> 8);
    }
    if (Rdr_DashCacheMatches(pdev, XL_DASH_ARRAY, bytes, static_cast<WORD>(2 * n))) return TRUE;
    // In PCL XL the value precedes its attribute id, and the operator comes after all its
    // attributes; the dash array, its id, the offset and the operator must keep this order.
    BOOL ok = XL_WriteUInt16Array(pdev, dashes, n) && XL_WriteAttrId(pdev, XL_ATTR_LINE_DASH_STYLE);
    b.UInt16(0, XL_ATTR_DASH_OFFSET);
    b.Op(XLO_SET_LINE_DASH);
    ok = ok && b.Write(pdev);
    Rdr_SetDashCache(pdev, XL_DASH_ARRAY, bytes, static_cast<WORD>(2 * n));
    return ok;
}

BOOL XL_SetPenStyle(RDR_PDEV* pdev, DWORD style, const WORD* custom, int count) {
    // A custom array takes precedence over the style number. Without one, styles 1 to 4 choose a
    // built-in pattern and every other value gives a solid line.
    if (custom) return XL_SetLineDash(pdev, custom, count);
    static const WORD kDash[] = {60, 30};
    static const WORD kDot[] = {15, 30};
    static const WORD kDashDot[] = {15, 30, 60, 30};
    static const WORD kDashDotDot[] = {60, 30, 15, 30, 15, 30};
    const WORD* pattern = nullptr;
    int n = 0;
    switch (style) {
        case 1:
            pattern = kDash;
            n = 2;
            break;
        case 2:
            pattern = kDot;
            n = 2;
            break;
        case 3:
            pattern = kDashDot;
            n = 4;
            break;
        case 4:
            pattern = kDashDotDot;
            n = 6;
            break;
        default: return XL_SetLineDash(pdev, nullptr, -1);
    }
    // The built-in lengths are meant for 600 dpi, and f is the device resolution as a percentage
    // of that. At 1200 dpi f is 200 and the dash 60, 30 becomes 120, 60; at 300 dpi it becomes 30,
    // 15.
    const DWORD f = pdev->dwResoH * 100 / 600;
    WORD scaled[6];
    for (int i = 0; i < n; ++i) scaled[i] = static_cast<WORD>(pattern[i] * f / 100);
    return XL_SetLineDash(pdev, scaled, n);
}

BOOL XL_SetCursor(RDR_PDEV* pdev, LONG x, LONG y) {
    Bytes b;
    // A coordinate below the sint16 range is reached in two moves. For x = -40000 and y = 100 the
    // cursor is set to (-32768, 0) and then moved by (-7232, 100); the coordinate that was in
    // range travels entirely in the relative move.
    if (x < -32768 || y < -32768) {
        const LONG fx = x < -32768 ? -32768 : 0, fy = y < -32768 ? -32768 : 0;
        b.SInt16XY(static_cast<SHORT>(fx), static_cast<SHORT>(fy), XL_ATTR_POINT);
        b.Op(XLO_SET_CURSOR);
        b.SInt16XY(static_cast<SHORT>(x - fx), static_cast<SHORT>(y - fy), XL_ATTR_POINT);
        b.Op(XLO_SET_CURSOR_REL);
    } else {
        b.SInt16XY(static_cast<SHORT>(x), static_cast<SHORT>(y), XL_ATTR_POINT);
        b.Op(XLO_SET_CURSOR);
    }
    return b.Write(pdev);
}

BOOL XL_SelectPattern(RDR_PDEV* pdev, SHORT id) {
    const BYTE bytes[2] = {static_cast<BYTE>(id), static_cast<BYTE>(static_cast<WORD>(id) >> 8)};
    if (Rdr_BrushCacheMatches(pdev, XL_BRUSH_PATTERN, bytes, 2)) return TRUE;
    Bytes b;
    b.SInt16(id, XL_ATTR_PATTERN_SELECT_ID);
    b.Op(XLO_SET_BRUSH_SOURCE);
    BOOL ok = b.Write(pdev);
    // A pattern is not flagged white here, whatever its content. Rdr_WillPaint recognises blank
    // patterns by looking up wBrushId in the list kept by Rdr_PatternIdSet.
    if (Rdr_SetBrushCache(pdev, XL_BRUSH_PATTERN, bytes, 2)) pdev->xl.Brush.bWhite = 0;
    return ok;
}

// ---- raster patterns ----

BOOL XL_BeginRastPattern(RDR_PDEV* pdev, SHORT id, WORD srcWidth, WORD srcHeight, WORD destWidth, WORD destHeight,
                         BYTE depthKind, BYTE colorMapping) {
    // Translates the caller's depth kind into the stream's depth value before anything is written,
    // so an unsupported kind leaves both the stream and the brush cache untouched.
    BYTE depth;
    switch (depthKind) {
        case 1: depth = 0; break;
        case 2: depth = 1; break;
        case 3:
        case 5: depth = 2; break;
        default: return FALSE;
    }
    Bytes b;
    b.UByte(colorMapping, XL_ATTR_COLOR_MAPPING);
    b.UByte(depth, XL_ATTR_COLOR_DEPTH);
    b.UInt16(srcWidth, XL_ATTR_SOURCE_WIDTH);
    b.UInt16(srcHeight, XL_ATTR_SOURCE_HEIGHT);
    b.UInt16XY(destWidth, destHeight, XL_ATTR_DESTINATION_SIZE);
    b.SInt16(id, XL_ATTR_PATTERN_DEFINE_ID);
    b.UByte(1, XL_ATTR_PATTERN_PERSISTENCE);
    b.Op(XLO_BEGIN_RAST_PATTERN);
    // Marking the brush as being defined makes a following XL_SelectPattern or solid colour miss
    // the cache, so the source is written again after the definition.
    Rdr_SetBrushCache(pdev, XL_BRUSH_DEFINING, nullptr, 0);
    pdev->xl.Brush.bWhite = 0;
    return b.Write(pdev);
}

BOOL XL_BeginCurrentPattern(RDR_PDEV* pdev, WORD srcWidth, WORD srcHeight, BYTE depthKind, BYTE colorMapping) {
    // With colour patterns each source pixel covers 4 by 4 device pixels, so an 8 by 8 source is
    // laid out at 32 by 32, the same size XL_DefineBitmapPattern uses.
    const WORD f = Rdr_OemDev(pdev)->nColorPattern ? 4 : 1;
    return XL_BeginRastPattern(pdev, static_cast<SHORT>(pdev->xl.wBrushId), srcWidth, srcHeight,
                               static_cast<WORD>(srcWidth * f), static_cast<WORD>(srcHeight * f), depthKind,
                               colorMapping);
}

BOOL XL_ReadRastPattern(RDR_PDEV* pdev, const BYTE* data, WORD startLine, WORD blockHeight, WORD length,
                        BYTE compression) {
    if (!data && length) return FALSE;
    Bytes b;
    b.UInt16(startLine, XL_ATTR_START_LINE);
    b.UInt16(blockHeight, XL_ATTR_BLOCK_HEIGHT);
    // Compression 254 is a value of the driver's own and goes out as 3; all others pass unchanged.
    b.UByte(compression == 254 ? 3 : compression, XL_ATTR_COMPRESS_MODE);
    b.Op(XLO_READ_RAST_PATTERN);
    b.DataLength(length);
    return WithData(pdev, b, data, length);
}

// Ends the definition and selects wBrushId, so the pattern must have been begun under that id, as
// XL_BeginCurrentPattern does. The cache is not touched and still says the brush is being defined,
// so a later XL_SelectPattern writes the selection again.
BOOL XL_EndPatternAndSelect(RDR_PDEV* pdev) {
    Bytes b;
    b.Op(XLO_END_RAST_PATTERN);
    b.SInt16(static_cast<SHORT>(pdev->xl.wBrushId), XL_ATTR_PATTERN_SELECT_ID);
    b.Op(XLO_SET_BRUSH_SOURCE);
    return b.Write(pdev);
}

BOOL XL_DefineBitmapPattern(RDR_PDEV* pdev, SHORT id, const BYTE* bytes, WORD count, WORD width, WORD rows) {
    if (!bytes || rows == 0 || count < rows) return FALSE;
    const DWORD rowBytes = count / rows;
    // Rows are widened to a multiple of four bytes. With 16 bytes in 8 rows, rowBytes is 2, padded
    // is 4 and 32 bytes are announced; a remainder of count / rows is not sent.
    const DWORD padded = (rowBytes + 3) & ~3u;
    const DWORD total = padded * rows;
    const WORD dest = Rdr_OemDev(pdev)->nColorPattern ? 32 : 8;
    if (!XL_BeginRastPattern(pdev, id, width, rows, dest, dest, 1, 1)) return FALSE;
    Bytes b;
    b.UInt16(0, XL_ATTR_START_LINE);
    b.UInt16(rows, XL_ATTR_BLOCK_HEIGHT);
    b.UByte(0, XL_ATTR_COMPRESS_MODE);
    b.Op(XLO_READ_RAST_PATTERN);
    b.DataLength(total);
    if (!b.Write(pdev)) return FALSE;
    static const BYTE kZero[4] = {};
    // What the loop writes must add up to the announced total, as the end operator follows
    // directly after it.
    for (WORD r = 0; r < rows; ++r) {
        if (!Rdr_WriteBytes(pdev, bytes + r * rowBytes, rowBytes)) return FALSE;
        if (padded > rowBytes && !Rdr_WriteBytes(pdev, kZero, padded - rowBytes)) return FALSE;
    }
    return XL_WriteOperator(pdev, XLO_END_RAST_PATTERN);
}

// ---- paths ----

BOOL XL_NewPath(RDR_PDEV* pdev) { return XL_WriteOperator(pdev, XLO_NEW_PATH); }

BOOL XL_CloseSubPath(RDR_PDEV* pdev) {
    Mark(pdev, XL_MARK_CLOSESUBPATH);
    return XL_WriteOperator(pdev, XLO_CLOSE_SUB_PATH);
}

BOOL XL_PaintPath(RDR_PDEV* pdev) {
    Mark(pdev, XL_MARK_PAINTPATH);
    return XL_WriteOperator(pdev, XLO_PAINT_PATH);
}

BOOL XL_LinePath(RDR_PDEV* pdev, DWORD count, const XlPoint* points) {
    Mark(pdev, XL_MARK_LINEPATH);
    if (!points || count == 0) return TRUE;
    // A single point goes out as an end-point attribute, which needs no data block; two or more
    // use the point array with 16-bit coordinates.
    if (count < 2) {
        Bytes b;
        b.SInt16XY(points[0].x, points[0].y, XL_ATTR_END_POINT);
        b.Op(XLO_LINE_PATH);
        return b.Write(pdev);
    }
    return PointArrayPath(pdev, count, points, 3, XLO_LINE_PATH);
}

BOOL XL_BezierPath(RDR_PDEV* pdev, DWORD count, const XlPoint* points) {
    Mark(pdev, XL_MARK_BEZIERPATH);
    if (!points || count == 0) return TRUE;
    return PointArrayPath(pdev, count, points, 3, XLO_BEZIER_PATH);
}

BOOL XL_LineRelPath(RDR_PDEV* pdev, DWORD count, const XlPoint* points, BYTE pointType) {
    Mark(pdev, XL_MARK_LINERELPATH);
    if (!points || count == 0) return TRUE;
    // The caller chooses the coordinate size here. With pointType 1 each offset is cut to its low
    // byte, so all offsets must fit in one.
    return PointArrayPath(pdev, count < 2 ? 1 : count, points, pointType, XLO_LINE_REL_PATH);
}

BOOL XL_BezierRelPath(RDR_PDEV* pdev, DWORD count, const XlPoint* points, BYTE pointType) {
    Mark(pdev, XL_MARK_BEZIERRELPATH);
    if (!points || count == 0) return TRUE;
    return PointArrayPath(pdev, count, points, pointType, XLO_BEZIER_REL_PATH);
}

BOOL XL_RectanglePath(RDR_PDEV* pdev, const XlBox* box) {
    Mark(pdev, XL_MARK_RECTANGLEPATH);
    if (!box) return TRUE;
    Bytes b;
    b.SInt16Box(*box, XL_ATTR_BOUNDING_BOX);
    b.Op(XLO_RECTANGLE_PATH);
    return b.Write(pdev);
}

// Sets no page mark, unlike XL_RectanglePath, because XL_ClipToPageBox uses it to build a clip,
// and a clip puts nothing on paper.
BOOL XL_RectanglePathUnsigned(RDR_PDEV* pdev, const XlBoxU* box) {
    if (!box) return TRUE;
    Bytes b;
    b.UInt16Box(*box, XL_ATTR_BOUNDING_BOX);
    b.Op(XLO_RECTANGLE_PATH);
    return b.Write(pdev);
}

BOOL XL_Rectangle(RDR_PDEV* pdev, const XlBox* box) {
    Mark(pdev, XL_MARK_RECTANGLE);
    if (!box) return TRUE;
    Bytes b;
    b.SInt16Box(*box, XL_ATTR_BOUNDING_BOX);
    b.Op(XLO_RECTANGLE);
    return b.Write(pdev);
}

// ---- clips ----

BOOL XL_SetClipIntersect(RDR_PDEV* pdev, BYTE) {
    Bytes b;
    b.UByte(0, XL_ATTR_CLIP_REGION);
    b.Op(XLO_SET_CLIP_INTERSECT);
    return b.Write(pdev);
}

BOOL XL_SetClipReplace(RDR_PDEV* pdev, BYTE) {
    Bytes b;
    b.UByte(0, XL_ATTR_CLIP_REGION);
    b.Op(XLO_SET_CLIP_REPLACE);
    BOOL ok = b.Write(pdev);
    // Replacing the clip also drops the page limit, so the flag is cleared and the page box is
    // intersected again. Without that, drawing could run past the box of an imposed or scaled
    // page. The box is written even if the first write failed, and the result reports either
    // failure.
    pdev->xl.dwPageClip = 0;
    return XL_ClipToPageBox(pdev) && ok;
}

BOOL XL_SetClipRectangle(RDR_PDEV* pdev, const XlBox* box) {
    if (!box) return TRUE;
    Bytes b;
    b.SInt16Box(*box, XL_ATTR_BOUNDING_BOX);
    b.UByte(0, XL_ATTR_CLIP_REGION);
    b.Op(XLO_SET_CLIP_RECTANGLE);
    return b.Write(pdev);
}

BOOL XL_SetClipRectangleUnsigned(RDR_PDEV* pdev, const XlBoxU* box) {
    if (!box) return TRUE;
    Bytes b;
    b.UInt16Box(*box, XL_ATTR_BOUNDING_BOX);
    b.UByte(0, XL_ATTR_CLIP_REGION);
    b.Op(XLO_SET_CLIP_RECTANGLE);
    BOOL ok = b.Write(pdev);
    // The new rectangle replaces the page limit too, so it is put back in the same way as in
    // XL_SetClipReplace.
    pdev->xl.dwPageClip = 0;
    return XL_ClipToPageBox(pdev) && ok;
}

BOOL XL_SetClipMode(RDR_PDEV* pdev, BYTE mode) {
    if (pdev->xl.byClipMode == mode) return TRUE;
    pdev->xl.byClipMode = mode;
    Bytes b;
    b.UByte(mode, XL_ATTR_CLIP_MODE);
    b.Op(XLO_SET_CLIP_MODE);
    return b.Write(pdev);
}

BOOL XL_SetClipToPage(RDR_PDEV* pdev) {
    // Any nonzero value counts as the page clip being in force, and then nothing is written.
    if (pdev->xl.dwPageClip != 0) return TRUE;
    const OEMDEV* dm = Rdr_OemDev(pdev);
    BOOL ok;
    LONG w, h;
    // Three cases: an imposed page clips to its computed box, a plain page that is not part of a
    // poster uses the printer's own page clip, and everything else clips to the scaled size.
    if (Imposed(pdev)) {
        ImposedBox(pdev, w, h);
        const XlBoxU box = BoxOf(w, h);
        ok = XL_SetClipRectangleUnsigned(pdev, &box);
    } else if (PlainPage(pdev) && !Rdr_IsPoster(dm)) {
        ok = XL_WriteOperator(pdev, XLO_SET_CLIP_TO_PAGE);
    } else {
        Rdr_ScaledClipSize(pdev, &w, &h);
        const XlBoxU box = BoxOf(w, h);
        ok = XL_SetClipRectangleUnsigned(pdev, &box);
    }
    // Must come after the branches, because XL_SetClipRectangleUnsigned clears this flag to 0.
    pdev->xl.dwPageClip = 1;
    return ok;
}

// Narrows the clip in force to the page box by way of a rectangle path and an intersection. A
// plain page needs no box and succeeds without output. XL_SetClipReplace and
// XL_SetClipRectangleUnsigned call this after each change, so it must not call them in turn.
BOOL XL_ClipToPageBox(RDR_PDEV* pdev) {
    LONG w, h;
    if (Imposed(pdev)) {
        ImposedBox(pdev, w, h);
    } else {
        if (PlainPage(pdev)) return TRUE;
        Rdr_ScaledClipSize(pdev, &w, &h);
    }
    const XlBoxU box = BoxOf(w, h);
    return XL_RectanglePathUnsigned(pdev, &box) && XL_SetClipIntersect(pdev, 0);
}

void Rdr_ImposedClipSize(RDR_PDEV* pdev, LONG* width, LONG* height) {
    const DWORD* g = pdev->adwPageGeometry[0];
    const LONG W = static_cast<LONG>(g[4]), H = static_cast<LONG>(g[5]);
    const LONG w = static_cast<LONG>(g[6]), h = static_cast<LONG>(g[7]);
    const LONG ml = static_cast<LONG>(g[8]), mt = static_cast<LONG>(g[9]);
    // The larger of the two opposite margins is applied on both sides, which centres the box. With
    // W = 5000, w = 4700 and ml = 100 the far margin is 200, so mx is 200 and cx is 4600. The
    // height is handled the same way.
    const LONG mx = ml > W - w - ml ? ml : W - w - ml;
    const LONG my = mt > H - h - mt ? mt : H - h - mt;
    LONG cx = W - 2 * mx, cy = H - 2 * my;
    const BYTE kind = Rdr_LayoutKind(Rdr_OemDev(pdev));
    // These layouts turn the page, so width and height change places.
    if (kind == 1 || kind == 3 || Rdr_IsBookletByDriver(pdev)) {
        const LONG t = cx;
        cx = cy;
        cy = t;
    }
    *width = cx;
    *height = cy;
}

void Rdr_ScaledClipSize(RDR_PDEV* pdev, LONG* width, LONG* height) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    const DWORD* g = pdev->adwPageGeometry[0];
    const LONG w = static_cast<LONG>(g[6]), h = static_cast<LONG>(g[7]);
    const LONG Qw = static_cast<LONG>(g[2]), Qh = static_cast<LONG>(g[3]);
    *width = w;
    *height = h;
    // The unscaled size set above stays as the result when a measure or the scale is not positive,
    // which also keeps zero out of the divisions below.
    if (w <= 0 || h <= 0 || Qw <= 0 || Qh <= 0 || dm->nScale <= 0) return;
    RdrPaperGeometry pg{};
    Rdr_PagePaperGeometry(&pg, dm, dm->nOrientation);
    const LONG pw = pg.printableRightPx - pg.marginLeftPx, ph = pg.printableBottomPx - pg.marginTopPx;
    // The fit is the ratio of printable paper to page, held in units of 1/1000000, and the tighter
    // direction decides. A printable width of 2400 for a page of 4800 gives 5000 * 100 = 500000.
    const LONG fitX = (pw * 10000 / w) * 100, fitY = (ph * 10000 / h) * 100;
    const LONG fit = fitX < fitY ? fitX : fitY;
    const LONG px = (pg.printableWidth * 100 + Qw / 2) / Qw, py = (pg.printableLength * 100 + Qh / 2) / Qh;
    const bool booklet = Rdr_IsBookletKind(dm->nDuplex);
    const bool needsFlag = Rdr_ModelValue(RDR_MODEL_BOOKLET_CENTERING) ? (booklet || dm->bMusenToji == 1) : booklet;
    const bool allowed = !needsFlag || Rdr_ModelFlag(0);
    // The box shrinks only when the chosen scale exceeds what the paper can take, so that part of
    // the page would fall outside. With the fit above and a scale of 70, sx is 2400 and the width
    // becomes 2400 * 10000 / 7000 = 3428, which at 70 percent fills the 2400 again.
    if (!dm->bScaleAuto && (px < py ? px : py) < dm->nScale && allowed) {
        const LONG sx = static_cast<SHORT>(static_cast<LONG>(static_cast<int64_t>(fit / 100) * w / 10000));
        const LONG sy = static_cast<SHORT>(static_cast<LONG>(static_cast<int64_t>(fit / 100) * h / 10000));
        *width = static_cast<LONG>(static_cast<int64_t>(sx) * 10000 / (dm->nScale * 100));
        *height = static_cast<LONG>(static_cast<int64_t>(sy) * 10000 / (dm->nScale * 100));
    }
}

// ---- fonts ----

BOOL XL_DownloadChar(RDR_PDEV* pdev, LPCSTR fontName, const BYTE* data, DWORD length, WORD code,
                     const XlGlyphRecord* glyph, const XlBitmapGlyph* bitmap, BOOL bBitmap) {
    // The upper bound on length keeps the 10 header bytes added below from wrapping a DWORD. The
    // glyph record is required for outlines and the bitmap record for bitmaps.
    if (!fontName || (!data && length) || (bBitmap ? !bitmap : !glyph) || length > 0xFFFFFFF0u) return FALSE;
    // A bitmap whose cells are wider than its rows is padded row by row; the numbers must agree with
    // the data given before anything is written.
    DWORD srcRow = 0, pad = 0;
    if (bBitmap && bitmap->wWidth != bitmap->wSourceWidth) {
        if (bitmap->wWidth < bitmap->wSourceWidth) return FALSE;
        // For a source width of 20 and a cell width of 40, srcRow is 3 and pad is 2. At a height
        // of 10 the length must then be 50, although just 30 bytes are read from data: length
        // states the padded size.
        srcRow = (bitmap->wSourceWidth + 7u) / 8u;
        pad = (bitmap->wWidth - bitmap->wSourceWidth) / 8u;
        if (static_cast<uint64_t>(srcRow + pad) * bitmap->wHeight != length) return FALSE;
    }
    XlEncoderState& s = pdev->xl;
    s.dwFontBytesSent += 3;
    // The font name is sent once for a run of characters. The run stays open until XL_EndChar, so
    // characters of another font need that call first; otherwise they would land in the font
    // already open.
    if (!s.bCharDownloadOpen) {
        const size_t n = std::strlen(fontName);
        if (n > 0xFFFF) return FALSE;
        if (!xl::WriteUByteArrayAttr(pdev, reinterpret_cast<const BYTE*>(fontName), static_cast<WORD>(n),
                                     XL_ATTR_FONT_NAME) ||
            !XL_WriteOperator(pdev, XLO_BEGIN_CHAR))
            return FALSE;
        s.bCharDownloadOpen = 1;
    }
    // Both glyph headers are 10 bytes: two single bytes plus either a size, four metric bytes and
    // a glyph index, or four 16-bit bitmap values.
    const DWORD size = length + 10;
    Bytes b;
    if (!bBitmap) {
        // Composite glyphs and their components are sent under code 0xFFFF instead of a character
        // code; a composite also gets glyph index 0, while a component keeps its own.
        const bool composite = glyph->bComposite || glyph->bComponent;
        b.UInt16(composite ? 0xFFFF : code, XL_ATTR_CHAR_CODE);
        b.UInt32(size, XL_ATTR_CHAR_DATA_SIZE);
        b.Op(XLO_READ_CHAR);
        b.LongDataLength(size);
        b.U8(1);
        b.U8(1);
        // This size counts itself (2), the metrics (4) and the glyph index (2) besides the glyph
        // data, hence 8. It leaves out the two bytes before it.
        b.BE16(static_cast<WORD>(length + 8));
        const WORD metrics[2] = {glyph->wMetric1, glyph->wMetric2};
        BYTE raw[4];
        // The metrics go out in the order they lie in memory, while the fields around them are
        // written high byte first. The glyph record must therefore hold them in stream order
        // already.
        std::memcpy(raw, metrics, 4);
        for (BYTE c : raw) b.U8(c);
        b.BE16(glyph->bComposite ? 0 : glyph->wGlyphIndex);
        const DWORD head = b.Size();
        if (!b.Write(pdev)) return FALSE;
        s.dwFontBytesSent += head;
        if (length && !Rdr_WriteBytes(pdev, data, length)) return FALSE;
        s.dwFontBytesSent += length;
        return TRUE;
    }
    b.UInt16(code, XL_ATTR_CHAR_CODE);
    b.UInt32(size, XL_ATTR_CHAR_DATA_SIZE);
    b.Op(XLO_READ_CHAR);
    b.DataLength(size);
    b.U8(0);
    b.U8(0);
    b.BE16(bitmap->wLeft);
    b.BE16(bitmap->wTop);
    b.BE16(bitmap->wWidth);
    b.BE16(bitmap->wHeight);
    const DWORD head = b.Size();
    if (!b.Write(pdev)) return FALSE;
    s.dwFontBytesSent += head;
    if (!pad && !srcRow) {
        if (length && !Rdr_WriteBytes(pdev, data, length)) return FALSE;
    } else {
        static const BYTE kZero[32] = {};
        // Each source row is followed by its zero bytes, in pieces of at most 32: a pad of 40 goes
        // out as 32 and 8.
        for (WORD r = 0; r < bitmap->wHeight; ++r) {
            if (srcRow && !Rdr_WriteBytes(pdev, data + static_cast<size_t>(r) * srcRow, srcRow)) return FALSE;
            for (DWORD left = pad; left;) {
                const DWORD piece = left < sizeof(kZero) ? left : sizeof(kZero);
                if (!Rdr_WriteBytes(pdev, kZero, piece)) return FALSE;
                left -= piece;
            }
        }
    }
    s.dwFontBytesSent += length;
    return TRUE;
}

BOOL XL_EndChar(RDR_PDEV* pdev) {
    // Without an open run there is nothing to end, so callers may use this freely before changing
    // fonts.
    if (!pdev->xl.bCharDownloadOpen) return TRUE;
    pdev->xl.bCharDownloadOpen = 0;
    pdev->xl.dwFontBytesSent += 1;
    return XL_WriteOperator(pdev, XLO_END_CHAR);
}

BOOL XL_ReadFontHeader(RDR_PDEV* pdev, const BYTE* data, WORD length) {
    if (!data && length) return FALSE;
    Bytes b;
    b.UInt16(length, XL_ATTR_FONT_HEADER_LENGTH);
    b.Op(XLO_READ_FONT_HEADER);
    b.LongDataLength(length);
    if (!WithData(pdev, b, data, length)) return FALSE;
    pdev->xl.dwFontBytesSent += length;
    return TRUE;
}

BOOL XL_RemoveFont(RDR_PDEV* pdev, LPCSTR fontName) {
    if (!fontName) return FALSE;
    const size_t n = std::strlen(fontName);
    if (n > 0xFFFF) return FALSE;
    return xl::WriteUByteArrayAttr(pdev, reinterpret_cast<const BYTE*>(fontName), static_cast<WORD>(n),
                                   XL_ATTR_FONT_NAME) &&
           XL_WriteOperator(pdev, XLO_REMOVE_FONT);
}

BOOL XL_SetFont(RDR_PDEV* pdev, const XlFontSelection* font) {
    if (!font) return FALSE;
    // The name may fill its array without a terminator; then the whole array is sent. Otherwise
    // the length stops at the first zero byte.
    const void* end = std::memchr(font->szName, 0, sizeof(font->szName));
    const WORD n = static_cast<WORD>(end ? static_cast<const CHAR*>(end) - font->szName : sizeof(font->szName));
    if (!xl::WriteUByteArrayAttr(pdev, reinterpret_cast<const BYTE*>(font->szName), n, XL_ATTR_FONT_NAME)) return FALSE;
    Bytes b;
    b.UInt16(font->wCharSize, XL_ATTR_CHAR_SIZE);
    b.UInt16(font->wSymbolSet, XL_ATTR_SYMBOL_SET);
    b.Op(XLO_SET_FONT);
    return b.Write(pdev);
}

BOOL XL_SetCharAngle(RDR_PDEV* pdev, SHORT angle) {
    if (pdev->xl.nCharAngle == angle) return TRUE;
    pdev->xl.nCharAngle = angle;
    Bytes b;
    b.SInt16(angle, XL_ATTR_CHAR_ANGLE);
    b.Op(XLO_SET_CHAR_ANGLE);
    return b.Write(pdev);
}

BOOL XL_SetCharScale(RDR_PDEV* pdev, FLOAT x, FLOAT y) {
    XlEncoderState& s = pdev->xl;
    // The comparison is exact, so even the smallest change of scale is written.
    if (s.fCharScaleX == x && s.fCharScaleY == y) return TRUE;
    s.fCharScaleX = x;
    s.fCharScaleY = y;
    s.nCharAngle = -1;  // the next angle is written again
    Bytes b;
    b.Real32XY(xl::FloatBits(x), xl::FloatBits(y), XL_ATTR_CHAR_SCALE);
    b.Op(XLO_SET_CHAR_SCALE);
    return b.Write(pdev);
}

BOOL XL_SetCharShear(RDR_PDEV* pdev, FLOAT x, FLOAT y) {
    XlEncoderState& s = pdev->xl;
    if (s.fCharShearX == x && s.fCharShearY == y) return TRUE;
    s.fCharShearX = x;
    s.fCharShearY = y;
    Bytes b;
    b.Real32XY(xl::FloatBits(x), xl::FloatBits(y), XL_ATTR_CHAR_SHEAR);
    b.Op(XLO_SET_CHAR_SHEAR);
    return b.Write(pdev);
}

BOOL XL_SetCharBoldValue(RDR_PDEV* pdev, FLOAT value) {
    if (pdev->xl.fCharBold == value) return TRUE;
    pdev->xl.fCharBold = value;
    Bytes b;
    b.Real32(xl::FloatBits(value), XL_ATTR_CHAR_BOLD_VALUE);
    b.Op(XLO_SET_CHAR_BOLD_VALUE);
    return b.Write(pdev);
}

BOOL Rdr_HasVisibleChars(BOOL bWide, BOOL bForce, BOOL bFullWidth, const void* text, DWORD count) {
    if (bForce) return TRUE;
    if (!text) return FALSE;
    for (DWORD i = 0; i < count; ++i) {
        if (bWide) {
            WORD c;
            std::memcpy(&c, static_cast<const BYTE*>(text) + 2 * i, 2);
            // Wide units are copied out because the text need not be aligned. 0x8140, the
            // double-byte space of Shift-JIS, and 0x0D0A, a CR LF pair read as one unit, are blank
            // only with bFullWidth; in other text they are visible codes.
            if (c == 13 || c == 32 || (bFullWidth && (c == 0x8140 || c == 0x0D0A))) continue;
            return TRUE;
        }
        const BYTE c = static_cast<const BYTE*>(text)[i];
        if ((c >= 9 && c <= 13) || c == 32) continue;
        return TRUE;
    }
    return FALSE;
}

BOOL XL_Text(RDR_PDEV* pdev, BOOL bWide, BOOL bForce, BOOL bFullWidth, const void* text, const SHORT* xSpacing,
             const SHORT* ySpacing, DWORD count) {
    if ((!text && count) || count > 0xFFFF) return FALSE;
    XlEncoderState& s = pdev->xl;
    // Text is painted with the brush alone, so the pen is not asked as it is in Rdr_WillPaint.
    // Once the bit is set, the characters of later calls are no longer scanned.
    if (Rdr_OemDev(pdev)->bStopBlankPaper && !(s.fPageMarks & XL_MARK_TEXT) && !s.bDriverDrawing &&
        Rdr_HasVisibleChars(bWide, bForce, bFullWidth, text, count) && !s.Brush.bWhite)
        s.fPageMarks |= XL_MARK_TEXT;
    const WORD n = static_cast<WORD>(count);
    BOOL ok;
    if (bWide) {
        // The codes are copied to get an aligned WORD array; the size of at least 1 covers an
        // empty text.
        WORD* codes = new (std::nothrow) WORD[n ? n : 1];
        if (!codes) return FALSE;
        std::memcpy(codes, text, 2u * n);
        ok = XL_WriteUInt16Array(pdev, codes, n);
        delete[] codes;
    } else {
        ok = XL_WriteUByteArray(pdev, static_cast<const BYTE*>(text), n);
    }
    ok = ok && XL_WriteAttrId(pdev, XL_ATTR_TEXT_DATA);
    // A spacing array is sent only if some entry is nonzero; a null array ends the loop at once
    // and counts as all zero. A single character is sent without spacing in any case.
    auto anyNonZero = [n](const SHORT* a) {
        for (WORD i = 0; a && i < n; ++i)
            if (a[i]) return true;
        return false;
    };
    if (count > 1 && anyNonZero(xSpacing))
        ok = ok && XL_WriteSInt16Array(pdev, xSpacing, n) && XL_WriteAttrId(pdev, XL_ATTR_X_SPACING_DATA);
    if (count > 1 && anyNonZero(ySpacing))
        ok = ok && XL_WriteSInt16Array(pdev, ySpacing, n) && XL_WriteAttrId(pdev, XL_ATTR_Y_SPACING_DATA);
    return ok && XL_WriteOperator(pdev, XLO_TEXT);
}

// ---- marks and pattern ids ----

BOOL Rdr_WillPaint(RDR_PDEV* pdev) {
    // Judges by the cached sources whether a paint would leave something visible; the driver's own
    // drawing does not count. A white brush with a black pen paints, a white brush with a null pen
    // does not. An unknown source is taken as blank unless the other one is known to show.
    const XlEncoderState& s = pdev->xl;
    if (s.bDriverDrawing) return FALSE;
    const bool brushUnknown = s.Brush.byKind == XL_CACHE_UNKNOWN, penUnknown = s.Pen.byKind == XL_CACHE_UNKNOWN;
    const bool brushNothing = s.Brush.byKind == XL_BRUSH_NULL || s.Brush.bWhite;
    const bool penNothing = s.Pen.byKind == XL_PEN_NULL || s.Pen.bWhite;
    if (brushUnknown && (penUnknown || penNothing)) return FALSE;
    if (penUnknown && brushNothing) return FALSE;
    if (brushNothing && penNothing) return FALSE;
    // With a pen that shows nothing, a pattern brush paints unless its id is listed as blank.
    if ((s.Brush.byKind == XL_BRUSH_PATTERN || s.Brush.byKind == XL_BRUSH_DEFINING) && penNothing) {
        for (WORD i = 0; i < s.nBlankPatterns; ++i)
            if (s.pBlankPatterns[i] == s.wBrushId) return FALSE;
    }
    return TRUE;
}

BOOL Rdr_PatternIdSet(RDR_PDEV* pdev, WORD id, BOOL bAdd) {
    XlEncoderState& s = pdev->xl;
    if (id == 0) return FALSE;
    // at equal to the count means the id was not found. The list holds no duplicates and no 0,
    // since adding a listed id changes nothing and id 0 is refused.
    WORD at = s.nBlankPatterns;
    for (WORD i = 0; i < s.nBlankPatterns; ++i)
        if (s.pBlankPatterns[i] == id) at = i;
    if (bAdd) {
        if (at < s.nBlankPatterns) return TRUE;
        if (s.nBlankPatterns == 0xFFFF) return FALSE;
        // The array is always exactly as long as its count. The new one is filled before the old
        // one is freed, so a failed allocation leaves the list as it was.
        WORD* grown = new (std::nothrow) WORD[s.nBlankPatterns + 1];
        if (!grown) return FALSE;
        if (s.nBlankPatterns) std::memcpy(grown, s.pBlankPatterns, s.nBlankPatterns * sizeof(WORD));
        grown[s.nBlankPatterns] = id;
        delete[] s.pBlankPatterns;
        s.pBlankPatterns = grown;
        ++s.nBlankPatterns;
        return TRUE;
    }
    // Removing an id that is not listed succeeds. Removing the last one leaves a null pointer with
    // a count of 0.
    if (at == s.nBlankPatterns) return TRUE;
    WORD* shrunk = nullptr;
    if (s.nBlankPatterns > 1) {
        shrunk = new (std::nothrow) WORD[s.nBlankPatterns - 1];
        if (!shrunk) return FALSE;
        WORD k = 0;
        for (WORD i = 0; i < s.nBlankPatterns; ++i)
            if (i != at && s.pBlankPatterns[i]) shrunk[k++] = s.pBlankPatterns[i];
    }
    delete[] s.pBlankPatterns;
    s.pBlankPatterns = shrunk;
    --s.nBlankPatterns;
    return TRUE;
}

// ---- resets ----

void Rdr_ResetGraphicsState(RDR_PDEV* pdev) {
    // Changes the driver's memory of the printer state and writes nothing. The values -1 and 255
    // stand for unknown, so the next ordinary setting differs from them and is sent again.
    XlEncoderState& s = pdev->xl;
    s.nLastRop3 = -1;
    s.nPenWidth = -1;
    s.bPaintTxPending = 255;
    s.bSourceTxPending = 255;
    s.byFillMode = 255;
    s.byClipMode = 255;
    std::memset(s.abLastValue, 255, sizeof(s.abLastValue));
    // Nonzero, so XL_SetClipToPage writes nothing until a clip replacement sets the flag to 0.
    s.dwPageClip = 0xFFFF;
    s.wBrushId = 1;
    Rdr_ForgetValueCache(&s.Brush);
    Rdr_ForgetValueCache(&s.Pen);
    Rdr_ForgetValueCache(&s.ColorSpace);
    Rdr_ForgetValueCache(&s.Dash);
    s.bPaletteInk = 0;
    delete[] s.pBlankPatterns;
    s.pBlankPatterns = nullptr;
    s.nBlankPatterns = 0;
    // The clip in force is no longer the one selected last.
    Rdr_ForgetClip(pdev);
    Rdr_FreeClipCache(pdev);
}

void Rdr_PageEndReset(RDR_PDEV* pdev) {
    Rdr_ResetGraphicsState(pdev);
    XlEncoderState& s = pdev->xl;
    // With a page layout, -1 makes the next ordinary character settings go out again. Without one,
    // 0 is recorded as the state in force, so a setting of 0 is not repeated.
    const FLOAT f = Rdr_LayoutKind(Rdr_OemDev(pdev)) != 0 ? -1.0f : 0.0f;
    s.fCharShearX = s.fCharShearY = s.fCharScaleX = s.fCharScaleY = s.fCharBold = f;
    s.nCharAngle = f < 0 ? -1 : 0;
    // Has to follow the general reset, which sets both modes to 255. Without imposition mode 0
    // counts as in force, and setting it writes nothing.
    if (!Rdr_NeedsImposition(pdev)) {
        s.byFillMode = 0;
        s.byClipMode = 0;
    }
}

void Rdr_FreeEncoderState(RDR_PDEV* pdev) {
    XlEncoderState& s = pdev->xl;
    Rdr_ForgetValueCache(&s.Brush);
    Rdr_ForgetValueCache(&s.Pen);
    Rdr_ForgetValueCache(&s.ColorSpace);
    Rdr_ForgetValueCache(&s.Dash);
    delete[] s.pBlankPatterns;
    // Clearing pointer and count lets the state be freed twice or used again without touching the
    // old list.
    s.pBlankPatterns = nullptr;
    s.nBlankPatterns = 0;
}

// ---- brush source and line ends ----

BOOL XL_SetBrushSource(RDR_PDEV* pdev, const BYTE* color, WORD length) {
    XlEncoderState& s = pdev->xl;
    Bytes b;
    // The length picks the source: 0 for no brush, 1 for gray, 3 for RGB, and others are refused.
    // Unlike XL_SetPenSource, this does not ask whether the output is gray, so the caller must
    // pass the matching form.
    if (length == 0) {
        if (s.Brush.byKind == XL_BRUSH_NULL) return TRUE;
        b.UByte(0, XL_ATTR_NULL_BRUSH);
        b.Op(XLO_SET_BRUSH_SOURCE);
        Rdr_SetBrushCache(pdev, XL_BRUSH_NULL, nullptr, 0);
        s.Brush.bWhite = 0;
        return b.Write(pdev);
    }
    if (!color || (length != 1 && length != 3)) return FALSE;
    const BYTE kind = length == 1 ? XL_BRUSH_GRAY : XL_BRUSH_RGB;
    if (Rdr_BrushCacheMatches(pdev, kind, color, length)) return TRUE;
    BOOL ok;
    if (length == 1) {
        b.UByte(color[0], XL_ATTR_GRAY_LEVEL);
        b.Op(XLO_SET_BRUSH_SOURCE);
        ok = b.Write(pdev);
    } else {
        ok = xl::WriteUByteArrayAttr(pdev, color, 3, XL_ATTR_RGB_COLOR) && XL_WriteOperator(pdev, XLO_SET_BRUSH_SOURCE);
    }
    // As with the pen, the white flag follows the cache; Rdr_WillPaint and XL_Text read it to
    // ignore paint that would not show.
    if (Rdr_SetBrushCache(pdev, kind, color, length))
        s.Brush.bWhite = length == 1 ? color[0] == 255 : (color[0] == 255 && color[1] == 255 && color[2] == 255);
    return ok;
}

// Line cap and line join are not cached, so every call writes its operator and the resets have
// nothing to forget for them.
BOOL XL_SetLineCap(RDR_PDEV* pdev, BYTE cap) {
    Bytes b;
    b.UByte(cap, XL_ATTR_LINE_CAP_STYLE);
    b.Op(XLO_SET_LINE_CAP);
    return b.Write(pdev);
}

BOOL XL_SetLineJoin(RDR_PDEV* pdev, BYTE join) {
    Bytes b;
    b.UByte(join, XL_ATTR_LINE_JOIN_STYLE);
    b.Op(XLO_SET_LINE_JOIN);
    return b.Write(pdev);
}
