// Sheet geometry and paper names: sheet kinds and layout directions, the automatic binding edge and
// whether it suits the sheet, tray lookups, unit and fraction texts, paper names by kind, paper
// sizes by code, and the picture frame.
#include <gtest/gtest.h>

#include <string>

#include "dproc_fixture.h"
#include "framework/preview/sheet_geometry.h"
#include "win/gdi.h"
#include "win/user.h"
#include "base/device_custom_paper_table.h"
#include "base/paper_sizes.h"
#include "base/sheet_layout_rules.h"

namespace {

const char kOutPapers[] = R"zpd(key OutPaperSize out_paper
  default OutSameAsPaper
  item name=OutSameAsPaper text="Same as Paper Size" text2="Same as Paper Size" code=356
  item name=OutTrayProfile text="Paper of the Tray Profile" text2="Tray Profile" code=359
  item name=OutA3 text="A3" text2="A3 (297 x 420 mm)" code=8
  item name=OutA4 text="A4" text2="A4 (210 x 297 mm)" code=9
end
)zpd";

class SheetGeometry : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        LoadModel(dt::ModelSource() + kOutPapers);
        Reset();
        o_ = &oem();
        o_->bNup = 0;
        o_->bLayout = 0;
        o_->nDuplex = 1;
        o_->nBinding = BINDING_EDGE_AUTO;
        o_->bMusenToji = 0;
    }
    OEMDEV* o_ = nullptr;
};

TEST_F(SheetGeometry, SheetKindAndLayoutDirectionFollowNupLayoutAndBooklet) {
    struct Case {
        BYTE orientation, bNup, nNup, bLayout, layoutMode, duplex;
        LONG kind, direction;
    } cases[] = {
        {1, 0, 0, 0, 0, 1, 1, 0},   // plain portrait
        {2, 0, 0, 0, 0, 1, 2, 1},   // plain landscape
        {1, 1, 1, 0, 0, 1, 2, 1},   // 2-up turns the sheet
        {1, 1, 1, 1, 0, 1, 1, 1},   // 2-up with a layout mode swaps it back
        {1, 1, 1, 1, 7, 1, 2, 1},   // layout mode 7 does not swap
        {2, 1, 3, 0, 0, 1, 1, 0},   // 6-up landscape
        {1, 1, 2, 0, 0, 1, 1, 0},   // 4-up
        {1, 1, 8, 1, 0, 1, 1, 0},   // a poster counts as no N-up and is not swapped
        {1, 1, 6, 0, 0, 1, 1, -1},  // an unknown N-up code keeps the orientation
        {1, 1, 1, 1, 0, 3, 2, 1},   // a booklet imposed by the driver: portrait gives a landscape sheet
        {2, 0, 0, 1, 0, 4, 1, 1},
    };
    for (const Case& c : cases) {
        o_->nOrientation = c.orientation;
        o_->bNup = c.bNup;
        o_->nNup = c.nNup;
        o_->bLayout = c.bLayout;
        o_->nLayoutMode = c.layoutMode;
        o_->nDuplex = c.duplex;
        SCOPED_TRACE(testing::Message() << "orientation " << int(c.orientation) << " nup " << int(c.bNup) << "/"
                                        << int(c.nNup) << " layout " << int(c.bLayout) << "/" << int(c.layoutMode)
                                        << " duplex " << int(c.duplex));
        EXPECT_EQ(GetPreviewSheetKind(model(), c.orientation, o_), c.kind);
        EXPECT_EQ(GetLayoutDirectionKind(o_), c.direction);
    }
}

TEST_F(SheetGeometry, AutomaticBindingEdgeFromPaperFeedAndSheet) {
    // A4 feeds along its short edge (feed flag); Legal has no flag, so the feed direction decides.
    struct Case {
        SHORT paper;
        BYTE orientation;
        SHORT feed;
        LONG edge;
        BOOL suits;
    } cases[] = {
        {9, 1, 0, BINDING_EDGE_TOP, FALSE},  {9, 2, 0, BINDING_EDGE_LEFT, FALSE},
        {5, 1, 0, BINDING_EDGE_LEFT, TRUE},  {5, 1, 2, BINDING_EDGE_LEFT, TRUE},
        {5, 1, 1, BINDING_EDGE_TOP, FALSE},  {5, 2, 0, BINDING_EDGE_TOP, TRUE},
        {5, 2, 1, BINDING_EDGE_LEFT, FALSE}, {5, 1, 5, 0, TRUE},  // an unknown feed: no edge, which suits
        {77, 1, 0, BINDING_EDGE_LEFT, TRUE},                      // a paper the model does not list
    };
    for (const Case& c : cases) {
        o_->nPaperSize = c.paper;
        o_->nOutPaperSize = PAPER_CODE_OUT_SAME;
        o_->nOrientation = c.orientation;
        o_->nFeedDirection = c.feed;
        SCOPED_TRACE(testing::Message() << "paper " << c.paper << " orientation " << int(c.orientation) << " feed "
                                        << c.feed);
        EXPECT_EQ(GetBindingEdge(model(), c.orientation, o_), c.edge);
        EXPECT_EQ(BindingEdgeSuitsSheet(model(), c.orientation, o_), c.suits);
    }
    // A chosen edge is taken as it is; edges 0-3, 10 and 12 suit every sheet.
    const struct {
        BYTE binding, orientation;
        BOOL suits;
    } chosen[] = {{16, 1, TRUE}, {16, 2, FALSE}, {17, 1, FALSE}, {17, 2, TRUE},
                  {2, 2, TRUE},  {12, 1, TRUE},  {5, 1, FALSE}};
    for (const auto& c : chosen) {
        o_->nBinding = c.binding;
        o_->nOrientation = c.orientation;
        EXPECT_EQ(GetBindingEdge(model(), c.orientation, o_), c.binding);
        EXPECT_EQ(BindingEdgeSuitsSheet(model(), c.orientation, o_), c.suits) << int(c.binding);
    }
}

TEST_F(SheetGeometry, BookletOrPerfectBindingFixesTheEdge) {
    LoadModel(dt::ModelSource("  BookletPrint = Device\n  AdhesiveBind = Enable\n") + kOutPapers);
    o_->nDuplex = 3;  // a booklet the device imposes
    EXPECT_EQ(ResolveAutoBindingEdge(model(), 9, SHEET_KIND_PORTRAIT, o_), BINDING_EDGE_LEFT);
    EXPECT_EQ(ResolveAutoBindingEdge(model(), 9, SHEET_KIND_LANDSCAPE, o_), BINDING_EDGE_TOP);
    o_->nDuplex = 1;
    o_->bMusenToji = 1;
    EXPECT_EQ(ResolveAutoBindingEdge(model(), 5, SHEET_KIND_LANDSCAPE, o_), BINDING_EDGE_TOP);
    // A user paper is looked up as the custom size (no feed flag in the fixture).
    o_->bMusenToji = 0;
    o_->nFeedDirection = 1;
    EXPECT_EQ(ResolveAutoBindingEdge(model(), 0x1003, SHEET_KIND_PORTRAIT, o_), BINDING_EDGE_TOP);
    EXPECT_EQ(ResolveAutoBindingEdge(model(), 520, 3, o_), 0);
}

TEST_F(SheetGeometry, TrayEntryAndPaperType) {
    for (auto& e : o_->PTInfoEach) e.nValue = 0;
    o_->PTInfoEach[0].nValue = 7;  // an entry carrying the automatic code is never taken for it
    o_->PTInfoEach[2].nValue = 258;
    o_->PTInfoEach[2].nPaperType2 = 4;
    o_->PTInfoEach[5].nValue = 258;
    o_->PTInfoEach[5].nPaperType2 = 9;
    o_->PTInfoAuto.nPaperType2 = 12;
    o_->nMediaType = 3;
    EXPECT_EQ(GetTrayEntryIndex(TRAY_CODE_AUTO, o_), 11);
    EXPECT_EQ(GetTrayEntryIndex(258, o_), 2);
    EXPECT_EQ(GetTrayEntryIndex(999, o_), 11);
    EXPECT_EQ(GetTrayPaperType(model(), 258, o_), 4);
    EXPECT_EQ(GetTrayPaperType(model(), 999, o_), 0);
    EXPECT_EQ(GetTrayPaperType(model(), TRAY_CODE_AUTO, o_), 3);
    o_->nDefaultSource = 258;
    EXPECT_EQ(GetTrayPaperType(model(), TRAY_CODE_CURRENT, o_), 4);
    LoadModel(dt::ModelSource("  MediaTypeDetail = Enable\n"));
    EXPECT_EQ(GetTrayPaperType(model(), TRAY_CODE_AUTO, o_), 12);
    EXPECT_EQ(GetTrayPaperType(model(), 258, nullptr), 0);
}

TEST(SheetUnits, ConversionsAndFractionText) {
    const struct {
        LONG tenthMm, hundredths, thousandths;
    } lengths[] = {{2100, 827, 8268}, {0, 0, 0}, {1, 0, 4}, {2970, 1169, 11693}, {130000, 51181, 511811}};
    for (const auto& c : lengths) {
        EXPECT_EQ(TenthMmToHundredthInch(c.tenthMm), c.hundredths) << c.tenthMm;
        EXPECT_EQ(TenthMmToThousandthInch(c.tenthMm), c.thousandths) << c.tenthMm;
    }
    const struct {
        LONG value, divisor;
        const char16_t* text;
    } fractions[] = {
        {2100, 10, u"210"},     {2105, 10, u"210.5"},
        {8500, 1000, u"8.5"},   {8250, 1000, u"8.25"},
        {8005, 1000, u"8.005"}, {1234, 1, u"1234"},
        {7, 100, u"0.07"},      {5, 0, u"5"},
        {-5, 10, u"-0.5"},      {INT32_MIN, 10, u"-214748364.8"},
    };
    for (const auto& c : fractions) {
        WCHAR out[64];
        for (WCHAR& ch : out) ch = u'x';
        FormatDecimalFraction(c.value, c.divisor, out, 64);
        EXPECT_EQ(std::u16string(out), c.text) << c.value << "/" << c.divisor;
    }
    WCHAR small[4] = {u'x', u'x', u'x', u'x'};
    FormatDecimalFraction(123456, 1, small, 4);
    EXPECT_EQ(std::u16string(small), u"123");
}

TEST_F(SheetGeometry, PaperNamesByKind) {
    o_->byUnitInUserDefPaper = 1;
    o_->byUnitOutUserDefPaper = 0;
    const UserPaperName users[] = {{0x1002, u"Photo Card", 1}, {520, u"Tab Stock", 0}};
    const SheetPaperLists lists = {nullptr, 0, nullptr, 0, users, 2, nullptr};
    struct Case {
        LONG code, kind;
        const char16_t* name;
        BYTE unit;
    } cases[] = {
        {9, 1, u"A4", 1},
        {9, 0, u"A4", 1},
        {256, 1, u"Custom Size", 1},
        {256, 4, u"UserPaper", 1},
        {9, 2, u"OutA4", 0},
        {8, 3, u"A3 (297 x 420 mm)", 0},
        {77, 1, u"", 1},
        {0x1002, 2, u"Photo Card", 1},
        {520, 1, u"Tab Stock", 0},
        {0x1009, 1, u"", 0},
    };
    for (const Case& c : cases) {
        WCHAR out[260];
        out[0] = u'x';
        BYTE unit = 7;
        const BOOL ok = GetPaperDisplayName(model(), o_, &lists, c.code, out, 260, c.kind, &unit);
        EXPECT_EQ(std::u16string(out), c.name) << c.code << " kind " << c.kind;
        EXPECT_EQ(unit, c.unit) << c.code << " kind " << c.kind;
        EXPECT_EQ(ok, c.name[0] != 0) << c.code;
    }
    // The second output text of a tray profile paper is always in millimetres.
    o_->byUnitOutUserDefPaper = 1;
    o_->nOutPaperSize = PAPER_CODE_OUT_PROFILE;
    o_->InTrayPPFValue.nPPFIndex = 2;
    WCHAR out[260];
    BYTE unit = 7;
    GetPaperDisplayName(model(), o_, &lists, 9, out, 260, 3, &unit);
    EXPECT_EQ(unit, 0);
    GetPaperDisplayName(model(), o_, &lists, 9, out, 260, 2, &unit);
    EXPECT_EQ(unit, 1);
    // A short output is cut, never overrun.
    WCHAR tiny[4] = {u'x', u'x', u'x', u'x'};
    GetPaperDisplayName(model(), o_, &lists, 256, tiny, 4, 1, &unit);
    EXPECT_EQ(std::u16string(tiny, 3), u"Cus");
    EXPECT_EQ(tiny[3], 0);
}

TEST_F(SheetGeometry, CustomPaperUnitFromTheDeviceBlock) {
    LoadModel(dt::ModelSource("  SetCustomPaper_Device = Enable\n  DeviceCustomPaperDlgOpen = TYPE2\n") + kOutPapers);
    if (model()->DeviceCustomPaperDlgOpen != 2) GTEST_SKIP() << "TYPE2 reads as " << model()->DeviceCustomPaperDlgOpen;
    auto block = std::make_unique<CustomPaperData>();
    std::memset(block.get(), 0, sizeof *block);
    block->dwCount = 1;
    block->dwCount2 = 1;
    std::strcpy(block->Entries[0].szName, "Local");
    std::strcpy(block->Entries[1].szName, "Device Card");
    block->Entries[1].byZero[4] = 1;  // the entry's last 16-bit field
    const UserPaperName users[] = {{521, u"Device Card", 0}};
    SheetPaperLists lists = {nullptr, 0, nullptr, 0, users, 1, block.get()};
    BYTE unit = 9;
    EXPECT_TRUE(FindCustomPaperUnit(model(), &lists, u"Device Card", &unit));
    EXPECT_EQ(unit, 1);
    EXPECT_TRUE(FindCustomPaperUnit(model(), &lists, u"Local", &unit));
    EXPECT_EQ(unit, 0);
    EXPECT_FALSE(FindCustomPaperUnit(model(), &lists, u"device card", &unit));
    WCHAR out[260];
    GetPaperDisplayName(model(), o_, &lists, 521, out, 260, 1, &unit);
    EXPECT_EQ(unit, 1);  // the stored record's unit wins over the list's
    // Counts beyond the block (from damaged printer data) stop at its end.
    block->dwCount = 0xFFFFFFF0u;
    block->dwCount2 = 0x20;
    EXPECT_TRUE(FindCustomPaperUnit(model(), &lists, u"Device Card", &unit));
    EXPECT_FALSE(FindCustomPaperUnit(model(), &lists, u"Nowhere", &unit));
}

TEST_F(SheetGeometry, PaperSizeByCode) {
    std::vector<BYTE> items(2 * SESSION_CUSTOM_PAPER_SIZE, 0);
    auto put = [&](int i, WORD code, LONG w, LONG l, LONG w2, LONG l2) {
        BYTE* e = items.data() + i * SESSION_CUSTOM_PAPER_SIZE;
        std::memcpy(e + 120, &code, 2);
        std::memcpy(e + 124, &w, 4);
        std::memcpy(e + 128, &l, 4);
        std::memcpy(e + 132, &w2, 4);
        std::memcpy(e + 136, &l2, 4);
    };
    put(0, 0x1001, 1000, 1500, 100000, 150000);
    put(1, 530, 1200, 1800, 120000, 180000);
    const SheetPaperLists lists = {items.data(), 2, nullptr, 0, nullptr, 0, nullptr};
    LONG size[2], rect[4], second[2];
    auto reset = [&] {
        size[0] = size[1] = second[0] = second[1] = -1;
        for (LONG& r : rect) r = -1;
    };
    reset();
    ASSERT_TRUE(GetPaperSizeByCode(model(), o_, &lists, 530, FALSE, size, rect, second));
    EXPECT_EQ(size[0], 1200);
    EXPECT_EQ(second[1], 180000);
    LONG area[4];  // the model record is packed: copy the field out before comparing
    std::memcpy(area, model()->UserPaper_Area, sizeof area);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rect[i], area[i]);
    // A registered code that no item has: found, and the sizes stay as they were.
    reset();
    EXPECT_TRUE(GetPaperSizeByCode(model(), o_, &lists, 531, FALSE, size, rect, second));
    EXPECT_EQ(size[0], -1);
    EXPECT_EQ(second[0], -1);
    // A standard paper: the model's row with its imageable area.
    ASSERT_TRUE(GetPaperSizeByCode(model(), o_, &lists, 5, FALSE, size, rect, second));
    EXPECT_EQ(size[0], 2159);
    EXPECT_EQ(size[1], 3556);
    EXPECT_EQ(rect[0], 40);
    EXPECT_EQ(rect[3], 43);
    EXPECT_FALSE(GetPaperSizeByCode(model(), o_, &lists, 77, FALSE, size, rect, second));
    // The custom size: millimetre fields; the inch fields give the second size where they agree.
    o_->sizInUserDefPaperMM = {2100, 2970};
    o_->sizInUserDefPaperIN = {8268, 9999};
    ASSERT_TRUE(GetPaperSizeByCode(model(), o_, &lists, 256, FALSE, size, rect, second));
    EXPECT_EQ(size[0], 2100);
    EXPECT_EQ(size[1], 2970);
    EXPECT_EQ(second[0], 210007);  // 8268 thousandths of an inch, in micrometres
    EXPECT_EQ(second[1], 297000);  // 9999 does not round to 297.0 mm
    // The output side has no list here.
    EXPECT_FALSE(GetPaperSizeByCode(model(), o_, &lists, 9, TRUE, size, rect, second));
}

TEST(PreviewFrame, ShadowTopLeftLightBottomRight) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 40;
    bi.bmiHeader.biHeight = -30;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bm, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    auto GetPixel = [&](HDC, int x, int y) {
        const DWORD p = static_cast<const DWORD*>(bits)[y * 40 + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    RECT white = {0, 0, 40, 30};
    FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const RECT r = {8, 6, 32, 24};
    DrawPreviewFrame(dc, &r);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_3DLIGHT);
    ASSERT_NE(shadow, light);
    EXPECT_EQ(GetPixel(dc, 20, 6), shadow);  // top
    EXPECT_EQ(GetPixel(dc, 8, 15), shadow);  // left
    EXPECT_EQ(GetPixel(dc, 20, 24), light);  // bottom
    EXPECT_EQ(GetPixel(dc, 32, 15), light);  // right
    EXPECT_EQ(GetPixel(dc, 20, 15), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    DrawPreviewFrame(nullptr, &r);  // no DC: nothing to do
}

}  // namespace
