// Engine surfaces: device-managed surfaces (the driver draws them itself) and bitmaps whose pixels the
// engine and later drawing write.
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "engine_objects.h"
#include "win/engine.h"

using namespace plat::gdi;

namespace {

// Creates surfaces, ties each to the SURFOBJ a driver holds and controls how long it lives. The
// constructor and destructor keep a map of live records, from which SurfaceOf turns a driver's
// pointer into a shared reference or null. EngLockSurface adds a counted reference that
// EngUnlockSurface drops, while EngDeleteSurface removes the handle. One mutex guards both maps,
// and the destructor takes it too, so a last reference must never be dropped while it is held.
std::mutex g_lock;
// Every live surface by its record, so a SURFOBJ* from a driver is checked before it is used.
std::map<const SURFOBJ*, SurfaceObject*>& Records() {
    // Never destroyed, so surfaces that go away at program exit can still remove their records.
    static auto* records = new std::map<const SURFOBJ*, SurfaceObject*>();
    return *records;
}
// Locked surfaces stay alive until unlocked, even when deleted in between.
struct Lock {
    std::shared_ptr<SurfaceObject> surface;
    int count = 0;
};
std::map<const SURFOBJ*, Lock>& Locks() {
    static auto* locks = new std::map<const SURFOBJ*, Lock>();
    return *locks;
}

template <class T>
T Fail(DWORD code, T value) {
    SetLastError(code);
    return value;
}

ULONG BitsPerPixel(ULONG format) {
    switch (format) {
        case BMF_1BPP: return 1;
        case BMF_4BPP: return 4;
        case BMF_8BPP: return 8;
        case BMF_16BPP: return 16;
        case BMF_24BPP: return 24;
        case BMF_32BPP: return 32;
        default: return 0;
    }
}

// 1-bit and 4-bit formats give 0 because several pixels share a byte; FillRect handles those by
// shifting.
ULONG BytesPerPixel(ULONG format) {
    switch (format) {
        case BMF_8BPP: return 1;
        case BMF_16BPP: return 2;
        case BMF_24BPP: return 3;
        case BMF_32BPP: return 4;
        default: return 0;
    }
}

// Scan lines and sizes beyond this are refused: lDelta and cjBits must hold them.
constexpr unsigned long long kMaxBits = 0x7FFFFFFFull;

// The record can name its handle only after AddObject has produced the value.
HSURF Register(const std::shared_ptr<SurfaceObject>& s) {
    const uintptr_t value = AddObject(s);
    s->so.hsurf = HandleOf<HSURF>(value);
    return s->so.hsurf;
}

}  // namespace

namespace plat::gdi {

SurfaceObject::SurfaceObject() {
    std::lock_guard<std::mutex> lock(g_lock);
    Records()[&so] = this;
}

SurfaceObject::~SurfaceObject() {
    std::lock_guard<std::mutex> lock(g_lock);
    Records().erase(&so);
}

std::shared_ptr<SurfaceObject> SurfaceOf(const SURFOBJ* pso) {
    if (!pso) return nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Records().find(pso);
    // Yields null when the last reference is gone but the destructor is still waiting for the
    // lock. Reading the object is sound at that point, as it cannot finish dying before it has
    // erased its entry.
    return it == Records().end() ? nullptr : it->second->weak_from_this().lock();
}

}  // namespace plat::gdi

WINPLAT_API HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
    if (sizl.cx <= 0 || sizl.cy <= 0 || iFormatCompat < BMF_1BPP || iFormatCompat > BMF_32BPP)
        return Fail<HSURF>(ERROR_INVALID_PARAMETER, nullptr);
    // No pixels are allocated and scan0 stays null, which is how the drawing services recognise a
    // device surface.
    auto s = std::make_shared<SurfaceObject>();
    s->size = sizl;
    s->so.dhsurf = dhsurf;
    s->so.sizlBitmap = sizl;
    s->so.iBitmapFormat = iFormatCompat;
    s->so.iType = STYPE_DEVICE;
    s->so.iUniq = 1;
    return Register(s);
}

WINPLAT_API HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
    const ULONG depth = BitsPerPixel(iFormat);
    if (!depth || sizl.cx <= 0 || sizl.cy <= 0) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    // Bytes of one row, rounded up: 10 pixels at 1 bit take 2 bytes. The 64-bit arithmetic keeps a
    // wide bitmap from overflowing.
    const unsigned long long pixels = (static_cast<unsigned long long>(sizl.cx) * depth + 7) / 8;
    unsigned long long stride;
    if (pvBits) {
        // For the caller's own pixels lWidth is the row length in bytes and must hold a full row.
        // It is ignored when the engine allocates.
        if (lWidth <= 0 || static_cast<unsigned long long>(lWidth) < pixels)
            return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
        stride = static_cast<unsigned long long>(lWidth);
    } else {
        // Rows are padded to 4 bytes: 5 pixels at 24 bits are 15 bytes, stored as 16.
        stride = (pixels + 3) & ~3ull;
    }
    const unsigned long long total = stride * static_cast<unsigned long long>(sizl.cy);
    if (stride > kMaxBits || total > kMaxBits) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);

    auto s = std::make_shared<SurfaceObject>();
    BYTE* bits = static_cast<BYTE*>(pvBits);
    if (!bits) {
        // Only engine-made pixels go into owned. A caller's buffer is not freed here and has to
        // outlast the surface.
        s->owned.reset(new (std::nothrow) BYTE[total]);
        if (!s->owned) return Fail<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
        bits = s->owned.get();
        if (!(fl & BMF_NOZEROINIT)) std::memset(bits, 0, total);
    }
    const bool topDown = (fl & BMF_TOPDOWN) != 0;
    s->size = sizl;
    s->bytesPerPixel = BytesPerPixel(iFormat);
    s->bitsPerPixel = depth;
    // Bottom-up bitmaps start at the last row in memory and step backwards. With a stride of 16
    // and 3 rows, scan0 is bits + 32 and delta is -16, so row 2 lands on bits.
    s->delta = topDown ? static_cast<LONG>(stride) : -static_cast<LONG>(stride);
    s->scan0 = topDown ? bits : bits + (total - stride);
    s->so.sizlBitmap = sizl;
    s->so.cjBits = static_cast<ULONG>(total);
    s->so.pvBits = bits;
    s->so.pvScan0 = s->scan0;
    s->so.lDelta = s->delta;
    s->so.iUniq = 1;
    s->so.iBitmapFormat = iFormat;
    s->so.iType = STYPE_BITMAP;
    s->so.fjBitmap = static_cast<USHORT>(fl & (BMF_TOPDOWN | BMF_NOZEROINIT | BMF_DONTCACHE | BMF_USERMEM));
    // The bitmap handle is the surface handle under another type, so the surface services accept
    // it after a cast.
    return reinterpret_cast<HBITMAP>(Register(s));
}

WINPLAT_API BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
    auto s = GetAs<SurfaceObject>(hsurf);
    auto dev = GetAs<DeviceObject>(hdev);
    // Both handles are checked before the surface is changed, so a failed call leaves the old
    // association.
    if (!s || !dev) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    s->so.hdev = hdev;
    s->so.dhpdev = dev->dhpdev;
    s->hooks = flHooks;
    return TRUE;
}

WINPLAT_API BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf) {
    auto s = GetAs<SurfaceObject>(hsurf);
    if (!s) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    s->banding = true;
    return TRUE;
}

WINPLAT_API SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf) {
    auto s = GetAs<SurfaceObject>(hsurf);
    if (!s) return Fail<SURFOBJ*>(ERROR_INVALID_HANDLE, nullptr);
    std::lock_guard<std::mutex> lock(g_lock);
    // The first lock creates the entry with a count of 0; later ones raise the count, and each
    // needs its own unlock.
    Lock& l = Locks()[&s->so];
    l.surface = s;
    ++l.count;
    return &s->so;
}

WINPLAT_API VOID APIENTRY EngUnlockSurface(SURFOBJ* pso) {
    std::shared_ptr<SurfaceObject> released;  // dropped after the lock: it may be the last reference
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Locks().find(pso);
    // A pointer that is not locked is ignored, and the reference is kept until the count reaches
    // 0.
    if (it == Locks().end() || --it->second.count > 0) return;
    released = std::move(it->second.surface);
    Locks().erase(it);
}

WINPLAT_API BOOL APIENTRY EngDeleteSurface(HSURF hsurf) {
    // Takes away the handle only; a surface that is locked or in use by a drawing call lives on
    // until that reference is dropped.
    return RemoveObject(hsurf, ObjKind::Surface) ? TRUE : Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
}

namespace {

// Fills the part of r that lies on the bitmap (and inside clip, when given) with the colour index.
void FillRect(SurfaceObject& s, const RECTL& r, const RECTL* clip, ULONG iColor) {
    // Cutting the rectangle to the bitmap keeps the writes below inside its rows. An inverted or
    // outside rectangle leaves both loops empty.
    LONG left = r.left > 0 ? r.left : 0;
    LONG top = r.top > 0 ? r.top : 0;
    LONG right = r.right < s.size.cx ? r.right : s.size.cx;
    LONG bottom = r.bottom < s.size.cy ? r.bottom : s.size.cy;
    if (clip) {
        if (clip->left > left) left = clip->left;
        if (clip->top > top) top = clip->top;
        if (clip->right < right) right = clip->right;
        if (clip->bottom < bottom) bottom = clip->bottom;
    }
    BYTE pixel[4];
    // Splits the colour low byte first: 0x00112233 becomes 33 22 11 00, of which a 24-bit pixel
    // takes the first three.
    for (ULONG i = 0; i < 4; ++i) pixel[i] = static_cast<BYTE>(iColor >> (8 * i));
    for (LONG y = top; y < bottom; ++y) {
        // Multiplied as ptrdiff_t, since delta is negative for bottom-up bitmaps.
        BYTE* row = s.scan0 + static_cast<ptrdiff_t>(y) * s.delta;
        for (LONG x = left; x < right; ++x) {
            if (s.bitsPerPixel == 1) {
                // The leftmost pixel is the byte's high bit.
                const BYTE bit = static_cast<BYTE>(0x80u >> (x & 7));
                // Pixel 10 is in byte 1 under bit 0x20; the other seven pixels of the byte are
                // kept.
                row[x >> 3] = (iColor & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
            } else if (s.bitsPerPixel == 4) {
                // The leftmost pixel is the byte's high half.
                const int shift = (x & 1) ? 0 : 4;
                row[x >> 1] = static_cast<BYTE>((row[x >> 1] & ~(0xF << shift)) | ((iColor & 0xF) << shift));
            } else {
                std::memcpy(row + static_cast<size_t>(x) * s.bytesPerPixel, pixel, s.bytesPerPixel);
            }
        }
    }
    // Counts up even when the clipped rectangle was empty.
    ++s.so.iUniq;
}

}  // namespace

WINPLAT_API BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
    auto s = SurfaceOf(pso);
    if (!s || !prcl) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    // A device surface has no pixels to fill, so the call is refused before FillRect would use
    // scan0.
    if (!s->scan0) return Fail<BOOL>(ERROR_NOT_SUPPORTED, FALSE);
    FillRect(*s, *prcl, nullptr, iColor);
    return TRUE;
}
