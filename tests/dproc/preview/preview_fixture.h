// What the preview tests draw with: the real pictures of ZELTOR_R as the preview's picture module,
// and a memory DC on a 32-bit top-down DIB section whose pixels (0x00RRGGBB) a test can read. Base is
// the fixture below it (the settings services, or none). TearDown unsets what a test recorded with.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "framework/preview/picture_blits.h"
#include "test_root.h"
#include "win/gdi.h"
#include "win/modules.h"

namespace pt {

// A blit the preview made: the picture, its ROP and where.
struct Drawn {
    LONG id;
    DWORD rop;
    int x, y;
    bool operator==(const Drawn&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Drawn& d) {
    return o << "{" << d.id << ", " << std::hex << "0x" << d.rop << std::dec << ", " << d.x << ", " << d.y << "}";
}
// Every blit the preview makes from now on, appended to `into`.
inline void RecordBlits(std::vector<Drawn>* into) {
    SetPreviewBlitRecorder(
        [](void* c, const PreviewBlit& b) {
            static_cast<std::vector<Drawn>*>(c)->push_back({b.id, b.rop, b.x, b.y});
        },
        into);
}

template <class Base>
class PreviewTest : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        const std::string path = zt::BinDir() + "/ZELTOR_R.DLL";
        images_ = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
        ASSERT_NE(images_, nullptr);
        SetPreviewImageModule(images_);
    }
    void TearDown() override {
        SetPreviewBlitRecorder(nullptr, nullptr);
        SetPreviewImageModule(nullptr);
        if (dc_) {
            SelectObject(dc_, old_);
            DeleteObject(bitmap_);
            DeleteDC(dc_);
        }
        if (images_) FreeLibrary(images_);
        Base::TearDown();
    }
    // The DC to draw into, width x height pixels.
    void OpenCanvas(int width, int height) {
        BITMAPINFO bi;
        std::memset(&bi, 0, sizeof bi);
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc_, nullptr);
        bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        ASSERT_NE(bitmap_, nullptr);
        old_ = SelectObject(dc_, bitmap_);
        width_ = width;
    }
    uint32_t Pixel(int x, int y) const { return bits_[y * width_ + x] & 0xFFFFFF; }

    HMODULE images_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
    int width_ = 0;
};

}  // namespace pt
