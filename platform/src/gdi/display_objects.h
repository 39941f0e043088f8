// The display DC and the GDI objects a caller creates and selects: fonts, bitmaps and logical palettes,
// behind handles of the GDI handle table; and the machine's font files. Not part of the Windows surface.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "../font/font_engine.h"
#include "dc_state.h"
#include "gdi_objects.h"
#include "win/gdi.h"

namespace plat::gdi {

struct FontObject : SelectableObject {
    static constexpr ObjKind kKind = ObjKind::Font;
    ObjKind kind() const override { return kKind; }
    LOGFONTW lf{};
};

struct BitmapObject : SelectableObject {
    static constexpr ObjKind kKind = ObjKind::Bitmap;
    ObjKind kind() const override { return kKind; }
    LONG width = 0, height = 0, widthBytes = 0;
    WORD planes = 1, bitsPixel = 1;
    std::vector<BYTE> bits;
    // Bitmaps made as DIBs (CreateDIBSection): their rows run bottom-up unless topDown said otherwise, and
    // they keep their colour table and masks.
    bool dib = false;
    bool bottomUp = false;
    std::vector<RGBQUAD> colors;
    DWORD masks[3] = {0, 0, 0};
};

struct LogPaletteObject : SelectableObject {
    static constexpr ObjKind kKind = ObjKind::LogPalette;
    ObjKind kind() const override { return kKind; }
    std::vector<PALETTEENTRY> entries;
};

// A DC of the screen (96 dots per inch) without a surface of its own: its state (dc_state.h) holds the
// selected font and the mapping that scales it.
struct DisplayDcObject : DcBase {
    static constexpr ObjKind kKind = ObjKind::DisplayDc;
    ObjKind kind() const override { return kKind; }
    DeviceGeometry Geometry() const override { return DeviceGeometry{1024, 768, 96, 96}; }
    bool fromGetDC = false;  // released by ReleaseDC
};

// The display DC of CreateDCW(u"DISPLAY", ...); DeleteDisplayDc is false when hdc is not one.
HDC CreateDisplayDc();
bool DeleteDisplayDc(HDC hdc);
// The font selected into a DC (a copy of its LOGFONTW); false when hdc is no DC.
bool SelectedFont(HDC hdc, LOGFONTW& lf);
// The DC's selected font realized at its mapping, with the pixels a logical unit; null when hdc is no DC
// or no font file can be had.
std::shared_ptr<const font::Font> RealizedFont(HDC hdc, double* scaleX = nullptr, double* scaleY = nullptr);

// What the text measuring calls read of a DC's font, in device pixels: the font its text prints or
// draws with, and the device pixels a logical unit along the logical x axis (scaleX) and y axis (scaleY)
// through the whole logical-to-device transform.
struct TextMeasures {
    std::shared_ptr<const font::Font> font;  // the TrueType face; null for a device font of the driver
    TEXTMETRICW tm{};
    std::u16string family;
    double scaleX = 1, scaleY = 1;
    std::vector<double> advances;  // of the characters asked for, along the baseline
};
// Fills `out` for the DC's selected font and the advances of `chars`; false (the error set) when hdc is
// no DC or no font can be had.
bool MeasureFont(HDC hdc, const std::u32string& chars, TextMeasures& out);

// Adds a glyph's outline, as the font turns it, at a device origin (on the baseline) to a path.
void AddGlyphOutline(const font::Font& font, UINT glyph, DPoint origin, DevicePath& path);

using FontFace = plat::font::Face;
// The faces of the TrueType files in the machine's fonts folder, in file-name order.
std::vector<FontFace> MachineFonts();
// GetFontData on a face's file.
DWORD FontFileData(const FontFace& face, DWORD table, DWORD offset, PVOID buffer, DWORD cb);

}  // namespace plat::gdi
