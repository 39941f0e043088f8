// The watermark and the index tabs drawn on a recording job DC: where the text lands for a position and
// an angle, its font and colour, frames and the stamps over a whole page; the tab position moving from
// one tab page to the next, a fixed position, and a two-line tab text centred on its wider line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "job_dc_recorder.h"
#include "settings_records.h"
#include "installed_printer.h"
#include "test_root.h"
#include "udc_events.h"
#include "udc_stamp.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

const HDC kDc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x2001));

class Watermark : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&oem_, 0, sizeof oem_);
        oem_.nResoH = oem_.nResoV = 600;
        WatermarkRecord& wm = oem_.WmkInfo;
        std::memcpy(wm.szWmkStr, u"ABCD", 10);
        std::memcpy(wm.szFontName, u"Arial", 12);
        wm.nStyle = 1;
        wm.wSize = 72;
        wm.crColor = 0x0000FF;
    }
    // The start of the text written (the only text but the closing blank).
    POINT TextAt() {
        const std::vector<zt::RecordedCall> texts = rec_.Named("text");
        EXPECT_EQ(texts.size(), 2u);
        return texts.empty() ? POINT{} : POINT{texts[0].x, texts[0].y};
    }
    zt::JobDcRecorder rec_;
    OEMDEV oem_;
};

TEST_F(Watermark, TheTextIsCentredOnItsPositionAndTurnedByItsAngle) {
    // Text 40 wide (4 characters of 10), height 100, descent 20, on a page of 1,000 x 2,000.
    struct Case {
        LONG x, y, angle;
        POINT start;
    } cases[] = {
        {0, 0, 0, {480, 1030}},                             // centre (500, 1000), baseline 50 - 20 below it
        {0, 50, 0, {480, 530}},                             // 50 % up: centre y = 1,000 - 500
        {-50, 0, 0, {230, 1030}},                           // 50 % left
        {0, 0, 90, {530, 1020}},  {0, 0, 270, {470, 980}},  // 270 is -90
        {0, 0, -90, {470, 980}},
    };
    for (const Case& c : cases) {
        rec_.Clear();
        oem_.WmkInfo.ptWmkPos = {c.x, c.y};
        oem_.WmkInfo.nAngle = static_cast<SHORT>(c.angle);
        ASSERT_TRUE(UduDrawCaptionText(kDc, nullptr, &oem_, 1000, 2000));
        const POINT at = TextAt();
        EXPECT_EQ(at.x, c.start.x) << c.x << "," << c.y << " at " << c.angle;
        EXPECT_EQ(at.y, c.start.y) << c.x << "," << c.y << " at " << c.angle;
        const std::vector<zt::RecordedCall> fonts = rec_.Named("font");
        ASSERT_FALSE(fonts.empty());
        EXPECT_EQ(fonts.back().font.lfHeight, -600);  // 72 points at 600 dpi
        EXPECT_EQ(fonts.back().font.lfEscapement, c.angle * 10);
    }
    EXPECT_EQ(UduCosFactor(270), UduCosFactor(-90));
    EXPECT_EQ(UduSinFactor(270), -10000);
    EXPECT_EQ(UduCosFactor(60), 5000);
    EXPECT_EQ(UduSinFactor(30), 5000);
}

// Positions from a damaged DEVMODE, record or settings file: no overflow (the sanitizer build stops on
// one), a single stamp held far off the page, a repeated one still tiling the page.
TEST_F(Watermark, PositionsAtTheEndsOfTheirRangeStayInRange) {
    const LONG ends[] = {0x7FFFFFFF, static_cast<LONG>(0x80000000u), 0x7FFFFFFF / 50, -1000000};
    for (LONG x : ends)
        for (LONG y : ends) {
            for (BYTE repeat : {BYTE(0), BYTE(1)}) {
                rec_.Clear();
                oem_.WmkInfo.ptWmkPos = {x, y};
                oem_.WmkInfo.bMultiStamp = repeat;
                ASSERT_TRUE(UduDrawCaptionText(kDc, nullptr, &oem_, 1000, 2000));
                const std::vector<zt::RecordedCall> texts = rec_.Named("text");
                ASSERT_FALSE(texts.empty());
                for (const zt::RecordedCall& t : texts) {
                    EXPECT_LE(std::labs(t.x), 1L << 29) << x << "," << y;
                    EXPECT_LE(std::labs(t.y), 1L << 29) << x << "," << y;
                }
                if (repeat) {
                    EXPECT_GT(texts.size(), 2u) << "the page is tiled whatever the shift";
                }
            }
        }
    oem_.WmkInfo.bMultiStamp = 0;
}

TEST_F(Watermark, GreyOutputTurnsTheColourIntoItsGrey) {
    struct Case {
        BYTE colourMode;
        LONG colour;
        COLORREF drawn;
    } cases[] = {{1, 0x0000FF, 0x4C4C4C}, {2, 0x0000FF, 0x0000FF}, {1, 0x7F00FF00, 0x969696}};
    for (const Case& c : cases) {
        rec_.Clear();
        oem_.nColorMode = c.colourMode;
        oem_.WmkInfo.crColor = c.colour;
        ASSERT_TRUE(UduDrawCaptionText(kDc, nullptr, &oem_, 1000, 2000));
        const std::vector<zt::RecordedCall> colours = rec_.Named("colour");
        ASSERT_FALSE(colours.empty());
        EXPECT_EQ(colours.front().colour, c.drawn) << std::hex << c.colour;
    }
}

TEST_F(Watermark, AFaceNamedInAnotherCaseIsNotFoundAndNothingIsDrawn) {
    std::memcpy(oem_.WmkInfo.szFontName, u"arial", 12);
    EXPECT_FALSE(UduDrawCaptionText(kDc, nullptr, &oem_, 1000, 2000));
    EXPECT_TRUE(rec_.Named("text").empty());
}

TEST_F(Watermark, FramesAndStampsOverTheWholePage) {
    oem_.WmkInfo.wFrame = 3;
    ASSERT_TRUE(UduDrawCaptionText(kDc, nullptr, &oem_, 1000, 2000));
    std::vector<zt::RecordedCall> frames = rec_.Named("polyline");
    ASSERT_EQ(frames.size(), 1u);
    // Half-width the larger of 0.75 x 40 and 0.75 x 100, half-height 75, around (500, 1000).
    const std::vector<POINT> corners = {{425, 1075}, {575, 1075}, {575, 925}, {425, 925}, {425, 1075}};
    ASSERT_EQ(frames[0].points.size(), corners.size());
    for (size_t i = 0; i < corners.size(); ++i) {
        EXPECT_EQ(frames[0].points[i].x, corners[i].x) << i;
        EXPECT_EQ(frames[0].points[i].y, corners[i].y) << i;
    }
    rec_.Clear();
    oem_.WmkInfo.wFrame = 2;
    ASSERT_TRUE(UduDrawCaptionText(kDc, nullptr, &oem_, 1000, 2000));
    frames = rec_.Named("polyline");
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].points.size(), 361u);
    EXPECT_EQ(frames[0].points[0].x, 575);  // radius: the larger of 30 and 75
    EXPECT_EQ(frames[0].points[90].y, 1075);

    // Over the page: pitches of 100 + 2 x 100 (1/6 inch at 600 dpi) give 5 x 5 stamps on 1,000 x 1,000.
    rec_.Clear();
    oem_.WmkInfo.wFrame = 1;
    oem_.WmkInfo.bMultiStamp = 1;
    ASSERT_TRUE(UduDrawCaptionText(kDc, nullptr, &oem_, 1000, 1000));
    const std::vector<zt::RecordedCall> texts = rec_.Named("text");
    ASSERT_EQ(texts.size(), 26u);  // and the closing blank
    EXPECT_EQ(texts[0].x, -120);
    EXPECT_EQ(texts[0].y, -70);
    EXPECT_EQ(texts[24].x, 1080);
    EXPECT_EQ(texts[24].y, 1130);
}

constexpr char16_t kPrinter[] = u"Office Printer";
constexpr char16_t kListKey[] = u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810\\Office Printer\\InterSheetList1";

struct TabEntry {
    const char16_t* pages;
    LONG printType, tabPos, positionV;
    const char16_t* text;
};

class IndexTabs : public zt::MachineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(printer_.Install(kPrinter, u"ZELTOR TL8810", 0));
        const std::u16string& folder = printer_.folder();
        ASSERT_TRUE(UduLoadDataFileFrom((folder + u"/ZELTOR_D.ZPD").c_str()));
        zt::FakeJobDc& dc = rec_.Dc(kDc);
        dc.oem()->CoverMFP.bUsePerPageSet = 1;
        dc.oem()->CoverMFP.nPerPageList = 1;
        dc.oem()->nOrientation = 1;
        dc.pdev()->dwTabParam = 5;
    }
    void TearDown() override { UduFreeModuleState(); }
    void PutList(const std::vector<TabEntry>& entries) {
        HKEY key = nullptr;
        ASSERT_EQ(UduOpenUserKey(TRUE, kListKey, &key), ERROR_SUCCESS);
        for (size_t i = 0; i < entries.size(); ++i) {
            std::vector<BYTE> e(UDU_PER_PAGE_ENTRY_SIZE, 0);
            auto put = [&](DWORD at, LONG v) { std::memcpy(e.data() + at, &v, 4); };
            std::memcpy(e.data(), entries[i].pages, std::char_traits<char16_t>::length(entries[i].pages) * 2);
            put(66, entries[i].printType);
            put(90, 1);
            std::memcpy(e.data() + 94, entries[i].text, std::char_traits<char16_t>::length(entries[i].text) * 2);
            put(696, entries[i].tabPos);
            put(700, 1);
            put(704, entries[i].positionV);
            std::memcpy(e.data() + 712, u"Arial", 12);
            put(780, 10);
            const std::u16string name = u"ISPageListData" + std::u16string(1, static_cast<char16_t>(u'1' + i));
            RegSetValueExW(key, name.c_str(), 0, REG_BINARY, e.data(), UDU_PER_PAGE_ENTRY_SIZE);
        }
        const DWORD count = static_cast<DWORD>(entries.size());
        RegSetValueExW(key, u"ISPageListNum", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4);
        // Five tabs on a sheet of 223 x 297 mm whose body is 210 mm wide.
        const LONG set[9] = {9, 2230, 2970, 2100, 5, 10, 10, 2, 1};
        RegSetValueExW(key, u"TabSettingData1", 0, REG_BINARY, reinterpret_cast<const BYTE*>(set), sizeof set);
        RegCloseKey(key);
    }
    // The tab positions handed to the rendering core, in order.
    std::vector<DWORD> Positions() {
        std::vector<DWORD> out;
        for (const zt::RecordedCall& c : rec_.Calls()) {
            if (c.name != "escape" || c.code != 0x20004) continue;
            DWORD v;
            std::memcpy(&v, c.data.data(), 4);
            out.push_back(v);
        }
        return out;
    }
    // The end of the tab page that the pages finished so far lead to (one-sided: two a sheet side).
    void EndTabPage(DWORD finished) {
        rec_.Dc(kDc).pdev()->nSideCount = finished;
        ASSERT_TRUE(UduDrawTabPages(printer_, kDc, DOCUMENTEVENT_ENDPAGE));
    }
    zt::JobDcRecorder rec_;
    zt::InstalledPrinter printer_;
};

TEST_F(IndexTabs, EachTabPageTakesTheNextPositionAndWrapsAfterTheLast) {
    PutList({{u"1", 1, 0, 0, u"One"}, {u"3", 1, 0, 0, u"Two"}, {u"5", 1, 3, 0, u"Fixed"}, {u"7", 1, 0, 0, u"After"}});
    EndTabPage(0);   // page 1
    EndTabPage(4);   // page 3
    EndTabPage(8);   // page 5
    EndTabPage(12);  // page 7
    EXPECT_EQ(Positions(), (std::vector<DWORD>{1, 2, 3, 4}));
    // Each tab drawing is bracketed and draws its text.
    const std::vector<DWORD> escapes = rec_.Escapes();
    EXPECT_EQ(escapes.front(), 0x20002u);
    EXPECT_EQ(escapes.back(), 0x20002u);
    std::vector<std::u16string> texts;
    for (const zt::RecordedCall& c : rec_.Named("text")) texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"One", u"Two", u"Fixed", u"After"}));
}

TEST_F(IndexTabs, ATwoLineTextIsCentredOnItsWiderLine) {
    PutList({{u"1", 1, 0, 1, u"AB\r\nC"}});
    EndTabPage(0);
    const std::vector<zt::RecordedCall> texts = rec_.Named("text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, u"AB");
    EXPECT_EQ(texts[1].text, u"C");
    // Portrait, text across the tab: lines go down the page (x) and the shorter one moves 5 along it (y).
    EXPECT_EQ(texts[1].x - texts[0].x, 100);  // one line height
    EXPECT_EQ(texts[1].y - texts[0].y, -5);
}

TEST_F(IndexTabs, NoTabPagesWithoutThePerPageList) {
    PutList({{u"1", 1, 0, 0, u"One"}});
    rec_.Dc(kDc).oem()->CoverMFP.bUsePerPageSet = 0;
    EndTabPage(0);
    EXPECT_TRUE(Positions().empty());
    EXPECT_EQ(rec_.Escapes(), (std::vector<DWORD>{0x20002, 0x20002}));
}

}  // namespace
