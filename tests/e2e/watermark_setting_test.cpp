// The Watermark Setting dialog of the Stamp/Composition page driven through zui as a person would: a
// watermark made there is stored with the printer, chosen on the page and printed where its sample
// showed it; edits and deletions are kept by OK, Cancel keeps the lists and the document as they
// were, and bad values are refused with their messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document_sheet.h"
#include "oemdev.h"
#include "raster.h"
#include "settings_records.h"
#include "spool_render.h"
#include "stored_picture.h"
#include "win/spooler.h"

namespace zt_pages {
namespace {

namespace raster = plat::raster;

std::u16string Wide(const WCHAR* text, size_t n) {
    std::u16string out;
    for (size_t i = 0; i < n && text[i]; ++i) out.push_back(text[i]);
    return out;
}
std::u16string Title(const WatermarkRecord& r) {
    WCHAR t[32];
    std::memcpy(t, reinterpret_cast<const BYTE*>(&r) + offsetof(WatermarkRecord, szWmkTitle), sizeof t);
    return Wide(t, 32);
}
std::u16string Text(const WatermarkRecord& r) {
    WCHAR t[129];
    std::memcpy(t, reinterpret_cast<const BYTE*>(&r) + offsetof(WatermarkRecord, szWmkStr), sizeof t);
    return Wide(t, 129);
}

OEMDEV SavedOemDev(const fs::path& devmode) {
    const std::string saved = zt::ReadWholeFile(devmode);
    OEMDEV o{};
    if (saved.size() >= sizeof(DriverDevMode))
        std::memcpy(&o, saved.data() + offsetof(DriverDevMode, OEMDev), sizeof o);
    return o;
}

// The printer's shared watermarks as stored in its printer data.
std::vector<WatermarkRecord> SharedWatermarks() {
    std::vector<WatermarkRecord> out;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(u"ZELTOR TL8810"), &printer, nullptr)) return out;
    DWORD type = 0, count = 0, got = 0;
    GetPrinterDataW(printer, const_cast<LPWSTR>(u"WMInfoCnt"), &type, reinterpret_cast<BYTE*>(&count), 4, &got);
    for (DWORD i = 1; i <= count && i < 64; ++i) {
        WatermarkRecord r{};
        std::u16string name = u"WaterMark";
        for (char digit : std::to_string(i)) name.push_back(static_cast<char16_t>(digit));
        if (GetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), &type, reinterpret_cast<BYTE*>(&r), sizeof r,
                            &got) == ERROR_SUCCESS &&
            got == sizeof r)
            out.push_back(r);
    }
    ClosePrinter(printer);
    return out;
}

bool Named(const std::vector<WatermarkRecord>& list, const std::u16string& title, WatermarkRecord* found = nullptr) {
    for (const WatermarkRecord& r : list)
        if (Title(r) == title) {
            if (found) *found = r;
            return true;
        }
    return false;
}

// Where the red of a picture lies within a rectangle, as fractions of its width and height.
struct Spot {
    bool found = false;
    double x = 0, y = 0;
};
// Colours read as red in the low byte, blue in the third.
bool Red(raster::Rgb c) {
    const unsigned r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return r > 150 && g < 110 && b < 110;
}
Spot RedSpot(const raster::Surface& s, int left, int top, int right, int bottom) {
    double sx = 0, sy = 0;
    long n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (Red(s.ToRgb(s.Get(x, y)))) sx += x, sy += y, ++n;
    Spot spot;
    if (n < 20) return spot;
    spot.found = true;
    spot.x = (sx / n - left) / (right - left);
    spot.y = (sy / n - top) / (bottom - top);
    return spot;
}

// The steps that open the editor from the Stamp/Composition page with the watermark switched on.
std::vector<std::string> OpenEditor(std::vector<std::string> steps) {
    steps.insert(steps.begin(), {"--tab", "Watermarks and Forms", "--check", "1208=1", "--click", "1255"});
    return steps;
}

// A new watermark: Add, then its name and text.
std::vector<std::string> AddWatermark(const std::string& name, const std::string& text) {
    return {"--click", "1602", "--type", "1677=" + name, "--type", "1678=" + text};
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using WatermarkSetting = DocumentPages;

TEST_F(WatermarkSetting, AWatermarkMadeInTheEditorPrintsWhereItsSampleShowedIt) {
    const fs::path devmode = scratch_ / "mine.dm", sample = scratch_ / "sample.png";
    auto steps = OpenEditor(
        Joined(AddWatermark("Mine", "SECRET"),
               {"--type",   "1689=60",   "--type",  "1344=30",  "--choose", "1351=Red",      "--check", "1056=0",
                "--type",   "1443=50",   "--type",  "1447=-40", "--png",    sample.string(), "--press", "ok",
                "--choose", "1280=Mine", "--press", "ok",       "--save",   devmode.string()}));
    auto run = Sheet(steps);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;

    // The document carries the watermark, and the printer keeps it (the user administers it: shared).
    const OEMDEV o = SavedOemDev(devmode);
    const WatermarkRecord w = o.WmkInfo;
    EXPECT_EQ(o.bWmk, 1);
    EXPECT_EQ(Title(w), u"Mine");
    EXPECT_EQ(Text(w), u"SECRET");
    EXPECT_EQ(w.wSize, 60);
    EXPECT_EQ(w.nAngle, 30);
    EXPECT_EQ(w.crColor & 0xFFFFFF, 0x0000FF) << "red";
    EXPECT_EQ(w.ptWmkPos.x, 50);
    EXPECT_EQ(w.ptWmkPos.y, -40);
    EXPECT_EQ(w.bBkGrnd, 0);
    EXPECT_EQ(w.wFrame, 1);
    WatermarkRecord stored{};
    ASSERT_TRUE(Named(SharedWatermarks(), u"Mine", &stored));
    EXPECT_EQ(Text(stored), u"SECRET");
    EXPECT_EQ(stored.nAngle, 30);

    // The dialog as a person saw it, and in its sample the red text right of and below the page's
    // centre, inside its page outline.
    raster::Surface shown;
    ASSERT_TRUE(raster::ReadPng(sample.string(), shown));
    const std::string picture = std::string(WATERMARK_PICTURES_DIR) + "/Watermark_Setting.png";
    if (zt::UpdatingPictures())
        fs::copy_file(sample, picture, fs::copy_options::overwrite_existing);
    else
        EXPECT_TRUE(zt::LooksAsStored(shown, picture));
    const auto layout = Tool("zui", {"show", "--module", "ZELTOR_S.DLL", "--dialog", "111"});
    int cw = 0, ch = 0, l = 0, t = 0, r = 0, b = 0;
    {
        std::istringstream in(layout.output);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("dialog 111", 0) == 0) std::sscanf(line.c_str() + line.rfind(' ') + 1, "%dx%d", &cw, &ch);
            if (line.rfind("1693 ", 0) == 0)
                std::sscanf(line.c_str() + line.rfind(' ') + 1, "%d,%d,%d,%d", &l, &t, &r, &b);
        }
    }
    ASSERT_GT(cw, 0) << layout.output;
    ASSERT_GT(r, l) << layout.output;
    // The picture holds the window's frame and caption around the client area.
    const int border = (shown.width() - cw) / 2, caption = shown.height() - ch - border;
    l += border, r += border, t += caption, b += caption;
    // The page is the black outline around the control's centre.
    const int cx = (l + r) / 2, cy = (t + b) / 2;
    auto black = [&](int x, int y) { return (shown.ToRgb(shown.Get(x, y)) & 0xFFFFFF) == 0; };
    int pl = cx, pr = cx, pt = cy, pb = cy;
    while (pl > l && !black(pl, cy)) --pl;
    while (pr < r && !black(pr, cy)) ++pr;
    while (pt > t && !black(cx, pt)) --pt;
    while (pb < b && !black(cx, pb)) ++pb;
    ASSERT_TRUE(pl > l && pr < r && pt > t && pb < b) << "no page outline in the sample";
    const Spot inSample = RedSpot(shown, pl + 1, pt + 1, pr, pb);
    ASSERT_TRUE(inSample.found) << "no red text in the sample";
    // Half of the right half across, 40 percent of the lower half down.
    EXPECT_NEAR(inSample.x, 0.75, 0.06);
    EXPECT_NEAR(inSample.y, 0.70, 0.06);

    // A blank page printed with the document's settings shows the text at the same place, in red.
    const fs::path script = scratch_ / "blank.txt", job = scratch_ / "mine.prn";
    std::ofstream(script) << "name Blank\npage\n";
    run = Tool("zprint", {"--script", script.string(), "--devmode", devmode.string(), "--output", job.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    if (zt::InterpreterPath().empty() && zt::ToolAbsent("the PCL XL interpreter")) GTEST_SKIP();
    const zt::Rendered rendered = zt::RenderSpoolFile(job.string(), (scratch_ / "render").string(), 50, "png16m");
    ASSERT_TRUE(rendered.ok) << rendered.output;
    ASSERT_FALSE(rendered.pages.empty());
    raster::Surface page;
    ASSERT_TRUE(raster::ReadPng(rendered.pages[0], page));
    const Spot printed = RedSpot(page, 0, 0, page.width(), page.height());
    ASSERT_TRUE(printed.found) << "no red watermark on the page";
    EXPECT_NEAR(printed.x, inSample.x, 0.06);
    EXPECT_NEAR(printed.y, inSample.y, 0.06);
}

TEST_F(WatermarkSetting, EditsAndDeletionsAreKeptAndCancelKeepsWhatWasThere) {
    // Two watermarks made and kept.
    auto run = Sheet(OpenEditor(Joined(Joined(AddWatermark("Mine", "FIRST"), AddWatermark("Other", "SECOND")),
                                       {"--press", "ok", "--press", "ok"})));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto shared = SharedWatermarks();
    ASSERT_TRUE(Named(shared, u"Mine"));
    ASSERT_TRUE(Named(shared, u"Other"));
    const size_t before = shared.size();

    // Mine's text changed and Mine moved up above Sample, then Other deleted (answered yes): all kept by OK.
    run = Sheet(
        OpenEditor({"--choose", "1681=Mine", "--type", "1678=CHANGED", "--type", "1689=90", "--click", "1679",
                    "--choose", "1681=Other", "--answer", "yes", "--click", "1684", "--press", "ok", "--press", "ok"}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Do you want to delete the watermark Other?"), std::string::npos) << run.output;
    shared = SharedWatermarks();
    WatermarkRecord mine{};
    ASSERT_TRUE(Named(shared, u"Mine", &mine));
    EXPECT_EQ(Text(mine), u"CHANGED");
    EXPECT_EQ(mine.wSize, 90);
    EXPECT_FALSE(Named(shared, u"Other"));
    EXPECT_EQ(shared.size(), before - 1);
    run = Sheet({"--tab", "Watermarks and Forms", "--items", "1280", "--press", "cancel"});
    const size_t mineAt = run.output.find("\"Mine\""), sampleAt = run.output.find("\"Sample\"");
    ASSERT_NE(mineAt, std::string::npos) << run.output;
    EXPECT_LT(mineAt, sampleAt) << "the user's order keeps Mine above Sample\n" << run.output;

    // Added, edited, reordered and deleted, then cancelled: neither the lists nor the document change.
    const fs::path devmode = scratch_ / "cancel.dm";
    run = Sheet(OpenEditor(
        Joined(AddWatermark("Gone", "NEVER"),
               {"--choose", "1681=Mine", "--type",  "1678=LOST", "--click", "1679", "--answer", "yes",
                "--click",  "1684",      "--press", "cancel",    "--items", "1280", "--click",  "1255",
                "--items",  "1681",      "--press", "cancel",    "--press", "ok",   "--save",   devmode.string()})));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("\"Gone\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\"Mine\""), std::string::npos) << run.output;
    shared = SharedWatermarks();
    ASSERT_TRUE(Named(shared, u"Mine", &mine));
    EXPECT_EQ(Text(mine), u"CHANGED");
    EXPECT_FALSE(Named(shared, u"Gone"));
    EXPECT_NE(Text(SavedOemDev(devmode).WmkInfo), u"LOST");
}

// Default gives a built-in watermark its own definition back, name and text included; a watermark of
// the user's keeps its name and text and takes the new watermark's values.
TEST_F(WatermarkSetting, DefaultRestoresTheBuiltInDefinition) {
    const auto run = Sheet(OpenEditor(
        {"--choose", "1681=Draft", "--type", "1678=CHANGED", "--type",  "1689=33",   "--click", "1032",    "--dump",
         "--click",  "1602",       "--type", "1677=Mine",    "--type",  "1678=MINE", "--type",  "1689=33", "--type",
         "1344=12",  "--click",    "1032",   "--dump",       "--press", "cancel",    "--press", "cancel"}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const size_t second = run.output.find("dump dialog", run.output.find("dump dialog") + 1);
    ASSERT_NE(second, std::string::npos) << run.output;
    const std::string builtIn = run.output.substr(0, second), own = run.output.substr(second);
    EXPECT_NE(builtIn.find("1678 Edit \"DRAFT\""), std::string::npos) << builtIn;
    EXPECT_EQ(builtIn.find("1689 Edit \"33\""), std::string::npos) << builtIn;
    EXPECT_NE(own.find("1677 Edit \"Mine\""), std::string::npos) << own;
    EXPECT_NE(own.find("1678 Edit \"MINE\""), std::string::npos) << own;
    EXPECT_NE(own.find("1689 Edit \"72\""), std::string::npos) << own;
    EXPECT_NE(own.find("1344 Edit \"0\""), std::string::npos) << own;
}

// The question before a deletion names the watermark as the list shows it, also while its new name
// is not yet kept by a change of watermark or OK; answered no, the watermark stays.
TEST_F(WatermarkSetting, TheDeleteQuestionNamesTheWatermarkAsListed) {
    struct Case {
        std::vector<std::string> steps;
        std::string name;
    };
    const Case cases[] = {
        {AddWatermark("Fresh", "X"), "Fresh"},
        {Joined(AddWatermark("Fresh", "X"),
                {"--choose", "1681=Copy", "--choose", "1681=Fresh", "--type", "1677=Renamed"}),
         "Renamed"},
    };
    for (const Case& c : cases) {
        const auto run = Sheet(OpenEditor(Joined(c.steps, {"--answer", "no", "--click", "1684", "--items", "1681",
                                                           "--press", "cancel", "--press", "cancel"})));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("Do you want to delete the watermark " + c.name + "?"), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("\"" + c.name + "\""), std::string::npos) << run.output;
    }
}

TEST_F(WatermarkSetting, BadValuesAreRefusedWithTheirMessages) {
    struct Case {
        std::vector<std::string> steps;
        const char* message;
    };
    const Case cases[] = {
        {{"--click", "1602"}, "Enter a name for the watermark."},
        {AddWatermark("Draft", "X"), "Another watermark is already named Draft."},
        {{"--click", "1602", "--type", "1677=Mine"}, "Enter the text that the watermark prints."},
        {Joined(AddWatermark("Mine", "X"), {"--type", "1689=601"}), "Enter a watermark size from 7 to 600 points."},
        {Joined(AddWatermark("Mine", "X"), {"--type", "1689=6"}), "Enter a watermark size from 7 to 600 points."},
        {Joined(AddWatermark("Mine", "X"), {"--type", "1344=-181"}),
         "Enter a watermark angle from -180 to 180 degrees."},
        {Joined(AddWatermark("Mine", "X"), {"--type", "1443=101"}),
         "Enter a watermark position from -100 to 100 percent."},
        {Joined(AddWatermark("Mine", "X"), {"--type", "1447=-101"}),
         "Enter a watermark position from -100 to 100 percent."},
    };
    for (const Case& c : cases) {
        // OK refuses and the dialog stays; choosing another watermark refuses too and keeps this one.
        const auto run = Sheet(OpenEditor(Joined(c.steps, {"--press", "ok", "--choose", "1681=Copy", "--items", "1681",
                                                           "--press", "cancel", "--press", "cancel"})));
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.steps[c.steps.size() - 1] << "\n" << run.output;
        EXPECT_NE(run.output.find("stayed open"), std::string::npos) << run.output;
        size_t messages = 0;
        for (size_t at = run.output.find(c.message); at != std::string::npos; at = run.output.find(c.message, at + 1))
            ++messages;
        EXPECT_EQ(messages, 2u) << "OK and the change of watermark each refuse\n" << run.output;
        EXPECT_EQ(run.output.find("* 2 \"Copy\""), std::string::npos) << "the selection went back\n" << run.output;
    }
    // Names differing only in case are different names.
    const auto run = Sheet(OpenEditor(Joined(AddWatermark("draft", "X"), {"--press", "ok", "--press", "ok"})));
    EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
    EXPECT_TRUE(Named(SharedWatermarks(), u"draft"));
}

}  // namespace
}  // namespace zt_pages
