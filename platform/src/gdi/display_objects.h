// The display DC and the GDI objects a caller creates and selects: fonts, bitmaps and logical palettes,
// behind handles of the GDI handle table; and the machine's font files. Not part of the Windows surface.
#pragma once
#include <memory>
#include <string>
#include <vector>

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
};

struct LogPaletteObject : SelectableObject {
  static constexpr ObjKind kKind = ObjKind::LogPalette;
  ObjKind kind() const override { return kKind; }
  std::vector<PALETTEENTRY> entries;
};

// A DC without a surface: its state holds the selected font.
struct DisplayDcObject : DcBase {
  static constexpr ObjKind kKind = ObjKind::DisplayDc;
  ObjKind kind() const override { return kKind; }
  DeviceGeometry Geometry() const override { return DeviceGeometry{1024, 768, 96, 96}; }
};

// The display DC of CreateDCW(u"DISPLAY", ...); DeleteDisplayDc is false when hdc is not one.
HDC CreateDisplayDc();
bool DeleteDisplayDc(HDC hdc);
// The font selected into a display DC (a copy of its LOGFONTW); false when hdc is not a display DC.
bool SelectedFont(HDC hdc, LOGFONTW& lf);

// One face of the machine's font files, as its tables describe it. Metrics are in font units.
struct FontFace {
  std::string path;  // host path of the file
  std::u16string family, fullName, style;
  bool italic = false, bold = false;
  WORD weight = FW_NORMAL;
  bool fixedPitch = false;
  WORD unitsPerEm = 2048;
  LONG ascent = 0, descent = 0, lineGap = 0, avgWidth = 0, maxWidth = 0;
  WORD firstChar = 0x20, lastChar = 0xFFFF;
  DWORD unicodeRanges[4] = {};
  DWORD codePages[2] = {};
};
// The faces of the TrueType files in the machine's fonts folder, in file-name order.
std::vector<FontFace> MachineFonts();
// The host path of the machine's fonts folder.
std::string FontsFolder();
// GetFontData on a face's file.
DWORD FontFileData(const FontFace& face, DWORD table, DWORD offset, PVOID buffer, DWORD cb);

}  // namespace plat::gdi
