// Presets as a person uses them through zui: the current settings saved as a preset come back with
// their printed job when the preset is chosen in a later sheet, any change turns the combo to
// "Untitled", the Edit popup reorders and deletes, shared presets live in the printer's data while
// private ones stay in the user's own key, and stored presets that are cut or oversized are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "document_sheet.h"
#include "raster.h"
#include "oemdev.h"
#include "settings_records.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/spooler.h"

namespace {

using namespace zt_pages;

constexpr char16_t kPrinter[] = u"ZELTOR TL8810";

// The listing lines of combo 1132's items, in order (the selected one marked "* ").
std::vector<std::string> PresetItems(const std::string& out) {
    std::vector<std::string> items;
    const size_t at = out.find("items 1132 ");
    if (at == std::string::npos) return items;
    size_t line = out.find('\n', at) + 1;
    while (line < out.size() && (out.compare(line, 2, "  ") == 0 || out.compare(line, 2, "* ") == 0) &&
           out[line + 2] >= '0' && out[line + 2] <= '9') {
        const size_t end = out.find('\n', line);
        const std::string l = out.substr(line, end - line);
        const size_t quote = l.find('"');
        items.push_back((l[0] == '*' ? "* " : "") + l.substr(quote + 1, l.size() - quote - 2));
        line = end + 1;
    }
    return items;
}

// The bytes of a store's chunks, joined; empty when it has none.
std::string StoredChunks(HANDLE printer, HKEY key) {
    DWORD count = 0, type = 0, size = sizeof count;
    const WCHAR* cnt = u"EasySetDataCnt";
    const bool got =
        printer ? GetPrinterDataW(printer, const_cast<LPWSTR>(cnt), &type, reinterpret_cast<BYTE*>(&count),
                                  sizeof count, &size) == ERROR_SUCCESS
                : RegQueryValueExW(key, cnt, nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) == ERROR_SUCCESS;
    std::string bytes;
    for (DWORD n = 1; got && n <= count && n < 16; ++n) {
        WCHAR name[24];
        const std::string text = "EasySetData000" + std::to_string(n);
        for (size_t i = 0; i <= text.size(); ++i) name[i] = static_cast<WCHAR>(i < text.size() ? text[i] : 0);
        std::string chunk(16384, '\0');
        DWORD got2 = 0;
        if (printer) {
            if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(chunk.data()), 16384, &got2) !=
                ERROR_SUCCESS)
                break;
        } else {
            got2 = 16384;
            if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(chunk.data()), &got2) !=
                ERROR_SUCCESS)
                break;
        }
        bytes += chunk.substr(0, got2);
    }
    return bytes;
}

bool HoldsName(const std::string& bytes, const std::u16string& name) {
    const std::string wide(reinterpret_cast<const char*>(name.data()), name.size() * 2);
    return bytes.find(wide) != std::string::npos;
}

// The user's per-printer key holding a private store, searched below HKCU\Software; null when none.
HKEY FindUserStore(HKEY from, int depth) {
    if (depth > 4) return nullptr;
    DWORD type = 0, value = 0, size = sizeof value;
    if (depth > 0 && RegQueryValueExW(from, u"EasySetDataCnt", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                      &size) == ERROR_SUCCESS)
        return from;
    for (DWORD i = 0;; ++i) {
        WCHAR name[260];
        DWORD chars = 260;
        if (RegEnumKeyExW(from, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(from, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        if (HKEY found = FindUserStore(sub, depth + 1)) {
            if (found != sub) RegCloseKey(sub);
            return found;
        }
        RegCloseKey(sub);
    }
    return nullptr;
}

class Presets : public DocumentPages {
protected:
    // Saves the sheet's settings after the given changes as a preset through the Save popup.
    void SavePreset(std::vector<std::string> changes, const std::string& name, bool shared,
                    std::vector<std::string> groups = {"1920=1", "1921=1"}) {
        std::vector<std::string> steps = {"--tab", "Basics"};
        steps.insert(steps.end(), changes.begin(), changes.end());
        steps.insert(steps.end(), {"--click", "1133", "--type", "1901=" + name, "--type", "1906=Saved by the test",
                                   "--check", std::string("1904=") + (shared ? "1" : "0")});
        for (const auto& g : groups) steps.insert(steps.end(), {"--check", g});
        steps.insert(steps.end(), {"--press", "ok", "--items", "1132", "--press", "ok"});
        const auto run = Sheet(steps);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto items = PresetItems(run.output);
        ASSERT_FALSE(items.empty()) << run.output;
        EXPECT_NE(std::find(items.begin(), items.end(), "* " + name), items.end()) << run.output;
    }
};

// A fresh printer has the factory presets of the shipped driver folder; each brings its own settings.
TEST_F(Presets, AFreshPrinterOffersTheFactoryPresetsAndEachBringsItsSettings) {
    auto run = Sheet({"--tab", "Basics", "--items", "1132", "--press", "cancel"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(PresetItems(run.output), (std::vector<std::string>{"* Default", "2 Pages/Sheet", "Black and White"}))
        << run.output;
    struct Case {
        const char* preset;
        BYTE bNup, nNup, nColorMode;
    };
    const OEMDEV before = OemOfSaved(RunAndSave({"docprops", "ZELTOR TL8810"}, scratch_ / "before.dm"));
    for (const Case& c : {Case{"2 Pages/Sheet", 1, 1, before.nColorMode}, Case{"Black and White", 0, 1, 1}}) {
        SCOPED_TRACE(c.preset);
        const OEMDEV o = OemOfSaved(
            RunAndSave({"docprops", "ZELTOR TL8810", "--tab", "Basics", "--choose", std::string("1132=") + c.preset},
                       scratch_ / "factory.dm"));
        EXPECT_EQ(o.bNup, c.bNup);
        EXPECT_EQ(o.nNup, c.nNup);
        EXPECT_EQ(o.nColorMode, c.nColorMode);
        // What the preset does not hold stays as the sheet had it.
        EXPECT_EQ(o.nPaperSize, before.nPaperSize);
        EXPECT_EQ(o.nCopies, before.nCopies);
    }
}

// The printer's shared watermark values, named WaterMark1.. and their count, as stored.
std::vector<std::string> SharedWatermarkValues(HANDLE printer) {
    std::vector<std::string> values;
    for (int n = 0; n <= 12; ++n) {
        const std::string name = n ? "WaterMark" + std::to_string(n) : "WMInfoCnt";
        std::u16string wide(name.begin(), name.end());
        std::string bytes(1024, '\0');
        DWORD type = 0, got = 0;
        if (GetPrinterDataW(printer, wide.data(), &type, reinterpret_cast<BYTE*>(bytes.data()), 1024, &got) !=
            ERROR_SUCCESS)
            bytes = "absent";
        else
            bytes.resize(got);
        values.push_back(name + "=" + bytes);
    }
    return values;
}

// A shared watermark count above the records makes the shared list read as empty: a preset that carries
// the user's watermarks but no shared ones, chosen and OK pressed, leaves the stored records and their
// count as they were.
TEST_F(Presets, ADamagedSharedWatermarkListIsNotWrittenBackEmpty) {
    SavePreset({"--type", "1011=2"}, "Own marks", false, {"1925=1", "1926=0"});
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, &admin));
    std::vector<std::string> before = SharedWatermarkValues(printer);
    ASSERT_NE(before[1], "WaterMark1=absent");
    DWORD damaged = 9;
    ASSERT_EQ(
        SetPrinterDataW(printer, const_cast<LPWSTR>(u"WMInfoCnt"), REG_DWORD, reinterpret_cast<BYTE*>(&damaged), 4),
        static_cast<DWORD>(ERROR_SUCCESS));
    before = SharedWatermarkValues(printer);
    for (const char* preset : {"Own marks", "Black and White"}) {
        SCOPED_TRACE(preset);
        const auto run = Sheet({"--tab", "Basics", "--choose", std::string("1132=") + preset, "--press", "ok"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        PlatDropMachineCaches();
        EXPECT_EQ(SharedWatermarkValues(printer), before);
    }
    ClosePrinter(printer);
}

TEST_F(Presets, ASavedPresetBringsItsSettingsAndThePrintedJobBack) {
    SavePreset({"--choose", "1000=A4", "--click", "1023", "--type", "1011=3"}, "Letters", true);
    // A later sheet starts from the printer's settings; choosing the preset gives its settings back.
    const fs::path devmode = scratch_ / "preset.dm";
    auto run = Sheet({"--tab", "Basics", "--items", "1132", "--choose", "1132=Letters", "--dump", "--press", "ok",
                      "--save", devmode.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto items = PresetItems(run.output);
    EXPECT_EQ(items, (std::vector<std::string>{"* Default", "2 Pages/Sheet", "Black and White", "Letters"}))
        << run.output;
    for (const char* line : {"  1132 ComboBox \"Letters\" enabled visible selected \"Letters\"",
                             "  1000 ComboBox \"A4\"", "  1011 Edit \"3\"", "  1133 Button \"Save...\" disabled"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    const std::string saved = zt::ReadWholeFile(devmode);
    ASSERT_GE(saved.size(), sizeof(DriverDevMode));
    const auto* dm = reinterpret_cast<const DriverDevMode*>(saved.data());
    EXPECT_EQ(dm->dmPublic.dmCopies, 3);
    EXPECT_EQ(dm->dmPublic.dmOrientation, DMORIENT_LANDSCAPE);
    const zt::PjlJob job = PrintWith(devmode);
    for (const char* line : {"@PJL SET PAPER=A4", "@PJL SET ORIENTATION=LANDSCAPE", "@PJL SET QTY=3"})
        EXPECT_TRUE(Has(job.lines, line)) << line;

    // Any change afterwards shows "Untitled" and offers Save again, even one that gives the value back.
    run = Sheet({"--tab", "Basics", "--choose", "1132=Letters", "--type", "1011=2", "--type", "1011=3", "--items",
                 "1132", "--dump", "--press", "cancel"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(PresetItems(run.output),
              (std::vector<std::string>{"Default", "2 Pages/Sheet", "Black and White", "Letters", "* Untitled"}))
        << run.output;
    EXPECT_NE(run.output.find("  1133 Button \"Save...\" enabled"), std::string::npos) << run.output;
}

TEST_F(Presets, APresetRecallsOnlyTheGroupsItWasSavedWith) {
    // Saved without the paper and copies groups: choosing it keeps the sheet's paper and copies.
    SavePreset({"--choose", "1000=A4", "--type", "1011=4"}, "No groups", true, {});
    const auto run = Sheet({"--tab", "Basics", "--choose", "1132=No groups", "--dump", "--press", "cancel"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* line : {"  1000 ComboBox \"Letter\"", "  1011 Edit \"1\""})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
}

TEST_F(Presets, EditReordersDeletesAndKeepsTheDefaultEntryFixed) {
    SavePreset({"--type", "1011=2"}, "One", false);
    SavePreset({"--type", "1011=5"}, "Two", false);
    // The default entry may be moved but not renamed, reshared or deleted.
    auto run = Sheet({"--tab", "Basics", "--click", "1134", "--choose", "1907=Default", "--dump", "--press", "cancel",
                      "--press", "cancel"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* line : {"  1901 Edit \"Default\" disabled", "  1910 Button \"Delete\" disabled",
                             "  1904 Button \"Share with all users\" disabled", "  1913 Button \"Options...\" disabled",
                             "  1908 Button \"Up\" disabled", "  1909 Button \"Down\" enabled"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;

    run = Sheet({"--tab", "Basics", "--click", "1134", "--choose", "1907=Two", "--click", "1908", "--press", "ok",
                 "--items", "1132", "--press", "ok"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(PresetItems(run.output),
              (std::vector<std::string>{"* Default", "2 Pages/Sheet", "Black and White", "Two", "One"}))
        << run.output;

    run = Sheet({"--tab", "Basics", "--click", "1134", "--choose", "1907=Two", "--answer", "yes", "--click", "1910",
                 "--press", "ok", "--items", "1132", "--press", "ok"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Do you want to delete the preset Two?"), std::string::npos) << run.output;
    EXPECT_EQ(PresetItems(run.output),
              (std::vector<std::string>{"* Default", "2 Pages/Sheet", "Black and White", "One"}))
        << run.output;

    // The order and the deletion were stored: a new sheet lists the same.
    run = Sheet({"--tab", "Basics", "--items", "1132", "--press", "cancel"});
    EXPECT_EQ(PresetItems(run.output),
              (std::vector<std::string>{"* Default", "2 Pages/Sheet", "Black and White", "One"}))
        << run.output;
}

// Edit Easy Set's summary shows the edited entry on paper whichever view the sheet's own pane shows:
// with the sheet turned to the printer view, the summary still holds the paper view's dark backdrop.
TEST_F(Presets, TheEditSummaryShowsThePaperWhileTheSheetShowsThePrinter) {
    const std::string picture = (scratch_ / "edit.png").string();
    const auto run = Sheet({"--tab", "Basics", "--click", "1130", "--click", "1134", "--png", picture, "--press",
                            "cancel", "--press", "cancel"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    plat::raster::Surface shown;
    std::string error;
    ASSERT_TRUE(plat::raster::ReadPng(picture, shown, &error)) << error;
    // The summary stands at the popup's right end; the paper view fills it with its backdrop.
    int backdrop = 0, area = 0;
    for (int y = shown.height() / 8; y < shown.height() * 3 / 4; ++y)
        for (int x = shown.width() * 4 / 5; x < shown.width(); ++x, ++area) {
            const uint32_t p = shown.Get(x, y);
            const int r = (p >> 16) & 0xFF, b = p & 0xFF;
            backdrop += b > r + 30 && b > 80 && r < 90;
        }
    EXPECT_GT(backdrop, area / 4) << picture;
}

TEST_F(Presets, SharedPresetsLiveInThePrinterAndPrivateOnesInTheUsersOwnKey) {
    SavePreset({"--type", "1011=2"}, "For everyone", true);
    SavePreset({"--type", "1011=3"}, "Just mine", false);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr));
    const std::string shared = StoredChunks(printer, nullptr);
    ClosePrinter(printer);
    EXPECT_TRUE(HoldsName(shared, u"For everyone"));
    EXPECT_FALSE(HoldsName(shared, u"Just mine"));

    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &software), ERROR_SUCCESS);
    HKEY mine = FindUserStore(software, 0);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(HoldsName(StoredChunks(nullptr, mine), u"Just mine"));
    RegCloseKey(mine);
    RegCloseKey(software);

    // Another user of the machine has no private presets but sees the shared one through the printer.
    ASSERT_TRUE(PlatSetCurrentUser(u"other", u"S-1-5-21-1004336348-1177238915-682003330-1002"));
    HKEY theirs = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &software) == ERROR_SUCCESS) {
        theirs = FindUserStore(software, 0);
        RegCloseKey(software);
    }
    EXPECT_EQ(theirs, nullptr);
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr));
    EXPECT_TRUE(HoldsName(StoredChunks(printer, nullptr), u"For everyone"));
    ClosePrinter(printer);
    PlatSetCurrentUser(nullptr, nullptr);
}

TEST_F(Presets, CutOrOversizedStoredPresetsAreRefused) {
    SavePreset({"--type", "1011=2"}, "Whole", true);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, &admin));
    const std::string whole = StoredChunks(printer, nullptr);
    ASSERT_GT(whole.size(), 792u);
    // Each case stores a stream as chunks of at most `size` bytes under the count of its chunks.
    // The whole records before a cut stay: the factory presets stand first in the store.
    const std::vector<std::string> factory = {"* Default", "2 Pages/Sheet", "Black and White"};
    const auto before = Sheet({"--tab", "Basics", "--items", "1132", "--press", "cancel"});
    const std::vector<std::string> wholeListed = PresetItems(before.output);
    ASSERT_EQ(wholeListed.size(), factory.size() + 1) << before.output;
    const struct {
        const char* what;
        std::string stream;
        size_t size;
        std::vector<std::string> listed;
        DWORD count = 0;  // else the count of the chunks written
    } cases[] = {
        {"cut inside its text", whole.substr(0, whole.size() - 10), 16384, factory},
        {"cut inside its header", whole.substr(0, 400), 16384, {"* Default"}},
        {"in a chunk larger than a chunk may be", whole, 16385, {"* Default"}},
        // A damaged count: the chunks there are read, nothing of them lost.
        {"under a count of 0x7FFFFFFF", whole, 16384, wholeListed, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        DWORD count = 0;
        for (size_t at = 0; at < c.stream.size(); at += c.size, ++count) {
            const std::string part = c.stream.substr(at, c.size);
            const std::string text = "EasySetData000" + std::to_string(count + 1);
            std::u16string name(text.begin(), text.end());
            ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), REG_BINARY,
                                      reinterpret_cast<BYTE*>(const_cast<char*>(part.data())),
                                      static_cast<DWORD>(part.size())),
                      ERROR_SUCCESS)
                << c.what;
        }
        if (c.count) count = c.count;
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"EasySetDataCnt"), REG_DWORD,
                                  reinterpret_cast<BYTE*>(&count), sizeof count),
                  ERROR_SUCCESS);
        const auto run = Sheet({"--tab", "Basics", "--items", "1132", "--press", "cancel"});
        EXPECT_EQ(run.exitCode, 0) << c.what << run.output;
        EXPECT_EQ(PresetItems(run.output), c.listed) << c.what << run.output;
    }
    ClosePrinter(printer);
}

// A private preset exported to a file and imported after it was deleted comes back with the name and
// comment typed in the import dialog and the settings of the file.
TEST_F(Presets, AnExportedPresetImportsWithItsSettings) {
    SavePreset({"--check", "1018=1"}, "Trip", false);
    const fs::path folder = fs::path(root_.path()) / "drive_c" / "presets";
    fs::create_directories(folder);
    auto run = Sheet({"--tab", "Basics", "--click", "1134", "--choose", "1907=Trip", "--click", "1912", "--dump",
                      "--type", "1152=C:\\presets\\trip", "--press", "ok", "--press", "ok", "--press", "cancel"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("dump dialog 0 \"Export Easy Set\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("    1901 Edit \"Trip\""), std::string::npos) << run.output;
    const std::string file = zt::ReadWholeFile(folder / "trip.ZSF");
    for (const char* line : {"name=\"Trip\"", "model=\"ZELTOR TL8810 PCL XL\"", "bOffset"})
        EXPECT_NE(file.find(line), std::string::npos) << line << file.substr(0, 400);

    run = Sheet({"--tab", "Basics", "--click", "1134", "--choose", "1907=Trip", "--answer", "yes", "--click", "1910",
                 "--press", "ok", "--press", "ok"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    run = Sheet({"--tab",   "Basics",
                 "--click", "1134",
                 "--click", "1911",
                 "--type",  "1152=C:\\presets\\trip.ZSF",
                 "--type",  "1901=Trip again",
                 "--type",  "1906=Brought back",
                 "--press", "ok",
                 "--dump",  "--press",
                 "ok",      "--items",
                 "1132",    "--press",
                 "cancel"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("  1901 Edit \"Trip again\" enabled"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("  1906 Edit \"Brought back\""), std::string::npos) << run.output;
    const auto items = PresetItems(run.output);
    EXPECT_NE(std::find(items.begin(), items.end(), "Trip again"), items.end()) << run.output;

    // The imported preset is private and brings the file's settings.
    run = Sheet({"--tab", "Basics", "--choose", "1132=Trip again", "--dump", "--press", "cancel"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("  1018 Button \"Offset Each Job\" enabled visible checked"), std::string::npos)
        << run.output;
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &software), ERROR_SUCCESS);
    HKEY mine = FindUserStore(software, 0);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(HoldsName(StoredChunks(nullptr, mine), u"Trip again"));
    RegCloseKey(mine);
    RegCloseKey(software);
}

// A file that is cut, of another driver or version, or oversized is refused in the import dialog with
// the driver's message, and nothing is added.
TEST_F(Presets, ABadPresetFileIsRefusedAndNothingIsStored) {
    SavePreset({"--check", "1018=1"}, "Trip", false);
    const fs::path folder = fs::path(root_.path()) / "drive_c" / "presets";
    fs::create_directories(folder);
    auto run = Sheet({"--tab", "Basics", "--click", "1134", "--choose", "1907=Trip", "--click", "1912", "--type",
                      "1152=C:\\presets\\good", "--press", "ok", "--press", "ok", "--press", "cancel"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string good = zt::ReadWholeFile(folder / "good.ZSF");
    ASSERT_GT(good.size(), 2000u);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"cut in its settings", good.substr(0, good.size() / 2), "is not a preset file of this driver"},
        {"cut in its header", good.substr(0, 120), "is not a preset file of this driver"},
        {"of another model", replaced("model=\"ZELTOR TL8810 PCL XL\"", "model=\"OTHER 1000\""),
         "saved by the OTHER 1000 driver. It cannot be imported into the ZELTOR TL8810 PCL XL driver."},
        {"of another format version", replaced("versionnum=1", "versionnum=2"), "is not a preset file of this driver"},
        {"of another language", replaced("language=\"EN-US\"", "language=\"DE-DE\""),
         "is not a preset file of this driver"},
        {"of another system", replaced("system=\"Windows NT x64\"", "system=\"Windows NT x86\""),
         "saved on Windows NT x86. This driver runs on Windows NT x64"},
        {"oversized", good + std::string(1100 * 1024, ';') + "\n", "is not a preset file of this driver"},
    };
    for (const auto& c : cases) {
        {
            std::ofstream out(folder / "bad.ZSF", std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        run = Sheet(
            {"--tab",   "Basics",   "--click", "1134",  "--click", "1911",   "--type",  "1152=C:\\presets\\bad.ZSF",
             "--type",  "1901=Bad", "--press", "ok",    "--press", "cancel", "--press", "ok",
             "--items", "1132",     "--press", "cancel"});
        EXPECT_EQ(run.exitCode, 0) << c.what << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << run.output;
        EXPECT_EQ(PresetItems(run.output),
                  (std::vector<std::string>{"* Default", "2 Pages/Sheet", "Black and White", "Trip"}))
            << c.what << run.output;
    }
    // A language that differs only in case is taken.
    {
        std::ofstream out(folder / "bad.ZSF", std::ios::binary | std::ios::trunc);
        out << replaced("language=\"EN-US\"", "language=\"en-us\"");
    }
    run =
        Sheet({"--tab", "Basics", "--click", "1134", "--click", "1911", "--type", "1152=C:\\presets\\bad.ZSF", "--type",
               "1901=Lower case", "--press", "ok", "--press", "ok", "--items", "1132", "--press", "cancel"});
    EXPECT_EQ(PresetItems(run.output),
              (std::vector<std::string>{"* Default", "2 Pages/Sheet", "Black and White", "Trip", "Lower case"}))
        << run.output;
}

}  // namespace
