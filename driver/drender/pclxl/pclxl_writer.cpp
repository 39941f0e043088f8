// PCL XL byte encoding: the type and operator tables, the value writers, VendorUnique commands, streams,
// images, colour space, transfer modes and raster operations, and the encoder's numeric helpers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pclxl_internal.h"
#include "zeltor_assert.h"

// Turns values, operators, images and colour settings into PCL XL bytes on the device's output.
// Small pieces are built in a Bytes object, while array elements and image data go straight to
// Rdr_WriteBytes after their header. The plain value writers send no attribute id, so their caller
// sends value, id and operator in that order. Colour space, transfer modes and raster operation
// are remembered in pdev->xl, which lets later calls skip a repeat or take back a mode still in
// force. The parsing, lookup and number helpers further down also serve the page operators.
const BYTE g_XlTypeTag[XLT_COUNT] = {
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xE0, 0xE1, 0xE2,
    0xE3, 0xE4, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xFA, 0xFB, 0xF8, 0xF9, 0xC5, 0xD5,
};

// Indexed by the XLO_ constants, so the entries must stay in the order of that enumeration. 0xFF
// marks a constant without an operator byte; XL_WriteOperator refuses it.
const BYTE g_XlOperator[XLO_COUNT] = {
    XL_OP_BEGIN_SESSION,
    XL_OP_BEGIN_PAGE,
    XL_OP_END_PAGE,
    XL_OP_VENDOR_UNIQUE,
    XL_OP_EXEC_STREAM,
    XL_OP_REMOVE_STREAM,
    XL_OP_POP_GS,
    XL_OP_SET_ROP,
    XL_OP_SET_PAINT_TX_MODE,
    XL_OP_SET_SOURCE_TX_MODE,
    XL_OP_SET_PAGE_ORIGIN,
    XL_OP_SET_PAGE_ROTATION,
    XL_OP_SET_PAGE_SCALE,
    XL_OP_SET_COLOR_SPACE,
    XL_OP_BEGIN_IMAGE,
    XL_OP_READ_IMAGE,
    XL_OP_END_IMAGE,
    XL_OP_READ_FONT_HEADER,
    XL_OP_BEGIN_CHAR,
    XL_OP_READ_CHAR,
    XL_OP_END_CHAR,
    XL_OP_REMOVE_FONT,
    XL_OP_SET_CLIP_REPLACE,
    XL_OP_SET_BRUSH_SOURCE,
    XL_OP_SET_CHAR_ANGLE,
    XL_OP_SET_CHAR_SCALE,
    XL_OP_SET_CHAR_SHEAR,
    XL_OP_SET_CLIP_INTERSECT,
    XL_OP_SET_CLIP_RECTANGLE,
    XL_OP_SET_CLIP_TO_PAGE,
    XL_OP_SET_CURSOR,
    XL_OP_SET_CURSOR_REL,
    XL_OP_SET_FILL_MODE,
    XL_OP_SET_FONT,
    XL_OP_SET_LINE_DASH,
    XL_OP_SET_PEN_SOURCE,
    XL_OP_SET_PEN_WIDTH,
    XL_OP_SET_CHAR_BOLD_VALUE,
    XL_OP_SET_CLIP_MODE,
    XL_OP_CLOSE_SUB_PATH,
    XL_OP_NEW_PATH,
    XL_OP_PAINT_PATH,
    XL_OP_BEZIER_PATH,
    XL_OP_BEZIER_REL_PATH,
    XL_OP_LINE_PATH,
    XL_OP_LINE_REL_PATH,
    XL_OP_RECTANGLE,
    XL_OP_RECTANGLE_PATH,
    XL_OP_TEXT,
    XL_OP_BEGIN_RAST_PATTERN,
    XL_OP_READ_RAST_PATTERN,
    XL_OP_END_RAST_PATTERN,
    XL_OP_SET_PAGE_DEFAULT_CTM,
    0xFF,
    0xFF,
    XL_OP_SET_LINE_CAP,
    XL_OP_SET_LINE_JOIN,
};

// The empty name ends the table. The search must stop on the name and not on the value, because 0
// is also the code of eLetterPaper.
const XlMediaName g_XlMediaSizeName[40] = {
    {"eLetterPaper", 0},      {"eLegalPaper", 1},
    {"eA4Paper", 2},          {"eExecPaper", 3},
    {"eLedgerPaper", 4},      {"eA3Paper", 5},
    {"eCOM10Envelope", 6},    {"eMonarchEnvelope", 7},
    {"eC5Envelope", 8},       {"eDLEnvelope", 9},
    {"eJB4Paper", 10},        {"eJB5Paper", 11},
    {"eB5Envelope", 12},      {"eJPostcard", 14},
    {"eJDoublePostcard", 15}, {"eA5Paper", 16},
    {"eA6Paper", 17},         {"eJB6Paper", 18},
    {"JIS16K", 20},           {"JISExec", 21},
    {"e4x6inchPaper", 42},    {"e11x14inchPaper", 70},
    {"eDK8Paper", 140},       {"eYoukei4Paper", 151},
    {"eA3WidePaper", 185},    {"eSPFolio", 195},
    {"eEnvelopeChou3", 196},  {"eEnvelopeChou4", 197},
    {"eKAI_32", 198},         {"eKAI_16", 199},
    {"eKAI_8", 200},          {"eC6Envelope", 202},
    {"eISOB5Paper", 226},     {"eStatementPaper", 232},
    {"eFolioPaper", 233},     {"eFoolscapPaper", 234},
    {"eQuartoPaper", 235},    {"eUSGovtLetterPaper", 239},
    {"e12x18inchPaper", 246}, {"", 0},
};

// XL_BeginPage falls back to 1, the value of eAutoSelect, for a name that is not listed here.
const XlMediaName g_XlMediaSourceName[9] = {
    {"eAutoSelect", 1},    {"eManualFeed", 2},    {"eMultiPurposeTray", 3},
    {"eUpperCassette", 4}, {"eLowerCassette", 5}, {"eEnvelopeTray", 6},
    {"eThirdCassette", 7}, {"eTray5", 255},       {"", 0},
};

namespace xl {

// Sends three pieces, because the elements may be far longer than the builder's buffer. With n
// equal to 0 the header and the attribute id still go out, as an empty array.
BOOL WriteUByteArrayAttr(RDR_PDEV* pdev, const BYTE* bytes, WORD n, BYTE attr) {
    Bytes b;
    b.ArrayHead(XL_TAG_UBYTE_ARRAY, n);
    if (!b.Write(pdev)) return FALSE;
    if (n && !Rdr_WriteBytes(pdev, bytes, n)) return FALSE;
    b.Attr(attr);
    return b.Write(pdev);
}

}  // namespace xl

using xl::Bytes;

// ---- value writers ----

BOOL XL_WriteAttrId(RDR_PDEV* pdev, BYTE id) {
    // The id names the value sent just before it, so call this after one of the value writers.
    Bytes b;
    b.Attr(id);
    return b.Write(pdev);
}

BOOL XL_WriteUByte(RDR_PDEV* pdev, BYTE v) {
    Bytes b;
    b.U8(XL_TAG_UBYTE);
    b.U8(v);
    return b.Write(pdev);
}

BOOL XL_WriteUInt16(RDR_PDEV* pdev, WORD v) {
    Bytes b;
    b.U8(XL_TAG_UINT16);
    b.U16(v);
    return b.Write(pdev);
}

BOOL XL_WriteSInt16(RDR_PDEV* pdev, SHORT v) {
    Bytes b;
    b.U8(XL_TAG_SINT16);
    b.U16(static_cast<WORD>(v));
    return b.Write(pdev);
}

BOOL XL_WriteUInt32(RDR_PDEV* pdev, DWORD v) {
    Bytes b;
    b.U8(XL_TAG_UINT32);
    b.U32(v);
    return b.Write(pdev);
}

BOOL XL_WriteUInt16XY(RDR_PDEV* pdev, WORD x, WORD y) {
    Bytes b;
    b.U8(XL_TAG_UINT16_XY);
    b.U16(x);
    b.U16(y);
    return b.Write(pdev);
}

BOOL XL_WriteSInt16XY(RDR_PDEV* pdev, SHORT x, SHORT y) {
    Bytes b;
    b.U8(XL_TAG_SINT16_XY);
    b.U16(static_cast<WORD>(x));
    b.U16(static_cast<WORD>(y));
    return b.Write(pdev);
}

// Sends the bits of v unchanged, with no rounding or scaling.
BOOL XL_WriteReal32(RDR_PDEV* pdev, FLOAT v) {
    Bytes b;
    b.U8(XL_TAG_REAL32);
    b.U32(xl::FloatBits(v));
    return b.Write(pdev);
}

// Takes bit patterns so that a caller with results of Rdr_MicroToReal32 needs no floating-point
// step.
BOOL XL_WriteReal32XYBits(RDR_PDEV* pdev, DWORD x, DWORD y) {
    Bytes b;
    b.U8(XL_TAG_REAL32_XY);
    b.U32(x);
    b.U32(y);
    return b.Write(pdev);
}

BOOL XL_WriteReal32XY(RDR_PDEV* pdev, FLOAT x, FLOAT y) {
    return XL_WriteReal32XYBits(pdev, xl::FloatBits(x), xl::FloatBits(y));
}

BOOL XL_WriteUInt16Box(RDR_PDEV* pdev, const XlBoxU* box) {
    ZELTOR_ASSERT(box != nullptr);
    // A null box writes nothing at all, so no tag is left in the stream without its value.
    if (!box) return FALSE;
    Bytes b;
    b.U8(XL_TAG_UINT16_BOX);
    b.U16(box->left);
    b.U16(box->top);
    b.U16(box->right);
    b.U16(box->bottom);
    return b.Write(pdev);
}

BOOL XL_WriteSInt16Box(RDR_PDEV* pdev, const XlBox* box) {
    ZELTOR_ASSERT(box != nullptr);
    if (!box) return FALSE;
    Bytes b;
    b.U8(XL_TAG_SINT16_BOX);
    b.U16(static_cast<WORD>(box->left));
    b.U16(static_cast<WORD>(box->top));
    b.U16(static_cast<WORD>(box->right));
    b.U16(static_cast<WORD>(box->bottom));
    return b.Write(pdev);
}

// Leaves the attribute id to the caller, unlike xl::WriteUByteArrayAttr. An empty array is just
// the header, and bytes may then be null.
BOOL XL_WriteUByteArray(RDR_PDEV* pdev, const BYTE* bytes, WORD n) {
    ZELTOR_ASSERT(bytes != nullptr || n == 0);
    if (!bytes && n) return FALSE;
    Bytes b;
    b.ArrayHead(XL_TAG_UBYTE_ARRAY, n);
    if (!b.Write(pdev)) return FALSE;
    return n ? Rdr_WriteBytes(pdev, bytes, n) : TRUE;
}

namespace {

// 16-bit arrays go out little-endian whatever the host's order.
BOOL Write16Array(RDR_PDEV* pdev, BYTE tag, const WORD* values, WORD n) {
    ZELTOR_ASSERT(values != nullptr || n == 0);
    if (!values && n) return FALSE;
    Bytes b;
    b.ArrayHead(tag, n);
    if (!b.Write(pdev)) return FALSE;
    // Holds 128 values. The size is even, so a value is never split and used meets the limit
    // exactly: 300 values go out as two full chunks and a rest of 44 values, or 88 bytes.
    BYTE chunk[256];
    DWORD used = 0;
    for (WORD i = 0; i < n; ++i) {
        chunk[used++] = static_cast<BYTE>(values[i]);
        chunk[used++] = static_cast<BYTE>(values[i] >> 8);
        if (used == sizeof(chunk)) {
            if (!Rdr_WriteBytes(pdev, chunk, used)) return FALSE;
            used = 0;
        }
    }
    // Sends what the last full chunk left over; after an exact multiple of 128 values nothing
    // remains.
    return used ? Rdr_WriteBytes(pdev, chunk, used) : TRUE;
}

}  // namespace

BOOL XL_WriteUInt16Array(RDR_PDEV* pdev, const WORD* values, WORD n) {
    return Write16Array(pdev, XL_TAG_UINT16_ARRAY, values, n);
}

BOOL XL_WriteSInt16Array(RDR_PDEV* pdev, const SHORT* values, WORD n) {
    // Signed and unsigned types of the same width may alias each other, so the bits are read as
    // they are and negative values keep their two's complement form.
    return Write16Array(pdev, XL_TAG_SINT16_ARRAY, reinterpret_cast<const WORD*>(values), n);
}

BOOL XL_WriteOperator(RDR_PDEV* pdev, int op) {
    // Operators are the writer's own constants: one it has no byte for is a fault of the caller.
    ZELTOR_ASSERT(op >= 0 && op < XLO_COUNT && g_XlOperator[op] != 0xFF);
    // Tested apart from the assertion, so that a bad constant writes nothing and returns FALSE
    // even where the assertion lets execution go on. The range tests must come before the table
    // access.
    if (op < 0 || op >= XLO_COUNT || g_XlOperator[op] == 0xFF) return FALSE;
    Bytes b;
    b.Op(op);
    return b.Write(pdev);
}

// The caller must send exactly n bytes of data next.
BOOL XL_WriteDataLength(RDR_PDEV* pdev, DWORD n) {
    Bytes b;
    b.DataLength(n);
    return b.Write(pdev);
}

BOOL XL_WriteUByteAttr(RDR_PDEV* pdev, BYTE v, BYTE attr) {
    Bytes b;
    b.UByte(v, attr);
    return b.Write(pdev);
}

BOOL XL_WriteUInt16Attr(RDR_PDEV* pdev, WORD v, BYTE attr) {
    Bytes b;
    b.UInt16(v, attr);
    return b.Write(pdev);
}

// ---- streams ----

namespace {

// Sends the name as a byte array without its terminating zero, then the operator that acts on it.
// If the name cannot be written, the operator is not sent either.
BOOL StreamOperator(RDR_PDEV* pdev, LPCSTR name, int op) {
    ZELTOR_ASSERT(name != nullptr);
    if (!name) return FALSE;
    const size_t n = std::strlen(name);
    // The array count has 16 bits; a longer name would go out with a wrong count.
    if (n > 0xFFFF) return FALSE;
    if (!xl::WriteUByteArrayAttr(pdev, reinterpret_cast<const BYTE*>(name), static_cast<WORD>(n), XL_ATTR_STREAM_NAME))
        return FALSE;
    return XL_WriteOperator(pdev, op);
}

}  // namespace

BOOL XL_ExecStream(RDR_PDEV* pdev, LPCSTR name) { return StreamOperator(pdev, name, XLO_EXEC_STREAM); }
BOOL XL_RemoveStream(RDR_PDEV* pdev, LPCSTR name) { return StreamOperator(pdev, name, XLO_REMOVE_STREAM); }

// ---- VendorUnique ----

BOOL XL_IsVendorUniqueText(LPCSTR text) { return text && std::strlen(text) > 3 && std::strncmp(text, "VDU/", 4) == 0; }

// Reads items of the form type_value/ after a four-character prefix and writes each as it is
// found, so the order of the text is the order of the stream. "VDU/194_5/248_7/" gives the 32-bit
// value 5, attribute id 7 and then the operator. The prefix is skipped by position; testing it is
// the job of XL_IsVendorUniqueText.
BOOL XL_VendorUnique(RDR_PDEV* pdev, LPCSTR text) {
    if (!text) return FALSE;
    const size_t len = std::strlen(text);
    // A text shorter than the prefix starts at its end, so the loop is skipped and only the
    // operator is written.
    size_t pos = len < 4 ? len : 4;
    while (pos < len) {
        const char* under = static_cast<const char*>(std::memchr(text + pos, '_', len - pos));
        // Without a further underscore there is no item left; whatever follows the last slash is
        // ignored.
        if (!under) break;
        const size_t valueStart = static_cast<size_t>(under - text) + 1;
        const char* slash = static_cast<const char*>(std::memchr(text + valueStart, '/', len - valueStart));
        if (!slash) break;  // an item without its closing "/" writes nothing
        char type[32] = {};
        const size_t typeLen = static_cast<size_t>(under - text) - pos;
        std::memcpy(type, text + pos, typeLen < 31 ? typeLen : 31);
        // Weights reach only the last ten places, so the last 31 characters of a long type are enough.
        if (typeLen > 31) std::memcpy(type, under - 31, 31);
        char value[32] = {};
        size_t valueLen = static_cast<size_t>(slash - text) - valueStart;
        // One byte stays zero as the terminator that Rdr_ParseDecimal relies on. A long value
        // keeps its first 31 characters, whereas a long type keeps its last 31.
        if (valueLen > 31) valueLen = 31;
        std::memcpy(value, text + valueStart, valueLen);
        Bytes b;
        // Only the low eight bits of the type count, so 450 selects the same case as 194.
        switch (Rdr_ParseDecimal(type) & 0xFF) {
            case 194:
                b.U8(XL_TAG_UINT32);
                b.U32(Rdr_ParseDecimal(value));
                if (!b.Write(pdev)) return FALSE;
                break;
            case 200:
                // The value goes out as its characters, not as a number; an empty value gives an
                // empty array.
                if (!XL_WriteUByteArray(pdev, reinterpret_cast<const BYTE*>(value), static_cast<WORD>(valueLen)))
                    return FALSE;
                break;
            case 248:
                // Names the value written by the item before it, so a value item has to precede
                // this one in the text.
                b.Attr(static_cast<BYTE>(Rdr_ParseDecimal(value)));
                if (!b.Write(pdev)) return FALSE;
                break;
            // An unknown type writes nothing, and the scan goes on with the next item.
            default: break;
        }
        pos = static_cast<size_t>(slash - text) + 1;
    }
    // Sent once, after all items, and also when no item wrote anything.
    return XL_WriteOperator(pdev, XLO_VENDOR_UNIQUE);
}

// ---- images ----

namespace {

// Colour-depth kind of the image code to the ColorDepth enumerator; -1 for kinds never passed.
int DepthOf(BYTE kind) {
    // Kinds 3 and 5 share one depth. XL_BeginImage turns -1 into a failure before it writes
    // anything.
    switch (kind) {
        case 1: return 0;
        case 2: return 1;
        case 3:
        case 5: return 2;
        default: return -1;
    }
}

}  // namespace

// Opens an image that XL_ReadImage then fills block by block and XL_EndImage closes. srcWidth and
// srcHeight describe the data, dest the size on the page.
BOOL XL_BeginImage(RDR_PDEV* pdev, WORD srcWidth, WORD srcHeight, BYTE depthKind, BYTE colorMapping, const RECT* dest) {
    const int depth = DepthOf(depthKind);
    ZELTOR_ASSERT(dest != nullptr);
    if (!dest || depth < 0) return FALSE;
    Bytes b;
    b.UByte(colorMapping, XL_ATTR_COLOR_MAPPING);
    b.UByte(static_cast<BYTE>(depth), XL_ATTR_COLOR_DEPTH);
    b.UInt16(srcWidth, XL_ATTR_SOURCE_WIDTH);
    b.UInt16(srcHeight, XL_ATTR_SOURCE_HEIGHT);
    // Only the extent of dest is sent: left 100 and right 400 give a width of 300. The position is
    // not part of this operator, and both extents must fit 16 bits.
    b.UInt16XY(static_cast<WORD>(dest->right - dest->left), static_cast<WORD>(dest->bottom - dest->top),
               XL_ATTR_DESTINATION_SIZE);
    b.Op(XLO_BEGIN_IMAGE);
    return b.Write(pdev);
}

// Sends one block of lines. The data goes out as given, so it must already be in the form that
// compression names, and length counts the bytes in that form.
BOOL XL_ReadImage(RDR_PDEV* pdev, const BYTE* data, WORD startLine, WORD blockHeight, DWORD length, BYTE compression) {
    ZELTOR_ASSERT(data != nullptr || length == 0);
    if (!data && length) return FALSE;
    Bytes b;
    b.UInt16(startLine, XL_ATTR_START_LINE);
    b.UInt16(blockHeight, XL_ATTR_BLOCK_HEIGHT);
    b.UByte(compression, XL_ATTR_COMPRESS_MODE);
    b.Op(XLO_READ_IMAGE);
    // Embedded data comes after its operator, introduced by its length; the attributes must all
    // stand before the operator.
    b.DataLength(length);
    if (!b.Write(pdev)) return FALSE;
    return length ? Rdr_WriteBytes(pdev, data, length) : TRUE;
}

BOOL XL_EndImage(RDR_PDEV* pdev) { return XL_WriteOperator(pdev, XLO_END_IMAGE); }

// ---- colour space ----

BOOL Rdr_PaletteHasInk(BYTE colorSpace, const BYTE* palette, WORD length) {
    // A missing or empty palette counts as having no ink.
    if (!palette || length == 0) return FALSE;
    if (colorSpace == 2) {
        // Colour space 2 is read in entries of three bytes, and one byte other than 255 is enough
        // for ink. An incomplete last entry is left out: of 7 bytes, those at 0 to 5 are tested.
        for (WORD i = 0; i + 3 <= length; i += 3)
            if (palette[i] != 255 || palette[i + 1] != 255 || palette[i + 2] != 255) return TRUE;
        return FALSE;
    }
    // In the other colour spaces each byte is tested on its own.
    for (WORD i = 0; i < length; ++i)
        if (palette[i] != 255) return TRUE;
    return FALSE;
}

// Sends the colour space only if it differs from the one remembered in pdev->xl. A palette is
// compared byte by byte with the kept copy, so a caller may reuse or change its own buffer
// afterwards.
BOOL XL_SetColorSpace(RDR_PDEV* pdev, BYTE colorSpace, const BYTE* palette, WORD paletteLength) {
    XlEncoderState& s = pdev->xl;
    if (palette && paletteLength) {
        // The colour space is compared as well as the bytes, since the same palette bytes mean
        // other colours in another space.
        if (s.ColorSpace.byKind == XL_CS_PALETTE && s.byColorSpace == colorSpace &&
            Rdr_ValueCacheMatches(&s.ColorSpace, XL_CS_PALETTE, palette, paletteLength))
            return TRUE;
        // The copy comes first: without it nothing is written and the cache stays as it was.
        XlValueCache fresh{};
        if (!Rdr_SetValueCache(&fresh, XL_CS_PALETTE, palette, paletteLength)) return TRUE;
        Bytes b;
        b.UByte(colorSpace, XL_ATTR_COLOR_SPACE);
        b.UByte(2, XL_ATTR_PALETTE_DEPTH);
        // Each part is written only if the one before succeeded, so the operator never follows
        // incomplete palette data.
        BOOL ok = b.Write(pdev) && xl::WriteUByteArrayAttr(pdev, palette, paletteLength, XL_ATTR_PALETTE_DATA) &&
                  XL_WriteOperator(pdev, XLO_SET_COLOR_SPACE);
        // Frees the old copy before the assignment hands over the pointer held by fresh. The other
        // way round, the new copy would be freed and the old one lost.
        Rdr_ForgetValueCache(&s.ColorSpace);
        s.ColorSpace = fresh;
        s.byColorSpace = colorSpace;
        s.bPaletteInk = static_cast<BYTE>(Rdr_PaletteHasInk(colorSpace, palette, paletteLength));
        return ok;
    }
    // The kind has to match too: after a palette, the same colour space without one must be sent
    // again.
    if (s.ColorSpace.byKind == XL_CS_PLAIN && s.byColorSpace == colorSpace) return TRUE;
    Bytes b;
    b.UByte(colorSpace, XL_ATTR_COLOR_SPACE);
    b.Op(XLO_SET_COLOR_SPACE);
    BOOL ok = b.Write(pdev);
    // Must come before the kind is set, because it resets the kind to XL_CACHE_UNKNOWN.
    Rdr_ForgetValueCache(&s.ColorSpace);
    s.ColorSpace.byKind = XL_CS_PLAIN;
    s.byColorSpace = colorSpace;
    s.bPaletteInk = 0;
    return ok;
}

// ---- transfer modes and raster operations ----

BOOL XL_SetPaintTxMode(RDR_PDEV* pdev, BYTE mode) {
    Bytes b;
    b.UByte(mode, XL_ATTR_TX_MODE);
    b.Op(XLO_SET_PAINT_TX_MODE);
    // Any mode but 0 is noted here, so that XL_SetRasterOps returns to 0 before the next raster
    // operation.
    pdev->xl.bPaintTxPending = mode != 0;
    return b.Write(pdev);
}

BOOL XL_SetSourceTxMode(RDR_PDEV* pdev, BYTE mode) {
    Bytes b;
    b.UByte(mode, XL_ATTR_TX_MODE);
    b.Op(XLO_SET_SOURCE_TX_MODE);
    pdev->xl.bSourceTxPending = mode != 0;
    return b.Write(pdev);
}

// Sends the operator on every call and leaves nLastRop3 alone; XL_SetRasterOps is the one that
// skips repeats.
BOOL XL_SetROP(RDR_PDEV* pdev, BYTE rop3) {
    Bytes b;
    b.UByte(rop3, XL_ATTR_ROP3);
    b.Op(XLO_SET_ROP);
    return b.Write(pdev);
}

// Puts both transfer modes back to 0 where needed and then sets rop3 if it changed. Each call
// stands before "&& ok", so a failed step does not keep the later ones from running, yet the
// failure is still returned.
BOOL XL_SetRasterOps(RDR_PDEV* pdev, BYTE rop3) {
    XlEncoderState& s = pdev->xl;
    BOOL ok = TRUE;
    if (s.bPaintTxPending) {
        ok = XL_SetPaintTxMode(pdev, 0) && ok;
        s.bPaintTxPending = 0;
    }
    if (s.bSourceTxPending) {
        ok = XL_SetSourceTxMode(pdev, 0) && ok;
        s.bSourceTxPending = 0;
    }
    if (s.nLastRop3 != rop3) {
        ok = XL_SetROP(pdev, rop3) && ok;
        s.nLastRop3 = rop3;
    }
    return ok;
}

// ---- helpers ----

DWORD Rdr_ParseDecimal(LPCSTR text) {
    // Adds up digits from the right end of the text: "123" is 3 + 20 + 100. Null and empty texts
    // give 0.
    if (!text) return 0;
    const size_t len = std::strlen(text);
    DWORD value = 0;
    DWORD weight = 1;
    // Only the last ten characters count, as the tenth place has the weight 1,000,000,000, the
    // highest power of ten that fits 32 bits. The sum itself wraps: "4294967296" gives 0.
    for (size_t k = 0; k < len && k < 10; ++k) {
        const DWORD digit = static_cast<BYTE>(text[len - 1 - k]) & 0x0F;
        // A character whose low four bits exceed 9 adds nothing but still takes up a place, so
        // "-5" gives 5 and "1,2" gives 102.
        if (digit <= 9) value += digit * weight;
        weight *= 10;
    }
    return value;
}

// Returns the entries of the first group with this name; a group with an empty name ends the
// table. The comparison stays within the size of szName, and a name too long for that field cannot
// match.
const PjlPageEntry* Rdr_FindCommandGroup(RDR_PDEV* pdev, LPCSTR name) {
    if (!pdev || !name || !pdev->pBeginPageTable) return nullptr;
    for (const PjlCommandGroup* g = pdev->pBeginPageTable; g->szName[0]; ++g)
        if (std::strncmp(g->szName, name, sizeof(g->szName)) == 0 && std::strlen(name) < sizeof(g->szName))
            return static_cast<const PjlPageEntry*>(g->pEntries);
    return nullptr;
}

int Rdr_FindCommandEntry(const PjlPageEntry* entries, LPCSTR name) {
    // A name that would not fit the field with its terminator cannot be in the list, so the search
    // is not started.
    if (!entries || !name || std::strlen(name) >= sizeof(entries->szName)) return -1;
    for (int i = 0; entries[i].szName[0]; ++i)
        if (std::strcmp(entries[i].szName, name) == 0) return i;
    return -1;
}

// Converts millionths to the bits of an IEEE single with integer arithmetic only. 1500000 has the
// whole part 1 and the fraction bit 1, which gives 0x3FC00000, or 1.5.
DWORD Rdr_MicroToReal32(LONG value) {
    if (value == 0) return 0;
    const DWORD sign = value < 0 ? 0x80000000u : 0;
    // Widened before the sign is changed, because the lowest LONG has no positive counterpart in
    // its own width.
    const uint64_t m = value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    const uint64_t whole = m / 1000000;
    uint64_t r = m % 1000000;
    // Fraction bits, most significant first.
    BYTE bits[32];
    int nBits = 0;
    while (r != 0 && nBits < 32) {
        // Each step asks whether the remainder reaches one half and doubles what is left: 250000
        // gives 0, then 1, which is binary 0.01.
        bits[nBits++] = r >= 500000 ? 1 : 0;
        r = (r % 500000) * 2;
    }
    // A fraction in millionths ends within six binary digits or not at all, because 1000000 has
    // only six factors of two. A remainder left after 32 digits therefore means the value has no
    // exact binary form.
    const bool inexact = r != 0;
    DWORD exponent;
    DWORD significand = 0;
    int filled = 0;
    auto push = [&](DWORD bit) {
        if (filled < 23) {
            significand = (significand << 1) | bit;
            ++filled;
        }
    };
    if (whole) {
        int length = 0;
        for (uint64_t w = whole; w; w >>= 1) ++length;
        exponent = static_cast<DWORD>(127 + length - 1);
        // Starts below the leading one, which the format implies and does not store.
        for (int k = length - 2; k >= 0; --k) push(static_cast<DWORD>((whole >> k) & 1));
        for (int k = 0; k < nBits; ++k) push(bits[k]);
    } else {
        int z = 0;
        while (z < nBits && bits[z] == 0) ++z;
        // With no whole part the first set bit gives the exponent: 250000 has z = 1, so 125 stands
        // for 2 to the power -2. One millionth has its first set bit at the twentieth digit, well
        // inside the 32 collected.
        exponent = static_cast<DWORD>(126 - z);
        for (int k = z + 1; k < nBits; ++k) push(bits[k]);
    }
    // Moves the collected bits to the top of the 23-bit field; the places below them become zero.
    significand <<= (23 - filled);
    DWORD result = (exponent << 23) + significand;
    if (inexact) result += 1;  // rounds away from zero; a carry runs into the exponent
    return sign | result;
}

DWORD Rdr_Rop2ToRop3(int mix) {
    static const DWORD kRop3[16] = {
        0x00000042, 0x000500A9, 0x000A0329, 0x000F0001, 0x00500325, 0x00550009, 0x005A0049, 0x005F00E9,
        0x00A000C9, 0x00A50065, 0x00AA0029, 0x00AF0229, 0x00F00021, 0x00F50225, 0x00FA0089, 0x00FF0062,
    };
    // Mix numbers count from 1, so 13 picks kRop3[12], 0x00F00021. A number outside 1 to 16 gives
    // 0xFFFFFFFF, which is not in the table.
    return mix >= 1 && mix <= 16 ? kRop3[mix - 1] : 0xFFFFFFFFu;
}

// Returns the length of the vector (x, y), rounded up to a whole number. Signs do not matter, and
// 64-bit values hold the squares.
LONG Rdr_IntHypot(LONG x, LONG y) {
    const int64_t ax = std::llabs(static_cast<int64_t>(x));
    const int64_t ay = std::llabs(static_cast<int64_t>(y));
    const int64_t big = ax > ay ? ax : ay;
    const int64_t small = ax > ay ? ay : ax;
    if (small == 0) return static_cast<LONG>(big);
    const int64_t target = small * small;
    int64_t sum = 0;
    int64_t r = big;
    while (sum < target) {
        // Adds the gap between r squared and the next square until the gaps cover the square of
        // the smaller side. For 3 and 4 the first gap is 9 and the result 5; for 5 and 5 the sums
        // 11, 24 and 39 against 25 give 8.
        sum += 2 * r + 1;
        ++r;
    }
    return static_cast<LONG>(r);
}

// Reverses the byte order: 0x11223344 becomes 0x44332211.
DWORD Rdr_Swap32(DWORD v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

// ---- caches ----

BOOL Rdr_SetValueCache(XlValueCache* cache, BYTE kind, const BYTE* bytes, WORD length) {
    // The copy is made before the old bytes are released, so a failed allocation leaves the cache
    // unchanged, and bytes may even point into the cache itself. Without bytes only the kind is
    // kept.
    if (!cache) return FALSE;
    BYTE* copy = nullptr;
    if (bytes && length) {
        copy = new (std::nothrow) BYTE[length];
        if (!copy) return FALSE;
        std::memcpy(copy, bytes, length);
    }
    delete[] cache->pData;
    cache->pData = copy;
    cache->cbData = copy ? length : 0;
    cache->byKind = kind;
    return TRUE;
}

BOOL Rdr_ValueCacheMatches(const XlValueCache* cache, BYTE kind, const BYTE* bytes, WORD length) {
    // Kind 0 never matches, not even a cache that holds it.
    if (!cache || kind == 0 || cache->byKind != kind) return FALSE;
    // For kind 1 the kind alone decides; bytes and length are not looked at.
    if (kind == 1) return TRUE;
    return cache->pData && bytes && cache->cbData == length && std::memcmp(cache->pData, bytes, length) == 0;
}

// Frees the bytes the cache owns and clears the pointer, so a second call does no harm. Afterwards
// the next setting of this value is sent again.
void Rdr_ForgetValueCache(XlValueCache* cache) {
    if (!cache) return;
    delete[] cache->pData;
    cache->pData = nullptr;
    cache->cbData = 0;
    cache->byKind = XL_CACHE_UNKNOWN;
    cache->bWhite = 0;
}
