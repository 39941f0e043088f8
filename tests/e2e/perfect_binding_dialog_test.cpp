// The Perfect Binding popup of the Finishing page through zui: which controls each cover mode
// enables, what OK stores and Cancel and Default put back, and the cover size popup it opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_sheet.h"
#include "oemdev.h"

namespace {

using namespace zt_pages;

// Packed members are read by value.
template <typename T>
long long V(T value) {
    // EXPECT_EQ takes its arguments by const reference, which a packed member can't bind to, so
    // the value is copied first. Widening to long long also lets fields of different widths and
    // signedness be compared and printed as numbers.
    return static_cast<long long>(value);
}

// Common start of the runs that use the popup. The steps end with the popup open, so whatever a
// test appends acts inside it.
const std::vector<std::string> kOpen = {"docprops", "ZELTOR TL8810", "--tab",   "Finishing",
                                        "--check",  "2304=1",        "--click", "2305"};

// A plain substring match: callers may pass just the start of a dumped line, such as the id,
// class, text and state of a control.
bool Shows(const std::string& out, const std::string& line) { return out.find(line) != std::string::npos; }

TEST_F(DocumentPages, ThePerfectBindingCoverModeEnablesDuplexAndSpineWidth) {
    const struct {
        const char* mode;
        // `duplex` is the expected state of 2314; `spine` covers both the width edit 2319 and its
        // range label 2321.
        bool duplex, spine;
    } cases[] = {{"Blank cover", false, false},
                 {"Front cover printed", true, false},
                 {"Front and back printed", true, true},
                 {"Front, spine and back", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The starting mode is picked by `duplex`: "Blank cover" starts from "Front cover
        // printed", the other three from "Blank cover". A new row with `duplex` false must not be
        // "Front cover printed" itself, or nothing would change.
        std::vector<std::string> steps = kOpen;
        // Another mode first, so that each case is reached by a change.
        steps.insert(steps.end(),
                     {"--choose", std::string("2311=") + (c.duplex ? "Blank cover" : "Front cover printed"), "--choose",
                      std::string("2311=") + c.mode, "--dump", "--press", "cancel"});
        const auto run = Tool("zui", steps);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const char* on = "enabled visible";
        const char* off = "disabled visible";
        EXPECT_TRUE(
            Shows(run.output, std::string("2314 Button \"Print on both sides of the cover\" ") + (c.duplex ? on : off)))
            << run.output;
        // The text is matched along with the state, so a mode change that altered the width from
        // 10.0 would fail here too.
        EXPECT_TRUE(Shows(run.output, std::string("2319 Edit \"10.0\" ") + (c.spine ? on : off))) << run.output;
        EXPECT_TRUE(Shows(run.output, std::string("2321 Static \"mm[1.0...30.0]\" ") + (c.spine ? on : off)))
            << run.output;
        // Trimming doesn't depend on the mode, so the expected state is the same for each case.
        EXPECT_TRUE(Shows(run.output, "2316 Button \"Trim the cover\" enabled visible")) << run.output;
    }
}

TEST_F(DocumentPages, ThePerfectBindingPopupStoresOnOkAndPutsBackOnCancelOrDefault) {
    // The mode comes first because the duplex box and the spine width are enabled only in some
    // modes, and this one enables both.
    const std::vector<std::string> edits = {"--choose", "2311=Front and back printed",
                                            "--check",  "2314=1",
                                            "--check",  "2316=1",
                                            "--check",  "3297=1",
                                            "--type",   "2319=12.5"};
    const struct {
        const char* what;
        std::vector<std::string> steps;
        // The spine width is stored in tenths of a millimetre: 12.5 typed is 125 here.
        int mode, duplex, trim, glossy, spine;  // -1: as the sheet had it
    } cases[] = {
        {"OK", {"--press", "ok"}, 3, 1, 1, 1, 125},
        {"Cancel", {"--press", "cancel"}, -1, -1, -1, -1, -1},
        {"Default, then OK", {"--click", "1032", "--press", "ok"}, -1, -1, -1, -1, -1},
    };
    const fs::path devmode = scratch_ / "binding.dm";
    // Taken from a run that never opens the popup. The later cases compare with it as well, so
    // they also fail if the values stored by the OK case carry over into the next run.
    const OEMDEV before = OemOfSaved(RunAndSave({"docprops", "ZELTOR TL8810"}, devmode));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = kOpen;
        steps.insert(steps.end(), edits.begin(), edits.end());
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        zt::ProgramRun run;
        const OEMDEV o = OemOfSaved(RunAndSave(steps, devmode, &run));
        EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
        // A negative expectation selects the baseline: for `spine`, 125 expects 125, while -1
        // expects `before.nSpinWidth_mm`.
        auto want = [](int w, long long had) { return w < 0 ? had : w; };
        EXPECT_EQ(V(o.nCoverMode), want(c.mode, V(before.nCoverMode)));
        EXPECT_EQ(V(o.bCoverDuplex), want(c.duplex, V(before.bCoverDuplex)));
        EXPECT_EQ(V(o.bCoverTrim), want(c.trim, V(before.bCoverTrim)));
        EXPECT_EQ(V(o.bCoverGlossyMode), want(c.glossy, V(before.bCoverGlossyMode)));
        EXPECT_EQ(V(o.nSpinWidth_mm), want(c.spine, V(before.nSpinWidth_mm)));
    }
}

// The custom cover size opens its own popup; Cancel there gives the old choice back, and Cancel on the
// binding popup after an accepted size still restores the record of its opening.
TEST_F(DocumentPages, TheCustomCoverSizeIsUndoneByEitherCancel) {
    const struct {
        const char* what;
        std::vector<std::string> steps;
        // Read from the dump taken while the binding popup is still open, so it can differ from
        // what is stored in the end: the second case shows the custom size and then discards it.
        const char* shown;  // the cover size combo afterwards
    } cases[] = {
        {"cover size popup cancelled", {"--press", "cancel", "--dump", "--press", "ok"}, "Same as Document"},
        {"accepted, binding popup cancelled",
         {"--click", "3336", "--type", "3328=200.0", "--press", "ok", "--dump", "--press", "cancel"},
         "Custom Cover Size"},
    };
    const fs::path devmode = scratch_ / "cover.dm";
    const OEMDEV before = OemOfSaved(RunAndSave({"docprops", "ZELTOR TL8810"}, devmode));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = kOpen;
        // This choice opens the size popup, so the first press in a case's steps closes that one
        // and the last press closes the binding popup.
        steps.insert(steps.end(), {"--choose", "3324=Custom Cover Size"});
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        zt::ProgramRun run;
        const OEMDEV o = OemOfSaved(RunAndSave(steps, devmode, &run));
        EXPECT_TRUE(Shows(run.output, std::string("3324 ComboBox \"") + c.shown + "\"")) << run.output;
        const OemPaperProfile had = before.PBCoverPPFValue, got = o.PBCoverPPFValue;
        EXPECT_EQ(V(got.nPPFIndex), V(had.nPPFIndex));
        // Copying the whole struct out of the packed record lets `cx` go to EXPECT_EQ without V.
        const OemSize16 mmHad = before.sizPB_UserPaperMM, mmGot = o.sizPB_UserPaperMM;
        EXPECT_EQ(mmGot.cx, mmHad.cx);
        EXPECT_EQ(V(o.byPB_UserPaperUnit), V(before.byPB_UserPaperUnit));
    }
}

}  // namespace
