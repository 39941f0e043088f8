// Image lists: adding strips, masks from bitmaps, colours and icons, and the pixels each drawing style
// leaves on a DC.
#include <gtest/gtest.h>

#include <vector>

#include "win/commctrl.h"
#include "win/gdi.h"

namespace {

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kMagenta = 0xFF00FF, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

// A 32-bit bitmap of w x h whose pixels (0x00RRGGBB, top row first) come from f(x, y).
template <class F>
HBITMAP Bitmap(int w, int h, F f, uint32_t** pixels = nullptr) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* p = static_cast<uint32_t*>(bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[y * w + x] = f(x, y);
    if (pixels) *pixels = p;
    return bm;
}

// A strip of two 4 x 4 images: red with a magenta top-left corner, then blue.
HBITMAP Strip() {
    return Bitmap(8, 4, [](int x, int y) { return x < 4 ? (x == 0 && y == 0 ? kMagenta : kRed) : kBlue; });
}

// A monochrome mask of the strip: set (transparent) at each image's top-left pixel.
HBITMAP Mask() {
    const BYTE rows[4][2] = {{0x88, 0}, {0, 0}, {0, 0}, {0, 0}};  // pixels 0 and 4 of the first row
    return CreateBitmap(8, 4, 1, 1, rows);
}

// A memory DC over a green 16 x 16 picture, read back after drawing.
class Canvas {
public:
    Canvas() {
        bm_ = Bitmap(
            16, 16, [](int, int) { return kGreen; }, &bits_);
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, bm_);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bm_);
    }
    HDC dc() const { return dc_; }
    uint32_t At(int x, int y) const { return bits_[y * 16 + x] & 0xFFFFFF; }

private:
    uint32_t* bits_ = nullptr;
    HBITMAP bm_;
    HDC dc_;
    HGDIOBJ old_;
};

TEST(ImageLists, StripsAreCutIntoImagesAndCounted) {
    HIMAGELIST il = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 2);
    ASSERT_NE(il, nullptr);
    HBITMAP strip = Strip(), mask = Mask();
    EXPECT_EQ(ImageList_Add(il, strip, mask), 0);
    EXPECT_EQ(ImageList_AddMasked(il, strip, RGB(0xFF, 0, 0xFF)), 2);
    EXPECT_EQ(ImageList_GetImageCount(il), 4);
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(il, &cx, &cy));
    EXPECT_EQ(cx, 4);
    EXPECT_EQ(cy, 4);
    // The caller's bitmap keeps its mask colour.
    Canvas probe;
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, strip);
    BitBlt(probe.dc(), 0, 0, 8, 4, src, 0, 0, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
    EXPECT_EQ(probe.At(0, 0), kMagenta);
    EXPECT_TRUE(ImageList_Remove(il, 1));
    EXPECT_EQ(ImageList_GetImageCount(il), 3);
    EXPECT_FALSE(ImageList_Remove(il, 3));
    EXPECT_TRUE(ImageList_RemoveAll(il));
    EXPECT_EQ(ImageList_GetImageCount(il), 0);
    // A bitmap narrower than one image adds nothing.
    HBITMAP narrow = Bitmap(3, 4, [](int, int) { return kRed; });
    EXPECT_EQ(ImageList_Add(il, narrow, nullptr), -1);
    EXPECT_TRUE(ImageList_Destroy(il));
    // A gone or made-up handle fails every call.
    EXPECT_FALSE(ImageList_Destroy(il));
    EXPECT_EQ(ImageList_Add(il, strip, nullptr), -1);
    EXPECT_EQ(ImageList_GetImageCount(reinterpret_cast<HIMAGELIST>(0x1234)), 0);
    EXPECT_EQ(ImageList_Create(0, 16, ILC_MASK, 1, 1), nullptr);
    DeleteObject(strip);
    DeleteObject(mask);
    DeleteObject(narrow);
}

TEST(ImageLists, EachStyleLeavesItsPixels) {
    const struct {
        const char* name;
        UINT create;
        COLORREF listBack;
        UINT style;
        COLORREF fg;
        uint32_t clearPixel, solidPixel;
    } cases[] = {
        {"normal, no background", ILC_MASK, CLR_NONE, ILD_NORMAL, CLR_DEFAULT, kGreen, kRed},
        {"normal, white background", ILC_MASK, RGB(255, 255, 255), ILD_NORMAL, CLR_DEFAULT, kWhite, kRed},
        {"transparent over a background", ILC_MASK, RGB(255, 255, 255), ILD_TRANSPARENT, CLR_DEFAULT, kGreen, kRed},
        {"the mask", ILC_MASK, CLR_NONE, ILD_MASK, CLR_DEFAULT, kWhite, 0},
        {"selected", ILC_MASK, CLR_NONE, ILD_SELECTED, RGB(0, 0, 0), kGreen, 0x7F0000},
        {"focus", ILC_MASK, CLR_NONE, ILD_FOCUS, RGB(0, 0, 0), kGreen, 0xBF0000},
        {"a list without masks", ILC_COLOR32, CLR_NONE, ILD_TRANSPARENT, CLR_DEFAULT, kMagenta, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HIMAGELIST il = ImageList_Create(4, 4, c.create, 2, 2);
        HBITMAP strip = Strip(), mask = Mask();
        ASSERT_EQ(ImageList_Add(il, strip, mask), 0);
        ImageList_SetBkColor(il, c.listBack);
        Canvas canvas;
        ASSERT_TRUE(ImageList_DrawEx(il, 0, canvas.dc(), 5, 6, 0, 0, CLR_DEFAULT, c.fg, c.style));
        EXPECT_EQ(canvas.At(5, 6), c.clearPixel);
        EXPECT_EQ(canvas.At(6, 7), c.solidPixel);
        EXPECT_EQ(canvas.At(4, 6), kGreen);  // nothing outside the image
        EXPECT_EQ(canvas.At(9, 6), kGreen);
        ImageList_Destroy(il);
        DeleteObject(strip);
        DeleteObject(mask);
    }
}

TEST(ImageLists, PartsAndBackgroundsAskedByTheCaller) {
    HIMAGELIST il = ImageList_Create(4, 4, ILC_MASK, 2, 2);
    HBITMAP strip = Strip(), mask = Mask();
    ImageList_Add(il, strip, mask);
    Canvas canvas;
    // Only the part asked for, and the background given by the call.
    ASSERT_TRUE(ImageList_DrawEx(il, 1, canvas.dc(), 0, 0, 2, 3, RGB(0, 0, 0), CLR_DEFAULT, ILD_NORMAL));
    EXPECT_EQ(canvas.At(0, 0), 0u);  // the blue image's own clear corner, on black
    EXPECT_EQ(canvas.At(1, 2), kBlue);
    EXPECT_EQ(canvas.At(2, 0), kGreen);
    EXPECT_EQ(canvas.At(0, 3), kGreen);
    EXPECT_FALSE(ImageList_Draw(il, 2, canvas.dc(), 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(il, 0, nullptr, 0, 0, ILD_NORMAL));
    ImageList_Destroy(il);
    DeleteObject(strip);
    DeleteObject(mask);
}

TEST(ImageLists, IconsBringTheirMasksAndAreScaled) {
    // An 8 x 8 icon: blue, its left half clear.
    HBITMAP color = Bitmap(8, 8, [](int, int) { return kBlue; });
    HBITMAP andMask = Bitmap(8, 8, [](int x, int) { return x < 4 ? kWhite : 0u; });
    ICONINFO ii{TRUE, 0, 0, andMask, color};
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(icon, nullptr);
    // The icon holds its own copy: the bitmaps are the caller's and may go at once.
    EXPECT_TRUE(DeleteObject(color));
    EXPECT_TRUE(DeleteObject(andMask));
    HIMAGELIST il = ImageList_Create(4, 4, ILC_MASK | ILC_COLOR32, 1, 1);
    EXPECT_EQ(ImageList_AddIcon(il, icon), 0);
    EXPECT_EQ(ImageList_ReplaceIcon(il, 0, icon), 0);
    EXPECT_EQ(ImageList_ReplaceIcon(il, 5, icon), -1);
    EXPECT_EQ(ImageList_GetImageCount(il), 1);
    Canvas canvas;
    ASSERT_TRUE(ImageList_Draw(il, 0, canvas.dc(), 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(canvas.At(0, 0), kGreen);
    EXPECT_EQ(canvas.At(1, 3), kGreen);
    EXPECT_EQ(canvas.At(2, 0), kBlue);
    EXPECT_EQ(canvas.At(3, 3), kBlue);
    ImageList_Destroy(il);
    DestroyIcon(icon);
}

}  // namespace
