// The function view, its icons with their tips and the quality image, drawn from the real pictures
// of ZELTOR_R: which pictures each setting draws, where, and which tips each cell registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dproc_fixture.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/preview/function_icons.h"
#include "framework/preview/function_view.h"
#include "preview_fixture.h"
#include "raster.h"
#include "sheet_session.h"
#include "stored_picture.h"
#include "texts/ui_texts.h"
#include "user_fixtures.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/modules.h"
#include "win/user.h"

namespace {

// One recorded blit. The tests brace-initialise it in this member order and the defaulted equality
// compares all six members, so an expected vector checks the pictures, their raster operations,
// their place and size, and the order in which they were drawn.
struct Drawn {
    LONG id;
    DWORD rop;
    int x, y, cx, cy;
    bool operator==(const Drawn&) const = default;
};
// Used by the test framework to print a mismatch. The raster operation is easier to recognise in
// hex; std::hex stays set on a stream, so std::dec must follow before the coordinates.
std::ostream& operator<<(std::ostream& o, const Drawn& d) {
    return o << "{" << d.id << ", " << std::hex << d.rop << std::dec << ", " << d.x << ", " << d.y << ", " << d.cx
             << "x" << d.cy << "}";
}
// One call of the tip recorder: the cell's rectangle and the numbers of the tip texts registered
// for it, in order.
struct Tip {
    RECT cell;
    std::vector<LONG> entries;
};

// Every function the grid can show, the device options it reads, and the TYPE3 stamp dialog.
const char* const kAllFeatures = R"(JobRetention = Enable
ImageShift = Enable
Chapter = Enable
DivideOutput = Enable
Folding = Enable
CenterStaple = Enable
Trim = Enable
PerfectBinding = Enable
OHP_Interleave = Enable
Overlay = Enable
CopyProtect = Enable
UserAuthentication = Enable
AccountTrackSetting = Enable
DateTimePage = Enable
CropMark = Enable)";

// Adds two device options to a model source: their items go directly behind the secure-print item,
// their keys with the Disabled and Enabled choices at the end. The grid test addresses them as
// option values 3 and 4, so their place in the list matters. The source must contain the
// secure-print line exactly as spelled here; otherwise find returns npos and replace throws.
std::string WithAuthOptions(std::string source) {
    const std::string item = "  item name=OpFixSecurePrint text=\"Secure Print Only\"\n";
    // The replaced text starts with the item itself, so the line is kept and the two new ones
    // follow it.
    source.replace(source.find(item), item.size(),
                   item +
                       "  item name=DevUserAuthentication text=\"User Authentication\"\n"
                       "  item name=DevAccountTrack text=\"Account Tracking\"\n");
    return source + R"zpd(key DevUserAuthentication text
  default DevUserAuthentic_Dis
  item name=DevUserAuthentic_Dis text="Disabled"
  item name=DevUserAuthentic_Ena text="Enabled"
end
key DevAccountTrack text
  default DevAccountTrack_Dis
  item name=DevAccountTrack_Dis text="Disabled"
  item name=DevAccountTrack_Ena text="Enabled"
end
)zpd";
}

// Answers TRUE to WM_INITDIALOG, which lets the dialog manager set the default focus, and FALSE to
// everything else, which leaves the message to its default handling.
INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Fixture with a model, a session, a real dialog page and two recorders. Blits and tips pile up in
// drawn_ and tips_ over successive draw calls, so a test has to take or clear them before it
// checks the next call.
class FunctionView : public pt::PreviewTest<dt::ServicesTest> {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        UseModel(kAllFeatures);
        // The recorder is a plain function with a context pointer, so the lambda captures nothing
        // and finds the fixture through the pointer passed along with it.
        SetPreviewBlitRecorder(
            [](void* c, const PreviewBlit& b) {
                static_cast<FunctionView*>(c)->drawn_.push_back({b.id, b.rop, b.x, b.y, b.cx, b.cy});
            },
            this);
        SetPreviewTipRecorder(
            [](void* c, const RECT& cell, const LONG* e, LONG n) {
                // Copies the n entries, because the pointer belongs to the caller and the tests
                // read the list after the draw call has returned.
                static_cast<FunctionView*>(c)->tips_.push_back({cell, std::vector<LONG>(e, e + n)});
            },
            this);
        OpenCanvas(kWidth, kHeight);
        // A page of a sheet of the user-interface core, its settings the fixture's work record.
        session_ = dt::AttachSession(param_, &work_.DevMode);
        // A minimal page whose only control is the owner-drawn preview item. The template is
        // copied into an aligned buffer since Windows expects a dialog template on a DWORD
        // boundary.
        fixtures::Template t(false);
        t.Dialog(WS_POPUP, 0, 0, 220, 160, u"Page").Item(BS_OWNERDRAW, 10, 100, 120, 40, ID_PREVIEW, 0x80, u"");
        const fixtures::Aligned bytes(t.Bytes());
        page_ = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, PageProc, 0);
        ASSERT_NE(page_, nullptr);
        // DrawFunctionView is given this window but neither a model nor a record, so the page must
        // carry the link to the settings. The pointer refers to a fixture member, which outlives
        // the window destroyed in TearDown.
        SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(&param_.page));
    }
    void TearDown() override {
        // The framework runs TearDown even after a fatal failure in SetUp, so the page may not
        // exist yet.
        if (page_) DestroyWindow(page_);
        // The recorder holds a pointer to this fixture and must not keep it once the test object
        // is gone.
        SetPreviewTipRecorder(nullptr, nullptr);
        PreviewTest::TearDown();
    }
    // The fixture model with more feature lines; the work record keeps what the tests set.
    void UseModel(const std::string& features) {
        // The order counts: load the model, reset, then fetch o_ again. Tests therefore write
        // their settings after calling this, never before.
        LoadModel(WithAuthOptions(dt::ModelSource(features)));
        Reset();
        o_ = &oem();
    }
    // The pictures drawn (SRCINVERT blits) since the last call, bottom first.
    std::vector<LONG> Images() {
        // Keeps one id per picture by leaving out the SRCAND masks. It also empties drawn_, so a
        // test that needs positions or masks must read drawn_ before calling this.
        std::vector<LONG> ids;
        for (const Drawn& d : drawn_)
            if (d.rop == SRCINVERT) ids.push_back(d.id);
        drawn_.clear();
        return ids;
    }
    // The drawn item against the stored picture (see stored_picture.h).
    void ComparePicture(const RECT& item, const char* name) {
        // Views the canvas memory without the rest of the canvas: width and height come from the
        // item, but the stride stays that of the full canvas, 200 pixels of 4 bytes. The item must
        // start at (0, 0), since its left and top are not used.
        const plat::raster::Surface drawn = plat::raster::Surface::View(bits_, item.right, item.bottom, 32, kWidth * 4);
        const std::string stored = std::string(PREVIEW_PICTURES_DIR) + "/" + name;
        // In update mode the picture is written instead of compared and the test is reported as
        // skipped, so such a run does not count as a passed comparison.
        if (zt::UpdatingPictures()) {
            ASSERT_TRUE(plat::raster::WritePng(drawn, stored));
            GTEST_SKIP() << "stored " << stored;
        }
        EXPECT_TRUE(zt::LooksAsStored(drawn, stored));
    }
    // The texts of a tool-tip window's tools, in order.
    static std::vector<std::u16string> ToolTexts(HWND tip) {
        // Asks for tool 0, 1, 2 and so on until the message returns zero past the last one.
        std::vector<std::u16string> texts;
        for (WPARAM i = 0;; ++i) {
            // Cleared on each round, so a tool that fills in nothing yields an empty string and
            // not the text of the tool before. The message carries no buffer size, so a text must
            // fit into 80 characters with its terminator.
            WCHAR text[80] = {};
            TTTOOLINFOW info = {};
            info.cbSize = sizeof info;
            info.lpszText = text;
            if (!SendMessageW(tip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&info))) break;
            texts.push_back(text);
        }
        return texts;
    }
    // Takes the entries of the single cell drawn since the last call. The count check is not
    // fatal, so the empty case is handled apart to keep back() off an empty vector; clearing
    // afterwards stops one failure from spreading to the next case.
    std::vector<LONG> TipsOfOneCell() {
        EXPECT_EQ(tips_.size(), 1u);
        std::vector<LONG> e = tips_.empty() ? std::vector<LONG>{} : tips_.back().entries;
        tips_.clear();
        return e;
    }
    // The canvas has to hold the largest items drawn here, 160 x 130 for the quality image and 166
    // x 69 for the function view.
    static constexpr int kWidth = 200, kHeight = 160;
    std::unique_ptr<SheetSession> session_;
    dt::PageRecord param_;
    HWND page_ = nullptr;
    OEMDEV* o_ = nullptr;
    std::vector<Drawn> drawn_;
    std::vector<Tip> tips_;
    const RECT cell_ = {40, 30, 80, 60};  // larger than every icon (30 x 20)
};

TEST_F(FunctionView, FittedIconKeepsSmallIconsAndShrinksLargeOnes) {
    // The scale is the smaller of the two ratios to 30 x 20 and is never above 1. In the third
    // case 15/30 = 0.5 beats 20/20, giving 15 x 10, centred at y = 30 + (20 - 10) / 2 = 35. In the
    // fourth 12/20 = 0.6 beats 24/30 = 0.8, giving 18 x 12 at x = 10 + (24 - 18) / 2 = 13. A cell
    // with room to spare does not centre its icon.
    struct Case {
        RECT cell, drawn;
    } cases[] = {
        {{40, 30, 80, 60}, {40, 30, 70, 50}},  // larger: natural size at the corner
        {{40, 30, 70, 50}, {40, 30, 70, 50}},  // exactly the icon
        {{40, 30, 55, 50}, {40, 35, 55, 45}},  // half as wide: half the size, centred
        {{10, 10, 34, 22}, {13, 10, 31, 22}},  // 24 x 12: scale 0.6 by the height, 18 x 12
    };
    for (const Case& c : cases) {
        // Works on a copy because DrawFittedIcon narrows the rectangle it is given to the area it
        // really covered.
        RECT r = c.cell;
        EXPECT_TRUE(DrawFittedIcon(dc_, &r, 803, 804));
        EXPECT_TRUE(EqualRect(&r, &c.drawn)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        const int w = c.drawn.right - c.drawn.left, h = c.drawn.bottom - c.drawn.top;
        // The mask has to come first: SRCAND blackens the icon's shape and leaves the
        // surroundings, then SRCINVERT puts the picture into the black area. In the other order
        // the mask would wipe the picture out.
        EXPECT_EQ(drawn_, (std::vector<Drawn>{{804, SRCAND, c.drawn.left, c.drawn.top, w, h},
                                              {803, SRCINVERT, c.drawn.left, c.drawn.top, w, h}}));
        drawn_.clear();
    }
    // A picture that does not load draws nothing and leaves the rectangle alone.
    RECT r = cell_;
    EXPECT_FALSE(DrawFittedIcon(dc_, &r, 4321, 4322));
    EXPECT_TRUE(EqualRect(&r, &cell_));
    EXPECT_TRUE(drawn_.empty());
}

TEST_F(FunctionView, OutputMethodLayersAndTips) {
    // Images are listed from the bottom layer up. An unknown method such as 42 falls back to the
    // plain printer, 803 with tip 1. Tandem counts only if the model offers it; it then puts 813
    // beneath the method's own layers and adds tip 7 after the method's tip. Form capture replaces
    // all of that by 801 and tip 8.
    struct Case {
        const char* features;
        BYTE method, tandem, createForm;
        std::vector<LONG> images, tips;
    } cases[] = {
        {"", 0, 0, 0, {803}, {1}},
        {"", 7, 0, 0, {807}, {2}},
        {"", 8, 0, 0, {809}, {3}},
        {"", 3, 0, 0, {803, 811}, {4}},  // over the plain printer
        {"", 9, 0, 0, {803, 815}, {6}},
        {"", 10, 0, 0, {805}, {5}},
        {"", 11, 0, 0, {1086}, {9}},
        {"", 12, 0, 0, {11146}, {332}},
        {"", 16, 0, 0, {1151}, {12}},
        {"", 42, 0, 0, {803}, {1}},
        {"", 3, 1, 0, {803, 811}, {4}},  // tandem set, but the model has none
        {"Tandem = Enable", 3, 1, 0, {813, 803, 811}, {4, 7}},
        {"Tandem = Enable", 7, 1, 0, {813, 807}, {2, 7}},
        {"Tandem = Enable", 7, 1, 1, {801}, {8}},  // capturing a form shows nothing else
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.method) + " " + c.features);
        // Has to precede the settings, as it resets and fetches o_ again for the new model.
        UseModel(c.features);
        o_->nOutputMethod = c.method;
        o_->bTandem = c.tandem;
        o_->bCreateForm = c.createForm;
        DrawOutputMethodIcon(model(), dc_, &cell_, page_, nullptr, o_);
        EXPECT_EQ(Images(), c.images);
        EXPECT_EQ(TipsOfOneCell(), c.tips);
    }
}

TEST_F(FunctionView, FoldAndTrimByTheModelsFunctions) {
    // A setting counts only if the model has its function: in the first row folding and trim are
    // set, yet only the centre staple shows. Each function present adds one tip, in the order
    // folding, centre staple, trim, and a function switched off has a tip of its own: 50, 80 or
    // 90. The folding mode is ignored while folding is off, as in the row with mode 4 and tip 50.
    // With mode 15, trimming changes the picture from 853 to 855.
    struct Case {
        const char* features;
        BYTE centre, folding, mode, trim;
        LONG image;
        std::vector<LONG> tips;
    } cases[] = {
        {"CenterStaple = Enable", 1, 1, 4, 1, 837, {81}},  // no folding, no trim in the model
        {"CenterStaple = Enable\nTrim = Enable", 1, 0, 0, 1, 839, {81, 91}},
        {"Trim = Enable", 0, 0, 0, 1, 833, {91}},
        {"Folding = Enable", 0, 0, 4, 0, 833, {50}},
        {"Folding = Enable\nCenterStaple = Enable", 1, 0, 0, 0, 837, {50, 81}},
        {"Folding = Enable", 0, 1, 1, 0, 861, {53}},
        {"Folding = Enable", 0, 1, 2, 0, 861, {54}},
        {"Folding = Enable", 0, 1, 17, 0, 861, {68}},
        {"Folding = Enable", 0, 1, 9, 0, 829, {59}},
        {"Folding = Enable", 0, 1, 3, 0, 845, {51}},
        {"Folding = Enable\nTrim = Enable", 0, 1, 15, 0, 853, {65, 90}},
        {"Folding = Enable\nTrim = Enable", 0, 1, 15, 1, 855, {65, 91}},
        {"Folding = Enable\nTrim = Enable\nCenterStaple = Enable", 0, 1, 16, 1, 11215, {67, 80, 91}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.features) + " mode " + std::to_string(c.mode));
        UseModel(c.features);
        o_->bCenterStapleFold = c.centre;
        o_->bFolding = c.folding;
        o_->nFoldingMode = c.mode;
        o_->bTrim = c.trim;
        DrawFoldTrimIcon(model(), dc_, &cell_, page_, nullptr, o_);
        EXPECT_EQ(Images(), std::vector<LONG>{c.image});
        EXPECT_EQ(TipsOfOneCell(), c.tips);
    }
}

TEST_F(FunctionView, CoverLayersBottomFirst) {
    // The sheet in the middle is 871 without covers, 873 once either cover is on and 875 with
    // per-page settings. The back cover's layer lies beneath it and the front cover's above it:
    // front mode 6 with back mode 3 gives 869, 873, 879. The inserter pictures enclose the whole
    // stack, 881 at the bottom and 883 on top. On models with the inserter function its tips are
    // added even when it is off, as 113 and 115.
    struct Case {
        const char* features;
        BYTE front, frontMode, back, backMode, perPage, inserterFront, inserterBack;
        std::vector<LONG> images, tips;
    } cases[] = {
        {"", 0, 0, 0, 0, 0, 0, 0, {871}, {100, 103, 108}},
        {"", 1, 1, 0, 0, 0, 0, 0, {873, 877}, {101, 104, 108}},
        {"", 1, 6, 1, 3, 0, 0, 0, {869, 873, 879}, {101, 117, 112}},
        {"", 1, 9, 1, 9, 0, 0, 0, {873}, {101}},            // unknown modes add no layer and no tip
        {"", 0, 0, 0, 0, 1, 1, 1, {871}, {100, 103, 108}},  // the model has neither function
        {"PerPageSetting = Enable\nPICover = Enable", 0, 0, 0, 0, 1, 0, 0, {875}, {102, 103, 108, 113, 115}},
        {"PerPageSetting = Enable\nPICover = Enable",
         0,
         0,
         1,
         4,
         0,
         1,
         1,
         {881, 867, 873, 883},
         {101, 103, 109, 114, 116}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.features) + " " + std::to_string(c.frontMode) + "/" + std::to_string(c.backMode));
        UseModel(c.features);
        o_->bFrontCover = c.front;
        o_->nFrontCoverMode = c.frontMode;
        o_->bBackCover = c.back;
        o_->nBackCoverMode = c.backMode;
        o_->CoverMFP.bUsePerPageSet = c.perPage;
        o_->CoverMFP.bPIFCover = c.inserterFront;
        o_->CoverMFP.bPIBCover = c.inserterBack;
        DrawCoverIcon(model(), dc_, &cell_, page_, nullptr, o_);
        EXPECT_EQ(Images(), c.images);
        EXPECT_EQ(TipsOfOneCell(), c.tips);
    }
}

TEST_F(FunctionView, StampsByTheirDialogKind) {
    // Without the TYPE3 dialog the numbering flag has no effect: date with numbering but no page
    // number gives the date-only tip 231, and numbering alone counts as nothing set, tip 229. With
    // TYPE3 all three flags count; any of them picks the same picture 11128, and only the tip
    // tells the seven combinations apart.
    struct Case {
        const char* features;
        BYTE date, page, numbering;
        LONG image, tip;
    } cases[] = {
        {"", 1, 1, 0, 11128, 232},
        {"", 1, 0, 1, 11130, 231},
        {"", 0, 1, 0, 11124, 230},
        {"", 0, 0, 1, 11126, 229},
        {"DateTimePage_DlgType = TYPE3", 1, 1, 1, 11128, 232},
        {"DateTimePage_DlgType = TYPE3", 1, 1, 0, 11128, 334},
        {"DateTimePage_DlgType = TYPE3", 1, 0, 1, 11128, 335},
        {"DateTimePage_DlgType = TYPE3", 1, 0, 0, 11128, 336},
        {"DateTimePage_DlgType = TYPE3", 0, 1, 1, 11128, 337},
        {"DateTimePage_DlgType = TYPE3", 0, 1, 0, 11128, 338},
        {"DateTimePage_DlgType = TYPE3", 0, 0, 1, 11128, 339},
        {"DateTimePage_DlgType = TYPE3", 0, 0, 0, 11126, 229},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.features) + " " + std::to_string(c.date) + std::to_string(c.page) +
                     std::to_string(c.numbering));
        UseModel(c.features);
        o_->DateTimePageNo.bDateTime = c.date;
        o_->DateTimePageNo.bPageNo = c.page;
        o_->DateTimePageNo.bNumbering = c.numbering;
        DrawDateTimePageIcon(model(), dc_, &cell_, page_, nullptr, o_);
        EXPECT_EQ(Images(), std::vector<LONG>{c.image});
        EXPECT_EQ(TipsOfOneCell(), std::vector<LONG>{c.tip});
    }
}

TEST_F(FunctionView, OverlayStateAndWatermark) {
    // The model's dialog kind decides which fields are read. With SoftAndPrinter2Overlay the
    // switch value replaces the overlay flag: overlay 1 with switch 0 still draws 11112, the
    // picture for nothing set. The watermark then selects between two pictures for one switch
    // value, as switch 3 gives 11120 with it and 11114 without.
    struct Case {
        const char* features;
        BYTE overlay, createForm, switchOp, watermark;
        LONG image, tip;
    } cases[] = {
        {"", 0, 0, 0, 0, 11112, 220},
        {"", 1, 0, 0, 0, 11114, 222},
        {"", 1, 1, 0, 1, 11122, 224},  // capture beats printing
        {"", 0, 0, 0, 1, 11118, 223},
        {"Overlay_DlgType = PrinterOverlay", 1, 1, 0, 1, 11120, 225},  // no capture on the printer's forms
        {"Overlay_DlgType = SoftAndPrinter2Overlay", 1, 0, 0, 0, 11112, 237},
        {"Overlay_DlgType = SoftAndPrinter2Overlay", 0, 0, 1, 0, 11116, 238},
        {"Overlay_DlgType = SoftAndPrinter2Overlay", 0, 0, 2, 1, 11120, 243},
        {"Overlay_DlgType = SoftAndPrinter2Overlay", 0, 0, 3, 1, 11120, 244},
        {"Overlay_DlgType = SoftAndPrinter2Overlay", 0, 0, 3, 0, 11114, 240},
        {"Overlay_DlgType = SoftAndPrinter2Overlay", 0, 0, 4, 1, 11122, 242},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.features) + " " + std::to_string(c.overlay) + std::to_string(c.createForm) +
                     std::to_string(c.switchOp) + std::to_string(c.watermark));
        UseModel(c.features);
        o_->bOverlay = c.overlay;
        o_->bCreateForm = c.createForm;
        o_->nOverlay_Switch_op = c.switchOp;
        o_->bWmk = c.watermark;
        DrawOverlayIcon(model(), dc_, &cell_, page_, nullptr, o_);
        EXPECT_EQ(Images(), std::vector<LONG>{c.image});
        EXPECT_EQ(TipsOfOneCell(), std::vector<LONG>{c.tip});
    }
    // A driver-imposed booklet hides the watermark only on sheets that the core did not build.
    o_->bOverlay = 0, o_->bCreateForm = 0, o_->nOverlay_Switch_op = 0;
    o_->bWmk = 1;
    // The model is still that of the last case, so with switch 0 the watermark is the only thing
    // left to show.
    o_->nDuplex = 3;
    DrawOverlayIcon(model(), dc_, &cell_, page_, nullptr, o_);
    EXPECT_EQ(Images(), std::vector<LONG>{11118});
    // Only the session's kind changes between the two calls. The same record now loses its
    // watermark and falls back to 11112.
    session_->dwKind = 1;
    DrawOverlayIcon(model(), dc_, &cell_, page_, nullptr, o_);
    EXPECT_EQ(Images(), std::vector<LONG>{11112});
    // Images() empties only the blits; the tips of the two calls above were not taken.
    tips_.clear();
}

TEST_F(FunctionView, CopyProtectByTheModelsKind) {
    // TYPE2 models choose picture and tip by the operation number, and the others by the composite
    // flag. The Driver kind shares its picture 11110 with Enable and differs in the tip alone, 250
    // against 227. An unknown TYPE2 operation still registers its cell, with entry 0.
    struct Case {
        const char* features;
        BYTE on, op, composite;
        std::vector<LONG> images, tips;
    } cases[] = {
        {"CopyProtect = TYPE2", 0, 1, 0, {1101}, {245}},
        {"CopyProtect = TYPE2", 1, 1, 0, {1093}, {246}},
        {"CopyProtect = TYPE2", 1, 4, 1, {1099}, {249}},
        {"CopyProtect = TYPE2", 1, 7, 0, {}, {0}},  // an unknown operation: no icon, the empty tip
        {"CopyProtect = Enable", 0, 0, 1, {956}, {226}},
        {"CopyProtect = Enable", 1, 0, 0, {11108}, {228}},
        {"CopyProtect = Enable", 1, 0, 1, {11110}, {227}},
        {"CopyProtect = Driver", 1, 0, 1, {11110}, {250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.features) + " " + std::to_string(c.on) + std::to_string(c.op));
        UseModel(c.features);
        o_->bCopyProtect = c.on;
        o_->nCSE_CopyProtectOp = c.op;
        o_->bCompositeMethod = c.composite;
        DrawCopyProtectIcon(model(), dc_, &cell_, page_, nullptr, o_);
        EXPECT_EQ(Images(), c.images);
        EXPECT_EQ(TipsOfOneCell(), c.tips);
    }
}

TEST_F(FunctionView, BookletSpineAndFinishingMarks) {
    // The sheets measure 106 x 76 and 76 x 106. The spine pictures are 80 across the short side, 4
    // more than the sheet, so centring them starts 2 pixels outside it: 30 - 2 = 28.
    const RECT landscape = {20, 30, 126, 106}, portrait = {30, 20, 106, 126};
    // Not a booklet: neither mark.
    o_->nDuplex = 1;
    DrawBookletSpineMark(model(), dc_, nullptr, o_, &landscape, TRUE);
    DrawBookletFinishingMark(model(), dc_, &landscape, o_, TRUE);
    EXPECT_TRUE(drawn_.empty());

    // The 6 pixel wide pictures sit on the fold: half of the sheet's 106 less half of 6, hence 53
    // - 3 from its edge.
    struct Spine {
        BYTE order;
        BOOL landscape;
        Drawn image;
    } spines[] = {
        {1, TRUE, {11012, SRCINVERT, 20, 28, 106, 80}},
        {2, TRUE, {11014, SRCINVERT, 20 + 53 - 3, 28, 6, 80}},  // centred across
        {1, FALSE, {11016, SRCINVERT, 28, 20, 80, 106}},
        {4, FALSE, {11052, SRCINVERT, 28, 20 + 53 - 3, 80, 6}},  // centred down
    };
    o_->nDuplex = 4;
    for (const Spine& s : spines) {
        o_->nBookletOrder = s.order;
        DrawBookletSpineMark(model(), dc_, nullptr, o_, s.landscape ? &landscape : &portrait, s.landscape);
        Drawn mask = s.image;
        // A picture's mask has the next id and is expected ahead of it at the same place.
        mask.id += 1, mask.rop = SRCAND;
        EXPECT_EQ(drawn_, (std::vector<Drawn>{mask, s.image}));
        drawn_.clear();
    }

    // Order and orientation select a row of pictures, the finishing a column: 0 for none, 1 for
    // staple, 2 for fold, 3 for both. Ids advance by 2 per column because each picture is followed
    // by its mask. Order 2 in landscape thus has 11042 for the staple and 11044 for the fold.
    struct Finish {
        BYTE order, staple, folding, centre;
        BOOL landscape;
        LONG image;
    } finishes[] = {
        {1, 0, 0, 0, TRUE, 11032},  {2, 1, 0, 0, TRUE, 11042},
        {1, 0, 1, 0, FALSE, 11028}, {4, 1, 1, 0, FALSE, 11060},  // staple and fold: column 3
        {1, 0, 0, 1, FALSE, 11030},                              // as is the centre staple alone
        {2, 0, 1, 0, TRUE, 11044},
    };
    for (const Finish& f : finishes) {
        o_->nBookletOrder = f.order;
        o_->bStaple = f.staple;
        o_->bFolding = f.folding;
        o_->bCenterStapleFold = f.centre;
        const RECT& sheet = f.landscape ? landscape : portrait;
        DrawBookletFinishingMark(model(), dc_, &sheet, o_, f.landscape);
        // Fatal on purpose, since the lines below index both blits.
        ASSERT_EQ(drawn_.size(), 2u);
        EXPECT_EQ(drawn_[1].id, f.image);
        EXPECT_EQ(drawn_[0].id, f.image + 1);
        // The mark stands at a fixed x of 5 whatever the sheet's left edge is, 20 or 30 here; only
        // its y follows the sheet.
        EXPECT_EQ(drawn_[1].x, 5);
        EXPECT_EQ(drawn_[1].y, sheet.top);
        drawn_.clear();
    }
    // Without the driver's booklets the binding edge picks the landscape row, and portrait has one.
    UseModel("BookletPrint = Device");
    o_->nDuplex = 3;
    o_->nBinding = 16;
    // Order 4 must have no effect on this model. Binding 16 leads to 11040, the row that order 2
    // has above, and the portrait sheet gets 11024 and the spine 11016, which belong to order 1.
    o_->nBookletOrder = 4;
    DrawBookletFinishingMark(model(), dc_, &landscape, o_, TRUE);
    DrawBookletFinishingMark(model(), dc_, &portrait, o_, FALSE);
    DrawBookletSpineMark(model(), dc_, nullptr, o_, &portrait, FALSE);
    EXPECT_EQ(Images(), (std::vector<LONG>{11040, 11024, 11016}));
}

TEST_F(FunctionView, GridCellsInOrderWithTheirTips) {
    o_->bImgShift = 1;
    o_->bPerfectBinding = 1;
    o_->nCoverMode = 1;
    o_->bOHP = 1;
    o_->nOHPMode = 2;
    o_->bCropMark = 1;
    ext().DevOption.nOptionValue[3] = 0;  // user authentication disabled on the device
    ext().DevOption.nOptionValue[4] = 1;  // account tracking enabled
    const RECT item = {0, 0, 166, 69};    // cells of 32 x 21 from (3, 3)
    // No tool-tip window is passed, yet the tip recorder is still called for each cell drawn.
    DrawFunctionView(dc_, &item, page_, nullptr);
    struct Cell {
        int row, column;
        std::vector<LONG> tips;
    } cells[] = {
        {1, 1, {1}},   {1, 2, {21}},  {1, 3, {30}},  {1, 4, {40}},  {1, 5, {50, 80, 90}}, {2, 1, {100, 103, 108}},
        {2, 2, {261}}, {2, 3, {132}}, {2, 4, {220}}, {2, 5, {226}}, {3, 2, {200}},        {3, 3, {211}},
        {3, 4, {229}}, {3, 5, {340}},
    };
    // Fourteen cells of the 5 x 3 grid. The count is fatal because the loop below uses the tip's
    // index for the table as well.
    ASSERT_EQ(tips_.size(), std::size(cells));
    for (size_t i = 0; i < tips_.size(); ++i) {
        // Rows and columns count from 1. The cell in row 2, column 3 starts at x = 3 + 2 * 32 = 67
        // and y = 3 + 21 = 24.
        const int x = 3 + (cells[i].column - 1) * 32, y = 3 + (cells[i].row - 1) * 21;
        const RECT expected = {x, y, x + 32, y + 21};
        EXPECT_TRUE(EqualRect(&tips_[i].cell, &expected)) << "cell " << i;
        EXPECT_EQ(tips_[i].entries, cells[i].tips) << "cell " << i;
    }
    // The plain cells' pairs, at each cell's corner at natural size; a shared mask where the table says.
    const std::vector<Drawn> plain = {{820, SRCAND, 35, 3, 30, 20}, {819, SRCINVERT, 35, 3, 30, 20}};
    // Blits 0 and 1 are the pair of the output method in the first cell, so 2 and 3 belong to the
    // second cell, at x = 3 + 32 = 35.
    EXPECT_EQ(std::vector<Drawn>(drawn_.begin() + 2, drawn_.begin() + 4), plain);
    // Collects masks and pictures alike, in drawing order, so the first id of each pair below is
    // the mask.
    auto at = [&](int x, int y) {
        std::vector<LONG> ids;
        for (const Drawn& d : drawn_)
            if (d.x == x && d.y == y) ids.push_back(d.id);
        return ids;
    };
    EXPECT_EQ(at(35, 24), (std::vector<LONG>{11166, 11165}));
    // Here and in the cell at (131, 45) the mask is not the picture's id plus one: 898 serves 900,
    // and 11170 serves 11172.
    EXPECT_EQ(at(67, 24), (std::vector<LONG>{898, 900}));
    EXPECT_EQ(at(35, 45), (std::vector<LONG>{949, 948}));
    EXPECT_EQ(at(67, 45), (std::vector<LONG>{955, 954}));
    EXPECT_EQ(at(131, 45), (std::vector<LONG>{11170, 11172}));
    EXPECT_TRUE(at(3, 45).empty());  // cell (3, 1) is never drawn

    // A model with none of the first row's functions leaves that row empty.
    UseModel("JobRetention = Disable");
    tips_.clear(), drawn_.clear();
    DrawFunctionView(dc_, &item, page_, nullptr);
    // The second row starts at y = 3 + 21 = 24, so nothing at a smaller y means that the first row
    // stayed empty. Even the output method cell is gone, which a model without this line does
    // show.
    for (const Tip& t : tips_) EXPECT_GE(t.cell.top, 24);
    for (const Drawn& d : drawn_) EXPECT_GE(d.y, 24);
    ASSERT_EQ(tips_.size(), 2u);  // the covers and the watermark
    EXPECT_EQ(tips_[1].entries, std::vector<LONG>{150});
}

TEST_F(FunctionView, WatermarkCellNamesTheTitleInItsTip) {
    UseModel("");
    o_->bWmk = 1;
    o_->WmkInfo.bBkGrnd = 1;
    // Six units: the five letters and the terminator.
    std::memcpy(o_->WmkInfo.szWmkTitle, u"DRAFT", 6 * sizeof(char16_t));
    const RECT item = {0, 0, 166, 69};
    DrawFunctionView(dc_, &item, page_, nullptr);
    ASSERT_EQ(tips_.size(), 3u);  // output method, covers, watermark
    EXPECT_EQ(tips_[2].entries, std::vector<LONG>{151});
    // The watermark is the last cell drawn on this model, so its picture is the last one recorded.
    EXPECT_EQ(Images().back(), 909);  // behind the text

    // The registered text is the tip's format filled with the watermark's title.
    mt::File file = Open(mt::Compile(R"zpd(key ViewTipsStr text
  item name=View151 text="Watermark: %s (behind the text)"
end
)zpd"));
    // The pools must exist before a text list can be loaded into one, and they are freed at the
    // end so that the texts do not carry over into other tests.
    ASSERT_TRUE(AllocMessagePools());
    ASSERT_TRUE(LoadMessagePool(file.get(), "ViewTipsStr", POOL_VIEWTIPS));
    HWND tip = CreateToolTipWnd(page_);
    ASSERT_NE(tip, nullptr);
    const LONG entry = 151;
    const RECT cell = {0, 0, 10, 10};
    // Entry 151 is looked up as the item View151. The call passes no title, so the one that
    // appears in the tool's text has to come from the settings behind the page.
    AddFunctionCellTips(page_, tip, &cell, &entry, 1);
    EXPECT_EQ(ToolTexts(tip), std::vector<std::u16string>{u"Watermark: DRAFT (behind the text)"});
    DestroyWindow(tip);
    FreeMessagePools();
}

TEST_F(FunctionView, RepaintReplacesTheCellsTips) {
    mt::File file = Open(mt::Compile(R"zpd(key ViewTipsStr text
  item name=View001 text="Print"
  item name=View002 text="Store in Box"
end
)zpd"));
    ASSERT_TRUE(AllocMessagePools());
    ASSERT_TRUE(LoadMessagePool(file.get(), "ViewTipsStr", POOL_VIEWTIPS));
    HWND tip = CreateToolTipWnd(page_);
    ASSERT_NE(tip, nullptr);
    const RECT item = {0, 0, 166, 69};
    DrawFunctionView(dc_, &item, page_, tip);
    const std::vector<std::u16string> first = ToolTexts(tip);
    // Only two texts are loaded, but every recorded cell still has its tool: a missing text does
    // not drop the cell.
    EXPECT_EQ(first.size(), tips_.size());
    EXPECT_EQ(std::count(first.begin(), first.end(), u"Print"), 1);
    // The page redraws after a change: each cell's tip is the new one, and there are no more tools.
    o_->nOutputMethod = 7;
    DrawFunctionView(dc_, &item, page_, tip);
    const std::vector<std::u16string> second = ToolTexts(tip);
    // Compared with the first list and not with tips_, which by now holds the cells of both draws.
    EXPECT_EQ(second.size(), first.size());
    EXPECT_EQ(std::count(second.begin(), second.end(), u"Print"), 0);
    // Method 7 uses tip entry 2, whose text is the item View002.
    EXPECT_EQ(std::count(second.begin(), second.end(), u"Store in Box"), 1);
    DestroyWindow(tip);
    FreeMessagePools();
}

TEST_F(FunctionView, QualityPictureByColourMatching) {
    // Values without a picture of their own, here 0, 7 and 200, fall back to 371, the picture of
    // value 1.
    struct Case {
        BYTE match;
        LONG image;
    } cases[] = {{0, 371}, {1, 371}, {7, 371}, {200, 371}, {2, 389}, {3, 393},
                 {4, 383}, {5, 401}, {6, 375}, {8, 379},   {9, 1084}};
    // Leaves 40 pixels to spare in both directions around a 120 x 90 picture, which puts its
    // corner at (20, 20).
    const RECT item = {0, 0, 160, 130};
    for (const Case& c : cases) {
        o_->nColorMatch = c.match;
        DrawQualityImage(dc_, &item, param_, FALSE);
        // Mask then picture, 1:1 and centred on the item (the pictures are 120 x 90).
        EXPECT_EQ(drawn_,
                  (std::vector<Drawn>{{c.image + 1, SRCAND, 20, 20, 120, 90}, {c.image, SRCINVERT, 20, 20, 120, 90}}))
            << int(c.match);
        drawn_.clear();
    }
    // The palette comes from the picture's own colour table.
    o_->nColorMatch = 2;
    // Takes the centre of the picture, here that of the 160 x 130 item. The returned palette
    // belongs to the caller, who deletes it below.
    HPALETTE palette = DrawQualityPicture(dc_, o_, 80, 65);
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY entries[256] = {};
    const UINT n = GetPaletteEntries(palette, 0, 256, entries);
    EXPECT_GT(n, 2u);
    EXPECT_LE(n, 256u);
    DeleteObject(palette);
    drawn_.clear();
    // From a library without the pictures: no palette, and the white field with its frame only.
    HMODULE other = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
    ASSERT_NE(other, nullptr);
    // Changes where all later pictures are loaded from, so the fixture's own module must be set
    // again before the other library is freed.
    SetPreviewImageModule(other);
    EXPECT_EQ(DrawQualityPicture(dc_, o_, 80, 65), nullptr);
    DrawQualityImage(dc_, &item, param_, FALSE);
    EXPECT_TRUE(drawn_.empty());
    // The middle of the item, where the picture would be, shows the plain white field.
    EXPECT_EQ(Pixel(80, 65), 0xFFFFFFu);
    SetPreviewImageModule(images_);
    FreeLibrary(other);
}

// The quality image of the photo choice, compared with the stored picture within a tolerance.
TEST_F(FunctionView, QualityImageLooksAsStored) {
    o_->nColorMatch = 2;
    const RECT item = {0, 0, 160, 130};
    DrawQualityImage(dc_, &item, param_, FALSE);
    ComparePicture(item, "quality_photo.png");
}

// The whole function view with most functions on, compared with the stored picture as above.
TEST_F(FunctionView, FunctionViewLooksAsStored) {
    // Turns on functions from all three rows, so that layered icons and plain pairs are both
    // checked as pixels. The other tests check only ids and places.
    o_->nOutputMethod = 3;
    o_->bImgShift = 1;
    o_->bFolding = 1;
    o_->nFoldingMode = 1;
    o_->bFrontCover = 1;
    o_->nFrontCoverMode = 1;
    o_->bBackCover = 1;
    o_->nBackCoverMode = 2;
    o_->bPerfectBinding = 1;
    o_->nCoverMode = 2;
    o_->bWmk = 1;
    o_->bOverlay = 1;
    o_->bCopyProtect = 1;
    o_->DateTimePageNo.bDateTime = 1;
    o_->DateTimePageNo.bPageNo = 1;
    o_->bCropMark = 1;
    ext().DevOption.nOptionValue[3] = 1;
    const RECT item = {0, 0, 166, 69};
    DrawFunctionView(dc_, &item, page_, nullptr);
    ComparePicture(item, "function_view.png");
}

TEST_F(FunctionView, PopupSnapshotForTheQualityImageOnly) {
    // A popup over the page takes its snapshot of the photo choice; the page then changes to CAD.
    o_->nColorMatch = 2;
    o_->nOutputMethod = 0;
    // The snapshot is taken at this call: colour matching 2 and output method 0 are held, and the
    // two assignments that follow reach only the live record.
    SetPopupPreviewMode(param_, TRUE);
    o_->nColorMatch = 6;
    o_->nOutputMethod = 7;
    const RECT picture = {0, 0, 160, 130}, item = {0, 0, 166, 69};
    // The last argument selects the source: TRUE reads the snapshot, where value 2 gives 389, and
    // FALSE the live record, where value 6 gives 375.
    DrawQualityImage(dc_, &picture, param_, TRUE);
    EXPECT_EQ(Images(), std::vector<LONG>{389});
    DrawQualityImage(dc_, &picture, param_, FALSE);
    EXPECT_EQ(Images(), std::vector<LONG>{375});
    // The function view always shows the live record.
    DrawFunctionView(dc_, &item, page_, nullptr);
    // The first cell drawn is the output method. Picture 807 stands for the live method 7; the
    // snapshot's method 0 would have given 803.
    EXPECT_EQ(Images().front(), 807);
    SetPopupPreviewMode(param_, FALSE);
}

}  // namespace
