// The DC state every DC kind shares, on a display DC (96 dots per inch): mapping modes and transforms to
// device pixels, SaveDC/RestoreDC, pens and brushes with their checks, selections and deletions,
// regions and the clip.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "win/gdi.h"

namespace {

class DcState : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests use dc without
    // checking it again.
    void SetUp() override {
        dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
    }
    void TearDown() override { DeleteDC(dc); }
    // LPtoDP writes its result over its input, so a local point is passed. The result has gone
    // through the world transform as well as the page mapping, which lets the transform test use
    // this helper too.
    POINT ToDevice(LONG x, LONG y) {
        POINT p{x, y};
        EXPECT_TRUE(LPtoDP(dc, &p, 1));
        return p;
    }
    HDC dc = nullptr;
};

struct MappingCase {
    const char* name;
    int mode;
    // A zero cx leaves the extents as the map mode set them. cy is not looked at, so a case that
    // sets extents needs a cx other than zero.
    SIZE window, viewport;  // set when not zero
    POINT windowOrg, viewportOrg;
    POINT logical, device;
};

// The whole table runs on one DC, so a mode has to work after whatever the case before it left
// behind. Each point is taken to pixels and back again.
TEST_F(DcState, MappingModesTakeLogicalPointsToDevicePixels) {
    // Text with origins: 10 - 5 + 100 = 105 and 20 - 5 + 200 = 215. In MM_LOMETRIC 254 tenths of a
    // millimetre are one inch, so 96 pixels, and y changes sign. Anisotropic: (60 - 10) * 200 /
    // 100 = 100 and (30 - 10) * -50 / 100 + 300 = 290. In the last case the scales are 4 and 8, so
    // 4 is used for both axes and y stays mirrored: 40 and -40.
    const MappingCase cases[] = {
        {"text", MM_TEXT, {}, {}, {0, 0}, {0, 0}, {10, 20}, {10, 20}},
        {"text with origins", MM_TEXT, {}, {}, {5, 5}, {100, 200}, {10, 20}, {105, 215}},
        {"tenths of a millimetre, y up", MM_LOMETRIC, {}, {}, {0, 0}, {0, 0}, {254, 254}, {96, -96}},
        {"hundredths of a millimetre", MM_HIMETRIC, {}, {}, {0, 0}, {0, 0}, {2540, -2540}, {96, 96}},
        {"hundredths of an inch", MM_LOENGLISH, {}, {}, {0, 0}, {0, 0}, {50, 100}, {48, -96}},
        {"thousandths of an inch", MM_HIENGLISH, {}, {}, {0, 0}, {0, 0}, {1000, 0}, {96, 0}},
        {"twips", MM_TWIPS, {}, {}, {0, 0}, {0, 0}, {720, -1440}, {48, 96}},
        {"anisotropic", MM_ANISOTROPIC, {100, 100}, {200, -50}, {10, 10}, {0, 300}, {60, 30}, {100, 290}},
        // One unit square: the larger viewport scale is cut to the smaller one.
        {"isotropic", MM_ISOTROPIC, {100, 100}, {200, 50}, {0, 0}, {0, 0}, {100, 100}, {50, 50}},
        {"isotropic keeps the sign", MM_ISOTROPIC, {100, 100}, {400, -800}, {0, 0}, {0, 0}, {10, 10}, {40, -40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(SetMapMode(dc, c.mode), 0);
        // The window extents go in before the viewport's: MM_ISOTROPIC fits the viewport to the
        // window that is set at that time, so the other order could give another scale.
        if (c.window.cx) {
            ASSERT_TRUE(SetWindowExtEx(dc, c.window.cx, c.window.cy, nullptr));
        }
        if (c.viewport.cx) {
            ASSERT_TRUE(SetViewportExtEx(dc, c.viewport.cx, c.viewport.cy, nullptr));
        }
        // Both origins are set even when zero, since they survive a change of map mode and those
        // of an earlier case would shift this one.
        SetWindowOrgEx(dc, c.windowOrg.x, c.windowOrg.y, nullptr);
        SetViewportOrgEx(dc, c.viewportOrg.x, c.viewportOrg.y, nullptr);
        const POINT d = ToDevice(c.logical.x, c.logical.y);
        EXPECT_EQ(d.x, c.device.x);
        EXPECT_EQ(d.y, c.device.y);
        POINT back = d;
        ASSERT_TRUE(DPtoLP(dc, &back, 1));
        // The points in the table land on whole pixels, so little is lost on the way back even
        // where a pixel is many units wide, such as about 26 in MM_HIMETRIC. A new case that falls
        // between pixels could miss by more than 3 there.
        EXPECT_NEAR(back.x, c.logical.x, 3);
        EXPECT_NEAR(back.y, c.logical.y, 3);
    }
}

TEST_F(DcState, FixedModesIgnoreExtentsAndZeroExtentsAreRefused) {
    SetMapMode(dc, MM_LOMETRIC);
    SIZE old{};
    // The call reports success but has no effect: the old extent handed back is the 254 that
    // belongs to the mode, and 254 units still make 96 pixels.
    EXPECT_TRUE(SetWindowExtEx(dc, 5, 5, &old));
    EXPECT_EQ(old.cx, 254);
    EXPECT_EQ(ToDevice(254, 0).x, 96);
    SetMapMode(dc, MM_ANISOTROPIC);
    // One zero is enough for a refusal, whichever axis it is on. The mapping divides by the window
    // extent, and by the viewport extent on the way back.
    EXPECT_FALSE(SetWindowExtEx(dc, 0, 10, nullptr));
    EXPECT_FALSE(SetViewportExtEx(dc, 10, 0, nullptr));
    // 0 means failure here, and the mode set before must still be in force afterwards.
    EXPECT_EQ(SetMapMode(dc, 99), 0);
    EXPECT_EQ(GetMapMode(dc), MM_ANISOTROPIC);
}

TEST_F(DcState, WorldTransformComposesInGdiOrder) {
    const XFORM rotate{0, 1, -1, 0, 0, 0};  // 90 degrees: (x, y) -> (-y, x)
    const XFORM shift{1, 0, 0, 1, 100, 0};
    EXPECT_FALSE(SetWorldTransform(dc, &rotate)) << "only in the advanced mode";
    ASSERT_EQ(SetGraphicsMode(dc, GM_ADVANCED), GM_COMPATIBLE);
    ASSERT_TRUE(SetWorldTransform(dc, &rotate));
    // x' = x * 0 + y * -1 and y' = x * 1 + y * 0, so (10, 0) becomes (0, 10).
    EXPECT_EQ(ToDevice(10, 0).y, 10);
    // Right multiply: the shift comes after the rotation; left multiply: before it.
    ASSERT_TRUE(ModifyWorldTransform(dc, &shift, MWT_RIGHTMULTIPLY));
    // The rotation gives (0, 10) and the shift then adds 100 to x: (100, 10).
    POINT p = ToDevice(10, 0);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 10);
    // Sets the plain rotation again, so that the second product does not build on the first.
    ASSERT_TRUE(SetWorldTransform(dc, &rotate));
    // Now the shift acts first: (10, 0) becomes (110, 0), which the rotation turns into (0, 110).
    ASSERT_TRUE(ModifyWorldTransform(dc, &shift, MWT_LEFTMULTIPLY));
    p = ToDevice(10, 0);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 110);
    // The world transform comes before the page mapping.
    SetMapMode(dc, MM_ANISOTROPIC);
    // The window extents are still the 1 by 1 of MM_TEXT, so the page mapping doubles the 110 from
    // the world transform to 220.
    SetViewportExtEx(dc, 2, 2, nullptr);
    EXPECT_EQ(ToDevice(10, 0).y, 220);
    EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), 0) << "not while a transform is set";
    // The determinant is 1 * 4 - 2 * 2 = 0, so the matrix has no inverse and DPtoLP could not undo
    // it. The DC is still in the advanced mode, as the switch above was refused; the refusal is
    // therefore due to the matrix.
    const XFORM singular{1, 2, 2, 4, 0, 0};
    EXPECT_FALSE(SetWorldTransform(dc, &singular));
    // MWT_IDENTITY does not use the matrix argument, so null is allowed. With the identity back in
    // place the DC may leave the advanced mode.
    ASSERT_TRUE(ModifyWorldTransform(dc, nullptr, MWT_IDENTITY));
    EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), GM_ADVANCED);
}

// SaveDC returns the number of the level it pushed. Level 1 holds R2_XORPEN with the default
// OPAQUE, level 2 R2_NOT with TRANSPARENT, and level 3 R2_BLACK with the position (7, 8).
TEST_F(DcState, SaveAndRestoreByDepthAndFromTheTop) {
    SetROP2(dc, R2_XORPEN);
    EXPECT_EQ(SaveDC(dc), 1);
    SetROP2(dc, R2_NOT);
    SetBkMode(dc, TRANSPARENT);
    EXPECT_EQ(SaveDC(dc), 2);
    SetROP2(dc, R2_BLACK);
    MoveToEx(dc, 7, 8, nullptr);
    EXPECT_EQ(SaveDC(dc), 3);
    // A negative number counts from the top, so -1 pops level 3, which holds the same values as
    // the DC has now.
    ASSERT_TRUE(RestoreDC(dc, -1));
    POINT at{};
    GetCurrentPositionEx(dc, &at);
    EXPECT_EQ(at.x, 7);
    EXPECT_EQ(GetROP2(dc), R2_BLACK);
    // A positive number names a level: going to 1 also discards level 2, which lay above it. The
    // stack is then empty, so the three calls at the end have nothing to restore.
    ASSERT_TRUE(RestoreDC(dc, 1));
    EXPECT_EQ(GetROP2(dc), R2_XORPEN);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_FALSE(RestoreDC(dc, 1)) << "level 1 was used up";
    EXPECT_FALSE(RestoreDC(dc, 0));
    EXPECT_FALSE(RestoreDC(dc, -1));
}

TEST_F(DcState, ModesRefuseValuesOutsideTheirRange) {
    // The raster operations run from 1 to 16, so 0 and 17 are the nearest values outside on either
    // side.
    EXPECT_EQ(SetROP2(dc, 0), 0);
    EXPECT_EQ(SetROP2(dc, 17), 0);
    EXPECT_EQ(SetPolyFillMode(dc, 3), 0);
    EXPECT_EQ(SetBkMode(dc, 0), 0);
    EXPECT_FALSE(SetMiterLimit(dc, 0.5f, nullptr));
    // The setters return the value they replace. Getting ALTERNATE here shows that the refused 3
    // changed nothing.
    EXPECT_EQ(SetPolyFillMode(dc, WINDING), ALTERNATE);
    EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(SetROP2(reinterpret_cast<HDC>(0x1234), R2_BLACK), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(GdiPens, BadPensAreRefused) {
    const LOGBRUSH solid{BS_SOLID, RGB(1, 2, 3), 0};
    const LOGBRUSH hollow{BS_NULL, 0, 0};
    const DWORD dashes[] = {4, 2}, zeros[] = {0, 0};
    struct Case {
        const char* name;
        DWORD style, width;
        const LOGBRUSH* brush;
        // The limit is 16 entries. The case with seventeen passes an array of two, so it relies on
        // the count being checked before the entries are read.
        DWORD count;
        const DWORD* entries;
        bool ok;
    } cases[] = {
        {"geometric round", PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 10, &solid, 0, nullptr, true},
        {"user dashes", PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 4, &solid, 2, dashes, true},
        {"cosmetic alternate", PS_COSMETIC | PS_ALTERNATE, 1, &solid, 0, nullptr, true},
        {"hollow brush: a null pen", PS_GEOMETRIC | PS_SOLID, 3, &hollow, 0, nullptr, true},
        {"cosmetic wider than 1", PS_COSMETIC | PS_SOLID, 2, &solid, 0, nullptr, false},
        {"user style without entries", PS_GEOMETRIC | PS_USERSTYLE, 4, &solid, 0, nullptr, false},
        {"user style of zeros", PS_GEOMETRIC | PS_USERSTYLE, 4, &solid, 2, zeros, false},
        {"entries without user style", PS_GEOMETRIC | PS_DASH, 4, &solid, 2, dashes, false},
        {"seventeen entries", PS_GEOMETRIC | PS_USERSTYLE, 4, &solid, 17, dashes, false},
        {"unknown cap", PS_GEOMETRIC | 0x300, 4, &solid, 0, nullptr, false},
        {"no brush", PS_GEOMETRIC, 4, nullptr, 0, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HPEN pen = ExtCreatePen(c.style, c.width, c.brush, c.count, c.entries);
        EXPECT_EQ(pen != nullptr, c.ok);
        if (pen) {
            EXPECT_TRUE(DeleteObject(pen));
        }
    }
    // CreatePen has no argument for dash lengths, so it cannot make a user style pen. The hatch
    // styles run from 0 to 5, so 6 is the first one outside.
    EXPECT_EQ(CreatePen(PS_USERSTYLE, 1, 0), nullptr);
    EXPECT_EQ(CreateHatchBrush(6, 0), nullptr);
}

TEST(GdiPens, GetObjectDescribesPensAndBrushes) {
    HPEN pen = CreatePen(PS_DASH, 3, RGB(10, 20, 30));
    LOGPEN lp{};
    ASSERT_EQ(GetObjectW(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, RGB(10, 20, 30));

    const LOGBRUSH solid{BS_SOLID, RGB(1, 2, 3), 0};
    const DWORD dashes[] = {5, 1, 2};
    HPEN ext = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_JOIN_MITER, 6, &solid, 3, dashes);
    // With no buffer GetObjectW returns the size needed. For an extended pen it depends on the
    // entries: the fixed part plus three DWORDs here, so sizeof(EXTLOGPEN) would not do.
    const int size = GetObjectW(ext, 0, nullptr);
    ASSERT_EQ(size, static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry) + 3 * sizeof(DWORD)));
    std::vector<BYTE> buf(static_cast<size_t>(size));
    ASSERT_EQ(GetObjectW(ext, size, buf.data()), size);
    EXTLOGPEN elp;
    // Copies just the fixed part; elpStyleEntry in elp stays unset, and the entries are read from
    // the buffer instead.
    std::memcpy(&elp, buf.data(), offsetof(EXTLOGPEN, elpStyleEntry));
    EXPECT_EQ(elp.elpPenStyle, static_cast<DWORD>(PS_GEOMETRIC | PS_USERSTYLE | PS_JOIN_MITER));
    EXPECT_EQ(elp.elpWidth, 6u);
    EXPECT_EQ(elp.elpNumEntries, 3u);
    DWORD third;
    // Two entries of 4 bytes come before the third, hence the offset of 8.
    std::memcpy(&third, buf.data() + offsetof(EXTLOGPEN, elpStyleEntry) + 8, 4);
    EXPECT_EQ(third, 2u);
    EXPECT_EQ(GetObjectW(ext, size - 1, buf.data()), 0) << "too small a buffer";

    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
    LOGBRUSH lb{};
    ASSERT_EQ(GetObjectW(hatch, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(lb.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));
    EXPECT_EQ(GetObjectType(ext), static_cast<DWORD>(OBJ_EXTPEN));
    EXPECT_EQ(GetObjectType(hatch), static_cast<DWORD>(OBJ_BRUSH));
    DeleteObject(pen);
    DeleteObject(ext);
    DeleteObject(hatch);
}

TEST_F(DcState, SelectedObjectsAreKeptUntilNoStateHoldsThem) {
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
    // From here two states hold the pen, the current one and the saved one. Selecting another pen
    // releases it from the first alone.
    SaveDC(dc);
    SelectObject(dc, GetStockObject(NULL_PEN));
    EXPECT_FALSE(DeleteObject(pen)) << "the saved state still holds it";
    RestoreDC(dc, -1);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    // RestoreDC made the pen current again and popped the saved state, so this selection takes
    // away its last holder and the deletion can succeed.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen)) << "already gone";
    EXPECT_EQ(SelectObject(dc, pen), nullptr);
    // Stock objects survive DeleteObject; a bitmap goes only into a memory DC.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_NE(SelectObject(dc, GetStockObject(BLACK_PEN)), nullptr);
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, nullptr);
    EXPECT_EQ(SelectObject(dc, bm), nullptr);
    DeleteObject(bm);
    // The brush was selected near the top and has to leave the DC before it can be deleted.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiBrushes, DibPatternsAreCheckedAgainstTheirHeaders) {
    // A packed DIB: CreateDIBPatternBrushPt takes one pointer and expects the header, the colour
    // table and the bits to follow each other without gaps.
    struct Dib {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
        // A row of 8 pixels at 1 bit is one byte, padded to a DWORD, so 8 rows take 8 DWORDs.
        DWORD bits[8];
    };
    const auto make = [](LONG w, LONG h, WORD bpp, DWORD compression) {
        Dib d{};
        d.h = BITMAPINFOHEADER{40, w, h, 1, bpp, compression, 0, 0, 0, 2, 0};
        d.colors[1] = RGBQUAD{255, 255, 255, 0};
        return d;
    };
    struct Case {
        const char* name;
        Dib dib;
        bool ok;
    } cases[] = {
        {"1-bit 8 x 8", make(8, 8, 1, 0), true},     {"top-down", make(8, -8, 1, 0), true},
        {"JPEG", make(8, 8, 1, 4), false},           {"PNG", make(8, 8, 1, 5), false},
        {"3 bits a pixel", make(8, 8, 3, 0), false}, {"bit fields on 1 bit", make(8, 8, 1, 3), false},
        {"no width", make(0, 8, 1, 0), false},       {"huge", make(100000, 8, 1, 0), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The function is given no size for the data, so it has to reject a bad DIB from the
        // header's fields alone.
        HBRUSH b = CreateDIBPatternBrushPt(&c.dib, DIB_RGB_COLORS);
        EXPECT_EQ(b != nullptr, c.ok);
        if (b) {
            DeleteObject(b);
        }
    }
    Dib short_header = make(8, 8, 1, 0);
    short_header.h.biSize = 12;
    EXPECT_EQ(CreateDIBPatternBrushPt(&short_header, DIB_RGB_COLORS), nullptr);
    // The same DIB was accepted in the first case, so the refusal comes from the usage value 7.
    EXPECT_EQ(CreateDIBPatternBrushPt(&cases[0].dib, 7), nullptr);
}

std::vector<RECT> RectsOf(HRGN rgn, int x0, int y0, int x1, int y1) {
    // Pixel rows as rectangles, for comparing shapes.
    std::vector<RECT> rows;
    // x runs one past the last column, where `in` is false without asking the region, so a run
    // that touches the right edge is closed too. Pixels 2 to 4 of row y give {2, y, 5, y + 1}.
    // Empty rows add nothing, and a row with two runs adds two rectangles.
    for (int y = y0; y < y1; ++y) {
        int start = -1;
        for (int x = x0; x <= x1; ++x) {
            const bool in = x < x1 && PtInRegion(rgn, x, y);
            if (in && start < 0) start = x;
            if (!in && start >= 0) {
                rows.push_back(RECT{start, y, x, y + 1});
                start = -1;
            }
        }
    }
    return rows;
}

TEST(GdiRegions, CombinationsAndKinds) {
    // CombineRgn writes into a region that already exists, so `out` starts as an empty one and is
    // overwritten by each case.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), out = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode, kind;
        POINT in, outside;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {7, 7}, {2, 2}},    {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
        {RGN_XOR, COMPLEXREGION, {2, 2}, {7, 7}},   {RGN_DIFF, COMPLEXREGION, {2, 7}, {7, 7}},
        {RGN_COPY, SIMPLEREGION, {2, 2}, {12, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind);
        EXPECT_TRUE(PtInRegion(out, c.in.x, c.in.y));
        EXPECT_FALSE(PtInRegion(out, c.outside.x, c.outside.y));
    }
    // No width, so the region is empty although it has a height.
    HRGN empty = CreateRectRgn(3, 3, 3, 9);
    RECT box{1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    EXPECT_EQ(CombineRgn(out, a, a, RGN_DIFF), NULLREGION);
    EXPECT_EQ(CombineRgn(out, a, b, 9), ERROR);
    // Right and bottom edges are outside.
    EXPECT_TRUE(PtInRegion(a, 9, 9));
    EXPECT_FALSE(PtInRegion(a, 10, 9));
    // OffsetRgn moves the region itself; `a` now covers x from 100 up to 110.
    EXPECT_EQ(OffsetRgn(a, 100, 0), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(a, 105, 5));
    for (HRGN r : {a, b, out, empty}) EXPECT_TRUE(DeleteObject(r));
}

TEST(GdiRegions, PolygonInteriorByFillMode) {
    // A five-pointed star drawn in one stroke: its centre is inside by winding, outside by alternation.
    const POINT star[] = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    // The centre is wound round twice. An even count is outside for ALTERNATE, while WINDING takes
    // any count but zero as inside. The point (50, 10) lies in the top tip, which is wound round
    // once, so it is inside either way.
    HRGN alternate = CreatePolygonRgn(star, 5, ALTERNATE), winding = CreatePolygonRgn(star, 5, WINDING);
    EXPECT_FALSE(PtInRegion(alternate, 50, 50));
    EXPECT_TRUE(PtInRegion(winding, 50, 50));
    EXPECT_TRUE(PtInRegion(alternate, 50, 10));
    EXPECT_FALSE(PtInRegion(winding, 5, 80));
    // A triangle's rows: a pixel is in when its centre is.
    const POINT tri[] = {{0, 0}, {8, 0}, {0, 8}};
    HRGN t = CreatePolygonRgn(tri, 3, ALTERNATE);
    // At the centre of row y the slanted edge is at x = 7.5 - y. Row 0 therefore holds pixels 0 to
    // 6, and row 6 pixel 0 alone. In row 7 the centre of pixel 0 lies exactly on the edge and does
    // not count, which leaves seven rows.
    const auto rows = RectsOf(t, 0, 0, 10, 10);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].right, 7);
    EXPECT_EQ(rows[6].right, 1);
    EXPECT_EQ(CreatePolygonRgn(tri, 3, 7), nullptr);
    for (HRGN r : {alternate, winding, t}) DeleteObject(r);
}

TEST_F(DcState, ClipRectanglesAreLogicalAndTheClipIsKeptBySaveDc) {
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 1024) << "no clip: the whole surface";
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExtEx(dc, 2, 2, nullptr);
    // With a scale of 2 this is 20 to 120 by 20 to 80 in device pixels. GetClipRgn returns device
    // coordinates, so the points below are tested against those numbers.
    EXPECT_EQ(IntersectClipRect(dc, 10, 10, 60, 40), SIMPLEREGION);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetClipRgn(dc, rgn), 1);
    EXPECT_TRUE(PtInRegion(rgn, 20, 20));
    EXPECT_TRUE(PtInRegion(rgn, 119, 79));
    EXPECT_FALSE(PtInRegion(rgn, 120, 20));
    SaveDC(dc);
    // Cuts a hole in the middle, so the kind changes but the bounding box does not. GetClipBox
    // reports it in logical units again: 10 to 60.
    EXPECT_EQ(ExcludeClipRect(dc, 20, 20, 30, 30), COMPLEXREGION);
    ASSERT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 60);
    RestoreDC(dc, -1);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    // Region handles are taken in device units, so the scale of 2 does not apply. Joined with the
    // clip this gives a shape of several rectangles; the AND that follows leaves just this one.
    HRGN other = CreateRectRgn(100, 0, 300, 300);
    EXPECT_EQ(ExtSelectClipRgn(dc, other, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(ExtSelectClipRgn(dc, other, RGN_AND), SIMPLEREGION);
    // A null region stands for no clip and is accepted for RGN_COPY but not for the combining
    // modes. SelectClipRgn with null is the way to remove the clip, after which GetClipRgn returns
    // 0.
    EXPECT_EQ(ExtSelectClipRgn(dc, nullptr, RGN_AND), ERROR);
    EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
    EXPECT_EQ(GetClipRgn(dc, rgn), 0);
    // Selecting a region handle sets the clip to a copy of it.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(SelectObject(dc, other)), static_cast<ULONG_PTR>(SIMPLEREGION));
    // Shrinks the handle's region after the selection. The clip must still contain (150, 150).
    SetRectRgn(other, 0, 0, 1, 1);
    ASSERT_EQ(GetClipRgn(dc, rgn), 1);
    EXPECT_TRUE(PtInRegion(rgn, 150, 150));
    DeleteObject(rgn);
    DeleteObject(other);
}

}  // namespace
