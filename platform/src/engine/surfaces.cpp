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

std::mutex g_lock;
// Every live surface by its record, so a SURFOBJ* from a driver is checked before it is used.
std::map<const SURFOBJ*, SurfaceObject*>& Records() {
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

ULONG BytesPerPixel(ULONG format) {
  switch (format) {
    case BMF_8BPP:
      return 1;
    case BMF_24BPP:
      return 3;
    case BMF_32BPP:
      return 4;
    default:
      return 0;
  }
}

// Scan lines and sizes beyond this are refused: lDelta and cjBits must hold them.
constexpr unsigned long long kMaxBits = 0x7FFFFFFFull;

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
  return it == Records().end() ? nullptr : it->second->weak_from_this().lock();
}

}  // namespace plat::gdi

WINPLAT_API HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (sizl.cx <= 0 || sizl.cy <= 0 || iFormatCompat < BMF_1BPP || iFormatCompat > BMF_32BPP)
    return Fail<HSURF>(ERROR_INVALID_PARAMETER, nullptr);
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
  const ULONG bpp = BytesPerPixel(iFormat);
  if (!bpp || sizl.cx <= 0 || sizl.cy <= 0) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  const unsigned long long pixels = static_cast<unsigned long long>(sizl.cx) * bpp;
  unsigned long long stride;
  if (pvBits) {
    if (lWidth <= 0 || static_cast<unsigned long long>(lWidth) < pixels)
      return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    stride = static_cast<unsigned long long>(lWidth);
  } else {
    stride = (pixels + 3) & ~3ull;
  }
  const unsigned long long total = stride * static_cast<unsigned long long>(sizl.cy);
  if (stride > kMaxBits || total > kMaxBits) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);

  auto s = std::make_shared<SurfaceObject>();
  BYTE* bits = static_cast<BYTE*>(pvBits);
  if (!bits) {
    s->owned.reset(new (std::nothrow) BYTE[total]);
    if (!s->owned) return Fail<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    bits = s->owned.get();
    if (!(fl & BMF_NOZEROINIT)) std::memset(bits, 0, total);
  }
  const bool topDown = (fl & BMF_TOPDOWN) != 0;
  s->size = sizl;
  s->bytesPerPixel = bpp;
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
  return reinterpret_cast<HBITMAP>(Register(s));
}

WINPLAT_API BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  auto s = GetAs<SurfaceObject>(hsurf);
  auto dev = GetAs<DeviceObject>(hdev);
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
  Lock& l = Locks()[&s->so];
  l.surface = s;
  ++l.count;
  return &s->so;
}

WINPLAT_API VOID APIENTRY EngUnlockSurface(SURFOBJ* pso) {
  std::shared_ptr<SurfaceObject> released;  // dropped after the lock: it may be the last reference
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = Locks().find(pso);
  if (it == Locks().end() || --it->second.count > 0) return;
  released = std::move(it->second.surface);
  Locks().erase(it);
}

WINPLAT_API BOOL APIENTRY EngDeleteSurface(HSURF hsurf) {
  return RemoveObject(hsurf, ObjKind::Surface) ? TRUE : Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
}

WINPLAT_API BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  auto s = SurfaceOf(pso);
  if (!s || !prcl) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  if (!s->scan0) return Fail<BOOL>(ERROR_NOT_SUPPORTED, FALSE);
  const LONG left = prcl->left > 0 ? prcl->left : 0;
  const LONG top = prcl->top > 0 ? prcl->top : 0;
  const LONG right = prcl->right < s->size.cx ? prcl->right : s->size.cx;
  const LONG bottom = prcl->bottom < s->size.cy ? prcl->bottom : s->size.cy;
  BYTE pixel[4];
  for (ULONG i = 0; i < 4; ++i) pixel[i] = static_cast<BYTE>(iColor >> (8 * i));
  for (LONG y = top; y < bottom; ++y) {
    BYTE* row = s->scan0 + static_cast<ptrdiff_t>(y) * s->delta;
    for (LONG x = left; x < right; ++x)
      std::memcpy(row + static_cast<size_t>(x) * s->bytesPerPixel, pixel, s->bytesPerPixel);
  }
  ++s->so.iUniq;
  return TRUE;
}
