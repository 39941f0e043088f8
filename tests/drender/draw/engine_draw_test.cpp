// The drawing entry points on the engine objects the platform makes for a printer DC (its builders of
// paths, clips, brushes and colour translations): what reaches the stream from real engine objects.
#include "drender_fixture.h"
#include "rdr_draw.h"
#include "test_root.h"
#include "win/modules.h"
#include "win/plat_engine.h"

// Only its type is used, through decltype on the address that GetProcAddress returns, so the test
// does not link against the function itself.
extern "C" ULONG WINAPI QueryFunctionTblPtr(DRVFN* table, ULONG count);

namespace {

using Names = std::vector<std::string>;
// A mix holds two raster operations, the low byte for foreground pixels and the high byte for
// background ones; 0x0D is copy pen in both.
constexpr MIX kCopyPen = 0x0D0D;

class EngineDraw : public zt::PdevTest {
protected:
    void SetUp() override {
        PdevTest::SetUp();
        reinterpret_cast<LONG*>(pdev->abBandTable)[7] = 1;
        pdev->flCapsC = 0x73FF3;
        pdev->dwLogPixelsX = 600;
        dm().nOutPaperSize = 356;
        dm().bScaleAuto = 1;
        // The Drv entry points reach the device record through the surface they are given, so
        // dhpdev must be set before a test calls one.
        surface.dhpdev = reinterpret_cast<DHPDEV>(pdev);
        surface.iType = STYPE_DEVICE;
        // Drops what the setup has written, so that a test reads just the operators of its own
        // calls.
        Take();
    }
    // Path points are 28.4 fixed point, 16 units to a pixel: pixel 100 is stored as 1600.
    static POINTFIX Fix(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }
    SURFOBJ surface{};
};

// A name that does not occur gives an empty list, so the size has to be checked before the result
// is indexed.
Names From(const Names& all, const std::string& first) {
    const auto at = std::find(all.begin(), all.end(), first);
    return Names(at, all.end());
}

TEST_F(EngineDraw, AFigureWithLinesAndACurveBecomesOnePath) {
    const POINTFIX pts[] = {Fix(100, 100), Fix(400, 100), Fix(450, 150), Fix(450, 250), Fix(400, 300), Fix(100, 300)};
    // The types run parallel to the points. Three PT_BEZIERTO entries make one curve, two control
    // points and an end point, starting at (400, 100); the close flag on the last line adds the
    // edge back to (100, 100).
    const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_LINETO | PT_CLOSEFIGURE};
    PATHOBJ* path = PlatCreatePath(pts, types, 6);
    ASSERT_NE(path, nullptr);
    BRUSHOBJ* brush = nullptr;
    PLATBRUSHDESC desc{};
    desc.kind = PLATBRUSH_SOLID;
    desc.color = 0x00336699;
    brush = PlatCreateBrush(&desc);
    ASSERT_NE(brush, nullptr);
    ASSERT_TRUE(DrvFillPath(&surface, path, nullptr, brush, nullptr, kCopyPen, FP_ALTERNATEMODE));
    const zt::XlStream s = Ops();
    const Names n = From(s.Names(), "NewPath");
    ASSERT_GE(n.size(), 4u);
    EXPECT_EQ(n[1], "SetCursor");
    EXPECT_EQ(n.back(), "PaintPath");
    EXPECT_EQ(s.Count(XL_OP_BEZIER_REL_PATH), 1u);
    EXPECT_EQ(s.Count(XL_OP_CLOSE_SUB_PATH), 1u);
    EXPECT_EQ(s.First(XL_OP_SET_CURSOR)->Find(XL_ATTR_POINT)->value.ints, (std::vector<int64_t>{100, 100}));
    // A COLORREF keeps red in its lowest byte, so 0x00336699 has to arrive as 99 66 33.
    EXPECT_EQ(s.First(XL_OP_SET_BRUSH_SOURCE)->Text(XL_ATTR_RGB_COLOR), std::string("\x99\x66\x33", 3));
    PlatDeleteBrush(brush);
    EngDeletePath(path);
}

TEST_F(EngineDraw, ClipsOfOneAndOfSeveralRectangles) {
    const RECTL one{10, 20, 300, 400};
    CLIPOBJ* rect = PlatCreateClip(&one, 1, nullptr, 0);
    ASSERT_NE(rect, nullptr);
    ASSERT_EQ(rect->iDComplexity, DC_RECT);
    Rdr_SelectClip(pdev, rect, nullptr);
    zt::XlStream s = Ops();
    ASSERT_NE(s.First(XL_OP_SET_CLIP_RECTANGLE), nullptr);
    EXPECT_EQ(s.First(XL_OP_SET_CLIP_RECTANGLE)->Find(XL_ATTR_BOUNDING_BOX)->value.ints,
              (std::vector<int64_t>{10, 20, 300, 400}));
    Rdr_SelectClip(pdev, rect, nullptr);
    EXPECT_TRUE(Take().empty());

    // The gap from x = 100 to x = 200 keeps the two from merging into one rectangle, so the clip
    // has to go out as a path with a closed figure for each.
    const RECTL two[] = {{0, 0, 100, 100}, {200, 0, 300, 100}};
    CLIPOBJ* complex = PlatCreateClip(two, 2, nullptr, 0);
    ASSERT_NE(complex, nullptr);
    ASSERT_EQ(complex->iDComplexity, DC_COMPLEX);
    Rdr_SelectClip(pdev, complex, nullptr);
    s = Ops();
    EXPECT_EQ(s.Count(XL_OP_SET_CLIP_REPLACE), 1u);
    EXPECT_GE(s.Count(XL_OP_CLOSE_SUB_PATH), 2u);
    // The same clip again: the same path, no operators.
    Rdr_SelectClip(pdev, complex, nullptr);
    EXPECT_TRUE(Take().empty());
    PlatDeleteClip(rect);
    PlatDeleteClip(complex);
}

TEST_F(EngineDraw, HatchBrushesRealizeThroughTheDriver) {
    PLATBRUSHDESC desc{};
    desc.kind = PLATBRUSH_HATCH;
    desc.color = 0x000000FF;
    desc.background = 0x00FFFFFF;
    desc.hatch = 2;  // HS_FDIAGONAL
    // A hatch is realized for a certain surface, so the brush carries both the target and the
    // driver function that makes the pattern.
    desc.target = &surface;
    desc.realize = DrvRealizeBrush;
    BRUSHOBJ* brush = PlatCreateBrush(&desc);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(Rdr_BrushKind(brush), RDR_BRUSH_HATCH);
    const RECTL box{0, 0, 64, 64};
    CLIPOBJ* clip = PlatCreateClip(&box, 1, nullptr, 0);
    ASSERT_TRUE(DrvPaint(&surface, clip, brush, nullptr, kCopyPen));
    const zt::XlStream s = Ops();
    const zt::XlOperator* read = s.First(XL_OP_READ_RAST_PATTERN);
    ASSERT_NE(read, nullptr);
    const uint8_t rows[] = {0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC, 0x7E};
    // Eight one-bit pixels fill one byte and a row is padded to four, so row r starts at 4 * r:
    // row 7 at byte 28.
    for (int r = 0; r < 8; ++r) EXPECT_EQ(read->data[4 * r], rows[r]) << r;
    EXPECT_EQ(s.First(XL_OP_SET_COLOR_SPACE)->Text(XL_ATTR_PALETTE_DATA), std::string("\xFF\x00\x00\xFF\xFF\xFF", 6));
    ASSERT_NE(s.First(XL_OP_RECTANGLE), nullptr);
    PlatDeleteClip(clip);
    PlatDeleteBrush(brush);
}

TEST_F(EngineDraw, ADibOfBlueGreenRedBytesGoesAsRedGreenBlue) {
    // A 24-bit DIB: memory bytes blue, green, red; the platform's translation of such a source.
    XLATEOBJ* xlate = PlatCreateXlate(PAL_BGR, nullptr, 0, 0, 0, 0);
    ASSERT_NE(xlate, nullptr);
    EXPECT_EQ(Rdr_RowCopyMode(xlate, 24, FALSE), 6u);
    // Four 3-byte pixels make 12 bytes, already a multiple of four, so the rows follow without
    // padding and the loop can fill both as eight pixels. The last four bytes lie beyond the
    // pixels.
    std::vector<uint8_t> bits(4 * 2 * 3 + 4, 0);
    for (int i = 0; i < 8; ++i) {
        bits[3 * i] = 0x10;      // blue
        bits[3 * i + 1] = 0x20;  // green
        bits[3 * i + 2] = 0x30;  // red
    }
    SURFOBJ src{};
    src.sizlBitmap = SIZEL{4, 2};
    src.iBitmapFormat = BMF_24BPP;
    src.pvBits = src.pvScan0 = bits.data();
    src.lDelta = 12;
    pdev->nImageCompression = 1;
    const RECTL dest{0, 0, 4, 2};
    ASSERT_TRUE(Rdr_WriteImage(pdev, nullptr, &src, src.sizlBitmap, POINTL{0, 0}, &dest, xlate, FALSE, FALSE));
    const zt::XlStream s = Ops();
    const zt::XlOperator* read = s.First(XL_OP_READ_IMAGE);
    ASSERT_NE(read, nullptr);
    // One run-length row or a raw one: either way the first pixel's bytes are red, green, blue.
    const std::vector<uint8_t>& d = read->data;
    if (read->Int(XL_ATTR_COMPRESS_MODE) == 0) {
        EXPECT_EQ(std::vector<uint8_t>(d.begin(), d.begin() + 3), (std::vector<uint8_t>{0x30, 0x20, 0x10}));
    } else {
        // Neighbouring bytes of 30 20 10 30 differ, so a packed row opens with a literal run: one
        // control byte, then the first pixel at offset 1.
        ASSERT_GE(d.size(), 4u);
        EXPECT_EQ(std::vector<uint8_t>(d.begin() + 1, d.begin() + 4), (std::vector<uint8_t>{0x30, 0x20, 0x10}));
    }
    PlatDeleteXlate(xlate);
}

TEST_F(EngineDraw, TheBuiltLibraryFindsThePlatformsServices) {
    // The library's own copy of the drawing code, called through its function table with this record.
    const std::string bin = zt::BinDir() + "/ZELTOR_X.DLL";
    HMODULE lib = LoadLibraryW(std::u16string(bin.begin(), bin.end()).c_str());
    ASSERT_NE(lib, nullptr);
    auto query = reinterpret_cast<decltype(&QueryFunctionTblPtr)>(GetProcAddress(lib, "QueryFunctionTblPtr"));
    ASSERT_NE(query, nullptr);
    DRVFN table[32] = {};
    ASSERT_EQ(query(table, 32), 32u);
    PFN_DrvFillPath fill = nullptr;
    // The entry is found by its index number, so the order of the table does not matter; fill
    // stays null when there is none.
    for (const DRVFN& f : table)
        if (f.iFunc == INDEX_DrvFillPath) fill = reinterpret_cast<PFN_DrvFillPath>(f.pfn);
    ASSERT_NE(fill, nullptr);
    const POINTFIX pts[] = {Fix(10, 10), Fix(90, 10), Fix(50, 70)};
    const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    PATHOBJ* path = PlatCreatePath(pts, types, 3);
    PLATBRUSHDESC desc{};
    desc.kind = PLATBRUSH_SOLID;
    BRUSHOBJ* brush = PlatCreateBrush(&desc);
    ASSERT_TRUE(fill(&surface, path, nullptr, brush, nullptr, kCopyPen, FP_WINDINGMODE));
    const zt::XlStream s = Ops();
    // Three points give two lines, yet one operator: lines that follow each other are sent
    // together.
    EXPECT_EQ(s.Count(XL_OP_LINE_REL_PATH), 1u);
    EXPECT_EQ(s.Count(XL_OP_CLOSE_SUB_PATH), 1u);
    PlatDeleteBrush(brush);
    EngDeletePath(path);
    FreeLibrary(lib);
}

}  // namespace
