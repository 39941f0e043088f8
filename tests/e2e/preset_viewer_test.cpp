// The settings viewer of the Edit Easy Set popup and the lists a preset carries, as a person uses them
// through zui: the viewer lists a saved preset's settings tab by tab, a preset that recalls the
// per-page and watermark lists brings them back after it went through a file, and settings or
// preset files whose lists are cut or oversized are refused with nothing stored.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "document_sheet.h"

namespace {

using namespace zt_pages;

// The tab names of the viewer in the order the Edit popup shows them.
const char* const kTabs[] = {"Basics", "Layout", "Finishing", "Cover Page", "Watermarks and Forms", "Quality", "Other"};

// The rows that "--items 1916" listed, one block per listing, each row without its index.
std::vector<std::vector<std::string>> ViewerBlocks(const std::string& out) {
    std::vector<std::vector<std::string>> blocks;
    for (size_t at = out.find("items 1916 "); at != std::string::npos; at = out.find("items 1916 ", at + 1)) {
        auto& rows = blocks.emplace_back();
        size_t line = out.find('\n', at) + 1;
        while (line < out.size() && out.compare(line, 2, "  ") == 0 && out[line + 2] >= '0' && out[line + 2] <= '9') {
            const size_t end = out.find('\n', line);
            const std::string l = out.substr(line, end - line);
            rows.push_back(l.substr(l.find('"')));
            line = end + 1;
        }
    }
    return blocks;
}

bool HasRow(const std::vector<std::string>& rows, const std::string& row) {
    for (const auto& r : rows)
        if (r == row) return true;
    return false;
}

std::string Join(const std::vector<std::string>& rows) {
    std::string s;
    for (const auto& r : rows) s += r + "\n";
    return s;
}

// `text` with every `from` replaced by `to` (a missing `from` fails the test).
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class PresetViewer : public DocumentPages {
protected:
    void SavePreset(std::vector<std::string> changes, const std::string& name, std::vector<std::string> groups) {
        std::vector<std::string> steps = {"--tab", "Basics"};
        steps.insert(steps.end(), changes.begin(), changes.end());
        steps.insert(steps.end(), {"--click", "1133", "--type", "1901=" + name, "--check", "1904=0"});
        for (const auto& g : groups) steps.insert(steps.end(), {"--check", g});
        steps.insert(steps.end(), {"--press", "ok", "--press", "ok"});
        const auto run = Sheet(steps);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    // The viewer's rows of every tab for the chosen preset.
    std::vector<std::vector<std::string>> ViewerRows(const std::string& preset) {
        std::vector<std::string> steps = {"--tab",    "Basics",         "--click", "1134",
                                          "--choose", "1907=" + preset, "--click", "1914"};
        for (const char* tab : kTabs)
            steps.insert(steps.end(), {"--choose", std::string("1915=") + tab, "--items", "1916"});
        steps.insert(steps.end(), {"--press", "cancel", "--press", "cancel"});
        const auto run = Sheet(steps);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        auto blocks = ViewerBlocks(run.output);
        EXPECT_EQ(blocks.size(), std::size(kTabs)) << run.output;
        blocks.resize(std::size(kTabs));
        return blocks;
    }
    // The preset written through the Edit popup's Export to C:\presets\<file>.ZSF; the folder.
    fs::path ExportPreset(const std::string& preset, const std::string& file) {
        const fs::path folder = fs::path(root_.path()) / "drive_c" / "presets";
        fs::create_directories(folder);
        const auto run =
            Sheet({"--tab", "Basics", "--click", "1134", "--choose", "1907=" + preset, "--click", "1912", "--type",
                   "1152=C:\\presets\\" + file, "--press", "ok", "--press", "ok", "--press", "cancel"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return folder;
    }
    std::string ExportSettings(const std::string& name) {
        const fs::path file = scratch_ / name;
        const auto run = Tool("zsettings", {"export", "ZELTOR TL8810", file.string()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return zt::ReadWholeFile(file);
    }
    zt::ProgramRun ImportSettings(const std::string& text, const std::string& name) {
        const fs::path file = scratch_ / name;
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << text;
        }
        return Tool("zsettings", {"import", "ZELTOR TL8810", file.string()});
    }
    // The exported settings with a named first per-page list and one watermark of the user's own.
    std::string WithLists(const std::string& exported, const std::string& listName, const std::string& mark) {
        const std::string nl = exported.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        std::string t =
            Replaced(exported, "InterSheetListName=\"Per-Page List 1\"", "InterSheetListName=\"" + listName + "\"");
        t = Replaced(t, "[Watermark_Private]" + nl + "WMInfoCnt=0" + nl,
                     "[Watermark_Private]" + nl + "WMInfoCnt=1" + nl + "WMInfo1.szKey=\"WM_" + mark + "\"" + nl +
                         "WMInfo1.szWmkTitle=\"" + mark + "\"" + nl + "WMInfo1.szWmkStr=\"ON THE ROAD\"" + nl +
                         "WMInfo1.szFontName=\"Arial\"" + nl + "WMInfo1.nStyle=1" + nl + "WMInfo1.wSize=48" + nl);
        t = Replaced(t, "WMOrderCnt=4", "WMOrderCnt=5");
        return Replaced(t, "WMOrder4.szName=\"Sample\"" + nl,
                        "WMOrder4.szName=\"Sample\"" + nl + "WMOrder5.szKey=\"WM_" + mark + "\"" + nl +
                            "WMOrder5.bPublic=0" + nl + "WMOrder5.szName=\"" + mark + "\"" + nl);
    }
};

// A few settings of a saved preset and the rows they give on their tabs; the Default entry's rows
// follow when it is chosen instead.
TEST_F(PresetViewer, TheViewerShowsTheRowsOfASavedPreset) {
    SavePreset({"--choose", "1000=A4", "--type", "1011=3", "--check", "1018=1"}, "Three", {"1920=1", "1921=1"});
    const auto rows = ViewerRows("Three");
    const struct {
        int tab;
        const char* row;
    } cases[] = {
        {0, "\"Orientation\" | \"Portrait\" | \"\" image 0 indent 0"},
        {0, "\"Paper size\" | \"A4\" | \"\" image 0 indent 0"},
        {0, "\"Zoom (25 to 400%)\" | \"Manual\" | \"100%\" image 0 indent 0"},
        {0, "\"Copies\" | \"3\" | \"\" image 0 indent 0"},
        {0, "\"Offset each job\" | \"\" | \"\" image 2 indent 0"},
        {0, "\"Paper profile\" | \"None\" | \"\" image 0 indent 1"},
        {1, "\"Pages per sheet\" | \"2 Pages per Sheet\" | \"\" image 1 indent 0"},
        {2, "\"Staple\" | \"Off\" | \"\" image 1 indent 0"},
        {3, "\"Per-Page List 1\" | \"No settings\" | \"\" image 0 indent 1"},
        // Without a watermark the row names the entry the choice stands on.
        {4, "\"Watermark\" | \"Confidential\" | \"\" image 1 indent 0"},
        {4, "\"Confidential\" | \"CONFIDENTIAL\" | \"Shared\" image 0 indent 1"},
        {5, "\"Arial\" | \"Arial\" | \"\" image 0 indent 2"},
        {6, "\"Blank page detection\" | \"75% Blank\" | \"\" image 1 indent 0"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(HasRow(rows[c.tab], c.row)) << kTabs[c.tab] << ": " << c.row << "\n" << Join(rows[c.tab]);
    // Both separators of the list part show dashes in every column that holds text.
    const std::string dashes(60, '-');
    const std::string separator = "\"" + dashes + "\" | \"" + dashes + "\" | \"" + dashes + "\" image 0 indent 0";
    int separators = 0;
    for (const auto& r : rows[4]) separators += r == separator;
    EXPECT_EQ(separators, 2) << Join(rows[4]);

    const auto defaults = ViewerRows("Default");
    EXPECT_TRUE(HasRow(defaults[0], "\"Copies\" | \"1\" | \"\" image 0 indent 0")) << Join(defaults[0]);
    EXPECT_TRUE(HasRow(defaults[0], "\"Offset each job\" | \"\" | \"\" image 1 indent 0")) << Join(defaults[0]);
}

// The viewer starts folded; its button shows and hides it.
TEST_F(PresetViewer, TheShowButtonUnfoldsAndFoldsTheViewer) {
    const auto run = Sheet({"--tab", "Basics", "--click", "1134", "--dump", "--click", "1914", "--dump", "--click",
                            "1914", "--dump", "--press", "cancel", "--press", "cancel"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The three listings of the popup, in order.
    std::vector<std::string> dumps;
    for (size_t at = run.output.find("dump dialog 0 \"Edit Easy Set\""); at != std::string::npos;) {
        const size_t next = run.output.find("dump dialog 0 \"Edit Easy Set\"", at + 1);
        dumps.push_back(run.output.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    ASSERT_EQ(dumps.size(), 3u) << run.output;
    const struct {
        const char* button;
        bool shown;
    } states[] = {{"Show Settings >>", false}, {"<< Hide Settings", true}, {"Show Settings >>", false}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(dumps[i].find(std::string("1914 Button \"") + states[i].button + "\""), std::string::npos)
            << dumps[i];
        for (const char* control :
             {"1915 SysTabControl32 \"\" enabled visible", "1916 SysListView32 \"\" enabled visible"})
            EXPECT_EQ(dumps[i].find(control) != std::string::npos, states[i].shown) << control << "\n" << dumps[i];
    }
}

// A preset that recalls the per-page and watermark lists carries them into its file: deleted,
// imported again with those groups chosen and applied, it gives the user's stores its lists back.
TEST_F(PresetViewer, APresetBringsItsListsBackThroughAFile) {
    const std::string exported = ExportSettings("first.zsf");
    ASSERT_EQ(ImportSettings(WithLists(exported, "Chapters", "Trip mark"), "lists.zsf").exitCode, 0);
    SavePreset({"--type", "1011=2"}, "Trip", {"1924=1", "1925=1"});
    const fs::path folder = ExportPreset("Trip", "trip");
    const std::string file = zt::ReadWholeFile(folder / "trip.ZSF");
    for (const char* line : {"InterSheetListName=\"Chapters\"", "WMInfo1.szWmkTitle=\"Trip mark\""})
        EXPECT_NE(file.find(line), std::string::npos) << line;

    // Other lists in the stores, the preset deleted.
    ASSERT_EQ(ImportSettings(WithLists(exported, "Per-Page List 1", "Other mark"), "other.zsf").exitCode, 0);
    auto run = Sheet({"--tab", "Basics", "--click", "1134", "--choose", "1907=Trip", "--answer", "yes", "--click",
                      "1910", "--press", "ok", "--press", "ok"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // An imported preset recalls no groups until they are chosen.
    run = Sheet({"--tab",    "Basics",
                 "--click",  "1134",
                 "--click",  "1911",
                 "--type",   "1152=C:\\presets\\trip.ZSF",
                 "--type",   "1901=Trip back",
                 "--press",  "ok",
                 "--click",  "1913",
                 "--check",  "1924=1",
                 "--check",  "1925=1",
                 "--press",  "ok",
                 "--press",  "ok",
                 "--choose", "1132=Trip back",
                 "--press",  "ok"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string after = ExportSettings("after.zsf");
    for (const char* line :
         {"InterSheetListName=\"Chapters\"", "WMInfo1.szWmkTitle=\"Trip mark\"", "WMOrder5.szName=\"Trip mark\""})
        EXPECT_NE(after.find(line), std::string::npos) << line;
    EXPECT_EQ(after.find("Other mark"), std::string::npos);

    const auto rows = ViewerRows("Trip back");
    EXPECT_TRUE(HasRow(rows[3], "\"Chapters\" | \"No settings\" | \"\" image 0 indent 1")) << Join(rows[3]);
    EXPECT_TRUE(HasRow(rows[4], "\"Trip mark\" | \"ON THE ROAD\" | \"\" image 0 indent 1")) << Join(rows[4]);
}

// Settings files and preset files whose lists announce more items than they hold, or more than a
// list may have, are refused; the stores keep what they had.
TEST_F(PresetViewer, CutOrOversizedListsAreRefused) {
    const std::string exported = ExportSettings("first.zsf");
    const std::string lists = WithLists(exported, "Chapters", "Trip mark");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a cut watermark list", Replaced(lists, "WMInfoCnt=1", "WMInfoCnt=2")},
        {"a cut order", Replaced(lists, "WMOrderCnt=5", "WMOrderCnt=6")},
        {"a cut per-page list", Replaced(lists, "ISPerPageNum=0", "ISPerPageNum=1")},
        {"an oversized per-page list", Replaced(lists, "ISPerPageNum=0", "ISPerPageNum=300")},
        {"an oversized form list", Replaced(lists, "FormListNum=0", "FormListNum=5000")},
    };
    for (const auto& c : cases) {
        const auto run = ImportSettings(c.text, "bad.zsf");
        EXPECT_NE(run.exitCode, 0) << c.what;
        EXPECT_NE(run.output.find("code 7"), std::string::npos) << c.what << run.output;
        const std::string now = ExportSettings("now.zsf");
        EXPECT_EQ(now.find("Trip mark"), std::string::npos) << c.what;
        EXPECT_EQ(now.find("Chapters"), std::string::npos) << c.what;
    }

    // A preset file cut the same way is refused in the import dialog.
    ASSERT_EQ(ImportSettings(lists, "lists.zsf").exitCode, 0);
    SavePreset({"--type", "1011=2"}, "Trip", {"1924=1", "1925=1"});
    const fs::path folder = ExportPreset("Trip", "trip");
    {
        std::ofstream out(folder / "cut.ZSF", std::ios::binary | std::ios::trunc);
        out << Replaced(zt::ReadWholeFile(folder / "trip.ZSF"), "WMInfoCnt=1", "WMInfoCnt=3");
    }
    const auto run =
        Sheet({"--tab",   "Basics",   "--click", "1134",  "--click", "1911",   "--type",  "1152=C:\\presets\\cut.ZSF",
               "--type",  "1901=Cut", "--press", "ok",    "--press", "cancel", "--press", "ok",
               "--items", "1132",     "--press", "cancel"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("is not a preset file of this driver"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("\"Cut\""), std::string::npos) << run.output;
}

}  // namespace

namespace {

// An imported file's choice of a watermark past the lists it brings, or of a form where it brings
// none, is brought back within them.
TEST_F(PresetViewer, AnImportKeepsItsChoicesWithinItsLists) {
    const std::string exported = ExportSettings("first.zsf");
    std::string text = Replaced(WithLists(exported, "Chapters", "Trip mark"), "wWmkListPos=0", "wWmkListPos=40");
    text = Replaced(text, "bOverlay=0", "bOverlay=1");
    text = Replaced(text, "nFormListPos=-1", "nFormListPos=3");
    const auto run = ImportSettings(text, "choices.zsf");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string after = ExportSettings("after.zsf");
    for (const char* line : {"wWmkListPos=0", "bOverlay=0", "nFormListPos=-1", "WMInfo1.szWmkTitle=\"Trip mark\""})
        EXPECT_NE(after.find(line), std::string::npos) << line;
}

}  // namespace
