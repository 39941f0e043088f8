// List services: a settings file's My Tab keys, the image list of the three list-row marks and the
// weight-unit tip of a hovered media weight.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "builtin_settings.h"
#include "dproc_fixture.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "media_lists.h"
#include "win/commctrl.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/modules.h"
#include "win/user.h"

namespace {

class ListServicesTest : public zt::MachineTest {};

TEST_F(ListServicesTest, MyTabKeyHasAValueInTheFile) {
    const std::string text =
        "[MyTab_Management]\r\nType=2\r\nMT_MngOpen=1\r\nMT_MngShare=\r\nMT_MngEdit=Default01\r\n"
        "[Other]\r\nMT_MngGuide=1\r\n";
    HANDLE h = CreateFileW(u"C:\\mytab.ini", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
    struct Case {
        const WCHAR* key;
        BOOL has;
    } cases[] = {{u"MT_MngOpen", TRUE},
                 {u"MT_MngShare", TRUE},   // an empty value is a value
                 {u"MT_MngEdit", TRUE},    // even one that reads as a default
                 {u"MT_MngGuide", FALSE},  // another section's
                 {u"MT_Missing", FALSE}};
    for (const Case& c : cases) EXPECT_EQ(HasMyTabIniKey(c.key, u"C:\\mytab.ini"), c.has);
    EXPECT_FALSE(HasMyTabIniKey(u"MT_MngOpen", u"C:\\none.ini"));
    EXPECT_FALSE(HasMyTabIniKey(nullptr, u"C:\\mytab.ini"));
}

TEST_F(ListServicesTest, ListRowMarksFromTheImageLibrary) {
    HMODULE images = LoadLibraryW(mt::Wide(zt::BinDir() + "/ZELTOR_R.DLL").c_str());
    ASSERT_NE(images, nullptr);
    SetMarkImageModule(images);
    HIMAGELIST list = LoadStopIconImageList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 15);
    EXPECT_EQ(cy, 15);
    // Drawn over white: nothing of the first, the box of the second, the box and its tick in the third.
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 60;
    bi.bmiHeader.biHeight = -20;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP surface = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(surface, nullptr);
    HGDIOBJ old = SelectObject(dc, surface);
    RECT all = {0, 0, 60, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (int i = 0; i < 3; ++i) ImageList_Draw(list, i, dc, 2 + i * 20, 2, ILD_TRANSPARENT);
    auto pixel = [&](int x, int y) {
        const DWORD p = static_cast<const DWORD*>(bits)[y * 60 + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    struct Pixel {
        int x, y;
        COLORREF colour;
    } pixels[] = {{2 + 2, 2 + 2, RGB(255, 255, 255)}, {2 + 7, 2 + 7, RGB(255, 255, 255)},
                  {22 + 2, 2 + 2, RGB(0, 0, 0)},      {22 + 7, 2 + 7, RGB(255, 255, 255)},
                  {22, 2, RGB(255, 255, 255)},        {42 + 2, 2 + 2, RGB(0, 0, 0)},
                  {42 + 6, 2 + 9, RGB(0, 0, 0)},      {42 + 9, 2 + 9, RGB(255, 255, 255)}};
    for (const Pixel& p : pixels) EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
    ImageList_Destroy(list);
    // A library without the strips: an empty list all the same.
    HMODULE other = LoadLibraryW(mt::Wide(FWTEST_PATH).c_str());
    ASSERT_NE(other, nullptr);
    SetMarkImageModule(other);
    list = LoadStopIconImageList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    ImageList_Destroy(list);
    SetMarkImageModule(nullptr);
    FreeLibrary(other);
    FreeLibrary(images);
}

}  // namespace
