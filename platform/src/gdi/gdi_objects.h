// GDI and engine objects (device contexts, GDI's devices, surfaces, palettes) behind small handle numbers
// of their own range, so that a stale or forged HDC, HSURF or HPALETTE is detected instead of
// dereferenced. Not part of the Windows surface.
#pragma once
#include <cstdint>
#include <memory>

#include "win/types.h"

namespace plat::gdi {

enum class ObjKind {
    Dc,
    Device,
    Surface,
    Palette,
    DisplayDc,
    Font,
    Bitmap,
    LogPalette,
    Pen,
    Brush,
    Region,
    EnhMetaFile,
    MemoryDc,
    WindowDc
};

struct GdiObject {
    virtual ~GdiObject() = default;
    virtual ObjKind kind() const = 0;
};

// Stores the object and returns its handle value (never 0).
uintptr_t AddObject(std::shared_ptr<GdiObject> object);
// The object behind a handle when it is of the given kind, else null.
std::shared_ptr<GdiObject> GetObject(const void* handle, ObjKind kind);
// The object behind a handle whatever its kind, else null.
std::shared_ptr<GdiObject> GetAnyObject(const void* handle);
// Removes the handle; returns its object (null when unknown or of another kind).
std::shared_ptr<GdiObject> RemoveObject(const void* handle, ObjKind kind);

template <class T>
std::shared_ptr<T> GetAs(const void* handle) {
    return std::static_pointer_cast<T>(GetObject(handle, T::kKind));
}
template <class H>
H HandleOf(uintptr_t value) {
    return reinterpret_cast<H>(value);
}

}  // namespace plat::gdi
