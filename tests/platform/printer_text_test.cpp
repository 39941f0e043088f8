// Text on a printer DC, checked through a recording core: the glyph positions it receives in device
// pixels for each alignment, mapping and advance form, the opaque and extra rectangles, the clip, turned
// runs, the current position, glyph outlines in a path, the outline metrics, and the text records of a
// metafile played onto the DC (damaged ones refused).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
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

constexpr char kSans[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

using Call = zt::CoreCall;

LOGFONTW Font(LONG height, LONG escapement = 0, bool underline = false) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfEscapement = lf.lfOrientation = escapement;
    lf.lfWeight = FW_NORMAL;
    lf.lfUnderline = underline ? 1 : 0;
    std::memcpy(lf.lfFaceName, u"Liberation Sans", sizeof(u"Liberation Sans"));
    return lf;
}

// A printer on the recording core, a page open, Liberation Sans selected.
class PrinterText : public zt::RecordingPrinterTest {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kSans)) GTEST_SKIP() << kSans << " is not installed";
        const std::string s(kSans);
        ASSERT_TRUE(PlatInstallFont(std::u16string(s.begin(), s.end()).c_str()));
        RecordingPrinterTest::SetUp();
        if (HasFatalFailure()) return;
        Select(Font(-40));
        sansLf_ = Font(-40);
    }
    void TearDown() override {
        RecordingPrinterTest::TearDown();
        for (HFONT f : fonts_) DeleteObject(f);
    }

    void Select(const LOGFONTW& lf) {
        HFONT f = CreateFontIndirectW(&lf);
        ASSERT_NE(f, nullptr);
        SelectObject(dc_, f);
        fonts_.push_back(f);
    }

    // The drawing calls noted since the last time (TextOut and FillPath).
    std::vector<Call> Drawn() { return TakeCalls({"TextOut", "FillPath"}); }
    // The one TextOut noted since the last time.
    Call Run() {
        const auto calls = Drawn();
        for (const Call& c : calls)
            if (c.name == "TextOut") return c;
        ADD_FAILURE() << "no DrvTextOut";
        return {};
    }
    TEXTMETRICW Metrics() {
        TEXTMETRICW tm{};
        EXPECT_TRUE(GetTextMetricsW(dc_, &tm));
        return tm;
    }

    std::vector<HFONT> fonts_;
    LOGFONTW sansLf_{};
};

std::string Pos(std::initializer_list<std::pair<LONG, LONG>> pts) {
    std::string s;
    for (const auto& [x, y] : pts) s += (s.empty() ? "" : ";") + std::to_string(x) + "," + std::to_string(y);
    return s;
}

TEST_F(PrinterText, GlyphsArePlacedByTheAlignmentAndTheAdvances) {
    const TEXTMETRICW tm = Metrics();
    const LONG a = tm.tmAscent, d = tm.tmDescent;
    ASSERT_GT(a, 20);
    ASSERT_GT(d, 3);
    const INT dx[] = {10, 12, 14};
    const INT pairs[] = {10, 5, 12, -5, 14, 0};
    struct Case {
        const char* what;
        UINT align;
        UINT options;
        const INT* dx;
        std::string pos;
        RECTL box;  // the background of the opaque mode (the DC's default)
    } cases[] = {
        {"left, top",
         TA_LEFT | TA_TOP,
         0,
         dx,
         Pos({{100, 200 + a}, {110, 200 + a}, {122, 200 + a}}),
         {100, 200, 136, 200 + a + d}},
        {"right, baseline",
         TA_RIGHT | TA_BASELINE,
         0,
         dx,
         Pos({{64, 200}, {74, 200}, {86, 200}}),
         {64, 200 - a, 100, 200 + d}},
        {"centre, bottom",
         TA_CENTER | TA_BOTTOM,
         0,
         dx,
         Pos({{82, 200 - d}, {92, 200 - d}, {104, 200 - d}}),
         {82, 200 - a - d, 118, 200}},
        {"x and y advances",
         TA_BASELINE,
         ETO_PDY,
         pairs,
         Pos({{100, 200}, {110, 205}, {122, 200}}),
         {100, 200 - a, 136, 200 + d}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetTextAlign(dc_, c.align);
        ASSERT_TRUE(ExtTextOutW(dc_, 100, 200, c.options, nullptr, u"abc", 3, c.dx));
        const Call run = Run();
        EXPECT_EQ(run.v.at("pos"), c.pos);
        EXPECT_EQ(run.v.at("text"), "abc");
        EXPECT_EQ(run.v.at("face"), "Liberation_Sans");
        EXPECT_EQ(run.v.at("em"), "40");
        EXPECT_EQ(run.v.at("type"), std::to_string(FO_TYPE_TRUETYPE));
        const RECTL& b = c.box;
        EXPECT_EQ(run.v.at("opaque"), std::to_string(b.left) + "," + std::to_string(b.top) + "," +
                                          std::to_string(b.right) + "," + std::to_string(b.bottom));
    }
}

TEST_F(PrinterText, TheMappingScalesTheFontAndThePositions) {
    // Tenths of a millimetre, y up: 254 units are 300 pixels.
    SetMapMode(dc_, MM_LOMETRIC);
    Select(Font(-100));
    SetTextAlign(dc_, TA_BASELINE);
    const INT dx[] = {254, 127};
    ASSERT_TRUE(ExtTextOutW(dc_, 254, -508, 0, nullptr, u"ab", 2, dx));
    Call run = Run();
    EXPECT_EQ(run.v.at("pos"), Pos({{300, 600}, {600, 600}}));
    EXPECT_EQ(run.v.at("em"), "118");  // 10 mm at 300 dpi
    // An anisotropic mapping stretches the glyphs with the page, not only their positions.
    SetMapMode(dc_, MM_ANISOTROPIC);
    SetWindowExtEx(dc_, 100, 100, nullptr);
    SetViewportExtEx(dc_, 200, 100, nullptr);
    Select(Font(-40));
    ASSERT_TRUE(ExtTextOutW(dc_, 10, 100, 0, nullptr, u"ab", 2, dx));
    run = Run();
    EXPECT_EQ(run.v.at("pos"), Pos({{20, 100}, {528, 100}}));
    EXPECT_EQ(run.v.at("em"), "40");
}

TEST_F(PrinterText, TurnedRunsRunAlongTheirBaseline) {
    struct Case {
        const char* what;
        LONG escapement;
        bool worldTurn;
        std::string pos, turn;
    } cases[] = {
        {"escapement of a quarter turn", 900, false, Pos({{100, 200}, {100, 190}, {100, 180}}), "90"},
        {"half a turn", 1800, false, Pos({{100, 200}, {90, 200}, {80, 200}}), "180"},
        {"world transform turning down the page", 0, true, Pos({{300, 100}, {300, 110}, {300, 120}}), "-90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(Font(-40, c.escapement));
        if (c.worldTurn) {
            SetGraphicsMode(dc_, GM_ADVANCED);
            const XFORM quarter{0, 1, -1, 0, 500, 0};
            SetWorldTransform(dc_, &quarter);
        }
        SetTextAlign(dc_, TA_BASELINE);
        const INT three[] = {10, 10, 10};
        ASSERT_TRUE(ExtTextOutW(dc_, 100, 200, 0, nullptr, u"abc", 3, three));
        const Call run = Run();
        EXPECT_EQ(run.v.at("pos"), c.pos);
        EXPECT_EQ(run.v.at("turn"), c.turn);
        EXPECT_EQ(run.v.at("em"), "40");
        ModifyWorldTransform(dc_, nullptr, MWT_IDENTITY);
        SetGraphicsMode(dc_, GM_COMPATIBLE);
    }
}

// The device points of a run's "x,y;x,y" positions.
std::vector<std::pair<double, double>> Points(const std::string& pos) {
    std::vector<std::pair<double, double>> out;
    std::istringstream in(pos);
    for (std::string p; std::getline(in, p, ';');) {
        const size_t comma = p.find(',');
        out.push_back({std::stod(p.substr(0, comma)), std::stod(p.substr(comma + 1))});
    }
    return out;
}

TEST_F(PrinterText, MeasuresFollowTheWholeTransformToTheDevice) {
    // The extent of a string times the device pixels a logical unit along the baseline is how far the
    // printed run advances; a font small in logical units and large on the device measures as printed.
    const double turn = 30 * 3.14159265358979323846 / 180;
    struct Case {
        const char* what;
        int mapMode;
        SIZE window, viewport;
        XFORM world;  // applied in the advanced mode unless it is the identity
        LONG height;
        std::u16string text;
        double along, across;  // device pixels a logical unit
    } cases[] = {
        {"tenths of a millimetre", MM_LOMETRIC, {}, {}, {1, 0, 0, 1, 0, 0}, -100, u"mmmm", 300 / 254.0, 300 / 254.0},
        {"a world ten times larger", MM_TEXT, {}, {}, {10, 0, 0, 10, 0, 0}, -4, u"mmmmmmmmmm", 10, 10},
        {"a turned and scaled world",
         MM_TEXT,
         {},
         {},
         {FLOAT(3 * std::cos(turn)), FLOAT(3 * std::sin(turn)), FLOAT(-3 * std::sin(turn)), FLOAT(3 * std::cos(turn)),
          600, 600},
         -12,
         u"Wabcdef",
         3,
         3},
        {"a page twice as wide", MM_ANISOTROPIC, {100, 100}, {200, 100}, {1, 0, 0, 1, 0, 0}, -40, u"abcm", 2, 1},
        {"a world with a page in inches", MM_LOENGLISH, {}, {}, {4, 0, 0, 4, 0, 0}, -3, u"abcdefgh", 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetMapMode(dc_, c.mapMode);
        if (c.mapMode == MM_ANISOTROPIC) {
            SetWindowExtEx(dc_, c.window.cx, c.window.cy, nullptr);
            SetViewportExtEx(dc_, c.viewport.cx, c.viewport.cy, nullptr);
        }
        const bool world = !(c.world.eM11 == 1 && c.world.eM12 == 0 && c.world.eM21 == 0 && c.world.eM22 == 1);
        if (world) {
            ASSERT_TRUE(SetGraphicsMode(dc_, GM_ADVANCED));
            ASSERT_TRUE(SetWorldTransform(dc_, &c.world));
        }
        Select(Font(c.height));
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc_, c.text.c_str(), static_cast<int>(c.text.size()), &extent));
        std::vector<int> widths(c.text.size());
        for (size_t i = 0; i < c.text.size(); ++i) ASSERT_TRUE(GetCharWidth32W(dc_, c.text[i], c.text[i], &widths[i]));
        TEXTMETRICW tm = Metrics();
        // The printed run: the text and one more glyph, whose origin is where the text ends.
        const std::u16string printed = c.text + u"|";
        ASSERT_TRUE(TextOutW(dc_, 0, 0, printed.c_str(), static_cast<int>(printed.size())));
        const Call run = Run();
        const auto pts = Points(run.v.at("pos"));
        ASSERT_EQ(pts.size(), printed.size());
        const double length = std::hypot(pts.back().first - pts.front().first, pts.back().second - pts.front().second);
        EXPECT_NEAR(extent.cx, length / c.along, 1.0);
        int sum = 0;
        for (int w : widths) sum += w;
        EXPECT_NEAR(sum, length / c.along, 0.5 * c.text.size() + 1);
        // The height: the em printed with (Liberation Sans's cell, winAscent + winDescent, is 2,288 units).
        EXPECT_NEAR(tm.tmHeight, std::stod(run.v.at("em")) * 2288.0 / 2048 / c.across, 1.0);
        EXPECT_NEAR(extent.cy, tm.tmHeight, 0);
        ModifyWorldTransform(dc_, nullptr, MWT_IDENTITY);
        SetGraphicsMode(dc_, GM_COMPATIBLE);
        SetMapMode(dc_, MM_TEXT);
    }
}

TEST_F(PrinterText, ADeviceFontIsMeasuredAsItPrints) {
    // FakeMono: 1,000 units to the em, ascender 800, descender 200, every character 600 wide.
    LOGFONTW lf = Font(-50);
    std::memcpy(lf.lfFaceName, u"FakeMono", sizeof(u"FakeMono"));
    Select(lf);
    struct Case {
        const char* what;
        XFORM world;
        const char* em;
    } cases[] = {
        {"on the page", {1, 0, 0, 1, 0, 0}, "50"},
        {"in a world twice as large", {2, 0, 0, 2, 0, 0}, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetGraphicsMode(dc_, GM_ADVANCED));
        ASSERT_TRUE(SetWorldTransform(dc_, &c.world));
        const TEXTMETRICW tm = Metrics();
        EXPECT_EQ(tm.tmAscent, 40);
        EXPECT_EQ(tm.tmDescent, 10);
        EXPECT_EQ(tm.tmHeight, 50);
        EXPECT_EQ(tm.tmAveCharWidth, 30);
        EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_DEVICE);
        EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"ab~", 3, &extent));
        EXPECT_EQ(extent.cx, 90);
        EXPECT_EQ(extent.cy, 50);
        int widths[3] = {};
        ASSERT_TRUE(GetCharWidth32W(dc_, 'a', 'c', widths));
        EXPECT_EQ(widths[0], 30);
        EXPECT_EQ(widths[2], 30);
        ABC abc{};
        ASSERT_TRUE(GetCharABCWidthsW(dc_, 'x', 'x', &abc));
        EXPECT_EQ(abc.abcA, 0);
        EXPECT_EQ(abc.abcB, 30u);
        EXPECT_EQ(abc.abcC, 0);
        WCHAR face[LF_FACESIZE] = {};
        ASSERT_EQ(GetTextFaceW(dc_, LF_FACESIZE, face), 9);
        EXPECT_EQ(std::u16string(face), u"FakeMono");
        SetLastError(0);
        EXPECT_EQ(GetOutlineTextMetricsW(dc_, 0, nullptr), 0u);  // not an outline font of the machine
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
        // What was measured is what prints: the run in the device font, 30 logical units a glyph.
        SetTextAlign(dc_, TA_BASELINE);
        ASSERT_TRUE(TextOutW(dc_, 10, 100, u"ab", 2));
        const Call run = Run();
        EXPECT_EQ(run.v.at("type"), std::to_string(FO_TYPE_DEVICE));
        EXPECT_EQ(run.v.at("em"), c.em);
        const auto pts = Points(run.v.at("pos"));
        ASSERT_EQ(pts.size(), 2u);
        EXPECT_DOUBLE_EQ(pts[1].first - pts[0].first, 30 * c.world.eM11);
        ModifyWorldTransform(dc_, nullptr, MWT_IDENTITY);
        SetGraphicsMode(dc_, GM_COMPATIBLE);
    }
}

TEST_F(PrinterText, BackgroundsClipsAndLinesReachTheCore) {
    const TEXTMETRICW tm = Metrics();
    const LONG a = tm.tmAscent, d = tm.tmDescent;
    SetTextColor(dc_, RGB(0x11, 0x22, 0x33));
    SetBkColor(dc_, RGB(0xAA, 0xBB, 0xCC));
    const INT dx[] = {20, 20};
    const RECT box{50, 60, 150, 260};
    const std::string level =
        std::to_string(100) + "," + std::to_string(200) + "," + std::to_string(140) + "," + std::to_string(200 + a + d);
    struct Case {
        const char* what;
        int bkMode;
        UINT options;
        bool clipped;
        std::string opaque, clip;
    } cases[] = {
        {"transparent", TRANSPARENT, 0, false, "none", "0:-"},
        {"opaque mode: the text's box", OPAQUE, 0, false, level, "0:-"},
        {"ETO_OPAQUE: the caller's rectangle", TRANSPARENT, ETO_OPAQUE, false, "50,60,150,260", "0:-"},
        {"ETO_CLIPPED", TRANSPARENT, ETO_CLIPPED, true, "none", "1:50,60,150,260"},
        {"both", OPAQUE, ETO_OPAQUE | ETO_CLIPPED, true, "50,60,150,260", "1:50,60,150,260"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetBkMode(dc_, c.bkMode);
        ASSERT_TRUE(ExtTextOutW(dc_, 100, 200, c.options, &box, u"ab", 2, dx));
        const Call run = Run();
        EXPECT_EQ(run.v.at("opaque"), c.opaque);
        EXPECT_EQ(run.v.at("clip"), c.clip);
        EXPECT_EQ(run.v.at("fore"), "332211");
        EXPECT_EQ(run.v.at("back"), "CCBBAA");
        EXPECT_EQ(run.v.at("mix"), std::to_string(0x0D0D));
    }
    // No characters: the opaque rectangle alone, painted in the back colour.
    ASSERT_TRUE(ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr));
    const auto paint = Drawn();
    ASSERT_EQ(paint.size(), 1u);
    EXPECT_EQ(paint[0].name, "FillPath");
    EXPECT_EQ(paint[0].v.at("bounds"), "50,60,150,260");
    EXPECT_EQ(paint[0].v.at("color"), "CCBBAA");
    // A clip that leaves nothing of the run's rectangle: nothing reaches the core.
    SetBkMode(dc_, TRANSPARENT);
    IntersectClipRect(dc_, 500, 500, 600, 600);
    ASSERT_TRUE(ExtTextOutW(dc_, 100, 200, ETO_CLIPPED, &box, u"ab", 2, dx));
    EXPECT_TRUE(Drawn().empty());
    SelectClipRgn(dc_, nullptr);

    // Under a turned world the caller's rectangle is a quadrilateral: filled first, and the clip is its
    // inside.
    SetGraphicsMode(dc_, GM_ADVANCED);
    const XFORM turn{0.8660254f, 0.5f, -0.5f, 0.8660254f, 300, 300};
    SetWorldTransform(dc_, &turn);
    ASSERT_TRUE(ExtTextOutW(dc_, 100, 200, ETO_OPAQUE | ETO_CLIPPED, &box, u"ab", 2, dx));
    const auto turned = Drawn();
    ASSERT_EQ(turned.size(), 2u);
    EXPECT_EQ(turned[0].name, "FillPath");
    EXPECT_EQ(turned[0].v.at("color"), "CCBBAA");
    EXPECT_EQ(turned[1].v.at("opaque"), "none");
    EXPECT_EQ(turned[1].v.at("clip").substr(0, 2), std::to_string(DC_COMPLEX) + ":");
    ModifyWorldTransform(dc_, nullptr, MWT_IDENTITY);
    SetGraphicsMode(dc_, GM_COMPATIBLE);

    // An underline: an extra rectangle under the baseline over the run's width; turned, a filled path.
    Select(Font(-40, 0, true));
    SetTextAlign(dc_, TA_BASELINE);
    ASSERT_TRUE(ExtTextOutW(dc_, 100, 200, 0, nullptr, u"ab", 2, dx));
    const Call run = Run();
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(std::sscanf(run.v.at("extra").c_str(), "%d,%d,%d,%d", &l, &t, &r, &b), 4) << run.v.at("extra");
    EXPECT_EQ(l, 100);
    EXPECT_EQ(r, 140);
    EXPECT_GT(t, 200);
    EXPECT_LT(b, 200 + 40 / 2);
    EXPECT_GT(b, t);
    Select(Font(-40, 900, true));
    SetBkMode(dc_, OPAQUE);
    ASSERT_TRUE(ExtTextOutW(dc_, 100, 200, 0, nullptr, u"ab", 2, dx));
    const auto calls = Drawn();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "FillPath");  // the turned background first
    EXPECT_EQ(calls[0].v.at("color"), "CCBBAA");
    EXPECT_EQ(calls[1].name, "TextOut");
    EXPECT_EQ(calls[1].v.at("opaque"), "none");
    EXPECT_EQ(calls[1].v.at("extra"), "none");
    EXPECT_EQ(calls[2].name, "FillPath");  // the underline after it, in the text's colour
    EXPECT_EQ(calls[2].v.at("color"), "332211");
}

TEST_F(PrinterText, SpacingOfTheDcMovesTheGlyphs) {
    SetTextAlign(dc_, TA_BASELINE);
    auto xs = [&](const char16_t* s) {
        EXPECT_TRUE(TextOutW(dc_, 100, 200, s, static_cast<int>(std::char_traits<char16_t>::length(s))));
        std::vector<LONG> out;
        std::istringstream in(Run().v["pos"]);
        for (std::string p; std::getline(in, p, ';');) out.push_back(std::stol(p));
        return out;
    };
    const std::vector<LONG> plain = xs(u"a b c");
    ASSERT_EQ(plain.size(), 5u);
    SIZE plainSize{}, extraSize{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"a b c", 5, &plainSize));
    EXPECT_EQ(SetTextCharacterExtra(dc_, 3), 0);
    const std::vector<LONG> extra = xs(u"a b c");
    ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"a b c", 5, &extraSize));
    EXPECT_EQ(extraSize.cx, plainSize.cx + 15);  // measured as drawn
    SetTextCharacterExtra(dc_, 0);
    ASSERT_TRUE(SetTextJustification(dc_, 20, 2));
    const std::vector<LONG> justified = xs(u"a b c");
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(extra[i] - plain[i], static_cast<LONG>(3 * i)) << i;
        EXPECT_EQ(justified[i] - plain[i], i >= 4 ? 20 : i >= 2 ? 10 : 0) << i;  // 10 after each space
    }
    EXPECT_FALSE(SetTextJustification(dc_, 20, -1));
}

TEST_F(PrinterText, AFaceTheDriverOffersIsItsDeviceFont) {
    LOGFONTW lf = Font(-50);
    std::memcpy(lf.lfFaceName, u"fakemono", sizeof(u"fakemono"));  // names compare without case
    Select(lf);
    SetTextAlign(dc_, TA_BASELINE);
    ASSERT_TRUE(TextOutW(dc_, 100, 200, u"ab~", 3));
    const Call run = Run();
    EXPECT_EQ(run.v.at("type"), std::to_string(FO_TYPE_DEVICE));
    EXPECT_EQ(run.v.at("face"), "FakeMono");
    EXPECT_EQ(run.v.at("em"), "50");
    EXPECT_EQ(run.v.at("pos"), Pos({{100, 200}, {130, 200}, {160, 200}}));  // the driver's widths: 0.6 em
    EXPECT_EQ(run.v.at("hg"), "97,98,126");                                 // from the driver's glyph set
    // A new device record between pages: the font is realized again on it (the old glyph set is gone).
    ASSERT_GT(EndPage(dc_), 0);
    DEVMODEW dm{};
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_PRINTQUALITY;
    dm.dmPrintQuality = 300;
    ASSERT_EQ(ResetDCW(dc_, &dm), dc_);
    ASSERT_GT(StartPage(dc_), 0);
    Drawn();
    ASSERT_TRUE(TextOutW(dc_, 100, 200, u"ab~", 3));
    EXPECT_EQ(Run().v.at("hg"), "97,98,126");
    // Another face stays TrueType.
    Select(Font(-50));
    ASSERT_TRUE(TextOutW(dc_, 100, 200, u"ab", 2));
    EXPECT_EQ(Run().v.at("type"), std::to_string(FO_TYPE_TRUETYPE));
}

TEST_F(PrinterText, TheCurrentPositionFollowsTheText) {
    SIZE ab{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"ab", 2, &ab));
    SetTextAlign(dc_, TA_UPDATECP | TA_BASELINE);
    MoveToEx(dc_, 100, 200, nullptr);
    ASSERT_TRUE(TextOutW(dc_, 0, 0, u"ab", 2));
    EXPECT_EQ(Run().v.at("pos").substr(0, 8), "100,200;");
    ASSERT_TRUE(TextOutW(dc_, 0, 0, u"ab", 2));
    EXPECT_EQ(Run().v.at("pos").substr(0, std::to_string(100 + ab.cx).size() + 4),
              std::to_string(100 + ab.cx) + ",200");
    POINT at{};
    MoveToEx(dc_, 0, 0, &at);
    EXPECT_EQ(at.x, 100 + 2 * ab.cx);
    EXPECT_EQ(at.y, 200);
    // Right-aligned text ends at the position and leaves it at its start.
    SetTextAlign(dc_, TA_UPDATECP | TA_RIGHT | TA_BASELINE);
    MoveToEx(dc_, 500, 200, nullptr);
    ASSERT_TRUE(TextOutW(dc_, 0, 0, u"ab", 2));
    MoveToEx(dc_, 0, 0, &at);
    EXPECT_EQ(at.x, 500 - ab.cx);
}

TEST_F(PrinterText, GlyphIndexesAndPathsAndRefusals) {
    // Glyph indexes go to the core as they are, marked as such.
    const WCHAR glyphs[] = {36, 37};
    ASSERT_TRUE(ExtTextOutW(dc_, 100, 200, ETO_GLYPH_INDEX, nullptr, glyphs, 2, nullptr));
    const Call run = Run();
    EXPECT_EQ(run.v.at("hg"), "36,37");
    EXPECT_TRUE(std::stoul(run.v.at("accel")) & SO_GLYPHINDEX_TEXTOUT);

    // Inside a path bracket the outlines join the path: nothing is drawn until the path is filled.
    SetTextAlign(dc_, TA_BASELINE);
    ASSERT_TRUE(BeginPath(dc_));
    ASSERT_TRUE(TextOutW(dc_, 100, 200, u"H", 1));
    ASSERT_TRUE(EndPath(dc_));
    EXPECT_TRUE(Drawn().empty());
    ASSERT_TRUE(FillPath(dc_));
    const auto fills = Drawn();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].name, "FillPath");
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(std::sscanf(fills[0].v.at("bounds").c_str(), "%d,%d,%d,%d", &l, &t, &r, &b), 4);
    const TEXTMETRICW tm = Metrics();
    EXPECT_GE(l, 100);
    EXPECT_LT(r, 100 + 40);
    EXPECT_GE(t, 200 - tm.tmAscent);
    EXPECT_LE(b, 201);  // the H stands on the baseline
    EXPECT_GT(b - t, 20);

    struct Case {
        const char* what;
        HDC dc;
        const WCHAR* text;
        UINT count;
        const char* fail;
        DWORD error;
    } cases[] = {
        {"no DC", reinterpret_cast<HDC>(0x1234), u"a", 1, nullptr, ERROR_INVALID_HANDLE},
        {"a count without a string", dc_, nullptr, 3, nullptr, ERROR_INVALID_PARAMETER},
        {"the core declines and the engine has no pixels", dc_, u"a", 1, "TextOut", ERROR_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fail) setenv("ZELTOR_FAKECORE_FAIL", c.fail, 1);
        SetLastError(0);
        EXPECT_FALSE(ExtTextOutW(c.dc, 10, 10, 0, nullptr, c.text, c.count, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
        unsetenv("ZELTOR_FAKECORE_FAIL");
    }
    // A surface that takes no text gets the glyphs as filled outlines in the text's colour.
    setenv("ZELTOR_FAKECORE_FAIL", "TextHook", 1);
    HDC plain = CreateDCW(u"WINSPOOL", zt::kRecordingPrinter, nullptr, nullptr);
    unsetenv("ZELTOR_FAKECORE_FAIL");
    ASSERT_NE(plain, nullptr);
    DOCINFOW di{};
    di.cbSize = sizeof di;
    ASSERT_GT(StartDocW(plain, &di), 0);
    ASSERT_GT(StartPage(plain), 0);
    HFONT f = CreateFontIndirectW(&sansLf_);
    HGDIOBJ old = SelectObject(plain, f);
    SetTextColor(plain, RGB(0, 0x80, 0));
    SetBkMode(plain, TRANSPARENT);
    Drawn();
    EXPECT_TRUE(TextOutW(plain, 100, 200, u"H", 1)) << GetLastError();
    const auto outlined = Drawn();
    ASSERT_EQ(outlined.size(), 1u);
    EXPECT_EQ(outlined[0].name, "FillPath");
    EXPECT_EQ(outlined[0].v.at("color"), "008000");
    EXPECT_GT(std::stoi(outlined[0].v.at("points")), 4);
    SelectObject(plain, old);
    DeleteObject(f);
    EndPage(plain);
    EndDoc(plain);
    DeleteDC(plain);

    // Between pages there is nothing to draw on.
    ASSERT_GT(EndPage(dc_), 0);
    SetLastError(0);
    EXPECT_FALSE(TextOutW(dc_, 10, 10, u"a", 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
    ASSERT_GT(StartPage(dc_), 0);
}

TEST_F(PrinterText, OutlineMetricsDescribeTheFace) {
    // At 2048 pixels to the em in MM_TEXT a font unit is a pixel: the figures are the face's own.
    Select(Font(-2048));
    const UINT need = GetOutlineTextMetricsW(dc_, 0, nullptr);
    ASSERT_GT(need, sizeof(OUTLINETEXTMETRICW));
    std::vector<BYTE> buf(need);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buf.data());
    ASSERT_EQ(GetOutlineTextMetricsW(dc_, need, otm), need);
    EXPECT_EQ(otm->otmSize, need);
    EXPECT_EQ(otm->otmEMSquare, 2048u);
    const TEXTMETRICW tm = Metrics();
    EXPECT_EQ(std::memcmp(&otm->otmTextMetrics, &tm, sizeof tm), 0);
    // Liberation Sans: a head box of -1114..2666 by -621..2007 (the face's metrics of Arial).
    EXPECT_EQ(otm->otmrcFontBox.left, -1114);
    EXPECT_EQ(otm->otmrcFontBox.right, 2666);
    EXPECT_EQ(otm->otmrcFontBox.top, 2007);
    EXPECT_EQ(otm->otmrcFontBox.bottom, -621);
    EXPECT_EQ(otm->otmsCapEmHeight, 1409u);  // the face's OS/2 figures
    EXPECT_EQ(otm->otmsXHeight, 1082u);
    EXPECT_LT(otm->otmDescent, 0);
    EXPECT_EQ(otm->otmsUnderscorePosition, -67);
    EXPECT_GT(otm->otmsStrikeoutPosition, 0);
    EXPECT_TRUE(otm->otmfsSelection & 0x40);  // regular
    auto name = [&](PSTR field) {
        const size_t off = reinterpret_cast<uintptr_t>(field);
        EXPECT_LT(off, need);
        return std::u16string(reinterpret_cast<const char16_t*>(buf.data() + off));
    };
    EXPECT_EQ(name(otm->otmpFamilyName), u"Liberation Sans");
    EXPECT_EQ(name(otm->otmpStyleName), u"Regular");
    // A buffer too short for the names gets the record's first part.
    OUTLINETEXTMETRICW head{};
    EXPECT_EQ(GetOutlineTextMetricsW(dc_, sizeof head, &head), static_cast<UINT>(sizeof head));
    EXPECT_EQ(head.otmEMSquare, 2048u);
    EXPECT_EQ(GetOutlineTextMetricsW(reinterpret_cast<HDC>(0x1234), 0, nullptr), 0u);
}

TEST_F(PrinterText, OutlineMetricsTakeTheFacesOwnTables) {
    // Sizes of a pixel a font unit (the em in pixels is the face's units to the em); the figures as
    // fontTools reads the OS/2, post and hhea tables of the packaged files.
    struct Case {
        const char* file;
        const char16_t* family;
        bool italic;
        LONG em;
        UINT fsType;
        int italicAngle, slopeRise, slopeRun;
        POINT subSize, subOffset, superSize, superOffset;
    } cases[] = {
        {"liberation2/LiberationSans-Italic.ttf",
         u"Liberation Sans",
         true,
         2048,
         0,
         -120,
         100,
         21,
         {1434, 1331},
         {30, 283},
         {1434, 1331},
         {90, 977}},
        {"dejavu/DejaVuSans-Oblique.ttf",
         u"DejaVu Sans",
         true,
         2048,
         0,
         -110,
         100,
         19,
         {1331, 1433},
         {54, 286},
         {1331, 1433},
         {-187, 983}},
        {"dejavu/DejaVuMathTeXGyre.ttf",
         u"DejaVu Math TeX Gyre",
         false,
         1000,
         12,
         0,
         1,
         0,
         {650, 699},
         {0, 140},
         {650, 699},
         {0, 479}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string("/usr/share/fonts/truetype/") + c.file;
        if (!std::filesystem::exists(path)) continue;
        ASSERT_TRUE(PlatInstallFont(std::u16string(path.begin(), path.end()).c_str()));
        LOGFONTW lf = Font(-c.em);
        lf.lfItalic = c.italic ? 1 : 0;
        std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
        std::memcpy(lf.lfFaceName, c.family, std::char_traits<char16_t>::length(c.family) * 2);
        Select(lf);
        const UINT need = GetOutlineTextMetricsW(dc_, 0, nullptr);
        ASSERT_GT(need, sizeof(OUTLINETEXTMETRICW));
        std::vector<BYTE> buf(need);
        ASSERT_EQ(GetOutlineTextMetricsW(dc_, need, reinterpret_cast<OUTLINETEXTMETRICW*>(buf.data())), need);
        OUTLINETEXTMETRICW otm;
        std::memcpy(&otm, buf.data(), sizeof otm);
        ASSERT_EQ(otm.otmEMSquare, static_cast<UINT>(c.em));
        EXPECT_EQ(std::u16string(
                      reinterpret_cast<const char16_t*>(buf.data() + reinterpret_cast<uintptr_t>(otm.otmpFamilyName))),
                  c.family);
        EXPECT_EQ(otm.otmfsType, c.fsType);
        EXPECT_EQ(otm.otmItalicAngle, c.italicAngle);
        EXPECT_EQ(otm.otmsCharSlopeRise, c.slopeRise);
        EXPECT_EQ(otm.otmsCharSlopeRun, c.slopeRun);
        auto same = [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; };
        EXPECT_TRUE(same(otm.otmptSubscriptSize, c.subSize));
        EXPECT_TRUE(same(otm.otmptSubscriptOffset, c.subOffset));
        EXPECT_TRUE(same(otm.otmptSuperscriptSize, c.superSize));
        EXPECT_TRUE(same(otm.otmptSuperscriptOffset, c.superOffset));
    }
}

// ---- metafile text records ----

void Put(std::vector<BYTE>& out, const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    out.insert(out.end(), b, b + n);
}
void Word(std::vector<BYTE>& out, DWORD v) { Put(out, &v, 4); }

// A record of the type with its body, the size filled in (padded to whole words).
std::vector<BYTE> Record(DWORD type, const std::vector<BYTE>& body) {
    std::vector<BYTE> r;
    Word(r, type);
    Word(r, 0);
    Put(r, body.data(), body.size());
    while (r.size() % 4) r.push_back(0);
    const DWORD size = static_cast<DWORD>(r.size());
    std::memcpy(r.data() + 4, &size, 4);
    return r;
}

// A text part (EMRTEXT) at `at` in its record: the string and the advances follow the part.
std::vector<BYTE> TextPart(size_t at, LONG x, LONG y, const std::u16string& s, const std::vector<INT>& dx,
                           size_t tail = 0) {
    std::vector<BYTE> p;
    const DWORD offString = static_cast<DWORD>(at + 40 + tail),
                offDx = static_cast<DWORD>(offString + 2 * s.size() + (s.size() % 2) * 2);
    Word(p, static_cast<DWORD>(x));
    Word(p, static_cast<DWORD>(y));
    Word(p, static_cast<DWORD>(s.size()));
    Word(p, offString);
    Word(p, 0);  // options
    for (int i = 0; i < 4; ++i) Word(p, 0);
    Word(p, dx.empty() ? 0 : offDx);
    return p;
}
void Strings(std::vector<BYTE>& body, const std::u16string& s, const std::vector<INT>& dx) {
    Put(body, s.data(), 2 * s.size());
    if (s.size() % 2) Word(body, 0), body.resize(body.size() - 2);
    for (INT v : dx) Word(body, static_cast<DWORD>(v));
}

std::vector<BYTE> ExtTextOut(LONG x, LONG y, const std::u16string& s, const std::vector<INT>& dx, DWORD mode = 0) {
    std::vector<BYTE> body(28, 0);  // bounds, graphics mode, scales
    std::memcpy(body.data() + 16, &mode, 4);
    const std::vector<BYTE> part = TextPart(36, x, y, s, dx);
    Put(body, part.data(), part.size());
    Strings(body, s, dx);
    return Record(84, body);
}

std::vector<BYTE> Metafile(const std::vector<std::vector<BYTE>>& records) {
    std::vector<BYTE> body;
    for (const auto& r : records) Put(body, r.data(), r.size());
    const std::vector<BYTE> eof = Record(EMR_EOF, std::vector<BYTE>(12, 0));
    Put(body, eof.data(), eof.size());
    // A frame of 10 x 10 mm on a reference device of 1,000 pixels a side: a logical unit is a pixel
    // when the frame is played onto 1,000 device pixels.
    std::vector<BYTE> h(108, 0);
    auto put = [&](size_t off, DWORD v) { std::memcpy(h.data() + off, &v, 4); };
    put(0, EMR_HEADER);
    put(4, 108);
    put(32, 999);
    put(36, 999);
    put(40, ENHMETA_SIGNATURE);
    put(44, 0x10000);
    put(48, static_cast<DWORD>(108 + body.size()));
    put(52, static_cast<DWORD>(records.size() + 2));
    put(56, 4);
    put(72, 1000);
    put(76, 1000);
    put(80, 10);
    put(84, 10);
    Put(h, body.data(), body.size());
    return h;
}

TEST_F(PrinterText, MetafileTextRecordsPlayOntoTheDc) {
    std::vector<BYTE> font;
    Word(font, 1);  // table index
    const LOGFONTW lf = Font(-30);
    Put(font, &lf, sizeof lf);
    std::vector<BYTE> poly(28, 0);
    Word(poly, 2);  // two strings, their parts first
    const std::u16string one = u"pq", two = u"xyz";
    // The parts at 40 and 80; "pq" at 120 with its advances at 124, "xyz" at 132.
    const std::vector<BYTE> p1 = TextPart(40, 10, 700, one, {5, 5}, 40);
    const std::vector<BYTE> p2 = TextPart(80, 20, 800, two, {}, 12);
    Put(poly, p1.data(), p1.size());
    Put(poly, p2.data(), p2.size());
    Strings(poly, one, {5, 5});
    Strings(poly, two, {});
    std::vector<BYTE> small;
    Word(small, 300);
    Word(small, 400);
    Word(small, 2);
    Word(small, 0x0300);  // no rectangle, 8-bit characters
    for (int i = 0; i < 3; ++i) Word(small, 0);
    small.push_back('c');
    small.push_back('d');
    const std::vector<BYTE> bytes =
        Metafile({Record(82, font), Record(37, {1, 0, 0, 0}), Record(22, {24, 0, 0, 0}), Record(24, {0xFF, 0, 0, 0}),
                  ExtTextOut(100, 200, u"ab", {7, 7}), Record(97, poly), Record(108, small)});
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(emf, nullptr);
    const RECT frame{0, 0, 1000, 1000};
    ASSERT_TRUE(PlayEnhMetaFile(dc_, emf, &frame));
    UINT played = 0, skipped = 0;
    PlatEnhMetaFilePlayCounts(emf, &played, &skipped);
    EXPECT_EQ(skipped, 0u);
    DeleteEnhMetaFile(emf);
    std::vector<Call> runs = Drawn();
    ASSERT_EQ(runs.size(), 4u);
    const char* texts[] = {"ab", "pq", "xyz", "cd"};
    const std::string firsts[] = {"100,200;107,200", "10,700;15,700", "20,800", "300,400"};
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(runs[i].v.at("text"), texts[i]);
        EXPECT_EQ(runs[i].v.at("pos").substr(0, firsts[i].size()), firsts[i]);
        EXPECT_EQ(runs[i].v.at("em"), "30");
        EXPECT_EQ(runs[i].v.at("fore"), "0000FF");
    }

    // Damaged text records are refused and never read past.
    std::vector<BYTE> shortFont = {1, 0, 0, 0, 1, 2, 3, 4};
    std::vector<BYTE> stringPast = ExtTextOut(1, 1, u"ab", {1, 1});
    stringPast[36 + 8] = 200;  // the count of characters
    std::vector<BYTE> dxPast = ExtTextOut(1, 1, u"ab", {1, 1});
    dxPast[36 + 36] = 0xF0;  // the advances' offset
    std::vector<BYTE> manyStrings = Record(97, poly);
    manyStrings[36] = 0xFF, manyStrings[37] = 0xFF;
    struct Case {
        const char* what;
        std::vector<BYTE> record;
    } cases[] = {
        {"a font record shorter than its LOGFONTW", Record(82, shortFont)},
        {"characters past the record", stringPast},
        {"advances past the record", dxPast},
        {"more strings than the record holds", manyStrings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<BYTE> bad = Metafile({Record(82, font), Record(37, {1, 0, 0, 0}), c.record});
        HENHMETAFILE h = SetEnhMetaFileBits(static_cast<UINT>(bad.size()), bad.data());
        ASSERT_NE(h, nullptr);
        SetLastError(0);
        EXPECT_FALSE(PlayEnhMetaFile(dc_, h, &frame));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        DeleteEnhMetaFile(h);
        EXPECT_TRUE(Drawn().empty());
    }
}

TEST_F(PrinterText, CompatibleTextStaysUprightWhateverTheTransform) {
    // A metafile turning its world a quarter turn, then one run recorded in each mode: (x, y) lands on
    // (500 - y, x). The compatible run stays upright and runs to the right; the advanced one turns.
    std::vector<BYTE> font;
    Word(font, 1);
    const LOGFONTW lf = Font(-30);
    Put(font, &lf, sizeof lf);
    std::vector<BYTE> quarter(24);
    const XFORM turn{0, 1, -1, 0, 500, 0};
    std::memcpy(quarter.data(), &turn, sizeof turn);
    struct Case {
        const char* what;
        DWORD mode;
        std::string pos, turn;
    } cases[] = {
        {"recorded in the compatible mode", GM_COMPATIBLE, Pos({{300, 100}, {310, 100}, {320, 100}}), "0"},
        {"recorded in the advanced mode", GM_ADVANCED, Pos({{300, 100}, {300, 110}, {300, 120}}), "-90"},
    };
    const RECT frame{0, 0, 1000, 1000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<BYTE> bytes =
            Metafile({Record(82, font), Record(37, {1, 0, 0, 0}), Record(22, {24, 0, 0, 0}), Record(35, quarter),
                      ExtTextOut(100, 200, u"abc", {10, 10, 10}, c.mode)});
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(emf, nullptr);
        ASSERT_TRUE(PlayEnhMetaFile(dc_, emf, &frame));
        DeleteEnhMetaFile(emf);
        const Call run = Run();
        EXPECT_EQ(run.v.at("pos"), c.pos);
        EXPECT_EQ(run.v.at("turn"), c.turn);
        EXPECT_EQ(run.v.at("em"), "30");
    }
    // The DC's own compatible mode under a page mirrored left to right: the text is not mirrored or turned.
    SetMapMode(dc_, MM_ANISOTROPIC);
    SetWindowExtEx(dc_, 100, 100, nullptr);
    SetViewportExtEx(dc_, -100, 100, nullptr);
    SetViewportOrgEx(dc_, 1000, 0, nullptr);
    SetTextAlign(dc_, TA_BASELINE);
    const INT dx[] = {10, 10, 10};
    ASSERT_TRUE(ExtTextOutW(dc_, 100, 200, 0, nullptr, u"abc", 3, dx));
    const Call mirrored = Run();
    EXPECT_EQ(mirrored.v.at("pos"), Pos({{900, 200}, {910, 200}, {920, 200}}));
    EXPECT_EQ(mirrored.v.at("turn"), "0");
}

}  // namespace
