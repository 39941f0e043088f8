// The Font Setting dialog of the Quality page and the settings file's watermark and form sections,
// driven through zui and zsettings on the installed printer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "document_sheet.h"
#include "oemdev.h"
#include "settings_records.h"
#include "test_root.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace zt_pages {
namespace {

// A name that fills all 32 bytes has no terminator, so strnlen stops at the end of the field.
// Taking the array by reference makes the compiler reject a field of another size.
std::string Narrow(const CHAR (&text)[32]) { return std::string(text, strnlen(text, 32)); }

// Cuts the private settings out of a saved DEVMODE at their offset within DriverDevMode. A missing
// or short file gives an all-zero OEMDEV, so a test notices it only through a field that it
// expects to be nonzero.
OEMDEV SavedOemDev(const fs::path& devmode) {
    const std::string saved = zt::ReadWholeFile(devmode);
    OEMDEV o{};
    if (saved.size() >= sizeof(DriverDevMode))
        std::memcpy(&o, saved.data() + offsetof(DriverDevMode, OEMDev), sizeof o);
    return o;
}

// Two sheets are run. The first stores two font pairs; the second opens the dialog three times to
// make the pairs, remove one, and cancel further changes.
TEST_F(DocumentPages, FontSettingStoresTheDownloadModeAndTheSubstitutionPairs) {
    const fs::path devmode = scratch_ / "fonts.dm";
    // The order of the choices matters: 1496 picks the TrueType face and the following 1283 gives
    // that face its printer font. The dump is taken before the first choice, so it shows the
    // initial state. The first OK closes the dialog, the second the sheet.
    auto run = Sheet({"--tab",
                      "Quality",
                      "--click",
                      "1301",
                      "--dump",
                      "--choose",
                      "1491=Bitmap",
                      "--choose",
                      "1491=Outline",
                      "--choose",
                      "1496=DejaVu Sans",
                      "--choose",
                      "1283=Arial",
                      "--choose",
                      "1496=DejaVu Serif",
                      "--choose",
                      "1283=CG Times",
                      "--check",
                      "1492=1",
                      "--press",
                      "ok",
                      "--press",
                      "ok",
                      "--save",
                      devmode.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The sheet offers Outline and Bitmap; a new printer's setting is one of them.
    EXPECT_NE(run.output.find("  1491 ComboBox \"Outline\" enabled visible selected \"Outline\" items 2"),
              std::string::npos)
        << run.output;
    OEMDEV o = SavedOemDev(devmode);
    EXPECT_EQ(o.nFontDownLoad, 1) << "Outline";
    EXPECT_EQ(o.nTTFont, 0) << "substituted";
    // Pairs are stored from index 0 in the order they were made, with SubFontEntryNum as their
    // count.
    ASSERT_EQ(o.SubFontEntryNum, 2);
    EXPECT_EQ(Narrow(o.SubTTFontName[0]), "DejaVu Sans");
    EXPECT_EQ(Narrow(o.SubPrnFontName[0]), "Arial");
    EXPECT_EQ(Narrow(o.SubTTFontName[1]), "DejaVu Serif");
    EXPECT_EQ(Narrow(o.SubPrnFontName[1]), "CG Times");
    LONG sum = 0;
    // The loop runs over the whole 32-byte field, terminator and tail included, so it equals the
    // sum of the name's letters only if the rest is zero. The cast keeps bytes above 127 from
    // counting as negative.
    for (CHAR c : o.SubTTFontName[0]) sum += static_cast<BYTE>(c);
    EXPECT_EQ(o.SubTTFontNameNumber[0], sum);
    EXPECT_NE(o.bySubPrnFontIndex[0], 0) << "the printer font's number";

    // Within one sheet: the pairs come back, "<Do not substitute>" frees one, and Cancel keeps what was there.
    run = Sheet({"--tab",
                 "Quality",
                 "--click",
                 "1301",
                 "--choose",
                 "1491=Outline",
                 "--choose",
                 "1496=DejaVu Sans",
                 "--choose",
                 "1283=Arial",
                 "--choose",
                 "1496=DejaVu Serif",
                 "--choose",
                 "1283=CG Times",
                 "--press",
                 "ok",
                 "--click",
                 "1301",
                 "--choose",
                 "1496=DejaVu Sans",
                 "--dump",
                 "--choose",
                 "1283=<Do not substitute>",
                 "--press",
                 "ok",
                 "--click",
                 "1301",
                 "--choose",
                 "1491=Bitmap",
                 "--choose",
                 "1496=DejaVu Serif",
                 "--choose",
                 "1283=Arial",
                 "--press",
                 "cancel",
                 "--press",
                 "ok",
                 "--save",
                 devmode.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The dump comes from the second opening, after DejaVu Sans is picked and before its pair is
    // removed, so Arial here means that the pair outlived the first OK.
    EXPECT_NE(run.output.find("  1283 ComboBox \"Arial\" enabled visible selected \"Arial\""), std::string::npos)
        << run.output;
    o = SavedOemDev(devmode);
    EXPECT_EQ(o.nFontDownLoad, 1) << "Cancel restores the download mode";
    // Removing the DejaVu Sans pair moves DejaVu Serif from index 1 to index 0. Its font is still
    // CG Times because the Arial chosen in the third opening was cancelled.
    ASSERT_EQ(o.SubFontEntryNum, 1);
    EXPECT_EQ(Narrow(o.SubTTFontName[0]), "DejaVu Serif");
    EXPECT_EQ(Narrow(o.SubPrnFontName[0]), "CG Times");
}

// The settings file writes the user's registered forms and the printer's watermarks, and an import
// registers the forms it names again.
TEST_F(DocumentPages, TheSettingsFileCarriesTheWatermarksAndTheFormList) {
    // Drive C: is the drive_c directory under the test root, which is how the ofstream below
    // reaches the same folder by a host path.
    CreateDirectoryW(u"C:\\forms", nullptr);
    // A form file that consists of its header alone. The byte at offset 6 repeats the header's
    // length, 224, which still fits in one byte; both replace calls swap four characters for four,
    // so the length stays as it is.
    std::string header(224, '\0');
    header.replace(0, 4, "ZFO1");
    header[4] = 2;
    header[6] = static_cast<char>(224);
    header.replace(16, 4, "Memo");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the export runs.
    std::ofstream(root_.path() + "/drive_c/forms/memo.zfo", std::ios::binary) << header;
    const std::u16string key = u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810 PCL XL\\ZELTOR TL8810";
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const char16_t path[] = u"C:\\forms\\memo.zfo";
    const DWORD one = 1;
    // sizeof counts bytes and includes the terminator, as REG_SZ data should: 17 characters and
    // the terminator make 36 bytes.
    RegSetValueExW(k, u"Form1", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path);
    RegSetValueExW(k, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegCloseKey(k);

    // One shared watermark in the printer data.
    HANDLE printer = nullptr;
    // Writing printer data needs administer rights on the handle, which default access need not
    // give.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"ZELTOR TL8810"), &printer, &all));
    WatermarkRecord mark{};
    const char16_t title[] = u"Ours";
    // The title is copied as bytes to its offset in the record, so the field's alignment plays no
    // part. The terminator goes along with it.
    std::memcpy(reinterpret_cast<BYTE*>(&mark) + offsetof(WatermarkRecord, szWmkTitle), title, sizeof title);
    mark.wSize = 72;
    // Records are numbered from 1 and WMInfoCnt tells how many there are, so the two values have
    // to be written as a pair.
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"WaterMark1"), REG_BINARY, reinterpret_cast<BYTE*>(&mark),
                    sizeof mark);
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"WMInfoCnt"), REG_DWORD,
                    const_cast<BYTE*>(reinterpret_cast<const BYTE*>(&one)), 4);
    ClosePrinter(printer);

    const fs::path file = scratch_ / "lists.zsf";
    auto out = Tool("zsettings", {"export", "ZELTOR TL8810", file.string()});
    ASSERT_EQ(out.exitCode, 0) << out.output;
    const std::string text = zt::ReadWholeFile(file);
    // The file escapes backslashes, so the path appears in it with each one doubled. WMOrderCnt=1
    // is expected although this test stores no order itself.
    for (const char* line : {"[Overlay]", "FormListNum=1", "Form1.szPath=\"C:\\\\forms\\\\memo.zfo\"",
                             "[Watermark_Public]", "WMInfoCnt=1", "WMInfo1.szWmkTitle=\"Ours\"", "WMOrderCnt=1"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    // The user's list is emptied; the import registers the form again.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_WRITE, &k), ERROR_SUCCESS);
    // Both the path and the count are cleared, so a Form1 found after the import can only have
    // been written by the import.
    RegDeleteValueW(k, u"Form1");
    const DWORD none = 0;
    RegSetValueExW(k, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&none), 4);
    RegCloseKey(k);
    const auto in = Tool("zsettings", {"import", "ZELTOR TL8810", file.string()});
    ASSERT_EQ(in.exitCode, 0) << in.output;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    WCHAR stored[MAX_PATH] = {};
    // The size leaves out the last two bytes of the zeroed buffer, so the string is terminated
    // even if the stored value is not.
    DWORD type = 0, size = sizeof stored - 2;
    EXPECT_EQ(RegQueryValueExW(k, u"Form1", nullptr, &type, reinterpret_cast<BYTE*>(stored), &size), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(std::u16string(stored), path);
}

// A damaged shared list as a new user's machine may hold it: a title and a text without terminators are
// shown and printed ended within their fields, and a count of 0x7FFFFFFF leaves a sheet that opens and
// closes with OK.
TEST_F(DocumentPages, ADamagedSharedWatermarkListKeepsTheSheetWorking) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"ZELTOR TL8810"), &printer, &all));
    WatermarkRecord mark{};
    // 32 and 129 characters fill the title and text fields exactly, 64 and 258 bytes, which leaves
    // no room for a terminator.
    const std::u16string title(32, u'T'), text(129, u'S');
    std::memcpy(reinterpret_cast<BYTE*>(&mark) + offsetof(WatermarkRecord, szWmkTitle), title.data(), 64);
    std::memcpy(reinterpret_cast<BYTE*>(&mark) + offsetof(WatermarkRecord, szWmkStr), text.data(), 258);
    std::memcpy(reinterpret_cast<BYTE*>(&mark) + offsetof(WatermarkRecord, szFontName), u"Arial", 12);
    mark.nStyle = 1;
    mark.wSize = 72;
    mark.wFrame = 1;
    const DWORD one = 1;
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"WaterMark1"), REG_BINARY, reinterpret_cast<BYTE*>(&mark),
                    sizeof mark);
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"WMInfoCnt"), REG_DWORD,
                    const_cast<BYTE*>(reinterpret_cast<const BYTE*>(&one)), 4);
    // The list can show only 31 of the 32 letters, since the last place in the field goes to the
    // terminator. The combo choice below has to use this shortened title.
    const std::string shown(31, 'T');
    const fs::path devmode = scratch_ / "marked.dm";
    const auto run = Sheet({"--tab", "Watermarks and Forms", "--check", "1208=1", "--choose", "1280=" + shown,
                            "--press", "ok", "--save", devmode.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("result ok"), std::string::npos) << run.output;
    const OEMDEV saved = SavedOemDev(devmode);
    WCHAR chosen[32];
    std::memcpy(chosen, reinterpret_cast<const BYTE*>(&saved.WmkInfo) + offsetof(WatermarkRecord, szWmkTitle), 64);
    // The length is given explicitly so that the comparison does not depend on a terminator; the
    // next check looks for that one separately, at index 31.
    EXPECT_EQ(std::u16string(chosen, 31), std::u16string(31, u'T'));
    EXPECT_EQ(chosen[31], 0);
    const fs::path job = scratch_ / "marked.prn";
    // The saved settings carry the marked record into a real print job; what is checked is that
    // the job finishes.
    const auto printed = Tool("zprint", {"--devmode", devmode.string(), "--output", job.string()});
    EXPECT_EQ(printed.exitCode, 0) << printed.output;

    // The count now claims 2147483647 records while this test has written only WaterMark1. The
    // printer handle was kept open until here for this second write.
    const DWORD damaged = 0x7FFFFFFF;
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"WMInfoCnt"), REG_DWORD,
                    const_cast<BYTE*>(reinterpret_cast<const BYTE*>(&damaged)), 4);
    ClosePrinter(printer);
    // A fresh sheet has to read the list again with the new count, and the watermark page is
    // opened because it shows that list.
    const auto again = Sheet({"--tab", "Watermarks and Forms", "--press", "ok"});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("result ok"), std::string::npos) << again.output;
}

}  // namespace
}  // namespace zt_pages
