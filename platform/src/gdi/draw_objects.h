// Pens, brushes and device-independent bitmaps as the GDI objects hold them. Not part of the Windows
// surface.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "dc_state.h"
#include "win/gdi.h"

namespace plat::gdi {

// A device-independent bitmap, copied and checked: rows of `stride` bytes, row 0 the top one.
struct DibImage {
    LONG width = 0, height = 0;
    WORD bitCount = 0;                 // 1, 4, 8, 16, 24, 32
    DWORD masks[3] = {0, 0, 0};        // red, green, blue of 16 and 32 bits a pixel
    std::vector<RGBQUAD> colors;       // the colour table of 1, 4 and 8 bits a pixel
    std::vector<WORD> paletteIndexes;  // DIB_PAL_COLORS: the table as indexes into the DC's palette
    LONG stride = 0;
    std::vector<BYTE> bits;
    bool bottomUp = false;  // its header gave the rows from the bottom up (the rows here are top first)
    // Pixels a run-length DIB leaves out (end of line, end of bitmap and delta runs) and wholly
    // transparent pixels of a PNG, one byte each (non-zero: left out), row 0 the top one; empty when
    // every pixel is given. Printer DCs and SetDIBits leave them as they were; elsewhere they take the
    // first colour.
    std::vector<BYTE> skipped;
    bool Skipped(LONG x, LONG y) const {
        return !skipped.empty() &&
               skipped[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    const BYTE* Row(LONG y) const { return bits.data() + static_cast<size_t>(y) * static_cast<size_t>(stride); }
    // The pixel's colour (COLORREF); indexes past the table give black.
    COLORREF Pixel(LONG x, LONG y) const;
};

// Reads a DIB: the header (BITMAPINFOHEADER or a later, longer one), its masks and colour table, and the
// bits, each checked against the sizes given (cbInfo and cbBits; SIZE_MAX when the caller cannot say).
// Run-length (BI_RLE8, BI_RLE4) bits are expanded to rows of their depth; JPEG and PNG bits are decoded
// to 32-bit rows. The compressed bits' length is the header's biSizeImage (cbBits where it gives none).
// False with a message for what is wrong: a header that is too short or contradicts itself, bits that
// do not decode, a table or bits that do not fit.
bool ReadDib(const BITMAPINFO* info, size_t cbInfo, const void* bits, size_t cbBits, UINT usage, DibImage& out,
             std::string& why);
// The bytes the header says the bits take (0 when it is bad); for a packed DIB, the header's own size
// with its masks and table.
size_t DibHeaderBytes(const BITMAPINFOHEADER& h, UINT usage);

struct PenObject : SelectableObject {
    static constexpr ObjKind kKind = ObjKind::Pen;
    ObjKind kind() const override { return kKind; }
    DWORD style = PS_SOLID;  // style, end cap, join and type bits
    DWORD width = 0;         // logical units; 0 for cosmetic pens
    COLORREF color = 0;
    bool extended = false;  // from ExtCreatePen: GetObjectW gives an EXTLOGPEN
    UINT brushStyle = BS_SOLID;
    ULONG_PTR hatch = 0;
    std::vector<DWORD> userStyle;
    bool Null() const { return (style & PS_STYLE_MASK) == PS_NULL; }
    bool Geometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC; }
};

struct BrushObject : SelectableObject {
    static constexpr ObjKind kKind = ObjKind::Brush;
    ObjKind kind() const override { return kKind; }
    BrushObject();
    ULONG uniq;  // the pattern surface's iUniq: the same brush, the same number (1 ... 0x7FFF)
    UINT style = BS_SOLID;
    COLORREF color = 0;
    ULONG hatch = 0;
    std::shared_ptr<const DibImage> pattern;  // BS_PATTERN and BS_DIBPATTERNPT
    bool monoPattern = false;                 // a 1-bit BS_PATTERN: its colours are the DC's text and back colours
    UINT usage = DIB_RGB_COLORS;
};

}  // namespace plat::gdi
