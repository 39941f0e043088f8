// The font engine: the machine's font faces (C:\Windows\Fonts of the machine root, collections read
// face by face), the mapper from a LOGFONTW to a face, and realized fonts over FreeType with the glyph
// services every kind of DC draws text with. Not part of the Windows surface.
//
// A realization is a face at a size in device pixels, with the escapement's rotation. Everything it
// reports is in device pixels and comes from unhinted outlines, so the same font and size give the same
// numbers on every machine that has the same font files (no hinting, no device tuning).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "win/gdi.h"

namespace plat::font {

// One face of the machine's font files, as its own tables describe it; metrics in font units.
struct Face {
    std::string path;     // host path of the file
    int index = 0;        // face within a collection (0 for a single-face file)
    uint32_t offset = 0;  // byte offset of the face's table directory in the file
    bool collection = false;
    std::u16string family, fullName, style;
    bool italic = false, bold = false;
    WORD weight = FW_NORMAL;
    bool fixedPitch = false;
    WORD unitsPerEm = 2048;
    LONG ascent = 0, descent = 0, lineGap = 0;  // Windows ascent and descent (OS/2), hhea line gap
    LONG hheaAscent = 0, hheaDescent = 0;       // hhea ascender, -descender
    LONG avgWidth = 0, maxWidth = 0;
    LONG underlinePos = 0, underlineSize = 0, strikeoutPos = 0, strikeoutSize = 0;
    LONG xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // head bounding box
    // OS/2 sub- and superscript boxes and offsets (x size, y size, x offset, y offset) and embedding
    // rights; the post table's italic angle (degrees, 16.16) and hhea's caret slope.
    LONG subscript[4] = {}, superscript[4] = {};
    WORD fsType = 0;
    LONG italicAngle = 0;
    LONG caretRise = 1, caretRun = 0;
    WORD firstChar = 0x20, lastChar = 0xFFFF;
    DWORD unicodeRanges[4] = {};
    DWORD codePages[2] = {};
    BYTE panose[10] = {};
    bool truetypeOutlines = true;  // glyf outlines (false: CFF)
};

// The faces of the machine's fonts folder, in file-name order (faces of a collection in their order).
// The list is read again when the folder's files change; while a print job holds it (FacesHold), the
// folder is listed once, when the first job starts, and not again until no job holds it or this
// process installs a font.
std::shared_ptr<const std::vector<Face>> MachineFaces();
std::string FontsFolder();

// A font installed by this process: the next request lists the folder again, held or not.
void ListingStale();

// Held by a printer DC from the start of its job to its end.
class FacesHold {
public:
    FacesHold();
    ~FacesHold();
    FacesHold(const FacesHold&) = delete;
    FacesHold& operator=(const FacesHold&) = delete;
};

// The whole of a font file, read once (by its size) while it is unchanged and in use or among the few
// last used; null when it cannot be read.
std::shared_ptr<const std::string> FontFileBytes(const std::string& path);

// Bytes of a face's file: table 0 for the whole file (a collection: the whole collection), else the
// face's table by its tag as stored in memory ("head" as four bytes). GDI_ERROR when absent.
DWORD FaceData(const Face& face, DWORD table, DWORD offset, void* buffer, DWORD cb);

// The face a logical font stands for: its family (after the FontSubstitutes of the registry and the
// built-in substitutes for the common Windows faces), the same slant first, then the nearest weight;
// a face of the right pitch and family kind when the family is not there. Null only without fonts.
// *synthBold / *synthItalic tell that the face chosen lacks the weight or slant asked for.
const Face* MapFont(const std::vector<Face>& faces, const LOGFONTW& lf, bool* synthBold = nullptr,
                    bool* synthItalic = nullptr);
// The family a face name is replaced by (registry first, then the built-in table); empty for none.
std::u16string SubstituteFor(std::u16string_view face);

// Glyph metrics in device pixels (y up: the black box's top-left corner relative to the origin).
struct GlyphBox {
    UINT blackBoxX = 0, blackBoxY = 0;  // at least 1 by 1 (a blank is one pixel)
    POINT origin{};                     // gmptGlyphOrigin
    SHORT cellIncX = 0, cellIncY = 0;   // advance along the baseline, rotated
    LONG advance = 0;                   // unrotated advance
};

// One glyph bitmap, rows top-down, each row `pitch` bytes (a multiple of 4).
struct GlyphBitmap {
    GlyphBox box;
    UINT pitch = 0;
    int levels = 2;  // 2: one bit a pixel; 5, 17, 65: one byte a pixel holding 0..levels-1
    std::vector<BYTE> bits;
};

class Font {
public:
    // A realization of a logical font for a device: lfHeight and lfWidth in logical units, times scaleX
    // and scaleY device pixels a logical unit. Null without any font file.
    static std::shared_ptr<const Font> Realize(const LOGFONTW& lf, double scaleX = 1.0, double scaleY = 1.0);
    ~Font();

    const Face& face() const { return face_; }
    const LOGFONTW& logFont() const { return lf_; }
    // TEXTMETRICW in device pixels.
    const TEXTMETRICW& metrics() const { return tm_; }
    // The em size in device pixels (ppem, y) and the escapement in tenths of a degree.
    double emHeight() const { return ppemY_; }
    double emWidth() const { return ppemX_; }
    LONG escapement() const { return escapement_; }
    bool synthBold() const { return synthBold_; }
    bool synthItalic() const { return synthItalic_; }
    bool vertical() const { return vertical_; }

    // Glyph index of a character (UTF-32); 0 when the face has none.
    UINT GlyphIndex(uint32_t ch) const;
    // Metrics of a glyph; false for an index beyond the face.
    bool Metrics(UINT glyph, GlyphBox& out) const;
    // Unrotated advance in whole pixels (0 for a bad index).
    LONG Advance(UINT glyph) const;
    // A, B, C widths in pixels.
    bool Abc(UINT glyph, int& a, UINT& b, int& c) const;
    // The outline in the native TrueType polygon form (TTPOLYGONHEADER and TTPOLYCURVE records, 16.16
    // pixel coordinates, y up), with the escapement and then the matrix applied (null: identity). Curves
    // are quadratic; a cubic outline is given as quadratics. Empty for a blank.
    bool Outline(UINT glyph, const MAT2* matrix, std::vector<BYTE>& out, GlyphBox& box) const;
    // The glyph rendered with `levels` (2 = one bit a pixel; 5, 17, 65 = grey levels).
    bool Bitmap(UINT glyph, int levels, const MAT2* matrix, GlyphBitmap& out) const;
    // The outline in font units without transform (for the driver's outline form), as TrueType points.

private:
    Font() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Face face_;
    LOGFONTW lf_{};
    TEXTMETRICW tm_{};
    double ppemX_ = 0, ppemY_ = 0;
    LONG escapement_ = 0;
    bool synthBold_ = false, synthItalic_ = false, vertical_ = false;
};

}  // namespace plat::font
