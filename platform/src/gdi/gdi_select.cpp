// The object calls over every kind of GDI object: SelectObject into any DC, DeleteObject, GetObjectW,
// GetCurrentObject.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "display_objects.h"
#include "draw_objects.h"

using namespace plat::gdi;

namespace {

// Null for a kind without a slot here, such as LogPalette; SelectObject turns that into
// ERROR_INVALID_PARAMETER. The pointer leads into the DC's own state, so SelectObject takes and
// uses it under SelectionMutex.
Selection* SlotFor(DcState& s, ObjKind kind) {
    switch (kind) {
        case ObjKind::Pen: return &s.pen;
        case ObjKind::Brush: return &s.brush;
        case ObjKind::Font: return &s.font;
        case ObjKind::Bitmap: return &s.bitmap;
        default: return nullptr;
    }
}

// A null pv asks for the size alone. Otherwise it is all or nothing: a buffer shorter than the
// record gets no bytes and the result is 0, unlike the font case of GetObjectW, which cuts the
// copy short.
int Copy(LPVOID pv, int c, const void* record, int size) {
    if (!pv) return size;
    if (c < size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(pv, record, static_cast<size_t>(size));
    return size;
}

}  // namespace

WINPLAT_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    auto dc = DcOf(hdc);
    if (!dc) return nullptr;
    auto object = GetAnyObject(h);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Regions must leave here, since SlotFor has no slot for them and they would be refused below.
    // The result is then SelectClipRgn's code, or GDI_ERROR, cast to a handle and not a previous
    // object.
    if (object->kind() == ObjKind::Region) {
        const int kind = SelectClipRgn(hdc, static_cast<HRGN>(h));
        return kind == ERROR ? reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(GDI_ERROR))
                             : reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(kind));
    }
    std::lock_guard<std::mutex> lock(SelectionMutex());
    Selection* slot = SlotFor(dc->state, object->kind());
    if (!slot || (object->kind() == ObjKind::Bitmap && !dc->AcceptsBitmap())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Read before the slot is overwritten, because the caller gets the old handle back. Selected()
    // then runs under the same lock with the new object already in place.
    const HGDIOBJ previous = slot->handle();
    *slot = Selection(h, std::static_pointer_cast<SelectableObject>(object));
    dc->Selected(object->kind());
    return previous;
}

WINPLAT_API BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    std::shared_ptr<GdiObject> removed;  // released after the lock
    std::lock_guard<std::mutex> lock(SelectionMutex());
    auto object = GetAnyObject(ho);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    switch (object->kind()) {
        case ObjKind::Pen:
        case ObjKind::Brush:
        case ObjKind::Font:
        case ObjKind::Bitmap:
        case ObjKind::LogPalette: {
            auto selectable = std::static_pointer_cast<SelectableObject>(object);
            // A stock object reports success but stays in the table, so its handle goes on
            // working.
            if (selectable->stock) return TRUE;
            // A selected object keeps its handle and the call fails. SelectionMutex keeps
            // SelectObject from filling a slot between this test and the removal.
            if (selectable->selected > 0) {
                SetLastError(ERROR_BUSY);
                return FALSE;
            }
            removed = RemoveObject(ho, object->kind());
            return TRUE;
        }
        case ObjKind::Region: removed = RemoveObject(ho, object->kind()); return TRUE;
        default: SetLastError(ERROR_INVALID_HANDLE); return FALSE;
    }
}

WINPLAT_API int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
    auto object = GetAnyObject(h);
    // A negative size is refused only with a buffer; for a null pv, c is ignored.
    if (!object || (pv && c < 0)) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (object->kind()) {
        case ObjKind::Font: {
            auto font = std::static_pointer_cast<FontObject>(object);
            if (!pv) return sizeof(LOGFONTW);
            if (c <= 0) return 0;
            // LOGFONTW is 92 bytes, 28 of them before lfFaceName: c = 28 copies everything but the
            // name and returns 28, while c = 200 copies and returns 92.
            const int n = std::min<int>(c, sizeof(LOGFONTW));
            std::memcpy(pv, &font->lf, static_cast<size_t>(n));
            return n;
        }
        case ObjKind::Bitmap: {
            auto bitmap = std::static_pointer_cast<BitmapObject>(object);
            BITMAP bm{};
            bm.bmWidth = bitmap->width;
            bm.bmHeight = bitmap->height;
            bm.bmWidthBytes = bitmap->widthBytes;
            bm.bmPlanes = bitmap->planes;
            bm.bmBitsPixel = bitmap->bitsPixel;
            return Copy(pv, c, &bm, sizeof bm);
        }
        case ObjKind::Pen: {
            auto pen = std::static_pointer_cast<PenObject>(object);
            if (!pen->extended) {
                LOGPEN lp{pen->style & ~PS_TYPE_MASK, POINT{static_cast<LONG>(pen->width), 0}, pen->color};
                return Copy(pv, c, &lp, sizeof lp);
            }
            const size_t head = offsetof(EXTLOGPEN, elpStyleEntry);
            // The style entries start at head, inside EXTLOGPEN itself. Without entries the buffer
            // still holds a whole EXTLOGPEN but only head bytes are reported; 3 entries make it
            // head + 12.
            std::vector<BYTE> record(std::max(sizeof(EXTLOGPEN), head + 4 * pen->userStyle.size()), 0);
            EXTLOGPEN elp{};
            elp.elpPenStyle = pen->style;
            // Only a geometric pen reports its stored width.
            elp.elpWidth = pen->Geometric() ? pen->width : 1;
            elp.elpBrushStyle = pen->brushStyle;
            elp.elpColor = pen->color;
            elp.elpHatch = pen->hatch;
            elp.elpNumEntries = static_cast<DWORD>(pen->userStyle.size());
            std::memcpy(record.data(), &elp, head);
            if (!pen->userStyle.empty())
                std::memcpy(record.data() + head, pen->userStyle.data(), 4 * pen->userStyle.size());
            return Copy(pv, c, record.data(), static_cast<int>(head + 4 * pen->userStyle.size()));
        }
        case ObjKind::Brush: {
            auto brush = std::static_pointer_cast<BrushObject>(object);
            // The hatch is passed on for BS_HATCHED alone; for BS_DIBPATTERNPT the usage value
            // then takes the place of the colour.
            LOGBRUSH lb{brush->style, brush->color, brush->style == BS_HATCHED ? brush->hatch : 0};
            if (brush->style == BS_DIBPATTERNPT) lb.lbColor = brush->usage;
            return Copy(pv, c, &lb, sizeof lb);
        }
        case ObjKind::LogPalette: {
            // A palette's record is just its entry count, so two bytes are enough.
            const WORD count = static_cast<WORD>(std::static_pointer_cast<LogPaletteObject>(object)->entries.size());
            return Copy(pv, c, &count, sizeof count);
        }
        default: SetLastError(ERROR_INVALID_HANDLE); return 0;
    }
}

WINPLAT_API HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    auto dc = DcOf(hdc);
    if (!dc) return nullptr;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    // Pens share one slot, so both pen types give the same handle, whichever sort of pen is
    // selected.
    switch (type) {
        case OBJ_PEN:
        case OBJ_EXTPEN: return dc->state.pen.handle();
        case OBJ_BRUSH: return dc->state.brush.handle();
        case OBJ_FONT: return dc->state.font.handle();
        case OBJ_BITMAP: return dc->state.bitmap.handle();
        case OBJ_PAL: return dc->state.palette.handle();
        default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}
