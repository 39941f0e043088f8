// The PCL XL stream encoder: value writers, the page, image, colour and raster-operation operators, and
// the drawing, clip, font and text operators. Every writer takes the device record first, writes through
// Rdr_WriteBytes and returns its result (1, or 0 once the output has failed); cached writers write nothing
// when asked for the value in force.
#pragma once
#include "pclxl_tags.h"
#include "rdr_pdev.h"

struct XlPoint {
    SHORT x;
    SHORT y;
};
struct XlBox {
    SHORT left;
    SHORT top;
    SHORT right;
    SHORT bottom;
};
struct XlBoxU {
    WORD left;
    WORD top;
    WORD right;
    WORD bottom;
};

// A device-font selection as SetFont takes it.
struct XlFontSelection {
    CHAR szName[64];  // ended by a zero byte
    WORD wCharSize;
    WORD wSymbolSet;
};
static_assert(sizeof(XlFontSelection) == 68);

// A TrueType glyph of a character download: the metric words are written as given (the caller stores
// them big-endian).
struct XlGlyphRecord {
    WORD wMetric1;     // left side bearing
    WORD wMetric2;     // advance width
    DWORD bComposite;  // default-character flag
    DWORD bComponent;
    WORD wGlyphIndex;
};
// A bitmap glyph: cell and the width of the bitmap rows in bits.
struct XlBitmapGlyph {
    WORD wLeft;
    WORD wTop;
    WORD wWidth;
    WORD wHeight;
    WORD wSourceWidth;
};

// A media enumerator name of the command file and its value.
struct XlMediaName {
    CHAR szName[32];
    BYTE byValue;
};
static_assert(sizeof(XlMediaName) == 33);
extern const XlMediaName g_XlMediaSizeName[40];   // 39 names and an empty end
extern const XlMediaName g_XlMediaSourceName[9];  // 8 names and an empty end

// ---- value writers ----
BOOL XL_WriteAttrId(RDR_PDEV* pdev, BYTE id);
BOOL XL_WriteUByte(RDR_PDEV* pdev, BYTE v);
BOOL XL_WriteUInt16(RDR_PDEV* pdev, WORD v);
BOOL XL_WriteSInt16(RDR_PDEV* pdev, SHORT v);
BOOL XL_WriteUInt32(RDR_PDEV* pdev, DWORD v);
BOOL XL_WriteUInt16XY(RDR_PDEV* pdev, WORD x, WORD y);
BOOL XL_WriteSInt16XY(RDR_PDEV* pdev, SHORT x, SHORT y);
BOOL XL_WriteReal32(RDR_PDEV* pdev, FLOAT v);
BOOL XL_WriteReal32XY(RDR_PDEV* pdev, FLOAT x, FLOAT y);
BOOL XL_WriteReal32XYBits(RDR_PDEV* pdev, DWORD x, DWORD y);  // IEEE-754 bit patterns
BOOL XL_WriteUInt16Box(RDR_PDEV* pdev, const XlBoxU* box);
BOOL XL_WriteSInt16Box(RDR_PDEV* pdev, const XlBox* box);
BOOL XL_WriteUByteArray(RDR_PDEV* pdev, const BYTE* bytes, WORD n);
BOOL XL_WriteUInt16Array(RDR_PDEV* pdev, const WORD* values, WORD n);
BOOL XL_WriteSInt16Array(RDR_PDEV* pdev, const SHORT* values, WORD n);
BOOL XL_WriteOperator(RDR_PDEV* pdev, int op);  // an XlOp
// The length of embedded data: 0xFB and one byte below 256, else 0xFA and 32 bits.
BOOL XL_WriteDataLength(RDR_PDEV* pdev, DWORD n);
// A ubyte attribute: the value and the attribute id.
BOOL XL_WriteUByteAttr(RDR_PDEV* pdev, BYTE v, BYTE attr);
BOOL XL_WriteUInt16Attr(RDR_PDEV* pdev, WORD v, BYTE attr);

// ---- session, page, transforms, streams ----
BOOL XL_BeginSession(RDR_PDEV* pdev);
BOOL XL_StartPage(RDR_PDEV* pdev);
BOOL XL_BeginPage(RDR_PDEV* pdev, const XlPageParams* page);
BOOL XL_EndPage(RDR_PDEV* pdev, WORD copies);
BOOL XL_SetPageOrigin(RDR_PDEV* pdev);
BOOL XL_SetPageRotation(RDR_PDEV* pdev, SHORT angle);
BOOL XL_SetPageScale(RDR_PDEV* pdev, LONG x, LONG y);
BOOL XL_SetPageDefaultCTM(RDR_PDEV* pdev);
BOOL XL_PopGS(RDR_PDEV* pdev);
BOOL XL_ExecStream(RDR_PDEV* pdev, LPCSTR name);
BOOL XL_RemoveStream(RDR_PDEV* pdev, LPCSTR name);
BOOL XL_VendorUnique(RDR_PDEV* pdev, LPCSTR text);
BOOL XL_IsVendorUniqueText(LPCSTR text);
// The PCL XL orientation code of the page (0 to 3), keeping the first page's for an imposed job.
BYTE Rdr_FixSheetOrientation(RDR_PDEV* pdev, const XlPageParams* page);

// ---- images, colour, transfer modes, raster operations ----
BOOL XL_BeginImage(RDR_PDEV* pdev, WORD srcWidth, WORD srcHeight, BYTE depthKind, BYTE colorMapping, const RECT* dest);
BOOL XL_ReadImage(RDR_PDEV* pdev, const BYTE* data, WORD startLine, WORD blockHeight, DWORD length, BYTE compression);
BOOL XL_EndImage(RDR_PDEV* pdev);
BOOL XL_SetColorSpace(RDR_PDEV* pdev, BYTE colorSpace, const BYTE* palette, WORD paletteLength);
BOOL XL_SetPaintTxMode(RDR_PDEV* pdev, BYTE mode);
BOOL XL_SetSourceTxMode(RDR_PDEV* pdev, BYTE mode);
BOOL XL_SetROP(RDR_PDEV* pdev, BYTE rop3);        // always written
BOOL XL_SetRasterOps(RDR_PDEV* pdev, BYTE rop3);  // pending transfer modes back to opaque, ROP3 when changed

// ---- pen, brush, line ----
BOOL XL_SetPenSource(RDR_PDEV* pdev, const BYTE* color, BOOL bNull);
BOOL XL_SetPenWidth(RDR_PDEV* pdev, WORD width);
// The brush source: length 0 the null brush, 1 a grey level, 3 an RGB colour; cached like the pen.
BOOL XL_SetBrushSource(RDR_PDEV* pdev, const BYTE* color, WORD length);
BOOL XL_SetLineCap(RDR_PDEV* pdev, BYTE cap);
BOOL XL_SetLineJoin(RDR_PDEV* pdev, BYTE join);
BOOL XL_SetFillMode(RDR_PDEV* pdev, BYTE mode);
BOOL XL_SetLineDash(RDR_PDEV* pdev, const WORD* dashes, int count);  // count -1: solid
BOOL XL_SetPenStyle(RDR_PDEV* pdev, DWORD style, const WORD* custom, int count);
BOOL XL_SetCursor(RDR_PDEV* pdev, LONG x, LONG y);
BOOL XL_SelectPattern(RDR_PDEV* pdev, SHORT id);

// ---- raster patterns ----
BOOL XL_BeginRastPattern(RDR_PDEV* pdev, SHORT id, WORD srcWidth, WORD srcHeight, WORD destWidth, WORD destHeight,
                         BYTE depthKind, BYTE colorMapping);
BOOL XL_BeginCurrentPattern(RDR_PDEV* pdev, WORD srcWidth, WORD srcHeight, BYTE depthKind, BYTE colorMapping);
BOOL XL_ReadRastPattern(RDR_PDEV* pdev, const BYTE* data, WORD startLine, WORD blockHeight, WORD length,
                        BYTE compression);  // 254: delta row
BOOL XL_EndPatternAndSelect(RDR_PDEV* pdev);
BOOL XL_DefineBitmapPattern(RDR_PDEV* pdev, SHORT id, const BYTE* bytes, WORD count, WORD width, WORD rows);

// ---- paths ----
BOOL XL_NewPath(RDR_PDEV* pdev);
BOOL XL_CloseSubPath(RDR_PDEV* pdev);
BOOL XL_PaintPath(RDR_PDEV* pdev);
BOOL XL_LinePath(RDR_PDEV* pdev, DWORD count, const XlPoint* points);
BOOL XL_BezierPath(RDR_PDEV* pdev, DWORD count, const XlPoint* points);
BOOL XL_LineRelPath(RDR_PDEV* pdev, DWORD count, const XlPoint* points, BYTE pointType);
BOOL XL_BezierRelPath(RDR_PDEV* pdev, DWORD count, const XlPoint* points, BYTE pointType);
BOOL XL_RectanglePath(RDR_PDEV* pdev, const XlBox* box);
BOOL XL_RectanglePathUnsigned(RDR_PDEV* pdev, const XlBoxU* box);
BOOL XL_Rectangle(RDR_PDEV* pdev, const XlBox* box);

// ---- clips ----
BOOL XL_SetClipIntersect(RDR_PDEV* pdev, BYTE region);
BOOL XL_SetClipReplace(RDR_PDEV* pdev, BYTE region);
BOOL XL_SetClipRectangle(RDR_PDEV* pdev, const XlBox* box);
BOOL XL_SetClipRectangleUnsigned(RDR_PDEV* pdev, const XlBoxU* box);
BOOL XL_SetClipMode(RDR_PDEV* pdev, BYTE mode);
BOOL XL_SetClipToPage(RDR_PDEV* pdev);
BOOL XL_ClipToPageBox(RDR_PDEV* pdev);

// ---- fonts and text ----
BOOL XL_DownloadChar(RDR_PDEV* pdev, LPCSTR fontName, const BYTE* data, DWORD length, WORD code,
                     const XlGlyphRecord* glyph, const XlBitmapGlyph* bitmap, BOOL bBitmap);
BOOL XL_EndChar(RDR_PDEV* pdev);
BOOL XL_ReadFontHeader(RDR_PDEV* pdev, const BYTE* data, WORD length);
BOOL XL_RemoveFont(RDR_PDEV* pdev, LPCSTR fontName);
BOOL XL_SetFont(RDR_PDEV* pdev, const XlFontSelection* font);
BOOL XL_SetCharAngle(RDR_PDEV* pdev, SHORT angle);
BOOL XL_SetCharScale(RDR_PDEV* pdev, FLOAT x, FLOAT y);
BOOL XL_SetCharShear(RDR_PDEV* pdev, FLOAT x, FLOAT y);
BOOL XL_SetCharBoldValue(RDR_PDEV* pdev, FLOAT value);
// text: count 16-bit codes (bWide) or bytes; spacing arrays of count values or none.
BOOL XL_Text(RDR_PDEV* pdev, BOOL bWide, BOOL bForce, BOOL bFullWidth, const void* text, const SHORT* xSpacing,
             const SHORT* ySpacing, DWORD count);

// ---- helpers ----
DWORD Rdr_ParseDecimal(LPCSTR text);
const PjlPageEntry* Rdr_FindCommandGroup(RDR_PDEV* pdev, LPCSTR name);
int Rdr_FindCommandEntry(const PjlPageEntry* entries, LPCSTR name);
DWORD Rdr_MicroToReal32(LONG value);
DWORD Rdr_Rop2ToRop3(int mix);
LONG Rdr_IntHypot(LONG x, LONG y);
DWORD Rdr_Swap32(DWORD v);
BOOL Rdr_PaletteHasInk(BYTE colorSpace, const BYTE* palette, WORD length);

// Blank-page marks and the pattern ids without ink.
BOOL Rdr_WillPaint(RDR_PDEV* pdev);
BOOL Rdr_PatternIdSet(RDR_PDEV* pdev, WORD id, BOOL bAdd);
BOOL Rdr_HasVisibleChars(BOOL bWide, BOOL bForce, BOOL bFullWidth, const void* text, DWORD count);
void Rdr_ImposedClipSize(RDR_PDEV* pdev, LONG* width, LONG* height);
void Rdr_ScaledClipSize(RDR_PDEV* pdev, LONG* width, LONG* height);

// Cache records: a set copies the bytes (and changes nothing when the copy cannot be made); a match
// compares kind, length and bytes (kind 1 on the kind alone, kind 0 never).
BOOL Rdr_SetValueCache(XlValueCache* cache, BYTE kind, const BYTE* bytes, WORD length);
BOOL Rdr_ValueCacheMatches(const XlValueCache* cache, BYTE kind, const BYTE* bytes, WORD length);
void Rdr_ForgetValueCache(XlValueCache* cache);
inline BOOL Rdr_SetBrushCache(RDR_PDEV* p, BYTE k, const BYTE* b, WORD n) {
    return Rdr_SetValueCache(&p->xl.Brush, k, b, n);
}
inline BOOL Rdr_BrushCacheMatches(RDR_PDEV* p, BYTE k, const BYTE* b, WORD n) {
    return Rdr_ValueCacheMatches(&p->xl.Brush, k, b, n);
}
inline BOOL Rdr_SetPenCache(RDR_PDEV* p, BYTE k, const BYTE* b, WORD n) {
    return Rdr_SetValueCache(&p->xl.Pen, k, b, n);
}
inline BOOL Rdr_PenCacheMatches(RDR_PDEV* p, BYTE k, const BYTE* b, WORD n) {
    return Rdr_ValueCacheMatches(&p->xl.Pen, k, b, n);
}
inline BOOL Rdr_SetDashCache(RDR_PDEV* p, BYTE k, const BYTE* b, WORD n) {
    return Rdr_SetValueCache(&p->xl.Dash, k, b, n);
}
inline BOOL Rdr_DashCacheMatches(RDR_PDEV* p, BYTE k, const BYTE* b, WORD n) {
    return Rdr_ValueCacheMatches(&p->xl.Dash, k, b, n);
}

// Graphics-state reset (inside XL_PopGS and the page-end reset): every encoder cache forgotten.
void Rdr_ResetGraphicsState(RDR_PDEV* pdev);
// The encoder's share of the page-end reset: the graphics state, the character-attribute caches and,
// without imposition, the fill- and clip-mode caches.
void Rdr_PageEndReset(RDR_PDEV* pdev);
// Frees what the encoder state owns (device-record disable).
void Rdr_FreeEncoderState(RDR_PDEV* pdev);
