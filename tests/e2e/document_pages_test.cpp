// The document properties of the installed printer as a person uses them through zui: the tabs, the
// Basics page's controls after opening, changes that reach the printed job, a value the page refuses
// when it is left, Restore Defaults, Cancel, and pictures of the pages compared with stored ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "document_sheet.h"
#include "oemdev.h"
#include "pjl_lines.h"
#include "raster.h"
#include "run_program.h"
#include "settings_records.h"
#include "spool_render.h"
#include "stored_picture.h"
#include "test_root.h"
#include "win/gdi.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

using namespace zt_pages;

// Sheet takes the steps for zui in the order they are to happen and gives back its exit code and
// printed output; the tests here search that text. This one opens Basics, checks the order of five
// tabs, then looks up a table of controls by id, class and text.
TEST_F(DocumentPages, TheSheetShowsItsTabsAndTheBasicsControlsWithTheirSettings) {
    const auto run = Sheet({"--tab", "Basics"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Starting at 0 lets the first tab pass at any position. After that each tab must stand no
    // earlier in the output than the one before it, which is how the left to right order is
    // checked.
    size_t previous = 0;
    for (const char* tab : {"My Tab", "Basics", "Layout", "Finishing", "Other"}) {
        // The third argument asks for the line of the tab that is current. Only Basics is looked
        // up that way, because the sheet was opened on it.
        const size_t at = TabLine(run.output, tab, std::string(tab) == "Basics");
        ASSERT_NE(at, std::string::npos) << tab << run.output;
        EXPECT_GE(at, previous) << tab;
        previous = at;
    }
    const struct {
        int id;
        const char* cls;
        const char* text;
    } shown[] = {
        {1000, "ComboBox", "Letter"},
        {1040, "ComboBox", "Auto"},
        {1227, "Button", "Auto"},
        {1228, "Button", "Manual"},
        {1033, "Edit", "100"},
        {1067, "Static", "%"},
        {1020, "Button", "Portrait"},
        {1023, "Button", "Landscape"},
        {1006, "ComboBox", "Auto Select"},
        {3353, "ComboBox", "Long Edge Feed"},
        {1011, "Edit", "1"},
        {1126, "Static", "(1 - 9999)"},
        {1014, "Button", "Collate"},
        {1018, "Button", "Offset Each Job"},
        {1138, "ComboBox", "Print"},
        {1285, "Button", "Settings..."},
        {2170, "Button", "Authentication..."},
        {2500, "Button", "Edge-to-Edge Printing"},
        {1193, "Button", "Paper Option 1"},
        {1194, "Button", "Paper Option 2"},
        {3051, "Button", "Offset..."},
        {1032, "Button", "Default"},
        {1211, "Button", ""},
        {1203, "Button", ""},
        {1145, "Button", ""},
        {1012, "msctls_updown32", ""},
    };
    // These are EXPECTs that print the id, so one run lists all the missing controls instead of
    // stopping at the first.
    for (const auto& c : shown) EXPECT_NE(run.output.find(Control(c.id, c.cls, c.text)), std::string::npos) << c.id;
}

// Opening a page changes nothing: on a new printer every page, opened first, still shows the default
// Easy Set (a page that set up its number fields noted a change nobody made, and showed "Untitled").
// Pointing at a tab tells what it holds: every tab of the sheet has its tool tip from the model data.
TEST_F(DocumentPages, EveryTabSaysWhatItHoldsInItsToolTip) {
    // No tab is named here, so the test does not assume which one is current when the sheet opens.
    const auto run = Sheet({});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const struct {
        const char* tab;
        const char* says;
    } tabs[] = {
        {"My Tab", "the settings you use most"},
        {"Basics", "paper source"},
        {"Layout", "Pages per sheet"},
        {"Finishing", "Stapling"},
        {"Cover Page", "Front and back covers"},
        {"Watermarks and Forms", "Watermarks"},
        {"Quality", "resolution"},
        {"Other", "Spreadsheet job control"},
    };
    for (const auto& t : tabs) {
        const size_t at = TabLine(run.output, t.tab);
        const size_t current = TabLine(run.output, t.tab, true);
        // A tab is listed either as an ordinary one or as the current one, and the two lookups
        // cover both forms. The line found is the one that the tool tip is expected to follow.
        const size_t line = at != std::string::npos ? at : current;
        ASSERT_NE(line, std::string::npos) << t.tab << run.output;
        // The tip is read from the line directly after the tab's own: next is the start of that
        // line, and the substring ends before its newline.
        const size_t next = run.output.find('\n', line) + 1;
        const std::string tip = run.output.substr(next, run.output.find('\n', next) - next);
        // Searching backwards from position 0 can match only at the start, so this is a test that
        // the line begins with the indented tip label. A tab without a tip fails here instead of
        // borrowing the tip of a later tab.
        EXPECT_EQ(tip.rfind("    tip \"", 0), 0u) << t.tab << run.output;
        EXPECT_NE(tip.find(t.says), std::string::npos) << t.tab << ": " << tip;
    }
}

// Each page gets a sheet of its own and is the one asked for first, so a change noted by one page
// cannot be blamed on another. The dump is taken before Cancel, while the Easy Set box 1132 is
// still there to be read.
TEST_F(DocumentPages, OpeningAPageLeavesTheEasySetAsItWas) {
    for (const char* tab :
         {"My Tab", "Basics", "Layout", "Finishing", "Cover Page", "Watermarks and Forms", "Quality", "Other"}) {
        SCOPED_TRACE(tab);
        const auto run = Sheet({"--tab", tab, "--dump", "--press", "cancel"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("1132 ComboBox \"Default\""), std::string::npos) << run.output;
        // The name is searched for in the whole output, not just in box 1132, so it may not turn
        // up in any control.
        EXPECT_EQ(run.output.find("Untitled"), std::string::npos) << run.output;
    }
}

// Follows the same choices through two stages: first the saved DEVMODE is read directly, then a
// job is printed with it and its PJL lines are checked. A failure in the first half points to the
// page, one in the second half alone to the printing side.
TEST_F(DocumentPages, ChangesOnBasicsReachThePrintedJob) {
    const fs::path devmode = scratch_ / "changed.dm";
    // The steps run in this order: 1014=0 unchecks Collate, and the output method is chosen last,
    // just before OK. The file is written by the save step after the sheet has closed with OK.
    const auto run = Sheet({"--tab", "Basics", "--choose", "1000=A4", "--click", "1023", "--type", "1011=3", "--check",
                            "1014=0", "--choose", "1138=Sample Set", "--press", "ok", "--save", devmode.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_NE(run.output.find("result ok"), std::string::npos) << run.output;
    const std::string saved = zt::ReadWholeFile(devmode);
    // The bytes are read through a DriverDevMode pointer below, so a shorter file has to stop the
    // test here; otherwise the reads would run past the end of the string.
    ASSERT_GE(saved.size(), sizeof(DriverDevMode));
    const auto* dm = reinterpret_cast<const DriverDevMode*>(saved.data());
    EXPECT_EQ(dm->dmPublic.dmCopies, 3);
    EXPECT_EQ(dm->dmPublic.dmOrientation, DMORIENT_LANDSCAPE);
    // The output method is read as one byte at its offset inside the private record. The cast to
    // BYTE keeps a value above 127 from turning negative where char is signed.
    EXPECT_EQ(static_cast<BYTE>(saved[offsetof(DriverDevMode, OEMDev) + offsetof(OEMDEV, nOutputMethod)]), 10);
    const zt::PjlJob job = PrintWith(devmode);
    for (const char* line :
         {"@PJL SET PAPER=A4", "@PJL SET ORIENTATION=LANDSCAPE", "@PJL SET COPIES=3", "@PJL SET QZOUTPUT=PROOF"})
        EXPECT_TRUE(Has(job.lines, line)) << line;
}

// Secure print chosen on Basics asks for its user settings at once; what is typed there reaches the
// job (the password enciphered), and a cancelled popup leaves the output method as it was.
TEST_F(DocumentPages, SecurePrintChosenOnBasicsReachesThePrintedJob) {
    const fs::path devmode = scratch_ / "secure.dm";
    // The two OKs go to different windows: the first closes the popup that choosing Secure Print
    // opened, the second closes the sheet. The user id typed into 1424 is the one the job must
    // carry as 2468.
    auto run = Sheet({"--tab", "Basics", "--choose", "1138=Secure Print", "--type", "1424=2468", "--type", "2027=1357",
                      "--press", "ok", "--press", "ok", "--save", devmode.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    zt::PjlJob job = PrintWith(devmode);
    for (const char* line : {"@PJL SET QZOUTPUT=SECURE", "@PJL SET QZSECUREID=\"2468\""})
        EXPECT_TRUE(Has(job.lines, line)) << line;
    // The line is recognised by its start and its length: 27 characters up to and including the
    // opening quote, 32 digits and the closing quote, 60 in all. One matching line is enough to
    // set the flag.
    bool password = false;
    // Sealed: 32 hex digits, never the typed digits (which may stand inside the hex by chance).
    for (const auto& l : job.lines)
        password |= l.rfind("@PJL SET QZSECUREPASSWORD=\"", 0) == 0 && l.size() == 27 + 32 + 1;
    EXPECT_TRUE(password);

    // Here the first button press cancels the popup, so the dump that follows shows the sheet
    // itself, with Print still selected. The last OK then closes the sheet.
    run = Sheet({"--tab", "Basics", "--choose", "1138=Secure Print", "--press", "cancel", "--dump", "--press", "ok"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("1138 ComboBox \"Print\" enabled visible selected \"Print\""), std::string::npos)
        << run.output;
}

// Both refused values lie just outside or well below their range, and each case ends by trying to
// move to Other, since leaving the page is what brings the check about. The zoom case clicks
// Manual before it types the percentage.
TEST_F(DocumentPages, OutOfRangeValuesKeepTheSheetOnBasics) {
    const struct {
        const char* what;
        std::vector<std::string> steps;
    } cases[] = {
        {"copies 0", {"--tab", "Basics", "--type", "1011=0", "--tab", "Other"}},
        {"zoom 10 of 25 to 400", {"--tab", "Basics", "--click", "1228", "--type", "1033=10", "--tab", "Other"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = Sheet(c.steps);
        // The page refuses to be left: zui cannot switch the tab, says so and fails; nothing is applied.
        EXPECT_NE(run.output.find("no tab Other to move to"), std::string::npos) << run.output;
        EXPECT_NE(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("result applied"), std::string::npos) << run.output;
    }
    // The upper end of the range that the page prints as (1 - 9999) must still be accepted. This
    // also shows that the move to Other works when the value is good, so the failures above come
    // from the values.
    const auto fine = Sheet({"--tab", "Basics", "--type", "1011=9999", "--tab", "Other"});
    EXPECT_EQ(fine.exitCode, 0) << fine.output;
    EXPECT_NE(TabLine(fine.output, "Other", true), std::string::npos) << fine.output;
}

// Covers two ways back: the Default button within one sheet, and Cancel followed by a fresh sheet.
TEST_F(DocumentPages, DefaultsRestoreAndCancelKeepsNothing) {
    const fs::path devmode = scratch_ / "defaults.dm";
    // Paper and orientation are changed first so that the click on 1032, the Default button, has
    // something to undo. OK then saves what the restored page holds.
    const auto restored = Sheet({"--tab", "Basics", "--choose", "1000=A4", "--click", "1023", "--click", "1032",
                                 "--press", "ok", "--save", devmode.string()});
    ASSERT_EQ(restored.exitCode, 0) << restored.output;
    EXPECT_NE(restored.output.find(Control(1000, "ComboBox", "Letter")), std::string::npos) << restored.output;
    const std::string bytes = zt::ReadWholeFile(devmode);
    ASSERT_GE(bytes.size(), sizeof(DriverDevMode));
    const auto* dm = reinterpret_cast<const DriverDevMode*>(bytes.data());
    // The orientation is read from the private record and the paper size from the public part, so
    // a restore that reached just one of the two would be noticed.
    EXPECT_EQ(dm->OEMDev.nOrientation, 1);
    EXPECT_EQ(dm->dmPublic.dmPaperSize, DMPAPER_LETTER);

    const auto cancelled = Sheet({"--tab", "Basics", "--choose", "1000=A4", "--press", "cancel"});
    EXPECT_NE(cancelled.output.find("result cancelled"), std::string::npos) << cancelled.output;
    // A second sheet is needed here: the cancelled one could show nothing about what was kept,
    // while a new one would show A4 if the choice had been stored.
    const auto again = Sheet({"--tab", "Basics"});
    EXPECT_NE(again.output.find(Control(1000, "ComboBox", "Letter")), std::string::npos) << again.output;
}

// Takes a picture of each listed page and compares it with the stored one. The fonts come first
// because the look of the text, and with it the pictures, depends on them.
TEST_F(DocumentPages, PagesLookAsStored) {
    for (const char* face : {"LiberationSans-Regular", "LiberationSans-Bold"}) {
        const std::string font = std::string("/usr/share/fonts/truetype/liberation2/") + face + ".ttf";
        // The path is widened character by character, which is right for plain ASCII paths like
        // these. If a font cannot be installed the test stops here, before a difference in
        // lettering could pass for a change of the page.
        ASSERT_TRUE(PlatInstallFont(std::u16string(font.begin(), font.end()).c_str())) << font;
    }
    // The first name finds the tab, the second makes the file name. They differ for one page only:
    // Watermarks and Forms is stored as Stamp.
    const struct {
        const char* tab;
        const char* picture;
    } pages[] = {{"Basics", "Basics"}, {"Layout", "Layout"},        {"Finishing", "Finishing"},
                 {"Other", "Other"},   {"Quality", "Quality"},      {"Watermarks and Forms", "Stamp"},
                 {"My Tab", "My Tab"}, {"Cover Page", "Cover Page"}};
    for (const auto& [tab, page] : pages) {
        const fs::path png = scratch_ / (std::string(page) + ".png");
        const auto run = Sheet({"--tab", tab, "--page-png", png.string()});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // Stored pictures have underscores for spaces, so Cover Page is looked up as
        // Cover_Page.png, while the fresh picture in the scratch directory keeps its space.
        std::string name(page);
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        const std::string stored = std::string(PAGES_PICTURES_DIR) + "/" + name + ".png";
        // When pictures are being updated, the fresh one replaces the stored one and the loop goes
        // on without comparing. Such a run says nothing about whether the pages look right; the
        // new pictures have to be looked at.
        if (zt::UpdatingPictures()) {
            fs::copy_file(png, stored, fs::copy_options::overwrite_existing);
            continue;
        }
        plat::raster::Surface shown;
        std::string error;
        ASSERT_TRUE(plat::raster::ReadPng(png.string(), shown, &error)) << page << ": " << error;
        EXPECT_TRUE(zt::LooksAsStored(shown, stored)) << page;
    }
}

// The members of the saved DEVMODE's settings record.
const OEMDEV& SavedSettings(const std::string& bytes) {
    // The result refers into the string's own memory, so the string must outlive it and stay
    // unchanged. Callers check first that the string holds at least a whole DriverDevMode.
    return reinterpret_cast<const DriverDevMode*>(bytes.data())->OEMDev;
}

// The box of the pixels in which two renderings of one page differ.
struct Box {
    // The box starts inside out, with left and top very large and right and bottom at -1, so the
    // first differing pixel sets all four sides. If no pixel differs, right stays -1, which is
    // what the caller tests for.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
// Only the area that both pictures share is compared; rows or columns that one of them has in
// excess are left out.
Box Difference(const plat::raster::Surface& a, const plat::raster::Surface& b) {
    Box box;
    for (int y = 0; y < a.height() && y < b.height(); ++y)
        for (int x = 0; x < a.width() && x < b.width(); ++x) {
            const auto p = a.ToRgb(a.Get(x, y)), q = b.ToRgb(b.Get(x, y));
            auto channel = [](uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
            int distance = 0;
            // The distance is the sum of the differences of the three 8-bit channels, so it runs
            // from 0 to 765.
            for (int shift : {0, 8, 16}) distance += std::abs(channel(p, shift) - channel(q, shift));
            // Small differences, as at the edges of smoothed shapes, do not count. White against a
            // grey that is 16 darker in each channel gives 48 and is taken; 15 darker gives 45 and
            // is passed over.
            if (distance < 48) continue;
            box.left = std::min(box.left, x), box.top = std::min(box.top, y);
            box.right = std::max(box.right, x), box.bottom = std::max(box.bottom, y);
        }
    return box;
}

// Makes two settings files that differ in the watermark alone, prints both and compares the first
// pages. Since the quality steps are the same in both, the pixels that differ show where the
// watermark was drawn.
TEST_F(DocumentPages, QualityAndWatermarkChoicesReachThePrintedPage) {
    const std::vector<std::string> quality = {
        "--tab",   "Quality", "--choose", "1013=600 dpi",  "--choose", "1833=Black and White",
        "--check", "2355=1",  "--choose", "2356=Text Only"};
    std::vector<std::string> marked = {"--tab", "Watermarks and Forms", "--check", "1208=1", "--choose", "1280=Draft"};
    marked.insert(marked.end(), quality.begin(), quality.end());
    std::vector<std::string> plain = quality;
    fs::path devmodes[2];
    std::vector<std::string>* steps[2] = {&marked, &plain};
    // Index 0 is the marked variant and index 1 the plain one throughout the test. The checks of
    // the saved record and the comparison of the pages rely on this order.
    for (int i = 0; i < 2; ++i) {
        devmodes[i] = scratch_ / (i ? "plain.dm" : "marked.dm");
        steps[i]->insert(steps[i]->end(), {"--press", "ok", "--save", devmodes[i].string()});
        const auto run = Sheet(*steps[i]);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    const std::string saved = zt::ReadWholeFile(devmodes[0]);
    ASSERT_GE(saved.size(), sizeof(DriverDevMode));
    const OEMDEV& o = SavedSettings(saved);
    EXPECT_EQ(o.nColorMode, 1);
    // The page offers a single resolution, 600 dpi, and it must be stored for both directions.
    EXPECT_EQ(o.nResoH, 600);
    EXPECT_EQ(o.nResoV, 600);
    EXPECT_EQ(o.bPrintBlack, 1);
    EXPECT_EQ(o.nPrintBlack, 2);
    EXPECT_EQ(o.bWmk, 1);
    // The title is the name chosen in the list, while the text to be printed is a member of its
    // own, here in capitals. Both must have been filled from the chosen entry.
    EXPECT_EQ(std::u16string(o.WmkInfo.szWmkTitle), u"Draft");
    EXPECT_EQ(std::u16string(o.WmkInfo.szWmkStr), u"DRAFT");

    // The job says what the page chose; the watermark is drawn where its position puts it: at the
    // middle of the page (offsets 0), and nothing else of the page changes.
    std::string pages[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path job = scratch_ / (i ? "plain.prn" : "marked.prn");
        const auto run = Tool("zprint", {"--devmode", devmodes[i].string(), "--output", job.string()});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const zt::PjlJob pjl = zt::SplitPjl(zt::ReadWholeFile(job));
        for (const char* line : {"@PJL SET QZSELECTCOLOR=GRAYSCALE", "@PJL SET QZRESOLUTION=RESO600"})
            EXPECT_TRUE(Has(pjl.lines, line)) << line;
        // Without an interpreter the pages cannot be drawn. By this point the saved settings and
        // the PJL lines of the marked job have been checked, so a skip gives up the rest, the
        // position of the watermark included.
        if (zt::InterpreterPath().empty() && zt::ToolAbsent("the PCL XL interpreter")) GTEST_SKIP();
        const zt::Rendered r = zt::RenderSpoolFile(job.string(), (scratch_ / (i ? "plain" : "marked")).string(), 30);
        ASSERT_TRUE(r.ok) << r.output;
        ASSERT_FALSE(r.pages.empty());
        pages[i] = r.pages[0];
    }
    plat::raster::Surface withMark, without;
    ASSERT_TRUE(plat::raster::ReadPng(pages[0], withMark));
    ASSERT_TRUE(plat::raster::ReadPng(pages[1], without));
    const Box box = Difference(withMark, without);
    // A right side still at -1 means that the two pages look the same, and the box must not be
    // used for the sums below.
    ASSERT_GE(box.right, 0) << "the watermark is not on the page";
    const int w = withMark.width(), h = withMark.height();
    // The middle of the box may be off by a tenth of the page. On a page 240 pixels wide, a box
    // from 40 to 200 has its middle at 120, within 24 of the page's 120, and its span of 160 is
    // more than the required 80.
    EXPECT_NEAR((box.left + box.right) / 2, w / 2, w / 10);
    EXPECT_NEAR((box.top + box.bottom) / 2, h / 2, h / 10);
    EXPECT_GT(box.right - box.left, w / 3);
    EXPECT_LT(box.right - box.left, w);
}

// Compares two saved files: one from a sheet whose pages were only shown, and one where the same
// pages were changed and then restored. The expected defaults therefore come from the driver
// itself and are not written down here.
TEST_F(DocumentPages, RestoreDefaultsOnQualityAndStampPutsTheirSettingsBack) {
    const fs::path untouched = scratch_ / "untouched.dm", restored = scratch_ / "restored.dm";
    // Showing the pages reconciles the watermark with the list: the untouched sheet shows them too.
    ASSERT_EQ(
        Sheet({"--tab", "Watermarks and Forms", "--tab", "Quality", "--press", "ok", "--save", untouched.string()})
            .exitCode,
        0);
    // Both pages have their Default button under the id 1032, and a click goes to the page that is
    // shown. That is why the steps return to Quality for a second click: the first one, on
    // Watermarks and Forms, is for that page's settings.
    const auto run =
        Sheet({"--tab",   "Quality",        "--choose", "1013=600 dpi",   "--choose", "1833=Black and White",
               "--check", "2355=1",         "--choose", "2356=Text Only", "--tab",    "Watermarks and Forms",
               "--check", "1208=1",         "--choose", "1280=Draft",     "--click",  "1032",
               "--tab",   "Quality",        "--click",  "1032",           "--press",  "ok",
               "--save",  restored.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(Control(1833, "ComboBox", "Auto (Color or Mono)")), std::string::npos) << run.output;
    const std::string before = zt::ReadWholeFile(untouched), after = zt::ReadWholeFile(restored);
    ASSERT_GE(before.size(), sizeof(DriverDevMode));
    ASSERT_GE(after.size(), sizeof(DriverDevMode));
    const OEMDEV &d = SavedSettings(before), &o = SavedSettings(after);
    EXPECT_EQ(o.nColorMode, d.nColorMode);
    EXPECT_EQ(LONG{o.nResoH}, LONG{d.nResoH});
    EXPECT_EQ(LONG{o.nResoV}, LONG{d.nResoV});
    EXPECT_EQ(o.bPrintBlack, d.bPrintBlack);
    EXPECT_EQ(o.nPrintBlack, d.nPrintBlack);
    EXPECT_EQ(o.bWmk, d.bWmk);
    // The whole watermark record is compared byte by byte, so it also counts what lies behind the
    // end of a text. Characters of a longer title left over after a restore would fail here
    // although the title reads the same.
    EXPECT_EQ(std::memcmp(&o.WmkInfo, &d.WmkInfo, sizeof o.WmkInfo), 0);
}

// The user's overlay forms: registered under the user's key of the printer, each a file with a form
// header.
class StampPageForms : public DocumentPages {
protected:
    // The forms are registered under the same user key in which StoreUserLayout puts the My Tab
    // arrangement. If the driver's key changes, the paths in the My Tab tests must change with it.
    static constexpr char16_t kKey[] = u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810 PCL XL\\ZELTOR TL8810";
    // A version 2 form file named `name` (an empty name: the file name is shown alone).
    fs::path Form(const std::string& file, const std::string& name) {
        // The header is filled with zeros first, so whatever is not set below stays 0 and the name
        // is followed by a 0.
        std::string header(224, '\0');
        header.replace(0, 4, "ZFO1");
        // Byte 4 carries the version and byte 6 the header's own length of 224. The cast is there
        // because 224 does not fit a signed char.
        header[4] = 2, header[6] = static_cast<char>(224);
        // Replacing as many characters as the name has keeps the header at 224 bytes. The name has
        // to be shorter than the 208 bytes left after offset 16; an empty one changes nothing.
        header.replace(16, name.size(), name);
        const fs::path path = scratch_ / file;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when its path is returned.
        std::ofstream(path, std::ios::binary) << header << "page";
        return path;
    }
    // Writes the number of forms and then one path value for each, Form1 onwards. A failed ASSERT
    // leaves just this helper, not the test that called it.
    void Register(const std::vector<std::u16string>& paths) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const DWORD count = static_cast<DWORD>(paths.size());
        RegSetValueExW(key, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4);
        for (size_t i = 0; i < paths.size(); ++i) {
            // The number is made from a single character: index 0 gives Form1 and index 4 gives
            // Form5. This works for up to nine paths.
            const std::u16string name = u"Form" + std::u16string(1, static_cast<char16_t>(u'1' + i));
            // The size of a registry text is given in bytes and includes the closing 0: a path of
            // 10 characters is stored as (10 + 1) * 2 = 22 bytes.
            RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(paths[i].c_str()),
                           static_cast<DWORD>((paths[i].size() + 1) * sizeof(char16_t)));
        }
        RegCloseKey(key);
    }
    // Each byte becomes one UTF-16 unit, which is right for ASCII paths only.
    static std::u16string Wide(const fs::path& p) {
        const std::string s = p.string();
        return std::u16string(s.begin(), s.end());
    }
};

TEST_F(StampPageForms, TheOverlayListShowsTheRegisteredFormsThatCanBeRead) {
    const fs::path letterhead = Form("letterhead.zfo", "Letterhead"), plain = Form("plain.zfo", "");
    const fs::path broken = scratch_ / "broken.zfo";
    std::ofstream(broken, std::ios::binary) << "not a form";
    // Of the five paths, the first and the last are readable forms. Between them stand a file that
    // does not exist, one without a form header, and one on a server, and none of these three may
    // be listed.
    Register({Wide(letterhead), Wide(scratch_ / "gone.zfo"), Wide(broken), u"\\\\server\\forms\\far.zfo", Wide(plain)});
    const fs::path devmode = scratch_ / "overlay.dm";
    const auto run = Sheet({"--tab", "Watermarks and Forms", "--choose", "3104=Print with a Form", "--items", "1326",
                            "--press", "ok", "--save", devmode.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // A form with a name is listed as its file name followed by the name in brackets; one without
    // shows the file name alone.
    EXPECT_NE(run.output.find("\"letterhead.zfo (Letterhead)\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\"plain.zfo\""), std::string::npos) << run.output;
    for (const char* absent : {"gone.zfo", "broken.zfo", "far.zfo"})
        EXPECT_EQ(run.output.find(absent), std::string::npos) << absent << "\n" << run.output;
    // The form shown chosen is the one the job prints with, also when nobody clicked it.
    const std::string saved = zt::ReadWholeFile(devmode);
    ASSERT_GE(saved.size(), sizeof(DriverDevMode));
    EXPECT_EQ(SavedSettings(saved).nOverlay_Switch_op, 2);
    // Nothing was chosen in the list 1326, yet the first entry is stored as position 0.
    EXPECT_EQ(SavedSettings(saved).nFormListPos, 0);

    const auto chosen = Sheet({"--tab", "Watermarks and Forms", "--choose", "3104=Print with a Form", "--choose",
                               "1326=plain", "--press", "ok", "--save", devmode.string()});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.output;
    const std::string second = zt::ReadWholeFile(devmode);
    ASSERT_GE(second.size(), sizeof(DriverDevMode));
    // The position counts the entries of the list, not the registered paths: plain.zfo is
    // registered fifth, as Form5, but is the second one shown and so is stored as 1.
    EXPECT_EQ(SavedSettings(second).nFormListPos, 1);
}

TEST_F(StampPageForms, PrintingWithAFormNeedsAFormBeforeThePageIsLeft) {
    // No form is registered yet, so the page has nothing to print with: it must show its warning
    // and stay. The second half repeats exactly these steps with one form registered, which makes
    // the form the only difference.
    const auto refused =
        Sheet({"--tab", "Watermarks and Forms", "--choose", "3104=Print with a Form", "--tab", "Quality"});
    EXPECT_NE(refused.output.find("no tab Quality to move to"), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("message \"Warning\" \"Printing with a form"), std::string::npos) << refused.output;

    Register({Wide(Form("letterhead.zfo", "Letterhead"))});
    const auto allowed =
        Sheet({"--tab", "Watermarks and Forms", "--choose", "3104=Print with a Form", "--tab", "Quality"});
    EXPECT_EQ(allowed.exitCode, 0) << allowed.output;
    EXPECT_NE(TabLine(allowed.output, "Quality", true), std::string::npos) << allowed.output;
}

// ---- My Tab ------------------------------------------------------------------------------------

// A control of the My Tab child as the dump lists it.
std::string Cloned(int id, const char* cls, const char* text, const char* state) {
    // Controls of the child are indented by four spaces, those of the page around it by two, so a
    // search with this indent does not take one for the other. The state may be the beginning of
    // the full state: "enabled visible" also matches a line that goes on with "checked".
    return "    " + std::to_string(id) + " " + cls + " \"" + text + "\" " + state;
}

// The user's stored arrangement of the printer, written as the driver keeps it.
void StoreUserLayout(const std::vector<LONG>& words) {
    // The words are control ids that stand for the groups to show, for example 1178, -1, 1008, 0
    // for Zoom and Paper Source, with the 0 closing the arrangement. They are stored exactly as
    // given, without a check, so that tests can also store damaged ones.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810 PCL XL\\ZELTOR TL8810", 0,
                              nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes, four for each LONG, so four words are stored as 16 bytes.
    EXPECT_EQ(RegSetValueExW(key, u"MyTabData", 0, REG_BINARY, reinterpret_cast<const BYTE*>(words.data()),
                             static_cast<DWORD>(words.size() * 4)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(DocumentPages, MyTabIsTheFirstPageWithTheDefaultArrangement) {
    const auto run = Sheet({"--tab", "0", "--dump"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("* tab 0 \"My Tab\""), std::string::npos) << run.output;
    // Most of these lines belong to the child and come from Cloned. The scroll bar is part of the
    // page itself, hence its smaller indent, and it must be hidden because the default arrangement
    // needs no scrolling.
    for (const std::string& line :
         {Cloned(1001, "Static", "Paper Size:", "enabled visible"),
          Cloned(1000, "ComboBox", "Letter", "enabled visible"),
          Cloned(1020, "Button", "Portrait", "enabled visible checked"), Cloned(1011, "Edit", "1", "enabled visible"),
          Cloned(1006, "ComboBox", "Auto Select", "enabled visible"),
          Cloned(1138, "ComboBox", "Print", "enabled visible"),
          Cloned(813, "Button", "More Information", "enabled visible"),
          std::string("  836 ScrollBar \"\" enabled hidden")})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    // Controls of groups that are not arranged are not made.
    EXPECT_EQ(run.output.find("    1178 Static"), std::string::npos) << run.output;
}

// Changes settings on My Tab, then moves to Basics in the same sheet before dumping it. This shows
// that the two pages work on the same settings, and the printed job shows that OK keeps them.
TEST_F(DocumentPages, ChangesOnMyTabReachTheJobAndTheirOwnPage) {
    const fs::path devmode = scratch_ / "mytab.dm";
    const auto run = Sheet({"--tab", "0", "--choose", "1000=A4", "--click", "1023", "--type", "1011=3", "--tab",
                            "Basics", "--dump", "--press", "ok", "--save", devmode.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The searches below start at the dump of Basics, so that text printed before it cannot
    // satisfy them.
    const size_t basics = run.output.find("dump page 200");
    ASSERT_NE(basics, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("  1023 Button \"Landscape\" enabled visible checked", basics), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("  1000 ComboBox \"A4\"", basics), std::string::npos) << run.output;
    const zt::PjlJob job = PrintWith(devmode);
    // The three copies appear as QTY here, whereas the Basics test, which also unchecks Collate
    // and chooses Sample Set, expects them as COPIES.
    for (const char* line : {"@PJL SET PAPER=A4", "@PJL SET ORIENTATION=LANDSCAPE", "@PJL SET QTY=3"})
        EXPECT_TRUE(Has(job.lines, line)) << line;
}

TEST_F(DocumentPages, TheMyTabEditorArrangesTheColumnsAndTheArrangementIsKept) {
    // Add Zoom to the left column, remove Output Method from the right one.
    const auto edit = Sheet({"--tab", "0", "--click", "811", "--choose", "822=Zoom", "--click", "827", "--choose",
                             "826=Output", "--click", "829", "--press", "ok", "--dump", "--press", "ok"});
    ASSERT_EQ(edit.exitCode, 0) << edit.output;
    EXPECT_NE(edit.output.find(Cloned(1178, "Static", "Zoom:", "enabled visible")), std::string::npos) << edit.output;
    EXPECT_EQ(edit.output.find("    1136 Static"), std::string::npos) << edit.output;
    // Reopened, the editor shows the same columns; its Default shows the data file's but Cancel keeps them.
    const auto again =
        Sheet({"--tab",   "0",   "--click", "811",    "--items", "824", "--items", "826", "--click", "1032",
               "--items", "826", "--press", "cancel", "--click", "811", "--items", "826", "--press", "cancel"});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    // The number after the list's id is its count of entries. It keeps the two texts apart: with
    // Output Method removed the right column has 2 entries, by default it has 3.
    const std::string kept = "items 826 2\n  0 \"Paper Source:\"\n  1 \"Spreadsheet Job Control\"\n";
    const std::string defaults = "items 826 3\n  0 \"Paper Source:\"\n  1 \"Output Method:\"\n";
    EXPECT_NE(again.output.find("items 824 5\n"), std::string::npos) << again.output;
    // Entries are counted from 0, so the added Zoom is the fifth and last of the left column.
    EXPECT_NE(again.output.find("  4 \"Zoom:\"\n"), std::string::npos) << again.output;
    // The right column is listed three times: as kept, after Default, and after Cancel and
    // reopening. The last search starts at the default listing, so the first listing cannot stand
    // in for the third.
    const size_t first = again.output.find(kept), restored = again.output.find(defaults);
    ASSERT_NE(first, std::string::npos) << again.output;
    ASSERT_NE(restored, std::string::npos) << again.output;
    EXPECT_LT(first, restored);
    EXPECT_NE(again.output.find(kept, restored), std::string::npos) << again.output;
}

TEST_F(DocumentPages, ATallMyTabScrolls) {
    std::vector<std::string> steps = {"--tab", "0", "--click", "811", "--choose", "822=Output Paper"};
    // The button is pressed often enough to make the column taller than the room on the page. The
    // default arrangement leaves the scroll bar hidden, so its being visible is due to these
    // additions.
    for (int i = 0; i < 8; ++i) steps.insert(steps.end(), {"--click", "827"});
    steps.insert(steps.end(), {"--press", "ok", "--dump"});
    const auto run = Sheet(steps);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("  836 ScrollBar \"\" enabled visible"), std::string::npos) << run.output;
}

TEST_F(DocumentPages, StoredMyTabArrangementsAreTakenOnlyWhole) {
    // Without its closing 0 the value was cut: the data file's arrangement shows instead.
    StoreUserLayout({1178, -1, 1008});
    const auto cut = Sheet({"--tab", "0", "--dump"});
    ASSERT_EQ(cut.exitCode, 0) << cut.output;
    EXPECT_EQ(cut.output.find("    1178 Static"), std::string::npos) << cut.output;
    EXPECT_NE(cut.output.find(Cloned(1001, "Static", "Paper Size:", "enabled visible")), std::string::npos)
        << cut.output;
    // A value longer than the layout holds is cut to it; one far beyond any layout is not read.
    std::vector<LONG> longer(600, 1178);
    longer[1] = -1;
    longer[2] = 1008;
    longer.push_back(0);
    StoreUserLayout(longer);
    const auto big = Sheet({"--tab", "0", "--dump"});
    ASSERT_EQ(big.exitCode, 0) << big.output;
    EXPECT_NE(big.output.find(Cloned(1178, "Static", "Zoom:", "enabled visible")), std::string::npos) << big.output;
    EXPECT_NE(big.output.find(Cloned(1008, "Static", "Paper Source:", "enabled visible")), std::string::npos)
        << big.output;
    // With 20001 words, or 80004 bytes, the value does have its closing 0, so it is its size alone
    // that must keep it from being used. Zoom would appear if any of it were taken.
    std::vector<LONG> huge(20000, 1178);
    huge.push_back(0);
    StoreUserLayout(huge);
    const auto refused = Sheet({"--tab", "0", "--dump"});
    ASSERT_EQ(refused.exitCode, 0) << refused.output;
    EXPECT_EQ(refused.output.find("    1178 Static"), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find(Cloned(1001, "Static", "Paper Size:", "enabled visible")), std::string::npos)
        << refused.output;
}

TEST_F(DocumentPages, ThePrintersMyTabSettingHidesMyTabOrItsGuideOrLocksTheArrangement) {
    // Each row gives the printer's setting, the lines the dump must contain and the texts it must
    // not. When My Tab is hidden, Basics moves up to number 0. Locking the arrangement leaves the
    // page in place but hides the edit button 811, and without the guide the box 816 is empty and
    // hidden.
    const struct {
        bool show, forbid, guide;
        std::vector<std::string> shown, absent;
    } cases[] = {
        {false, false, true, {"* tab 0 \"Basics\""}, {"\"My Tab\""}},
        {true, true, true, {"* tab 0 \"My Tab\"", "  811 Button \"Edit My Tab...\" disabled hidden"}, {}},
        {true,
         false,
         false,
         {"  811 Button \"Edit My Tab...\" enabled visible", "    816 Edit \"\" disabled hidden"},
         {}},
        {true, false, true, {"  811 Button \"Edit My Tab...\" enabled visible", "    816 Edit \"My Tab gathers"}, {}},
    };
    for (const auto& c : cases) {
        const std::string name = "show " + std::to_string(c.show) + " forbid " + std::to_string(c.forbid) + " guide " +
                                 std::to_string(c.guide);
        // The second argument, sharing, stays off in these cases. Every call passes the full
        // setting, so no row depends on what the row before it left behind.
        const auto set = ManageMyTab(c.show, false, c.forbid, c.guide);
        ASSERT_EQ(set.exitCode, 0) << name << "\n" << set.output;
        // No tab is named, so the sheet opens on its first one, which is My Tab or, where that is
        // hidden, Basics.
        const auto run = Sheet({"--dump"});
        ASSERT_EQ(run.exitCode, 0) << name << "\n" << run.output;
        for (const std::string& line : c.shown)
            EXPECT_NE(run.output.find(line), std::string::npos) << name << "\n" << run.output;
        for (const std::string& text : c.absent)
            EXPECT_EQ(run.output.find(text), std::string::npos) << name << "\n" << run.output;
    }
}

TEST_F(DocumentPages, ASharedArrangementIsThePrintersAndTheUsersOwnReturnsWhenSharingEnds) {
    // Sharing starts with the arrangement of the one who switches it on: the data file's here.
    const auto share = ManageMyTab(true, true, false, true);
    ASSERT_EQ(share.exitCode, 0) << share.output;
    // The user's arrangement is stored after sharing was switched on. Stored earlier, it would
    // itself have become the shared one, and the two could not be told apart below.
    StoreUserLayout({1178, -1, 1008, 0});
    const auto shared = Sheet({"--tab", "0", "--dump"});
    ASSERT_EQ(shared.exitCode, 0) << shared.output;
    EXPECT_EQ(shared.output.find("    1178 Static"), std::string::npos) << shared.output;
    EXPECT_NE(shared.output.find(Cloned(1001, "Static", "Paper Size:", "enabled visible")), std::string::npos)
        << shared.output;
    const auto unshare = ManageMyTab(true, false, false, true);
    ASSERT_EQ(unshare.exitCode, 0) << unshare.output;
    const auto own = Sheet({"--tab", "0", "--dump"});
    ASSERT_EQ(own.exitCode, 0) << own.output;
    // The user's value was never written again, so finding Zoom here shows that sharing had only
    // covered it. Paper Size, which the shared arrangement had and the user's has not, must be
    // gone.
    EXPECT_NE(own.output.find(Cloned(1178, "Static", "Zoom:", "enabled visible")), std::string::npos) << own.output;
    EXPECT_EQ(own.output.find("    1001 Static"), std::string::npos) << own.output;
}

// A damaged shared arrangement (printer data) is passed over for the user's own; neither is changed.
TEST_F(DocumentPages, ADamagedSharedArrangementShowsTheUsersOwnAndLosesNothing) {
    const auto share = ManageMyTab(true, true, false, true);
    ASSERT_EQ(share.exitCode, 0) << share.output;
    const std::vector<LONG> own = {1178, -1, 1008, 0};
    StoreUserLayout(own);
    HANDLE printer = nullptr;
    // Writing printer data needs administer access, which a handle opened without these defaults
    // would not ask for.
    PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"ZELTOR TL8810"), &printer, &admin));
    // The cases hold raw bytes instead of words, because one of them, two bytes long, is not even
    // a whole word.
    auto bytes = [](const std::vector<LONG>& words) {
        std::vector<BYTE> out(words.size() * 4);
        std::memcpy(out.data(), words.data(), out.size());
        return out;
    };
    std::vector<LONG> huge(20000, 0x7FFFFFFF);
    huge.push_back(0);
    const struct {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"no closing 0", bytes({1001, -1, 0x7FFFFFFF})},
        {"a short word", {1, 0}},
        {"far beyond any arrangement", bytes(huge)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"MyTabData"), REG_BINARY,
                                  const_cast<BYTE*>(c.bytes.data()), static_cast<DWORD>(c.bytes.size())),
                  ERROR_SUCCESS);
        // The sheet is closed with OK, not Cancel, because OK is the moment at which a wrongly
        // read arrangement could be written over the user's own.
        const auto run = Sheet({"--tab", "0", "--dump", "--press", "ok"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(Cloned(1178, "Static", "Zoom:", "enabled visible")), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(Cloned(1008, "Static", "Paper Source:", "enabled visible")), std::string::npos)
            << run.output;
        // The user's own arrangement is still stored as it was.
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810 PCL XL\\ZELTOR TL8810", 0,
                                KEY_READ, &key),
                  ERROR_SUCCESS);
        // The buffer has room for 8 words, twice what is expected, and is filled with 5 so that
        // words which were not read cannot pass for stored ones. The query sets cb to the bytes it
        // read: 16 leaves 4 words to compare, and a value above 32 bytes makes the query fail.
        std::vector<LONG> stored(8, 5);
        DWORD cb = static_cast<DWORD>(stored.size() * 4);
        EXPECT_EQ(RegQueryValueExW(key, u"MyTabData", nullptr, nullptr, reinterpret_cast<BYTE*>(stored.data()), &cb),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        stored.resize(cb / 4);
        EXPECT_EQ(stored, own);
    }
    ClosePrinter(printer);
}

// A user who never chose has one spreadsheet job control: the settings file, the Other page and the
// value its OK stores all agree.
TEST_F(DocumentPages, TheSpreadsheetJobControlHasOneDefault) {
    const fs::path file = scratch_ / "excel.zsf";
    // Exports the settings and returns the one line asked for, or "none" if it is absent. The
    // leading newline in the search finds the key only at the start of a line, and both \r and \n
    // end it, so "\nExcelJobCtrl=1\r\n" gives "ExcelJobCtrl=1".
    auto excelLine = [&] {
        const auto out = Tool("zsettings", {"export", "ZELTOR TL8810", file.string()});
        EXPECT_EQ(out.exitCode, 0) << out.output;
        const std::string text = zt::ReadWholeFile(file);
        const size_t at = text.find("\nExcelJobCtrl=");
        return at == std::string::npos ? std::string("none")
                                       : text.substr(at + 1, text.find_first_of("\r\n", at + 1) - at - 1);
    };
    // This first export is made before the sheet has stored anything, so it shows the default
    // itself. The same export after OK must not differ.
    EXPECT_EQ(excelLine(), "ExcelJobCtrl=1");
    const auto run = Sheet({"--tab", "Other", "--dump", "--press", "ok"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The box can be changed only in the desktop shell; here it shows the value.
    EXPECT_NE(run.output.find("  2263 Button \"Spreadsheet Job Control\" disabled visible checked"), std::string::npos)
        << run.output;
    EXPECT_EQ(excelLine(), "ExcelJobCtrl=1");
}

TEST_F(DocumentPages, TheSettingsFileCarriesMyTabAndItsArrangement) {
    // The first OK closes the editor and the second the sheet; the export that follows must
    // already contain the added Zoom.
    const auto edit = Sheet(
        {"--tab", "0", "--click", "811", "--choose", "822=Zoom", "--click", "827", "--press", "ok", "--press", "ok"});
    ASSERT_EQ(edit.exitCode, 0) << edit.output;
    const fs::path file = scratch_ / "mytab.zsf";
    const auto out = Tool("zsettings", {"export", "ZELTOR TL8810", file.string()});
    ASSERT_EQ(out.exitCode, 0) << out.output;
    std::string text = zt::ReadWholeFile(file);
    // The default left column has four groups, so the added Zoom, 1178, is exported in fifth
    // place.
    for (const char* line : {"[MyTab_Management]", "MT_MngOpen=1", "MT_MngGuide=1", "[MyTab_Arrangement]",
                             "Is_MyTab_Arrangement=1", "MyTab_Left01=1001", "MyTab_Left05=1178", "MyTab_Right01=1008"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // A 0 ends a column: the imported left column is empty; the guide is switched off.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"MyTab_Left01=1001", "MyTab_Left01=0"},
                                   {"MT_MngGuide=1", "MT_MngGuide=0"}}) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    // The temporary stream is closed here, before the import reads the file. Binary mode keeps the
    // line ends as the export wrote them.
    std::ofstream(file, std::ios::binary) << text;
    const auto in = Tool("zsettings", {"import", "ZELTOR TL8810", file.string()});
    ASSERT_EQ(in.exitCode, 0) << in.output;
    const auto run = Sheet({"--tab", "0", "--dump"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* absent : {"    1001 Static", "    1178 Static"})
        EXPECT_EQ(run.output.find(absent), std::string::npos) << absent << "\n" << run.output;
    // The right column was not touched, so Paper Source must still be there. This tells an emptied
    // left column from an arrangement that was lost as a whole.
    EXPECT_NE(run.output.find(Cloned(1008, "Static", "Paper Source:", "enabled visible")), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("    816 Edit \"\" disabled hidden"), std::string::npos) << run.output;
}

}  // namespace
