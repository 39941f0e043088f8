// The drawing state every kind of DC shares: mapping mode, window and viewport, world transform, current
// position, mixes and modes, the selected pen, brush, font, bitmap and palette, the clip, the path being
// recorded, and the SaveDC stack. Not part of the Windows surface.
//
// How a DC kind plugs in: derive its record from DcBase (keeping its own ObjKind), answer Geometry() (its
// surface's size in pixels and its resolution), and store it with AddObject. Every state call
// (SetMapMode ... SelectObject, the clip calls) then works on it through DcOf(hdc); the kind adds only its
// drawing. A kind that holds bitmaps (memory DCs) says so with AcceptsBitmap(). The text calls read
// state.font and state.textColor/textAlign/bkMode; the raster calls read the same selections.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "gdi_objects.h"
#include "region.h"
#include "win/errors.h"
#include "win/gdi.h"

namespace plat::gdi {

// An object a DC can select. A selected object is not deleted; stock objects are never deleted.
struct SelectableObject : GdiObject {
    bool stock = false;
    std::atomic<int> selected{0};  // DC states (current and saved) that hold it
};

// A selection slot: holds its object and counts as a selection of it while it exists.
class Selection {
public:
    Selection() = default;
    Selection(HGDIOBJ handle, std::shared_ptr<SelectableObject> object) : handle_(handle), object_(std::move(object)) {
        Hold();
    }
    Selection(const Selection& other) : handle_(other.handle_), object_(other.object_) { Hold(); }
    Selection& operator=(const Selection& other) {
        if (this != &other) {
            Selection copy(other);
            Swap(copy);
        }
        return *this;
    }
    ~Selection() {
        if (object_) --object_->selected;
    }
    HGDIOBJ handle() const { return handle_; }
    template <class T>
    std::shared_ptr<T> as() const {
        return object_ && object_->kind() == T::kKind ? std::static_pointer_cast<T>(object_) : nullptr;
    }
    const std::shared_ptr<SelectableObject>& object() const { return object_; }

private:
    void Hold() {
        if (object_) ++object_->selected;
    }
    void Swap(Selection& other) {
        std::swap(handle_, other.handle_);
        std::swap(object_, other.object_);
    }
    HGDIOBJ handle_ = nullptr;
    std::shared_ptr<SelectableObject> object_;
};

// A 2-D affine map: (x, y) -> (x m11 + y m21 + dx, x m12 + y m22 + dy), as XFORM.
struct Matrix {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    DPoint Apply(DPoint p) const { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
    // This map first, then next.
    Matrix Then(const Matrix& next) const;
    bool Invert(Matrix& out) const;
    bool IsIdentity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
    static Matrix From(const XFORM& x) { return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }
    XFORM ToXform() const;
};

// The answer of a call refused for a bad parameter: `value`, with ERROR_INVALID_PARAMETER as the last error.
template <class R>
R Invalid(R value) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return value;
}

// Point kinds of a recorded path (as GetPath gives them).
inline constexpr BYTE kPtClose = 0x01;
inline constexpr BYTE kPtLineTo = 0x02;
inline constexpr BYTE kPtBezierTo = 0x04;
inline constexpr BYTE kPtMoveTo = 0x06;

// After a closed figure, drawing goes on from that figure's start point (a path of any point type).
template <class P>
void Reopen(std::vector<P>& points, std::vector<BYTE>& types) {
    if (types.empty() || !(types.back() & kPtClose)) return;
    size_t start = types.size() - 1;
    while (start > 0 && (types[start] & ~kPtClose) != kPtMoveTo) --start;
    const P from = points[start];
    points.push_back(from);
    types.push_back(kPtMoveTo);
}

// A path in device coordinates: each point's kind, kPtClose or-ed into the last point of a closed figure.
struct DevicePath {
    std::vector<DPoint> points;
    std::vector<BYTE> types;
    void MoveTo(DPoint p);
    void LineTo(DPoint p);
    void BezierTo(DPoint c1, DPoint c2, DPoint end);  // after a MoveTo
    void Close();
    bool empty() const { return points.empty(); }
    // Figures with their Béziers flattened to lines (within a quarter pixel), for regions.
    std::vector<std::vector<DPoint>> Flattened() const;
};

struct DcState {
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0}, viewportOrg{0, 0};
    SIZE windowExt{1, 1}, viewportExt{1, 1};
    int graphicsMode = GM_COMPATIBLE;
    int recordTextMode = 0;  // the graphics mode a metafile's text record was made in (0: the DC's own)
    Matrix world;
    POINT position{0, 0};  // logical
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    UINT textAlign = TA_LEFT | TA_TOP;
    int textCharExtra = 0;
    int breakExtra = 0, breakCount = 0;  // SetTextJustification
    int stretchBltMode = BLACKONWHITE;
    FLOAT miterLimit = 10.0f;
    int arcDirection = AD_COUNTERCLOCKWISE;
    POINT brushOrg{0, 0};
    Selection pen, brush, font, bitmap, palette;
    // Device units of a metafile being played to the DC's own (identity otherwise): after the page mapping.
    Matrix outer;
    std::shared_ptr<const Region> clip;  // device pixels; null: no clip
    ULONG clipUniq = 0;                  // changes whenever the clip does; 0 without a clip
};

// What a DC draws on: its size in pixels and resolution.
struct DeviceGeometry {
    LONG width = 1, height = 1;
    LONG dpiX = 96, dpiY = 96;
};

// What the text calls keep of the font they realized last (the font code's own record behind it).
struct TextCache {
    std::shared_ptr<const void> realized;
    LOGFONTW lf{};
    double scaleX = 0, scaleY = 0;
};

struct DcBase : GdiObject {
    DcBase();
    DcState state;
    std::vector<DcState> saved;
    // BeginPath ... EndPath.
    enum class PathState { None, Open, Closed };
    PathState pathState = PathState::None;
    DevicePath path;
    TextCache text;

    virtual DeviceGeometry Geometry() const = 0;
    virtual bool AcceptsBitmap() const { return false; }
    // Draws a finished shape in device coordinates: its inside with the selected brush (closed figures),
    // its outline with the selected pen, through the state's mixes and clip. Called under the selection
    // lock. A kind that does not draw refuses (ERROR_NOT_SUPPORTED).
    virtual bool DrawShape(const DevicePath& path, bool fill, bool stroke);
    // Paints the device area (already cut to the clip) with a brush (the selected one when null) through
    // a binary mix. Called under the selection lock.
    virtual bool PaintArea(const Region& area, const std::shared_ptr<SelectableObject>& brush, int rop2);
    // After SelectObject changed a slot (pen, brush, font or bitmap), under the selection lock.
    virtual void Selected(ObjKind kind) { (void)kind; }
};

// Any DC behind a handle; null with ERROR_INVALID_HANDLE.
std::shared_ptr<DcBase> DcOf(HDC hdc);

// Serialises selections, deletions and the state calls of all DCs.
std::mutex& SelectionMutex();

// Logical to device (world transform in GM_ADVANCED, then window to viewport).
Matrix PageToDevice(const DcState& s);
Matrix WorldToDevice(const DcState& s);
// What text is laid out with: the whole transform in the advanced mode; in the compatible mode (the
// DC's, or that of the metafile record played) only its scales, so that TrueType text stays upright and
// runs from left to right however the transform turns or mirrors the rest.
Matrix TextToDevice(const DcState& s, const Matrix& toDevice);
// The extents a fixed mapping mode sets for the DC's resolution; MM_TEXT and the two free modes keep 1:1.
void FixedExtents(int mapMode, const DeviceGeometry& g, SIZE& window, SIZE& viewport);
// A new clip uniqueness number (never 0).
ULONG NextClipUniq();

// The stock object of an index (WHITE_BRUSH ... DC_PEN); null for an unknown index.
HGDIOBJ StockObject(int index);
// The stock font of an index, from the font code.
HGDIOBJ StockFontObject(int index);

}  // namespace plat::gdi
