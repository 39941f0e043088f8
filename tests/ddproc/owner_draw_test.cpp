// The owner-draw helpers on a 32-bit surface: the background colour by state and control kind.
#include <gtest/gtest.h>

#include <cstring>

#include "owner_draw.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/user.h"

namespace {

class OwnerDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 120;
    info.bmiHeader.biHeight = -16;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    ASSERT_NE(bitmap_, nullptr);
    old_ = SelectObject(dc_, bitmap_);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  DRAWITEMSTRUCT Item(UINT type, UINT state) {
    DRAWITEMSTRUCT d{};
    d.CtlType = type;
    d.itemState = state;
    d.hDC = dc_;
    d.rcItem = {0, 0, 120, 16};
    return d;
  }
  // The pixel as a COLORREF (the surface holds BGRA).
  COLORREF At(int x, int y) const {
    const DWORD p = bits_[y * 120 + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  DWORD* bits_ = nullptr;
};

TEST_F(OwnerDraw, BackgroundByStateAndControl) {
  const struct {
    UINT type, state;
    int colour;
  } cases[] = {
      {ODT_COMBOBOX, 0, COLOR_WINDOW},
      {ODT_COMBOBOX, ODS_SELECTED, COLOR_HIGHLIGHT},
      {ODT_COMBOBOX, ODS_SELECTED | ODS_DISABLED, COLOR_INACTIVECAPTION},
      {ODT_COMBOBOX, ODS_DISABLED, COLOR_BTNFACE},
      {ODT_LISTBOX, ODS_SELECTED | ODS_DISABLED, COLOR_HIGHLIGHT},
      {ODT_LISTBOX, ODS_DISABLED, COLOR_WINDOW},
  };
  for (const auto& c : cases) {
    const DRAWITEMSTRUCT d = Item(c.type, c.state);
    DrawItemBackground(&d);
    EXPECT_EQ(At(60, 8), GetSysColor(c.colour)) << c.type << " " << c.state;
  }
}

}  // namespace
