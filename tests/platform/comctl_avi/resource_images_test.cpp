// Image lists made from a bitmap resource: the strip cut by the image width, the mask colour clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/modules.h"

namespace {

TEST(ResourceImages, AListIsLoadedFromABitmapStrip) {
    const std::string path = CLIPS_PATH;
    HMODULE module = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(module, nullptr);
    HIMAGELIST il = ImageList_LoadImageW(module, MAKEINTRESOURCEW(4), 4, 1, RGB(255, 0, 255), IMAGE_BITMAP, 0);
    ASSERT_NE(il, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(il), 2);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(il, &cx, &cy);
    EXPECT_EQ(cx, 4);
    EXPECT_EQ(cy, 4);  // the bitmap's height
    // Drawn transparently over white: the magenta corner is clear.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 8;
    bi.bmiHeader.biHeight = -4;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<uint32_t*>(bits);
    std::fill(px, px + 32, 0xFFFFFFu);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    EXPECT_TRUE(ImageList_Draw(il, 0, dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_TRUE(ImageList_Draw(il, 1, dc, 4, 0, ILD_TRANSPARENT));
    EXPECT_EQ(px[0] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(px[1] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px[4] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(px[8 * 3 + 7] & 0xFFFFFF, 0x0000FFu);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    ImageList_Destroy(il);
    // No such bitmap, or a kind of image the lists do not load: no list.
    EXPECT_EQ(ImageList_LoadImageW(module, MAKEINTRESOURCEW(99), 4, 1, CLR_NONE, IMAGE_BITMAP, 0), nullptr);
    EXPECT_EQ(ImageList_LoadImageW(module, MAKEINTRESOURCEW(4), 4, 1, CLR_NONE, IMAGE_ICON, 0), nullptr);
    FreeLibrary(module);
}

}  // namespace
