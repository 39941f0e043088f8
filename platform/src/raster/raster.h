// Pixel work shared by the engine's Eng* services and the screen DCs: surfaces of 1 to 32 bits a pixel,
// polygons in 28.4 fixed point, cosmetic lines and geometric strokes, raster operations, blits and
// stretches, gradients, hatch brushes and PNG files. No DCs and no handles here: callers hand in device
// coordinates, pixel values in the destination's format and a clip. Not part of the Windows surface.
//
// Conventions, as GDI's:
//  - Rectangles are half-open: left/top inside, right/bottom outside.
//  - 28.4 points: 16 is one pixel; integer coordinates are pixel centres. A pixel is filled when its
//    centre lies inside the polygon, or on a left or top edge (so abutting shapes never overlap).
//  - Lines and fills are aliased. Cosmetic lines leave out their last pixel.
//  - ROP3 codes index their truth table by (pattern << 2 | source << 1 | destination): 0xCC copies the
//    source, 0xF0 the pattern, 0x66 XORs source and destination. Raster operations work on the bits of
//    pixel values (palette indexes on indexed surfaces), never on colours.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace plat::raster {

// A colour as GDI's COLORREF: 0x00BBGGRR.
using Rgb = uint32_t;
constexpr Rgb MakeRgb(uint32_t r, uint32_t g, uint32_t b) { return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16; }
constexpr uint32_t RedOf(Rgb c) { return c & 0xFF; }
constexpr uint32_t GreenOf(Rgb c) { return (c >> 8) & 0xFF; }
constexpr uint32_t BlueOf(Rgb c) { return (c >> 16) & 0xFF; }

// A pixel value in a surface's own format: a palette index at 1, 4 and 8 bits, the 16-bit word at 16,
// and the masked value at 24 and 32 (by default 0x00RRGGBB, i.e. bytes blue, green, red in memory).
using Pixel = uint32_t;

struct Point {
    int32_t x = 0, y = 0;
};
struct PointFix {  // 28.4 fixed point
    int32_t x = 0, y = 0;
};
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};
Rect Intersect(const Rect& a, const Rect& b);

// Pixels of one bitmap. A surface either owns its pixels (Create) or views someone else's (View);
// copies share the pixels. Rows run top to bottom from Row(0); `stride` is negative for a bottom-up
// bitmap viewed from its top row.
class Surface {
public:
    Surface() = default;
    // Zero-filled pixels with rows padded to 4 bytes; an invalid surface when the sizes are out of range
    // (not positive, over 2^15 a side or 2^30 bytes) or the depth is not 1, 4, 8, 16, 24 or 32.
    static Surface Create(int width, int height, int bpp);
    // The pixels at `top` (the top row) with `stride` bytes from a row to the next one down.
    static Surface View(void* top, int width, int height, int bpp, ptrdiff_t stride);
    // A deep copy with its own pixels (same format, palette and masks).
    Surface Clone() const;

    bool Valid() const { return top_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    int bpp() const { return bpp_; }
    ptrdiff_t stride() const { return stride_; }
    Rect Bounds() const { return {0, 0, width_, height_}; }
    uint8_t* Row(int y) const { return top_ + static_cast<ptrdiff_t>(y) * stride_; }

    // Pixel access; the point must lie on the surface.
    Pixel Get(int x, int y) const;
    void Set(int x, int y, Pixel value);
    void Fill(Pixel value);

    // Indexed surfaces (1, 4, 8 bpp): the colour of each index. An empty palette reads as black/white at
    // 1 bpp and as a grey ramp otherwise.
    std::vector<Rgb> palette;
    // 16-, 24- and 32-bit surfaces: the channel masks of a pixel value; all zero means 5-5-5 at 16 bits
    // and 0x00RRGGBB (bytes blue, green, red) at 24 and 32.
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;

    // Colour of a pixel value, and the pixel value for a colour (the nearest palette entry on indexed
    // surfaces, the exact entry when there is one).
    Rgb ToRgb(Pixel value) const;
    Pixel FromRgb(Rgb color) const;

private:
    std::shared_ptr<uint8_t[]> store_;
    uint8_t* top_ = nullptr;
    int width_ = 0, height_ = 0, bpp_ = 0;
    ptrdiff_t stride_ = 0;
};

// A clip: the union of rectangles (they may overlap). The default clip is unbounded.
class Clip {
public:
    Clip() = default;
    explicit Clip(const Rect& r) : rects_{r}, bounded_(true) {}
    explicit Clip(std::span<const Rect> rects) : rects_(rects.begin(), rects.end()), bounded_(true) {}
    bool bounded() const { return bounded_; }
    std::span<const Rect> rects() const { return rects_; }
    // The x intervals [x0, x1) of row y that lie in the clip and in `limit`, in increasing order.
    void Row(int y, const Rect& limit, std::vector<std::pair<int, int>>& out) const;
    // A box holding every clip rectangle and `limit`'s part of it.
    Rect Box(const Rect& limit) const;

private:
    std::vector<Rect> rects_;
    bool bounded_ = false;
};

// ---- Raster operations ----
// The 16 binary mixes, R2_BLACK (1) to R2_WHITE (16), on pen and destination bits.
Pixel Rop2(int r2, Pixel pen, Pixel dst);
// The ternary operation `code` on pattern, source and destination bits.
Pixel Rop3(uint8_t code, Pixel pattern, Pixel source, Pixel dst);
// The ROP3 code that does what the binary mix r2 (1..16) does with the pattern as its pen.
uint8_t Rop3FromRop2(int r2);
inline bool RopReadsSource(uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }
inline bool RopReadsPattern(uint8_t code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }
inline bool RopReadsDest(uint8_t code) { return ((code >> 1) & 0x55) != (code & 0x55); }

// ---- Brushes ----
struct Brush {
    enum class Kind { Null, Solid, Pattern };
    Kind kind = Kind::Solid;
    Pixel color = 0;  // Solid
    // Pattern: pixel values in the destination's format, tiled from `origin`. Where `opaque` is not empty
    // (one byte a pattern pixel, row by row), its zero bytes leave the destination alone.
    Surface pattern;
    std::vector<uint8_t> opaque;
    Point origin;
    // The brush's value at a device point; false where the brush paints nothing.
    bool At(int x, int y, Pixel& value) const;
};
Brush SolidBrush(Pixel color);
// The six hatches HS_HORIZONTAL (0) to HS_DIAGCROSS (5) as 8×8 patterns: lines in `fore`, the rest in
// `back`, or left alone when `transparent`. An out-of-range style gives a Null brush.
Brush HatchBrush(int style, Pixel fore, Pixel back, bool transparent);
// The 8×8 bits of a hatch, one byte a row, the leftmost pixel in the high bit (1 = line); false for
// an out-of-range style.
bool HatchBits(int style, uint8_t rows[8]);

// ---- Scan conversion ----
struct Span {
    int32_t y, x0, x1;  // pixels [x0, x1) of row y
};
enum class FillMode { Alternate = 1, Winding = 2 };  // as ALTERNATE and WINDING
// Polygons (counts[i] points each, each closed implicitly) to the spans of their inside within
// `limit`, row by row, each row's spans in increasing order and disjoint. Coordinates beyond ±2^26
// pixels are clamped.
std::vector<Span> ScanPolygons(std::span<const PointFix> points, std::span<const int> counts, FillMode mode,
                               const Rect& limit);

// Dash pattern of a cosmetic line, in pixels along its major axis: on, off, on, ... Empty = solid.
// `position` carries on from one segment to the next, as GDI's style state does.
struct LineStyle {
    std::vector<int> dashes;
    int64_t position = 0;
};
// The dashes of PS_DASH (1) .. PS_DASHDOTDOT (4) for screen lines; empty for other styles.
std::vector<int> CosmeticDashes(int penStyle);
// Pixels of a cosmetic polyline within `limit`, appended to `out` as one-pixel spans in drawing order.
// Points are rounded to the nearest pixel; each segment leaves out its last pixel. `closed` adds the
// segment back to the first point.
void ScanCosmeticLine(std::span<const PointFix> points, bool closed, LineStyle& style, const Rect& limit,
                      std::vector<Span>& out);

enum class Cap { Round, Square, Flat };
enum class Join { Round, Bevel, Miter };
struct StrokeStyle {
    double width = 1;  // in pixels
    Cap cap = Cap::Round;
    Join join = Join::Round;
    double miterLimit = 10;      // longest miter as a multiple of the width; longer ones are bevelled
    std::vector<double> dashes;  // on, off, ... in pixels; empty = solid
    double dashOffset = 0;
};
struct Figure {
    std::vector<PointFix> points;
    bool closed = false;
};
// A geometric stroke of the figures as polygons (appended to points/counts) whose union, filled with
// FillMode::Winding, is the stroke. Every polygon runs the same way round.
void StrokeToPolygons(std::span<const Figure> figures, const StrokeStyle& style, std::vector<PointFix>& points,
                      std::vector<int>& counts);
// Appends the flattened points of a cubic Bézier after p0 (the last one is p3), within a quarter pixel.
void FlattenBezier(PointFix p0, PointFix p1, PointFix p2, PointFix p3, std::vector<PointFix>& out);
// The four Béziers of an ellipse in the box (13 points, starting and ending at the rightmost point,
// running anticlockwise on the screen), as GDI builds it.
void EllipseBeziers(double left, double top, double right, double bottom, PointFix out[13]);

// Fills spans with a brush through a ROP3 that reads no source. Spans outside the surface are cut.
void FillSpans(Surface& dst, std::span<const Span> spans, const Brush& brush, uint8_t rop3, const Clip& clip);

// ---- Colour translation of blits ----
// How source pixel values become destination pixel values.
class Xlate {
public:
    Xlate() = default;  // identity
    // By colour: each source pixel's colour to the destination's pixel for it (a table for indexed
    // sources). A 1-bpp source whose palette is empty maps 0 to `mono0` and 1 to `mono1` (GDI's text and
    // background colours); a 1-bpp destination gets 1 for pixels of colour `monoBack` and 0 for others.
    static Xlate Between(const Surface& src, const Surface& dst, Pixel mono0 = 0, Pixel mono1 = 1,
                         Rgb monoBack = 0xFFFFFF);
    // Source values 0..n-1 to table entries (others to entry value % n).
    static Xlate Table(std::vector<Pixel> table);
    // Each value through a function (for translations only the caller knows).
    static Xlate Function(std::function<Pixel(Pixel)> map);
    Pixel operator()(Pixel value) const;
    bool identity() const { return mode_ == Mode::Identity; }

private:
    enum class Mode { Identity, Table, Color, ToMono, Function };
    Mode mode_ = Mode::Identity;
    std::function<Pixel(Pixel)> map_;
    std::vector<Pixel> table_;
    const Surface* src_ = nullptr;
    const Surface* dst_ = nullptr;
    Rgb monoBack_ = 0;
    // The surfaces are copied so the Xlate does not depend on their lifetime.
    std::shared_ptr<Surface> srcCopy_, dstCopy_;
};

// ---- Blits ----
// dstRect receives the ROP3 of the brush, the source (from srcOrigin on, translated) and itself, within
// the clip. Parts whose source lies off the source surface are left alone. With a 1-bpp `mask` (from
// maskOrigin), `rop` is used where the mask is 1 and `backRop` where it is 0. The source may be the
// destination itself, overlapping. False when the operation reads a source or pattern it was not given.
struct BlitArgs {
    const Surface* src = nullptr;
    Point srcOrigin;
    const Xlate* xlate = nullptr;
    const Brush* brush = nullptr;
    const Surface* mask = nullptr;
    Point maskOrigin;
    uint8_t rop = 0xCC;
    uint8_t backRop = 0xCC;
};
bool Blit(Surface& dst, const Rect& dstRect, const BlitArgs& args, const Clip& clip = Clip());

enum class StretchMode { BlackOnWhite = 1, WhiteOnBlack = 2, ColorOnColor = 3, Halftone = 4 };  // as BLACKONWHITE ...
// Stretches srcRect of args.src onto dstRect. A rectangle whose right < left (or bottom < top) mirrors
// that axis. Shrinking keeps one pixel of each run (ColorOnColor), ANDs them (BlackOnWhite: black
// wins on a white ground) or ORs them (WhiteOnBlack); Halftone averages colours over each destination
// pixel's area. The mask, when given, is stretched alongside (nearest pixel).
bool Stretch(Surface& dst, const Rect& dstRect, const Rect& srcRect, StretchMode mode, const BlitArgs& args,
             const Clip& clip = Clip());
// Copies srcRect (stretched as ColorOnColor) onto dstRect, leaving the destination alone where the
// source pixel's colour is `transparent`.
bool TransparentBlit(Surface& dst, const Rect& dstRect, const Surface& src, const Rect& srcRect, Rgb transparent,
                     const Xlate* xlate, const Clip& clip = Clip());

// ---- Gradients ----
struct Vertex {
    int32_t x = 0, y = 0;
    uint16_t red = 0, green = 0, blue = 0, alpha = 0;  // 8.8: the colour is the high byte
};
// A rectangle between two corners, its colour running from a to b left to right (or top to bottom).
void GradientRect(Surface& dst, const Vertex& a, const Vertex& b, bool vertical, const Clip& clip = Clip());
// A triangle with its colour interpolated between the corners.
void GradientTriangle(Surface& dst, const Vertex& a, const Vertex& b, const Vertex& c, const Clip& clip = Clip());

// ---- PNG files ----
// Writes the surface as an 8-bit RGB PNG, atomically (a new file renamed over the path). False with a
// message on failure.
bool WritePng(const Surface& src, const std::string& path, std::string* error = nullptr);
// Reads a PNG into a new 32-bit surface (alpha dropped onto white). False with a message on failure.
bool ReadPng(const std::string& path, Surface& out, std::string* error = nullptr);
// Reads a PNG file image held in memory into 32-bit rows as DecodePicture gives them; false when it is
// no PNG, is damaged or is wider or taller than maxSide.
bool ReadPngImage(const uint8_t* data, size_t size, int maxSide, std::vector<uint8_t>& bgra, int& width, int& height);

// ---- Compressed pictures in memory ----
enum class PictureKind { Jpeg, Png };
// Decodes a JPEG or PNG file image into rows of 32-bit pixels (bytes blue, green, red, alpha; the top
// row first; alpha 255 where the picture has none). Pictures wider or taller than maxSide are refused.
// False with a message on failure.
bool DecodePicture(PictureKind kind, const uint8_t* data, size_t size, int maxSide, std::vector<uint8_t>& bgra,
                   int& width, int& height, std::string* error = nullptr);

}  // namespace plat::raster
