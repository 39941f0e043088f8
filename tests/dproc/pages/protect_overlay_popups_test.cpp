// The copy-protect colour, density and distribution-number popups, the simple pattern popup and the
// device overlay popups, run over a sheet session as their openers run them: what OK keeps, what
// Cancel puts back, the refusals, and the device's overlays chosen from the sortable file table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/devcom_area.h"
#include "dproc_fixture.h"
#include "base/session_accessors.h"
#include "dialogs/stamps/copy_protect_sub_dialogs.h"
#include "dialogs/overlay/device_overlay_dialogs.h"
#include "pages/document/stamp_lists.h"
#include "sheet_session.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/user.h"

namespace {

class ProtectOverlayPopups : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        ASSERT_TRUE(ResetBuiltInOptionLists());
        templates_ = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
        ASSERT_NE(templates_, nullptr);
        ProcSetDialogResourceModule(templates_);
        session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
        session_->nPermission = 1;
        automation::WatchMessageBoxes(
            [this](const std::u16string&, const std::u16string&, UINT, int, bool) { ++boxes_; });
    }
    void TearDown() override {
        automation::WatchMessageBoxes(nullptr);
        if (dlg_) DestroyWindow(dlg_);
        ProcSetDialogResourceModule(nullptr);
        if (templates_) FreeLibrary(templates_);
        dt::ServicesTest::TearDown();
    }
    HWND Open(WORD id, DLGPROC proc) {
        if (dlg_) DestroyWindow(dlg_);
        dlg_ =
            CreateDialogParamW(templates_, MAKEINTRESOURCEW(id), nullptr, proc, reinterpret_cast<LPARAM>(&page_.page));
        if (dlg_) ShowWindow(dlg_, SW_SHOW);
        return dlg_;
    }
    void Command(int id, int code = BN_CLICKED) {
        SendMessageW(dlg_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dlg_, id)));
    }
    std::u16string Text(int id) {
        WCHAR text[128] = {};
        GetDlgItemTextW(dlg_, id, text, 128);
        return text;
    }
    void Type(int id, const char16_t* text) { SetDlgItemTextW(dlg_, id, text); }
    // Chooses the combo item with this value, as a confirmed choice.
    bool Choose(int id, LONG value) {
        HWND c = GetDlgItem(dlg_, id);
        const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            const auto* r =
                reinterpret_cast<const OptionItem*>(SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
            if (r && r->nValue == value) {
                SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                Command(id, CBN_SELENDOK);
                return true;
            }
        }
        return false;
    }
    LONG SelectedValue(int id) {
        HWND c = GetDlgItem(dlg_, id);
        const LRESULT at = SendMessageW(c, CB_GETCURSEL, 0, 0);
        if (at < 0) return -1;
        return reinterpret_cast<const OptionItem*>(SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0))->nValue;
    }
    OEMDEV& doc() { return *GetDocSettings(page_); }
    std::u16string Face(const WCHAR* field) { return std::u16string(field, field + 31).c_str(); }

    HMODULE templates_ = nullptr;
    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
    HWND dlg_ = nullptr;
    int boxes_ = 0;
};

// ---- Colour and density --------------------------------------------------------------------

struct ColourCase {
    const char* what;
    WORD id;
    DLGPROC proc;
    int density, densityBar, contrast;  // contrast 0: none
    bool stamp;
};
const ColourCase kColourCases[] = {
    {"copy protect 2090", 2090, CopyProtectColorDlgProc, 2095, 2094, 2101, false},
    {"stamp 2103", 2103, StampColorDlgProc, 2109, 2108, 0, true},
    {"copy security 216", 216, CopyColorAdjustDlgProc, 3216, 3215, 3224, false},
};

TEST_F(ProtectOverlayPopups, ColourPopupsKeepOnOkAndPutBackOnCancel) {
    for (const ColourCase& c : kColourCases) {
        SCOPED_TRACE(c.what);
        doc().nCPE_CP_Color = doc().nCPE_SS_Color = 1;
        doc().nCPE_CP_Density = doc().nCPE_SS_Density = 0;
        doc().nCPE_CP_Contrast = 0;
        doc().nCSE_CopyProtectOp = 3;
        ASSERT_NE(Open(c.id, c.proc), nullptr);
        // Without a rule for the box the density runs from -1 to +1; the colour stays hidden.
        EXPECT_EQ(SendDlgItemMessageW(dlg_, c.densityBar, TBM_GETRANGEMIN, 0, 0), -1);
        EXPECT_EQ(SendDlgItemMessageW(dlg_, c.densityBar, TBM_GETRANGEMAX, 0, 0), 1);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg_, c.id == 216 ? 3212 : c.id == 2103 ? 2105 : 2092)));
        // "1a" is cut to "1" and stored; the track bar follows.
        Type(c.density, u"1a");
        EXPECT_EQ(Text(c.density), u"1");
        EXPECT_EQ(c.stamp ? doc().nCPE_SS_Density : doc().nCPE_CP_Density, 1);
        EXPECT_EQ(SendDlgItemMessageW(dlg_, c.densityBar, TBM_GETPOS, 0, 0), 1);
        if (c.contrast) {
            Type(c.contrast, u"-2");
            EXPECT_EQ(doc().nCPE_CP_Contrast, -2);
        }
        Command(IDOK);
        EXPECT_EQ(c.stamp ? doc().nCPE_SS_Density : doc().nCPE_CP_Density, 1);
        if (c.contrast) {
            EXPECT_EQ(doc().nCPE_CP_Contrast, -2);
        }

        // A value beyond the range stays in the box unstored; OK keeps the focus there.
        ASSERT_NE(Open(c.id, c.proc), nullptr);
        Type(c.density, u"5");
        EXPECT_EQ(c.stamp ? doc().nCPE_SS_Density : doc().nCPE_CP_Density, 1);
        Command(IDOK);
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, c.density));
        // Cancel puts back everything changed since the popup opened.
        Type(c.density, u"-1");
        EXPECT_EQ(c.stamp ? doc().nCPE_SS_Density : doc().nCPE_CP_Density, -1);
        if (c.contrast) Type(c.contrast, u"2");
        Command(IDCANCEL);
        EXPECT_EQ(c.stamp ? doc().nCPE_SS_Density : doc().nCPE_CP_Density, 1);
        if (c.contrast) {
            EXPECT_EQ(doc().nCPE_CP_Contrast, -2);
        }
    }
}

TEST_F(ProtectOverlayPopups, CopySecurityContrastIsOffForTheRepeatableStamp) {
    doc().nCSE_CopyProtectOp = 4;
    ASSERT_NE(Open(216, CopyColorAdjustDlgProc), nullptr);
    for (int id : {3222, 3223, 3224, 3225}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg_, id))) << id;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg_, 3216)));
}

// ---- Distribution number ---------------------------------------------------------------------

TEST_F(ProtectOverlayPopups, DistributionNumberPreviewOkAndCancel) {
    doc().dwStartNumber = 1;
    doc().bDigit = 0;
    ASSERT_NE(Open(183, ShareNumberDlgProc), nullptr);
    EXPECT_EQ(Text(2169), u"00000001");
    Type(2109, u"12345");
    EXPECT_EQ(doc().dwStartNumber, 12345);
    EXPECT_EQ(Text(2169), u"00012345");
    SendDlgItemMessageW(dlg_, 2167, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageW(dlg_, 2168, BM_SETCHECK, BST_CHECKED, 0);
    Command(2168);
    EXPECT_EQ(Text(2169), u"12345");
    // 0 keeps the number stored and the preview; OK refuses it with the limits.
    Type(2109, u"0");
    EXPECT_EQ(doc().dwStartNumber, 12345);
    EXPECT_EQ(Text(2169), u"12345");
    boxes_ = 0;
    Command(IDOK);
    EXPECT_EQ(boxes_, 1);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 2109));
    Type(2109, u"77");
    Command(IDOK);
    EXPECT_EQ(doc().dwStartNumber, 77);
    EXPECT_EQ(doc().bDigit, 1);
    ASSERT_NE(Open(183, ShareNumberDlgProc), nullptr);
    Type(2109, u"99999999");
    EXPECT_EQ(doc().dwStartNumber, 99999999);
    Command(IDCANCEL);
    EXPECT_EQ(doc().dwStartNumber, 77);
}

// ---- Simple pattern --------------------------------------------------------------------------

TEST_F(ProtectOverlayPopups, SimplePatternStoresStringAndPatternOrPutsThemBack) {
    doc().nStampType = 0;
    doc().nFixedStamp = 1;
    doc().nBackPattern = 1;
    ASSERT_NE(Open(198, CopyProtectPatternDlgProc), nullptr);
    EXPECT_EQ(SelectedValue(2129), 1);
    EXPECT_EQ(SelectedValue(2155), 1);
    ASSERT_TRUE(Choose(2155, 4));
    EXPECT_EQ(+doc().nBackPattern, 4);
    ASSERT_TRUE(Choose(2129, 5));
    EXPECT_EQ(+doc().nFixedStamp, 5);
    Command(IDCANCEL);
    EXPECT_EQ(+doc().nBackPattern, 1);
    EXPECT_EQ(+doc().nFixedStamp, 1);
    // A machine-setting string is recorded as such, never as the fixed string of that value.
    doc().nStampType = 1;
    doc().nRecordStamp = 3;
    ASSERT_NE(Open(198, CopyProtectPatternDlgProc), nullptr);
    const LRESULT at = SendDlgItemMessageW(dlg_, 2129, CB_GETCURSEL, 0, 0);
    ASSERT_GE(at, 0);
    EXPECT_TRUE(
        IsMachineItem(reinterpret_cast<const OptionItem*>(SendDlgItemMessageW(dlg_, 2129, CB_GETITEMDATA, at, 0))));
    ASSERT_TRUE(Choose(2155, 7));
    Command(IDOK);
    EXPECT_EQ(+doc().nBackPattern, 7);
    EXPECT_EQ(+doc().nStampType, 1);
    EXPECT_EQ(+doc().nRecordStamp, 3);
}

// ---- Driver-drawn protection -----------------------------------------------------------------

// The string combo as the print-item page fills it for a driver-drawn model (its lists in the places
// of the copy-protect lists): the custom text box follows the custom string, takes at most 31
// characters, and an empty custom text is refused.
TEST_F(ProtectOverlayPopups, DriverPopupKeepsTheCustomTextAndFace) {
    DWORD size = 0, capacity = 0;
    BYTE* strings = FindBuiltInList("CPE_String", 1, &size, &capacity);
    ASSERT_NE(strings, nullptr);
    ASSERT_TRUE(CopyCompiledList("CPDE_String", strings, size, capacity));
    std::memset(doc().szCPText, 0, sizeof doc().szCPText);
    std::memcpy(doc().szCPFontName, u"No Such Face", sizeof u"No Such Face");
    doc().nStampType = 0;
    doc().nFixedStamp = 2;
    ASSERT_NE(Open(3270, CopyProtectDrvEditDlgProc), nullptr);
    InitCopyProtectTypeCombo(dlg_, page_);
    SetCopyProtectTypeCombo(dlg_, page_);
    Command(2129, CBN_SELENDOK);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg_, 1678)));
    // A face the machine lacks leaves the font list without a choice; OK keeps the stored face.
    EXPECT_EQ(SendDlgItemMessageW(dlg_, 1350, CB_GETCURSEL, 0, 0), CB_ERR);
    ASSERT_TRUE(Choose(2129, 100));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg_, 1678)));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 1678));
    boxes_ = 0;
    Command(IDOK);
    EXPECT_EQ(boxes_, 1) << "an empty custom text";
    Type(1678, u"CONFIDENTIAL - DO NOT COPY OR DISTRIBUTE IT");  // 43 characters
    Command(IDOK);
    EXPECT_EQ(Face(doc().szCPText), u"CONFIDENTIAL - DO NOT COPY OR D");
    EXPECT_EQ(Face(doc().szCPFontName), u"No Such Face");
    // Cancel puts back the record as the popup found it.
    ASSERT_NE(Open(3270, CopyProtectDrvEditDlgProc), nullptr);
    Type(1678, u"DRAFT");
    SendDlgItemMessageW(dlg_, 1350, CB_SETCURSEL, 0, 0);
    Command(IDCANCEL);
    EXPECT_EQ(Face(doc().szCPText), u"CONFIDENTIAL - DO NOT COPY OR D");
    EXPECT_EQ(Face(doc().szCPFontName), u"No Such Face");
}

TEST(CopyProtectPictures, PatternBitmapsAndNumberForms) {
    const struct {
        LONG value;
        WORD id;
    } ids[] = {{1, 1021}, {2, 1022}, {8, 1028}, {0, 1021}, {9, 1021}, {-3, 1021}};
    for (const auto& c : ids) EXPECT_EQ(PatternBitmapId(c.value), c.id) << c.value;
    WCHAR text[16];
    FormatDistributionNumber(12345, 0, text);
    EXPECT_EQ(std::u16string(text), u"00012345");
    FormatDistributionNumber(12345, 1, text);
    EXPECT_EQ(std::u16string(text), u"12345");
    FormatDistributionNumber(99999999, 0, text);
    EXPECT_EQ(std::u16string(text), u"99999999");
}

// ---- Device overlays -------------------------------------------------------------------------

class DeviceOverlayPopups : public ProtectOverlayPopups {
protected:
    void SetUp() override {
        ProtectOverlayPopups::SetUp();
        // The device reported overlays 7 ("Letterhead") and 42 ("Invoice") into the sheet's buffer.
        BYTE* context = GetSessionWorkArea(page_);
        const DWORD size = DEV_OVERLAY_LIST_BYTES;
        BYTE* buffer = overlays_.data();
        std::memcpy(context + PAGE_CONTEXT_OVERLAY_SIZE, &size, sizeof size);
        std::memcpy(context + PAGE_CONTEXT_OVERLAY, &buffer, sizeof buffer);
        BYTE* list = PageContextOverlayList(context);
        ASSERT_NE(list, nullptr);
        std::memset(list, 0, DEV_OVERLAY_LIST_BYTES);
        const WORD count = 2;
        std::memcpy(list, &count, 2);
        Record(list, 0, 42, "Invoice");
        Record(list, 1, 7, "Letterhead");
        FormatDevOverlayInfo(nullptr, page_);
        DevcomAreaOf(context)->bOverlayValid = 1;
        OemDevOverlayInfo& i = doc().DevOvlInfo;
        i.bDevOvlSurfacePrint = 1;
        i.bDevOvlBackPrint = 0;
        i.bDevOvlSameSurface = 0;
        i.DevOvlSurface = {1, 0, 100, 0};
        i.DevOvlBack = {1, 0, 100, 0};
        i.nDevOvlPages = 0;
    }
    static void Record(BYTE* list, int at, LONG number, const char* name) {
        BYTE* r = list + 4 + at * 184;
        std::memcpy(r, &number, 4);
        r[4] = 1;
        std::memcpy(r + 5, name, std::strlen(name));
        std::memcpy(r + 37, "A4", 2);
        std::memcpy(r + 69, "Lef", 3);
        std::memcpy(r + 101, "Black", 5);
        std::memcpy(r + 151, "Dpi600x600", 10);
    }
    // The overlay numbers of the file table's rows, top to bottom.
    std::vector<LONG> Rows() {
        HWND list = GetDlgItem(dlg_, 3143);
        std::vector<LONG> rows;
        const int n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) rows.push_back(GetRowOverlayNo(list, i));
        return rows;
    }
    void ClickColumn(int column) {
        NMLISTVIEW nm{};
        nm.hdr.hwndFrom = GetDlgItem(dlg_, 3143);
        nm.hdr.idFrom = 3143;
        nm.hdr.code = static_cast<UINT>(LVN_COLUMNCLICK);
        nm.iItem = -1;
        nm.iSubItem = column;
        SendMessageW(dlg_, WM_NOTIFY, 3143, reinterpret_cast<LPARAM>(&nm));
    }
    std::vector<BYTE> overlays_ = std::vector<BYTE>(DEV_OVERLAY_LIST_BYTES);
    // Only this row selected (the chosen number's row was selected when the table opened).
    void SelectRow(int row) {
        LVITEMW none{};
        none.stateMask = LVIS_SELECTED;
        SendDlgItemMessageW(dlg_, 3143, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
        LVITEMW li{};
        li.stateMask = LVIS_SELECTED;
        li.state = LVIS_SELECTED;
        SendDlgItemMessageW(dlg_, 3143, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&li));
    }
};

TEST_F(DeviceOverlayPopups, FileTableSortsByAColumnClick) {
    ASSERT_NE(Open(3141, DevOverlayFileDlgProc), nullptr);
    std::vector<LONG> rows = Rows();
    ASSERT_EQ(rows.size(), 100u);
    for (LONG i = 0; i < 100; ++i) ASSERT_EQ(rows[static_cast<size_t>(i)], i + 1);
    // By name, ascending: the numbers without a device name share one text and keep number order;
    // the device's names ("*Invoice", "*Letterhead") sort by their text.
    ClickColumn(1);
    rows = Rows();
    const size_t invoice = std::find(rows.begin(), rows.end(), 42) - rows.begin();
    const size_t letterhead = std::find(rows.begin(), rows.end(), 7) - rows.begin();
    EXPECT_LT(invoice, letterhead);
    std::vector<LONG> rest;
    for (LONG n : rows)
        if (n != 7 && n != 42) rest.push_back(n);
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
    // Descending: the two swap, equal texts still in ascending number order.
    ClickColumn(1);
    rows = Rows();
    EXPECT_GT(std::find(rows.begin(), rows.end(), 42) - rows.begin(),
              std::find(rows.begin(), rows.end(), 7) - rows.begin());
    rest.clear();
    for (LONG n : rows)
        if (n != 7 && n != 42) rest.push_back(n);
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
    // A third click restores the load order; another column starts ascending.
    ClickColumn(1);
    rows = Rows();
    for (LONG i = 0; i < 100; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)], i + 1);
    ClickColumn(0);
    ClickColumn(0);
    rows = Rows();
    EXPECT_EQ(rows.front(), 100);
    EXPECT_EQ(rows.back(), 1);
}

// The front overlay picked in the file table after sorting: the number comes back to the device
// overlay popup, the table's order becomes the user's order of both number lists, and Cancel of the
// overlay popup still puts the number back.
TEST_F(DeviceOverlayPopups, OverlayChosenFromTheFileTableComesBackInTheStoredOrder) {
    ASSERT_NE(Open(3108, DevOverlayInfoDlgProc), nullptr);
    EXPECT_EQ(SendDlgItemMessageW(dlg_, 3116, CB_GETCOUNT, 0, 0), 100);
    HWND info = dlg_;
    automation::AnswerNextDialog([&](HWND file) {
        HWND saved = dlg_;
        dlg_ = file;
        ClickColumn(0);
        ClickColumn(0);  // descending numbers: 100 first
        const std::vector<LONG> rows = Rows();
        ASSERT_EQ(rows.front(), 100);
        SelectRow(static_cast<int>(std::find(rows.begin(), rows.end(), 42) - rows.begin()));
        Command(IDOK);
        dlg_ = saved;
    });
    dlg_ = info;
    Command(3117);
    automation::DropDialogAnswers();
    EXPECT_EQ(+doc().DevOvlInfo.DevOvlSurface.nDevOvlNo, 42);
    EXPECT_EQ(SelectedValue(3116), 42);
    // Both number lists now run from 100 down.
    for (int id : {3116, 3128}) {
        const auto* first = reinterpret_cast<const OptionItem*>(SendDlgItemMessageW(dlg_, id, CB_GETITEMDATA, 0, 0));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->nValue, 100) << id;
    }
    LONG order[100] = {};
    ASSERT_TRUE(ReadDevOverlayOrder(page_, order));
    EXPECT_EQ(order[0], 100);
    EXPECT_EQ(order[99], 1);
    // The details show what the device reported for it.
    WCHAR name[48] = {};
    LVITEMW li{};
    li.iSubItem = 1;
    li.pszText = name;
    li.cchTextMax = 48;
    SendDlgItemMessageW(dlg_, 3110, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&li));
    EXPECT_EQ(std::u16string(name), u"*Invoice");
    Command(IDCANCEL);
    EXPECT_EQ(+doc().DevOvlInfo.DevOvlSurface.nDevOvlNo, 1);
}

TEST_F(DeviceOverlayPopups, OkChecksBothSidesAndTheDensity) {
    ASSERT_NE(Open(3108, DevOverlayInfoDlgProc), nullptr);
    // Neither side printed: a warning, the popup stays.
    SendDlgItemMessageW(dlg_, 3114, BM_SETCHECK, BST_UNCHECKED, 0);
    Command(3114);
    EXPECT_EQ(+doc().DevOvlInfo.bDevOvlSurfacePrint, 0);
    boxes_ = 0;
    Command(IDOK);
    EXPECT_EQ(boxes_, 1);
    // The back prints the front's overlay; a front density below 20 is refused while the front prints.
    SendDlgItemMessageW(dlg_, 3114, BM_SETCHECK, BST_CHECKED, 0);
    Command(3114);
    SendDlgItemMessageW(dlg_, 3126, BM_SETCHECK, BST_CHECKED, 0);
    Command(3126);
    SendDlgItemMessageW(dlg_, 3138, BM_SETCHECK, BST_CHECKED, 0);
    Command(3138);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg_, 3128)));
    ASSERT_TRUE(Choose(3116, 7));
    EXPECT_EQ(+doc().DevOvlInfo.DevOvlBack.nDevOvlNo, 7);
    Type(3121, u"15");
    EXPECT_EQ(+doc().DevOvlInfo.DevOvlSurface.nDevOvlDensity, 100);
    Command(IDOK);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 3121));
    Type(3121, u"60x");
    EXPECT_EQ(Text(3121), u"60");
    EXPECT_EQ(Text(3133), u"60");
    Command(IDOK);
    const OemDevOverlayInfo i = doc().DevOvlInfo;
    EXPECT_EQ(i.bDevOvlSurfacePrint, 1);
    EXPECT_EQ(i.bDevOvlBackPrint, 1);
    EXPECT_EQ(i.bDevOvlSameSurface, 1);
    EXPECT_EQ(i.DevOvlSurface.nDevOvlNo, 7);
    EXPECT_EQ(i.DevOvlBack.nDevOvlNo, 7);
    EXPECT_EQ(i.DevOvlSurface.nDevOvlDensity, 60);
    EXPECT_EQ(i.DevOvlBack.nDevOvlDensity, 60);
}

TEST_F(DeviceOverlayPopups, AnOrderValueThatIsNotEachNumberOnceIsTakenAsAbsent) {
    LONG order[100];
    for (LONG i = 0; i < 100; ++i) order[i] = 100 - i;
    ASSERT_TRUE(WriteDevOverlayOrder(page_, order));
    LONG read[100] = {};
    ASSERT_TRUE(ReadDevOverlayOrder(page_, read));
    EXPECT_EQ(read[0], 100);
    order[5] = order[6];  // a number twice
    ASSERT_TRUE(WriteDevOverlayOrder(page_, order));
    LONG untouched[100] = {};
    EXPECT_FALSE(ReadDevOverlayOrder(page_, untouched));
    EXPECT_EQ(untouched[0], 0);
    order[5] = 101;  // out of range
    ASSERT_TRUE(WriteDevOverlayOrder(page_, order));
    EXPECT_FALSE(ReadDevOverlayOrder(page_, untouched));
    ASSERT_NE(Open(3141, DevOverlayFileDlgProc), nullptr);
    EXPECT_EQ(Rows().front(), 1);
}

}  // namespace
