// Jobs printed through the platform's printer DC with the UI core's document events: the job identifier
// the UI core makes reaches the PJL header and the notification library, and a job whose settings ask
// for a watermark, a copy-protect pattern or a tab sheet prints it where they put it (read back by the
// independent interpreter).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pjl_lines.h"
#include "run_program.h"
#include "settings_records.h"
#include "spool_files.h"
#include "spool_render.h"
#include "test_root.h"
#include "win/automation.h"
#include "win/errors.h"
#include "win/gdi.h"
#include "win/modules.h"
#include "win/printui.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

namespace fs = std::filesystem;
constexpr char16_t kPrinter[] = u"Stamp Printer";

// A per-page list item for `page` with the tab text "Tab A" in Liberation Sans at 24 points, reading upwards and
// centred both ways, on tab-paper set 1: `sheet` says where its sheet goes, `tab` names its tab (0: the one after
// the last used).
std::vector<BYTE> TabItem(const char16_t* page, LONG sheet, LONG tab) {
    std::vector<BYTE> item(1236, 0);
    auto put = [&](size_t at, LONG v) { std::memcpy(item.data() + at, &v, 4); };
    std::memcpy(item.data(), page, 2);
    put(66, sheet);
    put(90, 1);  // tab-paper set 1
    std::memcpy(item.data() + 94, u"Tab A", 10);
    put(696, tab);
    put(700, 1);  // reading upwards
    put(704, 1);  // centred both ways
    put(708, 1);
    std::memcpy(item.data() + 712, u"Liberation Sans", 30);
    put(780, 24);  // points
    return item;
}

class DocumentEventPrint : public zt::MachineTest {
protected:
    void SetUp() override {
        // The driver folder with the outside notification library's stand-in beside the driver.
        folder_ = zt::DriverFolderWith({(fs::path(NOTIFY_STANDIN_DIR) / "ZELTOR_N.DLL").string()});
        log_ = zt::ScratchDir("notify") + "/notify.log";
        setenv("ZELTOR_NOTIFY_LOG", log_.c_str(), 1);
        const std::u16string folder(folder_.begin(), folder_.end());
        ASSERT_TRUE(PlatInstallPrinter(kPrinter, u"ZELTOR TL8810", folder.c_str(), u"LPT1:", nullptr));
    }
    void TearDown() override { unsetenv("ZELTOR_NOTIFY_LOG"); }

    // The driver's default DEVMODE of the printer, through the UI core as the spooler asks for it.
    std::vector<BYTE> DefaultDevMode() {
        const std::u16string path = std::u16string(folder_.begin(), folder_.end()) + u"/ZELTOR_C.DLL";
        HMODULE lib = LoadLibraryW(path.c_str());
        EXPECT_NE(lib, nullptr);
        typedef BOOL(WINAPI * ConvertProc)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
        auto convert = reinterpret_cast<ConvertProc>(GetProcAddress(lib, "DrvConvertDevMode"));
        std::vector<BYTE> out(DRIVERDEVMODE_SIZE, 0);
        LONG size = DRIVERDEVMODE_SIZE;
        EXPECT_TRUE(convert && convert(const_cast<LPWSTR>(kPrinter), nullptr, reinterpret_cast<PDEVMODEW>(out.data()),
                                       &size, CDM_DRIVER_DEFAULT));
        FreeLibrary(lib);
        return out;
    }
    static OEMDEV* Oem(std::vector<BYTE>& dm) { return reinterpret_cast<OEMDEV*>(dm.data() + 224); }

    // Prints one page with the DEVMODE (and what `draw` puts on it); the spooler's job number.
    int PrintPage(std::vector<BYTE>& dm, void (*draw)(HDC) = nullptr) {
        OEMDEV* oem = Oem(dm);
        oem->dwCheckSum = OEMDevChecksum(oem);
        HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
        EXPECT_NE(dc, nullptr) << GetLastError();
        if (!dc) return 0;
        DOCINFOW info{};
        info.cbSize = sizeof info;
        info.lpszDocName = u"stamped";
        const int job = StartDocW(dc, &info);
        EXPECT_GT(job, 0) << GetLastError();
        EXPECT_GT(StartPage(dc), 0);
        if (draw) draw(dc);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        return job;
    }
    static std::string SpoolPath(int job) { return zt::SpoolFilePath(kPrinter, static_cast<DWORD>(job)); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Whether the platform writes text on printer DCs yet.
    static bool PrinterDcText() {
        HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
        if (!dc) return false;
        DOCINFOW info{};
        info.cbSize = sizeof info;
        info.lpszDocName = u"probe";
        bool ok = false;
        if (StartDocW(dc, &info) > 0 && StartPage(dc) > 0) {
            ok = ExtTextOutW(dc, 100, 100, 0, nullptr, u"x", 1, nullptr) != FALSE;
            EndPage(dc);
            AbortDoc(dc);
        }
        DeleteDC(dc);
        return ok;
    }

    // The driver folder's model data compiled again with one setting line of the default model's
    // features replaced (a model the default data does not describe).
    void UseModelFeature(const std::string& from, const std::string& to) {
        const fs::path data = fs::path(zt::ScratchDir("data"));
        fs::copy(fs::path(zt::SourceDir()) / "data", data, fs::copy_options::recursive);
        const fs::path features = data / "model" / "features.zpds";
        std::string text = Read(features.string());
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::ofstream(features, std::ios::binary | std::ios::trunc) << text;
        const zt::ProgramRun run = zt::RunProgram(
            {zt::BinDir() + "/zpdc", "-o", folder_ + "/ZELTOR_D.ZPD", (data / "zeltor_d.zpds").string()});
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    // The machine's face the stamps are drawn in, installed in the machine root's fonts.
    static bool InstallFace(const std::string& face) {
        return fs::exists(face) && PlatInstallFont(std::u16string(face.begin(), face.end()).c_str());
    }
    // The ink's box of every page, in points from the page's bottom left (the interpreter's bbox).
    struct Box {
        double x0, y0, x1, y1;
    };
    static std::vector<Box> InkBoxes(const std::string& output) {
        std::vector<Box> boxes;
        const std::regex line("%%HiResBoundingBox: ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+)");
        for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
            boxes.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
        return boxes;
    }

    // With ZELTOR_KEEP_PAGES set, the spool file and its pages at 100 dpi are kept there to be looked at.
    static void KeepPages(const std::string& spool, const std::string& name) {
        const char* keep = getenv("ZELTOR_KEEP_PAGES");
        if (!keep) return;
        const fs::path dir = fs::path(keep) / name;
        fs::create_directories(dir);
        fs::copy_file(spool, dir / "job.prn", fs::copy_options::overwrite_existing);
        zt::RenderSpoolFile(spool, dir.string(), 100, "png16m");
    }

    std::string folder_, log_;
};

TEST_F(DocumentEventPrint, TheJobIdentifierReachesTheHeaderAndTheNotificationLibrary) {
    std::vector<BYTE> dm = DefaultDevMode();
    const int job = PrintPage(dm);
    ASSERT_GT(job, 0);
    const zt::PjlJob pjl = zt::SplitPjl(Read(SpoolPath(job)));
    std::string id;
    const std::regex line("@PJL SET QZJOBID=\"(ACDE48[0-9A-F]{20})\"");
    for (const std::string& l : pjl.lines) {
        std::smatch m;
        if (std::regex_match(l, m, line)) id = m[1];
    }
    ASSERT_EQ(id.size(), 26u);
    EXPECT_EQ(Read(log_), id + " Stamp Printer\n");
    const zt::Rendered r = zt::RenderSpoolFile(SpoolPath(job), zt::ScratchDir("render"));
    if (!r.available) GTEST_SKIP() << r.output;
    EXPECT_TRUE(r.ok) << r.output;
}

TEST_F(DocumentEventPrint, AWatermarkPrintsWhereItsSettingsPutIt) {
    // The watermark's face in the machine root's fonts, as an installed system has it.
    const std::string face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(face)) GTEST_SKIP() << face << " is not installed";
    ASSERT_TRUE(PlatInstallFont(std::u16string(face.begin(), face.end()).c_str()));
    ASSERT_TRUE(PrinterDcText()) << "no text on the printer DC";
    std::vector<BYTE> dm = DefaultDevMode();
    OEMDEV* oem = Oem(dm);
    oem->bWmk = 1;
    WatermarkRecord& wm = oem->WmkInfo;
    // The document's copy of the installed printer's first watermark, moved: with its title and text
    // unchanged the job keeps the document's copy.
    oem->wWmkListPos = 0;
    std::memset(wm.szWmkTitle, 0, sizeof wm.szWmkTitle);
    std::memcpy(wm.szWmkTitle, u"Confidential", 26);
    std::memset(wm.szWmkStr, 0, sizeof wm.szWmkStr);
    std::memcpy(wm.szWmkStr, u"CONFIDENTIAL", 26);
    std::memset(wm.szFontName, 0, sizeof wm.szFontName);
    std::memcpy(wm.szFontName, u"DejaVu Sans", 24);
    wm.nStyle = 1;
    wm.wSize = 48;
    wm.crColor = 0;
    wm.nAngle = 0;
    wm.ptWmkPos = {0, 50};  // half way up from the centre: a quarter of the page from the top
    wm.wFrame = 3;
    wm.bMultiStamp = 0;
    wm.bFstPg = 0;
    const int job = PrintPage(dm);
    ASSERT_GT(job, 0);
    const zt::Rendered r = zt::RenderSpoolFile(SpoolPath(job), zt::ScratchDir("bbox"), 72, "bbox");
    if (!r.available) GTEST_SKIP() << r.output;
    ASSERT_TRUE(r.ok) << r.output;
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(r.output, m, std::regex("%%HiResBoundingBox: ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+)")))
        << r.output;
    const double x0 = std::stod(m[1]), y0 = std::stod(m[2]), x1 = std::stod(m[3]), y1 = std::stod(m[4]);
    // Letter (the default model's paper) in points: the mark is centred across and its centre a quarter down
    // from the top.
    const double width = 612, height = 792;
    EXPECT_NEAR((x0 + x1) / 2, width / 2, 30);
    EXPECT_NEAR(height - (y0 + y1) / 2, height / 4, 40);
    EXPECT_GT(x1 - x0, 100);
}

// A model whose driver draws the copy-protect pattern: every page is tiled with the pattern's text,
// the plain pattern in the text's colour, the composite one the text left white in a masked ground.
TEST_F(DocumentEventPrint, ACopyProtectPatternCoversThePage) {
    if (!InstallFace("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")) GTEST_SKIP() << "no face";
    UseModelFeature("CopyProtect            = TYPE2", "CopyProtect            = Driver");
    struct Case {
        const char* what;
        BYTE composite;
    } cases[] = {{"plain", 0}, {"composite", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> dm = DefaultDevMode();
        OEMDEV* oem = Oem(dm);
        oem->bCopyProtect = 1;
        oem->bCompositeMethod = c.composite;
        oem->nCPE_CP_Placement = oem->nCPE_SS_Placement = 1;  // beneath the page's drawing
        oem->nFixedStamp = 100;
        std::memset(oem->szCPText, 0, sizeof oem->szCPText);
        std::memcpy(oem->szCPText, u"COPY", 8);
        std::memset(oem->szCPFontName, 0, sizeof oem->szCPFontName);
        std::memcpy(oem->szCPFontName, u"Liberation Sans", 30);
        oem->nPatternSize = 0;
        oem->nAngle = 1;  // upright
        oem->nBackPattern = 1;
        oem->nPattern = 1;
        oem->nCPE_CP_Color = oem->nCPE_SS_Color = 0;
        const int job = PrintPage(dm);
        ASSERT_GT(job, 0);
        const std::string spool = SpoolPath(job);
        EXPECT_NE(Read(spool).find("CP0"), std::string::npos) << "the pattern's stream";
        KeepPages(spool, c.what);
        const zt::Rendered r = zt::RenderSpoolFile(spool, zt::ScratchDir("bbox"), 72, "bbox");
        if (!r.available) GTEST_SKIP() << r.output;
        ASSERT_TRUE(r.ok) << r.output;
        const std::vector<Box> boxes = InkBoxes(r.output);
        ASSERT_EQ(boxes.size(), 1u) << r.output;
        // Letter: the tiles reach from the printable area's top left to its bottom right.
        EXPECT_LT(boxes[0].x0, 40);
        EXPECT_LT(boxes[0].y0, 40);
        EXPECT_GT(boxes[0].x1, 612 - 40);
        EXPECT_GT(boxes[0].y1, 792 - 40);
    }
}

// A per-page list that puts a tab sheet before the first page: the sheet carries the tab's text as glyph
// outlines in the band of its first tab, reading upwards.
TEST_F(DocumentEventPrint, ATabSheetCarriesItsTextOnItsTab) {
    if (!InstallFace("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")) GTEST_SKIP() << "no face";
    // Per-page list 1 of the printing user: one item for page 1, a tab sheet before it.
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810\\Stamp Printer\\InterSheetList1",
                        0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const std::vector<BYTE> item = TabItem(u"1", 4, 1);  // a sheet of its own before the page, on tab 1
    // Letter in tenths of a millimetre, a 12.7 mm strip of five tabs, 10 mm above and below, 2 mm gaps.
    const LONG set[9] = {2, 2159, 2794, 127, 5, 10, 10, 2, 0};
    const DWORD count = 1;
    ASSERT_EQ(RegSetValueExW(key, u"ISPageListNum", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"ISPageListData1", 0, REG_BINARY, item.data(), 1236), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"TabSettingData1", 0, REG_BINARY, reinterpret_cast<const BYTE*>(set), sizeof set),
              ERROR_SUCCESS);
    RegCloseKey(key);
    std::vector<BYTE> dm = DefaultDevMode();
    OEMDEV* oem = Oem(dm);
    oem->CoverMFP.bUsePerPageSet = 1;
    oem->CoverMFP.nPerPageList = 1;
    const int job = PrintPage(dm);
    ASSERT_GT(job, 0);
    const std::string spool = SpoolPath(job);
    KeepPages(spool, "tab");
    const zt::Rendered r = zt::RenderSpoolFile(spool, zt::ScratchDir("bbox"), 72, "bbox");
    if (!r.available) GTEST_SKIP() << r.output;
    ASSERT_TRUE(r.ok) << r.output;
    const std::vector<Box> boxes = InkBoxes(r.output);
    ASSERT_GE(boxes.size(), 2u) << "the tab sheet and the page\n" << r.output;
    // The layout puts the baseline of the upward line 12.7 mm (the strip's width) plus its line height and
    // half the room left across the band (11.2 mm) from the sheet's left edge, and the line centred along tab
    // 1 (10 mm to 60.2 mm from the top); the outlines hang the ascent (7.7 mm) below that centre.
    const Box& tab = boxes[0];
    EXPECT_NEAR(tab.x1, 23.9 / 25.4 * 72, 3);
    EXPECT_GT(tab.x1 - tab.x0, 12) << "the glyphs' height across the line";
    EXPECT_NEAR(792 - (tab.y0 + tab.y1) / 2, (35.1 + 7.7) / 25.4 * 72, 4);
    EXPECT_NEAR(tab.y1 - tab.y0, 22.6 / 25.4 * 72, 4) << "\"Tab A\" at 24 points reads 22.6 mm upwards";
}

// A model whose UI core draws the tab texts on the job's DC (tab paper setting "Enable"): each page of a
// per-page list item with a tab carries the item's text in its tab's cell, drawn through the printer DC
// as the rendering core's text; an item without a fixed tab takes the one after the last used.
TEST_F(DocumentEventPrint, TheUiCoreDrawsEachTabTextOnTheTabItsItemNames) {
    if (!InstallFace("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")) GTEST_SKIP() << "no face";
    UseModelFeature("PPS_TabPaperSetting    = TYPE2", "PPS_TabPaperSetting    = Enable");
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810\\Stamp Printer\\InterSheetList1",
                        0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // Page 1 on tab 1, page 2 on the next tab; each the tab sheet itself, reading upwards, centred.
    const struct {
        const char16_t* page;
        LONG tab;
    } items[] = {{u"1", 1}, {u"2", 0}};
    for (int i = 0; i < 2; ++i) {
        const std::vector<BYTE> item = TabItem(items[i].page, 1, items[i].tab);
        const std::u16string name = i == 0 ? u"ISPageListData1" : u"ISPageListData2";
        ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_BINARY, item.data(), 1236), ERROR_SUCCESS);
    }
    // Letter in tenths of a millimetre whose body is 203.2 mm wide (a 12.7 mm strip), five tabs, 10 mm above
    // and below, 2 mm gaps.
    const LONG set[9] = {1, 2159, 2794, 2032, 5, 10, 10, 2, 0};
    const DWORD count = 2;
    ASSERT_EQ(RegSetValueExW(key, u"ISPageListNum", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"TabSettingData1", 0, REG_BINARY, reinterpret_cast<const BYTE*>(set), sizeof set),
              ERROR_SUCCESS);
    RegCloseKey(key);
    std::vector<BYTE> dm = DefaultDevMode();
    OEMDEV* oem = Oem(dm);
    oem->CoverMFP.bUsePerPageSet = 1;
    oem->CoverMFP.nPerPageList = 1;
    oem->dwCheckSum = OEMDevChecksum(oem);
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
    ASSERT_NE(dc, nullptr) << GetLastError();
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = u"tabs";
    const int job = StartDocW(dc, &info);
    ASSERT_GT(job, 0) << GetLastError();
    for (int page = 0; page < 2; ++page) {
        EXPECT_GT(StartPage(dc), 0);
        EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string spool = SpoolPath(job);
    KeepPages(spool, "uitab");
    const zt::Rendered r = zt::RenderSpoolFile(spool, zt::ScratchDir("bbox"), 72, "bbox");
    if (!r.available) GTEST_SKIP() << r.output;
    ASSERT_TRUE(r.ok) << r.output;
    const std::vector<Box> boxes = InkBoxes(r.output);
    ASSERT_EQ(boxes.size(), 2u) << r.output;
    // Tab n's cell runs down the strip from 10 mm + (n - 1) x 52.2 mm, 50.2 mm long; across it the strip
    // runs from 203.2 mm to the sheet's edge. The text is centred in the cell both ways.
    const double mm = 72 / 25.4;
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const Box& tab = boxes[static_cast<size_t>(n - 1)];
        EXPECT_GT(tab.x0, 203.2 * mm);
        EXPECT_LT(tab.x1, 215.9 * mm);
        EXPECT_NEAR((tab.x0 + tab.x1) / 2, 209.55 * mm, 3);
        EXPECT_NEAR(792 - (tab.y0 + tab.y1) / 2, (35.1 + (n - 1) * 52.2) * mm, 4);
        EXPECT_GT(tab.y1 - tab.y0, 15 * mm) << "\"Tab A\" at 24 points reads about 22 mm upwards";
    }
}

}  // namespace

// An overlay form captured from one job, its file and name given in the form file dialog, is registered
// for the user and prints on the page of the next job that chooses it.
TEST_F(DocumentEventPrint, AFormCapturedFromOneJobPrintsWithTheNext) {
    CreateDirectoryW(u"C:\\forms", nullptr);
    std::vector<BYTE> dm = DefaultDevMode();
    OEMDEV* oem = Oem(dm);
    oem->nOverlay_Switch_op = 1;  // create a form on the computer
    automation::AnswerNextDialog([](HWND dialog) {
        automation::Type(automation::FindControl(dialog, 0x0480), u"C:\\forms\\letter");
        automation::Type(automation::FindControl(dialog, 1281), u"Letterhead");
        automation::Click(automation::FindControl(dialog, IDOK));
    });
    // The form: a filled box in the page's top left.
    ASSERT_GT(PrintPage(dm,
                        [](HDC dc) {
                            SelectObject(dc, GetStockObject(BLACK_BRUSH));
                            Rectangle(dc, 300, 300, 1500, 900);
                        }),
              0);
    automation::ClearAnswers();
    const std::string form = Read(root_.path() + "/drive_c/forms/letter.ZFO");
    ASSERT_GT(form.size(), 224u) << "the form file holds its header and a body";
    EXPECT_EQ(form.substr(0, 4), "ZFO1");
    EXPECT_EQ(form[4], 2) << "version 2";
    EXPECT_EQ(std::string(form.c_str() + 16), "Letterhead");
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810\\Stamp Printer", 0, KEY_READ, &key),
        ERROR_SUCCESS);
    WCHAR path[MAX_PATH] = {};
    DWORD type = 0, size = sizeof path - 2;
    EXPECT_EQ(RegQueryValueExW(key, u"Form1", nullptr, &type, reinterpret_cast<BYTE*>(path), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::u16string(path), u"C:\\forms\\letter.ZFO");

    // The next job chooses the form for all its pages and draws nothing of its own.
    oem->nOverlay_Switch_op = 2;
    oem->nFormListPos = 0;
    oem->nOverlay = 2;
    const int job = PrintPage(dm);
    ASSERT_GT(job, 0);
    const zt::Rendered r = zt::RenderSpoolFile(SpoolPath(job), zt::ScratchDir("formbox"), 72, "bbox");
    if (!r.available) GTEST_SKIP() << r.output;
    ASSERT_TRUE(r.ok) << r.output;
    const std::vector<Box> boxes = InkBoxes(r.output);
    ASSERT_EQ(boxes.size(), 1u) << r.output;
    EXPECT_GT(boxes[0].x1 - boxes[0].x0, 50) << r.output;
    EXPECT_GT(boxes[0].y1 - boxes[0].y0, 20) << r.output;
    // Where the form job drew it: the top left quarter of the Letter page (in points from the bottom left).
    EXPECT_LT(boxes[0].x0, 306) << r.output;
    EXPECT_GT(boxes[0].y0, 396) << r.output;
}
