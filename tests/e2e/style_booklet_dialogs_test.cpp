// The N-up Style and Booklet Style popups of the Layout page through zui: which controls each pages-
// per-sheet choice shows, what OK stores, and the booklet opening that follows the orientation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_sheet.h"
#include "oemdev.h"

namespace {

using namespace zt_pages;

// Widens a field to long long, so that byte-sized ones compare and print as plain numbers in a
// failure. It takes the field by value, which hands EXPECT_EQ a copy instead of a reference into
// the OEMDEV.
template <typename T>
long long V(T value) {
    return static_cast<long long>(value);
}

// Matches anywhere in the output, so a caller can pass just the start of a control's line and
// leave out what follows.
bool Shows(const std::string& out, const std::string& line) { return out.find(line) != std::string::npos; }

TEST_F(DocumentPages, TheStylePopupShowsWhatEachChoiceUsesAndStoresItOnOk) {
    const struct {
        const char* what;
        std::vector<std::string> steps;
        bool poster;             // the paste border shown, the page order and border line hidden
        const char* borderKind;  // the border kind combo's state
        // What OEMDEV holds after OK. nup is a code and not a page count: 6-up stores 3, the two
        // posters 7 and 8. posterPages counts one side of the poster, 2 for 2 x 2, and is 1
        // without a poster.
        int nup, posterPages, pasteBorder, borderLine;
    } cases[] = {
        {"6-up, no border line", {"--choose", "1025=6"}, false, "disabled visible", 3, 1, 0, 0},
        {"6-up with a border line", {"--choose", "1025=6", "--check", "1837=1"}, false, "enabled visible", 3, 1, 0, 1},
        {"a 2 x 2 poster with paste margins",
         {"--choose", "1025=Poster, 2", "--check", "1580=1"},
         true,
         "disabled hidden",
         7,
         2,
         1,
         0},
        {"a 3 x 3 poster", {"--choose", "1025=Poster, 3"}, true, "disabled hidden", 8, 3, 0, 0},
    };
    const fs::path devmode = scratch_ / "style.dm";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A poster scales the pages itself: the zoom is automatic first.
        std::vector<std::string> steps = {"docprops", "ZELTOR TL8810"};
        if (c.poster) steps.insert(steps.end(), {"--tab", "Basics", "--click", "1227"});
        steps.insert(steps.end(), {"--tab", "Layout", "--check", "1779=1", "--click", "1124"});
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        // The dump has to come before OK, while the popup and its controls still exist.
        steps.insert(steps.end(), {"--dump", "--press", "ok"});
        zt::ProgramRun run;
        const OEMDEV o = OemOfSaved(RunAndSave(steps, devmode, &run));
        // The paste margins and the page order controls exclude each other: with 6-up 1580 is
        // hidden while 1404 and 1837 are shown, and with a poster it is the other way round.
        const std::string shown = c.poster ? "enabled visible" : "disabled hidden";
        const std::string others = c.poster ? "disabled hidden" : "enabled visible";
        EXPECT_TRUE(Shows(run.output, "1580 Button \"Paste Margins\" " + shown)) << run.output;
        EXPECT_TRUE(Shows(run.output, "1404 Static \"Page Order:\" " + others)) << run.output;
        EXPECT_TRUE(Shows(run.output, "1837 Button \"Border Line\" " + others)) << run.output;
        // The frame combo has a third state of its own: visible but disabled for 6-up until 1837
        // is checked.
        EXPECT_TRUE(Shows(run.output, std::string("1578 ComboBox \"Frame\" ") + c.borderKind)) << run.output;
        EXPECT_EQ(V(o.nNup), c.nup);
        EXPECT_EQ(V(o.byPosterPages), c.posterPages);
        EXPECT_EQ(V(o.nPosterMarginLine), c.pasteBorder);
        EXPECT_EQ(V(o.bNupBorder_ui), c.borderLine);
    }
}

TEST_F(DocumentPages, TheBookletOpeningFollowsTheOrientationAndDefaultResetsIt) {
    const struct {
        const char* what;
        bool landscape;
        // Steps inside the booklet popup; empty means that the popup's own choice for the
        // orientation is dumped and stored.
        std::vector<std::string> steps;
        const char* selected;
        // The stored opening is 2 for right and 3 for top. In the last case Default must undo both
        // steps before it, so Bottom with a border ends as order 3, border 0.
        int order, border;
    } cases[] = {
        {"portrait, right", false, {"--choose", "1590=Booklet Right", "--check", "1406=1"}, "Booklet Right", 2, 1},
        {"landscape opens at the top", true, {}, "Booklet Top", 3, 0},
        {"landscape, bottom, then Default",
         true,
         {"--choose", "1590=Booklet Bottom", "--check", "1406=1", "--click", "1032"},
         "Booklet Top",
         3,
         0},
    };
    const fs::path devmode = scratch_ / "booklet.dm";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The orientation is set on Basics before the booklet popup is opened by 1128, because the
        // opening offered there depends on it.
        std::vector<std::string> steps = {
            "docprops", "ZELTOR TL8810", "--tab",    "Basics",       "--click", c.landscape ? "1023" : "1020",
            "--tab",    "Layout",        "--choose", "1286=Booklet", "--click", "1128"};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.insert(steps.end(), {"--dump", "--press", "ok"});
        zt::ProgramRun run;
        const OEMDEV o = OemOfSaved(RunAndSave(steps, devmode, &run));
        EXPECT_TRUE(Shows(run.output, std::string("1590 ComboBox \"") + c.selected + "\" enabled visible"))
            << run.output;
        EXPECT_EQ(V(o.nBookletOrder), c.order);
        EXPECT_EQ(V(o.bBookletBorder), c.border);
    }
}

}  // namespace
