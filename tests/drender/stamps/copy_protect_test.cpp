// The copy-protect pattern: mask combination, bitmap loading and the page hook's conditions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "drender_fixture.h"
#include "rdr_helpers.h"
#include "win/gdi.h"

struct RdrPatternBitmap {
  BITMAP bm;
  BYTE* pBits;
};
void Rdr_OrPattern(RdrPatternBitmap* target, const RdrPatternBitmap* source, int kind);
DWORD Rdr_LoadPatternBitmap(HMODULE module, RdrPatternBitmap* out, WORD id);

namespace {

RdrPatternBitmap Make(std::vector<BYTE>& bits, LONG width, LONG height) {
  RdrPatternBitmap b{};
  b.bm.bmWidth = width;
  b.bm.bmHeight = height;
  b.bm.bmWidthBytes = (width + 7) / 8;
  bits.assign(static_cast<size_t>(b.bm.bmWidthBytes) * height, 0);
  b.pBits = bits.data();
  return b;
}

TEST(CopyProtectMasks, BuiltInPatternsAndTiledSources) {
  std::vector<BYTE> tb, sb;
  RdrPatternBitmap t = Make(tb, 32, 20);
  Rdr_OrPattern(&t, nullptr, 1);
  EXPECT_EQ(tb[0], 0x0F);
  EXPECT_EQ(tb[1], 0xFF);
  EXPECT_EQ(tb[8 * 4 + 1], 0x0F);      // rows 8 to 11: 0xFF 0x0F
  EXPECT_EQ(tb[16 * 4 + 2], 0x0F);     // row 16 repeats row 0
  RdrPatternBitmap u = Make(tb, 16, 5);
  Rdr_OrPattern(&u, nullptr, 2);
  EXPECT_EQ((std::vector<BYTE>{tb[0], tb[2], tb[4], tb[6], tb[8]}), (std::vector<BYTE>{0x77, 0xFF, 0xDD, 0xFF, 0x77}));
  RdrPatternBitmap v = Make(tb, 24, 3);
  RdrPatternBitmap s = Make(sb, 8, 2);
  sb[0] = 0x01;
  sb[1] = 0x80;
  Rdr_OrPattern(&v, &s, 1);
  EXPECT_EQ(tb, (std::vector<BYTE>{0x01, 0x01, 0x01, 0x80, 0x80, 0x80, 0x01, 0x01, 0x01}));
}

TEST(CopyProtectMasks, MissingModuleOrBitmapLoadsNothing) {
  RdrPatternBitmap b{};
  EXPECT_EQ(Rdr_LoadPatternBitmap(nullptr, &b, 1011), 0u);
  EXPECT_EQ(b.pBits, nullptr);
}

class CopyProtectHook : public zt::PdevTest {};

TEST_F(CopyProtectHook, WithoutTheDriverModeNothingIsTiled) {
  dm().bCopyProtect = 1;
  dm().nCPE_SS_Placement = 0;
  pdev->dwCpTileWidth = 100;
  pdev->dwCpTileHeight = 100;
  EXPECT_FALSE(Rdr_CopyProtectPageHook(pdev, 0));
  EXPECT_TRUE(Take().empty());
}

}  // namespace
