// The display DC and the GDI objects a caller creates and selects: fonts, bitmaps and logical palettes,
// behind handles of the GDI handle table; and the machine's font files. Not part of the Windows surface.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "../font/font_engine.h"
#include "gdi_objects.h"
#include "win/gdi.h"

namespace plat::gdi {

struct FontObject : GdiObject {
  static constexpr ObjKind kKind = ObjKind::Font;
  ObjKind kind() const override { return kKind; }
  LOGFONTW lf{};
  bool stock = false;  // the display DC's default font: never deleted
  int selected = 0;    // display DCs that hold it (under the selection lock)
};

struct BitmapObject : GdiObject {
  static constexpr ObjKind kKind = ObjKind::Bitmap;
  ObjKind kind() const override { return kKind; }
  LONG width = 0, height = 0, widthBytes = 0;
  WORD planes = 1, bitsPixel = 1;
  std::vector<BYTE> bits;
};

struct LogPaletteObject : GdiObject {
  static constexpr ObjKind kKind = ObjKind::LogPalette;
  ObjKind kind() const override { return kKind; }
  std::vector<PALETTEENTRY> entries;
};

struct DisplayDcObject : GdiObject {
  static constexpr ObjKind kKind = ObjKind::DisplayDc;
  ObjKind kind() const override { return kKind; }
  std::shared_ptr<FontObject> font;  // the selected font
  HGDIOBJ fontHandle = nullptr;
  // The mapping of logical units to pixels, and what SaveDC kept of it (with the font).
  struct Mapping {
    int mode = 1;  // MM_TEXT
    SIZE window{1, 1}, viewport{1, 1};
  } map;
  struct Saved {
    Mapping map;
    std::shared_ptr<FontObject> font;
    HGDIOBJ fontHandle;
  };
  std::vector<Saved> saved;
  bool fromGetDC = false;  // released by ReleaseDC
  // The selected font realized at the current mapping (rebuilt when either changes).
  std::shared_ptr<const font::Font> realized;
  LOGFONTW realizedFor{};
  double realizedScaleX = 0, realizedScaleY = 0;
};

// The display DC of CreateDCW(u"DISPLAY", ...); DeleteDisplayDc is false when hdc is not one.
HDC CreateDisplayDc();
bool DeleteDisplayDc(HDC hdc);
// The font selected into a display DC (a copy of its LOGFONTW); false when hdc is not a display DC.
bool SelectedFont(HDC hdc, LOGFONTW& lf);
// The display DC's selected font realized at its mapping, with the pixels a logical unit; null when
// hdc is not a display DC or no font file can be had.
std::shared_ptr<const font::Font> RealizedFont(HDC hdc, double* scaleX = nullptr, double* scaleY = nullptr);
// Deletes a font unless a DC holds it; false for an unknown handle or a selected font.
bool DeleteFontObject(HGDIOBJ h);

using FontFace = plat::font::Face;
// The faces of the TrueType files in the machine's fonts folder, in file-name order.
std::vector<FontFace> MachineFonts();
// GetFontData on a face's file.
DWORD FontFileData(const FontFace& face, DWORD table, DWORD offset, PVOID buffer, DWORD cb);

}  // namespace plat::gdi
