// The document pages of the installed driver in a context a host built from its option items (kinds
// 1 and 2), beside a sheet of the driver's own kind (0): what the pages choose lands in the host's
// standard items, the apply is reported, and the controls a host context lacks are hidden; and the
// preset settings viewer, whose rows depend on the kind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "installed_printer.h"
#include "option_item_host.h"
#include "device/papers/papers.h"
#include "settings_records.h"
#include "sheet_session.h"
#include "test_root.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/compstui.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/prsht.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/user.h"

namespace {

LPWSTR Id(WORD id) { return ztool::TextId(id); }

// The host with the shipped model's forms, sources and paper types it offers.
class Host : public ztool::OptionItemHost {
public:
    Host(BYTE kind, HANDLE printer, const DevModeWork& work, BYTE spoolPlace = CPSUI_HOST_SPOOL_OWN)
        : OptionItemHost(kind, printer, work, {u"Letter", u"A4", u"A3", u"Custom Size"},
                         {u"Auto Select", u"Tray 1", u"Tray 2"}, {u"Plain", u"Transparency"}, spoolPlace) {}
};
using Heard = ztool::OptionItemHost::Heard;

class HostContext : public zt::MachineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(InstallPrinter(u"Host Printer"));
        work_.DevModeExt.DevOption.nDisplayConstMsg = 1;
    }
    // The printer of the driver folder (the build's when empty) with its libraries loaded, and the
    // settings a host application gets from the driver.
    void InstallPrinter(std::u16string name, const std::string& folder = {}) {
        if (sheet_) DestroyWindow(sheet_);
        sheet_ = nullptr;
        if (templates_) FreeLibrary(templates_);
        if (procs_) FreeLibrary(procs_);
        templates_ = procs_ = nullptr;
        ASSERT_NO_FATAL_FAILURE(printer_.Install(name.c_str(), u"ZELTOR TL8810", PRINTER_ALL_ACCESS, u"LPT1:", folder));
        procs_ = LoadLibraryW((printer_.folder() + u"/ZELTOR_U.DLL").c_str());
        templates_ = LoadLibraryW((printer_.folder() + u"/ZELTOR_S.DLL").c_str());
        ASSERT_NE(procs_, nullptr);
        ASSERT_NE(templates_, nullptr);
        const LONG size = DocumentPropertiesW(nullptr, printer_, name.data(), nullptr, nullptr, 0);
        ASSERT_EQ(size, static_cast<LONG>(sizeof(DriverDevMode)));
        std::memset(&work_, 0, sizeof work_);
        ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(&work_.DevMode),
                                      nullptr, DM_OUT_BUFFER),
                  IDOK);
    }
    void TearDown() override {
        automation::ClearAnswers();
        PlatSetVersion(6, 1, 7601);
        if (sheet_) DestroyWindow(sheet_);
        if (templates_) FreeLibrary(templates_);
        if (procs_) FreeLibrary(procs_);
    }
    // Basics, Layout and Quality on the host's context; the sheet opens on Basics.
    void Open(Host& host) {
        const struct {
            WORD id;
            const char* proc;
        } kinds[] = {{200, "Prc_DocPaper1Proc"}, {201, "Prc_DocPaper2Proc"}, {205, "Prc_DocQualityMonoProc"}};
        PROPSHEETPAGEW pages[3] = {};
        for (int i = 0; i < 3; ++i) {
            pages[i].dwSize = sizeof pages[i];
            pages[i].hInstance = templates_;
            pages[i].pszTemplate = MAKEINTRESOURCEW(kinds[i].id);
            pages[i].pfnDlgProc = reinterpret_cast<DLGPROC>(GetProcAddress(procs_, kinds[i].proc));
            pages[i].lParam = host.context();
            ASSERT_NE(pages[i].pfnDlgProc, nullptr) << kinds[i].proc;
        }
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof header;
        header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
        header.pszCaption = u"Host";
        header.nPages = 3;
        header.ppsp = pages;
        sheet_ = reinterpret_cast<HWND>(PropertySheetW(&header));
        ASSERT_NE(sheet_, nullptr);
    }
    HWND Page(int index) {
        SendMessageW(sheet_, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
        return reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
    }
    // Chooses the combo item whose data holds the value at the offset, as a person picks it.
    static bool Choose(HWND page, int id, size_t at, LONG value) {
        HWND combo = GetDlgItem(page, id);
        const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            const auto* data =
                reinterpret_cast<const BYTE*>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
            LONG v = 0;
            if (!data || data == reinterpret_cast<const BYTE*>(CB_ERR)) continue;
            std::memcpy(&v, data + at, sizeof v);
            if (v != value) continue;
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
            return true;
        }
        return false;
    }
    static void Click(HWND page, int id, bool checked) {
        SendDlgItemMessageW(page, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    static void Copies(HWND page, LONG n) {
        SendDlgItemMessageW(page, 1012, UDM_SETPOS32, 0, n);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(1011, EN_CHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 1011)));
    }
    zt::InstalledPrinter printer_;
    HMODULE procs_ = nullptr, templates_ = nullptr;
    HWND sheet_ = nullptr;
    DevModeWork work_;
};

// Where the pages' list items keep their value: the Basics lists' items begin with it, the model's
// option rows (N-up, resolution) hold it after their size and name.
constexpr size_t kPageItemCode = 0, kOptionRowValue = 36;

TEST_F(HostContext, EachChoiceLandsInTheHostsItemOfItsKind) {
    for (BYTE kind : {BYTE(0), BYTE(1), BYTE(2)}) {
        SCOPED_TRACE(testing::Message() << "context kind " << int(kind));
        Host host(kind, printer_, work_);
        ASSERT_NO_FATAL_FAILURE(Open(host));
        const bool reports = kind != 0;
        HWND basics = Page(0);
        ASSERT_NE(basics, nullptr);
        host.heard().clear();

        const struct {
            const char* what;
            int page;
            int control;
            size_t at;  // combo: the value's place in the item data; SIZE_MAX: a click; 1: the copies
            LONG value;
            BYTE item;
            LONG sel;  // the host item's selection afterwards (reports only)
        } cases[] = {
            {"paper size A3", 0, 1000, kPageItemCode, 8, DMPUB_FORMNAME, 2},
            {"landscape", 0, 1023, SIZE_MAX, 1, DMPUB_ORIENTATION, 1},
            {"paper source Tray 2", 0, 1006, kPageItemCode, 258, DMPUB_DEFSOURCE, 2},
            {"three copies", 0, 1011, 1, 3, DMPUB_COPIES_COLLATE, 3},
            {"N-up on", 1, 1779, SIZE_MAX, 1, DMPUB_NUP, -1},
            {"4 pages per sheet", 1, 1025, kOptionRowValue, 2, DMPUB_NUP, 2},
            {"N-up off", 1, 1779, SIZE_MAX, 0, DMPUB_NUP, 0},
            {"two-sided", 1, 1286, kOptionRowValue, 2, DMPUB_DUPLEX, -1},
            {"resolution 600 dpi", 2, 1013, kOptionRowValue, 0, DMPUB_PRINTQUALITY, 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            HWND page = Page(c.page);
            ASSERT_NE(page, nullptr);
            const LONG before = host.item(c.item).Sel;
            const size_t heardBefore = host.heard().size();
            if (c.control == 1023) SendDlgItemMessageW(page, 1020, BM_SETCHECK, BST_UNCHECKED, 0);
            if (c.at == SIZE_MAX)
                Click(page, c.control, c.value != 0);
            else if (c.at == 1)
                Copies(page, c.value);
            else
                ASSERT_TRUE(Choose(page, c.control, c.at, c.value));
            if (!reports) {
                EXPECT_EQ(host.item(c.item).Sel, before);
                EXPECT_EQ(host.item(c.item).Flags & OPTIF_CHANGED, 0u);
                continue;
            }
            if (c.sel >= 0)
                EXPECT_EQ(host.item(c.item).Sel, c.sel);
            else
                EXPECT_NE(host.item(c.item).Sel, before);
            EXPECT_NE(host.item(c.item).Flags & OPTIF_CHANGED, 0u);
            bool told = false;
            for (size_t i = heardBefore; i < host.heard().size(); ++i)
                told = told || (host.heard()[i].reason == CPSUICB_REASON_SEL_CHANGED && host.heard()[i].item == c.item);
            EXPECT_TRUE(told);
        }
        // The resolution the host hears is the one the settings hold, and the DEVMODE follows it.
        if (reports) {
            EXPECT_EQ(host.item(DMPUB_PRINTQUALITY).Sel, host.settings().byResolution);
            EXPECT_EQ(host.devmode().dmPrintQuality, host.settings().nResoH);
        }

        // Collate: the copies item's check box.
        HWND page = Page(0);
        Click(page, 1014, true);
        EXPECT_EQ((host.item(DMPUB_COPIES_COLLATE).Flags & OPTIF_ECB_CHECKED) != 0, reports);
        EXPECT_EQ(host.devmode().dmCollate == DMCOLLATE_TRUE, reports);

        // The apply reaches the host.
        host.heard().clear();
        SendMessageW(sheet_, PSM_APPLY, 0, 0);
        bool applied = false;
        for (const Heard& h : host.heard()) applied = applied || h.reason == CPSUICB_REASON_APPLYNOW;
        EXPECT_EQ(applied, reports);
        EXPECT_EQ((host.host().dwFlags & CPSUI_HOST_CHANGED) != 0, reports);
        if (!reports) {
            EXPECT_TRUE(host.heard().empty());
        }

        // The Quality page of a host context has no pattern and compression controls.
        HWND quality = Page(2);
        for (int id : {1304, 1299})
            if (GetDlgItem(quality, id)) {
                EXPECT_EQ(IsWindowVisible(GetDlgItem(quality, id)) != FALSE, !reports) << id;
            }
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

// Raising the copies or switching collation off, with transparency interleave on a transparency
// paper type, asks first: No keeps the interleave and refuses the change, Yes switches it off.
TEST_F(HostContext, UncollatedCopiesOfTransparenciesAskBeforeTheInterleaveGoes) {
    for (const bool byCollate : {false, true}) {
        for (const int answer : {IDNO, IDYES}) {
            SCOPED_TRACE(testing::Message()
                         << (byCollate ? "collate off" : "three copies") << ", " << (answer == IDYES ? "Yes" : "No"));
            work_.DevMode.OEMDev.bOHP = 1;
            work_.DevMode.OEMDev.bCollate = byCollate ? 1 : 0;
            work_.DevMode.OEMDev.nCopies = byCollate ? 3 : 1;
            work_.DevMode.OEMDev.nMediaType = 10;
            Host host(CPSUI_HOST_CONTEXT_KIND_1, printer_, work_);
            ASSERT_NO_FATAL_FAILURE(Open(host));
            HWND basics = Page(0);
            std::u16string asked;
            automation::AnswerNextMessageBox([&](const std::u16string& text, const std::u16string&, UINT) {
                asked = text;
                return answer;
            });
            if (byCollate)
                Click(basics, 1014, false);
            else
                Copies(basics, 3);
            EXPECT_NE(asked.find(u"Transparency interleave needs collated copies"), std::u16string::npos)
                << std::string(asked.begin(), asked.end());
            const bool yes = answer == IDYES;
            EXPECT_EQ(host.settings().bOHP, yes ? 0 : 1);
            if (byCollate) {
                EXPECT_EQ(host.settings().bCollate, yes ? 0 : 1);
                EXPECT_EQ(IsDlgButtonChecked(basics, 1014) == BST_CHECKED, !yes);
            } else {
                EXPECT_EQ(host.settings().nCopies, yes ? 3 : 1);
                EXPECT_EQ(host.item(DMPUB_COPIES_COLLATE).Sel, yes ? 3 : 1);
            }
            DestroyWindow(sheet_);
            sheet_ = nullptr;
        }
    }
}

TEST_F(HostContext, ManualZoomWithABookletAsksAndTheBookletGoes) {
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        work_.DevMode.OEMDev.nDuplex = 3;
        work_.DevMode.OEMDev.bScaleAuto = 1;
        Host host(CPSUI_HOST_CONTEXT_KIND_2, printer_, work_);
        ASSERT_NO_FATAL_FAILURE(Open(host));
        HWND basics = Page(0);
        std::u16string asked;
        automation::AnswerNextMessageBox([&](const std::u16string& text, const std::u16string&, UINT) {
            asked = text;
            return answer;
        });
        SendDlgItemMessageW(basics, 1227, BM_SETCHECK, BST_UNCHECKED, 0);
        Click(basics, 1228, true);
        EXPECT_NE(asked.find(u"cannot be used for a booklet"), std::u16string::npos);
        EXPECT_EQ(host.settings().nDuplex, answer == IDYES ? 1 : 3);
        EXPECT_EQ(host.settings().bScaleAuto, answer == IDYES ? 0 : 1);
        EXPECT_EQ(IsDlgButtonChecked(basics, 1227) == BST_CHECKED, answer == IDNO);
        if (answer == IDYES) {
            EXPECT_EQ(host.item(DMPUB_DUPLEX).Sel, 0);  // "None"
        }
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

// Every constraint pass of a host context ends with the host's standard items set from the settings,
// so a sheet that opens already shows the host what the settings hold; on Windows NT 4.0 also the
// host's item 464 (the N-up number).
TEST_F(HostContext, TheHostsItemsFollowTheSettingsWhenThePagesOpen) {
    for (const bool nt4 : {false, true}) {
        SCOPED_TRACE(nt4 ? "Windows NT 4.0" : "Windows 7");
        if (nt4) PlatSetVersion(4, 0, 1381);
        OEMDEV& o = work_.DevMode.OEMDev;
        o.nOrientation = 2;
        o.nDefaultSource = 258;
        o.nPaperSize = 8;
        o.nCopies = 4;
        o.bCollate = 1;
        o.bNup = 1;
        o.nNup = 2;
        Host host(CPSUI_HOST_CONTEXT_KIND_1, printer_, work_);
        ASSERT_NO_FATAL_FAILURE(Open(host));
        const struct {
            BYTE item;
            LONG sel;
        } cases[] = {{DMPUB_ORIENTATION, 1},    {DMPUB_DEFSOURCE, 2}, {DMPUB_FORMNAME, 2},
                     {DMPUB_COPIES_COLLATE, 4}, {DMPUB_NUP, 2},       {DMPUB_DUPLEX, 0}};
        for (const auto& c : cases) EXPECT_EQ(host.item(c.item).Sel, c.sel) << int(c.item);
        EXPECT_NE(host.item(DMPUB_COPIES_COLLATE).Flags & OPTIF_ECB_CHECKED, 0u);
        EXPECT_EQ(host.named464().Sel, nt4 ? 2 : 0);
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

// The driver lays out and prints both sides itself: a host whose spooler would put several pages on a
// sheet or print both sides has those items put back by the page's refresh, wherever the context says
// they are (its own record or the record it links to); the sheet and the preset combo see a change.
// A sheet of the driver's own kind leaves them alone.
TEST_F(HostContext, TheHostsSpoolLayoutAndDuplexAreResetWhenAPageOpens) {
    const struct {
        BYTE kind;
        BYTE place;
        bool layoutSet, duplexSet;
    } cases[] = {
        {0, CPSUI_HOST_SPOOL_OWN, true, true},
        {CPSUI_HOST_CONTEXT_KIND_1, CPSUI_HOST_SPOOL_OWN, true, false},
        {CPSUI_HOST_CONTEXT_KIND_1, CPSUI_HOST_SPOOL_OWN, false, true},
        {CPSUI_HOST_CONTEXT_KIND_2, CPSUI_HOST_SPOOL_LINKED, true, true},
        {CPSUI_HOST_CONTEXT_KIND_2, CPSUI_HOST_SPOOL_LINKED, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << ", place " << int(c.place) << ", layout "
                                        << c.layoutSet << ", duplex " << c.duplexSet);
        work_.DevMode.OEMDev.byPresetKind = 0;
        Host host(c.kind, printer_, work_, c.place);
        host.spoolLayout().Sel = c.layoutSet ? 2 : 0;
        host.spoolDuplex().Sel = c.duplexSet ? 1 : 0;
        ASSERT_NO_FATAL_FAILURE(Open(host));
        const bool resets = c.kind != 0;
        const bool changed = resets && (c.layoutSet || c.duplexSet);
        EXPECT_EQ(host.spoolLayout().Sel, c.layoutSet && !resets ? 2 : 0);
        EXPECT_EQ(host.spoolDuplex().Sel, c.duplexSet && !resets ? 1 : 0);
        EXPECT_EQ((host.spoolLayout().Flags & OPTIF_CHANGED) != 0, resets && c.layoutSet);
        EXPECT_EQ((host.spoolDuplex().Flags & OPTIF_CHANGED) != 0, resets && c.duplexSet);
        EXPECT_EQ((host.spoolRecord().dwFlags & CPSUI_HOST_CHANGED) != 0, resets && changed);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(sheet_, IDC_PROPSHEET_APPLY)) != FALSE, changed);
        EXPECT_EQ(host.settings().byPresetKind, changed ? 3 : 0);  // "Untitled"
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

// The standard duplex field of the page data follows the two-sided setting after every constraint
// pass, but only when the page data carries that field.
TEST_F(HostContext, ThePageDatasDuplexFollowsTheSettingsWhenItCarriesTheField) {
    const struct {
        BYTE kind;
        BYTE nDuplex;
        bool carries;
        short dmDuplex;                           // afterwards; it starts at 1
    } cases[] = {{1, 2, true, DMDUP_HORIZONTAL},  // a portrait sheet bound on its long edge flips on the short one
                 {2, 3, true, DMDUP_VERTICAL},
                 {1, 2, false, DMDUP_SIMPLEX},
                 {2, 1, true, DMDUP_SIMPLEX},
                 {0, 2, true, DMDUP_SIMPLEX}};  // the driver's own sheet sets it when the settings are stored
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << ", nDuplex " << int(c.nDuplex)
                                        << (c.carries ? ", with" : ", without") << " the duplex field");
        work_.DevMode.OEMDev.nDuplex = c.nDuplex;
        work_.DevMode.dmPublic.dmDuplex = DMDUP_SIMPLEX;
        if (c.carries)
            work_.DevMode.dmPublic.dmFields |= DM_DUPLEX;
        else
            work_.DevMode.dmPublic.dmFields &= ~static_cast<DWORD>(DM_DUPLEX);
        Host host(c.kind, printer_, work_);
        ASSERT_NO_FATAL_FAILURE(Open(host));
        EXPECT_EQ(host.devmode().dmDuplex, c.dmDuplex);
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

TEST(HostContextHead, OnlyKindsOneAndTwoWithWholeItems) {
    std::vector<BYTE> context(64, 0xAB);
    OPTITEM item{};
    item.cbSize = sizeof item;
    item.DMPubID = DMPUB_NUP;
    CPSUIHOSTITEMS host{};
    host.cbSize = sizeof host;
    host.cOptItem = 1;
    host.pOptItem = &item;
    const struct {
        BYTE kind;
        SIZE_T size;
        bool whole;
        BOOL made;
    } cases[] = {{1, 64, true, TRUE},  {2, 64, true, TRUE}, {0, 64, true, FALSE},
                 {3, 64, true, FALSE}, {1, 4, true, FALSE}, {1, 64, false, FALSE}};
    for (const auto& c : cases) {
        std::fill(context.begin(), context.end(), 0);
        CPSUIHOSTITEMS* h = &host;
        CPSUIHOSTITEMS broken = host;
        broken.pOptItem = nullptr;
        if (!c.whole) h = &broken;
        EXPECT_EQ(PlatInitHostSheetContext(context.data(), c.size, c.kind, h), c.made) << int(c.kind);
        EXPECT_EQ(PlatHostContextItems(context.data()), c.made ? h : nullptr) << int(c.kind);
        EXPECT_EQ(PlatHostContextKind(context.data()), c.made ? c.kind : 0);
    }
    // The spool items' place: the host's own record or the whole record it links to; none by default.
    PlatInitHostSheetContext(context.data(), context.size(), 1, &host);
    EXPECT_EQ(PlatHostSpoolItems(context.data()), nullptr);
    EXPECT_FALSE(PlatSetHostSpoolPlace(context.data(), 3));
    EXPECT_TRUE(PlatSetHostSpoolPlace(context.data(), CPSUI_HOST_SPOOL_OWN));
    EXPECT_EQ(PlatHostSpoolItems(context.data()), &host);
    EXPECT_TRUE(PlatSetHostSpoolPlace(context.data(), CPSUI_HOST_SPOOL_LINKED));
    EXPECT_EQ(PlatHostSpoolItems(context.data()), nullptr);
    CPSUIHOSTITEMS linked{};
    linked.cbSize = sizeof linked;
    host.pLinked = &linked;
    EXPECT_EQ(PlatHostSpoolItems(context.data()), &linked);
    host.pLinked = nullptr;
    std::fill(context.begin(), context.end(), 0);
    EXPECT_FALSE(PlatSetHostSpoolPlace(context.data(), CPSUI_HOST_SPOOL_OWN));
    EXPECT_EQ(context[1], 0);

    EXPECT_EQ(PlatFindHostItem(&host, DMPUB_NUP, FALSE), &item);
    EXPECT_EQ(PlatFindHostItem(&host, DMPUB_DUPLEX, FALSE), nullptr);
    EXPECT_EQ(PlatFindHostItem(&host, 464, TRUE), nullptr);
    item.pName = reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(464));
    EXPECT_EQ(PlatFindHostItem(&host, 464, TRUE), &item);
    // Parameters by text (without case) or by string id.
    WCHAR a4[] = u"A4";
    OPTPARAM params[2] = {};
    params[0].pData = a4;
    params[1].pData = Id(IDS_CPSUI_NUP_NORMAL);
    OPTTYPE type{};
    type.Count = 2;
    type.pOptParam = params;
    item.pOptType = &type;
    WCHAR lower[] = u"a4", other[] = u"A5";
    EXPECT_EQ(PlatFindHostItemParam(&item, lower), 0);
    EXPECT_EQ(PlatFindHostItemParam(&item, other), -1);
    EXPECT_EQ(PlatFindHostItemParam(&item, Id(IDS_CPSUI_NUP_NORMAL)), 1);
    EXPECT_EQ(PlatFindHostItemParam(&item, Id(IDS_CPSUI_NUP_NORMAL + 1)), -1);
    EXPECT_EQ(PlatFindHostItemParam(&item, nullptr), -1);
}

using Features = std::vector<std::pair<std::string, std::string>>;

// The viewer's tabs by their item parameter less one.
enum Tab { kBasic, kLayout, kFinisher, kCover, kWatermarks, kQuality, kOther };

struct Row {
    std::u16string label, value1, value2;
    int image = 0, indent = 0;
};

std::vector<Row> ReadRows(HWND list) {
    std::vector<Row> rows;
    const LRESULT n = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        Row r;
        std::u16string* cells[] = {&r.label, &r.value1, &r.value2};
        for (int col = 0; col < 3; ++col) {
            WCHAR text[260] = {};
            LVITEMW get = {};
            get.iSubItem = col;
            get.pszText = text;
            get.cchTextMax = 260;
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&get));
            *cells[col] = text;
        }
        LVITEMW item = {};
        item.mask = LVIF_IMAGE | LVIF_INDENT;
        item.iItem = static_cast<int>(i);
        SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        r.image = item.iImage;
        r.indent = item.iIndent;
        rows.push_back(r);
    }
    return rows;
}

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::string Listing(const std::vector<Row>& rows) {
    std::string s;
    for (const Row& r : rows)
        s += "\"" + Narrow(r.label) + "\" | \"" + Narrow(r.value1) + "\" | \"" + Narrow(r.value2) + "\" image " +
             std::to_string(r.image) + " indent " + std::to_string(r.indent) + "\n";
    return s;
}

const Row* Find(const std::vector<Row>& rows, const std::u16string& label) {
    for (const Row& r : rows)
        if (r.label == label) return &r;
    return nullptr;
}

// The settings viewer of the Edit Easy Set popup, opened from the Basics page as a person opens it: a
// preset is saved with the settings of the case, chosen in the popup and the viewer's tab read row by
// row. The cases are the rows that depend on the model, the system and on whether the sheet is the
// driver's own or a host's.
class PresetViewerRows : public HostContext {
protected:
    void SetUp() override {}
    // A printer of its own of the model with the features changed (its driver folder made once).
    void Install(const Features& features) {
        if (features.empty()) {
            folder_.clear();
        } else if (features != folderFeatures_) {
            std::string error;
            folder_ = zt::DriverFolderWithFeatures(features, &error);
            ASSERT_FALSE(folder_.empty()) << error;
            folderFeatures_ = features;
        }
        ASSERT_NO_FATAL_FAILURE(
            InstallPrinter(u"Viewer Printer " + std::u16string(1, static_cast<char16_t>(u'A' + printers_++)), folder_));
    }

    // The Basics page on the context, a preset "Case" saved from its settings, and the rows the viewer
    // shows for it on the tab.
    std::vector<Row> ViewerRows(BYTE kind, Tab tab) {
        Host host(kind, printer_, work_);
        Open(host);
        HWND basics = sheet_ ? Page(0) : nullptr;
        EXPECT_NE(basics, nullptr);
        if (!basics) return {};

        bool saved = false;
        automation::AnswerNextDialog([&](HWND d) {
            saved = automation::Type(GetDlgItem(d, 1901), u"Case") &&
                    automation::Check(GetDlgItem(d, 1904), BST_UNCHECKED) && automation::Click(GetDlgItem(d, IDOK));
        });
        EXPECT_TRUE(automation::Click(GetDlgItem(basics, 1133)));
        EXPECT_TRUE(saved);
        std::vector<Row> rows;
        bool viewed = false;
        automation::AnswerNextDialog([&](HWND d) {
            viewed = automation::ChooseItemText(GetDlgItem(d, 1907), u"Case") &&
                     automation::Click(GetDlgItem(d, 1914)) && automation::ChooseTab(GetDlgItem(d, 1915), tab);
            rows = ReadRows(GetDlgItem(d, 1916));
        });
        EXPECT_TRUE(automation::Click(GetDlgItem(basics, 1134)));
        EXPECT_TRUE(viewed);
        DestroyWindow(sheet_);
        sheet_ = nullptr;
        return rows;
    }

    std::string folder_;
    Features folderFeatures_;
    int printers_ = 0;
};

void Booklet(OEMDEV& o) {
    o.nDuplex = 3;
    o.nBookletOrder = 1;
}
// Portrait sheets bound on an edge of a four-edge model.
void BoundRight(OEMDEV& o) { o.nBinding = 1; }
void TwoUpBoundTop(OEMDEV& o) {
    o.bNup = 1;
    o.nNup = 1;
    o.nBinding = 2;
}
void SixteenUp(OEMDEV& o) {
    o.bNup = 1;
    o.nNup = 6;
}
// A user-defined paper in inches on a model whose sizes have three decimals, printed on a user-defined
// output size in millimetres.
void CustomOutput(OEMDEV& o) {
    o.nPaperSize = 256;
    o.byUnitInUserDefPaper = 1;
    o.sizInUserDefPaperIN = {8250, 10125};
    o.sizInUserDefPaperMM = {2096, 2572};
    o.nOutPaperSize = 256;
    o.byUnitOutUserDefPaper = 0;
    o.sizOutUserDefPaperMM = {2105, 2970};
    o.sizOutUserDefPaperIN = {8287, 11693};
}

void PrintersPaper(OEMDEV& o) {
    o.nPaperSize = 512;
    o.byUnitInUserDefPaper = 0;
}
void PrintersPaperInInches(OEMDEV& o) {
    o.nPaperSize = 512;
    o.byUnitInUserDefPaper = 1;
}

TEST_F(PresetViewerRows, RowsFollowTheModelTheSystemAndTheSheetsKind) {
    const Features fourEdges = {{"BindingEdge            = Standard", "BindingEdge            = 4Bind"}};
    const Features radio = {{"SelectColorUI          = ComboBox", "SelectColorUI          = RadioButton"}};
    // A model whose colour settings stand apart from a colour adjustment it lacks.
    const Features settingsOnly = {{"Dlg_ColorAdjust        = TYPE2", "Dlg_ColorAdjust        = Disable"},
                                   {"Dlg_ColorSetting       = TYPE2", "Dlg_ColorSetting       = TYPE7"}};
    const struct {
        const char* what;
        Features features;
        BYTE kind;
        bool nt4;
        void (*settings)(OEMDEV&);
        Tab tab;
        const char16_t* label;
        bool shown;
        const char16_t* value;  // its first value when shown (null: not checked)
    } cases[] = {
        {"a booklet", {}, 0, false, Booklet, kLayout, u"Booklet binding", true, u"Booklet Left"},
        {"a booklet on Windows NT 4.0", {}, 0, true, Booklet, kLayout, u"Booklet binding", false, nullptr},
        {"a host's booklet on Windows NT 4.0", {}, 1, true, Booklet, kLayout, u"Booklet border", true, nullptr},
        {"1-sided", {}, 0, false, nullptr, kLayout, u"Booklet binding", false, nullptr},
        {"a colour list on a host's sheet", {}, 1, false, nullptr, kQuality, u"Color mode", true, nullptr},
        {"colour buttons", radio, 0, false, nullptr, kQuality, u"Color mode", true, nullptr},
        {"colour buttons on a host's sheet", radio, 1, false, nullptr, kQuality, u"Color mode", false, nullptr},
        {"colour settings without a colour adjustment", settingsOnly, 0, false, nullptr, kQuality, u"RGB source", true,
         nullptr},
        {"no colour adjustment", settingsOnly, 0, false, nullptr, kQuality, u"Color adjustment", false, nullptr},
        {"a four-edge binding along the sheet", fourEdges, 0, false, BoundRight, kLayout, u"Binding edge", true,
         u"Long Edge Right"},
        {"a four-edge binding across a sheet of two pages", fourEdges, 0, false, TwoUpBoundTop, kLayout,
         u"Binding edge", true, u"Long Edge Top"},
        {"a four-edge binding of sixteen pages a sheet", fourEdges, 0, false, SixteenUp, kLayout, u"Binding edge",
         false, nullptr},
        {"a custom output size in millimetres",
         {},
         0,
         false,
         CustomOutput,
         kBasic,
         u"Output size",
         true,
         u"Custom Size (210.5x297mm)"},
        {"a custom paper size in inches",
         {},
         0,
         false,
         CustomOutput,
         kBasic,
         u"Paper size",
         true,
         u"Custom Size (8.25x10.125\")"},
        {"a custom paper of the printer in millimetres",
         {},
         0,
         false,
         PrintersPaper,
         kBasic,
         u"Paper size",
         true,
         u"Leaflet (148.5x200mm)"},
        {"a custom paper of the printer in inches",
         {},
         0,
         false,
         PrintersPaperInInches,
         kBasic,
         u"Paper size",
         true,
         u"Leaflet (5.846x7.874\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Install(c.features));
        PlatSetVersion(c.nt4 ? 4 : 6, c.nt4 ? 0 : 1, c.nt4 ? 1381 : 7601);
        if (c.settings) c.settings(work_.DevMode.OEMDev);
        // The printer's own custom paper 512, in the unit the case's settings name.
        if (work_.DevMode.OEMDev.nPaperSize == 512) {
            CustomPaperBlock block = {};
            block.nLocal = 1;
            CustomPaperEntry& e = block.Entries[0];
            std::memcpy(e.szName, u"Leaflet", sizeof u"Leaflet");
            e.nWidth = 148500;
            e.nLength = 200000;
            e.nImageRight = e.nWidth;
            e.nImageBottom = e.nLength;
            e.wPaper = 512;
            e.wUnit = work_.DevMode.OEMDev.byUnitInUserDefPaper;
            ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"CustomPaperData"), REG_BINARY,
                                      reinterpret_cast<BYTE*>(&block), sizeof block),
                      static_cast<DWORD>(ERROR_SUCCESS));
        }
        work_.DevMode.OEMDev.bJobOffset = 1;  // not the Default entry's settings: the sheet can save them
        const std::vector<Row> rows = ViewerRows(c.kind, c.tab);
        ASSERT_FALSE(rows.empty());
        const Row* row = Find(rows, c.label);
        EXPECT_EQ(row != nullptr, c.shown) << Listing(rows);
        if (row && c.value) {
            EXPECT_EQ(Narrow(row->value1), Narrow(c.value)) << Listing(rows);
        }
    }
}

}  // namespace
