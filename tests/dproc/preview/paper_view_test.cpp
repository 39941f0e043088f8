// The paper view from the real pictures: the sheet and content each setting chooses, the blits the
// whole view makes for typical jobs (ids, ROPs, places), the page numbers of the N-up splitters, held
// values, the watermark's tables and the paper labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dproc_fixture.h"
#include "raster.h"
#include "framework/framework.h"
#include "framework/preview/paper_view.h"
#include "framework/preview/preview_pane_state.h"
#include "framework/work_area.h"
#include "preview_fixture.h"
#include "sheet_session.h"
#include "stored_picture.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "base/paper_sizes.h"

namespace {

using pt::Drawn;
// A masked picture takes two blits: SRCAND with the mask blackens the picture's shape on the
// canvas, then SRCINVERT fills that black with the image. Opaque pictures use one SRCCOPY, and
// plain dark lines a single SRCAND.
constexpr DWORD AND = SRCAND, INV = SRCINVERT, COPY = SRCCOPY;

// The pane's picture control: 180 x 196, the inner rectangle (2, 2, 178, 194).
constexpr RECT kItem = {0, 0, 180, 196};

// Tests change the settings through o_, then draw page_ and compare the blits collected in drawn_
// or the pixels in bits_. A test that changes only a few fields relies on the baseline from SetUp
// for the rest.
class PaperView : public pt::PreviewTest<dt::ServicesTest> {
protected:
    // The base SetUp runs first. The recorder and the session must both be in place before a test
    // draws, and a failed OpenCanvas ends the set-up here instead of letting tests draw without a
    // canvas.
    void SetUp() override {
        PreviewTest::SetUp();
        pt::RecordBlits(&drawn_);
        session_ = dt::AttachSession(page_, &work_.DevMode);
        ASSERT_NO_FATAL_FAILURE(OpenCanvas(kItem.right, kItem.bottom));
        // The baseline is one portrait A4 page, one-sided, in colour at 100 percent, without N-up,
        // layout, booklet or watermark. The expected ids and places below count on it.
        o_ = &oem();
        o_->nOrientation = 1;
        o_->nPaperSize = 9;  // A4
        o_->nOutPaperSize = PAPER_CODE_OUT_SAME;
        // With this binding the plain portrait view gets the edge band 441 at the top, and the
        // 2-up landscape sheet gets band 445 at the left.
        o_->nBinding = 14;
        o_->nDuplex = 1;
        o_->bNup = 0;
        o_->bLayout = 0;
        o_->bMusenToji = 0;
        o_->bScaleAuto = 0;
        o_->nScale = 100;
        o_->nColorMode = 0;
        o_->bWmk = 0;
        o_->nCopies = 1;
        // The labels and the watermark need real fonts. The path is widened byte by byte, which is
        // right only while it is plain ASCII. A missing font file stops the test here, not later
        // with odd text widths.
        for (const char* face : {"LiberationSans-Regular", "LiberationSans-Bold", "LiberationSerif-Regular"}) {
            const std::string font = std::string("/usr/share/fonts/truetype/liberation2/") + face + ".ttf";
            ASSERT_TRUE(PlatInstallFont(std::u16string(font.begin(), font.end()).c_str()));
        }
    }
    // The view's blits without the background's tiles.
    std::vector<Drawn> Draw(BOOL snapshot = FALSE) {
        // The recorder appends, so the list is emptied first; otherwise blits of an earlier draw
        // would be compared as well.
        drawn_.clear();
        DrawPaperView(dc_, &kItem, page_, snapshot);
        std::vector<Drawn> d;
        // With the tiles gone, element 0 is the sheet's mask and element 1 its image. Tests that
        // read Draw()[1] depend on this.
        for (const Drawn& b : drawn_)
            if (b.id != 204) d.push_back(b);
        return d;
    }
    // The arguments name the image first, but the mask comes first in the result, because that is
    // the order of drawing.
    static std::vector<Drawn> Pair(LONG image, LONG mask, int x, int y) {
        return {{mask, AND, x, y}, {image, INV, x, y}};
    }

    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
    // Not owned: it points at the settings oem() returns, so writing through it changes what the
    // next draw shows.
    OEMDEV* o_ = nullptr;
    std::vector<Drawn> drawn_;
};

void Concat(std::vector<Drawn>& to, const std::vector<Drawn>& more) { to.insert(to.end(), more.begin(), more.end()); }

// Each of 2-up, 6-up, a booklet and layout mode 0 turns the sheet once, and two turns cancel out.
// A portrait booklet lies landscape (215), while a booklet of portrait 2-up pages is turned twice
// and ends portrait again (213).
TEST_F(PaperView, TheSheetFollowsOrientationNupLayoutBookletPosterAndBinding) {
    struct Case {
        const char* what;
        // The nup codes are not page counts: 1 is 2-up, 2 is 4-up, 3 is 6-up, 4 is 9-up, 5 is
        // 16-up, and 7 to 9 are the posters of 2 x 2, 3 x 3 and 4 x 4 sheets. Code 0 also clears
        // bNup.
        BYTE orientation, nup, layout, mode, duplex, musen, binding, marginLine;
        // Image 0 means that no sheet is drawn. The mask cannot be worked out from the image: it
        // is one above it for plain sheets (213, 214) but one below it for posters (9977, 9976).
        LONG image, mask;
        BOOL landscape;
        // The shadow is 4 by 4 except on the bound-book pictures, where it depends on the bound
        // edge, for example 30 and 0 for the landscape one.
        int shadowX, shadowY;
    } cases[] = {
        {"portrait", 1, 0, 0, 0, 1, 0, 14, 0, 213, 214, FALSE, 4, 4},
        {"landscape", 2, 0, 0, 0, 1, 0, 14, 0, 215, 216, TRUE, 4, 4},
        {"portrait 2-up lies landscape", 1, 1, 0, 0, 1, 0, 14, 0, 215, 216, TRUE, 4, 4},
        {"portrait 4-up stays portrait", 1, 2, 0, 0, 1, 0, 14, 0, 213, 214, FALSE, 4, 4},
        {"landscape 6-up turns portrait", 2, 3, 0, 0, 1, 0, 14, 0, 213, 214, FALSE, 4, 4},
        {"landscape, layout 0, 2-up: landscape again", 2, 1, 1, 0, 1, 0, 14, 0, 215, 216, TRUE, 4, 4},
        {"portrait, layout 7 does not turn", 1, 0, 1, 7, 1, 0, 14, 0, 213, 214, FALSE, 4, 4},
        {"no orientation, layout 0: landscape counts", 0, 0, 1, 0, 1, 0, 14, 0, 213, 214, FALSE, 4, 4},
        {"booklet of portrait pages", 1, 0, 0, 0, 3, 0, 14, 0, 215, 216, TRUE, 4, 4},
        {"booklet of portrait 2-up", 1, 1, 0, 0, 4, 0, 14, 0, 213, 214, FALSE, 4, 4},
        {"booklet without orientation", 0, 0, 0, 0, 3, 0, 14, 0, 0, 0, FALSE, 4, 4},
        {"no orientation: no sheet", 0, 0, 0, 0, 1, 0, 14, 0, 0, 0, FALSE, 4, 4},
        {"poster 2 x 2 landscape", 2, 7, 0, 0, 1, 0, 14, 0, 9977, 9976, TRUE, 4, 4},
        {"poster 4 x 4 portrait with margin lines", 1, 9, 0, 0, 1, 0, 14, 1, 540, 539, FALSE, 4, 4},
        {"poster 3 x 3 without orientation", 0, 8, 0, 0, 1, 0, 14, 0, 9979, 9978, TRUE, 4, 4},
        {"bound book, landscape", 2, 0, 0, 0, 1, 1, 11, 0, 9968, 9969, TRUE, 30, 0},
        {"bound book, portrait, right edge", 1, 0, 0, 0, 1, 1, 16, 0, 9974, 9975, FALSE, 10, 30},
        {"bound book, portrait, left edge", 1, 0, 0, 0, 1, 1, 15, 0, 9972, 9973, FALSE, 0, 30},
        {"bound book, portrait, an edge without a picture", 1, 0, 0, 0, 1, 1, 8, 0, 0, 0, FALSE, 4, 4},
    };
    // Every field in the table is written for each row, so no row depends on the one before it.
    for (const Case& c : cases) {
        o_->nOrientation = c.orientation;
        o_->bNup = c.nup != 0;
        o_->nNup = c.nup;
        o_->bLayout = c.layout;
        o_->nLayoutMode = c.mode;
        o_->nDuplex = c.duplex;
        o_->bMusenToji = c.musen;
        o_->nBinding = c.binding;
        o_->nPosterMarginLine = c.marginLine;
        const PreviewSheetChoice got = ChoosePreviewSheet(o_);
        EXPECT_EQ(got.image, c.image) << c.what;
        // Without a picture the other members are not checked, so the mask, direction and shadow
        // in such rows are only fillers.
        if (!c.image) continue;
        EXPECT_EQ(got.mask, c.mask) << c.what;
        EXPECT_EQ(got.landscape, c.landscape) << c.what;
        EXPECT_EQ(got.shadowX, c.shadowX) << c.what;
        EXPECT_EQ(got.shadowY, c.shadowY) << c.what;
    }
}

// The id follows from colour or grey, the N-up or layout row, the sheet's direction, and the zoom:
// below 100 reduced, 100 normal, above 100 enlarged. Of the colour modes used here only 1 gives
// grey pictures.
TEST_F(PaperView, TheContentPictureBySetNupLayoutAndZoom) {
    struct Case {
        const char* what;
        BYTE colourMode, nup, layout, mode, duplex;
        SHORT scale;
        // The direction is handed in and not derived from the orientation, so a row may pair
        // settings with a sheet that ChoosePreviewSheet would not pick for them.
        BOOL landscape;
        LONG id;
    } cases[] = {
        {"colour portrait", 0, 0, 0, 0, 1, 100, FALSE, 217},
        {"colour landscape, reduced", 0, 0, 0, 0, 1, 50, TRUE, 231},
        {"colour 16-up landscape, enlarged", 2, 5, 0, 0, 1, 150, TRUE, 258},
        {"monochrome 2-up portrait sheet", 1, 1, 0, 0, 1, 100, FALSE, 262},
        {"monochrome 16-up landscape, reduced", 1, 5, 0, 0, 1, 80, TRUE, 281},
        {"colour layout 1 on a portrait sheet", 3, 0, 1, 1, 1, 100, FALSE, 554},
        {"colour 16-up, layout 5 on a portrait sheet, reduced", 4, 5, 1, 5, 1, 10, FALSE, 658},
        {"monochrome 4-up, layout 3 on a landscape sheet", 1, 2, 1, 3, 1, 100, TRUE, 704},
        {"layout 2 on a portrait sheet has no row: the portrait picture", 0, 0, 1, 2, 1, 100, FALSE, 217},
        {"booklet, landscape sheet, enlarged", 0, 0, 0, 0, 3, 120, TRUE, 552},
        {"four copies, colour 16-up, portrait", 0, 5, 1, 7, 1, 100, FALSE, 11250},
        {"four copies, monochrome 2-up, landscape, reduced", 1, 1, 1, 7, 1, 90, TRUE, 11261},
        {"a poster draws the single-page picture", 0, 8, 0, 0, 1, 100, TRUE, 219},
    };
    for (const Case& c : cases) {
        o_->nColorMode = c.colourMode;
        o_->bNup = c.nup != 0;
        o_->nNup = c.nup;
        o_->bLayout = c.layout;
        o_->nLayoutMode = c.mode;
        o_->nDuplex = c.duplex;
        o_->nScale = c.scale;
        EXPECT_EQ(PreviewImageId(model(), page_, o_, c.landscape), c.id) << c.what;
    }
    // Automatic zoom shows the normal picture whatever the zoom; a monochrome model has only grey pictures.
    o_->bScaleAuto = 1;
    // A zoom of 50 would choose a reduced picture, as in the second row of the table (231), so
    // getting 217 shows that bScaleAuto overrides it.
    o_->nScale = 50;
    o_->nColorMode = 0;
    // The last row of the table left a poster selected, so the single-page settings are put back.
    o_->bNup = 0;
    o_->bLayout = 0;
    o_->nDuplex = 1;
    EXPECT_EQ(PreviewImageId(model(), page_, o_, FALSE), 217);
    // The colour mode is still 0, so the change from 217 to 260 comes from the model alone.
    model()->ColorDevice = 0;
    EXPECT_EQ(PreviewImageId(model(), page_, o_, FALSE), 260);
}

TEST_F(PaperView, WholeViewsDrawTheirLayersInOrder) {
    // Portrait A4: sheet 80 x 110 at (52, 58), page (52, 58, 128, 164), content and frame 68 x 98 at (56, 62).
    // Landscape sheets: 110 x 80 at (37, 73), page (37, 73, 143, 149), content and frame 98 x 68 at (41, 77).
    std::vector<Drawn> plain = Pair(213, 214, 52, 58);
    // The content starts 4 pixels inside the sheet picture both ways: 52 + 4 = 56 and 58 + 4 = 62.
    // The page is the sheet picture less its 4-pixel shadow: 80 - 4 = 76 wide, so it ends at 128.
    Concat(plain, {{217, COPY, 56, 62}});
    // The badge is 11 x 13. Centred in the 68-wide frame it starts at 56 + (68 - 11) / 2 = 84, and
    // its top is 14 above the frame's foot: 160 - 14 = 146.
    Concat(plain, Pair(307, 308, 84, 146));  // page 1 at the foot of the page
    Concat(plain, Pair(441, 442, 53, 59));   // the light band of the top edge, the one A4 binds on

    std::vector<Drawn> twoUpDuplex = Pair(215, 216, 37, 73);
    // The divider 297 stands in the middle of the frame, 41 + 98 / 2 = 90. Both line pictures are
    // ANDed, so the content beneath them stays visible.
    Concat(twoUpDuplex, {{221, COPY, 41, 77}, {295, AND, 41, 77}, {297, AND, 90, 77}});
    // Each half is 49 wide, so the badges start (49 - 11) / 2 = 19 pixels into it: 41 + 19 = 60
    // and 90 + 19 = 109. Their top is 145 - 14 = 131.
    Concat(twoUpDuplex, Pair(307, 308, 60, 131));
    Concat(twoUpDuplex, Pair(309, 310, 109, 131));
    Concat(twoUpDuplex, Pair(445, 446, 38, 74));       // the left edge band of a landscape sheet
    Concat(twoUpDuplex, Pair(11002, 11003, 133, 71));  // the flip mark at the top right corner

    std::vector<Drawn> booklet = Pair(215, 216, 37, 73);
    Concat(booklet, {{551, COPY, 41, 77}, {348, AND, 41, 77}});
    // Both halves carry page 1, where the 2-up sheet above shows 1 and 2.
    Concat(booklet, Pair(307, 308, 60, 131));
    Concat(booklet, Pair(307, 308, 109, 131));
    // The booklet's spine mark at the sheet's top left, the band of its bound side and its staples
    // on the spine (both 4 left of the page's middle at 90), its finishing badge at (5, sheet top).
    Concat(booklet, Pair(11012, 11013, 37, 71));
    // The band is a single AND blit with no image half. It has to come before the staples, which
    // lie over it.
    Concat(booklet, {{11063, AND, 82, 72}});
    Concat(booklet, Pair(10004, 10005, 81, 74));
    Concat(booklet, Pair(11002, 11003, 133, 71));
    // This badge lies left of the sheet, which is why BookletStaplesSitOnTheSpine leaves out
    // changed pixels with x below the sheet's.
    Concat(booklet, Pair(11034, 11035, 5, 73));

    std::vector<Drawn> punch = Pair(213, 214, 52, 58);
    Concat(punch, {{217, COPY, 56, 62}});
    Concat(punch, Pair(307, 308, 84, 146));
    Concat(punch, Pair(441, 442, 53, 59));
    // The holes share their place with the edge band, one pixel inside the page's corner, so they
    // must be drawn after it to show.
    Concat(punch, Pair(10020, 10021, 53, 59));  // two holes along the top

    std::vector<Drawn> poster = Pair(9983, 9982, 52, 58);
    // The content is ANDed here and not copied: a copy would wipe out whatever dark lines the
    // poster sheet's own picture has.
    Concat(poster, {{217, AND, 56, 62}});
    Concat(poster, Pair(307, 308, 84, 146));
    Concat(poster, Pair(441, 442, 53, 59));

    struct Case {
        const char* what;
        // A setter changes only what differs from the baseline.
        void (*set)(OEMDEV&);
        const std::vector<Drawn>* expected;
    } cases[] = {
        {"plain portrait", [](OEMDEV&) {}, &plain},
        {"2-up duplex with borders",
         [](OEMDEV& o) { o.bNup = 1, o.nNup = 1, o.bNupBorder_ui = 1, o.bPageBorder = 1, o.nDuplex = 2; },
         &twoUpDuplex},
        {"booklet with staples and its border",
         [](OEMDEV& o) { o.nDuplex = 3, o.bStaple = 1, o.bBookletBorder = 1, o.nBookletOrder = 1; }, &booklet},
        {"punch", [](OEMDEV& o) { o.bPunch = 1, o.nPunchNum = 1; }, &punch},
        {"poster 2 x 2", [](OEMDEV& o) { o.bNup = 1, o.nNup = 7; }, &poster},
    };
    // The baseline is kept as bytes and copied back before each case, so that the staples of the
    // booklet, for example, do not turn up in the punch case.
    auto fresh = std::make_unique<OEMDEV>();
    std::memcpy(fresh.get(), o_, sizeof(OEMDEV));
    for (const Case& c : cases) {
        std::memcpy(o_, fresh.get(), sizeof(OEMDEV));
        c.set(*o_);
        // The comparison is exact in number, order, raster operation and place. Moving one layer
        // before another fails it even if the pixels come out the same.
        EXPECT_EQ(Draw(), *c.expected) << c.what;
    }
}

// Measured on the pixels: the staples the booklet's settings add lie on the spine line, whichever
// way the booklet opens and whoever imposes it.
TEST_F(PaperView, BookletStaplesSitOnTheSpine) {
    struct Case {
        const char* what;
        BYTE orientation, order, binding;
        // Written to the model's BookletPrint: true when the driver imposes the booklet, false
        // when the device does. The device rows include a right-hand binding.
        bool driverBooklet;
    } cases[] = {
        {"landscape sheet, left to right", 1, 1, 14, true},
        {"landscape sheet, right to left", 1, 2, 14, true},
        {"portrait sheet, top to bottom", 2, 1, 14, true},
        {"portrait sheet, bottom to top", 2, 4, 14, true},
        {"landscape sheet, bound right, booklet made by the device", 1, 1, 16, false},
        {"portrait sheet, booklet made by the device", 2, 1, 14, false},
    };
    for (const Case& c : cases) {
        model()->BookletPrint = c.driverBooklet;
        o_->nOrientation = c.orientation;
        o_->nDuplex = 3;
        o_->nBookletOrder = c.order;
        o_->nBinding = c.binding;
        // Draws the view on a blackened canvas and returns a copy of the pixels. Both runs start
        // from the same bits, so a pixel that differs between them was changed by the staple
        // setting.
        auto shown = [&](BYTE staple) {
            o_->bStaple = staple;
            std::memset(bits_, 0, static_cast<size_t>(kItem.right) * kItem.bottom * 4);
            drawn_.clear();
            DrawPaperView(dc_, &kItem, page_, FALSE);
            return std::vector<uint32_t>(bits_, bits_ + kItem.right * kItem.bottom);
        };
        // The stapled view is drawn second, so drawn_ holds its blits when the sheet is looked up
        // below.
        const std::vector<uint32_t> plain = shown(0), stapled = shown(1);
        // The image ids are searched for, not the masks 214 and 216. The hit gives both the
        // sheet's place and its direction.
        const auto sheet =
            std::find_if(drawn_.begin(), drawn_.end(), [](const Drawn& d) { return d.id == 213 || d.id == 215; });
        ASSERT_NE(sheet, drawn_.end()) << c.what;
        const bool landscape = sheet->id == 215;
        // The spine runs 2 pixels beyond the sheet: its black line shows on the background 2 above
        // (landscape) or left of (portrait) the middle third of the sheet, where nothing else is.
        int w = 0, h = 0;
        ASSERT_TRUE(GetPictureSize(sheet->id, &w, &h));
        // These start values mark an empty range. If no black pixel is found spineLast stays -1,
        // and the assertion below reports a missing spine.
        int spineFirst = 1 << 20, spineLast = -1;
        // For the landscape sheet, 110 wide at x 37, the scan starts at 37 + 36 = 73 and covers 36
        // pixels, up to 108.
        const int from = landscape ? sheet->x + w / 3 : sheet->y + h / 3;
        for (int i = from; i < from + (landscape ? w : h) / 3; ++i) {
            const int x = landscape ? i : sheet->x - 2, y = landscape ? sheet->y - 2 : i;
            if (Pixel(x, y) == 0) spineFirst = std::min(spineFirst, i), spineLast = std::max(spineLast, i);
        }
        ASSERT_GE(spineLast, 0) << c.what << ": no spine";
        int staples = 0, off = 0, offAt = 0;
        for (int y = 0; y < kItem.bottom; ++y)
            for (int x = 0; x < kItem.right; ++x) {
                // The staple pixels, not the finishing badge beside the sheet.
                const size_t at = static_cast<size_t>(y) * kItem.right + x;
                if (plain[at] == stapled[at] || x < sheet->x) continue;
                ++staples;
                // The spine is upright on a landscape sheet and level on a portrait one, so the
                // distance from it is measured in x or in y.
                const int across = landscape ? x : y;
                // One pixel either side is allowed: a spine found at 86 to 87 would accept staples
                // from 85 to 88.
                if (across < spineFirst - 1 || across > spineLast + 1) ++off, offAt = across;
            }
        // Without this check a view that drew no staples at all would pass, since none would be
        // off the spine.
        EXPECT_GT(staples, 0) << c.what;
        EXPECT_EQ(off, 0) << c.what << ": the spine at " << spineFirst << " to " << spineLast << ", staples at "
                          << offAt;
    }
}

TEST_F(PaperView, TheBackgroundIsTiledAndTheTwoColourBadgeSitsBesideTheSheet) {
    o_->nColorMode = 2;
    o_->nSelectTwoColors = 1;
    // Draw() would drop the tiles, so the view is called directly here.
    drawn_.clear();
    DrawPaperView(dc_, &kItem, page_, FALSE);
    // 6 x 6 tiles of 32 x 32 over 176 x 192, the last column cut; then the badge at x 15.
    ASSERT_GE(drawn_.size(), 38u);
    EXPECT_EQ(drawn_[0], (Drawn{204, COPY, 2, 2}));
    // The sixth tile starts at 2 + 5 * 32 = 162 both ways. Only 16 of its 32 columns fit into the
    // width of 176, while six rows fill the height of 192 exactly.
    EXPECT_EQ(drawn_[35], (Drawn{204, COPY, 162, 162}));
    // A portrait page that stays portrait: no shift, y = 2 + (192 - 27) / 2 + 27.
    EXPECT_EQ(drawn_[36], (Drawn{9965, AND, 15, 111}));
    // The badge follows straight after the 36 tiles and so comes before the sheet. Its y is 2 + 82
    // + 27 = 111, with the half of 165 rounded down.
    EXPECT_EQ(drawn_[37], (Drawn{9964, INV, 15, 111}));
    o_->nOrientation = 0;  // no sheet: no badge
    const std::vector<Drawn> none = Draw();
    EXPECT_TRUE(std::none_of(none.begin(), none.end(), [](const Drawn& d) { return d.id == 9964; }));
}

// Badges 307, 309, 311 and 313 are pages 1 to 4, and 323 and 325 are pages 13 and 16. Grids of six
// pages and more are numbered only in their corner cells, so no row lists more than four.
TEST_F(PaperView, PageNumbersOfTheSplitters) {
    struct Case {
        const char* what;
        BYTE nup, order;
        BOOL landscape;
        std::vector<LONG> badges;
    } cases[] = {
        {"2-up portrait sheet", 1, 0, FALSE, {307, 309}},
        {"2-up portrait sheet, order 3", 1, 3, FALSE, {309, 307}},
        {"2-up landscape sheet, order 1", 1, 1, TRUE, {309, 307}},
        {"4-up, order 5", 2, 5, TRUE, {307, 311, 309, 313}},
        {"6-up portrait sheet, order 7", 3, 7, FALSE, {313, 307, 317, 311}},
        {"6-up landscape sheet, order 5", 3, 5, TRUE, {307, 315, 309, 317}},
        {"9-up, order 6", 4, 6, TRUE, {311, 307, 321, 319}},
        {"16-up, order 4: the corner pages", 5, 4, TRUE, {307, 313, 323, 325}},
        {"16-up, order 2: none", 5, 2, TRUE, {}},
    };
    // The landscape frame serves the portrait rows too, because only ids and their order are
    // compared in the loop.
    const RECT frame = {41, 77, 139, 145};
    for (const Case& c : cases) {
        o_->bNup = 1;
        o_->nNup = c.nup;
        o_->nPageLayout = c.order;
        drawn_.clear();
        DrawPageNumbers(dc_, &frame, o_, c.landscape);
        std::vector<LONG> images;
        // Each badge is a mask and an image; keeping the image alone gives one entry per badge.
        for (const Drawn& d : drawn_)
            if (d.rop == INV) images.push_back(d.id);
        EXPECT_EQ(images, c.badges) << c.what;
    }
    // The 16-up corners: cells cut at a quarter and three quarters of 98 x 68.
    RECT cells[4];
    ASSERT_EQ(SplitPages16Up(&frame, cells), 4);
    // Three quarters of 98 is 73.5, rounded down to 73. Taking a rounded quarter (24) off the
    // width would give 74 and fail.
    EXPECT_EQ(cells[1].left, 41 + 73);
    EXPECT_EQ(cells[2].top, 77 + 51);
    EXPECT_EQ(cells[3].right, 139);
    // A booklet of 4-up pages in order 5 numbers both halves alike: 1 3 2 4 twice.
    o_->nNup = 2;
    o_->nPageLayout = 5;
    // Up to here nDuplex was 1. The booklet setting doubles the four badges of order 5 to eight.
    o_->nDuplex = 3;
    drawn_.clear();
    DrawPageNumbers(dc_, &frame, o_, TRUE);
    std::vector<LONG> images;
    for (const Drawn& d : drawn_)
        if (d.rop == INV) images.push_back(d.id);
    EXPECT_EQ(images, (std::vector<LONG>{307, 311, 309, 313, 307, 311, 309, 313}));
}

TEST_F(PaperView, HeldValuesAreDrawnAndTheRecordIsLeftAsItWas) {
    // The record says landscape 2-up with punch; the held orientation (portrait) is drawn.
    o_->nOrientation = 2;
    o_->bNup = 1;
    o_->nNup = 1;
    o_->bPunch = 1;
    o_->nPunchNum = 1;
    // A byte copy of the whole record, so that the later memcmp also notices a change in a field
    // this test does not use.
    auto before = std::make_unique<OEMDEV>();
    std::memcpy(before.get(), o_, sizeof(OEMDEV));
    HoldPaperViewValue(page_, HELD_ORIENTATION, 1);
    const std::vector<Drawn> held = Draw();
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(held[1], (Drawn{215, INV, 37, 73}));  // portrait 2-up: a landscape sheet
    EXPECT_EQ(std::memcmp(before.get(), o_, sizeof(OEMDEV)), 0);
    ReleaseHeldValues(page_);
    // With the held value released, the record's own landscape counts again, and 2-up turns that
    // sheet to portrait.
    EXPECT_EQ(Draw()[1], (Drawn{213, INV, 52, 58}));  // landscape 2-up: portrait
    // The popup snapshot draws instead of the record when asked.
    SetPopupPreviewMode(page_, TRUE);
    o_->nOrientation = 1;
    o_->bNup = 0;
    // Both sources show a portrait sheet at this point, so these two lines cannot tell them apart.
    // Setting bNup afterwards does: the snapshot stays at 213 and the record moves to 215.
    EXPECT_EQ(Draw(TRUE)[1], (Drawn{213, INV, 52, 58}));
    EXPECT_EQ(Draw(FALSE)[1], (Drawn{213, INV, 52, 58}));
    o_->bNup = 1;
    EXPECT_EQ(Draw(TRUE)[1], (Drawn{213, INV, 52, 58}));
    EXPECT_EQ(Draw(FALSE)[1], (Drawn{215, INV, 37, 73}));
}

TEST_F(PaperView, TrigonometricTablesMeetTheirAnchors) {
    struct Case {
        // Angles are in tenths of a degree and results in thousandths. The tables are slightly off
        // the exact values, 999 and 8 at zero where 1000 and 0 would be exact, so computing them
        // with a library sine would fail here.
        int tenths, cosine, sine;
    } cases[] = {{0, 999, 8}, {900, -8, 999}, {1800, -999, -8}, {2700, 8, -999}, {3600, 999, 8}, {450, 701, 712}};
    for (const Case& c : cases) {
        EXPECT_EQ(PreviewCos(c.tenths), c.cosine) << c.tenths;
        EXPECT_EQ(PreviewSin(c.tenths), c.sine) << c.tenths;
    }
    // -900 plus a full turn of 3600 is 2700.
    EXPECT_EQ(PreviewCos(-900), PreviewCos(2700));  // out-of-range angles come back into the table
}

TEST_F(PaperView, LabelsNameBothPapersWithTheSizesOfCustomOnes) {
    struct Case {
        const char* what;
        void (*set)(OEMDEV&, ModelData&);
        const char16_t* line1;
        const char16_t* line2;
    } cases[] = {
        {"standard paper, output the same", [](OEMDEV&, ModelData&) {}, u"A4", u"A4"},
        {"custom size in millimetres",
         [](OEMDEV& o, ModelData&) {
             // Millimetre sizes are stored in tenths: 1005 becomes 100.5, and 1480 becomes 148
             // without its trailing zero.
             o.nPaperSize = PAPER_CODE_USER, o.byUnitInUserDefPaper = 0;
             o.sizInUserDefPaperMM.cx = 1005, o.sizInUserDefPaperMM.cy = 1480;
         },
         u"Custom Size (100.5x148mm)", u"Custom Size (100.5x148mm)"},
        {"custom size in thousandths of an inch (MFP figures)",
         [](OEMDEV& o, ModelData&) {
             o.nPaperSize = PAPER_CODE_USER, o.byUnitInUserDefPaper = 1;
             o.sizInUserDefPaperIN.cx = 8500, o.sizInUserDefPaperIN.cy = 11000;
         },
         u"Custom Size (8.5x11\")", u"Custom Size (8.5x11\")"},
        {"custom size in hundredths of an inch",
         [](OEMDEV& o, ModelData& m) {
             // The same inch fields are read by the model's FigureType: with 0 the value 827 means
             // 8.27, while the case above reads 8500 as 8.5.
             m.FigureType = 0;
             o.nPaperSize = PAPER_CODE_USER, o.byUnitInUserDefPaper = 1;
             o.sizInUserDefPaperIN.cx = 827, o.sizInUserDefPaperIN.cy = 1169;
         },
         u"Custom Size (8.27x11.69\")", u"Custom Size (8.27x11.69\")"},
        {"another output paper", [](OEMDEV& o, ModelData&) { o.nOutPaperSize = 8; }, u"A4", u"A3"},
        {"a paper profile without a profile repeats the document",
         [](OEMDEV& o, ModelData&) { o.nOutPaperSize = PAPER_CODE_OUT_PROFILE, o.InTrayPPFValue.nPPFIndex = 0; }, u"A4",
         u"A4"},
        {"a paper profile's custom size, rounded to 0.1 mm",
         [](OEMDEV& o, ModelData&) {
             o.nOutPaperSize = PAPER_CODE_OUT_PROFILE, o.InTrayPPFValue.nPPFIndex = 2;
             o.InTrayPPFValue.nPPFPaper = PAPER_CODE_USER;
             // Profile sizes are in thousandths of a millimetre: 210049 rounds to 210.0 and is
             // shown as 210, while 148050 lies halfway and goes up to 148.1.
             o.InTrayPPFValue.szPPFPaperSize.cx = 210049, o.InTrayPPFValue.szPPFPaperSize.cy = 148050;
         },
         u"A4", u"Custom Size (210x148.1mm)"},
    };
    auto fresh = std::make_unique<OEMDEV>();
    std::memcpy(fresh.get(), o_, sizeof(OEMDEV));
    // FigureType belongs to the model and not to the copied settings, so it has to be saved and
    // put back separately for each case.
    const LONG figures = model()->FigureType;
    for (const Case& c : cases) {
        std::memcpy(o_, fresh.get(), sizeof(OEMDEV));
        model()->FigureType = figures;
        c.set(*o_, *model());
        WCHAR line1[300], line2[300];
        BuildPaperLabelLines(model(), o_, line1, line2, 300);
        EXPECT_EQ(std::u16string(line1), c.line1) << c.what;
        EXPECT_EQ(std::u16string(line2), c.line2) << c.what;
    }
}

TEST_F(PaperView, TheReducedViewDrawsSheetAndFinishingOnly) {
    o_->bStaple = 1, o_->nStapleMode = 1;
    o_->bNup = 1, o_->nNup = 2, o_->bNupBorder_ui = 1, o_->bPageBorder = 1;
    const RECT item = kItem;
    std::vector<LONG> images;
    // The full view runs last, so images still holds its list for the check after the loop.
    for (BOOL full : {FALSE, TRUE}) {
        drawn_.clear();
        DrawPaperViewLayers(o_, dc_, &item, page_, full);
        images.clear();
        // Masks are dropped to keep one entry per picture. 296 and 300 are drawn with AND alone
        // and would be lost with the masks, so they are let through by id.
        for (const Drawn& d : drawn_)
            if (d.rop != AND || d.id == 296 || d.id == 300) images.push_back(d.id);  // frame and divider are plain
        EXPECT_TRUE(
            std::none_of(drawn_.begin(), drawn_.end(), [](const Drawn& d) { return d.id == 204 || d.id == 307; }));
        if (!full) {
            EXPECT_EQ(images, (std::vector<LONG>{213, 9990})) << "sheet and the corner staple";
        }
    }
    // Full: content, frame, divider and the binding edge's band too, but still no page numbers.
    EXPECT_EQ(images, (std::vector<LONG>{213, 222, 296, 300, 441, 9990}));
}

TEST_F(PaperView, TheWatermarkPlaceholderFollowsItsSwitchesAndColours) {
    const RECT frame = {41, 77, 139, 145};
    // Counts the pixels in the frame that are no longer white, and reports colour if one of them
    // has unequal red and blue. Grey has equal channels, and the red ink used here does not, even
    // where its edges blend into white.
    auto inked = [&](bool* coloured) {
        int n = 0;
        *coloured = false;
        for (int y = frame.top; y < frame.bottom; ++y)
            for (int x = frame.left; x < frame.right; ++x) {
                const uint32_t p = Pixel(x, y);
                if (p == 0xFFFFFF) continue;
                ++n;
                if (((p >> 16) & 0xFF) != (p & 0xFF)) *coloured = true;
            }
        return n;
    };
    auto draw = [&](BOOL core) {
        // The canvas is whitened before every draw, so marks of the previous setting are not
        // counted again.
        std::memset(bits_, 0xFF, static_cast<size_t>(kItem.right) * kItem.bottom * 4);
        DrawWatermarkMarks(model(), dc_, &frame, o_, TRUE, core);
    };
    bool coloured = false;
    // A COLORREF keeps red in its lowest byte, so this is pure red.
    o_->WmkInfo.crColor = 0x0000FF;
    o_->WmkInfo.nAngle = 30;
    // Colour and angle are already set here, which shows that bWmk alone decides whether anything
    // is drawn.
    draw(TRUE);
    EXPECT_EQ(inked(&coloured), 0) << "no watermark chosen";
    o_->bWmk = 1;
    model()->WatermarkColor = 1;  // "TypeColor": a colour job keeps the colour
    draw(TRUE);
    EXPECT_GT(inked(&coloured), 0);
    EXPECT_TRUE(coloured);
    // WatermarkColor is still 1, so the grey comes from the job's colour mode.
    o_->nColorMode = 1;  // monochrome: grey
    draw(TRUE);
    EXPECT_GT(inked(&coloured), 0);
    EXPECT_FALSE(coloured);
    o_->nDuplex = 3;  // a driver booklet outside the user-interface core's sheet shows none
    draw(FALSE);
    EXPECT_EQ(inked(&coloured), 0);
    draw(TRUE);
    EXPECT_GT(inked(&coloured), 0);
}

TEST_F(PaperView, LongPaperNamesEndInThreePeriodsInsideTheRoom) {
    LOGFONTW lf;
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = -12;
    lf.lfWeight = 700;
    std::memcpy(lf.lfFaceName, u"Arial", sizeof u"Arial");
    HFONT font = CreateFontIndirectW(&lf);
    // The old font is kept because a font must be out of the DC before it can be deleted.
    HGDIOBJ old = SelectObject(dc_, font);
    const std::u16string name = u"Custom Size with a name much longer than the pane is wide";
    SIZE ext = {};
    GetTextExtentPoint32W(dc_, name.c_str(), static_cast<int>(name.size()), &ext);
    WCHAR out[128];
    FitTextWithEllipsis(dc_, name.c_str(), static_cast<int>(name.size()), ext.cx, 120, out, 128);
    const std::u16string fitted(out);
    // At least one character of the name must survive beside the periods. This also keeps the
    // size() - 3 below from wrapping round.
    ASSERT_GT(fitted.size(), 3u);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), u"...");
    // What stands before the periods must be an unchanged beginning of the name.
    EXPECT_EQ(name.compare(0, fitted.size() - 3, fitted.substr(0, fitted.size() - 3)), 0);
    GetTextExtentPoint32W(dc_, out, static_cast<int>(fitted.size()), &ext);
    EXPECT_LE(ext.cx, 120);
    // Nothing to measure by: the dots alone, never a division by zero.
    FitTextWithEllipsis(dc_, name.c_str(), static_cast<int>(name.size()), 0, 120, out, 128);
    EXPECT_EQ(std::u16string(out), u"...");
    SelectObject(dc_, old);
    DeleteObject(font);
}

// Whole views as a person sees them, against stored pictures (ZELTOR_UPDATE_PICTURES=1 stores them
// instead: look at each before keeping it).
TEST_F(PaperView, ViewsLookAsStored) {
    struct Case {
        const char* name;
        void (*set)(OEMDEV&);
    } cases[] = {
        {"plain", [](OEMDEV&) {}},
        {"two_up_duplex",
         [](OEMDEV& o) {
             o.bNup = 1, o.nNup = 1, o.bNupBorder_ui = 1, o.bPageBorder = 1, o.nDuplex = 2, o.nCopies = 3;
         }},
        {"booklet_staples", [](OEMDEV& o) { o.nDuplex = 3, o.bStaple = 1, o.bBookletBorder = 1, o.nBookletOrder = 1; }},
        {"punch_mono", [](OEMDEV& o) { o.bPunch = 1, o.nPunchNum = 1, o.nColorMode = 1; }},
        {"poster", [](OEMDEV& o) { o.bNup = 1, o.nNup = 8, o.nPosterMarginLine = 1, o.nOrientation = 2; }},
        {"four_up_watermark_custom",
         [](OEMDEV& o) {
             o.bNup = 1, o.nNup = 2, o.nPageLayout = 4, o.bNupBorder_ui = 1, o.bPageBorder = 1, o.bWmk = 1;
             o.WmkInfo.nAngle = 45, o.WmkInfo.crColor = 0x0000FF, o.nPaperSize = PAPER_CODE_USER;
             o.byUnitInUserDefPaper = 0, o.sizInUserDefPaperMM.cx = 1000, o.sizInUserDefPaperMM.cy = 1480;
             o.nScale = 60;
         }},
    };
    // The views start from the same baseline, so a stored picture does not depend on the order of
    // the cases.
    auto fresh = std::make_unique<OEMDEV>();
    std::memcpy(fresh.get(), o_, sizeof(OEMDEV));
    for (const Case& c : cases) {
        std::memcpy(o_, fresh.get(), sizeof(OEMDEV));
        c.set(*o_);
        // Pixels the view does not paint, such as the 2-pixel rim around its inner rectangle,
        // would otherwise keep what an earlier case left there.
        std::memset(bits_, 0, static_cast<size_t>(kItem.right) * kItem.bottom * 4);
        DrawPaperView(dc_, &kItem, page_, FALSE);
        // The case's name is also the file's name, so renaming a case means renaming its stored
        // picture.
        const std::string stored = std::string(PREVIEW_PICTURES_DIR) + "/" + c.name + ".png";
        plat::raster::Surface shown =
            plat::raster::Surface::View(bits_, kItem.right, kItem.bottom, 32, kItem.right * 4);
        // In this mode nothing is compared: a test that passes only shows that the pictures could
        // be written.
        if (zt::UpdatingPictures()) {
            std::string error;
            EXPECT_TRUE(plat::raster::WritePng(shown, stored, &error)) << error;
            continue;
        }
        EXPECT_TRUE(zt::LooksAsStored(shown, stored)) << c.name;
    }
}

}  // namespace
