// Shapes on a printer DC, checked through a recording core: logical coordinates of every mapping mode and
// of a world transform reach the core as 28.4 device points, ellipses and arcs go as Béziers of at most a
// quarter turn (or as lines once flattened), the clip arrives with the complexity of its region, and the
// fill, stroke and line calls are chosen as GDI chooses them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "recording_printer.h"
#include "win/gdi.h"
#include "win/spooler.h"
#include "win/winddi.h"

namespace {

// One call of the recording core; a path's points in 28.4.
struct Call : zt::CoreCall {
    std::vector<POINT> Fix() const {
        std::vector<POINT> out;
        std::istringstream in(v.count("fix") ? v.at("fix") : "");
        for (std::string p; std::getline(in, p, ';');) {
            const size_t comma = p.find(',');
            out.push_back(POINT{std::stoi(p.substr(0, comma)), std::stoi(p.substr(comma + 1))});
        }
        return out;
    }
};

// A printer on the recording core, a page open; no pen, a black brush.
class PrinterShapes : public zt::RecordingPrinterTest {
protected:
    void SetUp() override {
        RecordingPrinterTest::SetUp();
        if (HasFatalFailure()) return;
        SelectObject(dc_, GetStockObject(NULL_PEN));
        SelectObject(dc_, GetStockObject(BLACK_BRUSH));
        Drawn();
    }

    // The drawing calls noted since the last time.
    std::vector<Call> Drawn() {
        std::vector<Call> out;
        for (zt::CoreCall& c : TakeCalls({"FillPath", "StrokePath", "StrokeAndFillPath", "LineTo", "Paint"}))
            out.push_back(Call{std::move(c)});
        return out;
    }
    // The one call of the drawing since the last time.
    Call One() {
        const auto calls = Drawn();
        EXPECT_EQ(calls.size(), 1u);
        return calls.empty() ? Call{} : calls[0];
    }
};

std::string Box(LONG l, LONG t, LONG r, LONG b) {
    return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b);
}

TEST_F(PrinterShapes, LogicalRectanglesReachTheCoreInDevicePixels) {
    struct Case {
        const char* what;
        int mode;
        SIZE window, viewport;  // extents of the scalable modes
        RECT shape;
        std::string bounds;
    } cases[] = {
        // Without a pen the right and bottom edges are left out, as GDI fills a rectangle.
        {"pixels", MM_TEXT, {}, {}, {100, 200, 400, 350}, Box(100, 200, 399, 349)},
        // An inch is 254 tenths of a millimetre, 1000 thousandths of an inch, 1440 twips: 300 pixels; y up.
        {"tenths of a millimetre", MM_LOMETRIC, {}, {}, {0, 0, 254, -508}, Box(0, 0, 299, 599)},
        {"thousandths of an inch", MM_HIENGLISH, {}, {}, {1000, -1000, 2000, -1500}, Box(300, 300, 599, 449)},
        {"twips", MM_TWIPS, {}, {}, {0, -720, 1440, -1440}, Box(0, 150, 299, 299)},
        {"anisotropic, x halved and y doubled",
         MM_ANISOTROPIC,
         {200, 100},
         {100, 200},
         {100, 50, 300, 100},
         Box(50, 100, 149, 199)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveDC(dc_);
        SetMapMode(dc_, c.mode);
        if (c.mode == MM_ANISOTROPIC) {
            SetWindowExtEx(dc_, c.window.cx, c.window.cy, nullptr);
            SetViewportExtEx(dc_, c.viewport.cx, c.viewport.cy, nullptr);
        }
        ASSERT_TRUE(Rectangle(dc_, c.shape.left, c.shape.top, c.shape.right, c.shape.bottom));
        const Call call = One();
        EXPECT_EQ(call.name, "FillPath");
        EXPECT_EQ(call.v["bounds"], c.bounds);
        EXPECT_EQ(call.v["color"], "000000");
        RestoreDC(dc_, -1);
    }
    // A world transform on top of the mapping: a scale of 2 and a shift of 10 pixels. In the advanced
    // graphics mode a rectangle keeps its right and bottom edges.
    SetGraphicsMode(dc_, GM_ADVANCED);
    const XFORM x{2, 0, 0, 2, 10, 10};
    ASSERT_TRUE(SetWorldTransform(dc_, &x));
    ASSERT_TRUE(Rectangle(dc_, 0, 0, 50, 25));
    EXPECT_EQ(One().v["bounds"], Box(10, 10, 110, 60));
}

TEST_F(PrinterShapes, EllipsesAndArcsAreQuarterTurnBeziersFromTheRightmostPoint) {
    // The box's right and bottom edges are outside it: the ellipse spans 0 to 299 by 0 to 199.
    ASSERT_TRUE(Ellipse(dc_, 0, 0, 300, 200));
    Call e = One();
    EXPECT_EQ(e.v["figures"], "1");
    EXPECT_NE(e.v["beziers"], "0");
    // The start point, then four Béziers of three points each.
    const std::vector<POINT> pts = e.Fix();
    ASSERT_EQ(pts.size(), 13u);
    EXPECT_EQ(pts.front().x, 299 * 16);
    EXPECT_EQ(pts.front().y, 99 * 16 + 8);
    for (const size_t end : {3u, 6u, 9u, 12u}) {
        // Each quarter ends on an axis end of the ellipse.
        const double nx = (pts[end].x / 16.0 - 149.5) / 149.5, ny = (pts[end].y / 16.0 - 99.5) / 99.5;
        EXPECT_NEAR(nx * nx + ny * ny, 1.0, 0.01) << end;
    }
    // An arc from the right to the left over the top: Béziers of at most a quarter turn each.
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    ASSERT_TRUE(Arc(dc_, 0, 0, 200, 200, 200, 100, 0, 100));
    const Call arc = One();
    EXPECT_EQ(arc.name, "StrokePath");
    const std::vector<POINT> a = arc.Fix();
    ASSERT_EQ((a.size() - 1) % 3, 0u);
    EXPECT_GE(a.size(), 7u);   // at least two quarters
    EXPECT_LE(a.size(), 10u);  // and a piece of a degree or so past them
    EXPECT_GT(a.front().x, a.back().x);
    for (const POINT& p : a) EXPECT_LE(p.y, 100 * 16) << "over the top";
    // Its pie is one closed figure through the centre.
    SelectObject(dc_, GetStockObject(NULL_PEN));
    ASSERT_TRUE(Pie(dc_, 0, 0, 200, 200, 200, 100, 0, 100));
    const Call pie = One();
    EXPECT_EQ(pie.v["figures"], "1");
    const std::vector<POINT> p = pie.Fix();
    const POINT centre{99 * 16 + 8, 99 * 16 + 8};
    EXPECT_TRUE((p.front().x == centre.x && p.front().y == centre.y) ||
                (p.back().x == centre.x && p.back().y == centre.y));

    // Flattened, the ellipse is lines whose points all lie on it.
    ASSERT_TRUE(BeginPath(dc_));
    Ellipse(dc_, 0, 0, 300, 300);
    ASSERT_TRUE(EndPath(dc_));
    ASSERT_TRUE(FlattenPath(dc_));
    ASSERT_TRUE(FillPath(dc_));
    const Call flat = One();
    EXPECT_EQ(flat.v["beziers"], "0");
    const std::vector<POINT> lines = flat.Fix();
    ASSERT_GT(lines.size(), 12u);
    for (const POINT& q : lines) EXPECT_NEAR(std::hypot(q.x / 16.0 - 149.5, q.y / 16.0 - 149.5), 149.5, 1.0);
}

TEST_F(PrinterShapes, TheClipArrivesWithTheComplexityOfItsRegion) {
    ASSERT_TRUE(Rectangle(dc_, 10, 10, 500, 500));
    EXPECT_NE(One().v["clip"].substr(0, 1), std::to_string(DC_RECT));  // the whole page: no rectangle to keep to
    IntersectClipRect(dc_, 100, 100, 300, 300);
    ASSERT_TRUE(Rectangle(dc_, 10, 10, 500, 500));
    EXPECT_EQ(One().v["clip"], std::to_string(DC_RECT) + ":" + Box(100, 100, 300, 300));
    ExcludeClipRect(dc_, 150, 150, 200, 200);
    ASSERT_TRUE(Rectangle(dc_, 10, 10, 500, 500));
    EXPECT_EQ(One().v["clip"], std::to_string(DC_COMPLEX) + ":" + Box(100, 100, 300, 300));
}

TEST_F(PrinterShapes, AClipThatCoversThePageInPiecesIsNoClip) {
    const int w = GetDeviceCaps(dc_, HORZRES), h = GetDeviceCaps(dc_, VERTRES);
    struct Case {
        const char* what;
        std::vector<RECT> pieces;
        bool trivial;
    } cases[] = {
        {"the page in two halves, one above the other", {{-10, -10, w + 10, 100}, {-10, 100, w + 10, h + 10}}, true},
        {"the page in two halves side by side", {{-10, -10, 200, h + 10}, {200, -10, w + 10, h + 10}}, true},
        {"a row left out between the halves", {{-10, -10, w + 10, 100}, {-10, 101, w + 10, h + 10}}, false},
        {"a pixel left out", {{-10, -10, w + 10, 100}, {-10, 100, 300, 101}, {301, 100, w + 10, h + 10}}, false},
        {"the lower half short of the last column", {{-10, -10, w + 10, 100}, {-10, 100, w - 1, h + 10}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HRGN all = CreateRectRgn(0, 0, 0, 0);
        for (const RECT& r : c.pieces) {
            HRGN piece = CreateRectRgnIndirect(&r);
            CombineRgn(all, all, piece, RGN_OR);
            DeleteObject(piece);
        }
        SelectClipRgn(dc_, all);
        DeleteObject(all);
        ASSERT_TRUE(Rectangle(dc_, 10, 10, 500, 500));
        const std::string clip = One().v["clip"];
        EXPECT_EQ(clip.substr(0, clip.find(':')), std::to_string(c.trivial ? DC_TRIVIAL : DC_COMPLEX)) << clip;
    }
    SelectClipRgn(dc_, nullptr);
}

TEST_F(PrinterShapes, EachShapeGoesToTheEntryPointGdiChooses) {
    HPEN wide = CreatePen(PS_SOLID, 5, RGB(255, 0, 0));
    struct Case {
        const char* what;
        HGDIOBJ pen, brush;
        std::string call, line;
    } cases[] = {
        {"fill only", GetStockObject(NULL_PEN), GetStockObject(BLACK_BRUSH), "FillPath", ""},
        {"stroke only", GetStockObject(BLACK_PEN), GetStockObject(NULL_BRUSH), "StrokePath", "cosmetic"},
        {"both", wide, GetStockObject(GRAY_BRUSH), "StrokeAndFillPath", "geometric:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectObject(dc_, c.pen);
        SelectObject(dc_, c.brush);
        ASSERT_TRUE(Rectangle(dc_, 10, 10, 200, 100));
        const Call call = One();
        EXPECT_EQ(call.name, c.call);
        if (!c.line.empty()) {
            EXPECT_EQ(call.v["line"], c.line);
        }
    }
    // A single cosmetic solid segment is a line; a dashed one a stroked path.
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    MoveToEx(dc_, 10, 20, nullptr);
    ASSERT_TRUE(LineTo(dc_, 300, 40));
    Call line = One();
    EXPECT_EQ(line.name, "LineTo");
    EXPECT_EQ(line.v["from"], "10,20");
    EXPECT_EQ(line.v["to"], "300,40");
    HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
    SelectObject(dc_, dashed);
    ASSERT_TRUE(LineTo(dc_, 300, 300));
    line = One();
    EXPECT_EQ(line.name, "StrokePath");
    EXPECT_NE(line.v["styles"], "0");
    // An area painted with a brush is a DrvPaint over its clip.
    const RECT area{20, 30, 120, 80};
    ASSERT_TRUE(FillRect(dc_, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    const Call paint = One();
    EXPECT_EQ(paint.name, "Paint");
    EXPECT_EQ(paint.v["clip"], std::to_string(DC_RECT) + ":" + Box(20, 30, 120, 80));
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    DeleteObject(wide);
    DeleteObject(dashed);
}

// A metafile of the given records (words, type and size first) whose frame is 1000 x 1000 reference
// pixels, played 1:1 onto (0, 0, 1000, 1000).
HENHMETAFILE MetafileOf(const std::vector<std::vector<DWORD>>& records) {
    std::vector<DWORD> words(27, 0);
    words[0] = EMR_HEADER;
    words[1] = 108;
    words[8] = words[9] = 9999;  // frame in 0.01 mm
    words[10] = ENHMETA_SIGNATURE;
    words[11] = 0x10000;
    words[14] = 4;                 // handles
    words[18] = words[19] = 1000;  // 1000 x 1000 pixels on 100 x 100 mm
    words[20] = words[21] = 100;
    for (const auto& r : records) words.insert(words.end(), r.begin(), r.end());
    for (DWORD w : {DWORD(EMR_EOF), DWORD(20), DWORD(0), DWORD(16), DWORD(20)}) words.push_back(w);
    words[12] = static_cast<DWORD>(4 * words.size());
    words[13] = static_cast<DWORD>(records.size() + 2);
    return SetEnhMetaFileBits(static_cast<UINT>(4 * words.size()), reinterpret_cast<const BYTE*>(words.data()));
}

std::vector<DWORD> PolygonRecord(LONG l, LONG t, LONG r, LONG b) {
    auto d = [](LONG v) { return static_cast<DWORD>(v); };
    return {3, 60, d(l), d(t), d(r), d(b), 4, d(l), d(t), d(r), d(t), d(r), d(b), d(l), d(b)};
}

// A gradient painted inside a shape as applications write it (bands XORed, the shape filled black,
// the same bands XORed again) reaches the core as the shape and the bands copied inside it; passes that
// differ are drawn as written.
TEST_F(PrinterShapes, XoredBandsAroundABlackShapeArePaintedInsideIt) {
    constexpr DWORD kStock = 0x80000000u, kRed = 0x0000FF, kGreen = 0x00FF00;
    const MIX copy = R2_COPYPEN | (R2_COPYPEN << 8), xorMix = R2_XORPEN | (R2_XORPEN << 8);
    auto pass = [&](DWORD second) {
        return std::vector<std::vector<DWORD>>{{39, 24, 1, BS_SOLID, kRed, 0},
                                               {37, 12, 1},
                                               PolygonRecord(10, 10, 60, 200),
                                               {37, 12, kStock | WHITE_BRUSH},
                                               {40, 12, 1},
                                               {39, 24, 1, BS_SOLID, second, 0},
                                               {37, 12, 1},
                                               PolygonRecord(60, 10, 110, 200)};
    };
    auto group = [&](DWORD secondBand) {
        std::vector<std::vector<DWORD>> r = {{37, 12, kStock | NULL_PEN}, {33, 8}, {20, 12, R2_XORPEN}};
        for (const auto& x : pass(kGreen)) r.push_back(x);
        for (const auto& x : std::vector<std::vector<DWORD>>{{20, 12, R2_COPYPEN},
                                                             {37, 12, kStock | WHITE_BRUSH},
                                                             {40, 12, 1},
                                                             {39, 24, 2, BS_SOLID, 0, 0},
                                                             {37, 12, 2},
                                                             {37, 12, kStock | NULL_PEN},
                                                             PolygonRecord(30, 50, 90, 150),
                                                             {20, 12, R2_XORPEN}})
            r.push_back(x);
        for (const auto& x : pass(secondBand)) r.push_back(x);
        r.push_back({34, 12, static_cast<DWORD>(-1)});
        r.push_back({20, 12, R2_COPYPEN});
        return r;
    };
    const RECT frame{0, 0, 1000, 1000};
    struct Case {
        const char* name;
        DWORD secondBand;
        std::vector<std::string> colors;
        std::vector<MIX> mixes;
        bool insideShape;  // the bands cut to the shape
    } cases[] = {
        {"the same bands twice", kGreen, {"000000", "0000FF", "00FF00"}, {copy, copy, copy}, true},
        {"a second pass of other bands",
         0xFF0000,
         {"0000FF", "00FF00", "000000", "0000FF", "FF0000"},
         {xorMix, xorMix, copy, xorMix, xorMix},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HENHMETAFILE emf = MetafileOf(group(c.secondBand));
        ASSERT_NE(emf, nullptr);
        EXPECT_TRUE(PlayEnhMetaFile(dc_, emf, &frame));
        DeleteEnhMetaFile(emf);
        const std::vector<Call> calls = Drawn();
        ASSERT_EQ(calls.size(), c.colors.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            SCOPED_TRACE(i);
            Call call = calls[i];
            EXPECT_EQ(call.name, "FillPath");
            EXPECT_EQ(call.v["color"], c.colors[i]);
            EXPECT_EQ(call.v["mix"], std::to_string(c.mixes[i]));
        }
        if (c.insideShape) {
            // Both bands are drawn through the shape as their clip.
            Call first = calls[1], second = calls[2];
            EXPECT_EQ(first.v["clip"], std::to_string(DC_RECT) + ":" + Box(30, 50, 90, 150));
            EXPECT_EQ(second.v["clip"], std::to_string(DC_RECT) + ":" + Box(30, 50, 90, 150));
        }
    }
}

}  // namespace
