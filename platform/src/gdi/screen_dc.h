// Screen DCs: memory DCs drawing into their selected bitmap and surface DCs drawing into pixels a window
// owns, both through the pixel library; and what the window manager needs of them. Not part of the
// Windows surface.
//
// For the window manager:
//   HDC dc = plat::gdi::CreateSurfaceDc(surface, origin, clip);
//     a DC whose device point (0, 0) is `origin` of the 32-bit `surface` (0x00RRGGBB pixels; the DC keeps
//     the surface alive) and which never draws outside `clip` (surface coordinates). Every GDI call works
//     on it (mapping, clipping, pens, brushes, blits, text); DeleteDC frees it.
//   plat::gdi::SaveSurfacePng(*surface, "/host/path.png") writes the pixels as a PNG file.
#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "../font/font_engine.h"
#include "../raster/raster.h"
#include "dc_state.h"
#include "display_objects.h"
#include "win/gdi.h"

namespace plat::gdi {

// A DC that draws into pixels.
struct ScreenDc : DcBase {
    // The pixels drawn on, where device (0, 0) lies in them, and the device rectangle drawing may reach.
    // False when there is nothing to draw on.
    virtual bool Target(raster::Surface& pixels, POINT& origin, RECT& area) const = 0;
    DeviceGeometry Geometry() const override;
    LONG dpi = 96;
    // The selected font realized at the mapping it was last drawn with.
    std::shared_ptr<const font::Font> realized;
    LOGFONTW realizedFor{};
    double realizedScaleX = 0, realizedScaleY = 0;
};

HDC CreateSurfaceDc(std::shared_ptr<raster::Surface> surface, POINT origin, const RECT& clip);
bool SaveSurfacePng(const raster::Surface& surface, const std::string& path, std::string* error = nullptr);

// The screen DC behind a handle, or null (no error set).
std::shared_ptr<ScreenDc> ScreenDcOf(HDC hdc);
struct Canvas;
// The shapes of screen DCs; the exported calls of the same names hand screen DCs to these.
BOOL ScreenPatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
BOOL ScreenLineTo(HDC hdc, int x, int y);
BOOL ScreenPolyline(HDC hdc, const POINT* apt, int cpt);
BOOL ScreenPolygon(HDC hdc, const POINT* apt, int cpt);
BOOL ScreenRectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL ScreenEllipse(HDC hdc, int left, int top, int right, int bottom);
BOOL ScreenRoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
int ScreenFillRect(HDC hdc, const RECT* lprc, HBRUSH hbr);
// Frees a memory or surface DC; false when hdc is neither.
bool DeleteScreenDc(HDC hdc);
// GetDeviceCaps of a screen DC; false when hdc is not one.
bool ScreenDeviceCaps(HDC hdc, int index, int& value);
// The display's bits a pixel (8 or 32) and, on an 8-bit display, its system palette of 256 entries.
int DisplayBitsPerPixel();
PALETTEENTRY SystemPaletteEntry(int index);
// On an 8-bit display, the pixels of `area` of a window's DC shown in the nearest colours of its
// selected palette (the system palette without one); nothing on other displays or DCs.
void ShowInDisplayPalette(Canvas& c, const raster::Rect& area);
// The pixels of a bitmap (a view of its bits, with its colour table and masks); false for a bad handle.
bool BitmapPixels(const BitmapObject& bitmap, raster::Surface& out);
// The font selected into a screen DC realized at its mapping, with the device pixels a logical unit.
std::shared_ptr<const font::Font> ScreenFont(HDC hdc, double* scaleX, double* scaleY);

// One drawing call on a screen DC: the DC held, its state locked, and its target ready.
struct Canvas {
    std::shared_ptr<ScreenDc> dc;
    std::unique_lock<std::mutex> lock;
    raster::Surface pixels;
    POINT origin{};     // device point (0, 0) in the pixels
    raster::Clip clip;  // in pixel coordinates
    raster::Rect box;   // the clip's bounding box
    Matrix toDevice;    // logical to device

    DcState& state() const { return dc->state; }
    // Logical to 28.4 pixel coordinates.
    raster::PointFix Fix(double x, double y) const;
    raster::PointFix DeviceFix(DPoint device) const;
    raster::Pixel Color(COLORREF c) const;
    // The selected pen as drawn: false for a null pen.
    bool Pen(bool& cosmetic, raster::Pixel& color, raster::StrokeStyle& geometric, raster::LineStyle& dashes) const;
    // A brush as drawn (the selected one when h is null); false for a bad handle.
    bool Brush(HBRUSH h, raster::Brush& out) const;
    uint8_t FillRop() const;  // the ROP3 of the DC's ROP2
};
// The call's font realized at the DC's mapping, with the device pixels a logical unit.
std::shared_ptr<const font::Font> CanvasFont(Canvas& c, double& scaleX, double& scaleY);
// Opens a drawing call; false (with ERROR_INVALID_HANDLE) when hdc is not a screen DC.
bool OpenCanvas(HDC hdc, Canvas& c);

// Fills figures (device coordinates, Béziers flattened) with the selected brush through the ROP2, and
// outlines them with the selected pen.
void FillFigures(Canvas& c, const std::vector<std::vector<DPoint>>& figures);
void StrokeFigures(Canvas& c, const std::vector<std::vector<DPoint>>& figures, bool closed);
// The pixels of another screen DC as a blit's source, read while `held` holds the lock; false when hdc
// is not a screen DC with pixels.
bool SourcePixels(HDC hdc, const Canvas& held, std::shared_ptr<ScreenDc>& dc, raster::Surface& pixels, POINT& origin);
// A system colour (COLOR_*), from the window manager when it has them.
COLORREF ScreenSystemColor(int index);

}  // namespace plat::gdi
